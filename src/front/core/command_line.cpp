/*
 * Puts shared help and error wording on top of CLI11. An app is prepared first, then its options
 * are added with validators built by Takes, and SetHelp installs a formatter that lays out usage,
 * option groups and commands with Wrapped. When parsing throws, Explain turns the exception into a
 * short sentence and BadCommandLine frames it with the program's name. The two halves meet in the
 * validator name "takes": the description stored under it when an option is set up is what Explain
 * later looks up for its message.
 */
#include "front/core/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <sstream>

namespace korvanel::front {

namespace {

// A value as an error quotes it: a very long one is cut, so that the line stays a line.
std::string Quoted(std::string_view value) {
  // A value of 60 characters is quoted whole; one of 61 shows its first 60, then "...' (61
  // characters)".
  constexpr std::size_t kLongest = 60;
  if (value.size() <= kLongest) return "'" + std::string(value) + "'";
  return "'" + std::string(value.substr(0, kLongest)) + "...' (" + std::to_string(value.size()) +
         " characters)";
}

// "-h, --help N": the short names first, then the long ones, then the value's name.
std::string OptionName(const CLI::Option& option) {
  std::string name;
  for (const std::string& s : option.get_snames()) name += (name.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames()) name += (name.empty() ? "--" : ", --") + l;
  if (!option.get_option_text().empty()) name += " " + option.get_option_text();
  return name;
}

// One entry of a list: the name, then its description from the description column on (on a
// line of its own where the name reaches the column).
std::string Entry(const std::string& name, const std::string& description) {
  std::string line = "  " + name;
  // At least one space must separate name and description. With the column at 20, a 17-character
  // name makes a line of 19 and still fits with one space; an 18-character name fills all 20, so
  // the description moves to the next line.
  if (line.size() + 1 > kHelpColumn) {
    line += "\n";
    line.append(kHelpColumn, ' ');
  } else {
    line.append(kHelpColumn - line.size(), ' ');
  }
  return line + Wrapped(description, kHelpWidth, kHelpColumn) + "\n";
}

// Empty text stays empty, so a missing usage adds no blank line to the help.
std::string WithLineEnd(std::string text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

class HelpFormatter final : public CLI::FormatterBase {
 public:
  explicit HelpFormatter(HelpText text) : text_(std::move(text)) {}

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string out = WithLineEnd(text_.usage);
    if (!text_.about.empty()) out += "\n" + Wrapped(text_.about) + "\n";
    for (const std::string& group : app->get_groups()) {
      const std::vector<const CLI::Option*> options =
          app->get_options([&group](const CLI::Option* option) {
            return option->get_group() == group && option->nonpositional();
          });
      // Positional arguments are filtered out above, so a group that holds nothing else gets no
      // heading.
      if (options.empty()) continue;
      // The app's own groups drive the loop and the HelpText only decorates them: a HelpGroup
      // whose name matches no group of the app prints nothing, and a group without a HelpGroup
      // gets its name and a colon as heading.
      const auto known = std::find_if(text_.groups.begin(), text_.groups.end(),
                                      [&group](const HelpGroup& g) { return g.name == group; });
      const bool told = known != text_.groups.end();
      out += "\n" + Wrapped(told && !known->heading.empty() ? known->heading : group + ":") + "\n";
      for (const CLI::Option* option : options)
        out += Entry(OptionName(*option), option->get_description());
      if (told && !known->note.empty()) out += "  " + Wrapped(known->note, kHelpWidth, 2) + "\n";
    }
    // The empty filter makes CLI11 return all subcommands; the overload without an argument would
    // return just those parsed, usually none when help is printed.
    const std::vector<const CLI::App*> commands = app->get_subcommands({});
    if (!commands.empty()) {
      out += "\nCommands:\n";
      for (const CLI::App* command : commands)
        out += Entry(command->get_name(), command->get_description());
    }
    if (!text_.footer.empty()) out += "\n" + WithLineEnd(text_.footer);
    return out;
  }

 private:
  HelpText text_;
};

// The option an error of CLI11's is about: its messages begin with the option's name and a
// colon (a flag given a value: with its name without dashes and a space). The longest name
// that fits, so that --shots-aspect is not taken for --shots; of the program and the command
// given, as other commands may have options of the same name.
const CLI::Option* OptionOf(const CLI::App& app, const std::string& message) {
  const CLI::Option* found = nullptr;
  std::size_t found_length = 0;
  const auto fits = [&](const CLI::Option* option, const std::string& start) {
    if (start.size() > found_length && message.starts_with(start)) {
      found = option;
      found_length = start.size();
    }
  };
  // A worklist that grows while it is walked: parsed subcommands are appended, then theirs in
  // turn. It is indexed because push_back may reallocate and invalidate iterators.
  std::vector<const CLI::App*> apps{&app};
  for (std::size_t i = 0; i < apps.size(); ++i) {
    for (const CLI::App* sub : apps[i]->get_subcommands({}))
      if (sub->parsed()) apps.push_back(sub);
    for (const CLI::Option* option : apps[i]->get_options()) {
      fits(option, option->get_name() + ":");
      if (option->get_expected_max() == 0)
        for (const std::string& name : option->get_lnames()) fits(option, name + " ");
    }
  }
  return found;
}

// Returns the words given to Takes, or empty text when the option has no validator of that name,
// which CLI11 reports by throwing OptionNotFound.
std::string TakesOf(const CLI::Option& option) {
  // get_validator is not const, though it changes nothing.
  auto& any = const_cast<CLI::Option&>(option);
  try {
    if (const CLI::Validator* takes = any.get_validator("takes")) return takes->get_description();
  } catch (const CLI::OptionNotFound&) {
  }
  return {};
}

// The whole text must be the number: "12x" stops before the end, while "", " 5" and "+5" fail at
// the start. A number too large for int gives an error code rather than a wrapped value. Both
// bounds are inclusive.
bool IsWholeNumber(const std::string& value, int low, int high) {
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  return ec == std::errc() && end == value.data() + value.size() && n >= low && n <= high;
}

}  // namespace

// Call this before adding flags, since CLI11 copies the option defaults into an option at the
// moment it is added.
void PrepareCommandLine(CLI::App& app) {
  app.set_help_flag();
  app.option_defaults()->disable_flag_override();
}

void SetHelp(CLI::App& app, HelpText text) {
  app.formatter(std::make_shared<HelpFormatter>(std::move(text)));
}

std::string Wrapped(std::string_view text, std::size_t width, std::size_t indent) {
  std::string out;
  // The first line is counted from `indent` but gets no spaces written, because the caller has
  // already printed up to that column.
  std::size_t column = indent;
  bool line_start = true;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::istringstream words{std::string(text.substr(at, end - at))};
    for (std::string word; words >> word;) {
      // The 1 is the space before the word: at column 85 with width 90, a word of 4 still fits and
      // one of 5 wraps. A word longer than the whole line is not cut; at a line's start it is
      // written whatever its length.
      if (!line_start && column + 1 + word.size() > width) {
        out += "\n" + std::string(indent, ' ');
        column = indent;
        line_start = true;
      }
      if (!line_start) {
        out += ' ';
        ++column;
      }
      out += word;
      column += word.size();
      line_start = false;
    }
    // Leaves before a break is written for the last piece. A text ending in a line break still
    // gets one more, empty piece, so that break is kept.
    if (end == text.size()) break;
    out += "\n" + std::string(indent, ' ');
    column = indent;
    line_start = true;
    at = end + 1;
  }
  return out;
}

// CLI11 takes an empty result as success and other text as the error. The "not '0'" form is
// written to follow "takes ..., " in Explain. An empty `fits` accepts every value.
CLI::Validator Takes(std::string what, std::function<bool(const std::string&)> fits) {
  return CLI::Validator(
      [fits = std::move(fits)](std::string& value) {
        return !fits || fits(value) ? std::string() : "not " + Quoted(value);
      },
      std::move(what), "takes");
}

CLI::Validator WholeNumber(int low, int high) {
  return Takes("a whole number from " + std::to_string(low) + " to " + std::to_string(high),
               [low, high](const std::string& value) { return IsWholeNumber(value, low, high); });
}

CLI::Validator OneOf(std::vector<std::string> words) {
  // Built in its own statement before `words` is moved into the lambda; within one call the move
  // could come first and leave the description empty.
  std::string what = Alternatives(words);
  return Takes(std::move(what), [words = std::move(words)](const std::string& value) {
    return std::find(words.begin(), words.end(), value) != words.end();
  });
}

CLI::Validator AnyName(std::string what) {
  return Takes(std::move(what), [](const std::string& value) { return !value.empty(); });
}

// Two words give "a or b", one word stands alone, and an empty list gives empty text.
std::string Alternatives(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i)
    out += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return out;
}

CLI::Option* AddHelpFlag(CLI::App& app) {
  return app.add_flag("-h,--help")->description("this text");
}

CLI::Option* AddVersionFlag(CLI::App& app) {
  return app.add_flag("-V,--version")->description("the version");
}

ScreenFlags AddScreenFlags(CLI::App& app, std::string_view what) {
  // Filled by position, so the order here must match ScreenFlags: window, then terminal. The app
  // owns both options, so the pointers last no longer than it does.
  return {
      app.add_flag("--window")->description("show " + std::string(what) + " in a window"),
      app.add_flag("--terminal")->description("show " + std::string(what) + " in this terminal")};
}

const CLI::Option* FirstGiven(const CLI::App& app, std::initializer_list<const CLI::Option*> of) {
  for (const CLI::Option* given : app.parse_order())
    if (std::find(of.begin(), of.end(), given) != of.end()) return given;
  return nullptr;
}

std::string NotTogether(std::string_view a, std::string_view b) {
  return std::string(a) + " and " + std::string(b) + " cannot be used together";
}

// The cases go from specific to general: leftover words, an error tied to no option (CLI11's text
// unchanged), repetition, a value after a flag, a refused value, and last a missing or otherwise
// unusable one.
std::string Explain(const CLI::ParseError& error, const CLI::App& app) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::vector<std::string> extra = app.remaining(true);
    if (!extra.empty()) {
      const std::string& word = extra.front();
      // A lone "-" or "--" counts as a word, not an option. The value is cut off, so "--bogus=3"
      // is reported as "--bogus".
      if (word.size() > 1 && word[0] == '-' && word != "--")
        return "unknown option " + word.substr(0, word.find('='));
      return "unexpected word " + Quoted(word);
    }
  }
  const std::string message = error.what();
  const CLI::Option* option = OptionOf(app, message);
  if (option == nullptr) return message;
  const std::string name = option->get_name();
  const bool mismatch = dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr;
  // Tested before the flag and value cases, as the count shows that repetition is the trouble and
  // "takes a value" would mislead.
  if (mismatch && option->count() > 1)
    return name + " is given " + (option->count() == 2 ? "twice" : "more than once") +
           "; give it once";
  if (option->get_expected_max() == 0) return name + " takes no value";
  const std::string takes = TakesOf(*option);
  const std::string what = name + " takes " + (takes.empty() ? "a value" : takes);
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    // Drops the name and its colon: "--scale: not '0'" loses 8 characters, then the space, leaving
    // "not '0'". The cut stays within the message because flags, which OptionOf may match without
    // a colon, have returned above.
    const std::string said = message.substr(name.size() + 1);
    const std::size_t start = said.find_first_not_of(' ');
    return what + ", " + (start == std::string::npos ? said : said.substr(start));
  }
  return what;
}

// No line end is added, so the caller supplies it. With an empty `help` the result reads
// "korvanel: unknown option --bogus; see korvanel --help".
std::string BadCommandLine(std::string_view program, std::string_view problem,
                           std::string_view help) {
  return std::string(program) + ": " + std::string(problem) + "; see " +
         std::string(help.empty() ? program : help) + " --help";
}

}  // namespace korvanel::front
