// GetKey on other keyboard layouts: real key presses through XTEST on a
// private X server switched to the layout with setxkbmap.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host_runner.h"
#include "window/window.h"
#include "x11_window.h"

namespace {

// Prints the characters whose keys are down whenever that changes, and adds
// a line to the file named by its first argument so the test knows it was
// seen. The second argument, when given, names the characters to watch.
const char* kKeysDownScript = R"(
OpenWindow(200, 150)
local seen
local watched = "aqwyzm;,1&/7 "
function initialize(args) seen, watched = args[1], args[2] or watched end
local last
local started
function update(time)
  started = started or time
  local down = ""
  for i = 1, #watched do
    local c = watched:sub(i, i)
    if GetKey(c) then down = down .. c end
  end
  if down ~= last then
    print("down=[" .. down .. "]")
    last = down
    local file = io.open(seen, "a")
    file:write("\n")
    file:close()
  end
  if time - started > 60 then os.exit(0) end
end
)";

// Waits until `path` holds at least `count` lines.
void WaitForLines(const std::string& path, int count) {
  for (int i = 0; i < 500 && CountOccurrences(ReadFile(path), "\n") < count; ++i) SleepSeconds(0.01);
}

// The script's "down=[...]" lines.
std::vector<std::string> ReportedLines(const std::string& output) {
  std::vector<std::string> reported;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("down=", 0) == 0) reported.push_back(line);
  return reported;
}

struct Press {
  unsigned long keysym;  // pressed on the key that types it on the layout
  const char* down;      // the watched characters GetKey then reports
};

struct LayoutCase {
  const char* layout;
  std::vector<Press> presses;
};

TEST(KeyboardLayout, GetKeyPollsTheKeyThatTypesTheCharacter) {
  const LayoutCase cases[] = {
      {"us", {{XK_z, "z"}, {XK_y, "y"}, {XK_semicolon, ";"}, {XK_1, "1"}, {XK_slash, "/"}, {XK_space, " "}}},
      // German: y and z swap places; ';' is shift and ',', '/' shift and '7'.
      {"de", {{XK_y, "y"}, {XK_z, "z"}, {XK_1, "1"}, {XK_comma, ";,"}, {XK_7, "/7"}, {XK_space, " "}}},
      // French: a/q and z/w swap, m sits where US has ';', ';' where US has
      // ','; the digits are shift and '&' and so on, '/' is shift and ':'.
      {"fr",
       {{XK_a, "a"},
        {XK_q, "q"},
        {XK_w, "w"},
        {XK_z, "z"},
        {XK_m, "m"},
        {XK_semicolon, ";"},
        {XK_comma, ","},
        {XK_ampersand, "1&"},
        {XK_colon, "/"}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.layout);
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty());
    ASSERT_TRUE(server.setKeyboardLayout(c.layout));
    const std::string seen = ::testing::TempDir() + "strobe_keys_" + std::to_string(getpid()) + "_" + c.layout;
    unlink(seen.c_str());
    HostRunOptions options;
    options.timeoutSeconds = 90;
    options.arguments = {seen};
    options.environment.push_back({"DISPLAY", server.display()});
    // Each press and release is held until the script has reported a change
    // (or 5 s have passed), however slowly frames come.
    options.whileRunning = [&](pid_t pid) {
      X11Session x11(server.display());
      if (!x11.waitForWindowOf(pid)) return;
      x11.focus();
      WaitForLines(seen, 1);
      int lines = 1;
      for (const Press& press : c.presses) {
        x11.key(press.keysym, true);
        WaitForLines(seen, ++lines);
        x11.key(press.keysym, false);
        WaitForLines(seen, ++lines);
      }
      x11.requestClose();
    };
    const HostRunResult run = RunHost(kKeysDownScript, options);
    unlink(seen.c_str());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    std::vector<std::string> expected = {"down=[]"};
    for (const Press& press : c.presses) {
      expected.push_back(std::string("down=[") + press.down + "]");
      expected.push_back("down=[]");
    }
    EXPECT_EQ(ReportedLines(run.output), expected) << run.output;
  }
}

// A fake layout's key names, after German: the keys US calls Y and Z swap, US
// ';' and '-' type umlauts and sharp s, US '/' types '-', US ']' '+' and '*'.
const char* GermanKeyName(int key, bool shifted) {
  static const std::map<int, std::pair<std::string, std::string>> names = [] {
    std::map<int, std::pair<std::string, std::string>> n;
    for (int k = 'A'; k <= 'Z'; ++k) n[k] = {std::string(1, static_cast<char>(k - 'A' + 'a')), std::string(1, k)};
    for (int k = '0'; k <= '9'; ++k) n[k] = {std::string(1, static_cast<char>(k)), ""};
    n['Y'] = {"z", "Z"};
    n['Z'] = {"y", "Y"};
    n['1'].second = "!";
    n['7'].second = "/";
    n['8'].second = "(";
    n[';'] = {"\xc3\xb6", "\xc3\x96"};
    n['-'] = {"\xc3\x9f", "?"};
    n['/'] = {"-", "_"};
    n[']'] = {"+", "*"};
    n[','] = {",", ";"};
    n['.'] = {".", ":"};
    n[331] = {"/", ""};  // keypad divide
    n[334] = {"+", ""};  // keypad add
    return n;
  }();
  const auto name = names.find(key);
  if (name == names.end()) return nullptr;
  const std::string& text = shifted ? name->second.second : name->second.first;
  return text.empty() ? nullptr : text.c_str();
}

const char* GermanUnshifted(int key) { return GermanKeyName(key, false); }
const char* GermanShifted(int key) { return GermanKeyName(key, true); }

TEST(KeyboardLayout, CharactersMapToTheKeysTheLayoutNames) {
  const CharacterKeys keys = MapCharactersToKeys(GermanUnshifted, GermanShifted);
  const std::pair<char, int> cases[] = {
      {'A', 'A'}, {'Y', 'Z'}, {'Z', 'Y'}, {'1', '1'}, {',', ','},
      {'-', '/'},  // where the layout puts it
      {'+', ']'},  // unshifted in the main block, before the keypad
      {'*', ']'},  // shifted in the main block
      {';', ','},  // shifted before the US key
      {'/', '7'},  // shifted in the main block, before the keypad's unshifted
      {'!', '1'}, {'(', '8'}, {'?', '-'},
      {' ', ' '},  // the space bar has no name: its US key
      {'[', '['},  // typed by no key: its US key
      {'{', '['},  // typed by no key: the US key that types it shifted
      {'a', 0},    // letters are looked up in upper case
  };
  for (const auto& [character, key] : cases) EXPECT_EQ(keys[character], key) << "'" << character << "'";
}

const char* NoName(int) { return nullptr; }

// A layout that names no key (nothing but Cyrillic, say): every character a
// US keyboard types is its US key, with or without shift.
TEST(KeyboardLayout, CharactersNoKeyTypesPollTheirUSKeys) {
  const CharacterKeys keys = MapCharactersToKeys(NoName, NoName);
  const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?";
  const std::string unshifted = "`1234567890-=[]\\;',./";
  for (size_t i = 0; i < shifted.size(); ++i) {
    EXPECT_EQ(keys[shifted[i]], unshifted[i]) << "'" << shifted[i] << "'";
    EXPECT_EQ(keys[unshifted[i]], unshifted[i]) << "'" << unshifted[i] << "'";
  }
  EXPECT_EQ(keys['A'], 'A');
  EXPECT_EQ(keys[' '], ' ');
  int mapped = 0;
  for (int character = ' '; character <= '~'; ++character) mapped += keys[character] != 0;
  EXPECT_EQ(mapped, 95 - 26);  // every printable character; lower-case letters go by upper case
}

// The layout switched with setxkbmap while the program runs: GetKey follows.
TEST(KeyboardLayout, GetKeyFollowsALayoutSwitchWhileTheProgramRuns) {
  struct Step {
    const char* layout;  // switched to before the presses
    std::vector<Press> presses;
  };
  const Step steps[] = {
      {"us", {{XK_z, "z"}, {XK_1, "1!"}}},
      // German: the key that types z is US Y.
      {"de", {{XK_z, "z"}, {XK_y, "y"}}},
      // Russian types no Latin letter and no brace: the US keys count, the
      // one of '[' for '{' as well.
      {"ru", {{XK_Cyrillic_ha, "[{"}, {XK_Cyrillic_ef, "a"}}},
  };
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  ASSERT_TRUE(server.setKeyboardLayout("us"));
  const std::string seen = ::testing::TempDir() + "strobe_keys_" + std::to_string(getpid()) + "_switch";
  unlink(seen.c_str());
  HostRunOptions options;
  options.timeoutSeconds = 90;
  options.arguments = {seen, "zy1![{a"};
  options.environment.push_back({"DISPLAY", server.display()});
  bool switched = true;
  options.whileRunning = [&](pid_t pid) {
    int lines = 1;
    for (const Step& step : steps) {
      if (std::string(step.layout) != "us") switched = switched && server.setKeyboardLayout(step.layout);
      // A connection opened after the switch presses by the new layout's keys.
      X11Session x11(server.display());
      if (!x11.waitForWindowOf(pid)) return;
      x11.focus();
      WaitForLines(seen, lines);
      for (const Press& press : step.presses) {
        x11.key(press.keysym, true);
        WaitForLines(seen, ++lines);
        x11.key(press.keysym, false);
        WaitForLines(seen, ++lines);
      }
    }
    X11Session(server.display()).waitForWindowOf(pid);
    SendCloseRequest(pid, 10, server.display());
  };
  const HostRunResult run = RunHost(kKeysDownScript, options);
  unlink(seen.c_str());
  ASSERT_TRUE(switched);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::vector<std::string> expected = {"down=[]"};
  for (const Step& step : steps)
    for (const Press& press : step.presses) {
      expected.push_back(std::string("down=[") + press.down + "]");
      expected.push_back("down=[]");
    }
  EXPECT_EQ(ReportedLines(run.output), expected) << run.output;
}

}  // namespace
