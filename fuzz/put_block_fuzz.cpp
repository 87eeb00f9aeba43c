// PutBlock of arbitrary buffer bytes at arbitrary points with any action, then GetBlock of
// arbitrary corners into the same buffer. Input: x, y (16-bit little-endian), an action byte,
// the four corners of the capture, a flag byte, then the buffer's bytes. Nothing may read or
// write outside the buffer or the screen; a put never changes its buffer, and every
// operation that returns leaves the adapter's registers at rest.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_host.hpp"
#include "runtime/runtime.hpp"

namespace {

std::int16_t Word(const std::uint8_t* p) {
  return static_cast<std::int16_t>(p[0] | p[1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel;
  constexpr std::size_t kHead = 2 + 2 + 1 + 8 + 1;
  if (size < kHead) return 0;
  const std::int16_t x = Word(data), y = Word(data + 2);
  const auto action = static_cast<std::int16_t>(data[4] % 7 - 1);  // -1 to 5: both ends refused
  const std::int16_t x1 = Word(data + 5), y1 = Word(data + 7), x2 = Word(data + 9),
                     y2 = Word(data + 11);
  const bool relative = data[13] & 1;
  const bool text_mode = data[13] & 2;
  runtime::ImageBuffer buffer((size - kHead) / 2);
  std::copy_n(data + kHead, buffer.capacity(), buffer.bytes().begin());
  const std::vector<std::uint8_t> before(buffer.bytes().begin(), buffer.bytes().end());

  pc::PcConfig config;
  config.stdout_is_console = true;  // reports go to the emulated screen, not the fuzzer's log
  pc::Pc& machine = fuzz::SharedPc(config);
  try {
    runtime::Runtime rt(machine);
    if (!text_mode) rt.SetMode(9);
    rt.PutBlock(x, y, buffer, action);
    if (!machine.ega().InDefaultState()) __builtin_trap();
  } catch (const pc::ProgramEnd&) {
  }
  if (!std::equal(before.begin(), before.end(), buffer.bytes().begin())) __builtin_trap();
  try {
    runtime::Runtime rt(machine);
    if (!text_mode) rt.SetMode(9);
    rt.GetBlock(x1, y1, x2, y2, buffer, relative);
    if (!machine.ega().InDefaultState()) __builtin_trap();
  } catch (const pc::ProgramEnd&) {
  }
  return 0;
}
