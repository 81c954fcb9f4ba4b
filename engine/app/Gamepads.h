#pragma once
// Game controllers for the window shell: every pad SDL knows as a game controller, plugged in
// before the start or while the game runs, feeds its buttons and sticks to Input.
#include <map>

union SDL_Event;

namespace eng {

class Gamepads {
public:
    /// Sticks closer to the centre than this (of their full travel) read 0; the rest is stretched
    /// so the value still runs from 0 to 1 past it.
    static constexpr float kDeadZone = 0.2f;

    Gamepads() = default;
    ~Gamepads() { Close(); }
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    /// Starts SDL's game controller support; false with one log line when it cannot (the game
    /// plays on without pads). Pads already plugged in arrive as plug events on the next poll.
    bool Open();
    /// Closes every pad and SDL's controller support; Input forgets their buttons.
    void Close();
    /// Takes a controller event (plug, unplug, button, stick) into Input; true when it was one.
    bool Handle(const SDL_Event& event);
    /// Rumbles every open pad: motor strengths 0..1 for `milliseconds`; pads without motors skip
    /// it. True when at least one pad took it.
    bool Rumble(float low, float high, int milliseconds);
    [[nodiscard]] int Count() const { return static_cast<int>(m_Pads.size()); }

    /// A raw stick or trigger value (-32768..32767) as Input reads it, dead zone applied.
    [[nodiscard]] static float AxisValue(int raw, bool trigger);

private:
    std::map<int, void*> m_Pads;  ///< by joystick instance id
    bool m_Open = false;
};

}  // namespace eng
