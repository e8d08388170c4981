// FileWatch with real files saved the ways editors save them.
#include "host/file_watch.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_runner.h"
#include "x11_window.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// Each test gets a fresh directory made by mkdtemp, holding main.lua with "v1", and TearDown
// removes it with everything inside, so files saved by one test never reach a watch in another.
class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, so the string must be
    // writable; afterwards the same string holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "strobe-watch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    // main.lua exists before any watch is added, so the save styles that remove the file or rename
    // over it start from a file that is there.
    WriteFile(path("main.lua"), "v1");
  }
  void TearDown() override { fs::remove_all(directory_); }
  std::string path(const std::string& name) const { return directory_ + "/" + name; }

  std::string directory_;
};

// Writes `contents` with one write call per piece, with a look at the watch
// between two pieces, as a slow save in place would let the host look.
void WriteInPieces(const std::string& file, const std::vector<std::string>& pieces,
                   const std::function<void()>& between) {
  // "wb" truncates at open. Each piece is flushed so that it reaches the file as its own write
  // before `between` looks, and all of those looks happen while the file is still open for
  // writing.
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::fwrite(pieces[i].data(), 1, pieces[i].size(), out);
    std::fflush(out);
    // `between` is skipped after the last piece, so it runs n - 1 times: for three pieces, after
    // the first and after the second.
    if (i + 1 < pieces.size()) between();
  }
  // The save is complete only once the file is closed, and the tests expect the report to come
  // after this close.
  std::fclose(out);
}

struct SaveStyle {
  const char* name;
  std::function<void(const std::string& file)> save;
};

// The three styles keep the same file under the name, swap a different file in under it, or leave
// the name with no file for a moment before a new one appears.
const SaveStyle kSaveStyles[] = {
    {"InPlace", [](const std::string& file) { WriteFile(file, "v2"); }},
    {"NewFileRenamedOver",
     [](const std::string& file) {
       WriteFile(file + ".tmp~", "v2");
       // A failed ASSERT here returns from the lambda only: the failure is recorded and the test
       // body goes on.
       ASSERT_EQ(std::rename((file + ".tmp~").c_str(), file.c_str()), 0);
     }},
    {"DeletedAndCreated",
     [](const std::string& file) {
       ASSERT_EQ(std::remove(file.c_str()), 0);
       WriteFile(file, "v2");
     }},
};

class SaveStyleTest : public FileWatchTest, public ::testing::WithParamInterface<SaveStyle> {};

TEST_P(SaveStyleTest, OneSaveIsSeenOnceAndAtOnce) {
  FileWatch watch;
  ASSERT_TRUE(watch.add(path("main.lua")));
  // A look before any save is empty, so adding a watch does not itself count as a save.
  EXPECT_EQ(watch.takeSaved(), Paths());
  GetParam().save(path("main.lua"));
  // No waiting: the save is there at the first look after it.
  EXPECT_EQ(watch.takeSaved(), Paths{path("main.lua")});
  // takeSaved hands each save out once: a look straight after the first one is empty.
  EXPECT_EQ(watch.takeSaved(), Paths());
  // The watch follows the name, not the old file: the next save is seen too.
  GetParam().save(path("main.lua"));
  // After a rename or a delete and create, the name points to another file; a report here shows
  // the watch follows the new file.
  EXPECT_EQ(watch.takeSaved(), Paths{path("main.lua")});
}

INSTANTIATE_TEST_SUITE_P(Editors, SaveStyleTest, ::testing::ValuesIn(kSaveStyles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileWatchTest, ASaveOfManyWritesWaitsForItsWriterAndCountsOnce) {
  FileWatch watch;
  ASSERT_TRUE(watch.add(path("main.lua")));
  std::vector<Paths> seenBetween;
  WriteInPieces(path("main.lua"), {"function update() ", "DrawBox(1, 2, 3, 4, 0, 0) ", "end"},
                [&] { seenBetween.push_back(watch.takeSaved()); });
  // Both looks taken while the writer still holds the file open see nothing.
  EXPECT_EQ(seenBetween, (std::vector<Paths>{Paths(), Paths()}));
  // After the close, three writes give a single report.
  EXPECT_EQ(watch.takeSaved(), Paths{path("main.lua")});
}

// ImageMagick's convert truncates its output file and closes it, then opens it
// again to write.
TEST_F(FileWatchTest, AnEmptySaveWaitsForTheWritesThatFollowIt) {
  FileWatch watch;
  ASSERT_TRUE(watch.add(path("main.lua")));
  // A file truncated to empty is held back rather than reported at once.
  WriteFile(path("main.lua"), "");
  EXPECT_EQ(watch.takeSaved(), Paths());
  // The write that follows the empty one is reported as one save together with it.
  WriteFile(path("main.lua"), "v2");
  EXPECT_EQ(watch.takeSaved(), Paths{path("main.lua")});
  EXPECT_EQ(watch.takeSaved(), Paths());
}

TEST_F(FileWatchTest, AFileSavedEmptyCountsWhenNoWritesFollow) {
  FileWatch watch;
  ASSERT_TRUE(watch.add(path("main.lua")));
  WriteFile(path("main.lua"), "");
  EXPECT_EQ(watch.takeSaved(), Paths());
  // The wait is turned into seconds as a double and padded by 50 ms past kEmptySaveWait, after
  // which the empty file alone counts as a save.
  SleepSeconds(std::chrono::duration<double>(FileWatch::kEmptySaveWait).count() + 0.05);
  EXPECT_EQ(watch.takeSaved(), Paths{path("main.lua")});
  EXPECT_EQ(watch.takeSaved(), Paths());
}

TEST_F(FileWatchTest, SeveralSavesBetweenTwoLooksCountOnce) {
  FileWatch watch;
  ASSERT_TRUE(watch.add(path("main.lua")));
  // Five saves before one look give one entry, not five.
  for (int i = 0; i < 5; ++i) WriteFile(path("main.lua"), "v" + std::to_string(i));
  EXPECT_EQ(watch.takeSaved(), Paths{path("main.lua")});
  EXPECT_EQ(watch.takeSaved(), Paths());
}

TEST_F(FileWatchTest, OtherFilesAndReadsAreNotSaves) {
  FileWatch watch;
  ASSERT_TRUE(watch.add(path("main.lua")));
  // Files other than main.lua, including main.lua.swp, which starts with the watched name, a read
  // of main.lua and a rename of an unwatched file must all go unreported.
  WriteFile(path("other.lua"), "x");
  WriteFile(path("main.lua.swp"), "x");
  EXPECT_EQ(ReadFile(path("main.lua")), "v1");
  ASSERT_EQ(std::rename(path("other.lua").c_str(), path("moved.lua").c_str()), 0);
  EXPECT_EQ(watch.takeSaved(), Paths());
}

TEST_F(FileWatchTest, AFileCreatedLaterAndEachSpellingAreReported) {
  FileWatch watch;
  const std::string plain = path("image.png");
  // This spelling passes through sub/.., so sub has to exist before the watch is added for it to
  // lead to the same file as the plain name.
  const std::string roundabout = directory_ + "/./sub/../image.png";
  fs::create_directory(path("sub"));
  ASSERT_TRUE(watch.add(plain));
  ASSERT_TRUE(watch.add(roundabout));
  // Adding the same spelling again must not make it appear twice in takeSaved.
  ASSERT_TRUE(watch.add(plain));  // again: nothing changes
  WriteFile(plain, "x");
  // image.png did not exist when it was added, yet a single write is reported once under each
  // spelling that was added.
  EXPECT_EQ(watch.takeSaved(), (Paths{roundabout, plain}));
  // watches answers for the spellings that were added, not for other names in the same directory.
  EXPECT_TRUE(watch.watches(roundabout));
  EXPECT_FALSE(watch.watches(path("other.png")));
}

TEST_F(FileWatchTest, AFileInAMissingDirectoryCannotBeWatched) {
  FileWatch watch;
  // add fails when the file's directory does not exist, and nothing is registered for that name.
  EXPECT_FALSE(watch.add(path("missing/main.lua")));
  EXPECT_FALSE(watch.watches(path("missing/main.lua")));
}

}  // namespace
