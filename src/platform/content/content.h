#pragma once
// Content files: JSON under content/ (build.json, scenes/*.scene.json, prefabs/*.prefab.json).
//
// An object entry: id (unique in the file), name, tag, layer, active, transform {position,
// rotation (Euler degrees), scale}, components [{type, enabled, fields}], children; or a template
// instance: {"prefab": "Name", id, name, active, transform, overrides {Type: {fields}}, children}.
// References: "#id" (object, or its component of the field's type), "#id:Type" (component),
// "prefab:Name" (template), "<prefix>:Name" (assets: clip, mat, tex, anim, ...).
// A content error fails the whole load and names the file, the object path and the field.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/result.h"

namespace engine {

class GameObject;
class Scene;

/// What one content load may make: templates that contain each other a few times over grow
/// exponentially, so the objects of one file, the objects held by all cached templates and the
/// nesting of templates are bounded. A load over a limit fails naming the file and the template.
struct ContentLimits {
  std::size_t objectsPerFile = 500'000;
  std::size_t templateObjects = 500'000;
  std::size_t templateDepth = 16;
};

/// Makes the asset `name` of one prefix, or says why it cannot.
using AssetLoader = std::function<Result<std::shared_ptr<void>>(const std::string& name)>;

class Content {
 public:
  /// Installs the scene loader and reads build.json from `root`. False (error logged) when the
  /// build list is missing or malformed.
  static bool Mount(const std::filesystem::path& root);
  static const std::filesystem::path& root();

  /// Builds the objects of scenes/<name>.scene.json into `into`.
  static bool LoadScene(const std::string& name, Scene& into);
  /// Builds objects from scene text; `label` names it in errors.
  static Result<void> LoadSceneText(std::string_view text, std::string_view label, Scene& into);
  /// The template of prefabs/<name>.prefab.json, loaded once per engine. Null (error logged)
  /// when it cannot be loaded.
  static GameObject* GetPrefab(std::string_view name);
  /// Builds a template (an inactive object outside every scene) from prefab text.
  static Result<GameObject*> LoadPrefabText(std::string_view text, std::string_view label);

  /// Assets by prefix ("clip", "mat", ...): loaded once per engine through the prefix's loader.
  static void RegisterAssetLoader(const std::string& prefix, AssetLoader loader);
  static Result<std::shared_ptr<void>> LoadAsset(const std::string& prefix,
                                                 const std::string& name);
  /// The same cache, filled through `loader` instead of the prefix's own: for a load that
  /// carries its own state into the assets it pulls in (how deeply they nest).
  static Result<std::shared_ptr<void>> LoadAsset(const std::string& prefix, const std::string& name,
                                                 const AssetLoader& loader);
  /// LoadAsset for an asset type that names its prefix (T::kAssetPrefix).
  template <class T>
  static Result<std::shared_ptr<T>> Load(const std::string& name) {
    auto asset = LoadAsset(T::kAssetPrefix, name);
    if (!asset) return asset.error();
    return std::static_pointer_cast<T>(std::move(asset).value());
  }
  /// Forgets cached templates and assets (a new engine).
  static void ClearCache();

  static const ContentLimits& limits();
  static void SetLimits(const ContentLimits& limits);
};

}  // namespace engine
