#pragma once
// Byte strings as JSON string literals.
#include <string>
#include <string_view>

// Appends `text` as a quoted JSON string: quotes, backslashes and control
// bytes escaped, valid UTF-8 kept, each byte of an invalid sequence replaced
// by U+FFFD, so that any chunk name makes a string every parser reads.
void appendJsonString(std::string& out, std::string_view text);
