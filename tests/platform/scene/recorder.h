#pragma once
// Recorder: a behaviour that writes "Object.Hook" to a shared journal for every hook it gets, and
// can run a scripted action from any hook (to destroy or create things mid-frame).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/game_object.h"

namespace scene_test {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}

/// The journal so far, emptied.
inline std::vector<std::string> TakeJournal() { return std::exchange(Journal(), {}); }

/// The journal without the hooks that repeat every frame, emptied.
inline std::vector<std::string> TakeEvents() {
  std::vector<std::string> out;
  for (auto& line : TakeJournal()) {
    const bool perFrame = line.ends_with(".Update") || line.ends_with(".LateUpdate") ||
                          line.ends_with(".FixedUpdate");
    if (!perFrame) out.push_back(std::move(line));
  }
  return out;
}

class Recorder : public engine::Behaviour {
 public:
  using Action = std::function<void(Recorder&)>;

  /// Runs `action` after the hook named `hook` is journaled; an empty action clears it.
  void On(std::string hook, Action action) { actions_[std::move(hook)] = std::move(action); }

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 protected:
  virtual std::string Who() const { return gameObject()->name; }

 private:
  void Note(const char* hook) {
    Journal().push_back(Who() + "." + hook);
    auto it = actions_.find(hook);
    if (it == actions_.end() || !it->second) return;
    // A copy: the action may destroy this behaviour and its table with it.
    const Action action = it->second;
    action(*this);
  }

  std::map<std::string, Action, std::less<>> actions_;
};

/// A second recorder type, to tell two behaviours on one object apart.
class OtherRecorder : public Recorder {
 protected:
  std::string Who() const override { return gameObject()->name + "#2"; }
};

}  // namespace scene_test
