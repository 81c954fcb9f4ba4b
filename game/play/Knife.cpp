#include "game/play/Knife.h"

#include "engine/app/Haptics.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Watermelon.h"

bool Knife::Drop(eng::Vec2 speed, float gravityScale, float lowestY) {
    eng::Rigidbody2D* body = gameObject().GetComponent<eng::Rigidbody2D>();
    if (!body) return false;
    m_Dropped = true;
    m_LowestY = lowestY;
    body->SetVelocity(speed);
    body->SetGravityScale(gravityScale);
    // The trigger stays off while the knife waits, so it cuts nothing it merely hangs over.
    if (auto* col = gameObject().GetComponent<eng::Collider2D>()) col->SetEnabled(true);
    return true;
}

void Knife::OnTriggerEnter2D(eng::Collider2D& other) {
    if (!m_Dropped || m_OnFloor) return;
    eng::GameObject& go = other.gameObject();
    if (go.CompareTag(Watermelon::kTag) && !go.IsDestroying()) {
        SoundManager::Instance().PlaySound2D(SoundDefine::knife_fruit, 1);
        if (GlobalDataManager* data = GlobalDataManager::InstanceNotAutoCreate())
            if (Panel_MainGame* game = data->mainGame.Get()) game->AddKnifeAction(&go);
        eng::Destroy(&go);
    }
    // The container's own bottom (a shape's ridge or steps), else the box under it.
    if (go.GetName() == Watermelon::kBottomName || go.GetName() == kFloorName) ReachFloor(go);
}

void Knife::ReachFloor(const eng::GameObject& floor) {
    m_OnFloor = true;
    // A fast knife is found well inside the floor a step after it met it: it is set back on top,
    // where a ray down its middle meets the floor's layer.
    eng::Transform& t = transform();
    const float half = t.rect().height * 0.5f * t.lossyScale().y;
    const eng::Vec3 at = t.position();
    if (const eng::RaycastHit2D hit = eng::Physics2D::Raycast({at.x, at.y + half}, {0, -1}, eng::Physics2D::kInfinity,
                                                              1u << floor.layer());
        hit && hit.point.y > at.y - half)
        t.SetPosition({at.x, hit.point.y + half, at.z});
    eng::Haptics::Vibrate();
    SoundManager::Instance().PlaySound2D(SoundDefine::knife_floor, 1);
    if (auto* body = gameObject().GetComponent<eng::Rigidbody2D>()) {
        body->SetVelocity({0, 0});
        // It rests in the floor while it fades, and cuts no fruit that rolls against it.
        body->SetGravityScale(0);
    }
    if (auto* col = gameObject().GetComponent<eng::Collider2D>()) col->SetEnabled(false);
    eng::GameObject* self = &gameObject();
    eng::Image* image = self->GetComponent<eng::Image>();
    if (!image) {
        eng::Destroy(self);
        return;
    }
    eng::Handle<eng::GameObject> handle(self);
    eng::Tweens::Fade(image, 0.f, kFadeTime).OnComplete([handle] {
        if (eng::GameObject* go = handle.Get()) eng::Destroy(go);
    });
}

void Knife::Update() {
    // A container without a floor (or a knife that slipped past it) must not fall for ever.
    if (m_Dropped && !m_OnFloor && !gameObject().IsDestroying() && transform().localPosition().y < m_LowestY)
        eng::Destroy(&gameObject());
}
