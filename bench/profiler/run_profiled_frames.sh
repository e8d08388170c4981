#!/usr/bin/env bash
# Whole frames of boxes (bench/render/frame_bench.lua) profiled against
# unprofiled, the two runs alternating, each pair's ns per box and the median
# of the pair ratios printed:
#   run_profiled_frames.sh [sample|exact] [pairs=7] [boxes=10000] [frames=100]
# Needs a display; under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" ...
set -euo pipefail
mode=${1:-sample}
pairs=${2:-7}
boxes=${3:-10000}
frames=${4:-100}
here=$(cd "$(dirname "$0")" && pwd)
runner=$here/../render/run_frame_bench.sh
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

nsPerBox() { sed -n 's/.* \([0-9.]*\) ns per box.*/\1/p'; }

ratios=()
for ((pair = 1; pair <= pairs; ++pair)); do
  profiled=$(STROBE_PROFILE=$mode "$runner" boxes "$boxes" "$frames" profiled | nsPerBox)
  plain=$("$runner" boxes "$boxes" "$frames" | nsPerBox)
  ratio=$(awk -v a="$profiled" -v b="$plain" 'BEGIN { printf "%.3f", a / b }')
  echo "pair $pair: $mode $profiled ns/box, unprofiled $plain ns/box, ratio $ratio"
  ratios+=("$ratio")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
  printf "median ratio of %d pairs: %.3f\n", NR, m }'
