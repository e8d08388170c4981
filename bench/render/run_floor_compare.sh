#!/usr/bin/env bash
# Compares strobe's whole-frame benchmark (frame_bench.lua) with its C floor
# (gl_floor: the same GL calls, no host) and, where LÖVE is installed, with
# LÖVE doing the same work (love_frame/main.lua). The sides run alternately on
# one display; each ratio is the median over the pairs.
#
#   run_floor_compare.sh [kinds] [counts] [pairs] [frames]
#   defaults: "boxes lines" "10000 50000" 3 200
# Without a display it starts Xvfb itself. STROBE_NO_LOVE=1 leaves LÖVE out.
#
# STROBE_BENCH_SHIELD=1 (as root, with the cpu cgroup controller) runs
# everything, Xvfb included, in a cgroup of its own with a large CPU weight.
# Under other load the kernel shares the CPUs fairly between sessions whatever
# their nice values, and a process whose main thread has just used one CPU for
# a while (the script, here) gets its rasterising threads back late when they
# wake for the swap; the shield keeps the other sessions' load from deciding
# most of the comparison (bench/README.md).
set -euo pipefail
if [[ -n "${STROBE_BENCH_SHIELD:-}" && -z "${STROBE_BENCH_SHIELDED:-}" ]]; then
  shield="" weight_file="" weight=""
  if [[ -w /sys/fs/cgroup/cpu/cgroup.procs ]]; then
    shield=/sys/fs/cgroup/cpu/strobe-bench-$$ weight_file=cpu.shares weight=262144
  elif grep -qw cpu /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null; then
    shield=/sys/fs/cgroup/strobe-bench-$$ weight_file=cpu.weight weight=10000
  fi
  if [[ -n "$shield" ]] && mkdir "$shield" 2>/dev/null; then
    status=0
    if echo "$weight" > "$shield/$weight_file"; then
      (echo "$BASHPID" > "$shield/cgroup.procs" && STROBE_BENCH_SHIELDED=1 exec "$0" "$@") || status=$?
    fi
    for _ in {1..50}; do rmdir "$shield" 2>/dev/null && break; sleep 0.1; done
    exit "$status"
  fi
  echo "(could not make a cgroup; running unshielded)"
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
kinds=${1:-boxes lines}
counts=${2:-10000 50000}
pairs=${3:-3}
frames=${4:-200}

source "$(dirname "$0")/../scratch.sh"
enter_scratch bench/render/frame_bench.lua
floor="$build/bench/gl_floor"
[[ -x "$floor" ]] || { echo "missing $floor (build first)"; exit 1; }
# The audio device is open in a normal run; SDL's dummy driver keeps its
# thread without a sound card.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

love=""
if [[ -z "${STROBE_NO_LOVE:-}" ]] && command -v love >/dev/null; then
  love=$(command -v love)
  cp -r "$root/bench/render/love_frame" love_frame
fi

# Frames per second from a benchmark's result line.
fps() { sed -n 's/.*: \([0-9.]*\) frames\/s.*/\1/p' | tail -n 1; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for kind in $kinds; do
  for count in $counts; do
    floor_ratios=() love_ratios=() strobe_fps=() floor_fps=() love_fps=()
    for ((pair = 1; pair <= pairs; ++pair)); do
      s=$("$build/strobe" "$kind" "$count" "$frames" 2>/dev/null | fps)
      f=$("$floor" "$kind" "$count" "$frames" 2>/dev/null | fps)
      strobe_fps+=("$s") floor_fps+=("$f")
      floor_ratios+=("$(awk -v s="$s" -v f="$f" 'BEGIN { printf "%.3f", s / f }')")
      if [[ -n "$love" ]]; then
        l=$("$love" love_frame "$kind" "$count" "$frames" 2>/dev/null | fps)
        love_fps+=("$l")
        love_ratios+=("$(awk -v s="$s" -v l="$l" 'BEGIN { printf "%.3f", s / l }')")
      fi
    done
    echo "$kind N=$count: strobe ${strobe_fps[*]} frames/s; floor ${floor_fps[*]} frames/s"
    echo "  strobe / floor: median $(printf '%s\n' "${floor_ratios[@]}" | median) (pairs: ${floor_ratios[*]})"
    if [[ -n "$love" ]]; then
      echo "  LÖVE ${love_fps[*]} frames/s"
      echo "  strobe / LÖVE:  median $(printf '%s\n' "${love_ratios[@]}" | median) (pairs: ${love_ratios[*]})"
    fi
  done
done
