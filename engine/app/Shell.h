#pragma once
// The two main loops around a Runtime: an SDL window, or headless with a fixed frame time.
#include <functional>
#include <string>

namespace eng {

class Runtime;

/// How the shell runs. Defaults: a 450 x 800 portrait window until it is closed.
struct ShellDef {
    bool headless = false;       ///< no window, no audio device; fixed frame time
    int frames = -1;             ///< stop after this many frames; -1 runs until quit
    std::string screenshot;      ///< PNG written offscreen, then the run ends; empty for none
    /// Seconds of real time (headless: frames x frame time) before the screenshot; below 0 the
    /// screenshot is taken at the last frame (of `frames`, or the first frame when unbounded).
    float after = -1;
    int width = 450, height = 800;  ///< window size (points), or the headless screen (pixels)
    std::string title = "Pomelade";
    bool vsync = true;
    float headlessFrameTime = 0.02f;  ///< seconds a headless frame counts as (one game tick)
    /// Called once the window is open, before the first frame (devices such as audio open here,
    /// so a run without a display fails with one line and touches nothing else).
    std::function<void()> onWindowOpen;
    bool fullscreen = false;     ///< open the window full screen (F11 toggles it while running)
    /// Called as the window closes with its last windowed size (points) and whether it was full
    /// screen, so the next run can open the same way. Not called headless.
    std::function<void(int width, int height, bool fullscreen)> onWindowClosed;
};

/// Runs frames until the window closes, the runtime asks to quit, `frames` are done or the
/// screenshot is written; the EventSystem and (with a window) the RenderSystem take part in
/// every frame. Returns the runtime's exit code, or non-zero with a one-line `error` when the
/// shell itself fails (no display: the message suggests --headless; the PNG cannot be written).
int RunShell(Runtime& runtime, const ShellDef& def, std::string* error = nullptr);

}  // namespace eng
