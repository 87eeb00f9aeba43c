// The --keys parser on arbitrary text: a script or a one-line error, never a crash; every
// press of a script begins with a key going down and ends with every key up again.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "front/core/key_tokens.hpp"

namespace {

void CheckPress(const korvanel::front::KeyPress& press) {
  if (press.empty() || !press.front().down) __builtin_trap();
  std::map<std::pair<std::uint8_t, bool>, int> held;
  for (const auto& key : press) {
    int& count = held[{key.scan, key.extended}];
    count += key.down ? 1 : -1;
    if (count < 0) __builtin_trap();
  }
  for (const auto& [key, count] : held)
    if (count != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::front;
  std::string error;
  const auto script =
      ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!script) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  for (const KeyPress& press : script->early) CheckPress(press);
  for (const auto& wait : script->waits)
    for (const KeyPress& press : wait) CheckPress(press);
  return 0;
}
