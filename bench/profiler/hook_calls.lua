-- What a profiled call costs: a million calls of a small script function, of a
-- host function, and of the small function from deep inside a long function,
-- with the profiler's call hook off and on; a frame-like function of 300
-- statements whose last 120 call small helpers, off and on; and, with the hook
-- on, the same call placed after 1600 instructions of its caller against after
-- none. The two sides alternate in one run (A, B, A, B, ...) and each case
-- reports the median of its per-pair ratios. Runs in the main chunk: no window
-- needed.
local profiler = require "profiler"
-- STROBE_BENCH_MODE=sample measures the sampling profiler (at 1 kHz, or
-- STROBE_BENCH_RATE) instead of the exact one, against its goal of 1.05.
local mode = os.getenv("STROBE_BENCH_MODE") == "sample" and "sample" or "exact"
local rate = tonumber(os.getenv("STROBE_BENCH_RATE") or "") or 1000
local function startProfiler()
  if mode == "sample" then profiler.start("sample", rate) else profiler.start("exact") end
end
local calls = tonumber(os.getenv("STROBE_BENCH_CALLS") or "") or 1000000
local pairsPerCase = tonumber(os.getenv("STROBE_BENCH_PAIRS") or "") or 5

local function small(a, b) return a + b end

-- The runtime's name query reads the caller's bytecode from its start up to
-- the call, so a hook that asked it on every call would pay for the call's
-- position in its caller.
local function longFunction(instructions)
  local source = { "local small, calls = ... return function() local s = 0" }
  -- One instruction each (ADD with a constant operand).
  for i = 1, instructions do source[#source + 1] = "s = s + 1" end
  source[#source + 1] = "for i = 1, calls do s = small(s, i) end return s end"
  return assert(loadstring(table.concat(source, "\n"), "=long function"))(small, calls)
end

local cases = {
  { "script function", 3.0, function()
      local s = 0
      for i = 1, calls do s = small(s, i) end
      return s
    end },
  -- GetKey without a window is a host function that returns at once.
  { "host function", 3.0, function()
      for i = 1, calls do GetKey("a") end
    end },
  { "deep in long fn", nil, longFunction(400) },
}

-- An update-like function: 180 statements of arithmetic, then 120 calls of
-- small global helpers, run `frames` times.
local frames = math.max(1, math.floor(calls / 500))
local function longUpdate()
  local source = { "local frames = ... return function() local s = 0 for frame = 1, frames do" }
  for i = 1, 120 do
    _G["helper" .. i] = function(x) return x + 1 end
  end
  for i = 1, 180 do source[#source + 1] = "s = s * 0.5 + " .. i end
  for i = 1, 120 do source[#source + 1] = "s = helper" .. i .. "(s)" end
  source[#source + 1] = "end return s end"
  return assert(loadstring(table.concat(source, "\n"), "=long update"))(frames)
end
cases[#cases + 1] = { "long update", 3.0, longUpdate(), frames, "frame" }

local function seconds(work)
  local start = os.clock()
  work()
  return os.clock() - start
end

local function median(values)
  table.sort(values)
  local middle = math.floor(#values / 2) + 1
  if #values % 2 == 1 then return values[middle] end
  return (values[middle - 1] + values[middle]) / 2
end

print(string.format("%s profiler; %d calls per run; median of %d alternating off/on pairs", mode, calls,
  pairsPerCase))
for _, case in ipairs(cases) do
  local name, goal, work = case[1], case[2], case[3]
  if mode == "sample" then goal = 1.05 end
  local count, unit = case[4] or calls, case[5] or "call"
  local offs, ons, ratios = {}, {}, {}
  for pair = 1, pairsPerCase do
    local off = seconds(work)
    startProfiler()
    local on = seconds(work)
    profiler.stop()
    offs[pair], ons[pair], ratios[pair] = off, on, on / off
  end
  local verdict = goal and string.format("goal <= %.2f: %s", goal, median(ratios) <= goal and "met" or "MISSED") or ""
  print(string.format("%-16s hook off %7.1f ns/%s  hook on %7.1f ns/%s  ratio %.2f  %s",
    name, median(offs) / count * 1e9, unit, median(ons) / count * 1e9, unit, median(ratios), verdict))
end

-- With the hook on: the call after 1600 instructions of its caller against
-- the same call after none.
do
  local near, far = longFunction(0), longFunction(1600)
  local nears, fars, ratios = {}, {}, {}
  startProfiler()
  for pair = 1, pairsPerCase do
    nears[pair] = seconds(near)
    fars[pair] = seconds(far)
    ratios[pair] = fars[pair] / nears[pair]
  end
  profiler.stop()
  local goal = 1.5
  print(string.format("%-16s after 0 %8.1f ns/call  after 1600 %7.1f ns/call  ratio %.2f  goal <= %.1f: %s",
    "call position", median(nears) / calls * 1e9, median(fars) / calls * 1e9, median(ratios), goal,
    median(ratios) <= goal and "met" or "MISSED"))
end

function initialize() end
