/*
 * Checks how the text given to --keys becomes key events. Blanks separate the groups, each group
 * being the keys for one wait, and commas separate keys sent at the same wait; a pre: token goes
 * to a separate early list. A key is a list of presses and releases, with its modifiers around it.
 * The refusal tests also fix the wording and the length of the error.
 */
#include "front/core/key_tokens.hpp"

#include <gtest/gtest.h>

namespace korvanel::front {
namespace {

TEST(KeyTokensTest, ParsesGroupsEarlyKeysAndNames) {
  std::string error;
  const auto script =
      ParseKeyScript("  pre:esc a,B\tf12 ctrl+break  alt+x shift ctrl+f1 comma ", error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->early.size(), 1u);
  ASSERT_EQ(script->waits.size(), 7u);
  EXPECT_EQ(script->waits[0].size(), 2u);     // a and B at once
  EXPECT_EQ(script->waits[0][1].size(), 4u);  // B is Shift+b
  // Ctrl+Break is four events with Break's press second, inside Ctrl's. The last field of an event
  // is true for a press and false for a release, as the lone Shift below shows.
  const KeyPress& brk = script->waits[2][0];
  ASSERT_EQ(brk.size(), 4u);
  EXPECT_EQ(brk[1], (pc::KeyEvent{pc::scan::kScrollLock, true, true}));
  EXPECT_EQ(script->waits[4][0],
            (KeyPress{{pc::scan::kLeftShift, false, true}, {pc::scan::kLeftShift, false, false}}));
}

TEST(KeyTokensTest, RefusesUnknownTokens) {
  for (const char* bad : {"space,", "hyper", "ctrl+", "f13", "a,,b", "break", "pre:"}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(bad, error)) << bad;
    EXPECT_TRUE(error.starts_with("--keys: no key is called '")) << error;
  }
}

// The longest names there are (every modifier once) are keys; a longer word is none, and the
// error quotes only its start.
TEST(KeyTokensTest, AWordLongerThanAnyKeysNameIsRefusedInOneLine) {
  for (const char* longest : {"shift+ctrl+alt+comma", "ctrl+alt+shift+right", "alt+shift+ctrl"}) {
    std::string error;
    EXPECT_TRUE(ParseKeyScript(longest, error)) << longest << ": " << error;
  }
  struct Row {
    std::string word;
    std::string says;
  };
  // The counts in the errors are of the one word, not of the script: 26000 times five characters
  // is 130000, one more with the final a, and the "a " in the last row is left out. The quoted
  // start is 20 characters, the length of the longest name.
  std::string repeated;
  for (int i = 0; i < 26000; ++i) repeated += "ctrl+";
  const Row rows[] = {
      {"shift+ctrl+alt+commaa", "no key is called 'shift+ctrl+alt+comma...' (21 characters"},
      {repeated + "a", "no key is called 'ctrl+ctrl+ctrl+ctrl+...' (130001 characters"},
      {"a " + repeated, "(130000 characters; no key's name has more than 20)"},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(row.word, error));
    EXPECT_NE(error.find(row.says), std::string::npos) << error;
    EXPECT_LT(error.size(), 120u) << error;
  }
}

TEST(KeyTokensTest, RefusesATokenThatHoldsAKeyTwice) {
  for (const char* twice : {"ctrl+ctrl+a", "shift+A", "alt+ctrl+alt+x", "shift+shift", "ctrl+ctrl",
                            "shift+!", "a,ctrl+shift+ctrl+b"}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(twice, error)) << twice;
    EXPECT_NE(error.find("holds a key twice"), std::string::npos) << error;
  }
  // Shift may come back in another key of the same group, as in A,shift+b; the rule is for each
  // key. In shift+A it is refused because A already stands for Shift+a.
  for (const char* once : {"ctrl+shift+a", "shift+a", "ctrl+alt+del", "ctrl+shift", "A,shift+b"}) {
    std::string error;
    EXPECT_TRUE(ParseKeyScript(once, error)) << once << ": " << error;
  }
}

}  // namespace
}  // namespace korvanel::front
