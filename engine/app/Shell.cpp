#include "engine/app/Shell.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/app/Haptics.h"
#include "engine/app/Gamepads.h"
#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"

namespace eng {
namespace {
constexpr const char* kTag = "Shell";

// The caller says it (one line); the log hears of it only when nobody asked for the message.
void SetError(std::string* error, std::string message) {
    if (!error) {
        Log::Error(kTag, message);
        return;
    }
    Log::Info(kTag, message);
    *error = std::move(message);
}

/// Decides when the screenshot is taken and writes it.
class Screenshot {
public:
    explicit Screenshot(const ShellDef& def) : m_Def(def) {}
    [[nodiscard]] bool Wanted() const { return !m_Def.screenshot.empty() && !m_Done; }
    [[nodiscard]] bool Due(int framesRun, double seconds) const {
        if (!Wanted()) return false;
        if (m_Def.after >= 0) return seconds + 1e-6 >= m_Def.after;
        if (m_Def.frames > 0) return framesRun >= m_Def.frames;
        return true;
    }
    /// Writes the PNG; false with `error` set when it cannot.
    bool Take(Scene& scene, int width, int height, std::string* error) {
        m_Done = true;
        if (RenderToPng(scene, width, height, m_Def.screenshot)) {
            Log::Info(kTag, StrFormat("screenshot written to {0}", m_Def.screenshot));
            return true;
        }
        SetError(error, StrFormat("cannot write the screenshot {0}", m_Def.screenshot));
        return false;
    }

private:
    const ShellDef& m_Def;
    bool m_Done = false;
};

int RunHeadless(Runtime& runtime, const ShellDef& def, std::string* error) {
    Screen::SetSize(def.width, def.height);
    EventSystem events;
    runtime.AddSystem(&events);
    Screenshot shot(def);
    const float dt = def.headlessFrameTime > 0 ? def.headlessFrameTime : Runtime::kTickSeconds;
    double seconds = 0;
    bool shotFailed = false;
    for (int frame = 1;; ++frame) {
        runtime.Advance(dt);
        seconds += dt;
        if (shot.Due(frame, seconds)) {
            shotFailed = !shot.Take(runtime.GetScene(), Screen::width(), Screen::height(), error);
            break;
        }
        if (runtime.QuitRequested() || (def.frames >= 0 && frame >= def.frames)) break;
    }
    // A run that stopped before its moment still leaves its picture.
    if (shot.Wanted()) shotFailed = !shot.Take(runtime.GetScene(), Screen::width(), Screen::height(), error);
    runtime.RemoveSystem(&events);
    return shotFailed ? 1 : runtime.ExitCode();
}

Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: return Key::Return;
        case SDLK_KP_ENTER: return Key::KeypadEnter;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Escape;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_TAB: return Key::Tab;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        case SDLK_LGUI: return Key::LeftCommand;
        case SDLK_RGUI: return Key::RightCommand;
        default: return Key::Unknown;
    }
}

#ifdef __EMSCRIPTEN__
// The browser's clipboard. Writing goes to the system clipboard (the page may be refused, then the
// text stays ours); reading from it is asynchronous and needs the player's consent, so what the
// game pastes is the last text the player pasted into the page (the page keeps it) or the game
// copied.
EM_JS(void, BrowserSetClipboard, (const char* text), {
    const value = UTF8ToString(text);
    Module.pomeladeClipboard = value;
    if (navigator.clipboard && navigator.clipboard.writeText)
        navigator.clipboard.writeText(value).catch(function(e) { console.warn("clipboard: " + e); });
});
// Phones open their keyboard only for a focused text element, which a canvas is not: while the
// game edits text, an invisible input of the page (web/pre.js) lies over the field and takes the
// focus; what is typed there comes back through pomelade_text_input below.
EM_JS(void, BrowserStartTextInput, (int x, int y, int w, int h), {
    if (Module.pomeladeText) Module.pomeladeText.start(x, y, w, h);
});
EM_JS(void, BrowserStopTextInput, (), {
    if (Module.pomeladeText) Module.pomeladeText.stop();
});
EM_JS(char*, BrowserClipboardText, (), {
    const value = Module.pomeladeClipboard || "";
    const size = lengthBytesUTF8(value) + 1;
    const out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
}  // namespace
}  // namespace eng

/// What the page's text input hands over: kind 0 typed text, 1 the composition in progress (`text`
/// with the cursor at its end), 2 a Backspace, 3 a Return (keys a phone's keyboard sends without a
/// key code SDL could map).
extern "C" EMSCRIPTEN_KEEPALIVE void pomelade_text_input(int kind, const char* text) {
    using eng::Input;
    const std::string value = text ? text : "";
    switch (kind) {
        case 0: if (!value.empty()) Input::QueueText(value); break;
        case 1: {
            int codePoints = 0;
            for (const char c : value) codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            Input::QueueComposition(value, codePoints);
            break;
        }
        case 2: Input::QueueKey(eng::Key::Backspace, true); Input::QueueKey(eng::Key::Backspace, false); break;
        case 3: Input::QueueKey(eng::Key::Return, true); Input::QueueKey(eng::Key::Return, false); break;
        default: break;
    }
}

namespace eng {
namespace {
#endif

/// Window points to screen pixels (origin bottom-left, y up), HiDPI included.
struct Mapping {
    float sx = 1, sy = 1;
    int drawW = 1, drawH = 1;
    void Update(SDL_Window* window, const Renderer& renderer) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        drawW = std::max(1, renderer.OutputWidth());
        drawH = std::max(1, renderer.OutputHeight());
        sx = static_cast<float>(drawW) / std::max(1, ww);
        sy = static_cast<float>(drawH) / std::max(1, wh);
    }
    [[nodiscard]] Vec2 FromWindow(float x, float y) const { return {x * sx, drawH - y * sy}; }
    [[nodiscard]] Vec2 FromTouch(float nx, float ny) const { return {nx * drawW, drawH - ny * drawH}; }
};

// When the program started, near enough: static initialisation, before main.
const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();
double SecondsSinceStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_programStart).count();
}

class WindowShell {
public:
    int Run(Runtime& runtime, const ShellDef& def, std::string* error) {
#if defined(__linux__) && !defined(__ANDROID__)
        // With neither X11 nor Wayland named, the window systems' libraries only add noise.
        auto set = [](const char* name) { const char* v = SDL_getenv(name); return v && *v; };
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
            SetError(error, "no display to open a window on; use --headless to run without one");
            return 1;
        }
#endif
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            SetError(error, StrFormat("no display to open a window on ({0}); use --headless to run without one",
                                      SDL_GetError()));
            return 1;
        }
        // Without a display SDL may settle on a driver that shows nothing; only take one of those
        // when it was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy" ||
                       std::string_view(driver) == "evdev") &&
            !(asked && *asked)) {
            SetError(error, "no display to open a window on; use --headless to run without one");
            Shutdown();
            return 1;
        }
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        int width = def.width, height = def.height;
#ifdef __EMSCRIPTEN__
        // The canvas fills the tab; SDL follows the tab's size from then on (the window is resizable).
        width = EM_ASM_INT({ return window.innerWidth; });
        height = EM_ASM_INT({ return window.innerHeight; });
#endif
        m_Window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(1, width), std::max(1, height),
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                        (def.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
        if (!m_Window) {
            SetError(error, StrFormat("no display to open a window on ({0}); use --headless to run without one",
                                      SDL_GetError()));
            Shutdown();
            return 1;
        }
        m_Renderer = Renderer::CreateForWindow(m_Window, def.vsync);
        if (!m_Renderer) {
            SetError(error, StrFormat("cannot draw in the window ({0}); use --headless to run without one", SDL_GetError()));
            Shutdown();
            return 1;
        }
        m_Renderer->SetReleasePixelsAfterUpload(true);
        m_Renderer->SetFitTexturesToOutput(Screen::kArtWidth, Screen::kArtHeight);
        SDL_StopTextInput();  // on by default on desktops; an input field turns it on
        m_Pads.Open();
        InstallPlatform();
        m_WindowedW = std::max(1, def.width);
        m_WindowedH = std::max(1, def.height);
        m_Fullscreen = def.fullscreen;
        InstallRumble();
        // After SDL's other parts are up: a device opened on another thread then starts SDL's
        // audio while nothing else here starts a part of SDL.
        if (def.onWindowOpen) def.onWindowOpen();

        // Members, not locals: in the browser this frame is gone once the loop below takes over.
        m_Events = std::make_unique<EventSystem>();
        m_Render = std::make_unique<RenderSystem>(*m_Renderer);
        m_Shot = std::make_unique<Screenshot>(def);
        EventSystem& events = *m_Events;
        RenderSystem& render = *m_Render;
        Screenshot& shot = *m_Shot;
        runtime.AddSystem(&events);
        runtime.AddSystem(&render);
        m_Runtime = &runtime;
        m_Def = &def;
        m_Error = error;
        m_Frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        m_Last = SDL_GetPerformanceCounter();
#ifdef __EMSCRIPTEN__
        // The browser calls every frame (on its display's refresh) and nothing here may block it:
        // this call does not return (it unwinds to the browser; the caller's frame stays, ours
        // does not), and what the loop below does after its last frame is left to the page (a
        // closed tab takes everything with it).
        emscripten_set_main_loop_arg([](void* shell) { static_cast<WindowShell*>(shell)->BrowserFrame(); }, this, 0, 1);
#endif
        // POMELADE_FRAME_JITTER_MS=N stretches each frame by 0 to N ms at random, to show that play
        // does not depend on frame times (the replays are checked that way).
        const char* jitterText = std::getenv("POMELADE_FRAME_JITTER_MS");
        const int jitterMs = jitterText ? std::clamp(std::atoi(jitterText), 0, 500) : 0;
        unsigned jitterState = 12345;
        while (Step()) {
            if (!m_Renderer->HasVsync()) Pace(m_Last, m_Frequency);
            if (jitterMs > 0) {
                jitterState = jitterState * 1103515245u + 12345u;
                SDL_Delay((jitterState >> 16) % static_cast<unsigned>(jitterMs + 1));
            }
            Tick();
        }
        if (shot.Wanted() && !m_Closed) m_ShotFailed = !shot.Take(runtime.GetScene(), m_Map.drawW, m_Map.drawH, error);
        RememberWindowedSize();
        if (def.onWindowClosed) def.onWindowClosed(m_WindowedW, m_WindowedH, m_Fullscreen);
        runtime.RemoveSystem(&render);
        runtime.RemoveSystem(&events);
        m_Render.reset();
        m_Events.reset();
        Shutdown();
        return m_ShotFailed ? 1 : runtime.ExitCode();
    }

    /// One frame: input, the runtime's frame, the screenshot when due. False once the loop ends.
    bool Step() {
        ++m_Frame;
        Audio::Poll();  // a sound device opened in the background takes over
        m_Map.Update(m_Window, *m_Renderer);
        Screen::SetSize(m_Map.drawW, m_Map.drawH);
        if (!Pump()) {
            m_Closed = true;
            return false;
        }
        m_Runtime->Advance(m_Dt);
        if (m_Frame == 1)
            Log::Info(kTag, StrFormat("first frame on screen {0} ms after the program started",
                                      static_cast<int>(SecondsSinceStart() * 1000 + 0.5)));
        m_Seconds += m_Dt;
        if (m_Shot->Due(m_Frame, m_Seconds)) {
            m_ShotFailed = !m_Shot->Take(m_Runtime->GetScene(), m_Map.drawW, m_Map.drawH, m_Error);
            return false;
        }
        return !(m_Runtime->QuitRequested() || (m_Def->frames >= 0 && m_Frame >= m_Def->frames));
    }

    /// Measures the frame that just ended for the next one.
    void Tick() {
        const Uint64 now = SDL_GetPerformanceCounter();
        m_Dt = static_cast<float>((now - m_Last) / m_Frequency);
        m_Last = now;
    }

#ifdef __EMSCRIPTEN__
    void BrowserFrame() {
        Tick();
        // A tab in the background gets no frames; coming back must not count the time away as one.
        m_Dt = std::min(m_Dt, 0.25f);
        if (!Step()) emscripten_cancel_main_loop();
    }
#endif

private:
    void InstallPlatform() {
        InputPlatform p;
        p.startTextInput = [this](Rect r) {
            SDL_Rect rect{static_cast<int>(r.x / m_Map.sx), static_cast<int>((m_Map.drawH - (r.y + r.height)) / m_Map.sy),
                          static_cast<int>(r.width / m_Map.sx), static_cast<int>(r.height / m_Map.sy)};
            SDL_SetTextInputRect(&rect);
            SDL_StartTextInput();
#ifdef __EMSCRIPTEN__
            BrowserStartTextInput(rect.x, rect.y, rect.w, rect.h);
#endif
        };
        p.stopTextInput = [] {
            SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
            BrowserStopTextInput();
#endif
        };
#ifdef __EMSCRIPTEN__
        p.getClipboard = [] {
            std::string out;
            if (char* text = BrowserClipboardText()) {
                out = text;
                std::free(text);
            }
            return out;
        };
        p.setClipboard = [](const std::string& text) {
            BrowserSetClipboard(text.c_str());
            return true;  // the browser takes it asynchronously and says nothing back
        };
#else
        p.getClipboard = [] {
            std::string out;
            if (char* text = SDL_GetClipboardText()) {
                out = text;
                SDL_free(text);
            }
            return out;
        };
        p.setClipboard = [](const std::string& text) {
            if (SDL_SetClipboardText(text.c_str()) == 0) return true;
            Log::Warning(kTag, StrFormat("the clipboard did not take the text: {0}", SDL_GetError()));
            return false;
        };
#endif
        Input::SetPlatform(std::move(p));
    }

    /// F11: full screen on the desktop's own resolution, or back to the last windowed size.
    void ToggleFullscreen() {
        const bool want = !m_Fullscreen;
        if (want) RememberWindowedSize();
        if (SDL_SetWindowFullscreen(m_Window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Log::Warning("Shell", StrFormat("cannot switch full screen: {0}", SDL_GetError()));
            return;
        }
        m_Fullscreen = want;
        // Some window managers (and none at all) leave the full-screen size behind.
        if (!want) SDL_SetWindowSize(m_Window, m_WindowedW, m_WindowedH);
    }

    void RememberWindowedSize() {
        if (m_Fullscreen || (SDL_GetWindowFlags(m_Window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) return;
        SDL_GetWindowSize(m_Window, &m_WindowedW, &m_WindowedH);
    }

    /// Vibration goes to the open game controllers (hot-plugged, see Gamepads); without one it is
    /// only counted.
    void InstallRumble() {
        Haptics::SetDevice([this](float seconds) { return m_Pads.Rumble(1.f, 1.f, static_cast<int>(seconds * 1000)); });
    }

    void Shutdown() {
        Suspend(false);
        Audio::FinishOpening();  // SDL's parts stop below: no thread may still be starting one
        Haptics::SetDevice({});
        Input::StopTextInput();
        Input::SetPlatform({});
        m_Pads.Close();
        m_Renderer.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    /// Without vsync, waits out the rest of the frame so the loop does not spin.
    static void Pace(Uint64 frameStart, double frequency) {
        int fps = Time::targetFrameRate();
        if (fps <= 0) fps = 60;
        const double budget = 1.0 / fps;
        const double used = (SDL_GetPerformanceCounter() - frameStart) / frequency;
        if (used < budget) SDL_Delay(static_cast<Uint32>((budget - used) * 1000));
    }

    int FingerIndex(SDL_FingerID finger, bool create) {
        auto it = m_Fingers.find(finger);
        if (it != m_Fingers.end()) return it->second;
        if (!create) return -1;
        // The smallest free number, so a lone finger is always pointer 0.
        int index = 0;
        while (std::any_of(m_Fingers.begin(), m_Fingers.end(), [&](const auto& kv) { return kv.second == index; })) ++index;
        m_Fingers[finger] = index;
        return index;
    }

    /// Holds the game's clock while the window cannot be seen; once per hiding, however many
    /// events say so.
    void Suspend(bool hidden) {
        if (hidden == m_Suspended) return;
        m_Suspended = hidden;
        if (hidden)
            Time::AddHold();
        else
            Time::ReleaseHold();
        Log::Info(kTag, hidden ? "window hidden: the game holds" : "window shown again: the game goes on");
    }

    /// Queues the window's events as input; false when the window was closed.
    bool Pump() {
        SDL_Event e;
        bool open = true;
        while (SDL_PollEvent(&e)) {
            if (m_Pads.Handle(e)) continue;
            switch (e.type) {
                case SDL_QUIT:
                case SDL_APP_TERMINATING: open = false; break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    // Touches arrive as finger events; their mouse copies would press twice.
                    if (e.button.which == SDL_TOUCH_MOUSEID) break;
                    PointerButton b = PointerButton::Left;
                    if (e.button.button == SDL_BUTTON_RIGHT) b = PointerButton::Right;
                    else if (e.button.button == SDL_BUTTON_MIDDLE) b = PointerButton::Middle;
                    else if (e.button.button != SDL_BUTTON_LEFT) break;
                    const int id = -1 - static_cast<int>(b);
                    const Vec2 p = m_Map.FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    if (e.type == SDL_MOUSEBUTTONDOWN)
                        Input::QueuePointerDown(id, p, b);
                    else
                        Input::QueuePointerUp(id, p, b);
                    break;
                }
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    Input::QueuePointerMove(-1, m_Map.FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                    break;
                case SDL_MOUSEWHEEL: {
                    if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                    Vec2 notches{e.wheel.preciseX, e.wheel.preciseY};
                    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                    Input::QueueWheel(m_Map.FromWindow(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)),
                                      notches);
                    break;
                }
                case SDL_FINGERDOWN:
                    Input::QueuePointerDown(FingerIndex(e.tfinger.fingerId, true), m_Map.FromTouch(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERMOTION: {
                    const int id = FingerIndex(e.tfinger.fingerId, false);
                    if (id >= 0) Input::QueuePointerMove(id, m_Map.FromTouch(e.tfinger.x, e.tfinger.y));
                    break;
                }
                case SDL_FINGERUP: {
                    const int id = FingerIndex(e.tfinger.fingerId, false);
                    if (id < 0) break;
                    Input::QueuePointerUp(id, m_Map.FromTouch(e.tfinger.x, e.tfinger.y));
                    m_Fingers.erase(e.tfinger.fingerId);
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    if (e.key.keysym.sym == SDLK_F11 && e.type == SDL_KEYDOWN && !e.key.repeat) ToggleFullscreen();
                    KeyEvent k;
                    k.key = MapKey(e.key.keysym.sym);
                    if (k.key == Key::Unknown) break;
                    k.down = e.type == SDL_KEYDOWN;
                    k.repeat = e.key.repeat != 0;
                    const Uint16 mod = e.key.keysym.mod;
                    k.shift = (mod & KMOD_SHIFT) != 0;
                    k.control = (mod & KMOD_CTRL) != 0;
                    k.alt = (mod & KMOD_ALT) != 0;
                    k.command = (mod & KMOD_GUI) != 0;
                    Input::QueueKey(k);
                    break;
                }
                case SDL_WINDOWEVENT:
                    // Keys released while another window has the focus never come: let them go now.
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                        for (int k = 1; k < static_cast<int>(Key::Count); ++k)
                            if (Input::GetKey(static_cast<Key>(k))) Input::QueueKey(static_cast<Key>(k), false);
                    // A hidden tab or a minimised window: the game's clock stands still until it shows.
                    if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED) Suspend(true);
                    if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED) Suspend(false);
                    break;
                case SDL_APP_WILLENTERBACKGROUND: Suspend(true); break;
                case SDL_APP_DIDENTERFOREGROUND: Suspend(false); break;
                case SDL_TEXTINPUT: Input::QueueText(e.text.text); break;
                case SDL_TEXTEDITING: Input::QueueComposition(e.edit.text, e.edit.start); break;
                default: break;
            }
        }
        return open;
    }

    SDL_Window* m_Window = nullptr;
    bool m_Suspended = false;
    std::unique_ptr<Renderer> m_Renderer;
    Gamepads m_Pads;
    Runtime* m_Runtime = nullptr;
    const ShellDef* m_Def = nullptr;
    std::unique_ptr<EventSystem> m_Events;
    std::unique_ptr<RenderSystem> m_Render;
    std::unique_ptr<Screenshot> m_Shot;
    std::string* m_Error = nullptr;
    double m_Frequency = 1, m_Seconds = 0;
    Uint64 m_Last = 0;
    float m_Dt = 1.f / 60.f;
    int m_Frame = 0;
    bool m_Closed = false, m_ShotFailed = false;
    Mapping m_Map;
    std::map<SDL_FingerID, int> m_Fingers;
    int m_WindowedW = 0, m_WindowedH = 0;
    bool m_Fullscreen = false;
};
}  // namespace

int RunShell(Runtime& runtime, const ShellDef& def, std::string* error) {
    if (def.headless) return RunHeadless(runtime, def, error);
#ifdef __EMSCRIPTEN__
    // Lives as long as the page: the browser's frame callback runs it after this call unwound.
    auto* shell = new WindowShell;
    return shell->Run(runtime, def, error);
#else
    WindowShell shell;
    return shell.Run(runtime, def, error);
#endif
}

}  // namespace eng
