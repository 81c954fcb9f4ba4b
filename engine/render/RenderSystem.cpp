#include "engine/render/RenderSystem.h"

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasWalk.h"

namespace eng {

void RenderSystem::Draw() {
    Scene* scene = Scene::Active();
    m_Renderer.BeginFrame(clearColor);
    if (scene) {
        FitRootCanvases(*scene, {static_cast<float>(m_Renderer.OutputWidth()), static_cast<float>(m_Renderer.OutputHeight())});
        DrawCanvases(*scene, m_Renderer);
    }
    m_Renderer.Present();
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
    auto renderer = RenderOffscreen(scene, width, height);
    return renderer && renderer->SavePng(file);
}

}  // namespace eng
