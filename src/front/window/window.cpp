#include "front/window/window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "front/core/frame.hpp"
#include "pc/program_end.hpp"

namespace korvanel::front {

namespace {

// Room left on the desktop for the window's frame and title.
constexpr int kDecorationHeight = 48;

// The picture's shape as width:height.
void Shape(Aspect aspect, long& across, long& down) {
  if (aspect == Aspect::kSquare) {
    across = kFrameWidth;
    down = kFrameHeight;
  } else {
    across = 4;
    down = 3;
  }
}

}  // namespace

PictureRect FitPicture(int width, int height, Aspect aspect) {
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  if (aspect == Aspect::kStretch) return {0, 0, width, height};
  long across = 0, down = 0;
  Shape(aspect, across, down);
  int w = width, h = height;
  if (static_cast<long>(width) * down <= static_cast<long>(height) * across) {
    h = static_cast<int>((static_cast<long>(width) * down + across / 2) / across);
  } else {
    w = static_cast<int>((static_cast<long>(height) * across + down / 2) / down);
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

PictureRect BaseSize(Aspect aspect) {
  return {0, 0, kFrameWidth, aspect == Aspect::kSquare ? kFrameHeight : kFrameWidth * 3 / 4};
}

int FirstScale(int desktop_width, int desktop_height, Aspect aspect) {
  const PictureRect base = BaseSize(aspect);
  const int scale = std::min(desktop_width / base.w, (desktop_height - kDecorationHeight) / base.h);
  return std::max(1, scale);
}

std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::string& error) {
  // SDL would fall back to drawing nowhere when there is no display; choose its driver from
  // the environment unless the user did.
  const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driver_chosen) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland == nullptr || *wayland == '\0') {
      if (x11 == nullptr || *x11 == '\0') {
        error = "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    error = "cannot open a window: no display could be reached";
    SDL_Quit();
    return nullptr;
  }
  int scale = options.scale;
  if (scale == 0) {
    SDL_Rect usable{0, 0, kFrameWidth, kFrameWidth * 3 / 4 + kDecorationHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    scale = FirstScale(usable.w, usable.h, options.aspect);
  }
  const PictureRect base = BaseSize(options.aspect);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       base.w * scale, base.h * scale, flags);
  if (window == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  // Sharp pixels: nearest-neighbour scaling.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer == nullptr ? nullptr
                                             : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888,
                                                                 SDL_TEXTUREACCESS_STREAMING,
                                                                 kFrameWidth, kFrameHeight);
  if (texture == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kFrameWidth / 4, kFrameHeight / 4);
  // Keys only: no input method between the keyboard and the PC.
  SDL_StopTextInput();
  return std::unique_ptr<WindowHost>(new WindowHost(options, window, renderer, texture));
}

WindowHost::WindowHost(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer,
                       SDL_Texture* texture)
    : aspect_(options.aspect),
      window_(window),
      renderer_(renderer),
      texture_(texture),
      shots_(options.shots),
      pixels_(kFramePixels) {}

WindowHost::~WindowHost() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  Present(pc);
  bool gave = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) gave = Handle(pc, event) || gave;
  Present(pc);
  // A lone poll must not wait; a wait gives back as soon as the PC has a key event to see.
  if (kind == pc::IdleKind::kPoll || gave) return;
  // Block until the next event, or until a timed sleep is over.
  bool woken = false;
  if (const auto deadline = pc.SleepDeadline()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    woken = SDL_WaitEventTimeout(
                &event, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30))) != 0;
  } else {
    woken = SDL_WaitEvent(&event) != 0;
  }
  if (woken) {
    Handle(pc, event);
    while (SDL_PollEvent(&event)) Handle(pc, event);
    Present(pc);
  }
}

void WindowHost::KeyWaitBegins(pc::HostLink& pc) {
  Present(pc);
  shots_.WaitBegins(pc);
}

void WindowHost::ProgramEnds(pc::HostLink& pc, int) {
  Present(pc);
  shots_.ProgramEnds(pc);
}

bool WindowHost::Handle(pc::HostLink& pc, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw pc::ProgramEnd{kWindowClosedExitCode};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw pc::ProgramEnd{kWindowClosedExitCode};
        case SDL_WINDOWEVENT_FOCUS_LOST:
          keyboard_.Released();
          pc.ReleaseKeys();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          needs_draw_ = true;
          break;
        default:
          break;
      }
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& key = event.key.keysym;
      const WindowKeyboard::Keys keys = keyboard_.Key(
          key.scancode, key.sym, key.mod, event.type == SDL_KEYDOWN, event.key.repeat != 0);
      if (keys.switch_fullscreen) ToggleFullscreen();
      for (const pc::KeyEvent& e : keys.events) pc.Key(e);
      return !keys.events.empty();
    }
    default:
      return false;
  }
}

void WindowHost::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                    SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needs_draw_ = true;
}

void WindowHost::Present(pc::HostLink& pc) {
  const pc::ScreenView view = pc.Screen();
  const bool changed = shown_generation_ != view.generation;
  if (changed) {
    // In the renderers' own layout, so that SDL hands the pixels on without converting them.
    ConvertFrame(view, XrgbFrame(pixels_.data(), pixels_.size()));
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kFrameWidth * 4);
    shown_generation_ = view.generation;
    needs_draw_ = true;
  }
  if (!needs_draw_) return;
  Draw();
  needs_draw_ = false;
}

void WindowHost::Draw() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PictureRect fit = FitPicture(width, height, aspect_);
  const SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

}  // namespace korvanel::front
