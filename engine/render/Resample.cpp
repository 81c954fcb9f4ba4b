/*
 * Shrinks an RGBA image by area averaging: each output pixel is the mean of the source rectangle
 * it covers, with partly covered edge pixels counted by their share. The coverage of columns and
 * rows is worked out once per axis, then each output row is summed in floats and normalized to
 * bytes. Colors are weighted by alpha, and the result is straight RGBA again.
 */
#include "engine/render/Resample.h"

#include <algorithm>
#include <cmath>

namespace eng {

std::vector<uint8_t> ScaleRgbaDown(const std::vector<uint8_t>& rgba, int w, int h, int dw, int dh) {
    // Enlarging on either axis, an empty size or a buffer too short for w x h yields an empty
    // vector, so callers must check for it.
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0 || dw > w || dh > h || rgba.size() < static_cast<size_t>(w) * h * 4)
        return {};
    struct Tap {
        int from = 0, count = 0;
        float first = 0, last = 0;  ///< coverage of the first and last source pixel (the middle ones: 1)
    };
    // Going from 5 to 2, the step is 2.5: output 0 takes pixels 0 to 2 with weights 1, 1, 0.5, and
    // output 1 takes pixels 2 to 4 with 0.5, 1, 1.
    auto taps = [](int src, int dst) {
        std::vector<Tap> out(static_cast<size_t>(dst));
        const double step = static_cast<double>(src) / dst;
        for (int i = 0; i < dst; ++i) {
            const double a = i * step, b = std::min<double>(src, (i + 1) * step);
            Tap& t = out[static_cast<size_t>(i)];
            t.from = static_cast<int>(a);
            // When b falls exactly on a pixel boundary, the pixel starting there has no coverage
            // and is left out.
            const int to = std::min(src - 1, static_cast<int>(std::ceil(b)) - 1);
            t.count = std::max(1, to - t.from + 1);
            t.first = static_cast<float>(std::min<double>(t.from + 1, b) - a);
            t.last = t.count == 1 ? t.first : static_cast<float>(b - to);
        }
        return out;
    };
    const std::vector<Tap> cols = taps(w, dw), rows = taps(h, dh);
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
    std::vector<float> acc(static_cast<size_t>(dw) * 4);
    for (int y = 0; y < dh; ++y) {
        const Tap& ty = rows[static_cast<size_t>(y)];
        std::fill(acc.begin(), acc.end(), 0.f);
        float rowWeight = 0;
        for (int k = 0; k < ty.count; ++k) {
            const float wy = k == 0 ? ty.first : (k == ty.count - 1 ? ty.last : 1.f);
            const uint8_t* src = rgba.data() + static_cast<size_t>(ty.from + k) * w * 4;
            for (int x = 0; x < dw; ++x) {
                const Tap& tx = cols[static_cast<size_t>(x)];
                float r = 0, g = 0, b = 0, a = 0;
                for (int j = 0; j < tx.count; ++j) {
                    const float wx = j == 0 ? tx.first : (j == tx.count - 1 ? tx.last : 1.f);
                    const uint8_t* p = src + static_cast<size_t>(tx.from + j) * 4;
                    // Without the alpha factor, the hidden color of transparent pixels would bleed
                    // into the edges.
                    const float wa = wx * p[3];
                    r += wa * p[0], g += wa * p[1], b += wa * p[2], a += wa;
                }
                float* o = &acc[static_cast<size_t>(x) * 4];
                o[0] += wy * r, o[1] += wy * g, o[2] += wy * b, o[3] += wy * a;
            }
            rowWeight += wy;
        }
        for (int x = 0; x < dw; ++x) {
            const Tap& tx = cols[static_cast<size_t>(x)];
            float colWeight = 0;
            for (int j = 0; j < tx.count; ++j) colWeight += j == 0 ? tx.first : (j == tx.count - 1 ? tx.last : 1.f);
            const float* o = &acc[static_cast<size_t>(x) * 4];
            uint8_t* d = &out[(static_cast<size_t>(y) * dw + x) * 4];
            const float alpha = o[3] / (colWeight * rowWeight);
            // Dividing by the summed alpha cancels both coverage and alpha weights; a fully
            // transparent result becomes black instead of dividing by zero.
            for (int c = 0; c < 3; ++c) d[c] = o[3] > 0 ? static_cast<uint8_t>(std::lround(std::min(255.f, o[c] / o[3]))) : 0;
            d[3] = static_cast<uint8_t>(std::lround(std::min(255.f, alpha)));
        }
    }
    return out;
}

}  // namespace eng
