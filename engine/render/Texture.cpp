#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>  // Required for: std::memcpy

#include "engine/core/Log.h"

namespace eng {
namespace {
// Keeps a texture's byte count well inside int and size_t on every platform.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

bool ValidSize(int width, int height, size_t bytes, std::string& error) {
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) {
        error = StrFormat("bad texture size {0}x{1}", width, height);
        return false;
    }
    if (bytes != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = StrFormat("{0} bytes of pixels for a {1}x{2} texture (need {3})", bytes, width, height,
                          static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        return false;
    }
    return true;
}
}  // namespace

std::shared_ptr<Texture> Texture::LoadResource(std::string_view resourcePath) {
    const std::filesystem::path file = Resources::Resolve(resourcePath, {".png"});
    if (file.empty()) {
        Log::Error("Texture", StrFormat("texture {0}: {1}", resourcePath, Resources::Describe(resourcePath, ".png")));
        return nullptr;
    }
    return FromFile(file);
}

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file) {
    std::string error;
    auto texture = ReadPng(file, error);
    if (!texture) Log::Error("Texture", StrFormat("texture {0}: {1}", file.string(), error));
    return texture;
}

std::shared_ptr<Texture> Texture::ReadPng(const std::filesystem::path& file, std::string& error) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        error = StrFormat("cannot decode: {0}", IMG_GetError());
        return nullptr;
    }
    // Straight RGBA bytes in memory order, whatever the file held (palette, grey, RGB).
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = StrFormat("cannot convert to RGBA: {0}", SDL_GetError());
        return nullptr;
    }
    std::shared_ptr<Texture> texture;
    const int w = rgba->w, h = rgba->h;
    if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxPixels) {
        error = StrFormat("bad texture size {0}x{1}", w, h);
    } else if (SDL_LockSurface(rgba) != 0) {
        error = StrFormat("cannot read pixels: {0}", SDL_GetError());
    } else {
        texture = std::make_shared<Texture>();
        texture->m_Width = w;
        texture->m_Height = h;
        texture->m_Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        const size_t row = static_cast<size_t>(w) * 4;
        const auto* src = static_cast<const uint8_t*>(rgba->pixels);
        for (int y = 0; y < h; ++y)
            std::memcpy(texture->m_Pixels.data() + static_cast<size_t>(y) * row,
                        src + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch), row);
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    return texture;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
    auto texture = std::make_shared<Texture>();
    if (!texture->SetPixels(width, height, std::move(rgba))) return nullptr;
    texture->m_Revision = 1;
    return texture;
}

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    std::string error;
    if (!ValidSize(width, height, rgba.size(), error)) {
        Log::Error("Texture", StrFormat("texture {0}: {1}", m_ResourcePath.empty() ? "(pixels)" : m_ResourcePath, error));
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Pixels = std::move(rgba);
    ++m_Revision;
    return true;
}

bool Texture::SavePng(const std::filesystem::path& file) const {
    if (m_Pixels.empty()) {
        Log::Error("Texture", StrFormat("cannot write {0}: the texture has no pixels", file.string()));
        return false;
    }
    // SDL only reads the pixels here; the surface borrows them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(m_Pixels.data()), m_Width,
                                                              m_Height, 32, m_Width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Error("Texture", StrFormat("cannot write {0}: {1}", file.string(), SDL_GetError()));
        return false;
    }
    const bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) Log::Error("Texture", StrFormat("cannot write {0}: {1}", file.string(), IMG_GetError()));
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace eng
