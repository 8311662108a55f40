/*
 * Sets up and tears down the engine for one test, and advances it frame by frame only when the
 * test asks. The log, content cache, prefs and game server address are global state, so the
 * constructor prepares them and the destructor puts them away, which means that two World objects
 * must not be alive together.
 */
#include "support/world.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <system_error>

#include "platform/app/application.h"
#include "platform/net/game_server.h"
#include "platform/prefs/prefs.h"

namespace engine::testing {

std::filesystem::path SourceDir() { return ORCHARD_SOURCE_DIR; }

const std::string& NoServerUrl() {
  // A static's initializer runs once, even with several threads calling. The descriptor is
  // deliberately left open so the port stays taken.
  static const std::string url = [] {
    // Held for the whole process: no other program can take the port while tests run.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is 0, so the kernel picks a free one; getsockname then reads back which.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("cannot hold a local port");
    }
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  }();
  return url;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orchard-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

World::World(WorldOptions options) : sink_(std::make_shared<CaptureSink>()) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orchard-world-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dataDir_ = tmpl;
  Log::Reset();
  // The sink is in place before the engine is built, so messages from its start-up are captured
  // too.
  sinkToken_ = Log::AddSink(sink_);
  Content::ClearCache();
  EngineConfig config;
  config.contentDir = options.contentDir;
  config.dataDir = dataDir_;
  config.seed = options.seed;
  engine_ = std::make_unique<Engine>(std::move(config));
  Prefs::Open(dataDir_);
  if (!GameServer::SetBaseUrl(NoServerUrl()).ok()) throw std::runtime_error("bad no-server URL");
  if (options.mountContent) Content::Mount(options.contentDir);
}

World::~World() {
  // The engine goes first, while the prefs, content and log that it may still use are there. The
  // data folder goes last, after Prefs is closed.
  engine_.reset();
  GameServer::Reset();
  Prefs::Close();
  Content::ClearCache();
  Log::RemoveSink(sinkToken_);
  Log::Reset();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

void World::Step(double dt) { engine_->Step(dt); }

void World::RunFor(double seconds, double dt) {
  // Adding 0.5 rounds to the nearest frame, so a quotient such as 59.9999 still gives 60 frames.
  const auto frames = static_cast<long>(seconds / dt + 0.5);
  for (long i = 0; i < frames; ++i) Step(dt);
}

bool World::RunUntil(const std::function<bool()>& pred, double limit, double dt) {
  // The small margin absorbs rounding in the summed time. A limit of 0 still steps one frame
  // before giving up.
  for (double t = 0; t < limit + 1e-9; t += dt) {
    Step(dt);
    if (pred()) return true;
  }
  return false;
}

bool World::Logged(std::string_view text) const { return CountLogged(text) > 0; }

int World::CountLogged(std::string_view text) const {
  int n = 0;
  // The whole line must match; part of a message does not count.
  for (const auto& l : sink_->lines) n += l.text == text ? 1 : 0;
  return n;
}

GameObject* World::Create(std::string name, Transform* parent) {
  GameObject* go = GameObject::Create(std::move(name));
  if (parent) go->transform()->SetParent(parent, false);
  return go;
}

bool World::LoadScene(const std::string& name) {
  SceneManager::LoadScene(name);
  Step();
  Scene* s = SceneManager::GetActiveScene();
  return s && s->name() == name;
}

}  // namespace engine::testing
