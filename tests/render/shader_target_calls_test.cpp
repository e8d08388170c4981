// The exact GL calls of the shader and render-target functions, recorded from
// the real host with apitrace's GLX wrapper.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "gl_trace.h"
#include "host_runner.h"

namespace {

using namespace std::string_literals;

const char* const kPassShader =
    "[vertex]\n"
    "void main()\n"
    "{\n"
    "gl_Position = ftransform();\n"
    "gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n"
    "[fragment]\n"
    "uniform sampler2D image;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = texture2D(image, gl_TexCoord[0].st);\n"
    "}\n";

// Runs the host on `mainLua` under the tracer with the pass-through shader in
// res/; returns every traced call.
std::vector<std::string> TraceHost(const std::string& mainLua, HostRunOptions options, HostRunResult& run) {
  // `options` is taken by value, so adding the pass-through shader leaves the caller's map
  // unchanged.
  options.files["res/pass.shader"] = kPassShader;
  TracedHostRun traced = TraceHostRun(mainLua, options);
  // The host's result is copied out so callers can print its output and errors when the trace
  // comes back empty.
  run = traced.host;
  return traced.calls;
}

// Everything before the first '(' is the name, so "glEnd()" gives "glEnd". A string with no '(' is
// returned whole.
std::string NameOf(const std::string& call) { return call.substr(0, call.find('(')); }

// The calls between the marker uniform lookups for `from` and `to` (a script
// marks a place with SetShaderParami(shader, "<name>", 0)).
std::vector<std::string> Between(const std::vector<std::string>& calls, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> segment;
  bool inside = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    // The closing quote is part of the match, so marker "case1" does not also match "case10".
    if (calls[i].find("name = \"" + from + "\"") != std::string::npos) {
      inside = true;
      // The loop's own increment then skips a second call. Together they pass over the marker's
      // lookup and the glUniform1iARB that sets it.
      ++i;  // the marker's own glUniform1iARB
      continue;
    }
    // If `to` comes before `from`, the segment stays empty. If `to` never comes, the segment runs
    // to the end of the trace.
    if (calls[i].find("name = \"" + to + "\"") != std::string::npos) break;
    if (inside) segment.push_back(calls[i]);
  }
  return segment;
}

// The values after "<key> = " in the calls named `name`, in call order.
std::vector<std::string> ValuesOf(const std::vector<std::string>& calls, const std::string& name,
                                  const std::string& key) {
  std::vector<std::string> values;
  for (const std::string& call : calls) {
    if (NameOf(call) != name) continue;
    const size_t at = call.find(key + " = ");
    if (at == std::string::npos) continue;
    // The 3 skips " = ". With an empty key, "glCreateProgramObjectARB() = 3" matches at its first
    // " = ", so the call's return value "3" is taken.
    const size_t start = at + key.size() + 3;
    // The value ends at the next ',' or ')', so key "v0" in "glUniform1fARB(location = 0, v0 =
    // 2.5)" gives "2.5".
    values.push_back(call.substr(start, call.find_first_of(",)", start) - start));
  }
  return values;
}

std::vector<std::string> Names(const std::vector<std::string>& calls) {
  std::vector<std::string> names;
  for (const std::string& call : calls) names.push_back(NameOf(call));
  return names;
}

class GLCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test first requires the tracer file, so a missing package fails with the message
    // below.
    ASSERT_TRUE(FileExists(kGLTracer)) << "apitrace's tracer is missing (Debian package apitrace-tracers)";
  }
};

// The calls of a flush of one pending untextured box (drawn in immediate mode).
const std::vector<std::string> kOneBoxFlush = {"glBindTexture", "glColor4f",    "glBegin",      "glTexCoord2i",
                                               "glVertex2f",    "glTexCoord2i", "glVertex2f",   "glTexCoord2i",
                                               "glVertex2f",    "glTexCoord2i", "glVertex2f",   "glEnd",
                                               "glColor4f"};

// The projection maps 0..1 with top 0 and bottom 1, so y = 1 is the bottom edge, and t = 0 is
// drawn there. Both matrices are pushed before the quad and popped after it, leaving the caller's
// matrices as they were.
const std::vector<std::string> kFullScreenQuad = {
    "glMatrixMode(mode = GL_PROJECTION)", "glPushMatrix()", "glLoadIdentity()",
    "glOrtho(left = 0, right = 1, bottom = 1, top = 0, zNear = -1, zFar = 1)",
    "glMatrixMode(mode = GL_MODELVIEW)", "glPushMatrix()", "glLoadIdentity()",
    "glBegin(mode = GL_QUADS)",
    "glTexCoord2f(s = 1, t = 0)", "glVertex2i(x = 1, y = 1)",
    "glTexCoord2f(s = 1, t = 1)", "glVertex2i(x = 1, y = 0)",
    "glTexCoord2f(s = 0, t = 1)", "glVertex2i(x = 0, y = 0)",
    "glTexCoord2f(s = 0, t = 0)", "glVertex2i(x = 0, y = 1)",
    "glEnd()",
    "glMatrixMode(mode = GL_PROJECTION)", "glPopMatrix()", "glMatrixMode(mode = GL_MODELVIEW)", "glPopMatrix()"};

TEST_F(GLCalls, RenderTargetCallsInOrder) {
  HostRunResult run;
  const std::vector<std::string> calls = TraceHost(R"(
    OpenWindow(320, 240)
    local shader = LoadShader("res/pass.shader")
    local function mark(name) SetShaderParami(shader, name, 0) end
    local a = MakeRenderTarget(160, 120, 2)
    local b = MakeRenderTarget(32, 32, 1)
    function update()
      DrawBoxWithColor(100, 100, 40, 40, 0, 0, 1, 0, 0, 1)
      mark("bind")
      BindRenderTarget(a, 1)
      mark("unbind")
      UnbindRenderTarget(7)
      mark("draw")
      DrawRenderTarget(b, 0)
      mark("units")
      DrawRenderTargets(a, 0, a, 1, 0, 0, b, 0)
      mark("end")
      os.exit(0)
    end
  )", {}, run);
  ASSERT_FALSE(calls.empty()) << run.output << run.errors;

  // Binding draws the pending box first. It then clears and resets the current frame before
  // switching to target a's framebuffer.
  const std::vector<std::string> bind = Between(calls, "bind", "unbind");
  // The viewport takes target a's 160 x 120 size. Attachment 1 comes from BindRenderTarget's
  // second argument. Name 1 is expected for a, the first target made.
  const std::vector<std::string> bindAfterFlush = {
      "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)", "glLoadIdentity()",
      "glBindFramebufferEXT(target = GL_FRAMEBUFFER, framebuffer = 1)", "glPushAttrib(mask = GL_VIEWPORT_BIT)",
      "glViewport(x = 0, y = 0, width = 160, height = 120)", "glDrawBuffer(mode = GL_COLOR_ATTACHMENT1)",
      "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)", "glLoadIdentity()"};
  ASSERT_GT(bind.size(), bindAfterFlush.size());
  EXPECT_EQ(NameOf(bind.front()), "glBindTexture") << "the pending box is flushed first";
  EXPECT_EQ(std::vector<std::string>(bind.end() - bindAfterFlush.size(), bind.end()), bindAfterFlush);
  // Only the call names of the flush are compared, since texture names and colours vary.
  EXPECT_EQ(Names(std::vector<std::string>(bind.begin(), bind.end() - bindAfterFlush.size())), kOneBoxFlush);

  // UnbindRenderTarget ignores its argument of 7. With nothing drawn since the bind, nothing is
  // flushed: it restores the viewport and returns to the window's framebuffer.
  EXPECT_EQ(Between(calls, "unbind", "draw"),
            (std::vector<std::string>{"glPopAttrib()", "glBindFramebufferEXT(target = GL_FRAMEBUFFER, framebuffer = 0)"}));

  // Target a's two textures, then target b's, as attached when they were made.
  const std::vector<std::string> textures = ValuesOf(calls, "glFramebufferTexture2DEXT", "texture");
  // Target a was made with 2 textures and b with 1, so the attachments list a0, a1, b0 in creation
  // order.
  ASSERT_EQ(textures.size(), 3u);
  const std::string bindA0 = "glBindTexture(target = GL_TEXTURE_2D, texture = " + textures[0] + ")";
  const std::string bindA1 = "glBindTexture(target = GL_TEXTURE_2D, texture = " + textures[1] + ")";
  const std::string bindB0 = "glBindTexture(target = GL_TEXTURE_2D, texture = " + textures[2] + ")";
  // DrawRenderTarget binds only the chosen texture, then draws the full-screen quad.
  std::vector<std::string> draw = {bindB0};
  draw.insert(draw.end(), kFullScreenQuad.begin(), kFullScreenQuad.end());
  EXPECT_EQ(Between(calls, "draw", "units"), draw);

  // The pairs fill units 0 to 3. Unit 0 needs no glActiveTextureARB because it is already active.
  // The pair (0, 0) at unit 2 binds and enables nothing.
  std::vector<std::string> units = {
      bindA0,
      "glActiveTextureARB(texture = GL_TEXTURE1)", "glEnable(cap = GL_TEXTURE_2D)",
      bindA1,
      "glActiveTextureARB(texture = GL_TEXTURE3)", "glEnable(cap = GL_TEXTURE_2D)",
      bindB0};
  units.insert(units.end(), kFullScreenQuad.begin(), kFullScreenQuad.end());
  // Cleanup starts at unit 3, the one still active, and steps down to 1, disabling unit 2 as well.
  // It ends with unit 0 active and leaves unit 0's texture enabled.
  units.insert(units.end(), {"glDisable(cap = GL_TEXTURE_2D)", "glActiveTextureARB(texture = GL_TEXTURE2)",
                             "glDisable(cap = GL_TEXTURE_2D)", "glActiveTextureARB(texture = GL_TEXTURE1)",
                             "glDisable(cap = GL_TEXTURE_2D)", "glActiveTextureARB(texture = GL_TEXTURE0)"});
  EXPECT_EQ(Between(calls, "units", "end"), units);
}

TEST_F(GLCalls, ShaderCallsInOrder) {
  HostRunResult run;
  const std::vector<std::string> calls = TraceHost(R"(
    OpenWindow(64, 48)
    local shader = LoadShader("res/pass.shader")
    local function mark(name) SetShaderParami(shader, name, 0) end
    function update()
      mark("same")
      DrawBox(10, 10, 4, 4, 0, 0)
      SetShader(0)
      mark("select")
      SetShader(shader)
      mark("params")
      SetShaderParamf(shader, "image", 2.5)
      SetShaderParami(99, "image", 1)
      mark("fixed")
      DrawLine(0, 0, 10, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1)
      SetShader(-1)
      mark("end")
      os.exit(0)
    end
  )", {}, run);
  ASSERT_FALSE(calls.empty()) << run.output << run.errors;
  // The empty key takes the return value, which is the program's name.
  const std::vector<std::string> programs = ValuesOf(calls, "glCreateProgramObjectARB", "");
  ASSERT_EQ(programs.size(), 1u);
  const std::string program = programs[0];

  // Selecting 0 while 0 is already selected makes no call at all, so the box drawn here stays
  // pending into the next segment.
  EXPECT_EQ(Between(calls, "same", "select"), std::vector<std::string>{}) << "SetShader(0) with 0 selected";
  const std::vector<std::string> select = Between(calls, "select", "params");
  ASSERT_FALSE(select.empty());
  EXPECT_EQ(NameOf(select.front()), "glBindTexture") << "the pending box is flushed first";
  // The pending box is drawn first, and the program is only used after it.
  EXPECT_EQ(select.back(), "glUseProgramObjectARB(programObj = " + program + ")");
  // The uniform's location is looked up again on each call. Handle 99 names no record, so it adds
  // nothing.
  EXPECT_EQ(Between(calls, "params", "fixed"),
            (std::vector<std::string>{"glGetUniformLocationARB(programObj = " + program + ", name = \"image\") = 0",
                                      "glUniform1fARB(location = 0, v0 = 2.5)"}))
      << "the second call names no record and makes no GL call";
  const std::vector<std::string> fixed = Between(calls, "fixed", "end");
  ASSERT_FALSE(fixed.empty());
  // SetShader(-1) flushes the pending line before returning to the fixed pipeline (program 0).
  EXPECT_EQ(NameOf(fixed.front()), "glLineWidth") << "the pending line is flushed first";
  EXPECT_EQ(fixed.back(), "glUseProgramObjectARB(programObj = 0)");
}

// Handles 2 to 10 name records that are not loaded, whose program is 0; other
// handles name no record. Each case runs with shader 1 selected and a box
// pending, so a flush shows as that box's calls.
TEST_F(GLCalls, ShaderHandlesOfRecordsNotLoaded) {
  struct Case {
    const char* call;
    bool flushes;
    std::vector<std::string> calls;  // after the flush, if any
  };
  const std::vector<std::string> fixedPipeline = {"glUseProgramObjectARB(programObj = 0)"};
  // Handles 2 to 10 carry program 0, so their lookup yields location -1 and the glUniform call is
  // still made with it.
  const std::string lookUpInProgramZero = "glGetUniformLocationARB(programObj = 0, name = \"image\") = -1";
  // SetShader(1) while 1 is selected behaves like the "same" case: no flush and no call. Handles
  // 11 and above, 0 and -1 give no record to the parameter setters, so they make no GL call.
  const Case cases[] = {
      {"SetShader(2)", true, fixedPipeline},
      {"SetShader(5)", true, fixedPipeline},
      {"SetShader(10)", true, fixedPipeline},
      {"SetShader(0)", true, fixedPipeline},
      {"SetShader(-1)", true, fixedPipeline},
      {"SetShader(11)", false, {}},
      {"SetShader(1000)", false, {}},
      {"SetShader(1)", false, {}},
      {"SetShaderParami(2, 'image', 3)", false, {lookUpInProgramZero, "glUniform1iARB(location = -1, v0 = 3)"}},
      {"SetShaderParami(5, 'image', -7)", false, {lookUpInProgramZero, "glUniform1iARB(location = -1, v0 = -7)"}},
      {"SetShaderParamf(10, 'image', 1.5)", false, {lookUpInProgramZero, "glUniform1fARB(location = -1, v0 = 1.5)"}},
      {"SetShaderParami(11, 'image', 3)", false, {}},
      {"SetShaderParamf(11, 'image', 1.5)", false, {}},
      {"SetShaderParami(0, 'image', 3)", false, {}},
      {"SetShaderParamf(-1, 'image', 1.5)", false, {}},
  };
  // Handle 1 is the loaded shader, since the first load gets handle 1.
  std::string script = R"(
    OpenWindow(64, 48)
    local shader = LoadShader("res/pass.shader")
    local function mark(name) SetShaderParami(shader, name, 0) end
    function update()
  )";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    // Each case is one script line: reselect shader 1, leave a box pending, then wrap the call in
    // markers numbered by its index.
    script += "SetShader(shader) DrawBox(10, 10, 4, 4, 0, 0) mark('case" + n + "') " + cases[i].call +
              " mark('end" + n + "')\n";
  }
  script += "os.exit(0) end\n";

  HostRunResult run;
  const std::vector<std::string> calls = TraceHost(script, {}, run);
  ASSERT_FALSE(calls.empty()) << run.output << run.errors;
  // Only one program was ever made, so every other handle in the cases names a record that was not
  // loaded.
  EXPECT_EQ(ValuesOf(calls, "glCreateProgramObjectARB", "").size(), 1u) << "one shader loaded";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.call);
    std::vector<std::string> segment = Between(calls, "case" + std::to_string(i), "end" + std::to_string(i));
    if (c.flushes) {
      ASSERT_GE(segment.size(), kOneBoxFlush.size());
      // Only the flush's call names are compared. The calls after the flush must match exactly.
      EXPECT_EQ(Names(std::vector<std::string>(segment.begin(), segment.begin() + kOneBoxFlush.size())),
                kOneBoxFlush)
          << "both batches are flushed first";
      segment.erase(segment.begin(), segment.begin() + kOneBoxFlush.size());
    }
    EXPECT_EQ(segment, c.calls);
  }
}

// A NUL byte ends only its own line: the lines after it still reach GL.
TEST_F(GLCalls, NulByteInAShaderFileEndsOnlyItsLine) {
  HostRunOptions options;
  // The NUL after "texture2D(...);" drops that line's "}", and the next line supplies the closing
  // brace. Two NULs in a row drop nothing more.
  options.files["res/nul.shader"] =
      "[vertex]\n"
      "void main()\0 the rest of this line is dropped\n"
      "{\n"
      "gl_Position = ftransform();\n"
      "gl_TexCoord[0] = gl_MultiTexCoord0;\n"
      "}\n"
      "[fragment]\n"
      "uniform sampler2D image;\0\0\n"
      "void main()\n"
      "{\n"
      "gl_FragColor = texture2D(image, gl_TexCoord[0].st);\0}\n"
      "}\n"s;
  HostRunResult run;
  const std::vector<std::string> calls = TraceHost(R"(
    OpenWindow(64, 48)
    LoadShader("res/nul.shader")
    os.exit(0)
  )", options, run);
  ASSERT_FALSE(calls.empty()) << run.output << run.errors;
  std::vector<std::string> sources;
  for (const std::string& call : calls) {
    if (NameOf(call) != "glShaderSourceARB") continue;
    // 9 is the length of "string = ". The source ends at the last ", length = ", so commas inside
    // the source do not cut it short.
    const size_t start = call.find("string = ") + 9, end = call.rfind(", length = ");
    sources.push_back(call.substr(start, end - start));
  }
  EXPECT_EQ(sources,
            (std::vector<std::string>{
                "&\"void main(){gl_Position = ftransform();gl_TexCoord[0] = gl_MultiTexCoord0;}\"",
                "&\"uniform sampler2D image;void main(){gl_FragColor = texture2D(image, gl_TexCoord[0].st);}\""}));
  // The info line is printed with an empty log, and the test reads that as both sections compiling
  // and linking.
  EXPECT_EQ(run.output, "Shader (res/nul.shader), GLSL Info: \n") << "both sections compile and link";
}

TEST_F(GLCalls, NothingReachesGLBeforeTheWindow) {
  // Before the window, each call must be refused without touching GL: the two makers print 0.
  const std::string beforeWindow = R"(
    print("before", LoadShader("res/pass.shader"), MakeRenderTarget(64, 64, 2))
    SetShader(1)
    SetShaderParami(1, "image", 1)
    SetShaderParamf(1, "image", 2)
    BindRenderTarget(1, 0)
    UnbindRenderTarget(1)
    DrawRenderTarget(1, 0)
    DrawRenderTargets(1, 0, 1, 0, 1, 0, 1, 0)
    function initialize() end
  )";
  HostRunResult run;
  // An empty trace means not a single GL call was recorded before the script ended.
  EXPECT_TRUE(TraceHost(beforeWindow, {}, run).empty()) << "a run without a window makes no GL call";
  EXPECT_EQ(run.output, "before\t0\t0\n");
  EXPECT_EQ(run.exitStatus, 0);

  // The same calls, then a window: the tables were left untouched, so the
  // first real load and target get handle 1, and only they reach GL.
  const std::vector<std::string> calls = TraceHost(beforeWindow + R"(
    OpenWindow(64, 48)
    print("after", LoadShader("res/pass.shader"), MakeRenderTarget(64, 64, 2))
    os.exit(0)
  )", {}, run);
  // The tables are unchanged by the refused calls, so the first real shader and target each get
  // handle 1.
  EXPECT_NE(run.output.find("after\t1\t1\n"), std::string::npos) << run.output;
  // Any use, uniform, attribute or texture-unit call would mean a refused call before the window
  // left an effect behind.
  int shaderObjects = 0, framebufferBinds = 0;
  for (const std::string& call : calls) {
    const std::string name = NameOf(call);
    shaderObjects += name == "glCreateShaderObjectARB";
    framebufferBinds += name == "glBindFramebufferEXT";
    EXPECT_NE(name, "glUseProgramObjectARB");
    EXPECT_NE(name, "glUniform1iARB");
    EXPECT_NE(name, "glUniform1fARB");
    EXPECT_NE(name, "glPushAttrib");
    EXPECT_NE(name, "glPopAttrib");
    EXPECT_NE(name, "glActiveTextureARB");
  }
  // One vertex and one fragment object come from the single load after the window opens.
  EXPECT_EQ(shaderObjects, 2);
  EXPECT_EQ(framebufferBinds, 2) << "MakeRenderTarget's own bind and unbind only";
}

}  // namespace
