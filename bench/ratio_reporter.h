// Console reporter that also keeps each benchmark's median time, so a run can print ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

namespace korvex::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> times; // "name/args" -> median time, in the run's unit
    std::map<std::string, double> counters;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.aggregate_name != "median")
                continue;
            const std::string key = r.run_name.function_name + "/" + r.run_name.args;
            times[key] = r.GetAdjustedRealTime();
            for (const auto& [k, c] : r.counters)
                counters[key + ":" + k] = c.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double time(const std::string& name, long arg) const {
        const auto it = times.find(name + "/" + std::to_string(arg));
        return it == times.end() ? NAN : it->second;
    }
};

// Runs the benchmarks chosen on the command line into `reporter`.
inline void runBenchmarks(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace korvex::bench
