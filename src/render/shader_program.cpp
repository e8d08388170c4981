#include "render/shader_program.h"

#include <cstdio>
#include <string>

#include "render/asset_reload.h"
#include "render/flush.h"
#include "render/shader_file.h"
#include "window/window.h"

ShaderTable shaderTable;
int32_t currentShader = 0;

namespace {

// The shader entry points exist only once a window's context has loaded them.
bool ShadersAvailable() { return HasWindow() && GLEW_ARB_shader_objects; }

constexpr int kInfoLogSize = 1024;

const ShaderProgram* TableRecord(int32_t handle) {
  return ShadersAvailable() ? FindShaderProgram(handle) : nullptr;
}

std::string InfoLog(GLhandleARB object) {
  GLcharARB log[kInfoLogSize] = {};
  glGetInfoLogARB(object, kInfoLogSize, nullptr, log);
  return log;
}

// The log of a shader object that did not compile; empty when it did.
std::string CompileErrors(GLhandleARB shader) {
  GLint compiled = 0;
  glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
  return compiled ? std::string() : InfoLog(shader);
}

// Creates the record's two shader objects and, when the file can be read,
// compiles and links them into its program. Prints the report line with the
// link log, and before it the logs of shaders that failed to compile when
// `withCompileErrors` is set (a failed compile leaves the link log with no
// more than that the link failed). False when the file could not be read.
bool BuildProgram(ShaderProgram& record, const char* path, bool withCompileErrors = false) {
  record.vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  record.fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);

  ShaderSources sources;
  if (!ReadShaderFile(path, sources)) {
    std::printf("Shader (%s), Could not load\n", path);
    return false;
  }
  const GLcharARB* vertexText = sources.vertex.c_str();
  const GLcharARB* fragmentText = sources.fragment.c_str();
  glShaderSourceARB(record.vertexShader, 1, &vertexText, nullptr);
  glShaderSourceARB(record.fragmentShader, 1, &fragmentText, nullptr);
  glCompileShaderARB(record.vertexShader);
  glCompileShaderARB(record.fragmentShader);

  record.program = glCreateProgramObjectARB();
  glAttachObjectARB(record.program, record.vertexShader);
  glAttachObjectARB(record.program, record.fragmentShader);
  glLinkProgramARB(record.program);

  std::string log;
  if (withCompileErrors) log = CompileErrors(record.vertexShader) + CompileErrors(record.fragmentShader);
  log += InfoLog(record.program);
  std::printf("Shader (%s), GLSL Info: %s\n", path, log.c_str());
  return true;
}

bool Linked(const ShaderProgram& record) {
  GLint linked = 0;
  if (record.program != 0) glGetObjectParameterivARB(record.program, GL_OBJECT_LINK_STATUS_ARB, &linked);
  return linked != 0;
}

void DeleteObjects(const ShaderProgram& record) {
  for (const GLhandleARB object : {record.program, record.vertexShader, record.fragmentShader})
    if (object != 0) glDeleteObjectARB(object);
}

// The location `name` has in `program`; the value goes to the program in use.
void SetUniform(GLhandleARB program, const char* name, const ShaderUniformValue& value) {
  const GLint location = glGetUniformLocationARB(program, name);
  if (value.isInteger) {
    glUniform1iARB(location, value.integer);
  } else {
    glUniform1fARB(location, value.number);
  }
}

// The location is looked up anew on every call; a name the program lacks
// gives -1, which GL ignores.
void SetShaderParam(int32_t handle, const char* name, const ShaderUniformValue& uniform) {
  const ShaderProgram* record = TableRecord(handle);
  if (record == nullptr) return;
  SetUniform(record->program, name, uniform);
  NoteShaderUniform(handle, name, uniform);
}

}  // namespace

void CreateShaderTable() {
  shaderTable = ShaderTable();
  currentShader = 0;
}

// Records not loaded yet exist from start-up, zeroed: their program is 0.
const ShaderProgram* FindShaderProgram(int32_t handle) {
  if (handle < 1 || handle > kShaderTableCapacity) return nullptr;
  return &shaderTable.records[handle - 1];
}

void CompileShaderProgram(ShaderProgram& record, const char* path) { BuildProgram(record, path); }

int32_t LoadShader(const char* path) {
  if (!ShadersAvailable() || shaderTable.count >= kShaderTableCapacity) return 0;
  ShaderProgram& record = shaderTable.records[shaderTable.count];
  ++shaderTable.count;
  CompileShaderProgram(record, path);
  NoteShaderFile(path, shaderTable.count);
  return shaderTable.count;
}

void SetShader(int32_t handle) {
  if (!ShadersAvailable() || handle == currentShader) return;
  if (handle > kShaderTableCapacity) return;
  FlushBatches();
  const ShaderProgram* record = FindShaderProgram(handle);
  glUseProgramObjectARB(record != nullptr ? record->program : 0);
  currentShader = handle;
}

void SetShaderParami(int32_t handle, const char* name, int32_t value) {
  SetShaderParam(handle, name, {true, value, 0.0f});
}

void SetShaderParamf(int32_t handle, const char* name, float value) {
  SetShaderParam(handle, name, {false, 0, value});
}

bool RebuildShaderProgram(int32_t handle, const char* path, const ShaderUniformValues& uniforms) {
  if (!ShadersAvailable() || handle < 1 || handle > shaderTable.count) return false;
  ShaderProgram fresh{};
  if (!BuildProgram(fresh, path, true) || !Linked(fresh)) {
    DeleteObjects(fresh);
    return false;
  }
  ShaderProgram& record = shaderTable.records[handle - 1];
  const ShaderProgram old = record;
  record = fresh;
  // Uniforms go to the program in use, so the new one is used while they are
  // set, and then the selected one (perhaps the new one) again.
  glUseProgramObjectARB(record.program);
  for (const auto& [name, value] : uniforms) SetUniform(record.program, name.c_str(), value);
  const ShaderProgram* selected = FindShaderProgram(currentShader);
  glUseProgramObjectARB(selected != nullptr ? selected->program : 0);
  DeleteObjects(old);
  return true;
}
