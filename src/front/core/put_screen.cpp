#include "front/core/put_screen.hpp"

#include <algorithm>

#include "pc/program_end.hpp"
#include "runtime/image_buffer.hpp"

namespace korvanel::front {

namespace {

// Nothing on this PC waits: no key is asked for and nothing is shown. A wait that came all
// the same would end the run rather than hang it.
class QuietHost final : public pc::Host {
 public:
  void Idle(pc::HostLink&, pc::IdleKind kind) override {
    if (kind != pc::IdleKind::kPoll) throw pc::ProgramEnd{3};
  }
  void KeyWaitBegins(pc::HostLink&) override {}
  void ProgramEnds(pc::HostLink&, int) override {}
};

// The report goes to the PC's own screen, which is not shown, and stays in the console's
// transcript; standard input is not the console, so no closing wait follows it.
pc::PcConfig Unseen(pc::PcConfig config) {
  config.stdin_is_console = false;
  config.stdout_is_console = true;
  return config;
}

PutScreen ScreenOf(const pc::ScreenView& view) {
  PutScreen screen;
  RenderColourNumbers(view,
                      std::span<std::uint8_t, kFramePixels>(screen.pixels.data(), kFramePixels));
  screen.palette = view.palette;
  return screen;
}

// Each screen byte's four plane bytes are gathered in one word (plane k in byte k), then
// written a plane at a time through the map mask, as a program writes display memory.
void DrawScreen(pc::Ega& ega, const PutScreen& screen) {
  constexpr std::uint32_t kBytes = pc::Ega::kBytesPerRow * pc::Ega::kHeight;
  std::vector<std::uint32_t> words(kBytes);
  for (std::uint32_t offset = 0; offset < kBytes; ++offset) {
    const std::uint8_t* eight = &screen.pixels[std::size_t{offset} * 8];
    std::uint32_t word = 0;
    for (int bit = 0; bit < 8; ++bit)
      word |= pc::PlanesOf(eight[bit]) & pc::AllPlanes(static_cast<std::uint8_t>(0x80 >> bit));
    words[offset] = word;
  }
  for (int plane = 0; plane < 4; ++plane) {
    ega.SetMapMask(static_cast<std::uint8_t>(1 << plane));
    for (std::uint32_t offset = 0; offset < kBytes; ++offset)
      ega.Write(offset, static_cast<std::uint8_t>(words[offset] >> (8 * plane)));
  }
  ega.SetMapMask(0x0F);
  for (int i = 0; i < 16; ++i) ega.SetPalette(i, screen.palette[static_cast<std::size_t>(i)]);
}

// The report without its line ends.
std::string OneLine(std::string_view report) {
  std::string line;
  for (const char c : report)
    if (c != '\r' && c != '\n') line += c;
  return line;
}

// Answers every wait before `wait` with a key, and takes the screen as that one begins.
class WaitHost final : public pc::Host {
 public:
  explicit WaitHost(int wait) : wait_(wait) {}
  void Idle(pc::HostLink& pc, pc::IdleKind kind) override {
    if (kind == pc::IdleKind::kPoll) return;  // the type-ahead skip is no wait
    pc.Key({pc::scan::kEnter, false, true});
    pc.Key({pc::scan::kEnter, false, false});
  }
  void KeyWaitBegins(pc::HostLink& pc) override {
    if (++waits_ < wait_) return;
    screen = ScreenOf(pc.Screen());
    throw pc::ProgramEnd{0};
  }
  void ProgramEnds(pc::HostLink&, int) override {}

  std::optional<PutScreen> screen;

 private:
  int wait_;
  int waits_ = 0;
};

}  // namespace

PutResult PutBlocks(const PutScreen& background, std::span<const BlockPut> puts) {
  QuietHost host;
  pc::Pc machine(Unseen({}), host);
  runtime::Runtime rt(machine);
  PutResult result;
  std::size_t index = 0;
  try {
    rt.SetMode(9);
    DrawScreen(machine.ega(), background);
    for (; index < puts.size(); ++index) {
      const BlockPut& put = puts[index];
      // An array DIMmed to hold what was loaded into it.
      runtime::ImageBuffer array((put.array.size() + 1) / 2);
      std::copy(put.array.begin(), put.array.end(), array.bytes().begin());
      rt.PutBlock(put.x, put.y, array, put.action);
    }
  } catch (const pc::ProgramEnd&) {
    PutRefusal refusal{index, OneLine(machine.console_transcript()), rt.block_refusal()};
    if (refusal.why.empty() && index < puts.size())
      refusal.why = "action " + std::to_string(puts[index].action) +
                    " is none of PUT's: 0 OR, 1 AND, 2 PRESET, 3 PSET, 4 XOR";
    // The report is written over the screen, and the end restores the text mode: the
    // screen before the refused put is drawn again.
    if (index == 0) {
      result.screen = background;
      for (std::uint8_t& pixel : result.screen.pixels) pixel &= 0x0F;
    } else {
      result = PutBlocks(background, puts.first(index));
    }
    result.refused = std::move(refusal);
    return result;
  }
  result.screen = ScreenOf(machine.Screen());
  return result;
}

PutScreen ScreenFromPicture(const image::Picture& picture) {
  PutScreen screen;
  const int width = std::min(picture.width, kFrameWidth);
  for (int y = 0; y < std::min(picture.height, kFrameHeight); ++y)
    std::copy_n(&picture.pixels[static_cast<std::size_t>(y) * picture.width], width,
                &screen.pixels[static_cast<std::size_t>(y) * kFrameWidth]);
  return screen;
}

TutorialScreen TutorialScreenAt(pc::PcConfig config, int wait) {
  WaitHost host(wait);
  TutorialScreen out;
  out.end = RunTutorial(host, Unseen(std::move(config)));
  out.screen = std::move(host.screen);
  return out;
}

}  // namespace korvanel::front
