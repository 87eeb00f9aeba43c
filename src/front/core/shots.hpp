// Shots: the screen as PNG files, DIR/01.png, 02.png, ... as each key wait begins and
// DIR/end.png as the program ends, the same in every frontend, each with the screen's text
// beside it (DIR/01.txt, ..., DIR/end.txt). A shot is a PNG of 16 palette colours, 4 bits a
// pixel: the screen's colour numbers, each palette entry the colour its palette register
// shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/host.hpp"

namespace korvanel::front {

// The shape of a shot.
enum class ShotShape {
  kSquare,     // 640x350, one pixel for each of the screen's
  kFourThree,  // 640x480 as on the PC's monitor: the 350 rows repeated evenly, no blending
};

inline constexpr int kFourThreeHeight = 480;

// Which shots a run takes, and how.
struct ShotOptions {
  ShotOptions() = default;
  ShotOptions(std::nullopt_t) {}
  ShotOptions(std::optional<std::filesystem::path> folder) : dir(std::move(folder)) {}
  ShotOptions(std::filesystem::path folder) : dir(std::move(folder)) {}

  std::optional<std::filesystem::path> dir;  // none: no shots
  ShotShape shape = ShotShape::kSquare;
  // Waits the run went through unseen before this host was given it (--start): the shots
  // keep the numbers those waits have in a whole run.
  int waits_before = 0;
};

// The source row each row of a 4:3 shot repeats.
constexpr int FourThreeSourceRow(int row) {
  return (2 * row + 1) * 350 / (2 * kFourThreeHeight);
}

// The shot's PNG bytes, 640x350 or 640x480 with ShotShape::kFourThree; on a failure
// nothing, with `error` set.
std::vector<std::uint8_t> EncodeScreenPng(const pc::ScreenView& view, std::string& error,
                                          ShotShape shape = ShotShape::kSquare);

// Writes the shot as an output file does (a regular file appears whole or not at all; a
// device or a FIFO is written straight); returns an empty string, or one line that names
// the file and the reason.
std::string WriteScreenPng(const pc::ScreenView& view, const std::filesystem::path& path,
                           ShotShape shape = ShotShape::kSquare);

// Writes the screen's text (ScreenText) as an output file does, with the same answer.
std::string WriteScreenText(const pc::ScreenView& view, const std::filesystem::path& path);

// Makes the folder the shots go into, with the folders above it; returns an empty string, or
// why it cannot be had (the system's words, or "not a folder").
std::string MakeShotsFolder(const std::filesystem::path& dir);

// The numbered shots of one run. A shot that cannot be written ends the run with exit
// code 2, after one line on standard error.
class ShotSeries {
 public:
  explicit ShotSeries(ShotOptions options)
      : dir_(std::move(options.dir)), shape_(options.shape), waits_seen_(options.waits_before) {}
  void WaitBegins(pc::HostLink& pc);
  void ProgramEnds(pc::HostLink& pc);
  int waits_seen() const { return waits_seen_; }

 private:
  void Shot(pc::HostLink& pc, const std::string& name);
  std::optional<std::filesystem::path> dir_;
  ShotShape shape_ = ShotShape::kSquare;
  int waits_seen_ = 0;
};

}  // namespace korvanel::front
