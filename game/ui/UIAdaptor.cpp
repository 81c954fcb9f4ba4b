/*
 * Sets the canvas scaler's match value from the screen's shape, once in Awake and again whenever
 * Update sees a new screen size.
 */
#include "game/ui/UIAdaptor.h"

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

float UIAdaptor::MatchFor(eng::Vec2 reference, eng::Vec2 screen) {
    if (reference.y <= 0 || screen.y <= 0) return 0;
    // Compares width-to-height ratios; 1 matches the height, 0 the width. For a 750 by 1334 design
    // (0.562), a 1600 by 900 screen (1.78) gives 1 and a 1170 by 2532 one (0.46) gives 0.
    return reference.x / reference.y <= screen.x / screen.y ? 1.f : 0.f;
}

void UIAdaptor::Awake() {
    m_CanvasScaler = gameObject().GetComponent<eng::CanvasScaler>();
    const eng::Vec2 screen{static_cast<float>(eng::Screen::width()), static_cast<float>(eng::Screen::height())};
    Adapt(screen);
    m_LastScreenWidth = screen.x;
    m_LastScreenHeight = screen.y;
}

void UIAdaptor::Update() {
    const eng::Vec2 screen{static_cast<float>(eng::Screen::width()), static_cast<float>(eng::Screen::height())};
    if (screen.x == m_LastScreenWidth && screen.y == m_LastScreenHeight) return;
    Adapt(screen);
    m_LastScreenWidth = screen.x;
    m_LastScreenHeight = screen.y;
}

void UIAdaptor::Adapt(eng::Vec2 screen) {
    if (!m_CanvasScaler) return;
    m_CanvasScaler->matchWidthOrHeight = MatchFor(m_CanvasScaler->referenceResolution, screen);
}
