// pomelade_soundgen: synthesises the game's sound clips at build time.
//   pomelade_soundgen <out-dir>
// Writes <out-dir>/<name>.wav for every clip below and merge_1 ... merge_11 (16-bit PCM, 44100 Hz).
#include "tools/soundgen/Clips.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// Holds a function rather than a clip, so each sound is synthesised only when its turn comes and
// is freed once written.
struct Entry {
    const char* name;
    soundgen::Clip (*make)();
};

constexpr Entry kClips[] = {
    {"bgm_tile", soundgen::backgroundMusic}, {"drop", soundgen::drop},
    {"merge", soundgen::merge},              {"biggest_wm", soundgen::biggestFruit},
    {"knife_down", soundgen::knifeDown},     {"knife_fruit", soundgen::knifeFruit},
    {"knife_floor", soundgen::knifeFloor},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
        return 2;
    }
    // The first failure ends the run with status 1, and clips written before it stay in place.
    try {
        const std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out);
        for (const auto& clip : kClips) {
            soundgen::writeWav(out / (std::string(clip.name) + ".wav"), clip.make());
        }
        // Levels count from 1, as mergeAt expects. It clamps to its eleven-step ladder, so raising
        // kMergeClips past 11 without extending the ladder would write the top clip again under
        // new names.
        for (int level = 1; level <= soundgen::kMergeClips; ++level) {
            soundgen::writeWav(out / ("merge_" + std::to_string(level) + ".wav"), soundgen::mergeAt(level));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
