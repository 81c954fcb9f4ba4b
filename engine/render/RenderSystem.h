#pragma once
// Drawing the scene's canvases each frame, and drawing one frame offscreen to a PNG.
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/app/Runtime.h"
#include "engine/core/Math.h"

namespace eng {

class Renderer;
class Scene;

/// The runtime's drawing step: fits the root canvases to the renderer's output, clears, draws
/// every canvas in order and presents. The renderer must outlive the system.
class RenderSystem : public System {
public:
    explicit RenderSystem(Renderer& renderer);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;
    Color clearColor = Color::Black();
    [[nodiscard]] bool DrawsFrame() const override { return true; }
    /// Draws the frame; frame captures asked for meanwhile are read back before it is shown.
    void Draw() override;

private:
    Renderer& m_Renderer;
};

/// Draws `scene` once into a new offscreen renderer of `width` x `height` pixels (no display
/// needed). The root canvases are fitted to that size for the drawing and back to the Screen
/// size afterwards. nullptr (logged) when the renderer cannot be made.
[[nodiscard]] std::unique_ptr<Renderer> RenderOffscreen(Scene& scene, int width, int height,
                                                        Color clear = Color::Black());
/// RenderOffscreen, then writes the frame as a PNG. False (logged) on failure.
bool RenderToPng(Scene& scene, int width, int height, const std::filesystem::path& file);

/// Writes the frame the player sees as a PNG at `file`. With a window (a RenderSystem drawing),
/// the next frame drawn is read back before it is shown; without one (headless), `scene` is drawn
/// offscreen at the Screen size at once. `done(ok)` runs on the main thread when the file is
/// written (true) or could not be (false, logged); at the latest when the drawing system goes.
void CaptureFrameToPng(Scene& scene, std::filesystem::path file, std::function<void(bool)> done);

}  // namespace eng
