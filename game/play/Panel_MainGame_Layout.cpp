// The play field in windows taller than the design: the container sits on the bottom as it does
// at the design's shape instead of floating in the middle over an empty band.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Panel_MainGame_Internal.h"

using namespace maingame_detail;

float Panel_MainGame::TallScreenShift(float canvasHeight) {
    constexpr float kDesignHeight = 1334;
    return std::max(0.f, (canvasHeight - kDesignHeight) * 0.5f);
}

void Panel_MainGame::FitFieldToTallScreen() {
    if (m_TallShift != 0) return;  // once, before the first fruit falls
    const float shift = TallScreenShift(_screenRealSize.y);
    if (shift <= 0) return;
    m_TallShift = shift;
    auto down = [](eng::GameObject* go, float by) {
        if (!go) return;
        const eng::Vec3 p = go->transform().localPosition();
        go->transform().SetLocalPosition({p.x, p.y - by, p.z});
    };
    // The check-point shapes go with them: their holder carries the shape shown now and any shown later.
    for (eng::GameObject* go : {bg_Cube.Get(), fg_Cube.Get(), tra_Colliders.Get(), tra_cpShape.Get(), Collider_lose.Get()})
        down(go, shift);
    // The dropper comes half the way: the drop stays short and the top bar keeps its room.
    down(cloud ? &cloud->gameObject() : nullptr, shift * 0.5f);
}

eng::Rect Panel_MainGame::DropperLane() const {
    if (!cloud) return {};
    const eng::Transform& self = transform();
    auto local = [&](const eng::GameObject* go) { return self.InverseTransformPoint(go->transform().position().XY()); };
    const eng::Vec2 at = local(&cloud->gameObject());
    const eng::Rect body = cloud->transform().rect();
    float left = at.x, right = at.x;
    if (const eng::GameObject* l = cloud->cloud_Left.Get()) left = local(l).x;
    if (const eng::GameObject* r = cloud->cloud_Right.Get()) right = local(r).x;
    // The cloud's puff rises over its own rectangle.
    float top = at.y + body.y + body.height;
    for (const eng::GameObject* part : cloud->gameObject().Children())
        if (part->GetName() != "img_Line")
            for (const eng::GameObject* go : {part, static_cast<const eng::GameObject*>(part->Find("img_puff"))})
                if (go) top = std::max(top, local(go).y + go->transform().rect().y + go->transform().rect().height);
    float bottom = at.y + body.y;
    if (const eng::GameObject* point = cloud->trans_GeneratePoint.Get())
        bottom = std::min(bottom, local(point).y - kLaneFruitSize * 0.5f);
    const float half = std::max(body.width, kLaneFruitSize) * 0.5f;
    return {std::min(left, right) - half, bottom, std::fabs(right - left) + 2 * half, top - bottom};
}
