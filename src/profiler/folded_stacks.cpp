/*
 * Turns the profile tree into folded-stack text by a pre-order walk that rebuilds each node's
 * ';'-joined path from its ancestors' recorded path lengths, then writes that text to a file or to
 * standard output.
 */
#include "profiler/folded_stacks.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "profiler/profile_report.h"
#include "profiler/tick_source.h"

namespace {

void appendFoldedName(std::string& out, const char* name) {
  for (const char* c = name != nullptr ? name : "<unnamed>"; *c != '\0'; ++c) {
    switch (*c) {
      case ';': out += ','; break;
      case '\n':
      case '\r': out += ' '; break;
      default: out += *c;
    }
  }
}

}  // namespace

std::string foldedStacksText(const ProfileManager& manager, uint64_t ticksPerSecond) {
  // A zero tick rate makes every figure 0, so the text comes out empty.
  const double microsecondsPerTick = ticksPerSecond == 0 ? 0.0 : 1e6 / double(ticksPerSecond);
  std::string out;
  // The path's text down to each depth: pathEnds[d] is where depth d's name
  // ends. The root's line is its own name alone; its children start afresh.
  std::vector<size_t> pathEnds;
  std::string path;
  const ProfileNode* node = &manager.rootNode;
  while (node != nullptr) {
    const uint32_t depth = node->depth;
    // Pre-order visits every ancestor first, so pathEnds[depth - 1] holds the parent's end: after
    // "update;draw", a sibling at depth 2 cuts back to "update" and appends ";physics".
    path.resize(depth <= 1 ? 0 : pathEnds[depth - 1]);
    if (depth > 1) path += ';';
    appendFoldedName(path, node->zone->name);
    pathEnds.resize(depth + 1);
    pathEnds[depth] = depth == 0 ? 0 : path.size();

    // At 10,000,000 ticks per second a tick is 0.1 microseconds, so an average of 2500 ticks
    // prints 250.
    const double self = double(node->data.selfTime.average) * microsecondsPerTick;
    const long long figure = std::isfinite(self) ? std::llround(self) : 0;
    if (figure > 0) {
      out += path;
      out += ' ';
      out += std::to_string(figure);
      out += '\n';
    }
    // Pre-order: first child, else the next sibling of the node or of its
    // nearest ancestor that has one.
    if (node->firstChild != nullptr) {
      node = node->firstChild;
      continue;
    }
    while (node->depth != 0 && node->nextSibling == nullptr) node = node->parent;
    node = node->depth == 0 ? nullptr : node->nextSibling;
  }
  return out;
}

bool outputFoldedStacks(const ProfileManager& manager, const char* path) {
  if (const char* reason = unavailableReason(manager)) {
    std::printf("Folded stacks: %s\n", reason);
    return false;
  }
  std::FILE* file = path != nullptr ? std::fopen(path, "w") : stdout;
  if (file == nullptr) {
    std::printf("Folded stacks: cannot open %s for writing: %s\n", path, std::strerror(errno));
    return false;
  }
  const std::string text = foldedStacksText(manager, tickRate());
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (path != nullptr) {
    // Standard output is only flushed, never closed; for a file, a failed close also makes the
    // result false.
    written = std::fclose(file) == 0 && written;
  } else {
    std::fflush(file);
  }
  if (!written) std::printf("Folded stacks: could not write %s\n", path != nullptr ? path : "standard output");
  return written;
}
