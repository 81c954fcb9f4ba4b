/*
 * Builds a column of eleven fruit icons on a panel and keeps it fitted to the space right of the
 * container. Create assembles the nodes at scale zero. After that LateUpdate passes the highest
 * level reached to Light, and rescales and moves the column when the window's size has changed.
 * Light finds the icons by the names Create gave them, so both must use the same pattern.
 */
#include "game/play/FruitLadder.h"

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "game/data/GlobalDataManager.h"
#include "game/resources/SpTools.h"

namespace {
constexpr int kUiLayer = 5;
constexpr int kLevels = 11;

eng::GameObject* Node(eng::GameObject* parent, const std::string& name, eng::Vec2 size, eng::Vec2 pos) {
    eng::GameObject* go = parent->scene().CreateGameObject(name, parent);
    go->SetLayer(kUiLayer);
    go->transform().SetSize(size);
    go->transform().SetAnchoredPosition(pos);
    return go;
}
}  // namespace

FruitLadder* FruitLadder::Create(eng::GameObject& window, eng::GameObject* frame) {
    const float height = kLevels * kRow + 2 * kPad;
    eng::GameObject* root = Node(&window, "tra_ladder", {kWidth, height}, {});
    auto* back = root->AddComponent<eng::Image>();
    back->sprite = SpTools::GetSprite("panel", "UI");
    back->type = eng::Image::Type::Sliced;
    back->raycastTarget = false;
    for (int level = 1; level <= kLevels; ++level) {
        // The watermelon at the top, the cherry at the bottom.
        const float y = -height * 0.5f + kPad + (level - 0.5f) * kRow;
        // With a height of 11 * 78 + 48 = 906, level 1 gets y = -453 + 24 + 39 = -390 and level 11
        // gets 390, so the rows lie evenly around zero.
        eng::GameObject* icon = Node(root, "img_ladder" + std::to_string(level), {kIcon, kIcon}, {0, y});
        auto* img = icon->AddComponent<eng::Image>();
        img->sprite = SpTools::GetWatermelonSprite(std::to_string(level), "1");
        img->preserveAspect = true;
        img->raycastTarget = false;
    }
    auto* ladder = root->AddComponent<FruitLadder>();
    ladder->m_Frame = frame;
    root->transform().SetLocalScale({0, 0, 1});  // shown once laid out in a window wide enough
    // Under the window's overlays: just above the container.
    if (frame && frame->GetParent() == &window) root->SetSiblingIndex(frame->GetSiblingIndex() + 1);
    ladder->Light(1);
    return ladder;
}

void FruitLadder::Light(int level) {
    // LateUpdate calls this every frame, so an unchanged level returns before the lookups by name.
    // m_Lit starts at -1, which lets the first call from Create through.
    if (level == m_Lit) return;
    m_Lit = level;
    for (int i = 1; i <= kLevels; ++i)
        if (eng::GameObject* icon = gameObject().Find("img_ladder" + std::to_string(i)))
            if (auto* img = icon->GetComponent<eng::Image>())
                img->color = i <= level ? eng::Color{1, 1, 1, 1} : eng::Color{0.55f, 0.45f, 0.4f, 0.35f};
}

void FruitLadder::LateUpdate() {
    if (const GlobalDataManager* data = GlobalDataManager::InstanceNotAutoCreate()) Light(data->curMaxLevel);
    const eng::Transform* window = transform().parent();
    if (!window) return;
    const eng::Rect r = window->rect();
    // The stored size starts at -1, which no real window has, so the first pass does the layout.
    if (r.width == m_LaidOutWidth && r.height == m_LaidOutHeight) return;
    m_LaidOutWidth = r.width;
    m_LaidOutHeight = r.height;
    // The room right of the container; too little of it and the ladder waits for a wider window.
    const eng::GameObject* frame = m_Frame.Get();
    const float field = frame ? frame->transform().rect().width : 728.f;
    const float side = (r.width - field) * 0.5f;
    const float height = kLevels * kRow + 2 * kPad;
    // With a field of 728 and enough height, a window 1100 wide leaves side = 186 and a scale of
    // (186 - 60) / 190 = 0.66, which is shown. A width of 1000 leaves 136 and gives 0.4, below
    // kMinScale, so the ladder hides.
    const float scale = std::min({1.f, (side - 2 * kMargin) / kWidth, (r.height - 260) / height});
    eng::Transform& t = transform();
    if (scale < kMinScale) {
        t.SetLocalScale({0, 0, 1});
        return;
    }
    t.SetLocalScale({scale, scale, 1});
    const float y = frame ? frame->transform().localPosition().y : 0.f;
    // The middle of the strip beside a centred container: for field 728 and side 186, x = 364 + 93
    // = 457.
    t.SetLocalPosition({field * 0.5f + side * 0.5f, y, 0});
}
