/*
 * Forwards each rumble request to an installed callback and records it in one function-local state
 * that all the methods share.
 */
#include "engine/app/Haptics.h"

#include <algorithm>
#include <utility>

#include "engine/core/Lifetime.h"

namespace eng {

namespace {
struct HapticsState {
    std::function<bool(float)> device;
    int count = 0;
    float lastSeconds = 0;
    bool lastFelt = false;
    bool hooked = false;
};

HapticsState& State() {
    static HapticsState state;
    // Registers the reset once per runtime, on the first use of any method.
    if (!state.hooked) {
        state.hooked = true;
        // The device stays with its shell; only the record starts afresh with each runtime.
        Lifetime::AtShutdown([] {
            State().count = 0;
            State().lastSeconds = 0;
            State().lastFelt = false;
            // Cleared last: while it is still true, the State() calls above cannot register
            // another hook during shutdown.
            State().hooked = false;
        });
    }
    return state;
}
}  // namespace

void Haptics::Vibrate(float seconds) {
    HapticsState& s = State();
    seconds = std::clamp(seconds, 0.f, 2.f);
    ++s.count;
    s.lastSeconds = seconds;
    // The emptiness test comes first because calling an empty std::function throws.
    s.lastFelt = s.device && s.device(seconds);
}

int Haptics::Count() { return State().count; }
float Haptics::LastSeconds() { return State().lastSeconds; }
bool Haptics::LastFelt() { return State().lastFelt; }
void Haptics::SetDevice(std::function<bool(float)> device) { State().device = std::move(device); }

}  // namespace eng
