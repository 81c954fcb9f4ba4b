/*
 * Anchors both target interfaces by defining their virtual destructors out of line.
 */
#include "engine/tween/TweenTargets.h"

namespace eng {

IAlphaTarget::~IAlphaTarget() = default;
IColorTarget::~IColorTarget() = default;

}  // namespace eng
