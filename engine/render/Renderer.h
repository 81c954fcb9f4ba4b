#pragma once
// Drawing through SDL_Renderer: into a window, or offscreen into memory with the software renderer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Painter.h"

namespace eng {

/// Draws textured triangles; keeps the GPU (or software) copy of every Texture it has drawn and
/// uploads it again when the texture's Revision changes. Main thread only.
class Renderer final : public Painter {
public:
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws into memory with SDL's software renderer; needs no display. nullptr (logged) on failure.
    [[nodiscard]] static std::unique_ptr<Renderer> CreateOffscreen(int width, int height);
    /// Draws into an SDL window (an SDL_Window*, passed untyped to keep SDL out of this header):
    /// an accelerated renderer (with vsync when asked), else the software one. nullptr (logged)
    /// when neither can be made. The window must outlive the renderer.
    [[nodiscard]] static std::unique_ptr<Renderer> CreateForWindow(void* sdlWindow, bool vsync);

    /// Whether an OpenGL renderer string (GL_RENDERER) names a rasterizer that runs on the CPU
    /// (Mesa's llvmpipe or softpipe, and the like): SDL's own software renderer draws as fast
    /// there, in far less memory.
    [[nodiscard]] static bool IsSoftwareOpenGl(std::string_view glRenderer);

    /// Output size in pixels (a window's drawable size, HiDPI included).
    [[nodiscard]] int OutputWidth() const;
    [[nodiscard]] int OutputHeight() const;
    [[nodiscard]] bool IsSoftware() const;
    [[nodiscard]] bool HasVsync() const;

    /// Starts a frame: clears to `clear`, removes the clip, bumps the frame counter.
    void BeginFrame(Color clear = Color::Black());
    /// Shows the frame in the window; offscreen, finishes the queued drawing.
    void Present();
    /// The drawn pixels, straight RGBA, rows from the top.
    [[nodiscard]] std::vector<uint8_t> ReadPixels() const;
    /// Writes the drawn pixels as a PNG; false (logged) when it cannot be written.
    bool SavePng(const std::filesystem::path& file) const;

    /// After a texture read from a file is uploaded, its decoded pixels are let go (a window's
    /// renderer does this: the pixels live on in the renderer's copy). Off for offscreen ones,
    /// which are made for one picture.
    void SetReleasePixelsAfterUpload(bool release);

    /// Pictures read from files are art drawn for an output of `referenceWidth` x
    /// `referenceHeight` pixels: on a smaller output they are uploaded scaled down to what it
    /// shows of them (by the larger of the two sides' ratios, rounded up to an eighth), which
    /// saves their memory without losing what is seen. When the output settles at another size
    /// they are made again at the new scale (from the file: their decoded pixels may be gone).
    /// 0 x 0, the default, uploads everything at full size (offscreen pictures).
    void SetFitTexturesToOutput(int referenceWidth, int referenceHeight);
    /// The scale pictures read from files are uploaded at now (1: full size).
    [[nodiscard]] float TextureScale() const;
    /// Bytes of pixels the uploaded textures hold (for tests and benchmarks).
    [[nodiscard]] size_t UploadedTextureBytes() const;

    /// With the software renderer, the drawing that a frame shares with the one before, from its
    /// start (the background, the panels under the play field), is kept in a picture of its own
    /// and copied in whole the next frames instead of drawn again; only what follows is drawn.
    /// On for a window's software renderer, off otherwise (no effect on an accelerated one).
    void SetKeepStaticLayers(bool keep);
    /// Draw calls of the last frame that were copied from the kept picture (for tests, benchmarks).
    [[nodiscard]] int KeptDrawCallCount() const;

    /// Number of textures currently uploaded (for tests).
    [[nodiscard]] size_t CachedTextureCount() const;
    /// Draw calls issued since BeginFrame.
    [[nodiscard]] int DrawCallCount() const;

    void DrawMesh(const std::shared_ptr<Texture>& texture, std::span<const DrawVertex> vertices,
                  std::span<const int> indices) override;
    void DrawQuad(const std::shared_ptr<Texture>& texture, const Vec2 corners[4], Rect uv, Color color) override;
    void SetClip(std::optional<Rect> screenRect) override;
    [[nodiscard]] int FrameIndex() const override;

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

}  // namespace eng
