// A stand-alone driver for the fuzz targets, for compilers without libFuzzer (the gcc sanitizer
// build): it runs every seed file once, then mutated copies of them (bit flips, byte changes,
// cuts, repeats and splices, from a fixed seed) until the time is up. No coverage guidance: this
// keeps the harnesses building and running under the sanitizers; the campaigns use libFuzzer.
//
//   <target> [-max_total_time=SECONDS] [-seed=N] PATH...   (files or folders of seeds)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Larger seeds say nothing more about a parser and slow every run.
constexpr std::uintmax_t kMaxSeedBytes = 1 << 20;

void AddSeed(const fs::path& path, std::vector<Bytes>& seeds) {
  std::error_code ec;
  // Regular files only: a FIFO among the seeds would block the run.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxSeedBytes) return;
  std::ifstream in(path, std::ios::binary);
  seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Mutate(Bytes& b, const std::vector<Bytes>& seeds, std::mt19937_64& rng) {
  auto pick = [&rng](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng));
  };
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    switch (pick(6)) {
      case 0:  // flip a bit
        if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 1: {  // an interesting byte
        constexpr std::uint8_t kBytes[] = {0, 1, 0x7f, 0x80, 0xff, '"', '{', '[', '-', '9'};
        if (!b.empty()) b[pick(b.size())] = kBytes[pick(sizeof kBytes)];
        break;
      }
      case 2:  // cut the tail
        if (!b.empty()) b.resize(pick(b.size()));
        break;
      case 3: {  // drop a run
        if (b.size() < 2) break;
        const std::size_t at = pick(b.size()),
                          n = 1 + pick(std::min<std::size_t>(16, b.size() - at));
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + n)));
        break;
      }
      case 4: {  // repeat a run
        if (b.empty() || b.size() > kMaxSeedBytes) break;
        const std::size_t at = pick(b.size()),
                          n = 1 + pick(std::min<std::size_t>(64, b.size() - at));
        const Bytes run(b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(at + n));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), run.begin(),
                 run.end());
        break;
      }
      default: {  // splice in part of another seed
        const Bytes& other = seeds[pick(seeds.size())];
        if (other.empty()) break;
        const std::size_t from = pick(other.size());
        b.resize(pick(b.size() + 1));
        b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  std::uint64_t seed = 1;
  std::vector<Bytes> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("-max_total_time=")) {
      seconds = std::atof(argv[i] + 16);
    } else if (arg.starts_with("-seed=")) {
      seed = std::strtoull(argv[i] + 6, nullptr, 10);
    } else if (arg.starts_with("-")) {
      continue;  // libFuzzer's other flags mean nothing here
    } else if (std::error_code ec; fs::is_directory(arg, ec)) {
      for (const auto& e : fs::recursive_directory_iterator(arg, ec)) AddSeed(e.path(), seeds);
    } else {
      AddSeed(arg, seeds);
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  std::uint64_t runs = 0;
  for (const Bytes& s : seeds) {
    LLVMFuzzerTestOneInput(s.data(), s.size());
    ++runs;
  }
  std::mt19937_64 rng(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Bytes b = seeds[static_cast<std::size_t>(rng() % seeds.size())];
    Mutate(b, seeds, rng);
    LLVMFuzzerTestOneInput(b.data(), b.size());
    ++runs;
  }
  std::printf("stat::number_of_executed_units: %llu\nreplay: %zu seed(s), %llu run(s)\n",
              static_cast<unsigned long long>(runs), seeds.size(),
              static_cast<unsigned long long>(runs));
  return 0;
}
