#!/usr/bin/env bash
# Builds the host and the tests that share data between the audio thread and
# the frame loop with ThreadSanitizer into build-tsan/ (or
# $STROBE_TSAN_BUILD_DIR) and runs them there under Xvfb with SDL's dummy audio
# driver. Any race report fails the run. CI runs it after tools/sanitize.sh.
#   tools/tsan.sh [ctest arguments]
# STROBE_TSAN_TESTS (a ctest regular expression; by default the audio tests and
# the sampling profiler's, whose timer signal interrupts the script thread) picks
# the tests; exactly the programs it selects are built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STROBE_TSAN_BUILD_DIR:-$root/build-tsan}
tests=${STROBE_TSAN_TESTS:-^test_audio_|^test_profiler_sampling_stop$}
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTROBE_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
# Every test is a program of the same name (tests/CMakeLists.txt).
cd "$build"
mapfile -t targets < <(ctest -N -R "$tests" | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p')
if [ ${#targets[@]} -eq 0 ]; then
  echo "tsan.sh: no test matches '$tests'" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" --target strobe "${targets[@]}"
export SDL_AUDIODRIVER=dummy
# Mesa's software renderer is not built for the sanitizer; its own worker
# threads are silenced, nothing else.
export TSAN_OPTIONS="suppressions=$root/tests/audio/tsan.supp halt_on_error=1 exitcode=66"
# -noreset: see tools/test.sh.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$(nproc)" -R "$tests" "$@"
