#pragma once
// Pointer events and the small interfaces components implement to receive them.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/Input.h"

namespace eng {

class GameObject;

/// The state of one pointer (a mouse button or a finger) handed to every pointer event.
class PointerEventData {
public:
    int pointerId = -1;                  ///< mouse: -1 left, -2 right, -3 middle; touches 0, 1, ...
    PointerButton button = PointerButton::Left;
    Vec2 position;                       ///< screen pixels, origin bottom-left, y up
    Vec2 delta;                          ///< screen pixels moved since the last event of this pointer
    Vec2 pressPosition;                  ///< screen pixels where the press began
    Vec2 canvasPosition;                 ///< `position` in the units of the root canvas under the pointer
    Vec2 canvasDelta;                    ///< `delta` in those units
    Vec2 scrollDelta;                    ///< wheel notches; y > 0 away from the user
    bool pressed = false;                ///< the button or finger is down
    bool dragging = false;               ///< a drag began (moved past the threshold with a drag handler)
    bool eligibleForClick = false;
    bool useDragThreshold = true;        ///< a potential-drag handler may switch the threshold off
    int clickCount = 0;                  ///< 2 for a double click
    float clickTime = 0;                 ///< unscaled seconds of the last press

    Handle<GameObject> pointerPress;     ///< the object that took the press (its down or click handler)
    Handle<GameObject> rawPointerPress;  ///< the object hit when the press began
    Handle<GameObject> pointerDrag;      ///< the object that takes the drag
    Handle<GameObject> pointerEnter;     ///< the object the pointer is over
    Handle<GameObject> lastPress;        ///< the object of the previous press (double clicks)
    std::vector<Handle<GameObject>> hovered;  ///< every object that got an enter and no exit yet
    RaycastResult pointerCurrentRaycast; ///< topmost hit at `position`
    RaycastResult pointerPressRaycast;   ///< topmost hit when the press began

    bool used = false;
    void Use() { used = true; }
    [[nodiscard]] bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    /// Sent to the object that took the press, wherever the pointer is released.
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    /// Press and release on the same object, without a drag taken by another object.
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    /// At the press, before any movement (may switch the drag threshold off).
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& eventData) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};
/// Keyboard and text for the selected object (input fields).
class ITextInputHandler {
public:
    virtual ~ITextInputHandler() = default;
    virtual void OnKey(const KeyEvent& key) = 0;
    virtual void OnTextInput(std::string_view utf8) = 0;
    /// The IME composition changed; `cursor` counts code points into it.
    virtual void OnTextEditing(std::string_view composition, int cursor) = 0;
};

}  // namespace eng
