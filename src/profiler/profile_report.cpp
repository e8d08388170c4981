#include "profiler/profile_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "profiler/compact_number.h"

namespace {

const char* const notUpdatedMessage = "!!! Profile data must first be updated !!!";
const char* const nothingEnteredMessage = "!!! No profiles where executed !!!";

TimeUnit timeUnits[4] = {{0.0f, 0.0f, "s"}, {0.0f, 0.0f, "ms"}, {0.0f, 0.0f, "us"}, {0.0f, 0.0f, "ns"}};
float secondsPerTick = 0.0f;

void buildTimeUnits() {
  const uint64_t rate = tickRate();
  if (secondsPerTick == 0.0f) secondsPerTick = float(1.0 / double(rate));
  double unitsPerSecond = 1.0;
  for (TimeUnit& unit : timeUnits) {
    unit.threshold = float(double(rate) / unitsPerSecond);
    unit.factor = float(unitsPerSecond) * secondsPerTick;
    unitsPerSecond *= 1000.0;
  }
}

// Formats one piece of a row into exactly `width` characters: longer text is
// cut and no terminator is stored. The formats' field widths make every piece
// at least that wide; the blank fill is only a safeguard.
__attribute__((format(printf, 3, 4))) void writePiece(char* out, int width, const char* format, ...) {
  char piece[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  const int stored = std::clamp(length, 0, std::min(width, int(sizeof piece) - 1));
  std::memcpy(out, piece, size_t(stored));
  std::memset(out + stored, ' ', size_t(width - stored));
}

char* writeHeader(char* out, const char* title, int nameWidth, ReportColumns columns) {
  const int rowLength = nameWidth + reportNumbersWidth;
  writePiece(out, rowLength, "%-*s %*s %*s %*s", nameWidth, title, 6, "calls", 15, "self time", 15, "total time");
  out += rowLength;
  if (columns == ReportColumns::TimeAndMemory) {
    writePiece(out, reportMemoryWidth, " %*s %*s", 11, "self alloc", 11, "total alloc");
    out += reportMemoryWidth;
  }
  return out;
}

const char* nameOf(const ProfileZone& zone) { return zone.name != nullptr ? zone.name : ""; }

// One time column: the figure (6), its unit (2) and its share (4, then "%").
char* writeTimeColumn(char* out, float ticks, float percentFactor) {
  const TimeUnit& unit = pickTimeUnit(ticks);
  *out++ = ' ';
  writeCompactNumber(out, 6, 0, double(ticks * unit.factor));
  out += 6;
  *out++ = ' ';
  writePiece(out, 2, "%-2s", unit.suffix);
  out += 2;
  *out++ = ' ';
  writeCompactNumber(out, 4, 0, double(ticks * percentFactor));
  out += 4;
  *out++ = '%';
  return out;
}

// A dash right-aligned in the calls field: the calls of a zone whose times
// come from samples are not counted, and no figure is made up for them.
char* markCallsNotCounted(char* numbers) {
  std::memcpy(numbers, "      -", 7);
  return numbers;
}

char* writeNumbers(char* out, const ProfileData& data, float percentFactor) {
  const float total = totalTime(data);
  const TimeUnit& selfUnit = pickTimeUnit(data.selfTime.average);
  const TimeUnit& totalUnit = pickTimeUnit(total);
  // Usually every figure fits its field and one formatting call does the row;
  // otherwise the figures are written field by field, the wide ones compacted.
  char piece[256];
  const int length =
      std::snprintf(piece, sizeof piece, " %*.1f %*.0f %-2s %*.0f%% %*.0f %-2s %*.0f%%", 6,
                    double(data.calls.average), 6, double(data.selfTime.average * selfUnit.factor), selfUnit.suffix,
                    4, double(data.selfTime.average * percentFactor), 6, double(total * totalUnit.factor),
                    totalUnit.suffix, 4, double(total * percentFactor));
  if (length == reportNumbersWidth) {
    std::memcpy(out, piece, size_t(reportNumbersWidth));
    return out + reportNumbersWidth;
  }
  *out++ = ' ';
  writeCompactNumber(out, 6, 1, double(data.calls.average));
  out += 6;
  out = writeTimeColumn(out, data.selfTime.average, percentFactor);
  return writeTimeColumn(out, total, percentFactor);
}

// One memory column: a blank, the figure (8, three significant digits) and
// its unit (2).
char* writeBytesColumn(char* out, float bytes) {
  const ByteUnit& unit = pickByteUnit(bytes);
  const double figure = double(bytes) / double(unit.bytes);
  const int decimals = unit.bytes == 1.0f || figure >= 100.0 ? 0 : figure >= 10.0 ? 1 : 2;
  *out++ = ' ';
  writeCompactNumber(out, 8, decimals, figure);
  out += 8;
  *out++ = ' ';
  writePiece(out, 2, "%-2s", unit.suffix);
  return out + 2;
}

char* writeMemoryColumns(char* out, const ProfileData& data, ReportColumns columns) {
  if (columns != ReportColumns::TimeAndMemory) return out;
  out = writeBytesColumn(out, data.selfBytes.average);
  return writeBytesColumn(out, totalBytes(data));
}

// The name field of a call-tree row: two blanks per level, then the name, all
// cut at the field's width (40 in the reports), so from depth 20 on a report's
// field is blank. Written directly: formatting the indentation at its full
// width before cutting it would make each row cost time in proportion to its
// depth.
char* writeIndentedName(char* out, uint32_t depth, const char* name, int nameWidth) {
  const size_t indent = std::min(2 * size_t(depth), size_t(nameWidth));
  const size_t length = strnlen(name, size_t(nameWidth) - indent);
  std::memset(out, ' ', indent);
  std::memcpy(out + indent, name, length);
  std::memset(out + indent + length, ' ', size_t(nameWidth) - indent - length);
  return out + nameWidth;
}

// Pre-order: children in creation order before the next sibling.
const ProfileNode* nextInTree(const ProfileNode* node) {
  if (node->firstChild != nullptr) return node->firstChild;
  if (node->nextSibling != nullptr) return node->nextSibling;
  for (const ProfileNode* up = node->parent; up->depth != 0; up = up->parent) {
    if (up->nextSibling != nullptr) return up->nextSibling;
  }
  return nullptr;
}

template <typename Writer>
std::string buildReport(uint32_t entries, ReportColumns columns, Writer write) {
  // The string's own terminator takes the buffer's last byte.
  std::string text(reportBufferSize(entries, columns) - 1, '\0');
  write(text.data());
  return text;
}

struct ZoneQueue {
  ProfileZone* head = nullptr;
  ProfileZone* tail = nullptr;
  uint32_t count = 0;

  bool empty() const { return count == 0; }
  void pushFront(ProfileZone* zone) {
    zone->next = head;
    head = zone;
    if (tail == nullptr) tail = zone;
    count += 1;
  }
  void pushBack(ProfileZone* zone) {
    zone->next = nullptr;
    if (tail == nullptr) {
      head = zone;
    } else {
      tail->next = zone;
    }
    tail = zone;
    count += 1;
  }
  ProfileZone* popFront() {
    ProfileZone* zone = head;
    head = zone->next;
    if (head == nullptr) tail = nullptr;
    count -= 1;
    return zone;
  }
};

float sortKey(const ProfileZone* zone) { return zone->data.selfTime.average; }

}  // namespace

const TimeUnit& pickTimeUnit(float ticks) {
  if (timeUnits[0].threshold == 0.0f) buildTimeUnits();
  for (int row = 0; row < 3; ++row) {
    if (ticks > timeUnits[row].threshold) return timeUnits[row];
  }
  return timeUnits[3];
}

const ByteUnit& pickByteUnit(float bytes) {
  static const ByteUnit units[] = {{1073741824.0f, "GB"}, {1048576.0f, "MB"}, {1024.0f, "KB"}, {1.0f, "B"}};
  for (const ByteUnit& unit : units) {
    if (bytes >= unit.bytes) return unit;
  }
  return units[3];
}

void forgetTimeUnits() {
  secondsPerTick = 0.0f;
  for (TimeUnit& unit : timeUnits) unit.threshold = unit.factor = 0.0f;
}

const char* unavailableReason(const ProfileManager& manager) {
  if (manager.awaitingFirstUpdate != 0) return notUpdatedMessage;
  if (manager.initialized == 0) return nothingEnteredMessage;
  return nullptr;
}

// Visits only the nodes it writes: the pre-order successor walks up through
// ancestors, and every ancestor of a node comes before it in the rows.
char* writeTreeRows(const ProfileManager& manager, uint32_t maxNodes, int nameWidth, char* buffer,
                    ReportColumns columns) {
  const float percentFactor = 100.0f / manager.rootNode.data.childTime.average;
  char* out = writeHeader(buffer, "call tree", nameWidth, columns);
  const ProfileNode* node = &manager.rootNode;
  for (uint32_t written = 0; written < maxNodes && node != nullptr; ++written) {
    *out++ = '\n';
    char* numbers = writeIndentedName(out, node->depth, nameOf(*node->zone), nameWidth);
    out = writeNumbers(numbers, node->data, percentFactor);
    if (node->estimated) markCallsNotCounted(numbers);
    out = writeMemoryColumns(out, node->data, columns);
    if (written + 1 < maxNodes) node = nextInTree(node);
  }
  return out;
}

void writeTreeReport(const ProfileManager& manager, char* buffer, ReportColumns columns) {
  *writeTreeRows(manager, manager.nodeCount, reportNameWidth, buffer, columns) = '\0';
}

void writeFlatReport(const ProfileManager& manager, char* buffer, ReportColumns columns) {
  const float percentFactor = 100.0f / manager.rootZone.data.childTime.average;
  char* out = writeHeader(buffer, "sorted list", reportNameWidth, columns);
  *out++ = '\n';
  for (const ProfileZone* zone = &manager.rootZone; zone != nullptr; zone = zone->next) {
    writePiece(out, reportNameWidth, "%-*s", reportNameWidth, nameOf(*zone));
    char* numbers = out + reportNameWidth;
    out = writeNumbers(numbers, zone->data, percentFactor);
    if (zone->estimated) markCallsNotCounted(numbers);
    out = writeMemoryColumns(out, zone->data, columns);
    if (zone->next != nullptr) *out++ = '\n';
  }
  *out = '\0';
}

// A merge sort of the zone links over four queues: two hold the runs being
// merged, the other two receive the merged runs alternately. Merging takes from
// the second queue only when its key is strictly larger, and the distribution
// reverses the list, so tied zones change places on every sort.
void sortZones(ProfileManager& manager) {
  ZoneQueue queues[4];
  int side = 0;
  ProfileZone* zone = manager.rootZone.next;
  while (zone != nullptr) {
    ProfileZone* next = zone->next;
    queues[side].pushFront(zone);
    side ^= 1;
    zone = next;
  }

  int in = 0;
  uint32_t run = 1;
  while (!queues[in + 1].empty()) {
    const int out = in ^ 2;
    queues[out] = ZoneQueue{};
    queues[out + 1] = ZoneQueue{};
    int target = out;
    ZoneQueue& first = queues[in];
    ZoneQueue& second = queues[in + 1];
    while (!first.empty()) {
      uint32_t firstLeft = run;
      uint32_t secondLeft = run;
      for (;;) {
        const bool firstDone = firstLeft == 0 || first.empty();
        const bool secondDone = secondLeft == 0 || second.empty();
        bool takeSecond;
        if (firstDone) {
          if (secondDone) break;
          takeSecond = true;
        } else if (secondDone) {
          takeSecond = false;
        } else {
          takeSecond = sortKey(second.head) - sortKey(first.head) > 0.0f;
        }
        if (takeSecond) {
          queues[target].pushBack(second.popFront());
          secondLeft -= 1;
        } else {
          queues[target].pushBack(first.popFront());
          firstLeft -= 1;
        }
      }
      target = target == out ? out + 1 : out;
    }
    in = out;
    run *= 2;
  }

  const ZoneQueue& sorted = queues[in];
  manager.rootZone.next = sorted.head;
  manager.zoneTail = sorted.empty() ? &manager.rootZone : sorted.tail;
  manager.zoneTail->next = nullptr;
}

std::string treeReportText(const ProfileManager& manager, ReportColumns columns) {
  if (const char* reason = unavailableReason(manager)) return reason;
  return buildReport(manager.nodeCount, columns, [&](char* buffer) { writeTreeReport(manager, buffer, columns); });
}

std::string treeReportHead(const ProfileManager& manager, uint32_t maxNodes, int nameWidth) {
  if (const char* reason = unavailableReason(manager)) return reason;
  const uint32_t nodes = std::min(maxNodes, manager.nodeCount);
  std::string text(size_t(nameWidth + reportNumbersWidth + 1) * (nodes + 1), '\0');
  text.resize(size_t(writeTreeRows(manager, nodes, nameWidth, text.data()) - text.data()));
  return text;
}

std::string flatReportText(ProfileManager& manager, ReportColumns columns) {
  if (const char* reason = unavailableReason(manager)) return reason;
  if (manager.rootZone.next != nullptr) sortZones(manager);
  return buildReport(manager.zoneCount, columns, [&](char* buffer) { writeFlatReport(manager, buffer, columns); });
}

bool outputReports(ProfileManager& manager, const char* path, ReportColumns columns) {
  FILE* file = stdout;
  if (path != nullptr) {
    file = std::fopen(path, "w");
    if (file == nullptr) return false;
  }
  if (const char* reason = unavailableReason(manager)) {
    std::fprintf(file, "%s\n\n", reason);
  } else {
    const std::string flat = flatReportText(manager, columns);
    std::fwrite(flat.data(), 1, flat.size(), file);
    std::fputs("\n\n", file);
    const std::string tree = treeReportText(manager, columns);
    std::fwrite(tree.data(), 1, tree.size(), file);
    std::fputs("\n\n", file);
  }
  if (path != nullptr) std::fclose(file);
  return true;
}
