#pragma once
// The visible screen in interface units.
#include <functional>

#include "engine/core/Math.h"
#include "game/core/SceneSingleton.h"

class SceneUtility : public SceneSingleton<SceneUtility> {
public:
    /// Width and height of the window manager's root canvas, in interface units; the reference
    /// 750 x 1334 until a root canvas exists.
    eng::Vec2 GetScreenRealSize() const;

    /// Where the root canvas size comes from (the window manager installs it).
    static void SetRootCanvasSizeSource(std::function<eng::Vec2()> source);
};
