/*
 * Runs the strobe binary as a child process in a prepared working directory and collects what it
 * prints. RunHost writes the main script, the extra files and the copies into that directory, then
 * forks a child that sends standard output and error into two pipes, enters the directory, sets
 * the environment and execs the binary. The parent polls both pipes without blocking until the
 * child exits or the deadline passes. Meanwhile an optional callback gets the child's process id
 * on a thread of its own.
 */
#include "host_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

std::string SourcePath(const std::string& relative) {
  return std::string(STROBE_SOURCE_DIR) + "/" + relative;
}

int CountOccurrences(const std::string& text, const std::string& needle) {
  int count = 0;
  // Each search resumes past the end of the last match, so matches never overlap: "aaaa" holds
  // "aa" twice, not three times.
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

namespace {

std::string MakeTemporaryDirectory() {
  std::string pattern = (fs::temp_directory_path() / "strobe-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is passed as a
  // writable buffer and then returned as the created directory's path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void Drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Stops on end of file and also when the non-blocking pipe is momentarily empty, so draining
    // never waits for the child.
    if (n <= 0) return;
    into.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

HostRunResult RunHost(const std::string& mainLua, const HostRunOptions& options) {
  HostRunResult result;
  // A directory made here is not removed afterwards; its path is returned in the result.
  result.directory = options.workingDirectory.empty() ? MakeTemporaryDirectory() : options.workingDirectory;
  if (!options.withoutMainScript) WriteFile(result.directory + "/res/main.lua", mainLua);
  for (const auto& [path, contents] : options.files) WriteFile(result.directory + "/" + path, contents);
  for (const auto& [path, source] : options.copies) {
    fs::path target = fs::path(result.directory) / path;
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  }

  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    // Status 127 marks a child that could not enter the directory or start the binary; the parent
    // sees it as an ordinary exit.
    if (chdir(result.directory.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(STROBE_BINARY));
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(STROBE_BINARY, argv.data());
    _exit(127);
  }
  // The parent closes its copies of the write ends so the pipes reach end of file once the child's
  // copies are gone.
  close(outPipe[1]);
  close(errPipe[1]);
  fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
  fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

  std::thread watcher;
  // The callback captures locals by reference, so it is joined after the loop and before RunHost
  // returns.
  if (options.whileRunning) watcher = std::thread([&] { options.whileRunning(pid); });

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(options.timeoutSeconds * 1000));
  int status = 0;
  bool exited = false;
  while (!exited) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // Waits at most 20 ms, which bounds how late an exit or the timeout is noticed. The pipes are
    // drained on every turn so a child that prints a lot cannot fill them and stall.
    poll(fds, 2, 20);
    Drain(outPipe[0], result.output);
    Drain(errPipe[0], result.errors);
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
    } else if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait returns.
      waitpid(pid, &status, 0);
      exited = true;
    }
  }
  if (watcher.joinable()) watcher.join();
  // Collects whatever was written between the last drain and the exit.
  Drain(outPipe[0], result.output);
  Drain(errPipe[0], result.errors);
  close(outPipe[0]);
  close(errPipe[0]);
  // Only a normal exit sets exitStatus; a signal or the timeout leaves it at -1.
  if (!result.timedOut && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

std::string PreloadAhead(const std::string& library) {
  const char* others = getenv("LD_PRELOAD");
  // With LD_PRELOAD unset or empty the result is the library alone; otherwise "a.so" ahead of
  // "b.so" gives "a.so:b.so".
  return others != nullptr && *others != '\0' ? library + ":" + others : library;
}
