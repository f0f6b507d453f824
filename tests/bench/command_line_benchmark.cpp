// The command-line parse for each shape the system hands a screen saver, from the bare
// program name to a quoted path with a preview handle.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/win32_portable/command_line.h"

namespace {

std::intptr_t foregroundWindow() {
    return 0x1234;
}

const char* const kLines[] = {
    "C:\\WINDOWS\\SYSTEM32\\VORLANE.SCR",
    "C:\\WINDOWS\\SYSTEM32\\VORLANE.SCR /s",
    "\"C:\\Program Files\\Vorlane\\vorlane.scr\" /p 1311234",
    "C:\\WINDOWS\\SYSTEM32\\VORLANE.SCR /c:65822",
    "vorlane.scr /c",
    "vorlane.scr -a 4242",
};

void BM_ParseCommandLine(benchmark::State& state) {
    const char* line = kLines[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(line);
        const CommandLine parsed = parseCommandLine(line, foregroundWindow);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetLabel(line);
}
BENCHMARK(BM_ParseCommandLine)->DenseRange(0, 5);

}  // namespace

BENCHMARK_MAIN();
