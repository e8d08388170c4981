-- What a profiled call costs: a million calls of a small script function, of a
-- host function, and of the small function from deep inside a long function,
-- with the profiler's call hook off and on. The two sides alternate in one run
-- (off, on, off, on, ...) and each case reports the median of its per-pair
-- ratios. Runs in the main chunk: no window needed.
local profiler = require "profiler"
local calls = tonumber(os.getenv("STROBE_BENCH_CALLS") or "") or 1000000
local pairsPerCase = tonumber(os.getenv("STROBE_BENCH_PAIRS") or "") or 5

local function small(a, b) return a + b end

-- The runtime finds a called function's name by reading the caller's bytecode
-- from its start up to the call, so a call placed after a few hundred
-- instructions costs the hook more than one near the start.
local function longFunction(instructions)
  local source = { "local small, calls = ... return function() local s = 0" }
  for i = 1, instructions do source[#source + 1] = "s = s + " .. i end
  source[#source + 1] = "for i = 1, calls do s = small(s, i) end return s end"
  return assert(loadstring(table.concat(source, "\n"), "=long function"))(small, calls)
end

local cases = {
  { "script function", 4.5, function()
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

print(string.format("%d calls per run; median of %d alternating off/on pairs", calls, pairsPerCase))
for _, case in ipairs(cases) do
  local name, goal, work = case[1], case[2], case[3]
  local offs, ons, ratios = {}, {}, {}
  for pair = 1, pairsPerCase do
    local off = seconds(work)
    profiler.start()
    local on = seconds(work)
    profiler.stop()
    offs[pair], ons[pair], ratios[pair] = off, on, on / off
  end
  local verdict = goal and string.format("goal <= %.1f: %s", goal, median(ratios) <= goal and "met" or "MISSED") or ""
  print(string.format("%-16s hook off %7.1f ns/call  hook on %7.1f ns/call  ratio %.2f  %s",
    name, median(offs) / calls * 1e9, median(ons) / calls * 1e9, median(ratios), verdict))
end

function initialize() end
