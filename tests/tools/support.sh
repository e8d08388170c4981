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
runner=""
# However the test ends (a signal included), a run_host still going is stopped
# with the X server and host it started, and waited for.
stop_started() {
  set +e
  local file pid
  [[ -n $runner ]] && kill "$runner" 2>/dev/null
  for file in "$scratch"/started-*; do
    [[ -f $file ]] && while read -r pid; do kill "$pid" 2>/dev/null; done <"$file"
  done
  [[ -n $runner ]] && wait "$runner" 2>/dev/null
  rm -rf "$scratch"
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Runs the host in `dir` on a private X server with silent audio until it has
# had its window open for a second (or has ended, or 30 s have passed, since
# start-up on a loaded machine can take seconds), then ends it. Sets
# host_output to what it printed, then "window: yes" or "window: no". Fails at
# once, with a message on standard error, when the X server does not come up.
# The run is a background job that is waited for, so that a signal reaches the
# traps above at once; it stops its host and server however it ends, and notes
# them in a file of its own until then.
run_host() {  # strobe dir [args...]
  local output=$scratch/run-$RANDOM status=0
  (
    strobe=$1 dir=$2
    shift 2
    log=$scratch/host-$BASHPID display_file=$scratch/display-$BASHPID started=$scratch/started-$BASHPID
    server="" host=""
    stop() {
      set +e
      local pid
      for pid in $host $server; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
      done
      rm -f "$started"
    }
    trap stop EXIT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$display_file" 2>"$log.xvfb" &
    server=$!
    echo "$server" >>"$started"
    for _ in $(seq 300); do
      [[ -s $display_file ]] && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    if [[ ! -s $display_file ]]; then
      echo "run_host: Xvfb did not come up: $(cat "$log.xvfb")" >&2
      exit 1
    fi
    display=:$(head -n 1 "$display_file")
    (cd "$dir" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$strobe" "$@" >"$log" 2>&1) &
    host=$!
    echo "$host" >>"$started"
    window=no
    for _ in $(seq 300); do
      if DISPLAY=$display xwininfo -name strobe >/dev/null 2>&1; then window=yes; sleep 1; break; fi
      kill -0 "$host" 2>/dev/null || break
      sleep 0.1
    done
    stop
    host="" server=""
    cat "$log"
    echo "window: $window"
  ) >"$output" &
  runner=$!
  wait "$runner" || status=$?
  runner=""
  host_output=$(cat "$output")
  return "$status"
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
