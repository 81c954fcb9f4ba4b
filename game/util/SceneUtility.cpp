/*
 * Answers the screen size by calling the installed source, or gives 750 x 1334 while none is set.
 */
#include "game/util/SceneUtility.h"

#include "engine/core/Lifetime.h"

namespace {
std::function<eng::Vec2()>& Source() {
    static std::function<eng::Vec2()> source;
    return source;
}
}  // namespace

eng::Vec2 SceneUtility::GetScreenRealSize() const {
    if (Source()) return Source()();
    return {750, 1334};
}

void SceneUtility::SetRootCanvasSizeSource(std::function<eng::Vec2()> source) {
    Source() = std::move(source);
    // Emptied at shutdown, so later calls get the fallback size.
    eng::Lifetime::AtShutdown([] { Source() = nullptr; });
}
