// Try PUT's parts that run a PC: the tutorial's screen at a wait, and the composition's puts.
// A PC's run ends with a thrown ProgramEnd, so these are built with exceptions, and answer for
// memory running out wherever it does.
#include <exception>
#include <new>

#include "front/web/try_put.hpp"

namespace korvanel::front {

namespace {

std::string Answer(std::string_view key, std::string_view text) {
  return JsonObject().Text(key, text).Done();
}

}  // namespace

std::string TryPut::SetScreen(int wait, std::string_view directory) {
  if (wait < kFirstWait || wait > kLastWait)
    return Answer("error", "the tutorial's waits are " + std::to_string(kFirstWait) + " to " +
                               std::to_string(kLastWait));
  try {
    pc::PcConfig config;
    config.directory = std::string(directory);
    TutorialScreen shown = TutorialScreenAt(config, wait);
    if (!shown.screen) {
      std::string why = "the tutorial ended before its wait " + std::to_string(wait);
      if (shown.end.failed_load)
        why = "the tutorial stopped before its wait " + std::to_string(wait) + ": " +
              shown.end.failed_load->name + " cannot be used: " + shown.end.failed_load->why;
      return Answer("error", why);
    }
    BackgroundSource source;
    source.wait = wait;
    return Background("the tutorial's screen at its wait " + std::to_string(wait),
                      std::move(source), std::move(*shown.screen));
  } catch (const std::bad_alloc&) {
    return Answer("error", "out of memory");
  } catch (const std::exception& error) {
    return Answer("error", error.what());
  }
}

std::string TryPut::Compose(std::span<const PagePut> puts) {
  try {
    std::vector<BlockPut> blocks;
    std::vector<NamedPut> named;
    if (std::optional<std::string> refused = Puts(puts, blocks, named)) return *refused;
    result_ = PutBlocks(background_, blocks);
    return Composed(named);
  } catch (const std::bad_alloc&) {
    return Answer("error", "out of memory");
  } catch (const std::exception& error) {
    return Answer("error", error.what());
  }
}

}  // namespace korvanel::front
