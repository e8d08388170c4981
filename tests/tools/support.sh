# Shared by the tool tests (sourced): failure reporting, a scratch folder, and
# the programs under test (STROBE, STROBE_SOURCE_DIR and STROBE_BUILD_DIR come
# from CTest).
set -euo pipefail

: "${STROBE:?}" "${STROBE_SOURCE_DIR:?}"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_contains() {  # text needle what
  [[ $1 == *"$2"* ]] || fail "$3: expected to find '$2' in: $1"
}
finish() {
  if [[ $failures -ne 0 ]]; then echo "$failures failure(s)" >&2; exit 1; fi
  echo "all checks passed"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the host in `dir` on a private X server with silent audio until it has
# had its window open for a second (or has ended, or 30 s have passed, since
# start-up on a loaded machine can take seconds), then ends it. Prints what it
# printed, then "window: yes" or "window: no".
run_host() {  # strobe dir [args...]
  local strobe=$1 dir=$2
  shift 2
  local log=$scratch/host-$RANDOM display_file=$scratch/display-$RANDOM
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$display_file" 2>/dev/null &
  local server=$!
  for _ in $(seq 300); do [[ -s $display_file ]] && break; sleep 0.1; done
  local display=:$(head -n 1 "$display_file")
  (cd "$dir" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$strobe" "$@" >"$log" 2>&1) &
  local host=$! window=no
  for _ in $(seq 300); do
    if DISPLAY=$display xwininfo -name strobe >/dev/null 2>&1; then window=yes; sleep 1; break; fi
    kill -0 $host 2>/dev/null || break
    sleep 0.1
  done
  kill $host 2>/dev/null || true
  wait $host 2>/dev/null || true
  kill $server 2>/dev/null || true
  wait $server 2>/dev/null || true
  cat "$log"
  echo "window: $window"
}

# Fails when the host's output holds any of its diagnostics.
expect_no_diagnostics() {  # output what
  case $1 in
    *Error*|*error:*|*"Could not"*) fail "$2 printed a diagnostic: $1" ;;
  esac
}

# Video facts from ffprobe and ffmpeg: stream size, frame count, distinct frames.
video_size() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$1"; }
video_frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
distinct_frames() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | awk -F, '{ print $6 }' | sort -u | wc -l; }
