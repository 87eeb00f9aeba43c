// What korvanel's and bax's command lines share: CLI11 reads them, and both answer in one
// style. Help reads as a person writes it: the usage lines, a paragraph, each group of
// options with their values by name (no parser type notes), notes, the commands, the
// closing paragraphs. An error names the option and says what it takes, in one line that
// points to --help; only --help prints the usage.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvanel::front {

// The width help text is wrapped to, and the column option descriptions start at.
inline constexpr std::size_t kHelpWidth = 90;
inline constexpr std::size_t kHelpColumn = 20;

// A group of options as the help shows it: its heading (by default "NAME:") and a note
// below its options.
struct HelpGroup {
  std::string name;
  std::string heading;
  std::string note;
};

struct HelpText {
  std::string usage;  // the usage lines, printed as written
  std::string about;  // the paragraph after them
  std::vector<HelpGroup> groups;
  std::string footer;  // the closing paragraphs, printed as written
};

// Readies a new app (a program, before its commands are added) for the ways above: no help
// flag of CLI11's own (AddHelpFlag adds the programs'), and no value after a flag
// (--window=1 is refused).
void PrepareCommandLine(CLI::App& app);

// Makes the help of `app` (a program or one of its commands) read so.
void SetHelp(CLI::App& app, HelpText text);

// `text` wrapped at spaces to lines of at most `width` characters, every line after the first
// indented by `indent`; a line break in the text starts a new line.
std::string Wrapped(std::string_view text, std::size_t width = kHelpWidth, std::size_t indent = 0);

// The check of an option's value: `what` it takes in words ("a whole number from 1 to 16"),
// for the messages, and whether a value is one.
CLI::Validator Takes(std::string what, std::function<bool(const std::string&)> fits);
CLI::Validator WholeNumber(int low, int high);
CLI::Validator OneOf(std::vector<std::string> words);  // "a, b or c"
// Any value but the empty one: a file or a folder.
CLI::Validator AnyName(std::string what);

// The words "a, b or c".
std::string Alternatives(const std::vector<std::string>& words);

// -h, --help and -V, --version, as both programs have them: plain flags, which a program
// answers only once the rest of its command line has been read and found sound.
CLI::Option* AddHelpFlag(CLI::App& app);
CLI::Option* AddVersionFlag(CLI::App& app);

// --window and --terminal, for a program that shows `what` there.
struct ScreenFlags {
  CLI::Option* window;
  CLI::Option* terminal;
};
ScreenFlags AddScreenFlags(CLI::App& app, std::string_view what);

// Where a picture is shown when no flag says: the same for korvanel and bax view.
inline constexpr std::string_view kWhereShown =
    "in a window when there is a display, else in this terminal when standard input and "
    "output are one";

// The first of the given options on the command line that was parsed, or none.
const CLI::Option* FirstGiven(const CLI::App& app, std::initializer_list<const CLI::Option*> of);

// The error of two options that cannot be used together.
std::string NotTogether(std::string_view a, std::string_view b);

// CLI11's error in the programs' words: "--scale takes a whole number from 1 to 16, not
// '0'", "--dir is given twice; give it once", "unknown option --bogus".
std::string Explain(const CLI::ParseError& error, const CLI::App& app);

// The one line of a bad command line: "PROGRAM: PROBLEM; see PROGRAM --help" (`help` is
// what to run for the help, by default the program).
std::string BadCommandLine(std::string_view program, std::string_view problem,
                           std::string_view help = {});

}  // namespace korvanel::front
