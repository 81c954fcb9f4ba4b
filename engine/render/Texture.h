#pragma once
// A picture in memory (RGBA pixels), loaded from a PNG on first use. The renderer uploads it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/Resources.h"

namespace eng {

class Texture : public Asset {
public:
    /// Loads "<path>.png" from the resource root.
    static std::shared_ptr<Texture> LoadResource(std::string_view resourcePath);
    /// A texture from a PNG file; pixels are read at once. nullptr (logged) when unreadable.
    static std::shared_ptr<Texture> FromFile(const std::filesystem::path& file);
    /// The same without logging: nullptr with the reason in `error` (for loaders that report once).
    static std::shared_ptr<Texture> ReadPng(const std::filesystem::path& file, std::string& error);
    /// Starts decoding PNG files on worker threads, one each; a later ReadPng (LoadResource,
    /// an atlas) of the same file takes that result, waiting for it if need be, instead of
    /// decoding again. For the pictures the first window draws with, so that their decoding
    /// overlaps the rest of start-up. Results nobody claimed go at shutdown.
    static void Prefetch(const std::vector<std::filesystem::path>& files);
    /// A texture from straight RGBA pixels, row-major from the top; `rgba` must hold
    /// width * height * 4 bytes. nullptr (logged) for a bad size.
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba);

    /// Replaces the pixels (same rules as FromPixels) and bumps Revision(); false (logged) when bad.
    bool SetPixels(int width, int height, std::vector<uint8_t> rgba);
    /// Writes the pixels as a PNG file; false (logged) when it cannot be written.
    bool SavePng(const std::filesystem::path& file) const;

    [[nodiscard]] int Width() const { return m_Width; }
    [[nodiscard]] int Height() const { return m_Height; }
    /// Straight RGBA, 4 bytes a pixel, rows from the top. Pixels let go by ReleasePixels() are
    /// read from the file again first (empty, logged, when that fails).
    [[nodiscard]] const std::vector<uint8_t>& Pixels() const;
    /// Lets go of the pixels of a texture read from a PNG or made by code that can make them
    /// again (SetRemake), once a renderer holds its own copy; size and revision stay, and
    /// Pixels() reads or makes them again when another renderer (a screenshot) asks. False,
    /// keeping them, for pixels that came from code without a way back.
    bool ReleasePixels();
    /// How pixels made by code are made again after ReleasePixels (a text drawn from its font):
    /// fills `rgba` with the same width x height picture, or returns false. SetPixels drops it.
    void SetRemake(std::function<bool(std::vector<uint8_t>& rgba)> remake);
    [[nodiscard]] bool PixelsReleased() const { return m_Released; }
    /// The pixels are a PNG file's (not changed since by code).
    [[nodiscard]] bool IsFromFile() const { return !m_Source.empty(); }
    /// Bumped when the pixels change, so the renderer knows to upload again.
    [[nodiscard]] uint32_t Revision() const { return m_Revision; }

private:
    int m_Width = 0, m_Height = 0;
    mutable std::vector<uint8_t> m_Pixels;
    std::filesystem::path m_Source;  ///< the PNG the pixels came from; empty for pixels from code
    std::function<bool(std::vector<uint8_t>&)> m_Remake;
    mutable bool m_Released = false;
    uint32_t m_Revision = 1;
};

}  // namespace eng
