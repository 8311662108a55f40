/*
 * Runs the registered benchmarks while keeping their times and counters for a closing summary.
 * RunWithSummary completes the argument list, lets the library parse it, and passes a
 * CapturingReporter to the run. ReportRuns prints as usual and stores results through Keep, and
 * the summary callback then reads them by name.
 */
#include "bench_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A custom reporter does not get the --benchmark_color choice; colour only on a terminal.
CapturingReporter::CapturingReporter(bool realTime)
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular), realTime_(realTime) {}

void CapturingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration) {
      // A repeated benchmark's median, once reported, stands for it.
      if (!fromMedian_[run.benchmark_name()]) Keep(run.benchmark_name(), run);
    } else if (run.aggregate_name == "median") {
      // run_name lacks the aggregate suffix, so the median lands under the same key as the single
      // runs and replaces them.
      Keep(run.run_name.str(), run);
      fromMedian_[run.run_name.str()] = true;
    }
  }
}

void CapturingReporter::Keep(const std::string& name, const Run& run) {
  Result r;
  const double t = realTime_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
  // The adjusted time is in the run's own unit: 2.5 in microseconds becomes 2.5 * 1e9 / 1e6 = 2500
  // ns.
  r.nsPerIteration = t * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
  for (const auto& [counterName, counter] : run.counters) r.counters[counterName] = counter.value;
  ns[name] = r.nsPerIteration;
  results[name] = std::move(r);
}

double CapturingReporter::NsOf(const std::string& name, double missing) const {
  const auto it = ns.find(name);
  return it == ns.end() ? missing : it->second;
}

int RunWithSummary(int argc, char** argv,
                   const std::function<void(const CapturingReporter&)>& summary, bool realTime,
                   Interleave interleave) {
  std::vector<std::string> extra;
  std::vector<char*> args(argv, argv + argc);
  const bool repetitionsGiven = std::any_of(args.begin(), args.end(), [](const char* a) {
    return std::string_view(a).starts_with("--benchmark_repetitions");
  });
  if (interleave.repetitions > 1 && !repetitionsGiven) {
    extra.push_back("--benchmark_repetitions=" + std::to_string(interleave.repetitions));
    extra.emplace_back("--benchmark_enable_random_interleaving=true");
    extra.emplace_back("--benchmark_display_aggregates_only=true");
  }
  // Pointers are taken only once `extra` is complete, because a growing vector could move its
  // strings and leave them dangling.
  for (std::string& e : extra) args.push_back(e.data());
  int count = static_cast<int>(args.size());
  // argv ends with a null pointer by convention; `count` was taken before it and excludes it.
  args.push_back(nullptr);
  argc = count;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CapturingReporter reporter(realTime);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  summary(reporter);
  return 0;
}

}  // namespace bench
