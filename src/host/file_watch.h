#pragma once
// Tells which files were saved since the last look, through inotify.
//
// The watch is set on each file's directory, not on the file: editors save in
// place, or write a new file and rename it over the old one, or delete the old
// file and create a new one, and only a directory watch sees all three (a
// watch on the file would follow the old inode away). A file counts as saved
// when a writer closes it or a file is renamed onto its name. While a writer
// still holds it open with writes since its last close, the save waits for
// that close, so one save of many writes is reported once and never half
// written. Some writers (ImageMagick among them) first truncate the file and
// close it, then open it again to write: an empty file waits up to
// kEmptySaveWait for the writes that usually follow, and counts as saved
// empty only when none came.
#include <chrono>
#include <map>
#include <string>
#include <vector>

class FileWatch {
 public:
  static constexpr std::chrono::milliseconds kEmptySaveWait{100};

  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Starts watching `path` (relative to the working directory, or absolute).
  // The file need not exist yet, its directory must. Adding a path again
  // does nothing. False when its directory cannot be watched.
  bool add(const std::string& path);

  // Whether `path` was added.
  bool watches(const std::string& path) const;

  // The added paths whose files were saved since the last call, each once,
  // sorted. Never blocks.
  std::vector<std::string> takeSaved();

 private:
  struct WatchedName {
    std::vector<std::string> paths;  // as added; two spellings of one file are both reported
    bool saved = false;
    bool writing = false;  // written to since the last close
    bool waitingWhileEmpty = false;
    std::chrono::steady_clock::time_point emptySince;
  };

  // Whether a saved file is ready to be reported now.
  bool settled(const std::string& directory, const std::string& name, WatchedName& watched,
               std::chrono::steady_clock::time_point now);

  void readEvents();

  int descriptor_ = -1;
  // Directory watch descriptor -> file name in that directory -> its state.
  std::map<int, std::map<std::string, WatchedName>> directories_;
  std::map<int, std::string> directoryPaths_;
  std::map<std::string, std::pair<int, std::string>> added_;  // path -> (watch, name)
};
