/*
 * Drives a demonstration fruit from set-up through merging to the birth of its successor. A
 * contact between two fruits of equal level makes the upper one glide to the lower one's place.
 * _MergeFinish then creates a fruit one level higher there, which grows in and tells the
 * Panel_Guide above it through ShowNext. The isCollider flags keep a fruit from merging twice, and
 * Layer supplies the physics layer that separates these fruits from the game's.
 */
#include "game/play/GuideWM.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/play/Panel_Guide.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/play/Watermelon.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"

namespace {
constexpr const char* kTag = "GuideWM";
constexpr int kTopLevel = 11;
constexpr int kWatermelonLevel = 10;  ///< merging two of these makes the watermelon

const char* MaterialOf(int level) {
    if (level <= 2) return "Material/Watermelon_small";
    if (level <= 6) return "Material/Watermelon_mid";
    return "Material/Watermelon_big";
}
}  // namespace

// Tries the name as it is, then again after EnsureLayerNames, and at last claims an unnamed layer
// by naming it, so that later calls find it at the first lookup. On -1 the callers leave an
// object's layer as it was.
int GuideWM::Layer() {
    int layer = eng::LayerMask::NameToLayer(kLayerName);
    if (layer < 0) {
        maingame_detail::EnsureLayerNames();
        layer = eng::LayerMask::NameToLayer(kLayerName);
    }
    if (layer < 0) {
        // The settings file predates the demonstration: take the highest unnamed layer.
        for (int l = eng::kLayerCount - 1; l > 7 && layer < 0; --l)
            if (eng::LayerMask::LayerToName(l).empty()) layer = l;
        if (layer < 0) {
            eng::Log::Error(kTag, "no physics layer is free for the demonstration; its fruits may meet the game's");
            return -1;
        }
        eng::LayerMask::SetLayerName(layer, kLayerName);
    }
    // The wanted mask has just the layer's own bit, for example 1 << 8 = 256 for layer 8. Once it
    // is in place, later calls skip the loop.
    if (eng::Physics2D::GetLayerCollisionMask(layer) != (1u << layer))
        for (int other = 0; other < eng::kLayerCount; ++other) eng::Physics2D::IgnoreLayerCollision(layer, other, other != layer);
    return layer;
}

GuideWM* GuideWM::InstantiateFromTemplate(eng::GameObject* parent) {
    return ResourceManager::Instance().InstantiateTemplate<GuideWM>(kTemplatePath, parent);
}

void GuideWM::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    if (auto it = props.find("cur_level"); it != props.end()) {
        if (it->is_number_integer())
            cur_level = it->get<int>();
        else
            context.Warn(eng::StrFormat("\"cur_level\" is {0}, not a whole number; {1} kept", it->dump(), cur_level));
    }
}

void GuideWM::Awake() {
    // These pointers may stay null when the template lacks a component, so the other methods check
    // them before use.
    img_wm = gameObject().GetComponent<eng::Image>();
    _collider = gameObject().GetComponent<eng::CircleCollider2D>();
    m_Rigidbody = gameObject().GetComponent<eng::Rigidbody2D>();
    if (img_wm) img_wm->SetNativeSize();
    if (const int layer = Layer(); layer >= 0) gameObject().SetLayer(layer);
}

void GuideWM::SetWatermelon(int level, bool isNew) {
    if (level < 1 || level > kTopLevel) {
        eng::Log::Error(kTag, eng::StrFormat("demonstration fruit level {0} refused: levels run from 1 to {1}", level, kTopLevel));
        return;
    }
    cur_level = level;
    if (img_wm) {
        img_wm->sprite = SpTools::GetWatermelonSprite(std::to_string(level), "1");
        img_wm->SetNativeSize();
    }
    transform().SetLocalScale({kScale, kScale, 1});
    // This only ever switches the collider off; passing true leaves it in whatever state it had.
    if (!isNew && _collider) _collider->SetEnabled(false);
    gameObject().SetTag(Watermelon::kTag);
    if (const int layer = Layer(); layer >= 0) gameObject().SetLayer(layer);
    if (_collider) {
        // The radius comes from the rectangle's width, so the picture and its native size have to
        // be set before this. Otherwise the circle would still fit the previous level.
        _collider->SetRadius(transform().rect().width / Watermelon::kRadiusDivisor);
        _collider->SetSharedMaterial(ResourceManager::Instance().Load<eng::PhysicsMaterial2D>(MaterialOf(level)));
    }
}

void GuideWM::CreateNewWatermelonByAni(int level, eng::Vec2 pos, std::function<void()> call_back) {
    transform().SetLocalPosition({pos.x, pos.y, 0});
    // Sets the final scale, which the birth animation then resets to zero, so the two calls must
    // stay in this order.
    SetWatermelon(level, true);
    _CreateNewWatermelonByAni(std::move(call_back));
}

void GuideWM::_CreateNewWatermelonByAni(std::function<void()> call_back) {
    if (m_Rigidbody) m_Rigidbody->SetGravityScale(1);
    transform().SetLocalScale({0, 0, 0});
    eng::GameObject* self = &gameObject();
    // The fruit grows from 0 to 2 in 0.15 s and shrinks to 1.48 in 0.1 s, so call_back runs about
    // 0.25 s after birth.
    auto birth = eng::Tweens::Sequence()
                     .Append(eng::Tweens::Scale(self, kBirthScale, kBirthGrowTime))
                     .Append(eng::Tweens::Scale(self, kScale, kBirthSettleTime))
                     .SetTarget(self);
    if (call_back) birth.OnComplete(std::move(call_back));
}

void GuideWM::OnCollisionEnter2D(const eng::Collision2D& collision) {
    eng::GameObject* other = collision.gameObject;
    if (!other || !other->CompareTag(Watermelon::kTag)) return;
    GuideWM* otherWm = other->GetComponent<GuideWM>();
    if (!otherWm || otherWm == this || otherWm->cur_level != cur_level) return;
    // The lower fruit leaves here, so the upper one carries out the merge. At equal height neither
    // leaves, and the flags below let only the first call through.
    if (other->transform().localPosition().y > transform().localPosition().y) return;
    // A fruit already on its way into another (two contacts in one step) merges once.
    if (!isCollider || !otherWm->isCollider) return;

    isCollider = false;
    otherWm->isCollider = false;
    if (otherWm->_collider) otherWm->_collider->SetEnabled(false);
    // Taken before the other fruit is destroyed, since both the glide and the new fruit need this
    // point.
    const eng::Vec2 mergePoint = other->transform().localPosition().XY();
    eng::Destroy(other);

    // Without its circle the fruit can glide through its neighbours without pushing them or
    // starting new contacts.
    if (_collider) _collider->SetEnabled(false);
    // The popup may close during the glide, so the callback must not rely on this still existing.
    eng::Handle<GuideWM> self(this);
    eng::Tweens::LocalMove(&gameObject(), {mergePoint.x, mergePoint.y, 0}, kMergeMoveTime).OnComplete([self, mergePoint] {
        if (GuideWM* wm = self.Get(); wm && !wm->gameObject().IsDestroying()) wm->_MergeFinish(mergePoint);
    });
    SoundManager::Instance().PlaySound2D(SoundDefine::merge, 1.f);
}

void GuideWM::_MergeFinish(eng::Vec2 mergePoint) {
    eng::GameObject* self = &gameObject();
    Panel_Guide* guide = self->GetComponentInParent<Panel_Guide>();
    if (cur_level >= kTopLevel) {
        // Two watermelons leave nothing behind.
        eng::DestroyImmediate(self);
        return;
    }
    // The new fruit gets the same parent, so mergePoint, a local position, means the same place
    // for it.
    GuideWM* born = InstantiateFromTemplate(self->GetParent());
    if (cur_level == kWatermelonLevel) SoundManager::Instance().PlaySound2D(SoundDefine::biggest_wm, 1.f);
    if (guide) guide->AddParticleByPosAndLevel(transform().localPosition().XY(), cur_level);
    if (born) {
        eng::Handle<Panel_Guide> owner(guide);
        // Two fruits of level 3 give one of level 4, while the particles above use the old level
        // 3. The panel is held by handle because it may close before the new fruit has grown.
        born->CreateNewWatermelonByAni(cur_level + 1, mergePoint, [owner] {
            if (Panel_Guide* g = owner.Get()) g->ShowNext();
        });
    }
    // Comes last because the lines above still read this fruit's parent, position and level; no
    // member may be used after it.
    eng::DestroyImmediate(self);
}

void GuideWM::OnTriggerEnter2D(eng::Collider2D&) {
    // The game's losing line is on a layer this one never meets; nothing here can lose the game.
}
