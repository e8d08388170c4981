-- What memory counting costs a script that allocates: building strings and
-- tables (a frame's worth of string formatting, concatenation and small
-- tables, made and dropped), with counting off and on, without the profiler's
-- hook and with it. The two sides alternate in one run (off, on, off, on, ...)
-- and each case reports the median of its per-pair ratios. Runs in the main
-- chunk: no window needed.
local profiler = require "profiler"
local rounds = tonumber(os.getenv("STROBE_BENCH_ROUNDS") or "") or 20000
local pairsPerCase = tonumber(os.getenv("STROBE_BENCH_PAIRS") or "") or 7

-- About 40 allocations a round: formatted strings, a concatenation, a table
-- of records, a string built by table.concat.
local function buildText(round)
  local rows = {}
  for i = 1, 8 do
    rows[i] = { name = string.format("row %d of %d", i, round), value = i * round, tags = { i, round } }
  end
  local parts = {}
  for i = 1, #rows do parts[i] = rows[i].name .. "=" .. rows[i].value end
  return table.concat(parts, ";")
end

local function work()
  local length = 0
  for round = 1, rounds do length = length + #buildText(round) end
  return length
end

local function seconds(f)
  local start = os.clock()
  f()
  return os.clock() - start
end

local function median(values)
  table.sort(values)
  local middle = math.floor(#values / 2) + 1
  if #values % 2 == 1 then return values[middle] end
  return (values[middle - 1] + values[middle]) / 2
end

local function compare(name, goal)
  local offs, ons, ratios = {}, {}, {}
  work()  -- warm up: the heap and the string table at their working sizes
  for pair = 1, pairsPerCase do
    local off = seconds(work)
    profiler.memory(true)
    local on = seconds(work)
    profiler.memory(false)
    offs[pair], ons[pair], ratios[pair] = off, on, on / off
  end
  print(string.format("%-12s counting off %7.0f ns/round  on %7.0f ns/round  ratio %.3f  goal <= %.1f: %s",
    name, median(offs) / rounds * 1e9, median(ons) / rounds * 1e9, median(ratios), goal,
    median(ratios) <= goal and "met" or "MISSED"))
end

assert(profiler.memory() == false, "memory counting is on from the start (STROBE_PROFILE_MEMORY?)")
print(string.format("%d rounds per run; median of %d alternating off/on pairs", rounds, pairsPerCase))
compare("hook off", 1.2)
profiler.start()
compare("hook on", 1.2)
profiler.stop()

function initialize() end
