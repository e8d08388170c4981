#!/usr/bin/env bash
# strobe-record: a program that plays a tone and moves a box gives an MP4 whose
# video has the window's size (or --size) and one changing frame per 1/F
# second, and whose audio is the tone; a picture and a sound that start
# together line up in it; misuse ends with a message; a recording stopped by a
# signal leaves no process and no temporary file behind.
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
  # The box moves every frame the host draws, so most captured frames differ.
  (( distinct * 2 > frames )) || fail "$file: only $distinct distinct frames of $frames"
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

# Picture and sound line up: at second 1 the window turns white in the same
# frame that starts a tone. In the video the first white frame and the tone's
# onset must lie within two frames of each other.
synced=$scratch/synced
mkdir -p "$synced/res"
cp "$program/res/tone.wav" "$synced/res/"
cat > "$synced/res/main.lua" <<'LUA'
local started
function initialize() OpenWindow(320, 240) end
function update(time)
  if not started and time >= 1 then
    started = true
    PlayMusic("res/tone.wav")
  end
  if started then DrawBoxWithColor(160, 120, 320, 240, 0, 0, 1, 1, 1, 1) end
end
function MusicEnd() end
LUA
out=$(cd "$synced" && "$record" --seconds 3 --fps $fps "$scratch/synced.mp4" 2>&1) || fail "record in sync: $out"
onsets=$(ffmpeg -v error -i "$scratch/synced.mp4" -map 0:v -vf format=gray -f rawvideo - | python3 -c '
import sys
frame = 320 * 240
data = sys.stdin.buffer.read()
white = [i for i in range(len(data) // frame) if data[i * frame:(i + 1) * frame].count(255) > frame // 2]
print(white[0] / '"$fps"' if white else "none")')
onsets+=" "$(ffmpeg -v error -i "$scratch/synced.mp4" -map 0:a -ac 1 -ar 8000 -f s16le - | python3 -c '
import array, sys
samples = array.array("h", sys.stdin.buffer.read())
loud = [i for i, s in enumerate(samples) if abs(s) > 3000]
print(loud[0] / 8000 if loud else "none")')
read -r picture sound <<<"$onsets"
echo "white from ${picture} s, tone from ${sound} s"
if [[ $picture == none || $sound == none ]]; then
  fail "in sync: no white frame ($picture) or no tone ($sound)"
else
  awk -v p="$picture" -v s="$sound" -v f=$fps 'BEGIN { d = p - s; exit !(d <= 2 / f && d >= -2 / f) }' ||
    fail "in sync: the picture turns white at $picture s, the tone starts at $sound s"
fi

# Stopped by a signal mid-recording (timeout, a CI cancel, a closed terminal):
# the recorder ends with the signal's status, its X server, host and ffmpeg
# are gone, its temporary folder too, and no video is written.
for signal in TERM HUP; do
  tmp=$scratch/tmp-$signal
  mkdir -p "$tmp"
  (cd "$program" && TMPDIR=$tmp exec "$record" --seconds 60 --fps $fps "$scratch/killed.mp4" >/dev/null 2>&1) &
  recorder=$!
  for _ in $(seq 300); do
    compgen -G "$tmp/*/video.mp4" >/dev/null && break
    kill -0 $recorder 2>/dev/null || break
    sleep 0.1
  done
  children=$(pgrep -P $recorder | tr '\n' ' ')
  names=$(for pid in $children; do ps -o comm= -p "$pid" || true; done | sort | tr '\n' ' ')
  [[ $names == *ffmpeg* && $names == *Xvfb* && $names == *strobe* ]] || fail "$signal: not recording yet: $names"
  kill -$signal $recorder
  for _ in $(seq 200); do kill -0 $recorder 2>/dev/null || break; sleep 0.1; done
  status=0
  wait $recorder || status=$?
  case $signal in TERM) expected=143 ;; HUP) expected=129 ;; esac
  [[ $status -eq $expected ]] || fail "$signal: the recorder ended with $status, not $expected"
  for pid in $children; do
    state=$(ps -o stat= -p "$pid" || true)
    if [[ -n $state && $state != Z* ]]; then
      fail "$signal: $(ps -o comm= -p "$pid") ($pid) still runs"
      kill "$pid" 2>/dev/null || true
    fi
  done
  left=$(ls -A "$tmp")
  [[ -z $left ]] || fail "$signal: left $left in the temporary folder"
  [[ ! -e $scratch/killed.mp4 ]] || fail "$signal: wrote a video"
done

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
