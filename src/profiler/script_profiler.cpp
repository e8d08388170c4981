#include "profiler/script_profiler.h"

#include "profiler/hook_calibration.h"

#include <cstdint>
#include <cstdio>

ScriptFunctionTable scriptFunctionTable;
bool hookInstalled = false;

namespace {

// Formats into a string of exactly the formatted length.
std::string ScriptFunctionName(const char* source, int line, const char* name) {
  const int length = std::snprintf(nullptr, 0, "%s(%d):%s", source, line, name);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%s(%d):%s", source, line, name);
  return text;
}

// The table is asked once per profiled call. The entries found last, in a
// small direct-mapped cache by identity, spare most calls the hashing and the
// bucket walk; entries never move or go away, so the cache cannot go stale.
struct RecentEntry {
  const void* identity;
  ScriptFunctionEntry* entry;
};
RecentEntry recentEntries[256];

ScriptFunctionEntry& entryFor(const void* identity) {
  // Function objects are at least 8-byte aligned.
  RecentEntry& recent = recentEntries[(reinterpret_cast<uintptr_t>(identity) >> 3) & 255];
  if (recent.identity != identity) recent = {identity, &scriptFunctionTable[identity]};
  return *recent.entry;
}

}  // namespace

ScriptFunctionEntry& zoneForFunction(lua_State* L, lua_Debug* ar, const void* identity) {
  ScriptFunctionEntry& entry = entryFor(identity);
  // The name is fixed at the first call; later names of the same function do
  // not change it.
  if (entry.site.zone.name != nullptr) return entry;

  lua_getinfo(L, "S", ar);
  switch (ar->what[0]) {
    case 'C':
      entry.name = std::string("C:") + ar->name;
      break;
    case 'L':
      entry.name = ScriptFunctionName(ar->source, ar->linedefined, ar->name);
      break;
    default:
      entry.name = "<unknown>";
      break;
  }
  entry.site.zone.name = entry.name.c_str();
  return entry;
}

void scriptHook(lua_State* L, lua_Debug* ar) {
  HookOwnTime ownTime(profileManager.clock);  // the hook's time is no zone's
  if (!hookInstalled) {
    lua_sethook(L, nullptr, 0, 0);
    return;
  }
  if (ar->i_ci == 0) return;
  if (ar->event == LUA_HOOKCALL) {
    // One query for both: the name decides whether the call gets a zone, the
    // function value is the zone's identity.
    lua_getinfo(L, "nf", ar);
    const void* identity = lua_topointer(L, -1);
    lua_pop(L, 1);
    if (ar->name == nullptr) {
      hookZones.passedOver(L, ar->i_ci);
    } else {
      hookZones.entered(L, ar->i_ci, zoneForFunction(L, ar, identity).site);
    }
  } else if (ar->event == LUA_HOOKRET) {
    hookZones.returned(L, ar->i_ci);
  }
  // LUA_HOOKTAILRET: the return before it already left the tail call's zones.
}
