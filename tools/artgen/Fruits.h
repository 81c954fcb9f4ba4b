// The eleven fruits, painted with Cairo into the square [-1, 1] x [-1, 1] of the current user space.
#pragma once

#include <cairo.h>

namespace artgen {

constexpr int kFruitLevels = 11;

enum class Look {
    Calm,  // resting face
    Ouch,  // squinting after a bump
    Cut,   // sliced open: the flat face of the cut, flesh and seeds
};

// pixel: the size of one device pixel in user units, so outlines stay crisp at every sprite size.
void paintFruit(cairo_t* cr, int level, Look look, double pixel);

// A round goal badge: a ring with the fruit small inside. Same square and pixel convention.
void paintGoalBadge(cairo_t* cr, int level, double pixel);

}  // namespace artgen
