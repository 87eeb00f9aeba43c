#include "front/core/key_tokens.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace korvanel::front {

namespace {

struct NamedKey {
  std::string_view name;
  std::uint8_t scan;
  bool extended;
};

constexpr std::array<NamedKey, 32> kNamedKeys{{
    {"space", pc::scan::kSpace, false},     {"esc", pc::scan::kEscape, false},
    {"enter", pc::scan::kEnter, false},     {"tab", pc::scan::kTab, false},
    {"bksp", pc::scan::kBackspace, false},  {"f1", pc::scan::kF1, false},
    {"f2", pc::scan::kF2, false},           {"f3", pc::scan::kF3, false},
    {"f4", pc::scan::kF4, false},           {"f5", pc::scan::kF5, false},
    {"f6", pc::scan::kF6, false},           {"f7", pc::scan::kF7, false},
    {"f8", pc::scan::kF8, false},           {"f9", pc::scan::kF9, false},
    {"f10", pc::scan::kF10, false},         {"f11", pc::scan::kF11, false},
    {"f12", pc::scan::kF12, false},         {"up", pc::scan::kUp, true},
    {"down", pc::scan::kDown, true},        {"left", pc::scan::kLeft, true},
    {"right", pc::scan::kRight, true},      {"home", pc::scan::kHome, true},
    {"end", pc::scan::kEnd, true},          {"pgup", pc::scan::kPageUp, true},
    {"pgdn", pc::scan::kPageDown, true},    {"ins", pc::scan::kInsert, true},
    {"del", pc::scan::kDelete, true},       {"shift", pc::scan::kLeftShift, false},
    {"ctrl", pc::scan::kCtrl, false},       {"alt", pc::scan::kAlt, false},
    {"break", pc::scan::kScrollLock, true}, {"comma", pc::scan::kComma, false},
}};

KeyPress Tap(std::uint8_t scan_code, bool extended) {
  return {{scan_code, extended, true}, {scan_code, extended, false}};
}

KeyPress WithModifier(std::uint8_t modifier, KeyPress inner) {
  KeyPress press{{modifier, false, true}};
  press.insert(press.end(), inner.begin(), inner.end());
  press.push_back({modifier, false, false});
  return press;
}

// Whether a press takes down a key it already holds: ctrl+ctrl+a, or shift+A (A is Shift+a).
bool PressesAHeldKey(const KeyPress& press) {
  std::vector<pc::KeyEvent> held;
  for (const pc::KeyEvent& event : press) {
    const auto same = [&](const pc::KeyEvent& h) {
      return h.scan == event.scan && h.extended == event.extended;
    };
    const auto at = std::find_if(held.begin(), held.end(), same);
    if (event.down && at != held.end()) return true;
    if (event.down) held.push_back(event);
    if (!event.down && at != held.end()) held.erase(at);
  }
  return false;
}

// The events a name spells, whether or not they hold a key twice.
std::optional<KeyPress> BuildPress(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.size() == 1) {
    const char c = name[0];
    if (c <= ' ' || c > '~' || c == ',') return std::nullopt;
    const auto stroke = pc::StrokeForCharacter(c);
    if (!stroke) return std::nullopt;
    KeyPress tap = Tap(stroke->scan, false);
    return stroke->shift ? WithModifier(pc::scan::kLeftShift, tap) : tap;
  }
  for (const auto& [prefix, modifier] : std::array<std::pair<std::string_view, std::uint8_t>, 3>{
           {{"ctrl+", pc::scan::kCtrl},
            {"alt+", pc::scan::kAlt},
            {"shift+", pc::scan::kLeftShift}}}) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
      auto inner = BuildPress(name.substr(prefix.size()));
      if (!inner) return std::nullopt;
      return WithModifier(modifier, *inner);
    }
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) {
      if (key.name == "break") return std::nullopt;  // only as ctrl+break
      return Tap(key.scan, key.extended);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyPress> PressForName(std::string_view name) {
  std::optional<KeyPress> press = BuildPress(name);
  if (press && PressesAHeldKey(*press)) return std::nullopt;
  return press;
}

std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error) {
  KeyScript script;
  std::istringstream words{std::string(text)};
  std::string token;
  while (words >> token) {
    std::string_view rest = token;
    const bool early = rest.substr(0, 4) == "pre:";
    if (early) rest.remove_prefix(4);
    std::vector<KeyPress> group;
    while (true) {
      const auto comma = rest.find(',');
      const std::string_view name = rest.substr(0, comma);
      // ctrl+break is the Break key with Ctrl held.
      std::optional<KeyPress> press = name == "ctrl+break"
                                          ? std::optional<KeyPress>(WithModifier(
                                                pc::scan::kCtrl, Tap(pc::scan::kScrollLock, true)))
                                          : PressForName(name);
      if (!press) {
        error = BuildPress(name) ? "'" + std::string(name) + "' in --keys holds a key twice"
                                 : "unknown key '" + std::string(name) + "' in --keys";
        return std::nullopt;
      }
      group.push_back(*press);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (early) {
      script.early.insert(script.early.end(), group.begin(), group.end());
    } else {
      script.waits.push_back(std::move(group));
    }
  }
  return script;
}

const char* const kKeyNamesHelp =
    "Key tokens (for --keys), separated by spaces, one key press each, given to the program\n"
    "when it next waits for a key with an empty keyboard buffer:\n"
    "  a printable character other than space and comma (A means Shift+a), or comma;\n"
    "  space esc enter tab bksp f1 ... f12;\n"
    "  grey keys: up down left right home end pgup pgdn ins del;\n"
    "  modifiers alone: shift ctrl alt;\n"
    "  ctrl+KEY, alt+KEY, shift+KEY (KEY any of the above but the same modifier: not\n"
    "  ctrl+ctrl+x, nor shift+A, as A is Shift+a), and ctrl+break;\n"
    "  KEY,KEY,... (no spaces): several keys pressed at once, typed ahead;\n"
    "  pre:KEY or pre:KEY,KEY: typed before the first wait, while the start loads run.\n"
    "When the program waits and no token is left, it ends with exit code 3.\n";

}  // namespace korvanel::front
