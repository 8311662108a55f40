// The include graph of src/ keeps its layers: the engine never includes the game; inside the
// engine, runtime/scene/event sit at the bottom and the facility folders form no cycle; the game's
// folders include only folders below them. The few crossings the game's design calls for (a lower
// subsystem reaching a higher one's Instance through a small header) are listed with their reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(ORCHARD_SOURCE_DIR) / "src";

/// The game's layers, lowest first; folders of one layer may include each other.
const std::vector<std::vector<std::string>> kGameLayers = {
    {"core"},
    {"clinic", "interaction"},
    {"procedures", "tutorial", "shell"},
    {"ads"},
    {"checkpoint", "activities", "weapons"},
    {"main"},
};

/// The engine's bottom: no other engine folder below them.
const std::set<std::string> kEngineBottom = {"platform/runtime", "platform/scene",
                                             "platform/event"};

struct Allowed {
  std::string from;  // the including folder
  std::string header;
  std::string why;
};

// Upward includes the game's calls need; each names the header, never a whole folder.
const std::vector<Allowed> kAllowed = {
    {"core", "activities/game_manager_sound.h",
     "sound effects reach the activity manager's sounds through its small header"},
    {"core", "interaction/tools_manager_audio.h",
     "the one-shot player reaches the tools manager's audio through its small header"},
    {"clinic", "tutorial/tutorial_manager.h",
     "the conveyor hands the first patient and the buzzer to the tutorial"},
    {"clinic", "ads/ads_manager.h", "the HUD asks the ads facade for its ads"},
    {"clinic", "shell/settings_keys.h", "the clinic reads and writes the registered settings keys"},
    {"interaction", "tutorial/tutorial_manager.h",
     "a tool put back fills the tutorial's empty tray slot"},
    {"interaction", "ads/ads_manager.h", "every third taking of a tool asks for an interstitial"},
    {"interaction", "checkpoint/physics_pickup.h",
     "the tools manager drops the checkpoint mode's pick-ups"},
    {"interaction", "weapons/gun_inventory.h", "the tools manager takes the selected gun"},
    {"procedures", "checkpoint/npc.h",
     "the water guns mark the checkpoint character they wash or spray"},
    {"shell", "ads/ads_manager.h", "the menu's Play asks the ads facade for an interstitial"},
};

std::string AreaOf(const std::string& relative) {
  const auto slash = relative.find('/');
  const std::string top = relative.substr(0, slash);
  if (top != "platform") return top;
  const auto next = relative.find('/', slash + 1);
  return relative.substr(0, next);
}

int GameRank(const std::string& area) {
  for (std::size_t i = 0; i < kGameLayers.size(); ++i) {
    const auto& layer = kGameLayers[i];
    if (std::find(layer.begin(), layer.end(), area) != layer.end()) return static_cast<int>(i);
  }
  return -1;
}

bool IsAllowed(const std::string& from, const std::string& header) {
  return std::any_of(kAllowed.begin(), kAllowed.end(),
                     [&](const Allowed& a) { return a.from == from && a.header == header; });
}

struct Include {
  std::string file, header, from, to;
};

std::vector<Include> ProjectIncludes() {
  static const std::regex kInclude(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), kSource).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string header = m[1];
      if (!fs::exists(kSource / header)) continue;  // a library's or a neighbour's own header
      const std::string from = AreaOf(file), to = AreaOf(header);
      if (from != to) out.push_back({file, header, from, to});
    }
  }
  return out;
}

/// Why an include goes against the layers, or empty when it does not.
std::string Violation(const Include& i) {
  const bool fromEngine = i.from.starts_with("platform/");
  const bool toEngine = i.to.starts_with("platform/");
  if (fromEngine && !toEngine) return "the engine includes the game";
  if (fromEngine && kEngineBottom.contains(i.from) && !kEngineBottom.contains(i.to)) {
    return "the engine's bottom includes a facility above it";
  }
  if (!fromEngine && !toEngine) {
    const int from = GameRank(i.from), to = GameRank(i.to);
    if (from < 0 || to < 0) return "a folder outside the game's layers";
    if (to > from) return "a game folder includes a higher one";
  }
  return {};
}

TEST(Layering, NoIncludeGoesUpALayer) {
  ASSERT_TRUE(fs::is_directory(kSource)) << kSource;
  const std::vector<Include> includes = ProjectIncludes();
  ASSERT_FALSE(includes.empty());
  for (const Include& i : includes) {
    const std::string why = Violation(i);
    if (why.empty() || IsAllowed(i.from, i.header)) continue;
    ADD_FAILURE() << i.file << " includes " << i.header << ": " << why;
  }
}

TEST(Layering, EveryAllowedCrossingIsStillUsed) {
  const std::vector<Include> includes = ProjectIncludes();
  for (const Allowed& a : kAllowed) {
    const bool used = std::any_of(includes.begin(), includes.end(), [&](const Include& i) {
      return i.from == a.from && i.header == a.header && !Violation(i).empty();
    });
    EXPECT_TRUE(used) << a.from << " -> " << a.header
                      << " no longer crosses: drop it from the list";
  }
}

// Among the engine's facility folders, no folder reaches itself through others, allowed or not.
// The bottom (runtime, scene, event) counts as one folder: its parts are built as one.
TEST(Layering, TheEngineFoldersFormNoCycle) {
  const auto node = [](const std::string& area) {
    return kEngineBottom.contains(area) ? std::string("platform/bottom") : area;
  };
  std::map<std::string, std::set<std::string>> graph;
  for (const Include& i : ProjectIncludes()) {
    if (i.from.starts_with("platform/") && i.to.starts_with("platform/") &&
        node(i.from) != node(i.to)) {
      graph[node(i.from)].insert(node(i.to));
    }
  }
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    path.push_back(node);
    for (const std::string& next : graph[node]) {
      if (state[next] == 1) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
          cycle += *it + " -> ";
        }
        ADD_FAILURE() << "include cycle: " << cycle << next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[node] = 2;
  };
  for (const auto& [node, edges] : graph) {
    if (state[node] == 0) visit(node);
  }
}

}  // namespace
