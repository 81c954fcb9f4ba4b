#pragma once
// Pictures made smaller for upload.
#include <cstdint>
#include <vector>

namespace eng {

/// `rgba` (w x h, straight alpha, rows from the top) averaged down to dw x dh (each at most the
/// source's side, at least 1): each output pixel is the area it covers, its colour weighted by
/// alpha, so clear pixels lend no colour to the edges beside them. Empty for sizes outside those.
[[nodiscard]] std::vector<uint8_t> ScaleRgbaDown(const std::vector<uint8_t>& rgba, int w, int h, int dw, int dh);

}  // namespace eng
