#pragma once
// The zones the script hook has entered and not yet left, innermost last, each
// with the script thread and the call level it was entered for.
//
// Lua 5.1 does not report the end of every call it reported the start of: an
// error unwinds frames without return events, a coroutine switch leaves frames
// suspended, and a tail-called function's call comes one level deeper than the
// frame it runs in while its return comes at that frame's level without a name.
// So a return leaves by level: every zone entered on its thread deeper than its
// level, then the innermost one entered at its level, together with the zones of
// other threads entered above them. A return that finds nothing at or below its
// level leaves nothing, so returns need not ask the runtime for a name.
//
// Threads are opaque here (the script state of the coroutine), so the stack is
// testable without a script runtime.
#include <cstddef>
#include <vector>

#include "profiler/profile_manager.h"

class HookZoneStack {
 public:
  explicit HookZoneStack(ProfileManager& manager = profileManager) : manager_(manager) {}

  // A call at `level` on `thread` that gets a zone: enters it.
  void entered(const void* thread, int level, ZoneSite& site) {
    manager_.enterZone(site);
    records_.push_back({thread, level, manager_.currentNode});
  }

  // A call that gets no zone. Where the thread's innermost zone is recorded at
  // the same level or deeper (the zone of a tail-called function that runs one
  // level up, or a zone an error left behind), the call's own return must not
  // be taken for that zone's: a record without a zone stands in for the call.
  void passedOver(const void* thread, int level) {
    if (const Record* innermost = innermostOf(thread); innermost != nullptr && innermost->level >= level)
      records_.push_back({thread, level, nullptr});
  }

  // A return at `level` on `thread`.
  void returned(const void* thread, int level) {
    if (records_.empty()) return;
    const Record& innermost = records_.back();
    if (innermost.thread == thread && innermost.level == level) {
      if (innermost.node != nullptr) manager_.leaveTo(innermost.node->parent);
      records_.pop_back();
    } else {
      returnedSlowly(thread, level);
    }
  }

  // Leaves the zones of the records from `index` on (none when there are
  // fewer), at once: the innermost zone is charged until now, and the current
  // node goes back to where it was before the first of them was entered.
  void leaveFrom(size_t index);

  // Drops every record without leaving: the call tree the zones were in is gone.
  void forget() { records_.clear(); }

  size_t size() const { return records_.size(); }

  ProfileManager& manager() { return manager_; }

 private:
  struct Record {
    const void* thread;
    int level;
    ProfileNode* node;  // null: a call without a zone
  };

  const Record* innermostOf(const void* thread) const;
  void returnedSlowly(const void* thread, int level);

  std::vector<Record> records_;
  ProfileManager& manager_;
};

// The stack of the process's script hook.
extern HookZoneStack hookZones;

// The stack the script hook feeds: hookZones, or a private one while the
// hook's residual cost is measured on a private state.
extern HookZoneStack* activeHookZones;
