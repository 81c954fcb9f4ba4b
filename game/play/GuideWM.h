#pragma once
// A fruit of the first-game demonstration: it merges with a demonstration fruit of its own level
// like a real fruit, but scores nothing, keeps one face and never meets the real game.
//
// Demonstration fruits live on their own physics layer ("Guide"), which meets only itself: the
// pile, the container, the losing line and the knife of the game behind the popup pass through
// them, and they through those.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class CircleCollider2D;
class Collider2D;
class Image;
class Rigidbody2D;
struct Collision2D;
}  // namespace eng

class GuideWM : public eng::Component {
public:
    /// The template of a fruit born from a demonstration merge.
    static constexpr const char* kTemplatePath = "UIPrefabs/Common/Watermelon_Guide";
    /// Physics layer of everything in the demonstration.
    static constexpr const char* kLayerName = "Guide";
    static constexpr float kScale = 1.48f;       ///< a demonstration fruit is drawn this much larger
    static constexpr float kBirthScale = 2.f;    ///< overshoot of the birth animation
    static constexpr float kBirthGrowTime = 0.15f;
    static constexpr float kBirthSettleTime = 0.1f;
    static constexpr float kMergeMoveTime = 0.2f;

    int cur_level = 1;          ///< 1 .. 11
    bool isCollider = true;     ///< may still merge; cleared on both when a merge starts
    bool isNotBottom = true;    ///< not read
    eng::Image* img_wm = nullptr;                ///< own picture (taken when created)
    eng::CircleCollider2D* _collider = nullptr;  ///< own circle (taken when created)

    /// Level, calm picture at its native size, scale 1.48, tag "wm", radius and material. With
    /// `isNew` false the collider is switched off. A level outside 1 .. 11 is refused (logged).
    void SetWatermelon(int level, bool isNew);
    /// Puts the fruit at `pos` (local units), gives it `level` and grows it in; `call_back` (may
    /// be empty) runs when it has grown.
    void CreateNewWatermelonByAni(int level, eng::Vec2 pos, std::function<void()> call_back);

    void OnCollisionEnter2D(const eng::Collision2D& collision) override;
    /// Only a demonstration trigger could reach it; the game's losing line never does.
    void OnTriggerEnter2D(eng::Collider2D& other) override;
    /// Template setting "cur_level".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

    /// The demonstration layer's number, naming it and making it meet only itself the first time.
    /// -1 (logged) when no layer is free for it.
    static int Layer();
    /// A new demonstration fruit from its template under `parent`; nullptr (logged) without one.
    static GuideWM* InstantiateFromTemplate(eng::GameObject* parent);

protected:
    void Awake() override;

private:
    void _CreateNewWatermelonByAni(std::function<void()> call_back);
    void _MergeFinish(eng::Vec2 mergePoint);
    eng::Rigidbody2D* m_Rigidbody = nullptr;
};
