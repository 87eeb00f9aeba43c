// bax put: pictures PUT on a background by the emulated PC (front/core/put_screen.hpp),
// the screen written as a PNG, and the BASIC lines that do the same. Its command line is read
// here rather than by CLI11: each picture's --at, --action and --mode follow it and belong to
// it, and the puts are made in the order written, which options gathered by name cannot say.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace korvanel::bax {

inline constexpr std::string_view kPutUsage =
    "usage: bax put BACKGROUND PICTURE --at X,Y [--action ACTION] [--mode KIND]\n"
    "               [PICTURE --at X,Y [--action ACTION] [--mode KIND]]... OUT.png [--basic]\n"
    "       bax put --screen N [--dir DIR] PICTURE --at X,Y [--action ACTION]... OUT.png";

// What put does, for its help.
std::string PutAbout();

// Adds `put` to bax's commands, with its options for its help to list (the caller sets the
// help's text).
CLI::App* AddPutCommand(CLI::App& app);

// Runs `bax put` on the words after "put"; returns the exit code: 0 done, 1 a file could
// not be read, used or written, or the PC refused a put, 2 a bad command line. Every error
// is one line on err; warnings too.
int RunPut(std::span<const std::string> words, const CLI::App& command, std::ostream& out,
           std::ostream& err);

}  // namespace korvanel::bax
