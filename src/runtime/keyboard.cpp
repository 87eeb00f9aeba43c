// Keyboard input and the end of the program.
#include <algorithm>

#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"

namespace korvanel::runtime {

std::string Runtime::PollKey() {
  if (!pc_.KeyAvailable()) return {};
  const std::uint16_t code = pc_.ReadKey();
  const auto character = static_cast<std::uint8_t>(code & 0xFF);
  const auto scan_code = static_cast<std::uint8_t>(code >> 8);
  // Enhanced grey keys report E0h (or F0h) with a scan code: keys without a character.
  const bool grey = (character == 0xE0 || character == 0xF0) && scan_code != 0;
  if (character != 0 && !grey) return std::string(1, static_cast<char>(character));
  return std::string{'\0', static_cast<char>(scan_code)};
}

void Runtime::WaitKey() {
  pc_.BeginKeyWait();
  while (CompareStrings(PollKey(), "") == 0) {
  }
  pc_.EndKeyWait();
}

void Runtime::SleepUntilKey(std::int32_t seconds) {
  // 0 (and a negative count, or one of 131072 or more) sleeps with no limit; n seconds are
  // 18n + n/5 (rounded) timer ticks.
  if (seconds <= 0 || seconds >= 131072) {
    pc_.SleepUntilKeyDown();
    return;
  }
  const auto n = static_cast<std::uint32_t>(seconds);
  pc_.SleepUntilKeyDown(18 * n + (n + 2) / 5);
}

int Runtime::CompareStrings(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<std::uint8_t>(a[i]);
    const auto y = static_cast<std::uint8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string Runtime::CharString(std::int16_t code, CallSite site) {
  if (code < 0 || code > 255) RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  return std::string(1, static_cast<char>(code));
}

void Runtime::EndProgram() {
  Terminate(0);
}

void Runtime::Terminate(int exit_code) {
  // No file is ever left open: every load closes its own.
  if (error_reported_ && pc_.config().stdin_is_console && pc_.config().stdout_is_console) {
    ClosingWait();
  }
  pc_.Ended(exit_code);
  if (display_.display_used) RestoreDisplay();
  // Leaving the program gives the keyboard and Ctrl+Break back; keys still waiting stay
  // in the buffer for whatever runs next.
  throw pc::ProgramEnd{exit_code};
}

}  // namespace korvanel::runtime
