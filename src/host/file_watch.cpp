/*
 * FileWatch is built on one non-blocking inotify descriptor that watches directories. add maps
 * each watch descriptor to the file names in that directory, and each name to its state. takeSaved
 * first drains pending events through readEvents, which sets the saved and writing flags. It then
 * holds back empty files through settled, and reports and clears each ready name. directoryPaths_
 * lets settled rebuild a file's path from its watch descriptor.
 */
#include "host/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace {

// Closes after writing, renames onto a name, and what tells a save is still
// under way (writes) or that the file left (deleted, renamed away).
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_DELETE | IN_MOVED_FROM;

}  // namespace

// If inotify_init1 fails, descriptor_ stays negative, so add returns false and takeSaved returns
// nothing.
FileWatch::FileWatch() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatch::~FileWatch() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool FileWatch::add(const std::string& path) {
  if (added_.count(path) != 0) return true;
  if (descriptor_ < 0) return false;
  const std::filesystem::path file = std::filesystem::path(path).lexically_normal();
  if (!file.has_filename()) return false;
  // "res/./main.lua" normalizes to directory "res" and name "main.lua". A bare "main.lua" has no
  // parent path, so "." is watched.
  const std::string directory = file.has_parent_path() ? file.parent_path().string() : ".";
  // One directory reached by two spellings gets one watch descriptor back.
  const int watch = inotify_add_watch(descriptor_, directory.c_str(), kEvents | IN_ONLYDIR);
  if (watch < 0) return false;
  const std::string name = file.filename().string();
  // Each spelling is appended to the same name's entry, so each one is reported.
  directories_[watch][name].paths.push_back(path);
  directoryPaths_.emplace(watch, directory);
  added_[path] = {watch, name};
  return true;
}

bool FileWatch::watches(const std::string& path) const { return added_.count(path) != 0; }

void FileWatch::readEvents() {
  // The buffer holds sixteen events with the longest names, and read hands back whole events only.
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t length = read(descriptor_, buffer, sizeof buffer);
    if (length <= 0) return;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // len counts the name field, including its padding.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: any file may have changed.
        for (auto& [watch, names] : directories_)
          for (auto& [name, watched] : names) watched.saved = true;
        continue;
      }
      // An event without a name concerns the watched directory itself.
      if (event->len == 0) continue;  // about the directory itself
      const auto directory = directories_.find(event->wd);
      if (directory == directories_.end()) continue;
      const auto entry = directory->second.find(event->name);
      if (entry == directory->second.end()) continue;
      WatchedName& watched = entry->second;
      if (event->mask & IN_MODIFY) watched.writing = true;
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) watched.writing = false;
      // This is checked last, so a close or rename in the same mask wins over the modify above.
      if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        watched.writing = false;
        watched.saved = true;
      }
    }
  }
}

bool FileWatch::settled(const std::string& directory, const std::string& name, WatchedName& watched,
                        std::chrono::steady_clock::time_point now) {
  std::error_code error;
  // A missing file sets error and counts as not empty, so it is reported at once.
  const bool empty = std::filesystem::file_size(std::filesystem::path(directory) / name, error) == 0 && !error;
  if (!empty) {
    watched.waitingWhileEmpty = false;
    return true;
  }
  if (!watched.waitingWhileEmpty) {
    watched.waitingWhileEmpty = true;
    watched.emptySince = now;
  }
  // If the file is empty since t, a look at t+40ms returns false and one at t+100ms returns true.
  if (now - watched.emptySince < kEmptySaveWait) return false;
  watched.waitingWhileEmpty = false;
  return true;
}

std::vector<std::string> FileWatch::takeSaved() {
  std::vector<std::string> saved;
  if (descriptor_ < 0) return saved;
  readEvents();
  const auto now = std::chrono::steady_clock::now();
  for (auto& [watch, names] : directories_) {
    for (auto& [name, watched] : names) {
      // saved stays set for a name that is writing or not settled, so a later call retries it.
      if (!watched.saved || watched.writing || !settled(directoryPaths_[watch], name, watched, now)) continue;
      watched.saved = false;
      saved.insert(saved.end(), watched.paths.begin(), watched.paths.end());
    }
  }
  // Maps order results by watch descriptor and then name, not by path.
  std::sort(saved.begin(), saved.end());
  return saved;
}
