#pragma once
// Routes pointer, keyboard and text input to the interface.
#include <map>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/ui/EventData.h"

namespace eng {

class GameObject;

/// Takes the queued input each frame (the runtime's input step) and routes it: pointer events to
/// the topmost raycast target under the pointer (see WalkGraphics for the order), bubbling up to
/// the nearest ancestor that handles the event; keys and text to the selected object. Add it to
/// the runtime with AddSystem; it must be removed (or destroyed) before the runtime.
class EventSystem : public System {
public:
    EventSystem();
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    /// The last EventSystem made that still exists, or nullptr.
    [[nodiscard]] static EventSystem* current();

    /// Screen pixels a pressed pointer must move before a drag begins.
    int pixelDragThreshold = 8;
    /// Seconds between two presses that make a double click.
    float doubleClickTime = 0.3f;

    void Input() override;
    /// Routes one event now, in the active scene (bots and tests may skip the queue; the state
    /// Input::Get... reads is not updated by this).
    void Process(const InputEvent& event);

    [[nodiscard]] GameObject* currentSelectedGameObject() const { return m_Selected.Get(); }
    /// Deselects the current object (its IDeselectHandler) and selects `object` (ISelectHandler).
    void SetSelectedGameObject(GameObject* object);
    /// True when the pointer is over a raycast target (mouse: -1).
    [[nodiscard]] bool IsPointerOverGameObject(int pointerId = -1) const;
    /// The state of a pointer seen so far, or nullptr.
    [[nodiscard]] const PointerEventData* GetPointer(int pointerId) const;
    /// The graphics under a screen point in the active scene, topmost first.
    [[nodiscard]] std::vector<RaycastResult> RaycastAll(Vec2 screen) const;
    /// RaycastAll, answered once a frame for a point: asked again for the same point in the same
    /// frame, the first answer is given (several parts of the game ask every frame). Routing an
    /// event, or a hit object that has gone since, starts afresh.
    [[nodiscard]] std::vector<RaycastResult> RaycastThisFrame(Vec2 screen) const;

private:
    void PointerDown(Scene& scene, int id, Vec2 position, PointerButton button);
    void PointerMove(Scene& scene, int id, Vec2 position);
    void PointerUp(Scene& scene, int id, Vec2 position, PointerButton button);
    void Wheel(Scene& scene, Vec2 position, Vec2 notches);
    void Move(Scene& scene, PointerEventData& data, Vec2 position);
    void ProcessDrag(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, GameObject* target);
    void DeselectIfSelectionChanged(GameObject* over);

    struct CachedRaycast {
        int frame = -1;
        Vec2 screen;
        std::vector<RaycastResult> hits;
    };

    std::map<int, PointerEventData> m_Pointers;
    mutable std::vector<CachedRaycast> m_Raycasts;  ///< this frame's answers, a few points
    Handle<GameObject> m_Selected;
    bool m_Selecting = false;
};

}  // namespace eng
