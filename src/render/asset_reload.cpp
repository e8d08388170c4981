/*
 * While watching is on, remembers which textures and shader handles were loaded from each file,
 * and the last value of each uniform set through a handle, so that a file can later be loaded
 * again into all of them. All state lives in one file-local object, and nothing is recorded until
 * WatchAssetFiles installs a callback.
 */
#include "render/asset_reload.h"

#include <map>
#include <vector>

#include "render/texture.h"

namespace {

struct AssetFiles {
  std::function<void(const std::string&)> onNewFile;  // empty while off
  std::map<std::string, std::vector<GLuint>> textures;
  std::map<std::string, std::vector<int32_t>> shaders;
  ShaderUniformValues uniforms[kShaderTableCapacity];
};

AssetFiles assetFiles;

bool Remembering() { return static_cast<bool>(assetFiles.onNewFile); }

template <typename Handle>
void Remember(std::map<std::string, std::vector<Handle>>& files, const char* path, Handle handle) {
  if (!Remembering()) return;
  // A path is new only if neither map has it, so a file loaded both as an image and as a shader
  // fires onNewFile once; the check must run before the insert below.
  const bool newFile = assetFiles.textures.count(path) == 0 && assetFiles.shaders.count(path) == 0;
  files[path].push_back(handle);
  if (newFile) assetFiles.onNewFile(path);
}

}  // namespace

void WatchAssetFiles(std::function<void(const std::string& path)> onNewFile) {
  assetFiles.onNewFile = std::move(onNewFile);
}

void NoteImageFile(const char* path, GLuint texture) { Remember(assetFiles.textures, path, texture); }

void NoteShaderFile(const char* path, int32_t handle) { Remember(assetFiles.shaders, path, handle); }

void NoteShaderUniform(int32_t handle, const char* name, const ShaderUniformValue& value) {
  if (!Remembering() || handle < 1 || handle > kShaderTableCapacity) return;
  assetFiles.uniforms[handle - 1][name] = value;
}

void ReloadAssetFile(const std::string& path) {
  const auto textures = assetFiles.textures.find(path);
  if (textures != assetFiles.textures.end()) ReloadTextureFile(path.c_str(), textures->second);
  const auto shaders = assetFiles.shaders.find(path);
  if (shaders == assetFiles.shaders.end()) return;
  for (const int32_t handle : shaders->second)
    RebuildShaderProgram(handle, path.c_str(), assetFiles.uniforms[handle - 1]);
}
