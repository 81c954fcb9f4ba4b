#pragma once
// The size of the surface the frame is drawn on, as game code reads it.

namespace eng {

/// Pixels of the drawing surface: the window's drawable size (HiDPI included) or the offscreen
/// size of a headless run. The shells keep it current; interface layout reads it each frame.
class Screen {
public:
    [[nodiscard]] static int width();
    [[nodiscard]] static int height();
    /// Set by the shells (and tests). Sizes below 1 are raised to 1.
    static void SetSize(int width, int height);

    static constexpr int kDefaultWidth = 450;   ///< portrait 9:16
    static constexpr int kDefaultHeight = 800;
    /// The output the art is drawn for, one picture pixel to a pixel (the canvases' reference).
    static constexpr int kArtWidth = 750;
    static constexpr int kArtHeight = 1334;
};

}  // namespace eng
