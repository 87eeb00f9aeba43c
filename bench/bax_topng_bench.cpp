// `bax info` and `bax topng --out-dir` over the shared collections of real BSAVE files, as a
// user looks through and converts a collection: the whole process, its start included, one
// process a source folder (files of one name lie in two folders). The time reported is the
// CPU the processes used (user and system), per collection, and `per_file` that over the
// files; pictures are the PNGs written. Skipped where the collections are not beside the
// project.
//
// `bax topng --all` over a sheet of N 1x1 blocks, the whole process: the time a block should
// be the same for 1,000 blocks as for 10,000 (`per_block`), as every output is checked
// against the others once, not in pairs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs the command to its end; false when it could not be run.
bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status);
}

// The BSAVE files of each source folder of a collection; none when it is not there.
std::vector<std::vector<std::string>> CollectionFolders(const char* collection) {
  const fs::path root = fs::path(KORVANEL_SOURCE_DIR) / ".." / "shared" / collection;
  std::vector<std::vector<std::string>> folders;
  if (!fs::exists(root / "MANIFEST.md")) return folders;
  for (const auto& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() != ".md") names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    folders.push_back(std::move(names));
  }
  return folders;
}

// `bax ARGS... FILES` once a source folder of the collection, each iteration timed by the
// CPU its processes used; `before` runs untimed ahead of each.
void OverCollection(benchmark::State& state, const char* collection,
                    const std::vector<std::string>& args, const std::function<void()>& before) {
  const std::vector<std::vector<std::string>> folders = CollectionFolders(collection);
  if (folders.empty()) {
    state.SkipWithError((std::string("no collection ") + collection).c_str());
    return;
  }
  std::size_t files = 0;
  for (const std::vector<std::string>& names : folders) files += names.size();
  for (auto _ : state) {
    before();
    const double started = ChildrenCpuSeconds();
    for (const std::vector<std::string>& names : folders) {
      std::vector<std::string> line{KORVANEL_BAX};
      line.insert(line.end(), args.begin(), args.end());
      line.insert(line.end(), names.begin(), names.end());
      if (!Run(line)) {
        state.SkipWithError("bax could not be run");
        return;
      }
    }
    state.SetIterationTime(ChildrenCpuSeconds() - started);
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["processes"] = static_cast<double>(folders.size());
  state.counters["per_file"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void Info(benchmark::State& state, const char* collection) {
  OverCollection(state, collection, {"info"}, [] {});
}

void TopngOutDir(benchmark::State& state, const char* collection) {
  const fs::path out =
      fs::temp_directory_path() / ("korvanel-bax-bench-" + std::to_string(getpid()));
  OverCollection(state, collection, {"topng", "--out-dir", out.string()}, [&out] {
    fs::remove_all(out);
    fs::create_directories(out);
  });
  state.counters["pictures"] = static_cast<double>(
      fs::exists(out) ? std::distance(fs::directory_iterator(out), fs::directory_iterator()) : 0);
  fs::remove_all(out);
}

// A BSAVE file of `blocks` GET blocks of 1x1 pixel, back to back.
void WriteSheet(const fs::path& path, std::size_t blocks) {
  std::vector<std::uint8_t> data;
  for (std::size_t i = 0; i < blocks; ++i) data.insert(data.end(), {1, 0, 1, 0, 0x80});
  const std::uint8_t header[] = {0xFD,
                                 0x00,
                                 0x90,
                                 0x00,
                                 0x00,
                                 static_cast<std::uint8_t>(data.size() & 0xFF),
                                 static_cast<std::uint8_t>(data.size() >> 8)};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// In the temporary folder, on the disk, and in /dev/shm, in memory: the disk's own cost of a
// large folder grows with it, which the one in memory shows apart from the tool's.
void TopngAll(benchmark::State& state, const char* where) {
  const auto blocks = static_cast<std::size_t>(state.range(0));
  const fs::path base = where[0] == '\0' ? fs::temp_directory_path() : fs::path(where);
  if (!fs::is_directory(base)) {
    state.SkipWithError(("no " + base.string()).c_str());
    return;
  }
  const fs::path dir = base / ("korvanel-bax-all-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  WriteSheet(dir / "SHEET.BAX", blocks);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    state.ResumeTiming();
    const double before = ChildrenCpuSeconds();
    if (!Run({KORVANEL_BAX, "topng", "--all", (dir / "SHEET.BAX").string(),
              (dir / "out" / "s.png").string()})) {
      state.SkipWithError("bax could not be run");
      break;
    }
    state.SetIterationTime(ChildrenCpuSeconds() - before);
  }
  const auto written = static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()));
  fs::remove_all(dir);
  if (written != blocks) state.SkipWithError("bax did not write a PNG for every block");
  state.counters["per_block"] = benchmark::Counter(
      static_cast<double>(blocks),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(TopngAll, disk, "")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TopngAll, memory, "/dev/shm")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Info, realworld_bsave, "realworld-bsave")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(Info, realworld_bsave_modes, "realworld-bsave-modes")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(TopngOutDir, realworld_bsave, "realworld-bsave")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(TopngOutDir, realworld_bsave_modes, "realworld-bsave-modes")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
