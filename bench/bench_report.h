#pragma once
// Runs a program's benchmarks and keeps each one's time per iteration, so the program can print
// ratios against the baselines it measured in the same run.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Result {
  double nsPerIteration = 0;
  std::map<std::string, double> counters;
};

/// Run every benchmark `repetitions` times in random interleaved order and keep each one's median,
/// so a load swing on the machine hits both sides of a ratio alike.
struct Interleave {
  int repetitions = 0;
};

class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  explicit CapturingReporter(bool realTime = false);
  void ReportRuns(const std::vector<Run>& runs) override;
  /// ns per iteration of one benchmark, or `missing` when it did not run (filtered out).
  double NsOf(const std::string& name, double missing = -1.0) const;

  /// ns per iteration by benchmark name, and the full results with counters (the median of the
  /// repetitions when a program runs them).
  std::map<std::string, double> ns;
  std::map<std::string, Result> results;

 private:
  void Keep(const std::string& name, const Run& run);
  bool realTime_;
  std::map<std::string, bool> fromMedian_;
};

/// benchmark::Initialize, the run, then `summary` with what was captured. Returns the exit code.
/// `interleave` applies unless the command line sets repetitions itself.
int RunWithSummary(int argc, char** argv,
                   const std::function<void(const CapturingReporter&)>& summary,
                   bool realTime = false, Interleave interleave = {});

}  // namespace bench
