/*
 * Gives each animation test its own folder on disk and an engine world that reads from it. A test
 * first writes JSON through the folder's methods, then loads it by bare asset name, without
 * directory or suffix. The load helpers record a test failure and return null when content does
 * not load.
 */
#pragma once
// A content folder of animation files written per test, and the world that mounts it.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/anim/anim.h"
#include "platform/content/content.h"
#include "support/world.h"

namespace anim_test {

/// A temporary content folder with an empty build list.
class ContentDir {
 public:
  ContentDir() {
    std::filesystem::create_directories(dir_.path() / "anim");
    Write("build.json", R"({"scenes": []})");
  }
  const std::filesystem::path& path() const { return dir_.path(); }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // later load reads it.
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(dir_.path() / relative, std::ios::binary) << text;
  }
  void Clip(const std::string& name, const std::string& text) const {
    Write("anim/" + name + ".clip.json", text);
  }
  void Controller(const std::string& name, const std::string& text) const {
    Write("anim/" + name + ".controller.json", text);
  }

 private:
  engine::testing::TempDir dir_;
};

class AnimTest : public ::testing::Test {
 protected:
  ContentDir content;
  // Must stay below content: members are built in declaration order, and the options need the
  // folder's path. Destruction runs in reverse, so the world goes before its folder.
  engine::testing::World world{engine::testing::WorldOptions{.contentDir = content.path()}};

  std::shared_ptr<engine::AnimatorController> LoadController(const std::string& name) {
    auto asset = engine::Content::Load<engine::AnimatorController>(name);
    EXPECT_TRUE(asset) << asset.error().message;
    return asset ? asset.value() : nullptr;
  }
  std::shared_ptr<engine::AnimationClip> LoadClip(const std::string& name) {
    auto asset = engine::Content::Load<engine::AnimationClip>(name);
    EXPECT_TRUE(asset) << asset.error().message;
    return asset ? asset.value() : nullptr;
  }
  /// An animator on a new object, playing controller `name`.
  engine::Animator* MakeAnimator(const std::string& name, const std::string& object = "Rig") {
    auto* a = world.Add<engine::Animator>(object);
    a->SetController(LoadController(name));
    return a;
  }
};

}  // namespace anim_test
