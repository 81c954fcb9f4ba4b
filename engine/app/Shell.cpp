#include "engine/app/Shell.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/app/Haptics.h"
#include "engine/app/Gamepads.h"
#include "engine/app/Runtime.h"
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

void SetError(std::string* error, std::string message) {
    Log::Error(kTag, message);
    if (error) *error = std::move(message);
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
    const float dt = def.headlessFrameTime > 0 ? def.headlessFrameTime : 1.f / 70.f;
    double seconds = 0;
    bool shotFailed = false;
    for (int frame = 1;; ++frame) {
        runtime.Frame(dt);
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
        if (def.onWindowOpen) def.onWindowOpen();
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        m_Window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(1, def.width), std::max(1, def.height),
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
        SDL_StopTextInput();  // on by default on desktops; an input field turns it on
        m_Pads.Open();
        InstallPlatform();
        m_WindowedW = std::max(1, def.width);
        m_WindowedH = std::max(1, def.height);
        m_Fullscreen = def.fullscreen;
        InstallRumble();

        EventSystem events;
        RenderSystem render(*m_Renderer);
        runtime.AddSystem(&events);
        runtime.AddSystem(&render);
        Screenshot shot(def);
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        double seconds = 0;
        float dt = 1.f / 60.f;
        bool closed = false, shotFailed = false;
        for (int frame = 1;; ++frame) {
            m_Map.Update(m_Window, *m_Renderer);
            Screen::SetSize(m_Map.drawW, m_Map.drawH);
            if (!Pump()) {
                closed = true;
                break;
            }
            runtime.Frame(dt);
            seconds += dt;
            if (shot.Due(frame, seconds)) {
                shotFailed = !shot.Take(runtime.GetScene(), m_Map.drawW, m_Map.drawH, error);
                break;
            }
            if (runtime.QuitRequested() || (def.frames >= 0 && frame >= def.frames)) break;
            if (!m_Renderer->HasVsync()) Pace(last, frequency);
            const Uint64 now = SDL_GetPerformanceCounter();
            dt = static_cast<float>((now - last) / frequency);
            last = now;
        }
        if (shot.Wanted() && !closed) shotFailed = !shot.Take(runtime.GetScene(), m_Map.drawW, m_Map.drawH, error);
        RememberWindowedSize();
        if (def.onWindowClosed) def.onWindowClosed(m_WindowedW, m_WindowedH, m_Fullscreen);
        runtime.RemoveSystem(&render);
        runtime.RemoveSystem(&events);
        Shutdown();
        return shotFailed ? 1 : runtime.ExitCode();
    }

private:
    void InstallPlatform() {
        InputPlatform p;
        p.startTextInput = [this](Rect r) {
            SDL_Rect rect{static_cast<int>(r.x / m_Map.sx), static_cast<int>((m_Map.drawH - (r.y + r.height)) / m_Map.sy),
                          static_cast<int>(r.width / m_Map.sx), static_cast<int>(r.height / m_Map.sy)};
            SDL_SetTextInputRect(&rect);
            SDL_StartTextInput();
        };
        p.stopTextInput = [] { SDL_StopTextInput(); };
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
        p.rumble = [this](float low, float high, int ms) { m_Pads.Rumble(low, high, ms); };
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
                    break;
                case SDL_TEXTINPUT: Input::QueueText(e.text.text); break;
                case SDL_TEXTEDITING: Input::QueueComposition(e.edit.text, e.edit.start); break;
                default: break;
            }
        }
        return open;
    }

    SDL_Window* m_Window = nullptr;
    std::unique_ptr<Renderer> m_Renderer;
    Gamepads m_Pads;
    Mapping m_Map;
    std::map<SDL_FingerID, int> m_Fingers;
    int m_WindowedW = 0, m_WindowedH = 0;
    bool m_Fullscreen = false;
};
}  // namespace

int RunShell(Runtime& runtime, const ShellDef& def, std::string* error) {
    if (def.headless) return RunHeadless(runtime, def, error);
    WindowShell shell;
    return shell.Run(runtime, def, error);
}

}  // namespace eng
