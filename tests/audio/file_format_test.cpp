// Files whose layout SDL's converter cannot take must fail as a format error
// (both found by fuzzing: 256 channels reached SDL as 0 and divided by zero; a
// rate of 2^30 Hz made the converter ask for a negative-sized buffer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/mixer.h"
#include "audio_files.h"

namespace {

TEST(FileFormatTest, StreamsOfConvertibleLayoutsOnlyAreMade) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(AudioInit(-1, 44100)) << AudioErrorGetCode();
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "strobe-file-format-test";
  struct Case {
    int channels;
    int rate;
    bool made;
  };
  const Case cases[] = {
      {2, 44100, true},     {8, 44100, true},      {256, 44100, false},  {257, 44100, false},
      {1, 1, true},         {2, 768000, true},     {2, 768001, false},   {1, 1 << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz");
    SoundFileSpec spec;
    spec.format = SF_FORMAT_AU | SF_FORMAT_FLOAT;
    spec.channels = c.channels;
    spec.rate = c.rate;
    spec.frames = 16;
    const std::string path =
        (directory / ("layout" + std::to_string(c.channels) + "x" + std::to_string(c.rate) + ".au")).string();
    ASSERT_TRUE(WriteSoundFile(path, spec));
    const AudioHandle stream = AudioStreamCreateFile(path.c_str(), kAudioStreamAutoFree);
    EXPECT_EQ(stream != 0, c.made);
    EXPECT_EQ(AudioErrorGetCode(), c.made ? kAudioOk : kAudioErrorFormat);
  }
  std::filesystem::remove_all(directory);
}

}  // namespace
