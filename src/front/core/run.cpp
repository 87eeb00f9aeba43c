/*
 * Builds the PC on a StartHost, the run-time on that PC and the script on the run-time, calling a
 * hook between the steps, and turns a ProgramEnd thrown out of the script into the exit code.
 */
#include "front/core/run.hpp"

#include "front/core/start.hpp"
#include "pc/program_end.hpp"
#include "script/tutorial.hpp"

namespace korvanel::front {

TutorialEnd RunTutorial(pc::Host& host, const pc::PcConfig& config, const RunHooks& hooks,
                        int start_screen) {
  const bool from_start = start_screen <= 0;
  // With a later start screen the hook goes to StartHost, which calls it as the last unseen wait
  // is answered.
  StartHost start(host, from_start ? 0 : WaitsBeforeScreen(start_screen),
                  from_start ? nullptr : hooks.before_run);
  pc::Pc machine(config, start);
  start.Serve(machine);
  if (from_start && hooks.before_run) hooks.before_run(machine);
  runtime::Runtime rt(machine);
  if (hooks.runtime_made) hooks.runtime_made(rt);
  script::Tutorial tutorial(rt);
  TutorialEnd end;
  try {
    tutorial.Run();
  } catch (const pc::ProgramEnd& program_end) {
    end.exit_code = program_end.exit_code;
  }
  if (hooks.after_run) hooks.after_run(machine, rt);
  end.console = machine.console_transcript();
  end.failed_load = rt.failed_load();
  return end;
}

}  // namespace korvanel::front
