/*
 * Draws the active scene once per frame and answers requests for a PNG of a frame. While a
 * RenderSystem is registered as the drawer, CaptureFrameToPng only queues the request, and that
 * system's next Draw writes the file between drawing and presenting. With no drawer the scene is
 * rendered offscreen before the call returns. The drawer pointer and the queue are shared statics
 * without a lock, so all of this belongs on one thread.
 */
#include "engine/render/RenderSystem.h"

#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasWalk.h"

namespace eng {
namespace {
struct CaptureRequest {
    std::filesystem::path file;
    std::function<void(bool)> done;
};

/// The system drawing into the window (the last one made), and the captures waiting for its next frame.
struct Captures {
    RenderSystem* drawer = nullptr;
    std::vector<CaptureRequest> pending;
};
Captures& C() {
    static Captures c;
    return c;
}

// Callers swap the queue out before passing it in, so a `done` that asks for another capture
// appends to the emptied queue and not to the vector being looped over here.
void Finish(std::vector<CaptureRequest> requests, const std::function<bool(const std::filesystem::path&)>& write) {
    for (CaptureRequest& r : requests) {
        const bool ok = write(r.file);
        if (r.done) r.done(ok);
    }
}
}  // namespace

RenderSystem::RenderSystem(Renderer& renderer) : m_Renderer(renderer) { C().drawer = this; }

RenderSystem::~RenderSystem() {
    if (C().drawer != this) return;
    // Cleared before the callbacks run: a capture requested from inside `done` then goes offscreen
    // instead of joining a queue that no Draw would empty.
    C().drawer = nullptr;
    // Nobody will draw them now.
    Finish(std::exchange(C().pending, {}), [](const std::filesystem::path& file) {
        Log::Warning("Render", StrFormat("no frame was drawn for the capture {0}", file.string()));
        return false;
    });
}

void RenderSystem::Draw() {
    Scene* scene = Scene::Active();
    m_Renderer.BeginFrame(clearColor);
    if (scene) {
        FitRootCanvases(*scene, {static_cast<float>(m_Renderer.OutputWidth()), static_cast<float>(m_Renderer.OutputHeight())});
        DrawCanvases(*scene, m_Renderer);
    }
    // Read back before Present: after it the back buffer's content is undefined.
    if (C().drawer == this && !C().pending.empty())
        Finish(std::exchange(C().pending, {}), [this](const std::filesystem::path& file) { return m_Renderer.SavePng(file); });
    m_Renderer.Present();
}

void CaptureFrameToPng(Scene& scene, std::filesystem::path file, std::function<void(bool)> done) {
    if (C().drawer) {
        C().pending.push_back({std::move(file), std::move(done)});
        return;
    }
    const bool ok = RenderToPng(scene, Screen::width(), Screen::height(), file);
    if (done) done(ok);
}

std::unique_ptr<Renderer> RenderOffscreen(Scene& scene, int width, int height, Color clear) {
    auto renderer = Renderer::CreateOffscreen(width, height);
    if (!renderer) return nullptr;
    renderer->BeginFrame(clear);
    FitRootCanvases(scene, {static_cast<float>(width), static_cast<float>(height)});
    DrawCanvases(scene, *renderer);
    FitRootCanvases(scene, {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
    return renderer;
}

bool RenderToPng(Scene& scene, int width, int height, const std::filesystem::path& file) {
    // No Present is needed, since SavePng reads through ReadPixels, which flushes the queued
    // drawing first.
    auto renderer = RenderOffscreen(scene, width, height);
    return renderer && renderer->SavePng(file);
}

}  // namespace eng
