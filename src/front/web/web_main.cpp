// The tutorial in a browser: runs it on the emulated PC again and again, each run until its
// end or until the page starts it again (with the visitor's own picture, say), and answers
// the page's calls. The site's pictures are in the PC's directory before main starts; the
// visitor's own stand in for them under their names, as `korvanel --picture` does.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "front/core/run.hpp"
#include "front/core/tutorial_buffers.hpp"
#include "front/web/own_picture.hpp"
#include "front/web/web_host.hpp"
#include "pc/pc.hpp"

EM_JS(void, page_run_begins, (), { Module.page.runBegins(); });
EM_JS(void, page_run_ended, (int code, const char* console, const char* failed, const char* why), {
  Module.page.runEnded(code, UTF8ToString(console), UTF8ToString(failed), UTF8ToString(why));
});

namespace {

using namespace korvanel;

// The PC's current directory, where the page puts the site's pictures, and the folder of
// the visitor's own (both made by the page).
constexpr const char* kDirectory = "/pc";
constexpr const char* kOwnDirectory = "/own";

front::WebHost* live = nullptr;  // the host of the run in progress
bool restart = false;            // asked for between runs
pc::FileOverlay own_pictures;    // by the DOS names they stand in for

pc::PcConfig PageConfig() {
  pc::PcConfig config;
  config.directory = kDirectory;
  config.file_overlay = own_pictures;
  // The page's screen is the console, as a window's is: the report is shown on it.
  config.stdin_is_console = true;
  config.stdout_is_console = true;
  return config;
}

// The visitor's last own picture, for the page to read.
front::OwnPicture own;

// Written beside its place and renamed into it, so that the picture there stays whole
// until the new one is.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

int Accept(const image::TutorialBuffer& buffer) {
  if (!own.error.empty()) return 0;
  const std::string name(buffer.file);
  const std::string path = std::string(kOwnDirectory) + "/" + name;
  if (!WriteFile(path, own.file)) {
    own.error = "cannot put the picture in place of " + name;
    return 0;
  }
  own_pictures[name] = path;
  return 1;
}

const image::TutorialBuffer* BufferAt(int index) {
  const auto buffers = front::TutorialBuffers();
  if (index < 0 || static_cast<std::size_t>(index) >= buffers.size()) return nullptr;
  return &buffers[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" {

// Flags of a key event: bit 0 Ctrl, 1 Alt, 2 the system key, 3 NumLock, 4 CapsLock on.
EMSCRIPTEN_KEEPALIVE int korvanel_key(const char* code, const char* key, int flags, int down) {
  if (live == nullptr) return 0;
  front::BrowserModifiers mods;
  mods.ctrl = (flags & 1) != 0;
  mods.alt = (flags & 2) != 0;
  mods.meta = (flags & 4) != 0;
  mods.num_lock = (flags & 8) != 0;
  mods.caps_lock = (flags & 16) != 0;
  return live->Key(code, key, mods, down != 0) ? 1 : 0;
}

// A tap on the screen, or the on-screen ESC: one key pressed and released.
EMSCRIPTEN_KEEPALIVE void korvanel_press(const char* code, const char* key) {
  if (live != nullptr) live->PressAndRelease(code, key);
}

EMSCRIPTEN_KEEPALIVE void korvanel_focus_lost() {
  if (live != nullptr) live->FocusLost();
}

// Starts the run again: at once when one is going, else as soon as the page's last end has
// been shown.
EMSCRIPTEN_KEEPALIVE void korvanel_restart() {
  if (live != nullptr) {
    live->Stop();
  } else {
    restart = true;
    front::WakeProgram();
  }
}

// The tutorial's buffers, one a line: name, file, and where the picture is put, by tabs.
EMSCRIPTEN_KEEPALIVE const char* korvanel_buffers() {
  static std::string text;
  text.clear();
  for (const image::TutorialBuffer& b : front::TutorialBuffers())
    text += std::string(b.name) + "\t" + std::string(b.file) + "\t" + std::string(b.place) + "\n";
  return text.c_str();
}

// The visitor's picture for buffer `index`: width x height RGBA pixels (a PNG the page
// decoded as bax does; none for one too large to unpack) or, with a height of 0, the `width`
// bytes of any other file. Returns 1 when it fits and is in place for the next run;
// korvanel_own_text then says its DIM line, else why not.
EMSCRIPTEN_KEEPALIVE int korvanel_own_picture(const char* name, int index,
                                              const std::uint8_t* bytes, int width, int height) {
  const image::TutorialBuffer* buffer = BufferAt(index);
  if (buffer == nullptr) {
    own = {};
    own.error = "no such buffer";
    return 0;
  }
  if (height == 0)
    own = front::OwnPictureFromBsave(name, {bytes, static_cast<std::size_t>(width)}, *buffer);
  else
    own = front::OwnPictureFromRgba(
        name, width, height,
        bytes == nullptr
            ? std::span<const std::uint8_t>{}
            : std::span<const std::uint8_t>{bytes, static_cast<std::size_t>(width) *
                                                       static_cast<std::size_t>(height) * 4},
        *buffer);
  return Accept(*buffer);
}

EMSCRIPTEN_KEEPALIVE const char* korvanel_own_text() {
  return own.error.empty() ? own.dim_line.c_str() : own.error.c_str();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvanel_own_file() {
  return own.file.data();
}
EMSCRIPTEN_KEEPALIVE int korvanel_own_file_size() {
  return static_cast<int>(own.file.size());
}

}  // extern "C"

int main() {
  for (;;) {
    front::TutorialEnd result;
    bool stopped = false;
    {
      front::WebHost host;
      live = &host;
      page_run_begins();
      result = front::RunTutorial(host, PageConfig());
      stopped = host.stopped();
      live = nullptr;
    }
    if (stopped) continue;
    restart = false;
    const runtime::FailedLoad failed = result.failed_load.value_or(runtime::FailedLoad{});
    page_run_ended(result.exit_code, result.console.c_str(), failed.name.c_str(),
                   failed.why.c_str());
    // Nothing runs until the page starts the tutorial again.
    while (!restart) front::SleepUntilWoken();
  }
}
