#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/io/FileWrite.h"
#include "engine/render/Resample.h"
#include "engine/render/Texture.h"

namespace eng {
namespace {
constexpr const char* kTag = "Render";
constexpr int kSweepEveryFrames = 120;
// SDL's software blitters have their fast alpha paths for ARGB8888 on both sides: textures and
// the offscreen surface use it, converted from (and back to) our RGBA bytes.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f)); }
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// SDL's software rasterizer multiplies a corner's texel coordinate by twice the triangle's area
// (counted in half pixels, so four times that in pixels) in a 32-bit int. A big triangle on a big
// texture overflows it and samples garbage: stripes, even reads outside the texture. Textured
// triangles are split until twice their area in pixels, times the texture's size, stays below this.
constexpr double kSoftwareTriangleBudget = 1 << 27;  // 2^31 / 4 for the half pixels, / 4 to spare

/// Twice the triangle's area in output pixels.
double DoubleArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    return std::fabs(double(b.position.x - a.position.x) * (c.position.y - a.position.y) -
                     double(c.position.x - a.position.x) * (b.position.y - a.position.y));
}

SDL_Vertex Midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
    auto mid = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
    return SDL_Vertex{{(a.position.x + b.position.x) * 0.5f, (a.position.y + b.position.y) * 0.5f},
                      {mid(a.color.r, b.color.r), mid(a.color.g, b.color.g), mid(a.color.b, b.color.b),
                       mid(a.color.a, b.color.a)},
                      {(a.tex_coord.x + b.tex_coord.x) * 0.5f, (a.tex_coord.y + b.tex_coord.y) * 0.5f}};
}

/// Splits the triangles of `indices` (corners in `vertices`) until twice the area of each is at
/// most `maxDoubleArea`, into `out`; new corners are appended to `vertices`. Texture coordinates and
/// colours are linear along an edge, so the parts draw what the whole would.
///
/// An edge is halved in every triangle that has it, at one shared corner: halving it on one side
/// only would leave a corner in the middle of the neighbour's edge, and the rasterizer, which
/// rounds corners to whole pixels, then opens a crack along that edge (a thin diagonal line through
/// a big sliced panel). Each round halves the longest edge of every triangle still too big; a
/// triangle with one, two or three halved edges becomes two, three or four.
void SplitTriangles(std::vector<SDL_Vertex>& vertices, std::span<const int> indices, std::vector<int>& out,
                    double maxDoubleArea) {
    using Tri = std::array<int, 3>;
    std::vector<Tri> tris;
    tris.reserve(indices.size() / 3);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) tris.push_back({indices[i], indices[i + 1], indices[i + 2]});
    // Edges are known by their ends' positions, so two triangles meeting at copied corners share them too.
    auto key = [&](int i, int j) {
        uint64_t a, b;
        std::memcpy(&a, &vertices[i].position, sizeof a);
        std::memcpy(&b, &vertices[j].position, sizeof b);
        return a < b ? std::pair{a, b} : std::pair{b, a};
    };
    struct PairHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& p) const { return std::hash<uint64_t>()(p.first * 0x9e3779b97f4a7c15ull ^ p.second); }
    };
    auto length2 = [&](int i, int j) {
        const float dx = vertices[i].position.x - vertices[j].position.x, dy = vertices[i].position.y - vertices[j].position.y;
        return dx * dx + dy * dy;
    };
    std::unordered_map<std::pair<uint64_t, uint64_t>, int, PairHash> halved;  // edge -> its middle corner, or -1 while marked
    for (int round = 0; round < 16; ++round) {
        halved.clear();
        for (const Tri& t : tris) {
            if (DoubleArea(vertices[t[0]], vertices[t[1]], vertices[t[2]]) <= maxDoubleArea) continue;
            int longest = 0;
            for (int e = 1; e < 3; ++e)
                if (length2(t[e], t[(e + 1) % 3]) > length2(t[longest], t[(longest + 1) % 3])) longest = e;
            halved.emplace(key(t[longest], t[(longest + 1) % 3]), -1);
        }
        if (halved.empty()) break;
        std::vector<Tri> next;
        next.reserve(tris.size() * 2);
        for (const Tri& t : tris) {
            int mid[3];
            int count = 0;
            for (int e = 0; e < 3; ++e) {
                const int a = t[e], b = t[(e + 1) % 3];
                auto it = halved.find(key(a, b));
                mid[e] = -1;
                if (it == halved.end()) continue;
                if (it->second < 0) {
                    vertices.push_back(Midpoint(vertices[a], vertices[b]));
                    it->second = static_cast<int>(vertices.size()) - 1;
                }
                mid[e] = it->second;
                ++count;
            }
            if (count == 0) {
                next.push_back(t);
            } else if (count == 3) {
                next.push_back({t[0], mid[0], mid[2]});
                next.push_back({mid[0], t[1], mid[1]});
                next.push_back({mid[2], mid[1], t[2]});
                next.push_back({mid[0], mid[1], mid[2]});
            } else {
                // Turned (keeping the winding) so that edge 0 is halved and, with two, edge 1 too.
                int r = 0;
                while (mid[r] < 0 || (count == 2 && mid[(r + 1) % 3] < 0)) ++r;
                const int v0 = t[r], v1 = t[(r + 1) % 3], v2 = t[(r + 2) % 3], m0 = mid[r], m1 = mid[(r + 1) % 3];
                if (count == 1) {
                    next.push_back({v0, m0, v2});
                    next.push_back({m0, v1, v2});
                } else {
                    next.push_back({m0, v1, m1});
                    next.push_back({v0, m0, m1});
                    next.push_back({v0, m1, v2});
                }
            }
        }
        tris.swap(next);
    }
    out.clear();
    out.reserve(tris.size() * 3);
    for (const Tri& t : tris) out.insert(out.end(), t.begin(), t.end());
}

/// One drawing call of a frame, as SDL gets it (y down), kept to compare frames.
struct Command {
    enum class Kind : uint8_t { Quad, Mesh, Clip } kind = Kind::Quad;
    std::shared_ptr<Texture> texture;  ///< nullptr: plain white (a quad) or untextured (a mesh)
    uint32_t revision = 0;
    SDL_Rect src{};
    SDL_FRect dst{};
    SDL_Color color{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    bool clipped = false;  ///< a Clip: whether there is a clip rectangle
    SDL_Rect clip{};

    bool operator==(const Command& o) const {
        auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        if (kind != o.kind || texture != o.texture || revision != o.revision) return false;
        switch (kind) {
            case Kind::Quad: return same(src, o.src) && same(dst, o.dst) && same(color, o.color);
            case Kind::Mesh:
                return vertices.size() == o.vertices.size() && indices == o.indices &&
                       std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(SDL_Vertex)) == 0;
            case Kind::Clip: return clipped == o.clipped && (!clipped || same(clip, o.clip));
        }
        return false;
    }
};

/// Whether the machine shows a graphics device to draw with (Linux: a DRM render node; a
/// display-only device, as a firmware frame buffer, has a card node and no render node).
/// Elsewhere, assumed so.
bool HasGpu() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}

/// GL_RENDERER of an OpenGL renderer just made (its context is current); empty for others, and
/// in the browser (the page's WebGL is left as it is).
std::string OpenGlRendererName(SDL_Renderer* renderer) {
#ifdef __EMSCRIPTEN__
    (void)renderer;
    return {};
#else
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).rfind("opengl", 0) != 0)
        return {};
    constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString && SDL_GL_GetCurrentContext() ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : std::string();
#endif
}

struct CachedTexture {
    std::weak_ptr<Texture> source;
    SDL_Texture* texture = nullptr;
    uint32_t revision = 0;
    int width = 0, height = 0;  ///< as uploaded (smaller than the picture when scaled down)
    float scale = 1;            ///< the renderer's texture scale it was uploaded at, when it applied
    bool fitted = false;        ///< a picture from a file: follows the texture scale
};

/// An uploaded texture and its size in pixels, for mapping a picture's pixels onto it.
struct Uploaded {
    SDL_Texture* texture = nullptr;
    int width = 1, height = 1;
};

// Pictures smaller than this on both sides stay full size: little to save, detail to lose.
constexpr int kFitMinSide = 256;
// The output's size must hold this many frames before the pictures are made again at another
// scale (a window being dragged to a new size would otherwise re-make them every frame).
constexpr int kFitSettleFrames = 12;

}  // namespace

struct Renderer::Impl {
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  ///< offscreen target, owned
    SDL_Texture* white = nullptr;    ///< 1x1 white, for plain colour quads
    bool software = false;
    bool vsync = false;
    bool releaseAfterUpload = false;
    int frame = 0;
    int drawCalls = 0;
    int maxTextureW = 0, maxTextureH = 0;
    std::unordered_map<const Texture*, CachedTexture> cache;
    std::unordered_set<const Texture*> reported;  ///< bad textures already logged
    std::vector<SDL_Vertex> scratch;
    std::vector<int> scratchIndices;
    std::vector<uint8_t> converted;  ///< pixels in the renderer's format, during an upload
    size_t uploadedBytes = 0;

    // Pictures from files fitted to the output (SetFitTexturesToOutput).
    int referenceW = 0, referenceH = 0;
    float textureScale = 1;
    bool scaleChosen = false;       ///< textureScale was set for this output (at its first frame)
    int lastW = 0, lastH = 0, sameSizeFrames = 0;

    // The kept static layers (software renderer): this frame's calls are recorded, not issued, and
    // run at Present against the last frame's.
    bool keepStatic = false;
    std::vector<Command> commands, lastCommands;
    size_t lastCommon = 0;          ///< calls the last two frames shared from their start
    SDL_Texture* kept = nullptr;    ///< the first keptCount calls of lastCommands, drawn
    size_t keptCount = 0;
    int keptW = 0, keptH = 0;
    SDL_Color clearColor{}, keptClear{};
    int keptDrawCalls = 0;
    bool flushed = false;  ///< this frame's calls have run (read back before Present)

    ~Impl() {
        if (kept) SDL_DestroyTexture(kept);
        for (auto& [key, entry] : cache)
            if (entry.texture) SDL_DestroyTexture(entry.texture);
        if (white) SDL_DestroyTexture(white);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }

    bool Init() {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0) {
            software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            maxTextureW = info.max_texture_width;
            maxTextureH = info.max_texture_height;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        white = SDL_CreateTexture(renderer, kFormat, SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (!white) {
            Log::Error(kTag, StrFormat("cannot create a texture: {0}", SDL_GetError()));
            return false;
        }
        const uint32_t px = 0xffffffffu;
        SDL_UpdateTexture(white, nullptr, &px, 4);
        SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
        return true;
    }

    int Height() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        return h;
    }

    void ReportOnce(const Texture* t, const std::string& message) {
        if (reported.insert(t).second) Log::Warning(kTag, message);
    }

    /// Whether `texture` is uploaded at the texture scale rather than at full size.
    bool Fits(const Texture& texture) const {
        return referenceW > 0 && texture.IsFromFile() && std::max(texture.Width(), texture.Height()) >= kFitMinSide;
    }

    void Forget(std::unordered_map<const Texture*, CachedTexture>::iterator it) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        uploadedBytes -= static_cast<size_t>(it->second.width) * it->second.height * 4;
        cache.erase(it);
    }

    /// The uploaded copy of `texture` (nullptr: plain white); its texture is nullptr when it
    /// cannot be drawn.
    Uploaded Upload(const std::shared_ptr<Texture>& texture) {
        if (!texture) return {white, 1, 1};
        const Texture* key = texture.get();
        auto it = cache.find(key);
        if (it != cache.end()) {
            CachedTexture& e = it->second;
            // A freed texture's address can be reused by a new one: the weak reference tells them apart.
            if (e.source.lock() == texture && e.revision == texture->Revision() && (!e.fitted || e.scale == textureScale))
                return {e.texture, e.width, e.height};
            Forget(it);
        }
        const int w = texture->Width(), h = texture->Height();
        const auto& decoded = texture->Pixels();
        if (w <= 0 || h <= 0 || decoded.size() < static_cast<size_t>(w) * h * 4) {
            ReportOnce(key, StrFormat("texture \"{0}\" has no pixels; not drawn", texture->ResourcePath()));
            return {};
        }
        const bool fitted = Fits(*texture);
        std::vector<uint8_t> scaled;
        int uw = w, uh = h;
        if (fitted && textureScale < 1) {
            uw = std::max(1, static_cast<int>(std::ceil(w * textureScale)));
            uh = std::max(1, static_cast<int>(std::ceil(h * textureScale)));
            scaled = ScaleRgbaDown(decoded, w, h, uw, uh);
            if (scaled.empty()) uw = w, uh = h;
        }
        const std::vector<uint8_t>& pixels = scaled.empty() ? decoded : scaled;
        if ((maxTextureW > 0 && uw > maxTextureW) || (maxTextureH > 0 && uh > maxTextureH)) {
            ReportOnce(key, StrFormat("texture \"{0}\" is {1}x{2}, larger than this renderer takes; not drawn",
                                      texture->ResourcePath(), uw, uh));
            return {};
        }
        SDL_Texture* t = SDL_CreateTexture(renderer, kFormat, SDL_TEXTUREACCESS_STATIC, uw, uh);
        if (!t) {
            ReportOnce(key, StrFormat("cannot upload texture \"{0}\": {1}", texture->ResourcePath(), SDL_GetError()));
            return {};
        }
        // Converted a band of rows at a time: a whole converted copy would be as big as the atlas,
        // beside the decoded pixels and the renderer's own copy, at the peak of start-up.
        constexpr int kBandRows = 64;
        converted.resize(static_cast<size_t>(uw) * std::min(uh, kBandRows) * 4);
        for (int y = 0; y < uh; y += kBandRows) {
            const int rows = std::min(kBandRows, uh - y);
            SDL_ConvertPixels(uw, rows, SDL_PIXELFORMAT_RGBA32, pixels.data() + static_cast<size_t>(y) * uw * 4, uw * 4,
                              kFormat, converted.data(), uw * 4);
            const SDL_Rect band{0, y, uw, rows};
            SDL_UpdateTexture(t, &band, converted.data(), uw * 4);
        }
        converted = std::vector<uint8_t>();
        scaled = std::vector<uint8_t>();
        if (releaseAfterUpload) texture->ReleasePixels();
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        cache[key] = CachedTexture{texture, t, texture->Revision(), uw, uh, textureScale, fitted};
        uploadedBytes += static_cast<size_t>(uw) * uh * 4;
        return {t, uw, uh};
    }

    /// The texture scale for an output of w x h: the larger side's ratio to the reference,
    /// rounded up to an eighth, at most 1.
    float ScaleFor(int w, int h) const {
        if (referenceW <= 0 || referenceH <= 0) return 1;
        const float ratio = std::max(static_cast<float>(w) / referenceW, static_cast<float>(h) / referenceH);
        return std::clamp(std::ceil(ratio * 8 - 1e-4f) / 8, 0.125f, 1.f);
    }

    /// At a frame's start: the texture scale follows the output once its size has settled; the
    /// pictures at the old scale are made again as they are drawn.
    void FollowOutputSize() {
        if (referenceW <= 0) return;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        if (w <= 0 || h <= 0) return;  // a minimised window shows nothing: keep what there is
        sameSizeFrames = (w == lastW && h == lastH) ? sameSizeFrames + 1 : 0;
        lastW = w, lastH = h;
        const float wanted = ScaleFor(w, h);
        if (wanted == textureScale || (scaleChosen && sameSizeFrames < kFitSettleFrames)) {
            scaleChosen = true;
            return;
        }
        scaleChosen = true;
        textureScale = wanted;
        keptCount = 0;  // drawn with the old ones
        lastCommands.clear();
        lastCommon = 0;
    }

    bool Recording() const { return keepStatic && software; }

    /// One upright quad. SDL's software renderer stretches a blended copy through a temporary
    /// picture of the whole destination (4 MB for a backdrop over the window, every time it is
    /// drawn): there a plain colour is filled instead, and a large picture stretched larger is
    /// copied in bands of rows, so that temporary stays small.
    void Copy(SDL_Texture* t, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color c) {
        if (software && t == white) {
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(renderer, &dst);
            return;
        }
        SDL_SetTextureColorMod(t, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t, c.a);
        constexpr float kBandPixels = 32 * 1024;
        // Only pictures drawn larger than they are: each band places its rows on whole pixels,
        // a shift of under half a pixel, which a picture drawn smaller would show at its edges.
        const bool stretched = (std::lround(dst.w) != src.w || std::lround(dst.h) != src.h) && dst.w >= src.w && dst.h >= src.h;
        const int bandRows = dst.h > 0 ? static_cast<int>(kBandPixels / std::max(1.f, dst.w) * src.h / dst.h) : 0;
        if (!software || !stretched || dst.w * dst.h <= 2 * kBandPixels || bandRows < 1 || bandRows >= src.h) {
            SDL_RenderCopyF(renderer, t, &src, &dst);
            return;
        }
        // The bands share out the rows the whole copy covers (SDL cuts a destination to whole
        // pixels by truncating), their edges on whole rows of the picture: nothing is left out
        // or drawn twice.
        const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
        const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
        auto edge = [&](int row) { return y + static_cast<int>(int64_t{row} * h / src.h); };
        for (int row = 0; row < src.h; row += bandRows) {
            const int rows = std::min(bandRows, src.h - row);
            const SDL_Rect part{src.x, src.y + row, src.w, rows};
            const SDL_Rect to{x, edge(row), w, edge(row + rows) - edge(row)};
            if (to.h > 0) SDL_RenderCopy(renderer, t, &part, &to);
        }
    }

    void SetClipNow(bool clipped, const SDL_Rect& rect) { SDL_RenderSetClipRect(renderer, clipped ? &rect : nullptr); }

    void Issue(const Command& c) {
        switch (c.kind) {
            case Command::Kind::Quad: {
                SDL_Texture* t = Upload(c.texture).texture;
                if (t) Copy(t, c.src, c.dst, c.color);
                return;
            }
            case Command::Kind::Mesh: {
                SDL_Texture* t = c.texture ? Upload(c.texture).texture : nullptr;
                if (c.texture && !t) return;
                if (t) {
                    SDL_SetTextureColorMod(t, 255, 255, 255);
                    SDL_SetTextureAlphaMod(t, 255);
                }
                SDL_RenderGeometry(renderer, t, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                                   static_cast<int>(c.indices.size()));
                return;
            }
            case Command::Kind::Clip: SetClipNow(c.clipped, c.clip); return;
        }
    }

    /// The clip in force after the first `count` calls of `list`.
    static std::pair<bool, SDL_Rect> ClipAfter(const std::vector<Command>& list, size_t count) {
        for (size_t i = count; i-- > 0;)
            if (list[i].kind == Command::Kind::Clip) return {list[i].clipped, list[i].clip};
        return {false, SDL_Rect{}};
    }

    /// Draws `count` calls of `commands` into the kept picture.
    bool Keep(size_t count, int w, int h) {
        if (kept && (keptW != w || keptH != h)) {
            SDL_DestroyTexture(kept);
            kept = nullptr;
        }
        if (!kept) {
            kept = SDL_CreateTexture(renderer, kFormat, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!kept) {
                Log::Warning(kTag, StrFormat("cannot keep the static layers: {0}", SDL_GetError()));
                keepStatic = false;
                return false;
            }
            SDL_SetTextureBlendMode(kept, SDL_BLENDMODE_NONE);
            keptW = w, keptH = h;
        }
        if (SDL_SetRenderTarget(renderer, kept) != 0) return false;
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        SDL_RenderClear(renderer);
        for (size_t i = 0; i < count; ++i) Issue(commands[i]);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        keptCount = count;
        keptClear = clearColor;
        return true;
    }

    /// Runs the frame's recorded calls: the part it shares with the kept picture is copied.
    void Flush() {
        if (!Recording() || flushed) return;
        flushed = true;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        size_t common = 0;
        while (common < commands.size() && common < lastCommands.size() && commands[common] == lastCommands[common]) ++common;
        const auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
        if (keptCount > common || keptW != w || keptH != h || !same(keptClear, clearColor)) keptCount = 0;
        // The shared part is kept once it held for two frames in a row (a part that changes
        // every frame is not worth drawing twice).
        if (common > 0 && common != keptCount && common == lastCommon && !Keep(common, w, h)) keptCount = 0;
        size_t from = 0;
        if (keptCount > 0) {
            SDL_RenderSetClipRect(renderer, nullptr);
            SDL_RenderCopy(renderer, kept, nullptr, nullptr);
            const auto [clipped, rect] = ClipAfter(commands, keptCount);
            SetClipNow(clipped, rect);
            from = keptCount;
        }
        for (size_t i = from; i < commands.size(); ++i) Issue(commands[i]);
        keptDrawCalls = 0;
        for (size_t i = 0; i < from; ++i) keptDrawCalls += commands[i].kind != Command::Kind::Clip;
        lastCommon = common;
        lastCommands.swap(commands);
        commands.clear();
    }

    void Sweep() {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.source.expired()) {
                reported.erase(it->first);
                Forget(it++);
            } else {
                ++it;
            }
        }
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        Log::Error(kTag, StrFormat("offscreen size {0}x{1} is out of range", width, height));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFormat);
    if (!impl->surface) {
        Log::Error(kTag, StrFormat("cannot create a {0}x{1} surface: {2}", width, height, SDL_GetError()));
        return nullptr;
    }
    impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->renderer) {
        Log::Error(kTag, StrFormat("cannot create the software renderer: {0}", SDL_GetError()));
        return nullptr;
    }
    if (!impl->Init()) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::CreateForWindow(void* sdlWindow, bool vsync) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (!window) return nullptr;
    auto impl = std::make_unique<Impl>();
    // A software renderer draws into the window's own surface. Left to itself, SDL first makes a
    // throwaway OpenGL context on Linux to see whether to back that surface with OpenGL, which
    // keeps Mesa and its compiler loaded (60 MB resident) for a renderer that never uses them.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!HasGpu()) {
        // OpenGL would run on Mesa's software rasterizer: about 90 MB more for Mesa and LLVM,
        // and no faster than SDL's own software renderer with its kept layers. SDL_RENDER_DRIVER
        // still picks one by name.
        const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if (!(asked && *asked)) {
            Log::Info(kTag, "no graphics device (no render node in /dev/dri): drawing with the software renderer");
            flags = SDL_RENDERER_SOFTWARE;
        }
    }
    impl->renderer = SDL_CreateRenderer(window, -1, flags);
    if (!impl->renderer) {
        Log::Warning(kTag, StrFormat("no accelerated renderer ({0}); drawing in software", SDL_GetError()));
        impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    } else if (const std::string gl = OpenGlRendererName(impl->renderer); !gl.empty() && IsSoftwareOpenGl(gl)) {
        // A graphics device is there but OpenGL runs on the processor anyway (a display-only
        // device, a driver missing). A renderer asked for by name is kept.
        const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if (!(asked && *asked)) {
            Log::Info(kTag, StrFormat("OpenGL here is drawn by the processor ({0}): drawing with the software renderer", gl));
            SDL_DestroyRenderer(impl->renderer);
            impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!impl->renderer) {
        Log::Error(kTag, StrFormat("cannot create a renderer: {0}", SDL_GetError()));
        return nullptr;
    }
    if (!impl->Init()) return nullptr;
    impl->keepStatic = impl->software;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

bool Renderer::IsSoftwareOpenGl(std::string_view glRenderer) {
    std::string name(glRenderer);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "software rasterizer", "swrast", "gdi generic",
                            "microsoft basic render driver", "apple software renderer"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

int Renderer::OutputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m->renderer, &w, &h);
    return w;
}
int Renderer::OutputHeight() const { return m->Height(); }
void Renderer::SetReleasePixelsAfterUpload(bool release) { m->releaseAfterUpload = release; }
void Renderer::SetFitTexturesToOutput(int referenceWidth, int referenceHeight) {
    const bool on = referenceWidth > 0 && referenceHeight > 0;
    m->referenceW = on ? referenceWidth : 0;
    m->referenceH = on ? referenceHeight : 0;
    m->scaleChosen = false;  // chosen at the next frame, at once
    if (!on) m->textureScale = 1;
}
float Renderer::TextureScale() const { return m->textureScale; }
size_t Renderer::UploadedTextureBytes() const { return m->uploadedBytes; }
bool Renderer::IsSoftware() const { return m->software; }
bool Renderer::HasVsync() const { return m->vsync; }
size_t Renderer::CachedTextureCount() const { return m->cache.size(); }
int Renderer::DrawCallCount() const { return m->drawCalls; }
int Renderer::FrameIndex() const { return m->frame; }

void Renderer::BeginFrame(Color clear) {
    ++m->frame;
    m->drawCalls = 0;
    if (m->frame % kSweepEveryFrames == 0) m->Sweep();
    m->FollowOutputSize();
    SDL_RenderSetClipRect(m->renderer, nullptr);
    const SDL_Color c = ToSdl(clear);
    SDL_SetRenderDrawColor(m->renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(m->renderer);
    m->clearColor = c;
    m->commands.clear();  // a frame begun again without Present starts afresh
    m->flushed = false;
}

void Renderer::SetKeepStaticLayers(bool keep) {
    m->keepStatic = keep;
    m->commands.clear();
    m->lastCommands.clear();
    m->keptCount = 0;
    m->lastCommon = 0;
}

int Renderer::KeptDrawCallCount() const { return m->keptDrawCalls; }

void Renderer::Present() {
    m->Flush();
    if (m->surface)
        SDL_RenderFlush(m->renderer);  // offscreen: run the queued drawing now
    else
        SDL_RenderPresent(m->renderer);
}

std::vector<uint8_t> Renderer::ReadPixels() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m->renderer, &w, &h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    if (out.empty()) return out;
    m->Flush();  // recorded calls not yet run
    if (m->surface) {
        // The software renderer draws straight into the surface; flush its queued commands first.
        SDL_RenderFlush(m->renderer);
        SDL_LockSurface(m->surface);
        SDL_ConvertPixels(w, h, kFormat, m->surface->pixels, m->surface->pitch, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
        SDL_UnlockSurface(m->surface);
    } else if (SDL_RenderReadPixels(m->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4) != 0) {
        Log::Error(kTag, StrFormat("cannot read the frame back: {0}", SDL_GetError()));
        out.assign(out.size(), 0);
    }
    return out;
}

bool Renderer::SavePng(const std::filesystem::path& file) const {
    std::vector<uint8_t> pixels = ReadPixels();
    const int w = OutputWidth(), h = OutputHeight();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        Log::Error(kTag, StrFormat("cannot write {0}: {1}", file.string(), SDL_GetError()));
        return false;
    }
    // Encoded in memory first, so that a disk that fails part-way leaves no cut picture behind.
    // A PNG is at most a little larger than the raw pixels.
    std::vector<uint8_t> png(pixels.size() + static_cast<size_t>(h) * 8 + 64 * 1024);
    SDL_RWops* out = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    const int rc = out ? IMG_SavePNG_RW(s, out, 0) : -1;
    const Sint64 size = out ? SDL_RWtell(out) : -1;
    if (out) SDL_RWclose(out);
    SDL_FreeSurface(s);
    if (rc != 0 || size <= 0) {
        Log::Error(kTag, StrFormat("cannot write {0}: {1}", file.string(), IMG_GetError()));
        return false;
    }
    std::string error;
    if (!WriteWholeFile(file, std::string_view(reinterpret_cast<const char*>(png.data()), static_cast<size_t>(size)), error)) {
        Log::Error(kTag, StrFormat("cannot write {0}: {1}", file.string(), error));
        return false;
    }
    return true;
}

void Renderer::DrawMesh(const std::shared_ptr<Texture>& texture, std::span<const DrawVertex> vertices,
                        std::span<const int> indices) {
    if (vertices.empty() || indices.size() < 3) return;
    SDL_Texture* t = texture ? m->Upload(texture).texture : nullptr;
    if (texture && !t) return;
    if (t) {
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    }
    const float h = static_cast<float>(m->Height());
    m->scratch.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const DrawVertex& v = vertices[i];
        m->scratch[i] = SDL_Vertex{{v.position.x, h - v.position.y}, ToSdl(v.color), {v.uv.x, v.uv.y}};
    }
    std::span<const int> drawn = indices;
    if (m->software && texture) {
        const double maxDoubleArea = kSoftwareTriangleBudget / (std::max(texture->Width(), texture->Height()) + 1);
        const size_t count = indices.size() - indices.size() % 3;
        const int n = static_cast<int>(vertices.size());
        // Bad indices go to SDL unchanged: it refuses the whole mesh, as it would without the split.
        bool valid = true, tooBig = false;
        for (size_t i = 0; i < count && valid; i += 3) {
            const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            valid = a >= 0 && b >= 0 && c >= 0 && a < n && b < n && c < n;
            tooBig = tooBig || (valid && DoubleArea(m->scratch[a], m->scratch[b], m->scratch[c]) > maxDoubleArea);
        }
        if (valid && tooBig) {
            SplitTriangles(m->scratch, indices.first(count), m->scratchIndices, maxDoubleArea);
            drawn = m->scratchIndices;
        }
    }
    ++m->drawCalls;
    if (m->Recording()) {
        Command c;
        c.kind = Command::Kind::Mesh;
        c.texture = texture;
        c.revision = texture ? texture->Revision() : 0;
        c.vertices = m->scratch;
        c.indices.assign(drawn.begin(), drawn.end());
        m->commands.push_back(std::move(c));
        return;
    }
    SDL_RenderGeometry(m->renderer, t, m->scratch.data(), static_cast<int>(m->scratch.size()), drawn.data(),
                       static_cast<int>(drawn.size()));
}

void Renderer::DrawQuad(const std::shared_ptr<Texture>& texture, const Vec2 corners[4], Rect uv, Color color) {
    if (color.a <= 0) return;
    constexpr float kEps = 1e-3f;
    const bool upright = std::fabs(corners[0].y - corners[1].y) < kEps && std::fabs(corners[2].y - corners[3].y) < kEps &&
                         std::fabs(corners[0].x - corners[3].x) < kEps && std::fabs(corners[1].x - corners[2].x) < kEps &&
                         corners[1].x > corners[0].x && corners[3].y > corners[0].y && uv.width > 0 && uv.height > 0;
    if (!upright) {
        Painter::DrawQuad(texture, corners, uv, color);
        return;
    }
    // Upright quads go through RenderCopy: much faster than triangles in the software renderer.
    const Uploaded up = m->Upload(texture);
    SDL_Texture* t = up.texture;
    if (!t) return;
    const int tw = up.width, th = up.height;  // a picture scaled down maps onto its smaller copy
    const SDL_Rect src{static_cast<int>(std::lround(uv.x * tw)), static_cast<int>(std::lround(uv.y * th)),
                       std::max(1, static_cast<int>(std::lround(uv.width * tw))),
                       std::max(1, static_cast<int>(std::lround(uv.height * th)))};
    const float h = static_cast<float>(m->Height());
    const SDL_FRect dst{corners[0].x, h - corners[3].y, corners[1].x - corners[0].x, corners[3].y - corners[0].y};
    const SDL_Color c = ToSdl(color);
    ++m->drawCalls;
    if (m->Recording()) {
        Command cmd;
        cmd.kind = Command::Kind::Quad;
        cmd.texture = texture;
        cmd.revision = texture ? texture->Revision() : 0;
        cmd.src = src;
        cmd.dst = dst;
        cmd.color = c;
        m->commands.push_back(std::move(cmd));
        return;
    }
    m->Copy(t, src, dst, c);
}

void Renderer::SetClip(std::optional<Rect> r) {
    auto set = [this](bool clipped, const SDL_Rect& rect) {
        if (!m->Recording()) return m->SetClipNow(clipped, rect);
        Command c;
        c.kind = Command::Kind::Clip;
        c.clipped = clipped;
        c.clip = rect;
        m->commands.push_back(std::move(c));
    };
    if (!r) {
        set(false, SDL_Rect{});
        return;
    }
    const float h = static_cast<float>(m->Height());
    const int x0 = static_cast<int>(std::floor(r->x));
    const int x1 = static_cast<int>(std::ceil(r->x + r->width));
    const int yTop = static_cast<int>(std::floor(h - (r->y + r->height)));
    const int yBottom = static_cast<int>(std::ceil(h - r->y));
    // An empty clip rectangle means "no clip" to SDL; a one-pixel rectangle off screen hides all.
    SDL_Rect rect{x0, yTop, std::max(0, x1 - x0), std::max(0, yBottom - yTop)};
    if (rect.w == 0 || rect.h == 0) rect = SDL_Rect{-10, -10, 1, 1};
    set(true, rect);
}

}  // namespace eng
