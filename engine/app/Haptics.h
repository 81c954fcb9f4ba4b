#pragma once
// Vibration: a short rumble of the attached game controller, where there is one. Phones would
// buzz here; a desktop without a controller feels nothing. Every request is counted, so tests
// (and headless runs) can see what the game asked for.
#include <functional>

namespace eng {

class Haptics {
public:
    /// Asks for a rumble of `seconds` (clamped to 0..2) at full strength. Counted always; felt
    /// only when the window shell has a game controller to rumble. Main thread only.
    static void Vibrate(float seconds = 0.3f);
    /// Vibrate calls since the runtime started (reset with each runtime).
    [[nodiscard]] static int Count();
    /// Seconds asked for by the latest Vibrate, 0 before any.
    [[nodiscard]] static float LastSeconds();
    /// Where the rumble goes: the SDL shell installs its controller here; empty (the default,
    /// headless) records only. The device answers whether anything rumbled.
    static void SetDevice(std::function<bool(float seconds)> device);
    /// True when the latest Vibrate reached a device that rumbled.
    [[nodiscard]] static bool LastFelt();
};

}  // namespace eng
