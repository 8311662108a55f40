// Main-thread CPU per frame while 200 downloads run at once from a server on 127.0.0.1, against
// the same frame loop with no transfer. Each iteration is one batch: 200 downloads started in
// one frame, frames stepped until the last file is in place; its time is the frame loop's thread
// CPU divided by the frames it took (the server's threads are not counted). Frames are spaced by
// a short sleep, as a real frame loop spends its time rendering, so curl finds data each frame.
// Variants: 8 connections per host (the default) or one per request; files or memory bodies.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_report.h"
#include "platform/net/http.h"
#include "platform/runtime/engine.h"
#include "support/http_server.h"

namespace {

constexpr int kDownloads = 200;
constexpr std::size_t kFileBytes = 64 * 1024;
constexpr int kIdleFrames = 200;
constexpr useconds_t kFrameGapUs = 1000;
constexpr double kFrame = 1.0 / 60.0;

double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

struct Fixture {
  std::filesystem::path root;
  std::filesystem::path out;
  Fixture() {
    root =
        std::filesystem::temp_directory_path() / ("orchard-net-bench-" + std::to_string(getpid()));
    out = root / "out";
    std::filesystem::create_directories(root / "files");
    std::filesystem::create_directories(out);
    const std::string bytes(kFileBytes, 'p');
    for (int i = 0; i < kDownloads; ++i) {
      std::ofstream(root / "files" / ("f" + std::to_string(i) + ".bin"), std::ios::binary) << bytes;
    }
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Fixture& Files() {
  static Fixture f;
  return f;
}

void BM_IdleFrame(benchmark::State& state) {
  engine::Engine engine;
  engine::HttpClient::Get();  // the client exists, with nothing to do
  for (auto _ : state) {
    double cpu = 0;
    for (int f = 0; f < kIdleFrames; ++f) {
      const double t0 = ThreadCpuNs();
      engine.Step(kFrame);
      cpu += ThreadCpuNs() - t0;
      usleep(kFrameGapUs);
    }
    state.SetIterationTime(cpu / kIdleFrames * 1e-9);
  }
}
BENCHMARK(BM_IdleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

// range(0): connections per host; range(1): 1 writes files (temporary name, flush, rename), 0
// keeps the bodies in memory.
void BM_Frame200Downloads(benchmark::State& state) {
  Fixture& files = Files();
  engine::testing::HttpServer server(files.root / "files", {.port = 0, .threads = kDownloads + 8});
  if (!server.running()) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  engine::Engine engine;
  engine::HttpClient::Get().SetMaxConnectionsPerHost(static_cast<int>(state.range(0)));
  double frames = 0, batches = 0, failures = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuNs();
    std::vector<engine::HttpRequest> requests;
    requests.reserve(kDownloads);
    for (int i = 0; i < kDownloads; ++i) {
      const std::string name = "f" + std::to_string(i) + ".bin";
      requests.push_back(state.range(1)
                             ? engine::Http::Download(server.Url("/" + name), files.out / name)
                             : engine::Http::Get(server.Url("/" + name)));
    }
    double cpu = ThreadCpuNs() - t0;
    int n = 0;
    while (engine::HttpClient::Get().ActiveCount() > 0 && n < 100000) {
      const double t1 = ThreadCpuNs();
      engine.Step(kFrame);
      cpu += ThreadCpuNs() - t1;
      ++n;
      usleep(kFrameGapUs);
    }
    for (const auto& r : requests) failures += r.response().ok() ? 0 : 1;
    frames += n;
    batches += 1;
    state.SetIterationTime(cpu / n * 1e-9);
  }
  state.counters["frames_per_batch"] = frames / batches;
  state.counters["failed"] = failures;
}
// The client's default of connections per host, and no limit (200 handshakes at once).
BENCHMARK(BM_Frame200Downloads)
    ->Args({engine::HttpClient::kDefaultConnectionsPerHost, 1})
    ->Args({0, 1})
    ->Args({engine::HttpClient::kDefaultConnectionsPerHost, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

void Line(const bench::CapturingReporter& rep, const char* label, const std::string& name,
          double idleUs) {
  const auto busy = rep.results.find(name);
  if (busy == rep.results.end()) return;
  const double us = busy->second.nsPerIteration / 1000;
  const auto f = busy->second.counters.find("frames_per_batch");
  const double frames = f == busy->second.counters.end() ? 0 : f->second;
  std::printf("  %-28s %9.1f us  ratio %7.1f  %5.1f frames a batch  %6.1f us per download\n", label,
              us, us / idleUs, frames, us * frames / kDownloads);
}

void PrintSummary(const bench::CapturingReporter& rep) {
  const auto idle = rep.results.find("BM_IdleFrame/iterations:10/manual_time");
  if (idle == rep.results.end()) return;
  const double idleUs = idle->second.nsPerIteration / 1000;
  std::printf(
      "\nSummary (main-thread CPU per frame; %d requests of %zu KiB started at once; 8 "
      "connections per host is the client's default)\n",
      kDownloads, kFileBytes / 1024);
  std::printf("  %-28s %9.2f us\n", "idle frame loop", idleUs);
  const std::string byDefault =
      "BM_Frame200Downloads/" + std::to_string(engine::HttpClient::kDefaultConnectionsPerHost);
  Line(rep, "to files, 8 connections", byDefault + "/1/iterations:10/manual_time", idleUs);
  Line(rep, "to files, a connection each", "BM_Frame200Downloads/0/1/iterations:10/manual_time",
       idleUs);
  Line(rep, "in memory, 8 connections", byDefault + "/0/iterations:10/manual_time", idleUs);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary, true); }
