// Whole-process CPU (user + system, as the kernel accounts a finished child) of a headless
// run of the tutorial with its thirteen keys, of `bax info`, and of the smallest C++ program,
// measured side by side. Most of a short process's cost is the dynamic loader:
// a headless run or `bax info` that loads no frontend library starts about as fast as the
// smallest program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Runs the command with its output thrown away; its CPU seconds, or a negative number when
// it did not run and end with `want` as its exit code.
double ChildCpuSeconds(const std::vector<std::string>& command, int want) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != want) return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_Process(benchmark::State& state, std::vector<std::string> command) {
  double total = 0;
  for (auto _ : state) {
    const double cpu = ChildCpuSeconds(command, 0);
    if (cpu < 0) {
      state.SkipWithError("the command did not run to a normal end");
      return;
    }
    total += cpu;
    state.SetIterationTime(cpu);
  }
  state.counters["cpu_ms"] = 1000 * total / static_cast<double>(state.iterations());
}

const std::string kBuild = KORVANEL_BINARY_DIR;
const std::string kAssets = KORVANEL_SOURCE_DIR "/assets";

BENCHMARK_CAPTURE(BM_Process, minimal_program, {kBuild + "/bench_minimal"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Process, korvanel_headless_13_keys,
                  {kBuild + "/korvanel", "--dir", kAssets, "--headless", "--keys",
                   "a b c d e f g h i j k l m"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Process, korvanel_version, {kBuild + "/korvanel", "--version"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Process, bax_info, {kBuild + "/bax", "info", kAssets + "/KORVANEL.BAX"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
