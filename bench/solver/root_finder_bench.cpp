// Speed of the root finder for h = L = 1: single roots at three depths and the
// first 1000 roots, the literal algorithm and FindRoot (the engine the
// programs use).
#include <benchmark/benchmark.h>

#include "fp_env.h"
#include "root_finder.h"

namespace {

template <ctg::RootResult (*Find)(int32_t, double, double, ctg::RootTrace*)>
void OneRoot(benchmark::State& state) {
    ctg::SetFloatingPointEnvironment();
    const auto k = static_cast<int32_t>(state.range(0));
    int64_t evaluations = 0;
    for (auto _ : state) {
        ctg::RootTrace trace;
        benchmark::DoNotOptimize(Find(k, 1.0, 1.0, &trace));
        evaluations += trace.residuals;
    }
    state.counters["residuals/root"] =
        benchmark::Counter(static_cast<double>(evaluations) / static_cast<double>(state.iterations()));
}

template <ctg::RootResult (*Find)(int32_t, double, double, ctg::RootTrace*)>
void FirstRoots(benchmark::State& state) {
    ctg::SetFloatingPointEnvironment();
    const auto K = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        for (int32_t k = 1; k <= K; ++k) benchmark::DoNotOptimize(Find(k, 1.0, 1.0, nullptr));
    }
    state.counters["roots/s"] = benchmark::Counter(static_cast<double>(K) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(OneRoot<ctg::FindRootLiteral>)->Name("Literal/OneRoot")->Arg(1)->Arg(1000)->Arg(100000);
BENCHMARK(OneRoot<ctg::FindRoot>)->Name("FindRoot/OneRoot")->Arg(1)->Arg(1000)->Arg(100000);
BENCHMARK(FirstRoots<ctg::FindRootLiteral>)->Name("Literal/FirstRoots")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRoots<ctg::FindRoot>)->Name("FindRoot/FirstRoots")->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
