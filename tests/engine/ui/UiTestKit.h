#pragma once
// A headless interface scene for widget tests: a runtime, an event system, a fixed screen and
// helpers to build canvases and images and to press the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"

namespace uitest {

/// Records the pointer events an object receives as "name:Event".
struct Probe : eng::Component,
               eng::IPointerDownHandler,
               eng::IPointerUpHandler,
               eng::IPointerClickHandler,
               eng::IBeginDragHandler,
               eng::IDragHandler,
               eng::IEndDragHandler,
               eng::IPointerEnterHandler,
               eng::IPointerExitHandler {
    explicit Probe(std::vector<std::string>* log) : m_Log(log) {}
    void OnPointerDown(eng::PointerEventData&) override { Add("Down"); }
    void OnPointerUp(eng::PointerEventData&) override { Add("Up"); }
    void OnPointerClick(eng::PointerEventData&) override { Add("Click"); }
    void OnBeginDrag(eng::PointerEventData&) override { Add("BeginDrag"); }
    void OnDrag(eng::PointerEventData&) override { Add("Drag"); }
    void OnEndDrag(eng::PointerEventData&) override { Add("EndDrag"); }
    void OnPointerEnter(eng::PointerEventData&) override { Add("Enter"); }
    void OnPointerExit(eng::PointerEventData&) override { Add("Exit"); }
    void Add(const char* what) { m_Log->push_back(gameObject().GetName() + ":" + what); }
    std::vector<std::string>* m_Log;
};

/// Screen 750 x 1334 without a scaler: canvas units are screen pixels, the canvas centre is (375, 667).
struct UiTest : ::testing::Test {
    static constexpr float kCx = 375, kCy = 667;
    eng::Runtime runtime;
    eng::Scene& scene = runtime.GetScene();
    eng::EventSystem events;
    std::vector<std::string> log;

    void SetUp() override {
        eng::Input::Reset();
        eng::Screen::SetSize(750, 1334);
        runtime.AddSystem(&events);
    }
    void TearDown() override {
        runtime.RemoveSystem(&events);
        eng::Input::Reset();
        eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
    }
    void Frame() { runtime.Frame(1.f / 70.f); }

    /// A root canvas (no parent) or an override-sorting canvas under `parent`, hittable.
    eng::GameObject* MakeCanvas(const std::string& name, int order, eng::GameObject* parent = nullptr,
                                const std::string& layer = "Default") {
        eng::GameObject* go = scene.CreateGameObject(name, parent);
        auto* c = go->AddComponent<eng::Canvas>();
        c->sortingOrder = order;
        c->sortingLayerName = layer;
        c->overrideSorting = parent != nullptr;
        go->AddComponent<eng::GraphicRaycaster>();
        if (parent) go->transform().StretchToParent();
        c->FitToScreen({750, 1334});
        return go;
    }
    /// An image of `size` centred at `at` (canvas units from the parent's centre).
    eng::Image* MakeImage(const std::string& name, eng::GameObject* parent, eng::Vec2 size = {200, 200},
                          eng::Vec2 at = {0, 0}) {
        eng::GameObject* go = scene.CreateGameObject(name, parent);
        go->transform().SetSizeDelta(size);
        go->transform().SetAnchoredPosition(at);
        return go->AddComponent<eng::Image>();
    }
    /// Screen point of a canvas point (root canvas at scale 1).
    static eng::Vec2 S(eng::Vec2 canvas) { return {canvas.x + kCx, canvas.y + kCy}; }
    void Click(eng::Vec2 screen) {
        eng::Input::QueuePointerDown(-1, screen);
        eng::Input::QueuePointerUp(-1, screen);
        Frame();
    }
    /// The name of the topmost object hit at `screen`, or "".
    std::string TopAt(eng::Vec2 screen) {
        const auto hits = events.RaycastAll(screen);
        return hits.empty() ? std::string() : hits.front().gameObject->GetName();
    }
};

}  // namespace uitest
