#pragma once
// Reading call-tree reports that a script printed: rows with their depth, name
// and calls, and lookups by parent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

struct ReportRow {
  int depth;
  std::string name;
  double calls;
  double selfSeconds = 0;
  double totalSeconds = 0;
  // Only in reports with the memory columns.
  double selfBytes = 0;
  double totalBytes = 0;

  bool operator==(const ReportRow& other) const { return depth == other.depth && name == other.name; }
};

// A calls field: a plain figure, or a compact one such as 32.8k or 8.31M.
inline double ReadCalls(const std::string& field) {
  char* end = nullptr;
  const double value = std::strtod(field.c_str(), &end);
  const std::string suffixes = "kMGTPEZY";
  const size_t power = *end != '\0' ? suffixes.find(*end) : std::string::npos;
  return power == std::string::npos ? value : value * std::pow(1000.0, double(power + 1));
}

// A time column of a row: the number in the 6 characters from `at`, then a
// blank and the unit.
inline double ReportSeconds(const std::string& line, size_t at) {
  const double value = std::strtod(line.substr(at, 6).c_str(), nullptr);
  const std::string unit = line.substr(at + 7, 2);
  if (unit == "s ") return value;
  if (unit == "ms") return value * 1e-3;
  if (unit == "us") return value * 1e-6;
  return value * 1e-9;
}

// A memory column of a row: the figure in the 8 characters from `at`, then a
// blank and the unit (B, KB, MB, GB).
inline double ReportBytes(const std::string& line, size_t at) {
  const double value = std::strtod(line.substr(at, 8).c_str(), nullptr);
  const std::string unit = line.substr(at + 9, 2);
  if (unit == "KB") return value * 1024.0;
  if (unit == "MB") return value * 1048576.0;
  if (unit == "GB") return value * 1073741824.0;
  return value;
}

constexpr size_t kTimeRowLength = 79;
constexpr size_t kMemoryRowLength = 103;

// The rows of one call-tree report (header excluded), from its header line up
// to the first line that is not a row or is the header of another report.
inline std::vector<ReportRow> ParseTree(const std::string& output, size_t from = 0) {
  std::vector<ReportRow> rows;
  const size_t header = output.find("call tree ", from);
  if (header == std::string::npos) return rows;
  std::istringstream lines(output.substr(output.find('\n', header) + 1));
  std::string line;
  while (std::getline(lines, line) && (line.size() == kTimeRowLength || line.size() == kMemoryRowLength) &&
         line.rfind("sorted list ", 0) != 0 &&
         line.rfind("call tree ", 0) != 0) {
    // From depth 20 on the name field is all blanks: such rows count as depth 20.
    const std::string field = line.substr(0, 40);
    const size_t indent = std::min(field.find_first_not_of(' '), size_t(40));
    const size_t last = field.find_last_not_of(' ');
    rows.push_back({static_cast<int>(indent / 2), indent < 40 ? field.substr(indent, last + 1 - indent) : std::string(),
                    ReadCalls(line.substr(41, 6)), ReportSeconds(line, 48), ReportSeconds(line, 64)});
    if (line.size() == kMemoryRowLength) {
      rows.back().selfBytes = ReportBytes(line, 80);
      rows.back().totalBytes = ReportBytes(line, 92);
    }
  }
  return rows;
}

// Every call-tree report in the output, in order.
inline std::vector<std::vector<ReportRow>> ParseTrees(const std::string& output) {
  std::vector<std::vector<ReportRow>> trees;
  for (size_t at = output.find("call tree "); at != std::string::npos; at = output.find("call tree ", at + 1))
    trees.push_back(ParseTree(output, at));
  return trees;
}

// The row of `name` whose parent is `parent`; top-level zones are children of
// "<unprofiled>", the root.
inline const ReportRow* FindChild(const std::vector<ReportRow>& rows, const std::string& parent,
                                  const std::string& name) {
  std::vector<const ReportRow*> path;
  for (const ReportRow& row : rows) {
    path.resize(static_cast<size_t>(row.depth));
    const std::string parentName = path.empty() || path.back() == nullptr ? "" : path.back()->name;
    if (row.name == name && parentName == parent) return &row;
    path.push_back(&row);
  }
  return nullptr;
}

// The rows as an indented list, at most `limit` of them.
inline std::string Dump(const std::vector<ReportRow>& rows, size_t limit = SIZE_MAX) {
  std::string text;
  for (size_t i = 0; i < rows.size() && i < limit; ++i)
    text += std::string(2 * size_t(rows[i].depth), ' ') + rows[i].name + "\n";
  if (rows.size() > limit) text += "... " + std::to_string(rows.size() - limit) + " more rows\n";
  return text;
}
