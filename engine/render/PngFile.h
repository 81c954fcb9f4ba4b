#pragma once
// Private to engine/render: PNG files read straight into RGBA bytes and written from them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eng::png {

/// Decodes `file` into straight RGBA, 4 bytes a pixel, rows from the top, whatever the file
/// holds (palette, grey, 16 bits, with or without alpha). False with the reason in `error`.
/// Pixels above `maxPixels` are refused before anything is allocated.
bool Read(const std::filesystem::path& file, int64_t maxPixels, int& width, int& height, std::vector<uint8_t>& rgba,
          std::string& error);

/// Writes straight RGBA rows (`stride` bytes apart) as a PNG, favouring speed over size.
/// False with the reason in `error`.
bool Write(const std::filesystem::path& file, int width, int height, const uint8_t* rgba, size_t stride,
           std::string& error);

}  // namespace eng::png
