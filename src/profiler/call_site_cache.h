#pragma once
// What the hook has learnt per script prototype, kept until the runtime frees
// that prototype: for each calling instruction whether the runtime names the
// calls it makes, and the function entry of the prototype itself.
//
// Prototypes are known by address only, so the records of one must be dropped
// when its memory is freed (forget), or a prototype made later at the same
// address would inherit them. Lua-free: addresses and instruction indexes.
#include <cstdint>
#include <unordered_map>
#include <vector>

struct ScriptFunctionEntry;

enum class SiteDecision : uint8_t { Unknown, Unnamed, Named };

struct PrototypeRecord {
  // By instruction index; grows to the largest index seen.
  std::vector<SiteDecision> sites;
  // The entry of the function this prototype is; null until first named.
  ScriptFunctionEntry* function = nullptr;

  SiteDecision& site(int pc) {
    if (static_cast<size_t>(pc) >= sites.size()) sites.resize(static_cast<size_t>(pc) + 1, SiteDecision::Unknown);
    return sites[static_cast<size_t>(pc)];
  }
};

class CallSiteCache {
 public:
  // The record of a prototype, made empty on first sight.
  PrototypeRecord& recordFor(const void* prototype) {
    Recent& recent = recent_[slotOf(prototype)];
    if (recent.prototype != prototype) recent = {prototype, &records_[prototype]};
    return *recent.record;
  }

  // The block at `address` is being freed: if it was a prototype, its
  // records go with it. Called for every freed block of a prototype's size,
  // most of which are no prototype, so a miss must stay cheap.
  void forget(const void* address) {
    if (records_.empty()) return;
    Recent& recent = recent_[slotOf(address)];
    if (recent.prototype == address) recent = {};
    records_.erase(address);
  }

  size_t size() const { return records_.size(); }

 private:
  struct Recent {
    const void* prototype = nullptr;
    PrototypeRecord* record = nullptr;
  };
  // Prototypes are at least 8-byte aligned.
  static size_t slotOf(const void* prototype) { return (reinterpret_cast<uintptr_t>(prototype) >> 3) & 255; }

  // unordered_map is node-based: records keep their addresses until erased.
  std::unordered_map<const void*, PrototypeRecord> records_;
  Recent recent_[256];
};
