#pragma once
// Long reports as small fixtures: each run of equal lines is written once, as
// "<count> <line>".
#include <string>

inline std::string EncodeRunLength(const std::string& text) {
  std::string encoded;
  std::string previous;
  int count = 0;
  auto flush = [&] {
    if (count > 0) encoded += std::to_string(count) + " " + previous + "\n";
  };
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (count > 0 && line == previous) {
      ++count;
    } else {
      flush();
      previous = line;
      count = 1;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  flush();
  return encoded;
}
