// The run-time error report.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/runtime.hpp"

namespace korvanel::runtime {

namespace {

constexpr std::array<std::uint8_t, 43> kPrintable{
    2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14, 16, 19, 20, 24, 25, 27, 40, 50, 51, 52, 53,
    54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 80};

bool Printable(std::uint8_t number) {
  for (const std::uint8_t n : kPrintable)
    if (n == number) return true;
  return false;
}

// FNV-1a over the file's base name, folded to 16 bits: the same file gives the same
// segment in every run and on every machine.
std::uint16_t SegmentOf(const char* file) {
  std::string name(file);
  const auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

}  // namespace

std::string RunTimeErrorLocation(const CallSite& site) {
  // The offset tells apart the call sites of one file by their line (the script makes one
  // call a line). The column is left out: compilers count it differently, and the report
  // must read the same from every build, the browser's too.
  const auto offset = static_cast<std::uint16_t>(site.line() * 97);
  const auto hex = [](std::uint16_t value) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
      text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
  };
  return hex(SegmentOf(site.file_name())) + ":" + hex(offset);
}

std::string RunTimeErrorReport(std::uint8_t number, const CallSite& site) {
  std::string report = "\r\n";
  if (Printable(number)) {
    report += "Error ";
    report += static_cast<char>('0' + number / 10);
    report += static_cast<char>('0' + number % 10);
    report += " occurred";
  } else {
    report += "Unprintable error";
  }
  report += " in ";
  report += "module ";
  report += "KORVANEL";
  report += " at address ";
  report += RunTimeErrorLocation(site);
  report += "\r\n";
  return report;
}

void Runtime::RaiseRunTimeError(std::uint8_t number, CallSite site) {
  error_reported_ = true;
  // The report starts at the text cursor; the cursor's shape is left alone, since the end
  // puts it back only after a display operation.
  pc_.text().SetCursor(display_.cursor_row - 1, std::min(display_.cursor_column, 80) - 1);
  ConsoleWrite(RunTimeErrorReport(number, site));
  Terminate(255);
}

void Runtime::ConsoleWrite(std::string_view text) {
  for (const char c : text) pc_.ConsoleOut(static_cast<std::uint8_t>(c));
  // On the console the display's teletype moved the cursor: the text cursor follows it, so
  // that the end leaves the cursor under the report.
  if (pc_.config().stdout_is_console) {
    display_.cursor_row = pc_.text().cursor_row() + 1;
    display_.cursor_column = pc_.text().cursor_column() + 1;
  }
}

void Runtime::ClosingWait() {
  ConsoleWrite("\r\nHit any key to return to system");
  // A short pause that reads no key. Keys typed until its end still reach the keyboard
  // buffer, as they would through the keyboard interrupt, and are discarded with the rest:
  // only a key pressed after the prompt ends the wait.
  for (int round = 0; round < 200; ++round) {
    pc_.host().Idle(pc_, pc::IdleKind::kPoll);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  pc_.keyboard().Flush();
  pc_.BeginKeyWait();
  while (!pc_.KeyAvailable()) {
  }
  pc_.ReadKey();
  pc_.EndKeyWait();
  pc_.keyboard().Flush();  // the second code of an extended key, and anything after it
  ConsoleWrite("\r\n");
}

}  // namespace korvanel::runtime
