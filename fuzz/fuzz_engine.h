#pragma once
// The one engine a fuzz target runs against: log off, shipped content mounted, for the whole run.

#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"

namespace fuzz {

inline engine::Engine& FuzzEngine() {
  static engine::Engine* e = [] {
    engine::Log::SetEnabled(false);
    auto* made = new engine::Engine();  // lives for the run: teardown order at exit is moot
    engine::Content::Mount(engine::Application::DefaultContentDir());
    return made;
  }();
  return *e;
}

}  // namespace fuzz
