-- The window of frame_bench.lua: 800 x 600, swap interval as strobe sets it.
function love.conf(t)
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 1
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
