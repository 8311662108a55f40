#include "bench_report.h"

#include <unistd.h>

#include <cstdio>

namespace bench {

// A custom reporter does not get the --benchmark_color choice; colour only on a terminal.
CapturingReporter::CapturingReporter(bool realTime)
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular), realTime_(realTime) {}

void CapturingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration) continue;
    Result r;
    const double t = realTime_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    r.nsPerIteration = t * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
    ns[run.benchmark_name()] = r.nsPerIteration;
    results[run.benchmark_name()] = std::move(r);
  }
}

double CapturingReporter::NsOf(const std::string& name, double missing) const {
  const auto it = ns.find(name);
  return it == ns.end() ? missing : it->second;
}

int RunWithSummary(int argc, char** argv,
                   const std::function<void(const CapturingReporter&)>& summary, bool realTime) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CapturingReporter reporter(realTime);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  summary(reporter);
  return 0;
}

}  // namespace bench
