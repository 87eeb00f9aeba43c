#include "front/core/run.hpp"

#include "pc/program_end.hpp"
#include "script/tutorial.hpp"

namespace korvanel::front {

TutorialEnd RunTutorial(pc::Host& host, const pc::PcConfig& config, const RunHooks& hooks) {
  pc::Pc machine(config, host);
  if (hooks.before_run) hooks.before_run(machine);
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
  return end;
}

}  // namespace korvanel::front
