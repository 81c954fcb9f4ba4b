#pragma once
// The fruit ladder beside the container in wide windows: all eleven fruits in order, watermelon at
// the top, the ones reached in this game lit.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"


class FruitLadder : public eng::Component {
public:
    static constexpr float kWidth = 190, kRow = 78, kIcon = 64, kPad = 24, kMargin = 30;
    static constexpr float kMinScale = 0.55f;

    /// Builds the ladder under `window` (beside its container `frame`), hidden until laid out.
    static FruitLadder* Create(eng::GameObject& window, eng::GameObject* frame);
    /// The highest fruit level lit (reached in this game).
    [[nodiscard]] int lit() const { return m_Lit; }
    /// Lights fruits 1..level and dims the rest.
    void Light(int level);

protected:
    void LateUpdate() override;

private:
    eng::Handle<eng::GameObject> m_Frame;
    int m_Lit = -1;
    float m_LaidOutWidth = -1, m_LaidOutHeight = -1;
};
