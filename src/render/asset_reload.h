#pragma once
// Loading changed image and shader files again into the textures and shader
// handles that scripts already hold, for live coding. Off until
// WatchAssetFiles turns it on; until then the loaders' notes are ignored and
// nothing is remembered.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <string>

#include "render/shader_program.h"

// Turns remembering on. `onNewFile` is called with a file's path, as the
// script spelled it, the first time an image or a shader is loaded from it.
void WatchAssetFiles(std::function<void(const std::string& path)> onNewFile);

// The loaders' notes: which texture (LoadImage) or shader handle came from
// which file, and the last value set for each uniform through a handle.
void NoteImageFile(const char* path, GLuint texture);
void NoteShaderFile(const char* path, int32_t handle);
void NoteShaderUniform(int32_t handle, const char* name, const ShaderUniformValue& value);

// Loads the file again into every texture and shader handle made from it.
// Needs the window's GL context; call it between frames.
void ReloadAssetFile(const std::string& path);
