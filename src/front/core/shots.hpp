// Shots: the screen as PNG files, DIR/01.png, 02.png, ... as each key wait begins and
// DIR/end.png as the program ends, the same in every frontend. A shot is a 640x350 PNG of
// 16 palette colours, 4 bits a pixel: the screen's colour numbers, each palette entry the
// colour its palette register shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/host.hpp"

namespace korvanel::front {

// The shot's PNG bytes; on a failure nothing, with `error` set.
std::vector<std::uint8_t> EncodeScreenPng(const pc::ScreenView& view, std::string& error);

// Writes the shot as an output file does (a regular file appears whole or not at all; a
// device or a FIFO is written straight); returns an empty string, or one line that names
// the file and the reason.
std::string WriteScreenPng(const pc::ScreenView& view, const std::filesystem::path& path);

// The numbered shots of one run. A shot that cannot be written ends the run with exit
// code 2, after one line on standard error.
class ShotSeries {
 public:
  explicit ShotSeries(std::optional<std::filesystem::path> dir) : dir_(std::move(dir)) {}
  void WaitBegins(pc::HostLink& pc);
  void ProgramEnds(pc::HostLink& pc);
  int waits_seen() const { return waits_seen_; }

 private:
  void Shot(pc::HostLink& pc, const std::string& name);
  std::optional<std::filesystem::path> dir_;
  int waits_seen_ = 0;
};

}  // namespace korvanel::front
