// LoadImageFile on arbitrary file contents, into a buffer whose size the input's first two
// bytes choose; what loads is then put on the screen. A bad file must end in a run-time
// error, never in a read or write outside the buffer, and no file may stay open.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_host.hpp"
#include "runtime/runtime.hpp"

namespace {

const std::filesystem::path& Directory() {
  static const std::filesystem::path dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvanel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel;
  if (size < 2) return 0;
  const std::size_t words = static_cast<std::size_t>(data[0] | data[1] << 8) % 4096;
  std::ofstream(Directory() / "FUZZ.BAX", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));

  pc::PcConfig config;
  config.directory = Directory();
  config.stdout_is_console = true;  // reports go to the emulated screen, not the fuzzer's log
  pc::Pc& machine = fuzz::SharedPc(config);
  runtime::Runtime rt(machine);
  runtime::ImageBuffer buffer(words);
  try {
    rt.LoadImageFile("fuzz.bax", buffer);
    rt.SetMode(9);
    rt.PutBlock(0, 0, buffer, runtime::PutPset);
  } catch (const pc::ProgramEnd&) {
  }
  if (machine.files().open_count() != 0) __builtin_trap();
  return 0;
}
