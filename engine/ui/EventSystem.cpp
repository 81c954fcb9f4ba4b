/*
 * Turns the queued input of a frame into handler calls on scene objects. Input() takes the events
 * from Input::BeginFrame, which has already folded the whole frame into the polled state, and
 * routes them one by one through Process. A pointer event first goes through Move, which refreshes
 * the position and the topmost hit; handlers are then looked up from that hit towards the root.
 * Press, drag, hover and click data pass from one event to the next in m_Pointers: a finger's
 * record is erased on release, a mouse button's stays. The records name objects by handle, since a
 * handler may destroy them.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasWalk.h"

namespace eng {
namespace {
EventSystem* g_current = nullptr;

/// Calls `fn` on every active, enabled component of `go` that implements H. Handlers may destroy
/// objects: components are held by handle and looked up again before each call.
template <class H, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
    // Callers pass the result of Handle::Get() straight in, so a null object counts as one without
    // handlers.
    if (!go) return false;
    std::vector<Handle<Component>> targets;
    for (const auto& c : go->Components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) targets.emplace_back(c.get());
    for (const auto& h : targets) {
        Component* c = h.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        fn(*dynamic_cast<H*>(c));
    }
    // True when the object had a handler at the start, even if an earlier handler disabled or
    // destroyed it before its turn.
    return !targets.empty();
}

// A disabled component does not count, so GetEventHandler goes on past it to the parent. `go` must
// not be null.
template <class H>
bool HasHandler(const GameObject* go) {
    for (const auto& c : go->Components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

/// The nearest object from `go` up that handles H.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
    for (GameObject* o = go; o; o = o->GetParent())
        if (HasHandler<H>(o)) return o;
    return nullptr;
}

// The event stops at the nearest object that takes it; ancestors above that one are not told. Null
// means that nothing up the tree handles H.
template <class H, class Fn>
GameObject* ExecuteHierarchy(GameObject* go, Fn&& fn) {
    GameObject* target = GetEventHandler<H>(go);
    if (target) Execute<H>(target, fn);
    return target;
}

// Negative ids are the mouse, one for each button: -1 is the left one, -2 and -3 the others.
// Fingers count from 0 up.
bool IsMouse(int id) { return id < 0; }

// The nearest ancestor the two share, where an object counts as its own ancestor: for a parent and
// its child it is the parent. Null when either is null or they are in separate trees.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (GameObject* x = a; x; x = x->GetParent())
        for (GameObject* y = b; y; y = y->GetParent())
            if (x == y) return x;
    return nullptr;
}
}  // namespace

EventSystem::EventSystem() { g_current = this; }

EventSystem::~EventSystem() {
    // Destroying an older instance must not clear a newer one.
    if (g_current == this) g_current = nullptr;
}

EventSystem* EventSystem::current() { return g_current; }

void EventSystem::Input() {
    // Has to run without a scene too, or the queue would grow and the down and up flags would stay
    // set.
    std::vector<InputEvent> events = Input::BeginFrame();
    if (Scene* scene = Scene::Active()) {
        FitRootCanvases(*scene, {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
    }
    for (size_t i = 0; i < events.size(); ++i) {
        // Of several moves of one pointer in a row only the last matters: each costs a raycast.
        const InputEvent& e = events[i];
        // Three moves of pointer -1 in a row give one call, with the last position. Move measures
        // its delta from the last routed position, so the skipped distance still counts. A press
        // in between breaks the run, and the move before it is routed.
        if (e.type == InputEvent::Type::PointerMove && i + 1 < events.size() &&
            events[i + 1].type == InputEvent::Type::PointerMove && events[i + 1].pointerId == e.pointerId)
            continue;
        Process(e);
    }
}

void EventSystem::Process(const InputEvent& e) {
    m_Raycasts.clear();  // the event may open or close what lies under a point
    Scene* scene = Scene::Active();
    if (!scene) return;
    switch (e.type) {
        case InputEvent::Type::PointerDown: PointerDown(*scene, e.pointerId, e.position, e.button); break;
        case InputEvent::Type::PointerMove: PointerMove(*scene, e.pointerId, e.position); break;
        case InputEvent::Type::PointerUp: PointerUp(*scene, e.pointerId, e.position, e.button); break;
        case InputEvent::Type::Wheel: Wheel(*scene, e.position, e.wheel); break;
        case InputEvent::Type::Key:
            // Keys and text do not bubble: the selected object alone is asked, and with nothing
            // selected the event is dropped.
            Execute<ITextInputHandler>(m_Selected.Get(), [&](ITextInputHandler& h) { h.OnKey(e.key); });
            break;
        case InputEvent::Type::Text:
            Execute<ITextInputHandler>(m_Selected.Get(), [&](ITextInputHandler& h) { h.OnTextInput(e.text); });
            break;
        case InputEvent::Type::Composition:
            Execute<ITextInputHandler>(m_Selected.Get(),
                                       [&](ITextInputHandler& h) { h.OnTextEditing(e.text, e.compositionCursor); });
            break;
        case InputEvent::Type::PadButton:
        case InputEvent::Type::PadAxis:
        case InputEvent::Type::PadDevice:
            break;  // read through Input; the game moves its own focus
    }
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // A select or deselect handler that changes the selection again would recurse.
    if (m_Selecting) return;
    if (m_Selected.Get() == object) return;
    m_Selecting = true;
    GameObject* old = m_Selected.Get();
    // Stored before either handler runs, so OnDeselect already sees the new selection. It is read
    // back through the handle for OnSelect, which is skipped if OnDeselect destroyed the object. A
    // nested call is dropped, not deferred.
    m_Selected = object;
    Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    Execute<ISelectHandler>(m_Selected.Get(), [](ISelectHandler& h) { h.OnSelect(); });
    m_Selecting = false;
}

// Answers from the hit stored by the pointer's last routed event and casts no new ray. It is false
// for a pointer not seen yet, a lifted finger, and a hit object that has been destroyed.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = m_Pointers.find(pointerId);
    return it != m_Pointers.end() && it->second.pointerCurrentRaycast.gameObject.Get() != nullptr;
}

// The address holds while other pointers come and go, as std::map does not move its nodes, but a
// finger's record ends with its release.
const PointerEventData* EventSystem::GetPointer(int pointerId) const {
    auto it = m_Pointers.find(pointerId);
    return it == m_Pointers.end() ? nullptr : &it->second;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screen) const {
    Scene* scene = Scene::Active();
    return scene ? RaycastGraphics(*scene, screen) : std::vector<RaycastResult>{};
}

std::vector<RaycastResult> EventSystem::RaycastThisFrame(Vec2 screen) const {
    constexpr size_t kPoints = 4;  // the field's centre, the pointer, a few buttons
    const int frame = Time::frameCount();
    auto gone = [](const CachedRaycast& c) {
        return std::any_of(c.hits.begin(), c.hits.end(), [](const RaycastResult& r) { return !r.gameObject.Get(); });
    };
    for (const CachedRaycast& c : m_Raycasts)
        if (c.frame == frame && c.screen == screen && !gone(c)) return c.hits;
    // Drops the answers of earlier frames, and one for this same point whose hit object is gone,
    // so that no point has two entries. After that a fifth point pushes out the oldest.
    std::erase_if(m_Raycasts, [&](const CachedRaycast& c) { return c.frame != frame || c.screen == screen; });
    if (m_Raycasts.size() >= kPoints) m_Raycasts.erase(m_Raycasts.begin());
    m_Raycasts.push_back(CachedRaycast{frame, screen, RaycastAll(screen)});
    return m_Raycasts.back().hits;
}

void EventSystem::Move(Scene& scene, PointerEventData& d, Vec2 position) {
    d.delta = position - d.position;
    d.position = position;
    const Vec2 oldCanvas = d.canvasPosition;
    Vec2 canvasPoint;
    // When the point cannot be converted the old one stays, and canvasDelta comes out as zero
    // instead of a jump.
    if (ScreenToCanvasPoint(scene, position, canvasPoint)) d.canvasPosition = canvasPoint;
    d.canvasDelta = d.canvasPosition - oldCanvas;
    const auto hits = RaycastGraphics(scene, position);
    d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
}

// A press inside the selected object, children included, keeps the selection; a press elsewhere or
// on nothing clears it. Nothing is selected here: that is left to the handlers.
void EventSystem::DeselectIfSelectionChanged(GameObject* over) {
    GameObject* selectable = GetEventHandler<ISelectHandler>(over);
    if (selectable != m_Selected.Get()) SetSelectedGameObject(nullptr);
}

void EventSystem::PointerDown(Scene& scene, int id, Vec2 position, PointerButton button) {
    PointerEventData& d = m_Pointers[id];
    d.pointerId = id;
    d.button = button;
    Move(scene, d, position);
    Handle<GameObject> over = d.pointerCurrentRaycast.gameObject;
    // The pointer may arrive without a move event first (a touch, a warped mouse).
    if (!IsMouse(id) || id == -1) HandleEnterExit(d, over.Get());

    d.pressed = true;
    d.eligibleForClick = true;
    // Move has just measured the way from the pointer's last position, or from the default one for
    // a new finger. A press starts without motion.
    d.delta = {};
    d.canvasDelta = {};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    d.used = false;

    // Comes before OnPointerDown, so an object that selects itself in that handler keeps the
    // selection.
    DeselectIfSelectionChanged(over.Get());

    GameObject* pressed =
        ExecuteHierarchy<IPointerDownHandler>(over.Get(), [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // Without a down handler the nearest click handler becomes the pressed object, so that
    // PointerUp can match it. A down handler that takes no clicks wins over a clickable parent,
    // and that press gives no click.
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(over.Get());
    const float now = Time::unscaledTime();
    // With the default 0.3 s, left mouse presses on one object at 1.0, 1.2 and 1.4 s count 1, 2,
    // 3, each measured from the one before; a press at 1.8 s starts again at 1.
    if (pressed && Handle<GameObject>(pressed) == d.lastPress && now - d.clickTime < doubleClickTime)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    d.lastPress = pressed;
    d.pointerPress = pressed;
    d.rawPointerPress = over;

    // Searched separately from the pressed object, so a button in a draggable list can take the
    // press while the list takes the drag. The target gets the record before any movement and may
    // clear useDragThreshold, so the reset above has to come first.
    d.pointerDrag = GetEventHandler<IDragHandler>(over.Get());
    Execute<IInitializePotentialDragHandler>(d.pointerDrag.Get(),
                                             [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::PointerMove(Scene& scene, int id, Vec2 position) {
    if (IsMouse(id)) {
        // One mouse, three buttons: every mouse pointer moves; hovering follows the left one.
        for (int mouseId : {-1, -2, -3}) {
            auto it = m_Pointers.find(mouseId);
            // The left pointer's record is made even without a press, because hovering needs it.
            if (it == m_Pointers.end() && mouseId != -1) continue;
            PointerEventData& d = m_Pointers[mouseId];
            d.pointerId = mouseId;
            if (mouseId != -1 && !d.pressed) continue;
            Move(scene, d, position);
            if (mouseId == -1) HandleEnterExit(d, d.pointerCurrentRaycast.gameObject.Get());
            if (d.pressed) ProcessDrag(d);
        }
        return;
    }
    auto it = m_Pointers.find(id);
    // A finger does not hover: its moves count only between its press and its release.
    if (it == m_Pointers.end() || !it->second.pressed) return;
    PointerEventData& d = it->second;
    Move(scene, d, position);
    HandleEnterExit(d, d.pointerCurrentRaycast.gameObject.Get());
    ProcessDrag(d);
}

void EventSystem::ProcessDrag(PointerEventData& d) {
    if (!d.pointerDrag.Get()) return;
    if (!d.dragging) {
        const Vec2 moved = d.position - d.pressPosition;
        const float threshold = static_cast<float>(pixelDragThreshold);
        // Squares are compared, which saves a root. With the default of 8 pixels a move of (5, 6)
        // gives 61 against 64 and waits; (6, 6) gives 72 and starts the drag. The distance runs
        // from the press point, so slow moves add up.
        if (!d.useDragThreshold || moved.x * moved.x + moved.y * moved.y >= threshold * threshold) {
            Execute<IBeginDragHandler>(d.pointerDrag.Get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            // Set after the call, so OnBeginDrag still sees `dragging` as false. The first OnDrag
            // follows in this same call.
            d.dragging = true;
            // A press that turned into a drag is no click, even on an object that takes both.
            d.eligibleForClick = false;
        }
    }
    if (!d.dragging) return;
    // A drag taken by another object ends the press: the pressed object gets its up now.
    if (d.pointerPress.Get() && d.pointerPress.Get() != d.pointerDrag.Get()) {
        Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        // Cleared so that PointerUp sends no second up and finds nothing to click.
        d.pointerPress.Reset();
        d.rawPointerPress.Reset();
    }
    Execute<IDragHandler>(d.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::PointerUp(Scene& scene, int id, Vec2 position, PointerButton button) {
    auto it = m_Pointers.find(id);
    if (it == m_Pointers.end() || !it->second.pressed) return;
    PointerEventData& d = it->second;
    d.button = button;
    Move(scene, d, position);
    Handle<GameObject> over = d.pointerCurrentRaycast.gameObject;

    // The order is up, then click or drop, then end of drag. The pressed object is resolved again
    // after this call, so one destroyed by its up handler gets no click.
    Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(over.Get());
    GameObject* pressed = d.pointerPress.Get();
    // A click needs the release over the click handler that was pressed, with no drag begun.
    // Sliding off a button and back still clicks if nothing took the drag.
    if (pressed && pressed == clickHandler && d.eligibleForClick)
        Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    else if (d.pointerDrag.Get() && d.dragging)
        ExecuteHierarchy<IDropHandler>(over.Get(), [&](IDropHandler& h) { h.OnDrop(d); });

    d.eligibleForClick = false;
    d.pointerPress.Reset();
    d.rawPointerPress.Reset();
    d.pressed = false;
    // OnEndDrag finds the press already cleared, but `dragging` and `pointerDrag` still set.
    if (d.pointerDrag.Get() && d.dragging)
        Execute<IEndDragHandler>(d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.pointerDrag.Reset();

    if (IsMouse(id)) {
        if (id == -1) HandleEnterExit(d, over.Get());
    } else {
        // A lifted finger is over nothing, so whatever it entered gets its exit. The record is
        // erased last because `d` refers into the map.
        HandleEnterExit(d, nullptr);
        m_Pointers.erase(id);
    }
}

void EventSystem::Wheel(Scene& scene, Vec2 position, Vec2 notches) {
    // The wheel borrows the left mouse pointer's record, creating it if needed. scrollDelta holds
    // the notches just while the handlers run.
    PointerEventData& d = m_Pointers[-1];
    d.pointerId = -1;
    Move(scene, d, position);
    HandleEnterExit(d, d.pointerCurrentRaycast.gameObject.Get());
    d.scrollDelta = notches;
    ExecuteHierarchy<IScrollHandler>(d.pointerCurrentRaycast.gameObject.Get(), [&](IScrollHandler& h) { h.OnScroll(d); });
    d.scrollDelta = {};
}

// Tells only the objects whose hover changes. Going from one child to its sibling exits the first
// and enters the second, while the parent they share hears nothing. `hovered` remembers what was
// entered, for when the tree cannot be walked from the old object.
void EventSystem::HandleEnterExit(PointerEventData& d, GameObject* target) {
    auto exitAll = [&] {
        std::vector<Handle<GameObject>> hovered;
        // Taken out first, so that a handler which changes the hover again cannot edit the list
        // under the loop.
        hovered.swap(d.hovered);
        for (const auto& h : hovered)
            Execute<IPointerExitHandler>(h.Get(), [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    };
    GameObject* current = d.pointerEnter.Get();
    // With no old object, either nothing was entered or it has been destroyed and its parents
    // cannot be reached from it; the remembered list is used instead.
    if (!target || !current) {
        exitAll();
        d.pointerEnter = target;
        if (!target) return;
        current = nullptr;
    } else if (current == target) {
        return;
    }
    GameObject* common = CommonRoot(current, target);
    if (current) {
        for (GameObject* t = current; t && t != common; t = t->GetParent()) {
            Handle<GameObject> h(t);
            Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
            d.hovered.erase(std::remove(d.hovered.begin(), d.hovered.end(), h), d.hovered.end());
            // The handler may have destroyed its object, and then no parent can be read from it.
            if (!h.Get()) break;
        }
    }
    d.pointerEnter = target;
    std::vector<Handle<GameObject>> chain;
    // Collected as handles before the first enter handler runs, since that handler may destroy
    // objects further up.
    for (GameObject* t = target; t && t != common; t = t->GetParent()) chain.emplace_back(t);
    for (const auto& h : chain) {
        Execute<IPointerEnterHandler>(h.Get(), [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
        d.hovered.push_back(h);
    }
}

}  // namespace eng
