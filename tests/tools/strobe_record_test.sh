#!/usr/bin/env bash
# strobe-record: a program that plays a tone and moves a box gives an MP4 whose
# video has the window's size (or --size) and one changing frame per 1/F
# second, and whose audio is the tone; misuse ends with a message.
. "$(dirname "$0")/support.sh"
record="$STROBE_SOURCE_DIR/tools/strobe-record"

program=$scratch/program
mkdir -p "$program/res"
sox -n -r 44100 -c 2 "$program/res/tone.wav" synth 3 sine 440 vol 0.5
cat > "$program/res/main.lua" <<'LUA'
function initialize()
  OpenWindow(320, 240)
  PlayMusic("res/tone.wav")
end
function update(time)
  DrawBoxWithColor((time * 150) % 320, 120, 40, 40, 0, 0, 1, 0.5, 0.1, 1)
end
function MusicEnd() end  -- the tone loops on a slow machine
LUA

seconds=2 fps=10
check_recording() {  # file expected-size
  local file=$1
  [[ -s $file ]] || { fail "$file: no video written"; return; }
  local size frames distinct rate
  size=$(video_size "$file")
  [[ $size == "$2" ]] || fail "$file: video is $size, not $2"
  frames=$(video_frames "$file")
  rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$file")
  [[ $rate == "$fps/1" ]] || fail "$file: $rate frames per second, not $fps"
  distinct=$(distinct_frames "$file")
  # At least 0.8 x N x F frames, and the box moved between many of them (a
  # loaded machine may draw fewer frames than are captured).
  (( frames * 10 >= 8 * seconds * fps )) || fail "$file: $frames frames, expected about $((seconds * fps))"
  (( distinct * 4 >= frames )) || fail "$file: only $distinct distinct frames of $frames"
  # The audio track is the tone: decoded by ffmpeg and measured by sox.
  ffmpeg -v error -y -i "$file" -map 0:a "$scratch/audio.wav"
  local stat rms frequency
  stat=$(sox "$scratch/audio.wav" -n remix 1 stat 2>&1)
  rms=$(awk -F: '/RMS +amplitude/ { print $2 + 0 }' <<<"$stat")
  frequency=$(awk -F: '/Rough +frequency/ { print $2 + 0 }' <<<"$stat")
  awk -v r="$rms" 'BEGIN { exit !(r > 0.2) }' || fail "$file: audio RMS $rms, expected the tone's ~0.35"
  awk -v f="$frequency" 'BEGIN { exit !(f > 400 && f < 480) }' || fail "$file: audio at $frequency Hz, not 440"
}

out=$(cd "$program" && "$record" --seconds $seconds --fps $fps "$scratch/plain.mp4" 2>&1) || fail "record: $out"
expect_no_diagnostics "$out" "strobe-record"
check_recording "$scratch/plain.mp4" 320x240

out=$(cd "$program" && "$record" --seconds $seconds --fps $fps --size 160x120 "$scratch/scaled.mp4" 2>&1) ||
  fail "record --size: $out"
check_recording "$scratch/scaled.mp4" 160x120

# Misuse: each case exits non-zero with its message and writes nothing.
mkdir -p "$scratch/empty" "$scratch/nowindow/res"
echo 'print("no window")' > "$scratch/nowindow/res/main.lua"
while IFS='|' read -r dir arguments message; do
  status=0
  out=$(cd "$scratch/$dir" && "$record" $arguments "$scratch/bad.mp4" 2>&1) || status=$?
  [[ $status -ne 0 ]] || fail "'$arguments' in $dir succeeded"
  expect_contains "$out" "$message" "'$arguments' in $dir"
  [[ ! -e $scratch/bad.mp4 ]] || fail "'$arguments' in $dir wrote a file"
done <<'CASES'
empty|--seconds 1|no res/main.lua here
nowindow|--seconds 1|strobe ended without opening a window
program|--seconds 0|--seconds wants a positive number
program|--fps 2.5|--fps wants a positive integer
program|--seconds 0.0|--seconds wants a positive number
program|--size 320|--size wants WxH
program|--size 321x240|--size wants WxH with even sides
program|--frames 3|usage: strobe-record
CASES
finish
