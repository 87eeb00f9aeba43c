// Shots: the screen as PNG files, DIR/01.png, 02.png, ... as each key wait begins and
// DIR/end.png as the program ends, the same in every frontend.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "pc/host.hpp"

namespace korvanel::front {

// Writes 640x350 RGB; returns an empty string, or what went wrong. The file appears whole
// or not at all (written beside and renamed).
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
