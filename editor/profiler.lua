---@meta profiler
-- The strobe host's `profiler` module for the Lua language server:
-- `local profiler = require "profiler"` (which also sets the global `profiler`).

---@class profiler
---@field _COPYRIGHT string
---@field _DESCRIPTION string
---@field _NAME string "Zone Profiler"
---@field _VERSION string "1.0"
profiler = {}

---Folds the counts since the previous update into the averages.
function profiler.update() end

---Drops the call tree and starts over.
function profiler.clear() end

---Writes the sorted list and the call tree to a file (replacing it), or to standard output without a name.
---@param file? string
function profiler.output(file) end

---With a number sets the damping of the averages (0: the plain last interval); without one returns it.
---@param d? number
---@return number? damping
function profiler.damping(d) end

---Makes every named script function a zone (installs the call hook).
function profiler.start() end

---Removes the call hook.
function profiler.stop() end

---True while the call hook is installed.
---@return boolean
function profiler.is_running() end

---The call-tree report of the last update.
---@return string
function profiler.tree_string() end

---The zones sorted by self time, as of the last update.
---@return string
function profiler.flat_string() end

---With one value switches memory counting on or off by its truth; returns whether this script state counts
---the bytes it allocates per zone.
---@param on? boolean
---@return boolean counting
function profiler.memory(on) end

---The call-tree report with the bytes allocated per zone (self and total).
---@return string
function profiler.memory_tree_string() end

---The sorted list with the bytes allocated per zone (self and total).
---@return string
function profiler.memory_flat_string() end

---`output` with the bytes allocated per zone.
---@param file? string
function profiler.memory_output(file) end

---Records every zone of the next `frames` frames (turning the call hook on for them if it is off) and
---writes them as a Chrome trace-event JSON file after the last one. False when the file cannot be opened.
---@param frames integer at least 1
---@param file string
---@return boolean started
function profiler.capture(frames, file) end

---Writes the call tree as folded stacks (self time in microseconds, as of the last update) to a file,
---or to standard output without a name.
---@param file? string
---@return boolean written
function profiler.output_folded(file) end

return profiler
