// The benchmark program's main: Google Benchmark's, then the verdict. Any
// benchmark that failed its check makes the exit status 1, after a line per
// failure on stderr.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include "bench_check.h"

std::vector<std::string>& BenchFailures()
{
    static std::vector<std::string> failures;
    return failures;
}

void BenchFail(benchmark::State& state, const char* benchmark, const std::string& message)
{
    BenchFailures().push_back(std::string(benchmark) + ": " + message);
    state.SkipWithError(message.c_str());
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& failure : BenchFailures())
        fprintf(stderr, "qxcam_bench: FAILED %s\n", failure.c_str());
    return BenchFailures().empty() ? 0 : 1;
}
