/*
 * Holds the input state that the game polls and the queue of events that feeds it. The Queue
 * functions only append; nothing polled changes until BeginFrame, which clears the one-frame
 * flags, applies the queued events in order and returns them for routing. Events queued after that
 * wait for the next frame. Everything lives in one State object reached through S(), with no lock,
 * so queueing and polling belong on the thread that runs BeginFrame. Clipboard and text input go
 * to the platform's callbacks where these are set.
 */
#include "engine/ui/Input.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <map>

namespace eng {
namespace {
constexpr size_t kKeys = static_cast<size_t>(Key::Count);
constexpr size_t kPadButtons = static_cast<size_t>(PadButton::Count);
constexpr size_t kPadAxes = static_cast<size_t>(PadAxis::Count);

struct State {
    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
    Vec2 mousePosition;
    Vec2 scroll;
    std::map<int, Touch> touches;  ///< by finger id
    std::string typed;
    std::string composition;
    std::vector<InputEvent> queue;
    InputPlatform platform;
    std::string localClipboard;
    bool textInput = false;
    std::array<int, kPadButtons> padHeld{};  ///< pads holding each button (two pads may)
    std::array<bool, kPadButtons> padDown{};
    std::array<float, kPadAxes> padAxes{};
    int pads = 0;
    InputDevice lastDevice = InputDevice::Mouse;
};

// Built on first use, so input can be queued or polled before other statics are ready.
State& S() {
    static State state;
    return state;
}

// A key outside the table, Key::Count included, falls to slot 0, so the arrays are not read past
// their end. A negative value turns into a huge size_t and lands there too.
size_t Index(Key k) {
    const auto i = static_cast<size_t>(k);
    return i < kKeys ? i : 0;
}

// Adds the modifiers held at this point of the queue to those the event already carries; it never
// takes one away. It runs before the event's own key is applied, so the press of a shift key does
// not count itself as held.
void ApplyModifiers(KeyEvent& e) {
    const State& s = S();
    e.shift = e.shift || s.held[Index(Key::LeftShift)] || s.held[Index(Key::RightShift)];
    e.control = e.control || s.held[Index(Key::LeftControl)] || s.held[Index(Key::RightControl)];
    e.alt = e.alt || s.held[Index(Key::LeftAlt)] || s.held[Index(Key::RightAlt)];
    e.command = e.command || s.held[Index(Key::LeftCommand)] || s.held[Index(Key::RightCommand)];
}

size_t PadIndex(PadButton b) {
    const auto i = static_cast<size_t>(b);
    return i < kPadButtons ? i : 0;
}

// Pointer -1 gives button 0, -2 gives 1 and -3 gives 2. A finger gives 0, so touches also read as
// the left mouse button.
int MouseButtonOf(int pointerId) { return pointerId < 0 ? -pointerId - 1 : 0; }
}  // namespace

bool Input::GetKey(Key key) { return S().held[Index(key)]; }
bool Input::GetKeyDown(Key key) { return S().down[Index(key)]; }
bool Input::GetKeyUp(Key key) { return S().up[Index(key)]; }
// Counts mouse buttons, and so touches as well, but not pad buttons.
bool Input::anyKeyDown() {
    for (bool d : S().down)
        if (d) return true;
    for (bool d : S().mouseDown)
        if (d) return true;
    return false;
}

bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouseHeld[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[static_cast<size_t>(b)]; }
Vec2 Input::mousePosition() { return S().mousePosition; }
Vec2 Input::mouseScrollDelta() { return S().scroll; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// `index` is a place in the order of finger ids, not an id, and it can shift when a touch ends.
// Past the end, or below zero, a default Touch is returned.
Touch Input::GetTouch(int index) {
    int i = 0;
    for (const auto& [id, t] : S().touches)
        if (i++ == index) return t;
    return {};
}
const std::string& Input::inputString() { return S().typed; }
const std::string& Input::compositionString() { return S().composition; }
bool Input::GetPadButton(PadButton b) { return S().padHeld[PadIndex(b)] > 0; }
bool Input::GetPadButtonDown(PadButton b) { return S().padDown[PadIndex(b)]; }
float Input::GetPadAxis(PadAxis a) {
    const auto i = static_cast<size_t>(a);
    return i < kPadAxes ? S().padAxes[i] : 0.f;
}
int Input::padCount() { return S().pads; }

void Input::QueuePointerDown(int pointerId, Vec2 screen, PointerButton button) {
    InputEvent e;
    e.type = InputEvent::Type::PointerDown;
    e.pointerId = pointerId;
    e.button = button;
    e.position = screen;
    Queue(std::move(e));
}
void Input::QueuePointerMove(int pointerId, Vec2 screen) {
    InputEvent e;
    e.type = InputEvent::Type::PointerMove;
    e.pointerId = pointerId;
    e.position = screen;
    Queue(std::move(e));
}
void Input::QueuePointerUp(int pointerId, Vec2 screen, PointerButton button) {
    InputEvent e;
    e.type = InputEvent::Type::PointerUp;
    e.pointerId = pointerId;
    e.button = button;
    e.position = screen;
    Queue(std::move(e));
}
void Input::QueueWheel(Vec2 screen, Vec2 notches) {
    InputEvent e;
    e.type = InputEvent::Type::Wheel;
    e.position = screen;
    e.wheel = notches;
    Queue(std::move(e));
}
void Input::QueueKey(const KeyEvent& key) {
    InputEvent e;
    e.type = InputEvent::Type::Key;
    e.key = key;
    Queue(std::move(e));
}
void Input::QueueText(std::string utf8) {
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.text = std::move(utf8);
    Queue(std::move(e));
}
void Input::QueueComposition(std::string utf8, int cursor) {
    InputEvent e;
    e.type = InputEvent::Type::Composition;
    e.text = std::move(utf8);
    e.compositionCursor = cursor;
    Queue(std::move(e));
}
void Input::QueuePadButton(PadButton button, bool down) {
    InputEvent e;
    e.type = InputEvent::Type::PadButton;
    e.padButton = button;
    // Pad events borrow the key's `down` field; the event type tells the two apart.
    e.key.down = down;
    Queue(std::move(e));
}
void Input::QueuePadAxis(PadAxis axis, float value) {
    InputEvent e;
    e.type = InputEvent::Type::PadAxis;
    e.padAxis = axis;
    e.padValue = value;
    Queue(std::move(e));
}
void Input::QueuePadDevices(int count) {
    InputEvent e;
    e.type = InputEvent::Type::PadDevice;
    e.padCount = count;
    Queue(std::move(e));
}
void Input::Queue(InputEvent event) { S().queue.push_back(std::move(event)); }

// Takes the presses and the releases of `key` out of the waiting queue, so neither the polled
// state nor the handlers will see them. It has to run before BeginFrame, which empties the queue.
// Press, release, press returns 2.
int Input::TakeQueuedKeyPresses(Key key) {
    auto& q = S().queue;
    int presses = 0;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const InputEvent& e) {
                               // The count is captured by reference because remove_if may copy the
                               // predicate.
                               if (e.type != InputEvent::Type::Key || e.key.key != key) return false;
                               if (e.key.down) ++presses;
                               return true;
                           }),
            q.end());
    return presses;
}

std::vector<InputEvent> Input::BeginFrame() {
    State& s = S();
    // These flags last one frame. The held states are left alone, as they change only with later
    // events.
    s.down.fill(false);
    s.up.fill(false);
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.padDown.fill(false);
    s.scroll = {};
    s.typed.clear();
    for (auto it = s.touches.begin(); it != s.touches.end();) {
        // An ended touch stays readable for the frame in which it ended and is dropped at the
        // start of the next. The others count as stationary until an event says otherwise.
        if (it->second.phase == Touch::Phase::Ended) {
            it = s.touches.erase(it);
        } else {
            it->second.phase = Touch::Phase::Stationary;
            ++it;
        }
    }
    std::vector<InputEvent> events;
    // Leaves the queue empty, so what is queued from here on belongs to the next frame.
    events.swap(s.queue);
    for (InputEvent& e : events) {
        switch (e.type) {
            case InputEvent::Type::Key: {
                ApplyModifiers(e.key);
                const size_t k = Index(e.key.key);
                if (e.key.down) s.lastDevice = InputDevice::Keyboard;
                if (e.key.down) {
                    // A repeated press of a held key does not count as down again. A press and
                    // release in one frame set both `down` and `up` and leave `held` false, so a
                    // quick tap is not lost.
                    if (!s.held[k]) s.down[k] = true;
                    s.held[k] = true;
                } else {
                    if (s.held[k]) s.up[k] = true;
                    s.held[k] = false;
                }
                break;
            }
            case InputEvent::Type::PointerDown:
            case InputEvent::Type::PointerUp: {
                const bool pressed = e.type == InputEvent::Type::PointerDown;
                if (pressed) s.lastDevice = e.pointerId >= 0 ? InputDevice::Touch : InputDevice::Mouse;
                const auto b = static_cast<size_t>(MouseButtonOf(e.pointerId));
                // Mouse ids below -3 have no slot here and change no button.
                if (b < 3) {
                    (pressed ? s.mouseDown : s.mouseUp)[b] = true;
                    s.mouseHeld[b] = pressed;
                }
                if (e.pointerId >= 0) {
                    // Creates the touch on a press. A tap that begins and ends in one frame shows
                    // up only as Ended, since the later event overwrites the phase.
                    Touch& t = s.touches[e.pointerId];
                    t.fingerId = e.pointerId;
                    t.position = e.position;
                    t.phase = pressed ? Touch::Phase::Began : Touch::Phase::Ended;
                }
                s.mousePosition = e.position;
                break;
            }
            case InputEvent::Type::PointerMove:
                // A mouse that moves takes over; a finger's moves follow its own press.
                if (e.pointerId < 0 && !(e.position == s.mousePosition)) s.lastDevice = InputDevice::Mouse;
                if (e.pointerId >= 0) {
                    auto it = s.touches.find(e.pointerId);
                    if (it != s.touches.end()) {
                        it->second.position = e.position;
                        // A finger that lands and moves in one frame stays Began, or the game
                        // would miss the start of the touch.
                        if (it->second.phase != Touch::Phase::Began) it->second.phase = Touch::Phase::Moved;
                    }
                }
                s.mousePosition = e.position;
                break;
            case InputEvent::Type::Wheel:
                // Summed, since several wheel events may arrive in one frame.
                s.scroll += e.wheel;
                break;
            case InputEvent::Type::Text:
                s.typed += e.text;
                // Committed text replaces the text that was being composed.
                s.composition.clear();
                break;
            case InputEvent::Type::Composition:
                s.composition = e.text;
                break;
            case InputEvent::Type::PadButton: {
                // Counts presses instead of storing a flag: when two pads hold a button and one
                // lets go, the count falls from 2 to 1 and the button stays held. Only the step
                // from 0 to 1 sets padDown, and a release without a press stays at 0.
                int& held = s.padHeld[PadIndex(e.padButton)];
                if (e.key.down) {
                    s.lastDevice = InputDevice::Controller;
                    if (held == 0) s.padDown[PadIndex(e.padButton)] = true;
                    ++held;
                } else {
                    held = std::max(0, held - 1);
                }
                break;
            }
            case InputEvent::Type::PadAxis:
                if (const auto i = static_cast<size_t>(e.padAxis); i < kPadAxes)
                    s.padAxes[i] = std::clamp(e.padValue, -1.f, 1.f);
                // A stick below half its travel is still stored but does not take over as the last
                // device.
                if (std::fabs(e.padValue) >= 0.5f) s.lastDevice = InputDevice::Controller;
                break;
            case InputEvent::Type::PadDevice:
                s.pads = std::max(0, e.padCount);
                // A pad pulled out mid-press never sends its releases.
                if (s.pads == 0) {
                    s.padHeld.fill(0);
                    s.padAxes.fill(0);
                }
                break;
        }
    }
    // The events go back in queue order, with the modifiers of key events filled in.
    return events;
}

InputDevice Input::lastDevice() { return S().lastDevice; }

void Input::Reset() {
    // The callbacks are carried across, because a fresh State has none. Everything else goes,
    // waiting events and the local clipboard included.
    InputPlatform platform = std::move(S().platform);
    S() = State{};
    S().platform = std::move(platform);
}

void Input::SetPlatform(InputPlatform platform) { S().platform = std::move(platform); }

std::string Input::GetClipboardText() {
    const State& s = S();
    // Without a platform callback the text lives in this process only.
    return s.platform.getClipboard ? s.platform.getClipboard() : s.localClipboard;
}

bool Input::SetClipboardText(const std::string& utf8) {
    State& s = S();
    if (s.platform.setClipboard) return s.platform.setClipboard(utf8);
    s.localClipboard = utf8;
    return true;
}

void Input::StartTextInput(Rect screenRect) {
    State& s = S();
    s.textInput = true;
    // Passed on even when text input is already active, so a new rectangle reaches the platform.
    if (s.platform.startTextInput) s.platform.startTextInput(screenRect);
}

void Input::StopTextInput() {
    State& s = S();
    // A second stop does nothing, and the platform is not called again.
    if (!s.textInput) return;
    s.textInput = false;
    s.composition.clear();
    if (s.platform.stopTextInput) s.platform.stopTextInput();
}

bool Input::IsTextInputActive() { return S().textInput; }

}  // namespace eng
