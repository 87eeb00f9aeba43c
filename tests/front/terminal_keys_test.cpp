// What a terminal sends, through the terminal's keyboard into the emulated BIOS.
#include "front/terminal/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "pc/keyboard.hpp"

namespace korvanel::front {
namespace {

struct Typed {
  std::string_view bytes;
  bool kitty;
  std::optional<std::uint16_t> bios;  // the BIOS key code the program reads, if any
};

TEST(TerminalKeysTest, SequencesGiveTheBiosCodesOfThePcKeyboard) {
  const Typed cases[] = {
      {"a", false, 0x1E61},
      {"A", false, 0x1E41},
      {"!", false, 0x0221},
      {"\x03", false, 0x2E03},  // Ctrl+C: a key, not a signal
      {"\r", false, 0x1C0D},
      {"\x7f", false, 0x0E08},
      {"\x1b", false, 0x011B},  // a lone ESC, once nothing followed
      {"\x1b[Z", false, 0x0F00},
      {"\x1b[A", false, 0x48E0},
      {"\x1b[1;5A", false, 0x8DE0},               // Ctrl+Up
      {"\x1b[99999999999999;5A", false, 0x8DE0},  // a number too long for an int: held
      {"\x1b[2~", false, 0x52E0},
      {"\x1b[6~", false, 0x51E0},
      {"\x1b[[E", false, 0x3F00},                  // F5 on the Linux console
      {"\x1bOp", false, 0x5200},                   // the keypad's 0, NumLock off
      {"\x1bOM", false, 0xE00D},                   // the keypad's Enter
      {"\x1c", false, 0x2B1C},                     // Ctrl+\ .
      {std::string_view("\0", 1), false, 0x0300},  // Ctrl+2
      {"\x1bOP", false, 0x3B00},
      {"\x1b[[A", false, 0x3B00},     // F1 on the Linux console
      {"\x1b[15;2~", false, 0x5800},  // Shift+F5
      {"\x1b[24~", false, 0x8600},
      {"\x1b[3~", false, 0x53E0},
      {"\x1bx", false, 0x2D00},     // Alt+X
      {"\xc3\xa9", false, 0x0082},  // é, typed as Alt+130 on the keypad
      {"\x1b[57441u\x1b[97;2u\x1b[97;2:3u\x1b[57441;1:3u", true,
       0x1E41},  // Shift down, a, up, Shift up
      {"\x1b[57442;5u\x1b[99;5u\x1b[99;5:3u\x1b[57442;1:3u", true, 0x2E03},  // Ctrl+C
      {"\x1b[57400;129u\x1b[57400;129:3u", true, 0x4F31},  // keypad 1 with NumLock on
      {"\x1b[57400u\x1b[57400;1:3u", true, 0x4F00},        // keypad 1 (End) with NumLock off
      {"\x1b[57410u\x1b[57410;1:3u", true, 0xE02F},        // keypad /
      {"\x1b[1;1:1A\x1b[1;1:3A", true, 0x48E0},
      {"\x1b[57442;5u\x1b[57362;5u\x1b[57442;1:3u", true, std::nullopt},  // Ctrl+Pause: Break
      {"\x1b[57362u", true, std::nullopt},                                // Pause
      {"\x1b[57443u\x1b[57443;1:3u", true, std::nullopt},                 // Alt alone
  };
  for (const Typed& t : cases) {
    TerminalInput input;
    input.set_kitty_keyboard(t.kitty);
    input.Feed(t.bytes);
    input.Flush();
    pc::Keyboard bios;
    bios.SetSleeping(true);
    for (const pc::KeyEvent& e : input.TakeKeys()) bios.Event(e);
    if (t.bios) {
      EXPECT_EQ(bios.ReadKey(), *t.bios) << t.bytes;
    }
    EXPECT_FALSE(bios.HasKey()) << t.bytes;
    EXPECT_FALSE(bios.sleeping()) << t.bytes;  // every one of them ends the notice's sleep
    EXPECT_TRUE(input.TakeReplies().empty()) << t.bytes;
  }
}

TEST(TerminalKeysTest, SequencesSplitAcrossReadsAndEscWaitsForMore) {
  TerminalInput input;
  input.Feed("\x1b");
  EXPECT_TRUE(input.waiting_for_more());
  EXPECT_TRUE(input.TakeKeys().empty());
  input.Feed("[");
  input.Feed("B");
  EXPECT_FALSE(input.waiting_for_more());
  pc::Keyboard bios;
  for (const pc::KeyEvent& e : input.TakeKeys()) bios.Event(e);
  EXPECT_EQ(bios.ReadKey(), 0x50E0);
  EXPECT_FALSE(bios.HasKey());
}

TEST(TerminalKeysTest, AStringThatNeverEndsIsDroppedAndKeysFollow) {
  TerminalInput input;
  input.Feed("\x1b_G" + std::string(5000, 'x'));
  EXPECT_FALSE(input.waiting_for_more());
  input.Feed("a");
  pc::Keyboard bios;
  for (const pc::KeyEvent& e : input.TakeKeys()) bios.Event(e);
  EXPECT_EQ(bios.ReadKey(), 0x1E61);
  EXPECT_FALSE(bios.HasKey());
  EXPECT_TRUE(input.TakeReplies().empty());
}

TEST(TerminalKeysTest, AnswersToQueriesAreTakenOutOfTheKeys) {
  TerminalInput input;
  input.Feed(
      "a\x1b[?62;4;22c\x1b[?1u\x1b_Gi=31;OK\x1b\\\x1b[6;20;10tb\x1b[O\x1bP>|XTerm(379)\x1b\\"
      "\x1b[?2;0;1000;780S\x1b[?2;3;0S");
  const auto replies = input.TakeReplies();
  ASSERT_EQ(replies.size(), 7u);
  EXPECT_EQ(replies[0].kind, TerminalReply::Kind::kDeviceAttributes);
  EXPECT_EQ(replies[0].numbers, (std::vector<int>{62, 4, 22}));
  EXPECT_EQ(replies[1].kind, TerminalReply::Kind::kKittyKeyboard);
  EXPECT_EQ(replies[2].kind, TerminalReply::Kind::kKittyGraphics);
  EXPECT_EQ(replies[2].text, "OK");
  EXPECT_EQ(replies[3].kind, TerminalReply::Kind::kCellSize);
  EXPECT_EQ(replies[3].numbers, (std::vector<int>{20, 10}));
  EXPECT_EQ(replies[4].kind, TerminalReply::Kind::kFocusOut);
  EXPECT_EQ(replies[5].kind, TerminalReply::Kind::kVersion);
  EXPECT_EQ(replies[5].text, "XTerm(379)");
  // The largest sixel image; a refusal (status 3) says nothing.
  EXPECT_EQ(replies[6].kind, TerminalReply::Kind::kGraphicsSize);
  EXPECT_EQ(replies[6].numbers, (std::vector<int>{1000, 780}));
  pc::Keyboard bios;
  for (const pc::KeyEvent& e : input.TakeKeys()) bios.Event(e);
  EXPECT_EQ(bios.ReadKey(), 0x1E61);
  EXPECT_EQ(bios.ReadKey(), 0x3062);
  EXPECT_FALSE(bios.HasKey());
}

}  // namespace
}  // namespace korvanel::front
