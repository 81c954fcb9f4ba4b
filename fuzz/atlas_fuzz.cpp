// libFuzzer target of the sprite atlas table reader. Built with POMELADE_FUZZ
// (fuzz/CMakeLists.txt); its seeds are replayed by the tests.
//
// The input is the atlas table; textures are read from $POMELADE_FUZZ_TEXTURES (one small
// picture in fuzz/corpus/atlas-textures). A table is refused or gives an atlas whose every sprite
// lies inside its texture.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"

namespace {
std::filesystem::path g_textureDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::SetEnabled(false);
    // Warnings and errors pass the switch; every bad input has some, so they go nowhere.
    eng::Log::SetSink([](eng::LogLevel, std::string_view, std::string_view) {});
    const char* dir = std::getenv("POMELADE_FUZZ_TEXTURES");
    g_textureDir = dir ? dir : "fuzz/corpus/atlas-textures";  // from the source tree
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto atlas = eng::SpriteAtlas::FromJson(text, "fuzz.json", g_textureDir);
    if (!atlas) return 0;
    for (const std::string& name : atlas->SpriteNames()) {
        auto sprite = atlas->GetSprite(name);
        if (!sprite || !sprite->texture) std::abort();
        const eng::Rect& r = sprite->pixelRect;
        if (r.x < 0 || r.y < 0 || r.x + r.width > static_cast<float>(sprite->texture->Width()) ||
            r.y + r.height > static_cast<float>(sprite->texture->Height()))
            std::abort();
    }
    return 0;
}
