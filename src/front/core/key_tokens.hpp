// Key presses named in words, for --keys: a token is one key press, "a,b" several pressed
// at once, and "pre:" in front of a token types it before the program's first wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.hpp"

namespace korvanel::front {

// One press: the key events in order (modifiers down, the key down and up, modifiers up).
using KeyPress = std::vector<pc::KeyEvent>;

// The events of one named key press, or nothing for an unknown name.
std::optional<KeyPress> PressForName(std::string_view name);

struct KeyScript {
  std::vector<KeyPress> early;               // typed before the first wait
  std::vector<std::vector<KeyPress>> waits;  // one group for each wait, in order
};

// Parses the --keys text; on a bad token sets `error` and returns nothing.
std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error);

// The help text's paragraph on key names.
extern const char* const kKeyNamesHelp;

}  // namespace korvanel::front
