#pragma once
// A test suite that runs the scripts shipped with strobe (the demo in res/ and
// the programs in examples/) through the real host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host_runner.h"
#include "x11_window.h"

template <typename Case>
class ShippedTreeTest : public ::testing::TestWithParam<Case> {
 protected:
  // One private X server for all runs (other tests' windows would overlap the
  // host's on the shared display), and one copy of res/ and examples/ so the
  // examples' ../../res paths work and nothing is written into the sources.
  static void SetUpTestSuite() {
    server_ = std::make_unique<PrivateXServer>();
    std::string pattern = (std::filesystem::temp_directory_path() / "strobe-shipped-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tree_ = pattern;
    for (const char* folder : {"res", "examples"})
      std::filesystem::copy(SourcePath(folder), tree_ + "/" + folder, std::filesystem::copy_options::recursive);
  }
  static void TearDownTestSuite() {
    server_.reset();
    std::filesystem::remove_all(tree_);
  }
  static inline std::unique_ptr<PrivateXServer> server_;
  static inline std::string tree_;
};
