-- LÖVE doing the work of frame_bench.lua: N rotated, coloured 4 x 4 boxes or
-- N gradient-free rough lines per frame, timed and printed the same way.
-- Arguments: kind ("boxes" or "lines"), N, measured frames (default 200).
local width, height = 800, 600
local kind, count, measured
local warmup = 20
local frame = 0
local startTime
local pixel

function love.load(args)
  kind = args[1] or "boxes"
  count = tonumber(args[2] or "10000")
  measured = tonumber(args[3] or "200")
  -- A box is a 1 x 1 white image scaled to 4 x 4 and turned about its centre,
  -- which LÖVE batches on its own.
  pixel = love.graphics.newImage(love.image.newImageData(1, 1, "rgba8", "\255\255\255\255"))
  love.graphics.setLineStyle("rough")
  love.graphics.setLineWidth(1)
end

local function drawBoxes(time)
  local spin = time * 90
  for i = 1, count do
    local x = (i * 37) % width
    local y = (i * 53) % height
    local shade = (i % 256) / 255
    love.graphics.setColor(shade, 1 - shade, 0.5, 1)
    love.graphics.draw(pixel, x, y, math.rad((i * 7 + spin) % 360), 4, 4, 0.5, 0.5)
  end
end

local function drawLines(time)
  local wobble = time % 4
  for i = 1, count do
    local x = (i * 37) % width
    local y = (i * 53) % height
    local shade = (i % 256) / 255
    love.graphics.setColor(shade, 0, 1 - shade, 1)
    love.graphics.line(x, y, x + 4, y + wobble)
  end
end

function love.draw()
  local time = love.timer.getTime()
  frame = frame + 1
  if frame == warmup + 1 then startTime = time end
  if frame == warmup + measured + 1 then
    local seconds = time - startTime
    local fps = measured / seconds
    print(string.format("%s N=%d: %.1f frames/s, %.0f %s/s, %.1f ns per %s (LÖVE)",
      kind, count, fps, fps * count, kind, seconds / (measured * count) * 1e9, kind == "boxes" and "box" or "line"))
    love.event.quit()
    return
  end
  if kind == "lines" then drawLines(time) else drawBoxes(time) end
end
