#pragma once
// Reading a captured trace back with a real JSON parser: its complete events,
// frame markers, heap counter, thread names and metadata, and a check that
// the complete events nest on every track.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct TraceSpan {
  std::string name;
  int tid;
  double ts;   // microseconds
  double dur;  // microseconds
  double allocated = -1;  // its "allocated bytes" argument; -1 without one
};

struct TraceFile {
  std::vector<TraceSpan> spans;     // "ph":"X", in file order
  std::vector<double> frameStarts;  // "Frame N" instants, in file order
  std::vector<std::string> frameNames;
  std::vector<double> heapBytes;    // the "Lua heap" counter
  std::vector<double> allocations;  // the "Script allocations" counter
  std::map<int, std::string> threadNames;
  nlohmann::json other;

  // Throws nlohmann::json::parse_error for text that is not JSON.
  static TraceFile parse(const std::string& text) {
    const nlohmann::json root = nlohmann::json::parse(text);
    TraceFile trace;
    for (const nlohmann::json& event : root.at("traceEvents")) {
      const std::string ph = event.at("ph");
      const std::string name = event.at("name");
      if (ph == "X") {
        trace.spans.push_back({name, event.at("tid").get<int>(), event.at("ts").get<double>(),
                               event.at("dur").get<double>(),
                               event.contains("args") ? event.at("args").at("allocated bytes").get<double>() : -1});
      } else if (ph == "i" && name.rfind("Frame ", 0) == 0) {
        trace.frameStarts.push_back(event.at("ts").get<double>());
        trace.frameNames.push_back(name);
      } else if (ph == "C" && name == "Lua heap") {
        trace.heapBytes.push_back(event.at("args").at("bytes").get<double>());
      } else if (ph == "C" && name == "Script allocations") {
        trace.allocations.push_back(event.at("args").at("bytes").get<double>());
      } else if (ph == "M" && name == "thread_name") {
        trace.threadNames[event.at("tid").get<int>()] = event.at("args").at("name").get<std::string>();
      }
    }
    trace.other = root.at("otherData");
    return trace;
  }

  // Empty when every track's events nest (a child lies within its parent, up
  // to the file's rounding to nanoseconds); else the first pair that does not.
  std::string nestingFault() const {
    constexpr double slack = 0.0015;
    std::map<int, std::vector<TraceSpan>> tracks;
    for (const TraceSpan& span : spans) tracks[span.tid].push_back(span);
    for (auto& [tid, list] : tracks) {
      std::stable_sort(list.begin(), list.end(), [](const TraceSpan& x, const TraceSpan& y) {
        return x.ts != y.ts ? x.ts < y.ts : x.dur > y.dur;
      });
      std::vector<const TraceSpan*> open;
      for (const TraceSpan& span : list) {
        if (span.dur < 0) return span.name + " has a negative duration";
        while (!open.empty() && open.back()->ts + open.back()->dur <= span.ts + slack) open.pop_back();
        if (!open.empty() && span.ts + span.dur > open.back()->ts + open.back()->dur + slack)
          return span.name + " at " + std::to_string(span.ts) + " overlaps the end of " + open.back()->name +
                 " on track " + std::to_string(tid);
        open.push_back(&span);
      }
    }
    return "";
  }
};
