// The terminal's input parser on arbitrary bytes, as the terminal sends them: in pieces whose
// size the input's first byte chooses (its low bit: with the kitty keyboard protocol or
// without), the rest taken as a lone ESC's moment passing. Nothing may crash or overflow, the
// events go through the PC's keyboard, and without the kitty protocol, where each key is a
// whole press, every key that goes down comes up again.
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "front/terminal/terminal_keys.hpp"
#include "pc/keyboard.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel;
  if (size < 1) return 0;
  const bool kitty = (data[0] & 1) != 0;
  const std::size_t piece = 1 + (data[0] >> 1);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  front::TerminalInput input;
  input.set_kitty_keyboard(kitty);
  std::vector<pc::KeyEvent> keys;
  auto take = [&] {
    for (const pc::KeyEvent& key : input.TakeKeys()) keys.push_back(key);
    input.TakeReplies();
  };
  while (!bytes.empty()) {
    const std::string_view part = bytes.substr(0, piece);
    bytes.remove_prefix(part.size());
    input.Feed(part);
    take();
  }
  if (input.waiting_for_more()) input.Flush();
  take();

  pc::Keyboard bios;
  std::map<std::pair<std::uint8_t, bool>, int> held;
  for (const pc::KeyEvent& key : keys) {
    bios.Event(key);
    while (bios.HasKey()) bios.ReadKey();
    held[{key.scan, key.extended}] += key.down ? 1 : -1;
  }
  if (!kitty)
    for (const auto& [key, count] : held)
      if (count != 0) __builtin_trap();
  return 0;
}
