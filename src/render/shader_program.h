#pragma once
// GLSL programs from shader files, kept in the ShaderTable, selected for
// everything drawn afterwards. Built on the ARB shader-object entry points.
//
// A shader handle is a record's index plus one; 0 (or less) means the
// fixed-function pipeline. All 10 records exist from start-up: a handle of a
// record not loaded yet names its zeroed record, whose program 0 is the
// fixed-function pipeline. Handles above 10 name no record: calls with them do
// nothing. Before a window exists there is no GL context: every call here does
// nothing and LoadShader answers 0.
#include <GL/glew.h>

#include <cstdint>
#include <map>
#include <string>

constexpr int kShaderTableCapacity = 10;

struct ShaderProgram {
  GLhandleARB program;  // 0 when the shader file could not be read
  GLhandleARB fragmentShader;
  GLhandleARB vertexShader;
};

struct ShaderTable {
  ShaderProgram records[kShaderTableCapacity];
  int32_t count;  // records in use, taken in order, never released
};

extern ShaderTable shaderTable;
// The handle last selected with SetShader; 0 at start.
extern int32_t currentShader;

// Start-up: an empty table and the fixed-function pipeline selected.
void CreateShaderTable();

// Builds the record's shader and program objects from the file at `path` and
// prints "Shader (<path>), GLSL Info: <link log>" after the link, or
// "Shader (<path>), Could not load" when the file cannot be read.
void CompileShaderProgram(ShaderProgram& record, const char* path);

// Takes the next record and compiles the file into it. Returns its handle,
// also when the file was missing or did not compile; 0 without a window or
// when all records are taken (nothing printed then).
int32_t LoadShader(const char* path);

// Selects a program (handle 0 or less: the fixed-function pipeline), flushing
// the batches first. Selecting the current handle again does nothing.
void SetShader(int32_t handle);

// Sets a uniform of the program in use, at the location `name` has in the
// program of `handle`. Neither flushes nor selects: call SetShader first.
void SetShaderParami(int32_t handle, const char* name, int32_t value);
void SetShaderParamf(int32_t handle, const char* name, float value);

// Uniform values a script set through one handle, by name: an integer or a float.
struct ShaderUniformValue {
  bool isInteger;
  int32_t integer;
  float number;
};
using ShaderUniformValues = std::map<std::string, ShaderUniformValue>;

// Builds the loaded shader of `handle` again from the file at `path`, with the
// same report line as a load. Only a program that compiles and links replaces
// the old one, which is deleted; the new one gets `uniforms` and, when the
// handle is selected, is put in use. Otherwise the old program stays and the
// new objects are deleted. Returns whether the program was replaced.
bool RebuildShaderProgram(int32_t handle, const char* path, const ShaderUniformValues& uniforms);

// The record of a handle from 1 to 10, loaded or not; null for other handles.
const ShaderProgram* FindShaderProgram(int32_t handle);
