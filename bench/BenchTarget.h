#pragma once
// Puts a benchmark's target beside its figure: the limit as a counter named
// after the figure ("target_<figure>_max" or "_min") and a label that says
// whether the figure meets it.
#include <benchmark/benchmark.h>

#include <string>

enum class Limit { AtMost, AtLeast };

inline void ReportTarget(benchmark::State& state, const std::string& figure, double value, double limit,
                         Limit kind = Limit::AtMost) {
    state.counters["target_" + figure + (kind == Limit::AtMost ? "_max" : "_min")] = limit;
    const bool met = kind == Limit::AtMost ? value <= limit : value >= limit;
    state.SetLabel(met ? "within target" : "MISSES TARGET");
}

// For a figure with no target of its own: it is watched against earlier runs.
inline void ReportNoTarget(benchmark::State& state) { state.SetLabel("no target: compare with earlier runs"); }
