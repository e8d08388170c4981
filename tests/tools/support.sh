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

# Runs the host in `dir` for `seconds` on a private X server with silent audio;
# prints what it printed.
run_host_for() {  # strobe dir seconds [args...]
  local strobe=$1 dir=$2 seconds=$3
  shift 3
  (cd "$dir" && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
     timeout -s TERM "$seconds" "$strobe" "$@" 2>&1) || true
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
