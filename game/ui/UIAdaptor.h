#pragma once
// Keeps a canvas scaler fitting the screen: the height on screens wider than the design, the
// width on narrower ones.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class CanvasScaler;
}

class UIAdaptor : public eng::Component {
public:
    eng::CanvasScaler* m_CanvasScaler = nullptr;
    float m_LastScreenWidth = 0;
    float m_LastScreenHeight = 0;

    /// The width-or-height match for a design of `reference` on a screen of `screen`.
    static float MatchFor(eng::Vec2 reference, eng::Vec2 screen);

protected:
    void Awake() override;
    void Update() override;

private:
    void Adapt(eng::Vec2 screen);
};
