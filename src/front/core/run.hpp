// The one way to run the tutorial: the PC on, its run-time and the script made, the script
// run from the notice to its end, and that end turned into an exit code.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pc/host.hpp"
#include "pc/pc.hpp"
#include "runtime/runtime.hpp"

namespace korvanel::front {

struct TutorialEnd {
  int exit_code = 0;
  std::string console;                             // everything the program wrote to its console
  std::optional<runtime::FailedLoad> failed_load;  // the image file that ended the run
};

struct RunHooks {
  // Once the PC is on, before the run-time takes it over: keys typed ahead go in here.
  std::function<void(pc::Pc&)> before_run;
  // Once the run-time is made, before the script's first statement.
  std::function<void(runtime::Runtime&)> runtime_made;
  // After the end, while the PC still holds the screen as the program left it.
  std::function<void(pc::Pc&, runtime::Runtime&)> after_run;
};

// `start_screen` (0 to 7, --start) is the screen the user sees first; the screens before it
// run unseen, a key given for each of their waits, and keys typed ahead (before_run) go in
// as the last of those is answered.
TutorialEnd RunTutorial(pc::Host& host, const pc::PcConfig& config, const RunHooks& hooks = {},
                        int start_screen = 0);

}  // namespace korvanel::front
