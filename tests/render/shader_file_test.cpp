/*
 * Checks how ReadShaderFile splits a shader file into vertex and fragment source. Each parameter
 * case writes its contents to a temporary file, reads it back and compares both strings. The cases
 * fix the rules: lines are joined with no separator, CR LF loses its CR, section markers must
 * match exactly, and a line of 512 bytes or more ends reading. Two plain tests check that a
 * missing path and a directory both fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host_runner.h"
#include "render/shader_file.h"

namespace {

using namespace std::string_literals;

// `name` names both the temporary file and the generated test. `contents` is written byte for
// byte, so cases built with the `s` suffix keep their embedded NUL bytes.
struct ReaderCase {
  const char* name;
  std::string contents;
  std::string vertex;
  std::string fragment;
};

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// The process id keeps two runs of the test binary from writing the same file.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "strobe_shader_file_" + std::to_string(getpid()) + "_" + name;
}

class ShaderFileReader : public ::testing::TestWithParam<ReaderCase> {};

// Expected strings hold each section's lines joined with no separator, so "a\nb\n" under [vertex]
// becomes "ab".
TEST_P(ShaderFileReader, SplitsSections) {
  const ReaderCase& c = GetParam();
  const std::string path = TempPath(c.name);
  WriteFile(path, c.contents);
  ShaderSources sources;
  ASSERT_TRUE(ReadShaderFile(path.c_str(), sources));
  EXPECT_EQ(sources.vertex, c.vertex);
  EXPECT_EQ(sources.fragment, c.fragment);
  unlink(path.c_str());
}

// The three lengths bound the line limit: 511 bytes are kept, while 512 or 600 end reading.
// kBigLine repeated over 300 lines gives 150000 bytes, well past 100k.
const std::string kLongLine = Repeat('x', 600);
const std::string kLongestLine = Repeat('y', 511);
const std::string kBigLine = Repeat('z', 500);

std::string ManyLines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

// The last argument names each generated test after its case, so case names must be unique and
// valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderFileReader,
    ::testing::Values(
        ReaderCase{"lf", "[vertex]\na\nb\n[fragment]\nc\nd\n", "ab", "cd"},
        ReaderCase{"crlf", "[vertex]\r\na\r\nb\r\n[fragment]\r\nc\r\nd\r\n", "ab", "cd"},
        ReaderCase{"fragment_first", "[fragment]\nf\n[vertex]\nv\n", "v", "f"},
        ReaderCase{"repeated_sections", "[vertex]\na\n[fragment]\nb\n[vertex]\nc\n[fragment]\nd\n", "ac", "bd"},
        ReaderCase{"joined_without_separator", "[vertex]\nvoid main()\n{gl_Position = ftransform();}\n",
                   "void main(){gl_Position = ftransform();}", ""},
        ReaderCase{"lines_before_first_section", "uniform float lost;\n\n[fragment]\nkept\n", "", "kept"},
        ReaderCase{"marker_lookalikes_are_source", "[fragment]\n[Vertex]\n[vertex] \n [vertex]\n",
                   "", "[Vertex][vertex]  [vertex]"},
        ReaderCase{"long_line_ends_reading", "[vertex]\na\n[fragment]\nb\n" + kLongLine + "\nc\n[vertex]\nd\n", "a",
                   "b"},
        ReaderCase{"line_of_511_is_kept", "[vertex]\n" + kLongestLine + "\r\n" + kLongestLine + "\n[fragment]\n" +
                                              kLongestLine,
                   kLongestLine + kLongestLine, kLongestLine},
        ReaderCase{"line_of_512_ends_reading", "[vertex]\na\n" + Repeat('q', 512) + "\nb\n", "a", ""},
        ReaderCase{"no_final_line_break", "[vertex]\nv\n[fragment]\nf1\nf2", "v", "f1f2"},
        ReaderCase{"lone_cr_stays_in_line", "[vertex]\na\rb\n", "a\rb", ""},
        ReaderCase{"empty_file", "", "", ""},
        ReaderCase{"nul_ends_only_its_line", "[vertex]\na\0lost\nb\n[fragment]\nc\0\r\nd\0\0\ne\n"s,
                   "ab", "cde"},
        ReaderCase{"nul_after_section_line", "[fragment]\0x\nf\n[vertex]\0\nv\n"s, "v", "f"},
        ReaderCase{"nul_line_still_too_long", "[vertex]\na\n" + std::string(1, '\0') + Repeat('n', 600) + "\nb\n",
                   "a", ""},
        ReaderCase{"section_beyond_100k_grows", "[vertex]\n" + ManyLines(kBigLine, 300) + "[fragment]\nf\n",
                   Repeat('z', 150000), "f"}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// The stale vertex text shows that a failed read still leaves both sources empty.
TEST(ShaderFileReaderFailure, MissingFileIsNotRead) {
  ShaderSources sources;
  sources.vertex = "stale";
  EXPECT_FALSE(ReadShaderFile(TempPath("does_not_exist").c_str(), sources));
  EXPECT_EQ(sources.vertex, "");
  EXPECT_EQ(sources.fragment, "");
}

// A directory opens as a path but holds no lines, and the read must report failure.
TEST(ShaderFileReaderFailure, DirectoryIsNotAShaderFile) {
  ShaderSources sources;
  EXPECT_FALSE(ReadShaderFile(::testing::TempDir().c_str(), sources));
}

}  // namespace
