#include "front/window/window.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "front/core/frame.hpp"
#include "pc/program_end.hpp"

namespace korvanel::front {

namespace {

// Room left on the desktop for the window's frame and title.
constexpr int kDecorationHeight = 48;

// How the window is drawn, from KORVANEL_WINDOW_DRAW.
enum class Drawing {
  kFirstWorking,  // unset: the window surface, else the renderer
  kSurface,
  kRenderer,
};

constexpr const char* kDrawingVariable = "KORVANEL_WINDOW_DRAW";

// An empty variable counts as unset, and the names must match exactly, so "Surface" is an error.
// Open calls this before SDL_Init, so a refusal leaves nothing to undo.
bool DrawingChosen(Drawing& drawing, std::string& error) {
  const char* value = std::getenv(kDrawingVariable);
  const std::string_view name = value != nullptr ? value : "";
  if (name.empty()) {
    drawing = Drawing::kFirstWorking;
  } else if (name == "surface") {
    drawing = Drawing::kSurface;
  } else if (name == "renderer") {
    drawing = Drawing::kRenderer;
  } else {
    error = std::string("cannot open a window: ") + kDrawingVariable + " is \"" +
            std::string(name) + "\"; it takes surface or renderer";
    return false;
  }
  return true;
}

// How a window surface's 32-bit pixels hold 8-bit channels; nothing for any other format.
std::optional<PixelPacking> PackingOf(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4 || format.palette != nullptr) return std::nullopt;
  // The mask must be exactly eight bits at its shift: 0xFF0000 at 16 passes, a ten-bit channel's
  // 0x3FF00000 at 20 does not, as 0xFF << 20 is 0x0FF00000. The limit of 24 keeps all eight bits
  // inside the word.
  auto whole_byte = [](Uint32 mask, Uint8 shift) { return shift <= 24 && mask == 0xFFu << shift; };
  if (!whole_byte(format.Rmask, format.Rshift) || !whole_byte(format.Gmask, format.Gshift) ||
      !whole_byte(format.Bmask, format.Bshift))
    return std::nullopt;
  return PixelPacking{format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

PictureOutput OutputOf(SDL_Surface& surface, PixelPacking packing) {
  return {static_cast<std::byte*>(surface.pixels), surface.w, surface.h, surface.pitch, packing};
}

}  // namespace

PictureRect BaseSize(Aspect aspect) {
  return {0, 0, kFrameWidth, aspect == Aspect::kSquare ? kFrameHeight : kFrameWidth * 3 / 4};
}

// Both quotients round down and the smaller one wins. For 4:3 on 1920x1040: 1920 / 640 = 3, (1040
// - 48) / 480 = 2, so the scale is 2. A desktop too small even for scale 1 gives 0 or less, which
// the last line raises to 1.
int FirstScale(int desktop_width, int desktop_height, Aspect aspect) {
  const PictureRect base = BaseSize(aspect);
  const int scale = std::min(desktop_width / base.w, (desktop_height - kDecorationHeight) / base.h);
  return std::max(1, scale);
}

// Each failure after SDL_Init undoes what was made so far in reverse order and ends with SDL_Quit.
// The error text is taken first, since later SDL calls may replace it.
std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::string& error) {
  Drawing drawing = Drawing::kFirstWorking;
  if (!DrawingChosen(drawing, error)) return nullptr;
  // SDL would fall back to drawing nowhere when there is no display; choose its driver from
  // the environment unless the user did.
  const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  // SDL_VIDEODRIVER counts as the user's choice even when it is empty. With only DISPLAY set, x11
  // is named outright; with WAYLAND_DISPLAY set, the pick is left to SDL.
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
  // SDL_Init can succeed with a driver that shows nothing. That is an error only when the user did
  // not ask for such a driver.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    error = "cannot open a window: no display could be reached";
    SDL_Quit();
    return nullptr;
  }
  const PictureRect base = BaseSize(options.aspect);
  int scale = options.scale;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0)
    usable = {0, 0, 0, 0};
  const int fits = usable.w > 0 ? FirstScale(usable.w, usable.h, options.aspect) : 1;
  // With no known display size, 0 becomes scale 1 and an explicit scale is taken unchecked. On a
  // usable 1920x1040, asking for 3 in 4:3 would need 1920x1440, so the window opens at 2.
  if (scale == 0) {
    scale = fits;
  } else if (usable.w > 0 && scale > fits) {
    // A first size off the display's edge is no use: the largest scale that is on it.
    std::fprintf(stderr,
                 "%s: --scale %d makes a %dx%d window, larger than the display's usable %dx%d; "
                 "opening it at --scale %d (%dx%d)\n",
                 program_invocation_short_name, scale, base.w * scale, base.h * scale, usable.w,
                 usable.h, fits, base.w * fits, base.h * fits);
    scale = fits;
  }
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
  // SDL does not allow a window surface and a renderer on the same window, so the surface is not
  // even asked for when the renderer was chosen. If it fails without having been demanded, the
  // renderer below takes over.
  bool on_surface = false;
  if (drawing != Drawing::kRenderer) {
    // The window surface as the windowing system has it (on X11 through shared memory), not
    // the streaming texture of a renderer that SDL would put behind it by default.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    on_surface = SDL_GetWindowSurface(window) != nullptr;
    if (!on_surface && drawing == Drawing::kSurface) {
      error = std::string("cannot draw in the window's surface (") + kDrawingVariable +
              "=surface): " + SDL_GetError();
      SDL_DestroyWindow(window);
      SDL_Quit();
      return nullptr;
    }
  }
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  if (!on_surface) {
    // Sharp pixels: nearest-neighbour scaling.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer != nullptr)
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kFrameWidth, kFrameHeight);
    // A missing renderer leaves the texture null too, so one check covers both failures.
    if (texture == nullptr) {
      error = std::string("cannot draw in the window: ") + SDL_GetError();
      if (renderer != nullptr) SDL_DestroyRenderer(renderer);
      SDL_DestroyWindow(window);
      SDL_Quit();
      return nullptr;
    }
  }
  SDL_SetWindowMinimumSize(window, kFrameWidth / 4, kFrameHeight / 4);
  // Keys only: no input method between the keyboard and the PC.
  SDL_StopTextInput();
  // On the window surface, renderer and texture are still null here; Present tells the two ways of
  // drawing apart by that.
  return std::unique_ptr<WindowHost>(new WindowHost(options, window, renderer, texture));
}

WindowHost::WindowHost(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer,
                       SDL_Texture* texture)
    : aspect_(options.aspect),
      window_(window),
      renderer_(renderer),
      texture_(texture),
      shots_(options.shots),
      pixels_(kFramePixels),
      incoming_(kFramePixels) {}

// The texture goes before its renderer and the renderer before its window. SDL_FreeSurface accepts
// a null staging_; the window surface belongs to the window and must not be freed here.
WindowHost::~WindowHost() {
  SDL_FreeSurface(staging_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  Present(pc);
  // Handle stands before gave in the || below, so that it runs for each event even after one has
  // given a key.
  bool gave = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) gave = Handle(pc, event) || gave;
  Present(pc);
  // A lone poll must not wait; a wait gives back as soon as the PC has a key event to see.
  if (kind == pc::IdleKind::kPoll || gave) return;
  // Block until the next event, or until a timed sleep is over.
  bool woken = false;
  // Rounding up keeps a remainder of 0.3 ms from becoming a wait of 0, which would return at once
  // and spin until the deadline. The lower clamp matters as well: a deadline just past could give
  // -1, which SDL takes as waiting without end.
  if (const auto deadline = pc.SleepDeadline()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    woken = SDL_WaitEventTimeout(
                &event, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30))) != 0;
  } else {
    woken = SDL_WaitEvent(&event) != 0;
  }
  // After a timeout there is no event to handle. Otherwise the rest of the queue is emptied first,
  // so a burst of events costs one Present.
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

// Closing the window throws out through Idle, leaving later events unhandled. A key that yields no
// PC event, such as an Alt held back by keyboard_, returns false, so Idle goes on to wait.
bool WindowHost::Handle(pc::HostLink& pc, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw pc::ProgramEnd{kWindowClosedExitCode};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw pc::ProgramEnd{kWindowClosedExitCode};
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys let go while another window has the keyboard may never be reported here. Both
          // sides must forget them together, or a Ctrl could stay down on the PC; a late key-up
          // then finds nothing held and sends nothing.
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
  // SDL_WINDOW_FULLSCREEN_DESKTOP is more than one bit and contains SDL_WINDOW_FULLSCREEN, hence
  // the comparison with the whole value.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                    SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needs_draw_ = true;
}

// Forgetting the generation makes the next Present rebuild the picture even if the PC's screen has
// not changed. Nothing is drawn until then; an empty frame brings the PC's screen back.
void WindowHost::ShowFrame(std::optional<ConstRgbFrame> frame) {
  frame_ = frame;
  shown_generation_.reset();
}

// With the same generation and no needs_draw_ this does no drawing, so Idle can call it freely.
void WindowHost::Present(pc::HostLink& pc) {
  const pc::ScreenView view = pc.Screen();
  std::vector<PictureRect> changed;
  if (shown_generation_ != view.generation) {
    // In the window surface's usual layout (and the renderer's), so that neither converts.
    if (frame_) {
      // Three bytes make one word: 12h, 34h, 56h become 00123456h.
      for (std::size_t i = 0; i < kFramePixels; ++i)
        incoming_[i] = static_cast<std::uint32_t>((*frame_)[3 * i]) << 16 |
                       static_cast<std::uint32_t>((*frame_)[3 * i + 1]) << 8 | (*frame_)[3 * i + 2];
    } else {
      ConvertFrame(view, XrgbFrame(incoming_.data(), incoming_.size()));
    }
    shown_generation_ = view.generation;
    if (renderer_ == nullptr) {
      // The comparison needs the last frame still in pixels_, so it comes before the swap.
      changed = ChangedParts(ConstXrgbFrame(pixels_.data(), pixels_.size()),
                             ConstXrgbFrame(incoming_.data(), incoming_.size()));
    } else {
      SDL_UpdateTexture(texture_, nullptr, incoming_.data(), kFrameWidth * 4);
      needs_draw_ = true;
    }
    // DrawOnSurface reads pixels_, so the new frame must be there before drawing. The old one is
    // left in incoming_ and is overwritten whole next time, without a new allocation.
    pixels_.swap(incoming_);
  }
  if (renderer_ != nullptr) {
    if (needs_draw_) DrawWithRenderer();
    // Only the renderer's mark is cleared here; DrawOnSurface can fail and settles needs_draw_
    // itself.
    needs_draw_ = false;
  } else if (needs_draw_ || !changed.empty()) {
    DrawOnSurface(changed);
  }
}

// The size is asked for in output pixels, which on a HiDPI display differ from the window's units.
// Everything is redrawn each time, because a presented back buffer cannot be relied on to keep its
// contents; the clear also blackens what the picture does not cover.
void WindowHost::DrawWithRenderer() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PictureRect fit = FitPicture(width, height, aspect_);
  const SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void WindowHost::DrawOnSurface(const std::vector<PictureRect>& changed) {
  // A resize or a change to or from fullscreen leaves SDL a new surface, in pixels (HiDPI
  // included); getting it again is all it takes. Whatever fails is tried again, whole, at
  // the next frame or event.
  const bool whole = needs_draw_;
  // Set ahead of the work, so that each early return below leaves the window marked for another
  // try.
  needs_draw_ = true;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  // A surface SDL has just made holds nothing of ours: it is drawn whole, then marked.
  const bool fresh = surface->userdata != this;
  // The mark comes off until the pixels are complete. If a step fails in between, the next call
  // finds the surface unmarked and draws it whole, which is needed because the changed parts of
  // this frame are not kept.
  surface->userdata = nullptr;
  const std::optional<PixelPacking> packing = PackingOf(*surface->format);
  if (!packing && (staging_ == nullptr || staging_->w != surface->w || staging_->h != surface->h)) {
    SDL_FreeSurface(staging_);
    staging_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (staging_ == nullptr) return;
    SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
  }
  const PictureOutput out =
      packing ? OutputOf(*surface, *packing) : OutputOf(*staging_, PixelPacking{});
  const PictureRect fit = FitPicture(out.width, out.height, aspect_);
  std::vector<SDL_Rect> rects;
  // A new surface is filled to its edges, borders included. Otherwise the changed parts are mapped
  // from frame to output pixels, and those that come to nothing are dropped, so rects may end up
  // empty.
  if (fresh) {
    rects.push_back({0, 0, out.width, out.height});
  } else {
    for (const PictureRect& part : changed) {
      const PictureRect area = ShownArea(part, fit);
      if (area.w > 0 && area.h > 0) rects.push_back({area.x, area.y, area.w, area.h});
    }
  }
  const ConstXrgbFrame frame(pixels_.data(), pixels_.size());
  const bool lock = packing && SDL_MUSTLOCK(surface);
  if (lock && SDL_LockSurface(surface) != 0) return;
  for (const SDL_Rect& r : rects) DrawPicture(frame, fit, {r.x, r.y, r.w, r.h}, out);
  if (lock) SDL_UnlockSurface(surface);
  if (!packing) {
    for (const SDL_Rect& r : rects) {
      // SDL_BlitSurface writes the clipped area back into its target rectangle; copies keep rects
      // intact for the update below.
      SDL_Rect from = r, to = r;
      if (SDL_BlitSurface(staging_, &from, surface, &to) != 0) return;
    }
  }
  surface->userdata = this;
  // An exposed window is sent whole even if no pixel changed, without scaling the picture again.
  // If sending fails, needs_draw_ stays set and the next call sends the whole surface.
  if (whole || fresh) {
    needs_draw_ = SDL_UpdateWindowSurface(window_) != 0;
  } else if (!rects.empty()) {
    needs_draw_ =
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0;
  } else {
    needs_draw_ = false;
  }
}

}  // namespace korvanel::front
