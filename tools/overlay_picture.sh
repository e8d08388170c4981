#!/usr/bin/env bash
# Takes the README's picture of the profiler overlay: a small script with a
# profiled scene and now and then a slow frame runs under Xvfb with the
# overlay on, and the host's window is saved as a PNG (docs/overlay.png, or
# the file named as the first argument). Needs a built host (tools/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STROBE_BUILD_DIR:-$root/build}
shot=$(realpath -m "${1:-$root/docs/overlay.png}")
seconds=${STROBE_PICTURE_SECONDS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/res/font"
cp "$root"/res/font/consolas-20.fnt "$root"/res/font/consolas-20_0.png "$work/res/font/"
cat > "$work/res/main.lua" <<'LUA'
OpenWindow(800, 600)
local profiler = require "profiler"
local frames = 0

-- Each works for a while of processor time, so that a frame is slow however
-- fast the machine draws; each loop is in its own function, its own zone.
local function physics()
  local stop, x = os.clock() + 0.003, 0
  repeat for i = 1, 2000 do x = x + i end until os.clock() >= stop
  return x
end

local function streamLevel()
  local stop, x = os.clock() + 0.045, 0
  repeat for i = 1, 2000 do x = x + i end until os.clock() >= stop
  return x
end

local function rebuildPaths()
  local stop, x = os.clock() + 0.012, 0
  repeat for i = 1, 2000 do x = x + i end until os.clock() >= stop
  return x
end

local function drawScene(time)
  for y = 0, 14 do
    for x = 0, 19 do
      local shade = 0.5 + 0.5 * math.sin(time * 2 + x * 0.4 + y * 0.3)
      DrawBoxWithColor(20 + x * 40, 20 + y * 40, 34, 34, 0, 0, 0.2 * shade, 0.3, 0.6 * shade, 1)
    end
  end
end


function initialize()
  profiler.start()
  ShowProfiling(true)
end

function update(time)
  frames = frames + 1
  drawScene(time)
  physics()
  if frames % 50 == 25 then
    streamLevel()
  elseif frames % 17 == 0 then
    rebuildPaths()
  end
end
LUA
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "$work"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
  "$1" & pid=$!
  sleep "$2"
  id=$(xwininfo -name strobe 2>/dev/null | awk "/Window id:/ {print \$4}")
  # A palette of 64 colours keeps the file small; the picture has few.
  import -window "${id:?no strobe window}" -dither None -colors 64 "png8:$3"
  kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
' _ "$build/strobe" "$seconds" "$shot"
echo "Saved $shot"
