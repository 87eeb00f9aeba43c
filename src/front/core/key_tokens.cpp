/*
 * Turns the --keys text into key events. ParseKeyScript cuts it at white space into tokens and
 * each token at commas into names. PressForName makes the events of a name: BuildPress takes off
 * the modifiers, and BuildKey finds the key by its character or by its word in the key table. A
 * token's presses form one group for one wait, or join the early ones after "pre:". The first bad
 * name ends the parse with an error and no script.
 */
#include "front/core/key_tokens.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "front/core/key_places.hpp"

namespace korvanel::front {

namespace {

// The plus belongs to the prefix, so ctrl+a is a modifier and a key, while a bare ctrl is looked
// up as a key of its own.
struct Modifier {
  std::string_view prefix;
  std::uint8_t scan;
};
constexpr std::array<Modifier, 3> kModifiers{
    {{"ctrl+", pc::scan::kCtrl}, {"alt+", pc::scan::kAlt}, {"shift+", pc::scan::kLeftShift}}};

// No name is longer than each modifier once before the longest key's name: a longer one is
// refused before it is looked at.
constexpr std::size_t kLongestName = [] {
  // The longest word has 5 letters (enter) and the prefixes have 5 + 4 + 6, so the limit is 20,
  // the length of ctrl+alt+shift+enter.
  std::size_t longest = 0;
  for (const KeyPlace& place : kKeyPlaces) longest = std::max(longest, place.token.size());
  for (const Modifier& modifier : kModifiers) longest += modifier.prefix.size();
  return longest;
}();

KeyPress Tap(std::uint8_t scan_code, bool extended) {
  return {{scan_code, extended, true}, {scan_code, extended, false}};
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

// The key a name without modifiers spells.
std::optional<KeyPress> BuildKey(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    // Bytes above 127 are refused whether char is signed (below the space) or not (above the
    // tilde). A comma separates names, so its key is spelled out as comma.
    if (c <= ' ' || c > '~' || c == ',') return std::nullopt;
    const auto stroke = pc::StrokeForCharacter(c);
    if (!stroke) return std::nullopt;
    KeyPress tap = Tap(stroke->scan, false);
    if (!stroke->shift) return tap;
    // A becomes four events: Shift down, a down, a up, Shift up.
    KeyPress shifted{{pc::scan::kLeftShift, false, true}};
    shifted.insert(shifted.end(), tap.begin(), tap.end());
    shifted.push_back({pc::scan::kLeftShift, false, false});
    return shifted;
  }
  if (const KeyPlace* place = PlaceForToken(name)) return Tap(place->scan, place->extended);
  return std::nullopt;
}

// The events a name spells, whether or not they hold a key twice: the modifiers in front
// go down first, in order, and up last.
std::optional<KeyPress> BuildPress(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return std::nullopt;
  std::vector<std::uint8_t> held;
  for (bool more = true; more;) {
    more = false;
    for (const Modifier& modifier : kModifiers) {
      // The name must be longer than the prefix, so that something is left to be the key: ctrl++
      // is Ctrl with the plus character, while ctrl+ names no key.
      if (name.size() > modifier.prefix.size() && name.starts_with(modifier.prefix)) {
        held.push_back(modifier.scan);
        name.remove_prefix(modifier.prefix.size());
        more = true;
        break;
      }
    }
  }
  const std::optional<KeyPress> key = BuildKey(name);
  if (!key) return std::nullopt;
  KeyPress press;
  for (const std::uint8_t modifier : held) press.push_back({modifier, false, true});
  press.insert(press.end(), key->begin(), key->end());
  // Released in reverse: ctrl+alt+x goes Ctrl, Alt, x down, then x, Alt, Ctrl up.
  for (auto it = held.rbegin(); it != held.rend(); ++it) press.push_back({*it, false, false});
  return press;
}

// A name as an error quotes it: a very long one is cut.
std::string Quoted(std::string_view name) {
  if (name.size() <= kLongestName) return "'" + std::string(name) + "'";
  return "'" + std::string(name.substr(0, kLongestName)) + "...' (" + std::to_string(name.size()) +
         " characters; no key's name has more than " + std::to_string(kLongestName) + ")";
}

}  // namespace

std::optional<KeyPress> PressForName(std::string_view name) {
  std::optional<KeyPress> press = BuildPress(name);
  if (press && PressesAHeldKey(*press)) return std::nullopt;
  return press;
}

std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error) {
  KeyScript script;
  std::size_t at = 0;
  // isspace is undefined for negative values other than EOF, hence the cast.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (true) {
    while (at < text.size() && blank(text[at])) ++at;
    if (at == text.size()) break;
    std::size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    std::string_view rest = text.substr(at, end - at);
    at = end;
    const bool early = rest.starts_with("pre:");
    if (early) rest.remove_prefix(4);
    std::vector<KeyPress> group;
    while (true) {
      // Without a comma `find` gives npos, and substr(0, npos) takes all that is left. An empty
      // name, as in a,,b or after a lone "pre:", is refused as an unknown key.
      const auto comma = rest.find(',');
      const std::string_view name = rest.substr(0, comma);
      // ctrl+break is the Break key with Ctrl held.
      std::optional<KeyPress> press;
      if (name == "ctrl+break") {
        // Built by hand because no row of the key table pairs ScrollLock's code with the extended
        // flag.
        press = Tap(pc::scan::kScrollLock, true);
        press->insert(press->begin(), {pc::scan::kCtrl, false, true});
        press->push_back({pc::scan::kCtrl, false, false});
      } else {
        press = PressForName(name);
      }
      if (!press) {
        // BuildPress accepts a key held twice, so if it succeeds here, that was why PressForName
        // refused the name.
        error = BuildPress(name) ? "--keys: " + Quoted(name) + " holds a key twice"
                                 : "--keys: no key is called " + Quoted(name);
        return std::nullopt;
      }
      group.push_back(std::move(*press));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (early) {
      // Early presses join one flat list wherever their token stands in the text, and use up no
      // wait.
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
