#pragma once

#include <map>
#include <string>

#include "core/scene_singleton.h"

namespace engine {
template <class T>
class Reflector;
}

/// Counts how often each instrument is taken; every third taking asks for an interstitial.
class ToolUsageTracker : public SceneSingleton<ToolUsageTracker> {
 public:
  /// Not stored: every scene load starts from 0.
  std::map<std::string, int> toolUsage{
      {"scalp", 0}, {"tweezer", 0}, {"scanner", 0}, {"staple", 0}, {"washgun", 0}};

  void UseTool(const std::string& toolType);

  static void Reflect(engine::Reflector<ToolUsageTracker>& r);
};
