/*
 * Finds a frontend's shared library on disk, looks up its entry point by name and calls that for a
 * new host. OpenScreenHost picks the frontend and goes through Open, Load and ModuleFolders; the
 * reason for a failure comes back up in one error string, while the Failure value tells which
 * choice came to nothing.
 */
#include "front/core/screen_host.hpp"

#include <dlfcn.h>

#include <vector>

namespace korvanel::front {

namespace {

namespace fs = std::filesystem;

struct Module {
  const char* file;
  const char* entry;
  const char* what;
};

constexpr Module kWindowModule{"korvanel-window.so", "korvanel_open_window", "the window"};
constexpr Module kTerminalModule{"korvanel-terminal.so", "korvanel_open_terminal",
                                 "the terminal frontend"};

// Where the modules are: beside the program (the build folder), then where an install puts
// them relative to its bin/ (whatever the prefix), then the configured place.
std::vector<fs::path> ModuleFolders() {
  std::vector<fs::path> folders;
  std::error_code ec;
  // The link names the running program whatever the current folder is; when it cannot be read,
  // only the configured folder is searched.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    folders.push_back(program.parent_path());
    folders.push_back((program.parent_path() / KORVANEL_MODULES_FROM_BIN).lexically_normal());
  }
  folders.emplace_back(KORVANEL_MODULE_DIR);
  return folders;
}

// Loads the module once for the life of the process (its hosts' code must outlive them).
OpenScreenFunction Load(const Module& module, std::string& error) {
  std::string tried;
  for (const fs::path& folder : ModuleFolders()) {
    const fs::path file = folder / module.file;
    std::error_code ec;
    // A folder without the file is just noted for the final message. The first file found decides:
    // if it does not load, the later folders are not tried.
    if (!fs::is_regular_file(file, ec)) {
      tried += (tried.empty() ? "" : ", ") + folder.string();
      continue;
    }
    // RTLD_NOW resolves the module's functions here, so a missing one is a reported failure rather
    // than a crash at its first call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      error = std::string("cannot load ") + module.what + " (" + file.string() +
              "): " + (why != nullptr ? why : "unknown reason");
      return nullptr;
    }
    void* entry = dlsym(handle, module.entry);
    if (entry == nullptr) {
      error = std::string("cannot load ") + module.what + ": " + file.string() + " has no " +
              module.entry;
      return nullptr;
    }
    return reinterpret_cast<OpenScreenFunction>(entry);
  }
  error = std::string("cannot find ") + module.what + " (" + module.file + " in " + tried + ")";
  return nullptr;
}

std::unique_ptr<ScreenHost> Open(const Module& module, const ScreenOptions& options,
                                 std::string& error) {
  const OpenScreenFunction open = Load(module, error);
  if (open == nullptr) return nullptr;
  // The raw pointer from the module is owned from here on; null gives an empty host.
  return std::unique_ptr<ScreenHost>(open(options, error));
}

}  // namespace

OpenedScreen OpenScreenHost(const ScreenOptions& options) {
  OpenedScreen opened;
  const bool have_terminal = HaveTerminal();
  Frontend frontend = options.frontend;
  if (frontend == Frontend::kWindow || (frontend == Frontend::kAuto && HaveDisplay())) {
    opened.host = Open(kWindowModule, options, opened.error);
    if (opened.host) {
      opened.frontend = Frontend::kWindow;
      return opened;
    }
    if (frontend == Frontend::kWindow || !have_terminal) {
      opened.failure = OpenedScreen::Failure::kWindow;
      return opened;
    }
  }
  // kAuto gets here without a display or after a window that failed, so the display is passed as
  // false.
  if (frontend == Frontend::kAuto) frontend = ChooseFrontend(false, have_terminal);
  if (frontend != Frontend::kTerminal) {
    opened.failure = OpenedScreen::Failure::kNowhere;
    return opened;
  }
  // After a fallback the window's reason is still in here and must not stand beside a terminal
  // that opened.
  opened.error.clear();
  opened.host = Open(kTerminalModule, options, opened.error);
  opened.frontend = Frontend::kTerminal;
  if (!opened.host) opened.failure = OpenedScreen::Failure::kTerminal;
  return opened;
}

}  // namespace korvanel::front
