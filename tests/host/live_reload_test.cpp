// Live coding through the real host: files under res/ rewritten while it runs
// with STROBE_WATCH=1, and what its window shows afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host_runner.h"
#include "x11_window.h"

namespace fs = std::filesystem;

namespace {

// Colours are 0xRRGGBB values, compared against session.pixel; kBlack serves only as a starting
// value that matches none of the expected colours.
constexpr unsigned long kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kYellow = 0xffff00,
                        kCyan = 0x00ffff, kBlack = 0x000000;

// How long a change may take to show: the host sees a save within a frame,
// but the machine is shared and software GL under load can be slow.
constexpr double kShowsWithin = 10.0;
// How long a change that must not show is given to show anyway.
constexpr double kGrace = 0.5;

// Near checks each 8-bit channel on its own and allows a difference of at most 8. For example,
// 0xf80400 is near kRed (differences 7, 4 and 0), but 0xf00000 is not (difference 15).
bool Near(unsigned long colour, unsigned long expected) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((colour >> shift) & 0xff), b = static_cast<int>((expected >> shift) & 0xff);
    if (std::abs(a - b) > 8) return false;
  }
  return true;
}

bool WaitForColour(X11Session& session, int x, int y, unsigned long colour, double seconds = kShowsWithin) {
  // The 10 ms polling gives 1000 tries for kShowsWithin. Time spent inside pixel() is added on
  // top, so the real wait can run past `seconds`.
  const int tries = static_cast<int>(seconds / 0.01);
  for (int i = 0; i < tries; ++i) {
    if (Near(session.pixel(x, y), colour)) return true;
    SleepSeconds(0.01);
  }
  return false;
}

std::string Hex(unsigned long colour) {
  char text[16];
  // "%06lx" gives six zero-padded hex digits, so kGreen prints as "00ff00".
  std::snprintf(text, sizeof text, "%06lx", colour);
  return text;
}

// Saves in place, as most editors do by default.
void SaveInPlace(const std::string& file, const std::string& contents) { WriteFile(file, contents); }

// Writes a new file beside the old one and renames it over it.
void SaveByRename(const std::string& file, const std::string& contents) {
  // A failed ASSERT returns from this helper only; the calling step goes on.
  WriteFile(file + ".new~", contents);
  ASSERT_EQ(std::rename((file + ".new~").c_str(), file.c_str()), 0);
}

// Deletes the old file, then creates the new one.
void SaveByDeleteAndCreate(const std::string& file, const std::string& contents) {
  ASSERT_EQ(std::remove(file.c_str()), 0);
  WriteFile(file, contents);
}

// In place, in three writes a few frames apart.
void SaveInSlowPieces(const std::string& file, const std::string& contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // `third` is rounded down and the last piece takes whatever is left: 100 bytes are written as
  // 0–33, 33–66 and 66–100. With fewer than 3 bytes, the first two pieces are empty.
  const size_t third = contents.size() / 3;
  for (size_t start : {size_t{0}, third, 2 * third}) {
    const size_t end = start == 2 * third ? contents.size() : start + third;
    out.write(contents.data() + start, static_cast<std::streamsize>(end - start));
    out.flush();
    // Each piece is flushed and followed by 50 ms of drawing; the stream closes when `out` goes
    // out of scope, after the third pause.
    SleepSeconds(0.05);
  }
}

// Runs the host on a private X server in a directory of its own and calls
// `steps` once its window shows; then closes the window.
class LiveReloadTest : public ::testing::Test {
 protected:
  // One X server is started for the whole suite and shared by all its tests and subclasses, since
  // it is a static inline member.
  static void SetUpTestSuite() { server_ = std::make_unique<PrivateXServer>(); }
  static void TearDownTestSuite() { server_.reset(); }

  // Each test runs the host in its own temporary directory containing res/, where the tests write
  // main.lua and the other files.
  void SetUp() override {
    ASSERT_FALSE(server_->display().empty());
    std::string pattern = (fs::temp_directory_path() / "strobe-live-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    fs::create_directory(path("res"));
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const std::string& relative) const { return directory_ + "/" + relative; }

  // The `steps` callback runs with a session on the host's window and its pid. The window is asked
  // to close afterwards in every case, even when it never showed, so that RunHost can return.
  HostRunResult run(const std::string& mainLua, const std::function<void(X11Session&, pid_t)>& steps,
                    bool watch = true) {
    HostRunOptions options;
    options.workingDirectory = directory_;
    options.environment.push_back({"DISPLAY", server_->display()});
    // STROBE_WATCH is set only when `watch` is true; WatchModeTest passes false to check the host
    // without it.
    if (watch) options.environment.push_back({"STROBE_WATCH", "1"});
    options.timeoutSeconds = 120;
    bool windowShown = false;
    options.whileRunning = [&](pid_t pid) {
      X11Session session(server_->display());
      windowShown = session.waitForWindowOf(pid, 30);
      if (windowShown) steps(session, pid);
      // Closing the window is what ends the host; a host that ignores the request is caught by the
      // 120 s timeout and reported as timedOut.
      session.requestClose();
    };
    HostRunResult result = RunHost(mainLua, options);
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    return result;
  }

  static inline std::unique_ptr<PrivateXServer> server_;
  std::string directory_;
};

// A 64 x 64 window filled with one colour, counting frames in a global and
// reloads through reload().
std::string CountingBox(const std::string& red, const std::string& green, const std::string& blue) {
  // The `or 0` keeps the counters when main.lua is run again on a reload, so the frame and reload
  // counts continue across saves.
  return "frames = frames or 0\n"
         "reloads = reloads or 0\n"
         "function initialize() OpenWindow(64, 64) end\n"
         "function update()\n"
         "  frames = frames + 1\n"
         "  DrawBoxWithColor(32, 32, 64, 64, 0, 0, " + red + ", " + green + ", " + blue + ", 1)\n"
         "end\n"
         "function reload()\n"
         "  reloads = reloads + 1\n"
         "  print('reload ' .. reloads .. ' after frame ' .. frames)\n"
         "end\n";
}

// One save of main.lua: a label for failure messages, the way it is written, the colour expected
// at (32, 32) afterwards, and the new script.
struct Save {
  const char* style;
  void (*save)(const std::string& file, const std::string& contents);
  unsigned long colour;
  std::string script;
};

TEST_F(LiveReloadTest, EachSaveOfMainReplacesTheFunctionsOnceAndKeepsWindowAndGlobals) {
  const std::vector<Save> saves = {
      {"in place", SaveInPlace, kGreen, CountingBox("0", "1", "0")},
      {"by rename", SaveByRename, kBlue, CountingBox("0", "0", "1")},
      {"by delete and create", SaveByDeleteAndCreate, kYellow, CountingBox("1", "1", "0")},
      {"in slow pieces", SaveInSlowPieces, kCyan, CountingBox("0", "1", "1")},
  };
  // Window ids are compared to show that the host kept one window through all the saves.
  Window firstWindow = 0, lastWindow = 0;
  const HostRunResult result = run(CountingBox("1", "0", "0"), [&](X11Session& session, pid_t pid) {
    firstWindow = session.window();
    EXPECT_TRUE(WaitForColour(session, 32, 32, kRed)) << Hex(session.pixel(32, 32));
    for (const Save& save : saves) {
      save.save(path("res/main.lua"), save.script);
      EXPECT_TRUE(WaitForColour(session, 32, 32, save.colour)) << save.style << ": " << Hex(session.pixel(32, 32));
    }
    SleepSeconds(kGrace);  // room for a late second reload of the last save
    // After every save, a fresh session looks up the pid's window again; its id has to match the
    // first one.
    X11Session again(server_->display());
    ASSERT_TRUE(again.waitForWindowOf(pid));
    lastWindow = again.window();
  });
  EXPECT_NE(firstWindow, 0u);
  EXPECT_EQ(lastWindow, firstWindow);

  // One reload() per save, numbered on from the globals the first run made,
  // while the frame counter kept counting.
  const std::regex line("reload (\\d+) after frame (\\d+)\n");
  std::vector<int> frames;
  // The reload numbers must run 1, 2, 3, 4 in order, which shows the globals survived; the frame
  // number of each reload is collected for the checks below.
  for (std::sregex_iterator it(result.output.begin(), result.output.end(), line), end; it != end; ++it) {
    EXPECT_EQ(std::stoi((*it)[1]), static_cast<int>(frames.size()) + 1) << result.output;
    frames.push_back(std::stoi((*it)[2]));
  }
  // Exactly one reload per save: none missed and none counted twice, including the slow save made
  // in pieces.
  ASSERT_EQ(frames.size(), saves.size()) << result.output;
  // The first reload has to come after some frames were drawn, and each later one after more
  // frames.
  EXPECT_GT(frames[0], 0);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i], frames[i - 1]) << result.output;
  EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
}

TEST_F(LiveReloadTest, AFailedSaveKeepsTheOldFunctionsUntilTheNextGoodOne) {
  const std::string red = "function initialize() OpenWindow(64, 64) end\n"
                          "function update() DrawBoxWithColor(32, 32, 64, 64, 0, 0, 1, 0, 0, 1) end\n";
  const std::string syntaxError = "function update( DrawBox(\n";
  // Defines everything anew, then fails: none of it may stay.
  const std::string failsHalfway = "function update() DrawBoxWithColor(32, 32, 64, 64, 0, 0, 0, 1, 0, 1) end\n"
                                   "halfway = true\n"
                                   "function reload() print('reload ran') end\n"
                                   "error('stopped halfway')\n";
  // Despite its name, this script draws blue (0, 0, 1), and the test waits for kBlue.
  const std::string green = "function update() DrawBoxWithColor(32, 32, 64, 64, 0, 0, 0, 0, 1, 1) end\n"
                            "function reload() print('reload ran; halfway is ' .. tostring(halfway)) end\n";
  const HostRunResult result = run(red, [&](X11Session& session, pid_t) {
    ASSERT_TRUE(WaitForColour(session, 32, 32, kRed));
    // The syntax error is saved twice and the half-run script once; after each, the box must still
    // be red once kGrace has passed.
    for (const std::string* broken : {&syntaxError, &syntaxError, &failsHalfway}) {
      SaveInPlace(path("res/main.lua"), *broken);
      SleepSeconds(kGrace);
      EXPECT_TRUE(Near(session.pixel(32, 32), kRed)) << Hex(session.pixel(32, 32));
    }
    SaveInPlace(path("res/main.lua"), green);
    EXPECT_TRUE(WaitForColour(session, 32, 32, kBlue)) << Hex(session.pixel(32, 32));
  });
  // Each save is tried, and each failure printed the way the host prints errors.
  EXPECT_EQ(CountOccurrences(result.output, "Error: res/main.lua:1: "), 2) << result.output;
  EXPECT_EQ(CountOccurrences(result.output, "Error: res/main.lua:4: stopped halfway\n"), 1) << result.output;
  EXPECT_EQ(CountOccurrences(result.output, "Error"), 3) << result.output;
  // The only "reload ran" is printed by the last save's reload; the one in failsHalfway must not
  // run, and `halfway` being nil shows its global did not stay either.
  EXPECT_EQ(CountOccurrences(result.output, "reload ran"), 1) << result.output;
  EXPECT_NE(result.output.find("reload ran; halfway is nil\n"), std::string::npos) << result.output;
}

struct LoadedFileCase {
  const char* name;
  const char* load;  // an expression giving the colour table from res/colour.lua
};

class LoadedLuaFileTest : public LiveReloadTest, public ::testing::WithParamInterface<LoadedFileCase> {};

TEST_P(LoadedLuaFileTest, ASavedLuaFileTheScriptLoadedIsUsedAfresh) {
  // colour.lua is written before the host starts, so the first load sees red.
  WriteFile(path("res/colour.lua"), "return {1, 0, 0}\n");
  const std::string main = std::string("local colour = ") + GetParam().load +
                           "\n"
                           "function initialize() OpenWindow(64, 64) end\n"
                           "function update()\n"
                           "  DrawBoxWithColor(32, 32, 64, 64, 0, 0, colour[1], colour[2], colour[3], 1)\n"
                           "end\n";
  const HostRunResult result = run(main, [&](X11Session& session, pid_t) {
    ASSERT_TRUE(WaitForColour(session, 32, 32, kRed));
    SaveByRename(path("res/colour.lua"), "return {0, 1, 0}\n");
    EXPECT_TRUE(WaitForColour(session, 32, 32, kGreen)) << Hex(session.pixel(32, 32));
    // A file that fails to load is tried again at its next save.
    SaveInPlace(path("res/colour.lua"), "return {0, 0, \n");
    SleepSeconds(kGrace);
    EXPECT_TRUE(Near(session.pixel(32, 32), kGreen)) << Hex(session.pixel(32, 32));
    SaveInPlace(path("res/colour.lua"), "return {0, 0, 1}\n");
    EXPECT_TRUE(WaitForColour(session, 32, 32, kBlue)) << Hex(session.pixel(32, 32));
  });
  // The only error of the run is the broken save of colour.lua.
  EXPECT_EQ(CountOccurrences(result.output, "Error: "), 1) << result.output;
}

// The same file is reached by module name, by a plain relative path and by a path starting with
// ./, and each has to be reloaded after a save.
const LoadedFileCase kLoadedFileCases[] = {
    {"Require", "require 'colour'"},
    {"Dofile", "dofile('res/colour.lua')"},
    {"Loadfile", "assert(loadfile('./res/colour.lua'))()"},
};

INSTANTIATE_TEST_SUITE_P(Loaders, LoadedLuaFileTest, ::testing::ValuesIn(kLoadedFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A shader file with [vertex] and [fragment] sections, whose fragment colour expression uses the
// uniform `level`.
std::string BoxShader(const std::string& colour) {
  return "[vertex]\n"
         "void main() { gl_Position = ftransform(); }\n"
         "[fragment]\n"
         "uniform float level;\n"
         "void main() { gl_FragColor = " + colour + "; }\n";
}

struct ShaderSelection {
  const char* name;
  const char* update;
};

class ShaderReloadTest : public LiveReloadTest, public ::testing::WithParamInterface<ShaderSelection> {};

TEST_P(ShaderReloadTest, ASavedShaderIsRebuiltUnderItsHandleWithItsUniforms) {
  // With level set to 1.0, the first build draws red.
  WriteFile(path("res/box.shader"), BoxShader("vec4(level, 0.0, 0.0, 1.0)"));
  // The uniform is set once: a rebuilt program that did not get it again
  // would draw black.
  const std::string main = std::string("function initialize()\n"
                                       "  OpenWindow(64, 64)\n"
                                       "  shader = LoadShader('res/box.shader')\n"
                                       "  SetShader(shader)\n"
                                       "  SetShaderParamf(shader, 'level', 1.0)\n"
                                       "  print('handle ' .. shader)\n"
                                       "end\n") +
                           GetParam().update;
  const HostRunResult result = run(main, [&](X11Session& session, pid_t) {
    ASSERT_TRUE(WaitForColour(session, 32, 32, kRed)) << Hex(session.pixel(32, 32));
    SaveInPlace(path("res/box.shader"), BoxShader("vec4(0.0, level, 0.0, 1.0)"));
    EXPECT_TRUE(WaitForColour(session, 32, 32, kGreen)) << Hex(session.pixel(32, 32));
    // This fragment source lacks a comma before 1.0, so it does not build, and the box has to stay
    // green.
    SaveByRename(path("res/box.shader"), BoxShader("vec4(0.0, 0.0, level 1.0)"));
    SleepSeconds(kGrace);
    EXPECT_TRUE(Near(session.pixel(32, 32), kGreen)) << Hex(session.pixel(32, 32));
    SaveInPlace(path("res/box.shader"), BoxShader("vec4(0.0, 0.0, level, 1.0)"));
    EXPECT_TRUE(WaitForColour(session, 32, 32, kBlue)) << Hex(session.pixel(32, 32));
  });
  // The handle is printed once, with the value 1, because initialize does not run again; the
  // rebuilds keep that handle.
  EXPECT_EQ(CountOccurrences(result.output, "handle 1\n"), 1) << result.output;
  EXPECT_EQ(CountOccurrences(result.output, "handle"), 1) << result.output;
  // A load and three rebuilds, each with its report line; only the broken
  // one has something in its log.
  EXPECT_EQ(CountOccurrences(result.output, "Shader (res/box.shader), GLSL Info: \n"), 3) << result.output;
  const std::regex brokenLog("Shader \\(res/box.shader\\), GLSL Info: [^\\n]*error");
  EXPECT_TRUE(std::regex_search(result.output, brokenLog)) << result.output;
}

// SelectedOnce binds the shader in initialize only, so a rebuilt program has to stay bound.
// SelectedEachFrame binds it every frame and unbinds it with 0 afterwards.
const ShaderSelection kShaderSelections[] = {
    {"SelectedOnce", "function update() DrawBox(32, 32, 64, 64, 0, 0) end\n"},
    {"SelectedEachFrame",
     "function update() SetShader(shader) DrawBox(32, 32, 64, 64, 0, 0) SetShader(0) end\n"},
};

INSTANTIATE_TEST_SUITE_P(Selection, ShaderReloadTest, ::testing::ValuesIn(kShaderSelections),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes an image with ImageMagick's convert; `arguments` describe it.
void Convert(const std::string& arguments, const std::string& file) {
  // The file name is single-quoted, but the arguments are passed to the shell as they are and
  // split into words there.
  const std::string command = "convert " + arguments + " '" + file + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(LiveReloadTest, ASavedImageIsDecodedAgainIntoTheSameTexture) {
  // A 2 x 2 red picture is enough for the box to show one colour.
  Convert("-size 2x2 xc:red", path("res/picture.png"));
  const std::string main = "function initialize()\n"
                           "  OpenWindow(64, 64)\n"
                           "  picture = LoadImage('res/picture.png')\n"
                           "  print('texture ' .. picture)\n"
                           "end\n"
                           "function update() DrawBox(32, 32, 64, 64, 0, picture) end\n";
  const HostRunResult result = run(main, [&](X11Session& session, pid_t) {
    ASSERT_TRUE(WaitForColour(session, 32, 32, kRed)) << Hex(session.pixel(32, 32));
    Convert("-size 2x2 xc:lime", path("res/picture.png"));
    EXPECT_TRUE(WaitForColour(session, 32, 32, kGreen)) << Hex(session.pixel(32, 32));
    // Another size: two texels side by side, each over its half of the box.
    Convert("-size 1x1 xc:blue xc:yellow +append", path("res/picture.new.png"));
    SaveByRename(path("res/picture.png"), ReadFile(path("res/picture.new.png")));
    // In the 64-pixel-wide box, x = 16 lies in the left half (blue) and x = 48 in the right half
    // (yellow).
    EXPECT_TRUE(WaitForColour(session, 16, 32, kBlue)) << Hex(session.pixel(16, 32));
    EXPECT_TRUE(WaitForColour(session, 48, 32, kYellow)) << Hex(session.pixel(48, 32));
    // This content does not decode, so the texture has to keep the blue and yellow picture.
    SaveInPlace(path("res/picture.png"), "not a picture at all");
    SleepSeconds(kGrace);
    EXPECT_TRUE(Near(session.pixel(16, 32), kBlue)) << Hex(session.pixel(16, 32));
    EXPECT_TRUE(Near(session.pixel(48, 32), kYellow)) << Hex(session.pixel(48, 32));
  });
  // LoadImage runs once; every change afterwards reaches the same texture without a new print.
  EXPECT_EQ(CountOccurrences(result.output, "texture "), 1) << result.output;
  EXPECT_EQ(CountOccurrences(result.output, "Image loading error: unknown image type\n"), 1) << result.output;
  // The match is case-sensitive and counts only the image loading line, so any other lowercase
  // error output would fail this check.
  EXPECT_EQ(CountOccurrences(result.output, "error"), 1) << result.output;
}

TEST_F(LiveReloadTest, ProfiledFunctionsAndTheOverlayKeepWorkingAcrossAReload) {
  // paint() is profiled by name; after the reload its row still counts one
  // call a frame, and the overlay's text still shows. The box sits below the
  // overlay's rows and their backdrop.
  const auto script = [](const char* colour) {
    // Only the colour changes between the two versions. The tree is printed 60 frames after
    // reload() records the frame count, so paint's calls per frame come from frames drawn after
    // the reload.
    return std::string("profiler = require 'profiler'\n"
                       "frames = frames or 0\n"
                       "function initialize() OpenWindow(320, 480) profiler.start() ShowProfiling(true) end\n"
                       "function paint() DrawBoxWithColor(290, 450, 40, 40, 0, 0, ") +
           colour +
           ", 1) end\n"
           "function update()\n"
           "  paint()\n"
           "  frames = frames + 1\n"
           "  if reloadedAt and frames == reloadedAt + 60 then print(profiler.tree_string()) end\n"
           "end\n"
           "function reload() reloadedAt = frames end\n";
  };
  // The overlay's text needs the font, so res/font is copied from the source tree into the test's
  // res/.
  fs::copy(SourcePath("res/font"), path("res/font"));
  int whiteInCorner = 0;
  const HostRunResult result = run(script("1, 0, 0"), [&](X11Session& session, pid_t) {
    ASSERT_TRUE(WaitForColour(session, 290, 450, kRed)) << Hex(session.pixel(290, 450));
    SaveInPlace(path("res/main.lua"), script("0, 1, 0"));
    EXPECT_TRUE(WaitForColour(session, 290, 450, kGreen)) << Hex(session.pixel(290, 450));
    SleepSeconds(kGrace);
    // Pure white pixels are counted in a 100 x 20 area starting at (25, 25), where the overlay's
    // text is drawn.
    for (int y = 25; y < 45; ++y)
      for (int x = 25; x < 125; ++x) whiteInCorner += session.pixel(x, y) == 0xffffff;
  });
  EXPECT_GT(whiteInCorner, 20);
  bool paintCountsOnePerFrame = false;
  std::istringstream lines(result.output);
  // Each output row is split into its first two whitespace-separated fields. A row naming paint
  // from res/main.lua with "1.0" in the calls field means one call per frame.
  for (std::string row; std::getline(lines, row);) {
    std::istringstream fields(row);
    std::string name, calls;
    fields >> name >> calls;
    if (name.find("@res/main.lua(") == 0 && name.find("):paint") != std::string::npos && calls == "1.0")
      paintCountsOnePerFrame = true;
  }
  EXPECT_TRUE(paintCountsOnePerFrame) << result.output;
  EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
}

// The inotify watches a process holds, by the inode they watch, from
// /proc/PID/fdinfo ("inotify wd:1 ino:1a2b sdev:... mask:...").
std::vector<unsigned long> WatchedInodes(pid_t pid) {
  // Every fd's fdinfo is read, and only lines that start with "inotify " are used. The number
  // after " ino:" is parsed as hex up to the next space, so "ino:1a2b" gives 6699.
  std::vector<unsigned long> inodes;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fdinfo")) {
    std::istringstream lines(ReadFile(entry.path().string()));
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find(" ino:");
      if (line.rfind("inotify ", 0) == 0 && at != std::string::npos)
        inodes.push_back(std::stoul(line.substr(at + 5), nullptr, 16));
    }
  }
  return inodes;
}

class WatchModeTest : public LiveReloadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WatchModeTest, TheProgramsFilesAreWatchedOnlyInWatchMode) {
  const bool watch = GetParam();
  std::vector<unsigned long> inodes;
  // If the step stops early, afterSave stays black and fails the check for either mode.
  unsigned long afterSave = kBlack;
  const std::string red = "function initialize() OpenWindow(64, 64) end\n"
                          "function update() DrawBoxWithColor(32, 32, 64, 64, 0, 0, 1, 0, 0, 1) end\n";
  run(
      red,
      [&](X11Session& session, pid_t pid) {
        ASSERT_TRUE(WaitForColour(session, 32, 32, kRed));
        // The watches are read while the host runs, before the save.
        inodes = WatchedInodes(pid);
        SaveInPlace(path("res/main.lua"), "function update() DrawBoxWithColor(32, 32, 64, 64, 0, 0, 0, 1, 0, 1) end\n");
        // The result is not checked here: the wait lasts up to 10 s with watching on and 1 s with
        // it off, and the pixel is read after it either way.
        WaitForColour(session, 32, 32, kGreen, watch ? kShowsWithin : 2 * kGrace);
        afterSave = session.pixel(32, 32);
      },
      watch);
  // The res directory's inode must be among the watched ones exactly when watch mode is on.
  struct stat res {};
  ASSERT_EQ(stat(path("res").c_str(), &res), 0);
  const bool resWatched = std::count(inodes.begin(), inodes.end(), static_cast<unsigned long>(res.st_ino)) > 0;
  EXPECT_EQ(resWatched, watch);
  // With watching off, the save must leave the box red; with it on, the box turns green.
  EXPECT_TRUE(Near(afterSave, watch ? kGreen : kRed)) << Hex(afterSave);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, WatchModeTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "On" : "Off"); });

}  // namespace
