/*
 * Runs one fruit from its set-up through contacts and merging to its removal. Init comes first: it
 * finds the parts and builds the face timer and state machine that SetWatermelon and Update work
 * with. A contact goes from OnCollisionEnter2D to _StartMerge, which removes the lower fruit and
 * slides this one onto its place, and then to _MergeFinish, which creates the next fruit and
 * destroys this one. isCollider, cleared on both fruits, keeps either of them from merging twice.
 * The score, the level cap and the game window are reached through GlobalDataManager.
 */
#include "game/play/Watermelon.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/io/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/data/ConfigController.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"

namespace {
constexpr const char* kTag = "Watermelon";
/// Two watermelons vanish with the burst of this level.
constexpr int kWatermelonBurstLevel = 9;

const char* MaterialOf(int level) {
    if (level <= 2) return "Material/Watermelon_small";
    if (level <= 6) return "Material/Watermelon_mid";
    return "Material/Watermelon_big";
}

/// Where `t` sits in the local space of `space`'s parent (the same as its local position when the
/// two share a parent, which is how fruits lie in the pile).
eng::Vec2 LocalPositionIn(const eng::Transform& t, const eng::Transform& space) {
    if (t.parent() == space.parent()) return t.localPosition().XY();
    const eng::Vec2 world = t.position().XY();
    const eng::Transform* parent = space.parent();
    return parent ? parent->InverseTransformPoint(world) : world;
}

void ReadFloat(const nlohmann::json& props, const char* key, eng::TemplateContext& context, float& out) {
    auto it = props.find(key);
    if (it == props.end()) return;
    // The type is tested first because get<double>() throws on a string or an object. A missing
    // key keeps the default silently; a bad value keeps it with a warning.
    if (!it->is_number() || !std::isfinite(it->get<double>())) {
        context.Warn(eng::StrFormat("\"{0}\" is {1}, not a number; {2} kept", key, it->dump(), out));
        return;
    }
    out = it->get<float>();
}

void PlaySound(const char* name) { SoundManager::Instance().PlaySound2D(name, 1.f); }
}  // namespace

// Leaves out the part pointers, the timer, the state machine and m_IsInit, which take their
// defaults from the class. Copied pointers would lead to the source fruit's parts; with m_IsInit
// false, SetWatermelon on the copy runs Init and finds the copy's own.
Watermelon::Watermelon(const Watermelon& other)
    : eng::Component(other),
      cur_level(other.cur_level),
      isCollider(other.isCollider),
      isNotBottom(other.isNotBottom),
      gravity(other.gravity),
      mess_Mul(other.mess_Mul),
      watermelo_Expand(other.watermelo_Expand),
      emojiTime_Min(other.emojiTime_Min),
      emojiTime_Max(other.emojiTime_Max),
      m_EffectPath(other.m_EffectPath) {}

Watermelon::~Watermelon() = default;

void Watermelon::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    if (!props.is_object()) return;
    ReadFloat(props, "gravity", context, gravity);
    ReadFloat(props, "mess_Mul", context, mess_Mul);
    ReadFloat(props, "watermelo_Expand", context, watermelo_Expand);
    ReadFloat(props, "emojiTime_Min", context, emojiTime_Min);
    ReadFloat(props, "emojiTime_Max", context, emojiTime_Max);
    if (auto it = props.find("tra_effect"); it != props.end()) {
        if (it->is_string())
            m_EffectPath = it->get<std::string>();
        else
            context.Warn(eng::StrFormat("\"tra_effect\" is {0}, not a path; \"{1}\" kept", it->dump(), m_EffectPath));
    }
}

Watermelon* Watermelon::InstantiateFromTemplate(eng::GameObject* parent) {
    return ResourceManager::Instance().InstantiateTemplate<Watermelon>(kTemplatePath, parent);
}

// --- creation and levels --------------------------------------------------------------------

void Watermelon::Init() {
    // Without a ConfigController a fresh fruit's table stays null, and SetWatermelon then refuses
    // each level.
    if (ConfigController* config = ConfigController::InstanceNotAutoCreate()) watermelonSizeConfig = config->watermelonSizeConfig;
    rectTransform = &transform();
    img_wm = gameObject().GetComponent<eng::Image>();
    _collider = gameObject().GetComponent<eng::CircleCollider2D>();
    m_Rigidbody = gameObject().GetComponent<eng::Rigidbody2D>();
    if (!tra_effect && !m_EffectPath.empty()) tra_effect = gameObject().Find(m_EffectPath);
    if (img_wm) img_wm->SetNativeSize();

    // Must exist before the state change at the end of Init, since _EnterStay uses the timer
    // without a null test.
    timer_Stopwatch = std::make_unique<Timer_Stopwatch>(_DrawEmojiTime());

    watermelonLiteFsm = std::make_unique<LiteFSM<WatermelonState>>();
    watermelonLiteFsm->Init();
    watermelonLiteFsm->AddState(WatermelonState::Stay, [this] { _EnterStay(); });
    watermelonLiteFsm->AddState(WatermelonState::OnCollision, [this] { _EnterOnCollision(); });
    m_IsInit = true;
    watermelonLiteFsm->ChangeState(WatermelonState::Stay);
}

void Watermelon::SetWatermelon(int level, bool isNew) {
    if (!m_IsInit) {
        eng::Log::Warning(kTag, eng::StrFormat("fruit \"{0}\" levelled before Init(); initialised now", gameObject().GetName()));
        Init();
    }
    const int maxLevel = GlobalDataManager::Instance().maxLevel;
    const WatermelonSizeData* row = watermelonSizeConfig ? watermelonSizeConfig->Find(level) : nullptr;
    // Checked before the level is stored, so a refused one leaves the old level, pictures and size
    // in place. With maxLevel 11, levels 0 and 12 are refused even if the table has rows for them.
    if (level < 1 || level > maxLevel || !row) {
        eng::Log::Error(kTag, eng::StrFormat("fruit level {0} cannot be set: {1}; the fruit keeps level {2}", level,
                                             level < 1 || level > maxLevel
                                                 ? eng::StrFormat("levels run from 1 to {0}", maxLevel)
                                                 : std::string(watermelonSizeConfig ? "the size table has no row for it"
                                                                                    : "the size table is not loaded"),
                                             cur_level));
        return;
    }

    cur_level = level;
    const std::string levelText = std::to_string(level);
    sprite_Stay = SpTools::GetWatermelonSprite(levelText, "1");
    sprite_Collision = SpTools::GetWatermelonSprite(levelText, "2");

    // _EnterStay copies sprite_Stay into the picture, so the sprites have to be loaded by now.
    watermelonLiteFsm->ChangeState(WatermelonState::Stay);
    if (img_wm) img_wm->SetNativeSize();

    rectTransform->SetSize({row->size, row->size});
    if (!isNew && _collider) _collider->SetEnabled(false);
    // Inside the class, kTag means Watermelon::kTag, "wm", which hides the constant at the top of
    // the file. OnCollisionEnter2D tests for the same tag.
    gameObject().SetTag(kTag);
    // Reads the width set by SetSize above, so it has to follow it. A size of 102 gives a radius
    // of 50 where half the width is 51, which keeps the circle just inside the rectangle.
    if (_collider) _collider->SetRadius(rectTransform->rect().width / kRadiusDivisor);
    if (tra_effect) tra_effect->SetActive(false);
    if (m_Rigidbody) m_Rigidbody->SetMass(mess_Mul * static_cast<float>(level));
    if (_collider) {
        // Through the resource cache: every drop and every merge levels a fruit.
        _collider->SetSharedMaterial(ResourceManager::Instance().Load<eng::PhysicsMaterial2D>(MaterialOf(level)));
    }
}

void Watermelon::CreateNewWatermelonByAni(int level, eng::Vec2 pos, std::function<void()> call_back) {
    transform().SetLocalPosition({pos.x, pos.y, 0});
    SetWatermelon(level, true);
    _CreateNewWatermelonByAni(std::move(call_back));
}

void Watermelon::_CreateNewWatermelonByAni(std::function<void()> call_back) {
    if (m_Rigidbody) m_Rigidbody->SetGravityScale(gravity);
    transform().SetLocalScale({0, 0, 0});
    eng::GameObject* self = &gameObject();
    // With the default settings the scale goes from 0 to 1.5 in 0.15 s and back to 1 in 0.1 s, so
    // call_back runs about 0.25 s after the birth.
    auto birth = eng::Tweens::Sequence()
                     .Append(eng::Tweens::Scale(self, watermelo_Expand, kBirthGrowTime))
                     .Append(eng::Tweens::Scale(self, 1.f, kBirthSettleTime))
                     .SetTarget(self);
    if (call_back) birth.OnComplete(std::move(call_back));
}

// --- face -------------------------------------------------------------------------------------

float Watermelon::_DrawEmojiTime() const { return eng::Random::Range(emojiTime_Min, emojiTime_Max); }

void Watermelon::_EnterStay() {
    // The calm face has a drawn length too: OnCollisionEnter2D does not show the bumped face until
    // this timer has run out, so quick repeated knocks do not flip the face back and forth.
    timer_Stopwatch->time = _DrawEmojiTime();
    // The bumped face ends from inside the timer's own finish action: that action must not be
    // destroyed while it runs, so it is dropped once the timer returns (Update).
    if (m_InFaceFinish)
        m_DropFaceFinish = true;
    else
        timer_Stopwatch->onFinish = nullptr;
    timer_Stopwatch->Restart();
    if (img_wm) img_wm->sprite = sprite_Stay;
}

void Watermelon::_EnterOnCollision() {
    timer_Stopwatch->time = _DrawEmojiTime();
    // A drop still pending from the last calm face would make Update clear the action set below.
    m_DropFaceFinish = false;
    // The timer calls this when the bumped face is over. ChangeState leads to _EnterStay, which
    // sees m_InFaceFinish and just sets m_DropFaceFinish; clearing onFinish there would destroy
    // this lambda while its last line still needs the captured this.
    timer_Stopwatch->onFinish = [this] {
        m_InFaceFinish = true;
        watermelonLiteFsm->ChangeState(WatermelonState::Stay);
        m_InFaceFinish = false;
    };
    timer_Stopwatch->Restart();
    if (img_wm) img_wm->sprite = sprite_Collision;
}

void Watermelon::Update() {
    if (!timer_Stopwatch) return;
    timer_Stopwatch->Update();
    if (m_DropFaceFinish) {
        m_DropFaceFinish = false;
        timer_Stopwatch->onFinish = nullptr;
    }
}

// --- contacts and merging ---------------------------------------------------------------------

void Watermelon::OnCollisionEnter2D(const eng::Collision2D& collision) {
    eng::GameObject* other = collision.gameObject;
    if (!other) return;
    // An unnamed layer reads as -1 and matches nothing.
    if (other->layer() == eng::LayerMask::NameToLayer(kIgnoredLayerName)) return;

    // A dropped fruit falls fast until its first contact; from then on it is a pile fruit.
    if (m_Rigidbody && m_Rigidbody->gravityScale() != gravity) m_Rigidbody->SetGravityScale(gravity);
    if (gameObject().layer() != kPileLayer) gameObject().SetLayer(kPileLayer);

    // Counts once per fruit: after isNotBottom is cleared, later floor contacts play no drop sound
    // and go on to the tag test.
    if (isNotBottom && other->GetName() == kBottomName) {
        isNotBottom = false;
        PlaySound(SoundDefine::drop);
        return;
    }
    if (!other->CompareTag(kTag) || !gameObject().CompareTag(kTag)) return;

    // Runs ahead of the merge tests, so a knock between different levels changes the face too.
    if (watermelonLiteFsm && watermelonLiteFsm->nowState == WatermelonState::Stay && timer_Stopwatch &&
        timer_Stopwatch->timer <= 0)
        watermelonLiteFsm->ChangeState(WatermelonState::OnCollision);

    Watermelon* otherWm = other->GetComponent<Watermelon>();
    if (!otherWm || otherWm == this || !isCollider || !otherWm->isCollider || cur_level != otherWm->cur_level) return;
    // The higher fruit of the pair moves; the lower one handles nothing and waits to be eaten.
    if (LocalPositionIn(other->transform(), transform()).y > transform().localPosition().y) return;
    // Each fruit of a pair can handle the contact. At heights 40 and 10 just the upper one gets
    // here; at equal heights the first to be handled does, and the cleared isCollider stops the
    // other.
    _StartMerge(*otherWm, collision.collider);
}

void Watermelon::_StartMerge(Watermelon& other, eng::Collider2D* otherCollider) {
    isCollider = false;
    other.isCollider = false;
    if (otherCollider) otherCollider->SetEnabled(false);
    if (other._collider && other._collider != otherCollider) other._collider->SetEnabled(false);
    // Taken before Destroy, and in the space of this fruit's parent, because LocalMove and
    // _MergeFinish work with local positions.
    const eng::Vec2 mergePoint = LocalPositionIn(other.transform(), transform());
    eng::Destroy(&other.gameObject());

    if (_collider) _collider->SetEnabled(false);
    // The fruit can be gone before the move ends, so the callback holds a handle and not this.
    eng::Handle<Watermelon> self(this);
    eng::Tweens::LocalMove(&gameObject(), {mergePoint.x, mergePoint.y, 0}, kMergeMoveTime).OnComplete([self] {
        // A fruit cleared away meanwhile (a restart) goes at the end of this frame, and its merge with it.
        if (Watermelon* wm = self.Get(); wm && !wm->gameObject().IsDestroying()) wm->_MergeFinish();
    });
    // The level's own clip; a resource root without the ladder still has the plain one.
    const std::string mergeSound = SoundDefine::MergeSound(cur_level);
    PlaySound(SoundManager::Instance().GetAudioClip(mergeSound) ? mergeSound.c_str() : SoundDefine::merge);

    GlobalDataManager& data = GlobalDataManager::Instance();
    // The sum of 1 to the level: two fruits of level 4 give 10 points, two of level 11 give 66.
    // One of two successive numbers is even, so the division is exact.
    const int points = cur_level * (cur_level + 1) / 2;
    data.score(data.score() + points);
    if (Panel_MainGame* game = data.mainGame.Get()) game->ShowScoreGain(mergePoint, points);
}

void Watermelon::_MergeFinish() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    // Copied to locals because the window calls below can destroy this fruit and its component
    // with it; selfHandle tells at the end whether that happened.
    const int level = cur_level;
    const eng::Vec2 mergePoint = transform().localPosition().XY();
    eng::GameObject* self = &gameObject();
    const eng::Handle<eng::GameObject> selfHandle(self);

    if (level >= data.maxLevel) {
        // Two watermelons: both go, with a burst, and nothing is born.
        PlaySound(SoundDefine::biggest_wm);
        if (Panel_MainGame* game = data.mainGame.Get()) game->AddParticleByPosAndLevel(mergePoint, kWatermelonBurstLevel);
        if (selfHandle) eng::DestroyImmediate(self);
        return;
    }

    // The new fruit goes under the same parent, which makes mergePoint, a local position, valid
    // for it. If the template fails, born is null and the pair goes without a successor.
    Watermelon* born = InstantiateFromTemplate(self->GetParent());
    if (born) born->Init();
    if (level + 1 == data.maxLevel) PlaySound(SoundDefine::biggest_wm);
    if (Panel_MainGame* game = data.mainGame.Get()) game->AddParticleByPosAndLevel(mergePoint, level);
    if (born) {
        eng::Handle<eng::GameObject> bornObject(&born->gameObject());
        // The callback runs after this fruit is destroyed, so it captures the level by value and
        // the new object by handle, and not this.
        born->CreateNewWatermelonByAni(level + 1, mergePoint, [level, bornObject] {
            // A fruit cleared away while it grew (a restart) raises neither the draw cap nor an achievement.
            if (const eng::GameObject* go = bornObject.Get(); !go || go->IsDestroying()) return;
            GlobalDataManager& gdm = GlobalDataManager::Instance();
            // Rises by one step when the merged level equals the cap: at 5, two fives make a six
            // and the cap becomes 6, while two fours leave it at 5.
            if (level == gdm.curMaxLevel) ++gdm.curMaxLevel;
            if (Panel_MainGame* game = gdm.mainGame.Get()) {
                // Big fruits are celebrated in the endless game, unless it is being lost.
                if (!gdm.islose) game->MergeTip(level + 1);
                game->TryToAchieveGoals(level + 1, bornObject.Get());
            }
        });
    }
    // Last: this component goes with its object (unless the window's calls took it already).
    if (selfHandle) eng::DestroyImmediate(self);
}

void Watermelon::OnTriggerEnter2D(eng::Collider2D& other) {
    if (other.gameObject().layer() != eng::LayerMask::NameToLayer(kLoseLayerName)) return;
    if (Panel_MainGame* game = GlobalDataManager::Instance().mainGame.Get()) game->CheckCanDeath(&gameObject());
}

// --- effect -----------------------------------------------------------------------------------

void Watermelon::DestoryByEffect() {
    const std::string name = "part" + std::to_string(cur_level);
    eng::GameObject* part = tra_effect ? tra_effect->Find(name) : nullptr;
    if (part) {
        // The holder is switched off with every new level; the effect only shows with it on.
        tra_effect->SetActive(true);
        part->SetActive(true);
    } else {
        eng::Log::Warning(kTag, eng::StrFormat("fruit \"{0}\" has no effect \"{1}\"; it goes without one",
                                               gameObject().GetName(), name));
    }
    // Started with or without an effect, so the fruit goes after the same delay in both cases.
    eng::StartCoroutine(this, DestoryDelay());
}

eng::Routine Watermelon::DestoryDelay() {
    co_await eng::WaitForSeconds(kEffectDestroyDelay);
    eng::Destroy(&gameObject());
}
