/*
 * Checks the shader table by drawing boxes and lines under each handle and reading back pixels.
 * Each test writes fragment shaders to files, loads them, selects them with SetShader, queues
 * boxes or lines, flushes, and reads pixels to see which program and which parameter value each
 * draw used. The fixture supplies the target, file writing and readback. Several tests depend on
 * the same shared state: the table (shaderTable, currentShader) and the pending batches. Switching
 * to a different handle draws the pending batch first, while parameter setters only store a value
 * that takes effect at the flush. A last test runs the same functions from a Lua script in the
 * host process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/line_pipe.h"
#include "shader_target_helpers.h"

namespace {

// Paints every fragment magenta, so a box drawn under it reads kMagenta, while the fixed pipeline
// keeps the box's white vertex colour.
const char* const kMagentaFragment =
    "void main()\n"
    "{\n"
    "gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);\n"
    "}\n";

// Green shows the float parameter: level 1 gives 64, level 2 gives 128.
const char* const kLevelFragment =
    "uniform float level;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = vec4(0.0, level * 0.25, 1.0, 1.0);\n"
    "}\n";

// Mode 1 gives red and any other value gives blue, so each box shows which integer reached GL when
// it was drawn.
const char* const kModeFragment =
    "uniform int mode;\n"
    "void main()\n"
    "{\n"
    "if (mode == 1) gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "else gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);\n"
    "}\n";

// Reads the program GL actually has in use, which can differ from the table's currentShader.
GLint ProgramInUse() { return GetInteger(GL_CURRENT_PROGRAM); }

using Shaders = ShaderTargetTest;

// The three boxes get three different pipelines from a single flush because each SetShader with a
// new handle draws what is pending before switching.
TEST_F(Shaders, UniformColourShaderRepaintsBoxes) {
  const int32_t magenta = LoadShader(WriteShaderFile("magenta", kMagentaFragment).c_str());
  // Handles start at 1 in an empty table; 0 is kept for the fixed pipeline.
  ASSERT_EQ(magenta, 1);

  QueueBox(60, 60, 40, 40, 1, 1, 1);
  SetShader(magenta);
  QueueBox(200, 60, 40, 40, 1, 1, 1);
  SetShader(0);
  QueueBox(200, 180, 40, 40, 1, 1, 1);
  FlushBatches();

  EXPECT_EQ(PixelAt(60, 60), kWhite) << "drawn before the shader was selected";
  EXPECT_EQ(PixelAt(200, 60), kMagenta) << "drawn under the shader";
  EXPECT_EQ(PixelAt(200, 180), kWhite) << "drawn after the fixed pipeline came back";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Shaders, FloatParameterReachesGLOnlyAtTheFlush) {
  const int32_t level = LoadShader(WriteShaderFile("level", kLevelFragment).c_str());
  SetShader(level);
  // The value is stored, not sent to GL, so the 2.0 below overwrites it before either box is
  // drawn.
  SetShaderParamf(level, "level", 1.0f);
  QueueBox(80, 120, 40, 40, 1, 1, 1);
  SetShaderParamf(level, "level", 2.0f);
  QueueBox(240, 120, 40, 40, 1, 1, 1);
  FlushBatches();

  for (int x : {80, 240}) {
    const Rgba pixel = PixelAt(x, 120);
    // Level 2 gives green 2 * 0.25 * 255 = 127.5, read as about 128; the tolerance of 2 covers
    // rounding.
    EXPECT_NEAR(pixel[1], 128, 2) << "box at x " << x << " " << ::testing::PrintToString(pixel);
    EXPECT_EQ(pixel[2], 255);
  }

  // With a flush between the two settings each box keeps its own value.
  SetShaderParamf(level, "level", 1.0f);
  QueueBox(80, 40, 20, 20, 1, 1, 1);
  // Drawn with level 1: 0.25 * 255 = 63.75, about 64.
  FlushBatches();
  SetShaderParamf(level, "level", 2.0f);
  QueueBox(240, 40, 20, 20, 1, 1, 1);
  FlushBatches();
  EXPECT_NEAR(PixelAt(80, 40)[1], 64, 2);
  EXPECT_NEAR(PixelAt(240, 40)[1], 128, 2);
}

TEST_F(Shaders, IntegerParameterSelectsBranch) {
  const int32_t mode = LoadShader(WriteShaderFile("mode", kModeFragment).c_str());
  SetShader(mode);
  SetShaderParami(mode, "mode", 1);
  QueueBox(80, 120, 40, 40, 1, 1, 1);
  // Each value is flushed before the next is set, so each box keeps its own branch.
  FlushBatches();
  SetShaderParami(mode, "mode", 0);
  QueueBox(240, 120, 40, 40, 1, 1, 1);
  FlushBatches();
  EXPECT_EQ(PixelAt(80, 120), kRed);
  EXPECT_EQ(PixelAt(240, 120), kBlue);
}

TEST_F(Shaders, SelectingTheCurrentHandleDoesNotFlush) {
  const int32_t magenta = LoadShader(WriteShaderFile("magenta", kMagentaFragment).c_str());
  SetShader(magenta);
  QueueBox(100, 100, 20, 20, 1, 1, 1);
  // The handle already selected: no switch and no flush.
  SetShader(magenta);
  // The cleared background is black, so a black pixel means the box has not been drawn yet.
  EXPECT_EQ(PixelAt(100, 100), kBlack) << "the box must still be pending";
  FlushBatches();
  EXPECT_EQ(PixelAt(100, 100), kMagenta);
}

TEST_F(Shaders, MinusOneFromZeroFlushesBothBatchesAndSelectsFixedPipeline) {
  const int32_t magenta = LoadShader(WriteShaderFile("magenta", kMagentaFragment).c_str());
  // A fresh fixture starts with handle 0 selected.
  ASSERT_EQ(currentShader, 0);
  // A program put in use behind the table's back shows which pipeline the
  // pending box and line were drawn with, and that -1 leaves the program.
  glUseProgramObjectARB(FindShaderProgram(magenta)->program);
  // 0 is already selected, so this neither flushes nor touches the program bound by hand.
  SetShader(0);
  QueueBox(100, 100, 20, 20, 1, 1, 1);
  FillLinePipe(200, 50, 200, 150, 3, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(PixelAt(100, 100), kBlack) << "SetShader(0) with 0 selected must not flush";

  // -1 differs from the selected 0, so the pending box and line are drawn first, under the
  // hand-bound magenta program, and then program 0 is put in use.
  SetShader(-1);
  EXPECT_EQ(PixelAt(100, 100), kMagenta) << "box flushed before the switch";
  EXPECT_EQ(PixelAt(200, 100), kMagenta) << "line flushed before the switch";
  EXPECT_EQ(ProgramInUse(), 0);
  EXPECT_EQ(currentShader, -1);

  // -1 is now the selection: selecting it again does not flush, 0 does.
  QueueBox(250, 200, 20, 20, 1, 1, 1);
  SetShader(-1);
  EXPECT_EQ(PixelAt(250, 200), kBlack);
  // 0 differs from -1, so the pending box is drawn, white, by the fixed pipeline.
  SetShader(0);
  EXPECT_EQ(PixelAt(250, 200), kWhite);
}

TEST_F(Shaders, EleventhLoadReturnsZeroSilently) {
  const std::string path = WriteShaderFile("magenta", kMagentaFragment);
  // Handles run from 1 to kShaderTableCapacity, one per load, even for the same file.
  for (int handle = 1; handle <= kShaderTableCapacity; ++handle) EXPECT_EQ(LoadShader(path.c_str()), handle);
  const GLhandleARB lastProgram = FindShaderProgram(kShaderTableCapacity)->program;

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(LoadShader(path.c_str()), 0);
  // Once the table is full, even a missing file is refused before it is opened, so its "Could not
  // load" line is not printed.
  EXPECT_EQ(LoadShader("no/such/file.shader"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(shaderTable.count, kShaderTableCapacity);
  // No GL object was made for the refused loads.
  EXPECT_EQ(glCreateProgramObjectARB(), lastProgram + 1);
}

TEST_F(Shaders, MissingFileIsReportedAndStillTakesAHandle) {
  const int32_t magenta = LoadShader(WriteShaderFile("magenta", kMagentaFragment).c_str());
  ::testing::internal::CaptureStdout();
  // A missing file prints one line, still takes the next handle, and leaves its record with
  // program 0.
  const int32_t missing = LoadShader("no/such/file.shader");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Shader (no/such/file.shader), Could not load\n");
  EXPECT_EQ(missing, magenta + 1);
  EXPECT_EQ(FindShaderProgram(missing)->program, 0u);

  // Its handle selects the fixed-function pipeline; its parameters go nowhere.
  SetShader(magenta);
  // Switching to the missing file's handle puts program 0 in use, so the box is drawn white by the
  // fixed pipeline.
  SetShader(missing);
  SetShaderParamf(missing, "level", 1.0f);
  QueueBox(100, 100, 20, 20, 1, 1, 1);
  FlushBatches();
  EXPECT_EQ(PixelAt(100, 100), kWhite);
  EXPECT_EQ(ProgramInUse(), 0);
}

// Every load that reaches the link step prints exactly one line-led block: "Shader (path), GLSL
// Info: " followed by the link log.
TEST_F(Shaders, EveryLinkPrintsOneInfoLine) {
  const std::string good = WriteShaderFile("magenta", kMagentaFragment);
  const std::string broken = WriteShaderFile("broken", "void main() { gl_FragColor = nothing; }\n");

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(LoadShader(good.c_str()), 1);
  const std::string goodOutput = ::testing::internal::GetCapturedStdout();
  // rfind with position 0 matches only at the start, so this is a starts-with test.
  EXPECT_EQ(goodOutput.rfind("Shader (" + good + "), GLSL Info: ", 0), 0u) << goodOutput;
  EXPECT_EQ(CountOccurrences(goodOutput, "Shader ("), 1);
  EXPECT_EQ(goodOutput.back(), '\n');

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(LoadShader(broken.c_str()), 2) << "a shader that does not compile still gets its handle";
  const std::string brokenOutput = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(brokenOutput.rfind("Shader (" + broken + "), GLSL Info: ", 0), 0u) << brokenOutput;
  EXPECT_EQ(CountOccurrences(brokenOutput, "Shader ("), 1);
  // The output is longer than the prefix with an empty log, so a non-empty log was printed.
  EXPECT_GT(brokenOutput.size(), ("Shader (" + broken + "), GLSL Info: \n").size()) << "the link log is printed";
}

TEST_F(Shaders, HandlesAboveTheTableDoNothing) {
  const int32_t level = LoadShader(WriteShaderFile("level", kLevelFragment).c_str());
  SetShader(level);
  SetShaderParamf(level, "level", 1.0f);
  const GLhandleARB program = FindShaderProgram(level)->program;
  const GLint location = glGetUniformLocationARB(program, "level");

  QueueBox(100, 100, 20, 20, 1, 1, 1);
  // Both handles are past the table, so SetShader leaves the selection, the program and the
  // pending box as they were, and the setters do nothing.
  for (int32_t handle : {kShaderTableCapacity + 1, 1 << 30}) {
    SetShader(handle);
    EXPECT_EQ(currentShader, level) << "handle " << handle;
    EXPECT_EQ(ProgramInUse(), static_cast<GLint>(program)) << "handle " << handle;
    SetShaderParamf(handle, "level", 3.0f);
    SetShaderParami(handle, "level", 3);
  }
  // Non-positive handles name no record either, so their parameter calls are ignored.
  for (int32_t handle : {0, -1, -100}) {
    SetShaderParamf(handle, "level", 3.0f);
    SetShaderParami(handle, "level", 3);
  }
  EXPECT_EQ(PixelAt(100, 100), kBlack) << "no flush for a handle that names no record";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no GL call with a program that does not exist";
  GLfloat value = 0.0f;
  glGetUniformfvARB(program, location, &value);
  // The uniform still holds the 1.0 set through the real handle, so none of the 3s reached the
  // program.
  EXPECT_EQ(value, 1.0f);
}

// The records past the last load exist, zeroed: their program 0 is the fixed
// pipeline, and a box drawn after selecting one keeps its own colour.
TEST_F(Shaders, HandlesOfRecordsNotLoadedSelectTheFixedPipeline) {
  const int32_t magenta = LoadShader(WriteShaderFile("magenta", kMagentaFragment).c_str());
  const int32_t level = LoadShader(WriteShaderFile("level", kLevelFragment).c_str());
  const GLhandleARB levelProgram = FindShaderProgram(level)->program;
  const GLint location = glGetUniformLocationARB(levelProgram, "level");
  int x = 20;
  // These three handles are in range but were never loaded, so their records are zeroed and hold
  // program 0.
  for (int32_t handle : {level + 1, 5, kShaderTableCapacity}) {
    SCOPED_TRACE("handle " + std::to_string(handle));
    SetShader(magenta);
    QueueBox(x, 60, 20, 20, 1, 1, 1);
    SetShader(handle);
    EXPECT_EQ(PixelAt(x, 60), kMagenta) << "the pending box is flushed under the previous shader";
    EXPECT_EQ(currentShader, handle);
    EXPECT_EQ(ProgramInUse(), 0);
    // Vertex colour 1, 0, 0 comes out red only if no shader replaces it.
    QueueBox(x, 160, 20, 20, 1, 0, 0);
    FlushBatches();
    EXPECT_EQ(PixelAt(x, 160), kRed) << "drawn with the fixed pipeline";
    // Steps of 60 keep the three columns of boxes apart.
    x += 60;
  }

  // Their parameters are looked up in program 0: location -1, which GL
  // ignores, so the program in use keeps its value.
  SetShader(level);
  SetShaderParamf(level, "level", 1.0f);
  SetShaderParamf(5, "level", 3.0f);
  SetShaderParami(5, "level", 3);
  // Drains any errors left by the calls on program 0, so they cannot fail a later check.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLfloat value = 0.0f;
  glGetUniformfvARB(levelProgram, location, &value);
  EXPECT_EQ(value, 1.0f);
}

TEST(ShadersInTheHost, ScriptFunctionsReachTheTableInRegistryOrder) {
  HostRunOptions options;
  // The file holds the pass-through vertex section, then the "[fragment]" marker and the magenta
  // source.
  options.files["res/shaders/magenta.shader"] = std::string(kPassVertexSection) + "[fragment]\n" + kMagentaFragment;
  const HostRunResult run = RunHost(R"(
    OpenWindow(64, 48)
    local handles = {}
    handles[1] = LoadShader("res/shaders/magenta.shader")
    for i = 2, 11 do handles[i] = LoadShader("res/missing.shader") end
    print("handles " .. table.concat(handles, " "))
    SetShader(handles[1])
    SetShaderParamf(handles[1], "level", 2)
    SetShaderParami(handles[1], "mode", 1)
    SetShader(0)
    os.exit(0)
  )", options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output.rfind("Shader (res/shaders/magenta.shader), GLSL Info: ", 0), 0u) << run.output;
  // Loads 2 to 11 are ten loads of a missing file: nine fill handles 2 to 10 and print, and the
  // eleventh returns 0 silently. This gives the count of 9 and the "... 10 0" list; the parameter
  // calls name uniforms magenta lacks, yet the script still exits with status 0.
  EXPECT_EQ(CountOccurrences(run.output, "Shader (res/missing.shader), Could not load\n"), 9);
  EXPECT_NE(run.output.find("handles 1 2 3 4 5 6 7 8 9 10 0\n"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// The demo's glow shaders are plain shader files of this host: they must
// compile with an empty log and the blur must spread light sideways only.
TEST_F(Shaders, DemoGlowShadersCompileAndBlur) {
  for (const char* name : {"res/shaders/glow_blur.shader", "res/shaders/glow_combine.shader"}) {
    const std::string path = SourcePath(name);
    ::testing::internal::CaptureStdout();
    EXPECT_GT(LoadShader(path.c_str()), 0);
    // An empty link log leaves only the prefix and the newline.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Shader (" + path + "), GLSL Info: \n");
  }
  // The blur shader is loaded first into an empty table, so it has handle 1.
  const int32_t blur = 1;
  const int32_t target = MakeRenderTarget(kTestWindowWidth, kTestWindowHeight, 1);
  BindRenderTarget(target, 0);
  // The box is drawn into the render target, not the window, while it is bound.
  QueueBox(160, 120, 8, 8, 1, 1, 1);
  UnbindRenderTarget(target);

  SetShader(blur);
  // A horizontal step with a zero vertical step should spread the box's light along x only.
  SetShaderParamf(blur, "stepX", 2.0f / kTestWindowWidth);
  SetShaderParamf(blur, "stepY", 0.0f);
  DrawRenderTarget(target, 0);
  SetShader(0);
  const Rgba centre = PixelAt(160, 120);
  const Rgba beside = PixelAt(166, 120);
  EXPECT_LT(centre[0], 255) << "the centre gives light away";
  EXPECT_GT(beside[0], 0) << "light reaches beyond the box's edge";
  EXPECT_EQ(PixelAt(160, 126), kBlack) << "a blur across does not spread downwards";
}

}  // namespace
