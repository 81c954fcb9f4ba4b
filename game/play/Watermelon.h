#pragma once
// One fruit on the play field: a round body with a picture, a level from 1 to 11 and a face that
// looks bumped for a while after it knocks into another fruit. Two touching fruits of one level
// merge into one of the next level; two watermelons (level 11) vanish together.
//
// Every fruit is an instance of the template "UIPrefabs/Common/Watermelon". Whoever creates one
// calls Init() first, then SetWatermelon() (the fruit under the dropper) or
// CreateNewWatermelonByAni() (a fruit born from a merge).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "game/util/LiteFSM.h"
#include "game/util/Timer_Stopwatch.h"

namespace eng {
class CircleCollider2D;
class GameObject;
class Image;
class Rigidbody2D;
class Sprite;
}  // namespace eng

class WatermelonSizeConfig;

/// The face of a fruit.
enum class WatermelonState : int {
    Stay = 0,         ///< calm face
    OnCollision = 1,  ///< bumped face
};

class Watermelon : public eng::Component {
public:
    /// The template every fruit is made from.
    static constexpr const char* kTemplatePath = "UIPrefabs/Common/Watermelon";
    /// Layer of the fruits in play; the main game window clears and watches the pile by it.
    static constexpr int kPileLayer = 9;
    /// Tag of every fruit (set by SetWatermelon).
    static constexpr const char* kTag = "wm";
    /// Name of the container floor; the first touch of it plays the drop sound.
    static constexpr const char* kBottomName = "coll_buttom";
    /// Layer of the bodies whose contacts a fruit ignores, and of the losing line's trigger.
    static constexpr const char* kIgnoredLayerName = "Collider";
    static constexpr const char* kLoseLayerName = "Lose";
    /// The collision circle's radius is the picture's width divided by this.
    static constexpr float kRadiusDivisor = 2.04f;
    /// Seconds of the merge move, and of the two phases of the birth animation.
    static constexpr float kMergeMoveTime = 0.2f;
    static constexpr float kBirthGrowTime = 0.15f;
    static constexpr float kBirthSettleTime = 0.1f;
    /// Seconds DestoryByEffect lets the effect play before the fruit goes.
    static constexpr float kEffectDestroyDelay = 2.f;

    Watermelon() = default;
    /// Copies the settings and the level (live-subtree copies); the copy needs its own Init().
    Watermelon(const Watermelon& other);
    ~Watermelon() override;

    // Set by Init and SetWatermelon. The pointers are the fruit's own parts and live as long as it.
    eng::RectTransform* rectTransform = nullptr;  ///< own rectangle; its size is the fruit's size
    int cur_level = 1;                            ///< 1 .. GlobalDataManager::maxLevel
    bool isCollider = true;                       ///< may still merge; cleared on both when a merge starts
    bool isNotBottom = true;                      ///< has not touched the container floor yet
    eng::GameObject* tra_effect = nullptr;        ///< holder of the effects part1 .. part11
    eng::Image* img_wm = nullptr;                 ///< own picture
    eng::CircleCollider2D* _collider = nullptr;   ///< own collision circle
    std::unique_ptr<LiteFSM<WatermelonState>> watermelonLiteFsm;
    std::shared_ptr<eng::Sprite> sprite_Stay;      ///< calm face of the level
    std::shared_ptr<eng::Sprite> sprite_Collision; ///< bumped face of the level
    std::unique_ptr<Timer_Stopwatch> timer_Stopwatch;
    std::shared_ptr<WatermelonSizeConfig> watermelonSizeConfig;

    // Settings; a template's values ("gravity", "mess_Mul", ...) replace these.
    float gravity = 0.98f;          ///< gravity scale once the fruit has touched anything
    float mess_Mul = 2;             ///< body mass per level, kg
    float watermelo_Expand = 1.5f;  ///< overshoot scale of the birth animation
    float emojiTime_Min = 1;        ///< bounds of the face durations, seconds
    float emojiTime_Max = 5;

    /// Prepares a freshly created fruit: size table, own parts, face timer and face states.
    void Init();
    /// Gives the fruit its level, pictures, size, collider, mass and material. With `isNew` false
    /// (the fruit under the dropper) the collider stays off until the fruit is dropped. A level
    /// outside 1 .. maxLevel or without a row in the size table is refused with a log line.
    void SetWatermelon(int level, bool isNew);
    /// A fruit born from a merge: placed at `pos` (local canvas units), levelled, then grown from
    /// nothing with an overshoot; `call_back` (may be empty) runs when the growth ends.
    void CreateNewWatermelonByAni(int level, eng::Vec2 pos, std::function<void()> call_back);
    /// Shows the fruit's effect "part<level>" under tra_effect and destroys the fruit 2 s later.
    void DestoryByEffect();

    /// Merges, floor sound, face and gravity; see the .cpp.
    void OnCollisionEnter2D(const eng::Collision2D& collision) override;
    /// Reports the fruit to the main game window when it enters the losing line.
    void OnTriggerEnter2D(eng::Collider2D& other) override;

    /// Template settings: "gravity", "mess_Mul", "watermelo_Expand", "emojiTime_Min",
    /// "emojiTime_Max" (numbers) and "tra_effect" (path of the effect holder, "tra_effect").
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

    /// The fruit's body (found by Init), or nullptr.
    [[nodiscard]] eng::Rigidbody2D* rigidbody() const { return m_Rigidbody; }
    [[nodiscard]] bool IsInit() const { return m_IsInit; }
    /// A new fruit from the template under `parent` (nullptr: top level), not yet Init()ed; the
    /// template is read once per run. nullptr, logged, when the template or its fruit is missing.
    static Watermelon* InstantiateFromTemplate(eng::GameObject* parent);

protected:
    /// Ticks the face timer.
    void Update() override;

private:
    void _CreateNewWatermelonByAni(std::function<void()> call_back);
    void _EnterStay();
    void _EnterOnCollision();
    [[nodiscard]] float _DrawEmojiTime() const;
    /// This fruit, the higher of the pair or level with it, moves onto `other`, which goes.
    void _StartMerge(Watermelon& other, eng::Collider2D* otherCollider);
    /// After the move: the next fruit is born (or two watermelons vanish) and this one goes.
    void _MergeFinish();
    eng::Routine DestoryDelay();

    eng::Rigidbody2D* m_Rigidbody = nullptr;
    std::string m_EffectPath = "tra_effect";
    bool m_IsInit = false;
    bool m_InFaceFinish = false;    ///< the bumped face's finish action is running
    bool m_DropFaceFinish = false;  ///< drop that action once it has returned
};
