#pragma once
// Easing curves of the tweens: the standard Penner family, mapped from 0..1 to 0..1.

namespace eng {

/// How a tween's progress is shaped over time. Back and elastic curves overshoot the 0..1 range
/// in between; every curve starts at exactly 0 and ends at exactly 1.
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

/// The ease a new tween gets unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
/// Overshoot of the back curves (about 10 % past the end for OutBack).
inline constexpr float kBackOvershoot = 1.70158f;

/// The eased progress for `t` in 0..1 (clamped): 0 at t <= 0, 1 at t >= 1, exactly.
[[nodiscard]] float Evaluate(Ease ease, float t);

}  // namespace eng
