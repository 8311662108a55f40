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

class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  explicit CapturingReporter(bool realTime = false);
  void ReportRuns(const std::vector<Run>& runs) override;
  /// ns per iteration of one benchmark, or `missing` when it did not run (filtered out).
  double NsOf(const std::string& name, double missing = -1.0) const;

  /// ns per iteration by benchmark name, and the full results with counters.
  std::map<std::string, double> ns;
  std::map<std::string, Result> results;

 private:
  bool realTime_;
};

/// benchmark::Initialize, the run, then `summary` with what was captured. Returns the exit code.
int RunWithSummary(int argc, char** argv,
                   const std::function<void(const CapturingReporter&)>& summary,
                   bool realTime = false);

}  // namespace bench
