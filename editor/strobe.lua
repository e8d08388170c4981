---@meta
-- Definitions of the strobe host's script API for the Lua language server
-- (LuaLS): the 23 global functions and the three callbacks a script defines;
-- the `profiler` module is in profiler.lua. For the editor only: strobe never
-- runs this file. Positions and sizes are window pixels (origin top-left, y
-- down); colours are 0..1.

-- Window and input

---Opens the one window (not resizable) and sets up drawing in window pixels; prints `Error, could not create window.` on failure.
---@param width integer client-area width in pixels (1..16384)
---@param height integer client-area height in pixels (1..16384)
function OpenWindow(width, height) end

---True while the key named by the first character of `key` is down (letters in either case, " " is space).
---@param key string
---@return boolean down
function GetKey(key) end

---The mouse position in window pixels and whether the left and right buttons are down.
---@return integer x
---@return integer y
---@return boolean left
---@return boolean right
function GetMouse() end

-- Boxes, lines, textures and blending

---Queues a white (or textured) box centred on (x, y), turned clockwise by `angle` degrees.
---@param x number centre
---@param y number centre
---@param width number full width
---@param height number full height
---@param angle number degrees, clockwise on screen
---@param texture integer a texture from `LoadImage`, 0 for none
function DrawBox(x, y, width, height, angle, texture) end

---Queues a box like `DrawBox` in a colour (0..1) that tints its texture, or is its colour with texture 0.
---@param x number centre
---@param y number centre
---@param width number full width
---@param height number full height
---@param angle number degrees, clockwise on screen
---@param texture integer a texture from `LoadImage`, 0 for none
---@param r number
---@param g number
---@param b number
---@param a number
function DrawBoxWithColor(x, y, width, height, angle, texture, r, g, b, a) end

---Queues a line `width` pixels wide, its colour blended from the first end's to the second's.
---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param width number pixels (truncated)
---@param r1 number
---@param g1 number
---@param b1 number
---@param a1 number
---@param r2 number
---@param g2 number
---@param b2 number
---@param a2 number
function DrawLine(x1, y1, x2, y2, width, r1, g1, b1, a1, r2, g2, b2, a2) end

---Loads an image file (PNG, JPEG, BMP, GIF, PSD, PIC, TGA) into a new texture; 0 and a printed reason on failure.
---@param path string relative to the working directory
---@return integer texture
function LoadImage(path) end

---Switches additive blending (glows) on, or back to ordinary alpha blending.
---@param on boolean
function SetAdditiveBlend(on) end

-- Shaders and render targets

---Loads a shader file with `[vertex]` and `[fragment]` sections; returns its handle 1..10, 0 when 10 are loaded.
---@param path string relative to the working directory
---@return integer shader
function LoadShader(path) end

---Selects a shader for what is drawn next; 0 selects the fixed-function pipeline.
---@param shader integer
function SetShader(shader) end

---Sets an integer uniform (such as a sampler's texture unit) in the selected program.
---@param shader integer the handle whose program gives the uniform's location
---@param name string uniform name
---@param value integer
function SetShaderParami(shader, name, value) end

---Sets a float uniform in the selected program.
---@param shader integer the handle whose program gives the uniform's location
---@param name string uniform name
---@param value number
function SetShaderParamf(shader, name, value) end

---Draws into a render target's colour texture from now on (clears the framebuffer bound before).
---@param target integer a handle from `MakeRenderTarget`
---@param index integer colour texture 0..3
function BindRenderTarget(target, index) end

---Returns drawing to the window.
---@param target integer ignored
function UnbindRenderTarget(target) end

---Draws a render target's colour texture over the whole window with the current blend mode and shader.
---@param target integer
---@param index integer colour texture 0..3
function DrawRenderTarget(target, index) end

---Makes an off-screen render target with up to four RGBA8 colour textures; returns its handle 1..10, 0 when 10 exist.
---@param width integer pixels
---@param height integer pixels
---@param textures integer number of colour textures (1..4)
---@return integer target
function MakeRenderTarget(width, height, textures) end

---Draws one full-window quad with (target, texture) pairs on texture units 0..3; a third or fourth target of 0 is unused.
---@param target0 integer
---@param index0 integer
---@param target1 integer
---@param index1 integer
---@param target2 integer
---@param index2 integer
---@param target3 integer
---@param index3 integer
function DrawRenderTargets(target0, index0, target1, index1, target2, index2, target3, index3) end

-- Text

---Loads an AngelCode BMFont text file; returns its handle 1..10, or 0.
---@param path string the `.fnt` file
---@param directory string folder of its page images, ending in `/`
---@return integer font
function LoadFont(path, directory) end

---Draws text at once with its top-left corner at (x, y), wrapped at `width` pixels (-1: no wrap).
---@param font integer a handle from `LoadFont`
---@param text string `\n` starts a new line
---@param x integer
---@param y integer
---@param width integer wrap width in pixels, -1 for none
---@param centred boolean centre the block on x
---@param r number
---@param g number
---@param b number
---@param a number
function DrawText(font, text, x, y, width, centred, r, g, b, a) end

-- Music

---Starts a looping music stream from a file (WAV, FLAC, Ogg Vorbis, MP3...); returns its ID3v1 artist and title, if any.
---@param path string relative to the working directory
---@return string? artist
---@return string? title
function PlayMusic(path) end

---The magnitude spectrum of the current stream's last 1024 samples: 512 linear amplitudes, bin i-1 at (i-1)*44100/1024 Hz.
---@return number[] spectrum
function GetSpectrum() end

---Sets the current stream's gain (1 as loaded, 0.5 halves the amplitude; not clamped).
---@param volume number
function SetVolume(volume) end

-- Profiler

---Draws the profiler's call tree over every frame (needs res/font/consolas-20.fnt in the working directory).
---@param on boolean
function ShowProfiling(on) end

-- Callbacks: the host calls these when the script defines them.

---Called once after the main chunk with the command-line arguments, as strings.
---@param args string[]
function initialize(args) end

---Called once per frame while the window is open.
---@param time number seconds since start-up
---@param dt number seconds since the last frame
function update(time, dt) end

---Called in the first frame after the music reached its end (each time a looping stream wraps).
function MusicEnd() end

---Called after the main chunk ran again on a save in watch mode (STROBE_WATCH=1); initialize is not called again.
function reload() end
