/*
 * Turns SDL controller events into queued Input calls and keeps the open pads in a table keyed by
 * joystick instance id. Plug events take effect only after Open; Handle then adds and removes
 * entries, and Close empties the table. Button and axis events count only for pads in that table,
 * and the pad's id is not passed on, so several pads drive the same controls. Rumble runs the
 * other way, from the caller to the whole table.
 */
#include "engine/app/Gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Input.h"

namespace eng {
namespace {
constexpr const char* kTag = "Gamepads";

// The header stores pads as void* so that it need not include SDL; this restores the type for SDL
// calls.
SDL_GameController* Pad(void* p) { return static_cast<SDL_GameController*>(p); }

// On false `out` stays unwritten, so the result must be tested before reading it. Buttons without
// a case here, such as paddles, are dropped.
bool MapButton(Uint8 sdl, PadButton& out) {
    switch (sdl) {
        case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
        case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_GUIDE: out = PadButton::Guide; return true;
        case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = PadButton::LeftStick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = PadButton::RightStick; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpadRight; return true;
        default: return false;
    }
}

bool MapAxis(Uint8 sdl, PadAxis& out) {
    switch (sdl) {
        case SDL_CONTROLLER_AXIS_LEFTX: out = PadAxis::LeftX; return true;
        case SDL_CONTROLLER_AXIS_LEFTY: out = PadAxis::LeftY; return true;
        case SDL_CONTROLLER_AXIS_RIGHTX: out = PadAxis::RightX; return true;
        case SDL_CONTROLLER_AXIS_RIGHTY: out = PadAxis::RightY; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = PadAxis::TriggerLeft; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = PadAxis::TriggerRight; return true;
        default: return false;
    }
}
}  // namespace

// Each side is divided by its own limit, so -32768 and 32767 both reach full travel. For a stick
// at 16384, v is about 0.5 and the result about (0.5 - 0.2) / 0.8 = 0.375.
float Gamepads::AxisValue(int raw, bool trigger) {
    float v = static_cast<float>(raw) / (raw < 0 ? 32768.f : 32767.f);
    v = std::clamp(v, -1.f, 1.f);
    if (trigger) v = std::max(0.f, v);
    const float magnitude = std::fabs(v);
    if (magnitude <= kDeadZone) return 0;
    // Subtracting the dead zone first makes the value grow from 0 at its edge instead of jumping
    // to 0.2; copysign puts the direction back.
    return std::copysign((magnitude - kDeadZone) / (1 - kDeadZone), v);
}

// SDL counts subsystem starts, so a repeated call returns early to stay matched with the single
// quit in Close.
bool Gamepads::Open() {
    if (m_Open) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(kTag, StrFormat("no game controller support ({0}); keyboard and mouse only", SDL_GetError()));
        return false;
    }
    m_Open = true;
    return true;
}

void Gamepads::Close() {
    if (!m_Open) return;
    // Pads are closed while the subsystem is still running, before the quit below.
    for (auto& [id, pad] : m_Pads) SDL_GameControllerClose(Pad(pad));
    m_Pads.clear();
    Input::QueuePadDevices(0);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_Open = false;
}

// True tells that the event was of a controller kind, even when it was ignored, for example
// because the pad is not in the table.
bool Gamepads::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            if (!m_Open) return true;
            // `which` is the device index here; the same pad can be announced twice at start.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
            // A negative id is SDL's failure answer. Opening a known pad again would raise SDL's
            // reference count, and the one close on removal would no longer release it.
            if (id < 0 || m_Pads.count(id)) return true;
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) {
                Log::Warning(kTag, StrFormat("a game controller was plugged in but cannot be opened ({0})", SDL_GetError()));
                return true;
            }
            m_Pads[id] = pad;
            const char* name = SDL_GameControllerName(pad);
            Log::Info(kTag, StrFormat("game controller connected: {0}", name ? name : "unnamed"));
            Input::QueuePadDevices(Count());
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // Here `which` is the instance id, not the device index as in the plug event, so it
            // can be looked up directly. A pad that failed to open has no entry.
            auto it = m_Pads.find(e.cdevice.which);
            if (it == m_Pads.end()) return true;
            SDL_GameControllerClose(Pad(it->second));
            m_Pads.erase(it);
            Log::Info(kTag, "game controller disconnected");
            // With the last pad gone Input lets go of whatever it held (no release comes).
            Input::QueuePadDevices(Count());
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!m_Pads.count(e.cbutton.which)) return true;
            PadButton b;
            if (MapButton(e.cbutton.button, b)) Input::QueuePadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (!m_Pads.count(e.caxis.which)) return true;
            PadAxis a;
            if (MapAxis(e.caxis.axis, a)) {
                // Triggers are flagged so that AxisValue cuts negative readings to 0.
                const bool trigger = a == PadAxis::TriggerLeft || a == PadAxis::TriggerRight;
                Input::QueuePadAxis(a, AxisValue(e.caxis.value, trigger));
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMAPPED: return true;
        default: return false;
    }
}

bool Gamepads::Rumble(float low, float high, int milliseconds) {
    // Scales to SDL's 16-bit range: 0.5 becomes 32767, and anything above 1 stays at 65535.
    const auto strength = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.f, 1.f) * 0xFFFF); };
    bool felt = false;
    // `|=` does not short-circuit, so the remaining pads still rumble after one has accepted. SDL
    // returns 0 on success.
    for (auto& [id, pad] : m_Pads)
        felt |= SDL_GameControllerRumble(Pad(pad), strength(low), strength(high),
                                         static_cast<Uint32>(std::max(0, milliseconds))) == 0;
    return felt;
}

}  // namespace eng
