#pragma once
// The names of the game's sounds (asset names of the clips) and the folder that holds them.
#include <string>
#include <vector>

struct SoundDefine {
    static constexpr const char* bgm_Game = "bgm_tile";       ///< the music
    static constexpr const char* drop = "drop";               ///< a dropped fruit first touches the floor
    static constexpr const char* merge = "merge";             ///< two equal fruits start to merge
    /// The merge sound of two fruits of `level` (1-11): "merge_<level>", pitched up the ladder with
    /// the level, so a big merge is heard as one. Out-of-range levels get the plain "merge".
    static std::string MergeSound(int level) {
        return level >= 1 && level <= 11 ? "merge_" + std::to_string(level) : std::string(merge);
    }
    static constexpr const char* biggest_wm = "biggest_wm";   ///< a watermelon is made
    static constexpr const char* knife_down = "knife_down";   ///< the knife starts to fall
    static constexpr const char* knife_fruit = "knife_fruit"; ///< the knife hits a fruit
    static constexpr const char* knife_floor = "knife_floor"; ///< the knife reaches the floor
    /// Resource folders of the clips; a sound's clip is soundsPaths[0] + its name.
    static inline const std::vector<std::string> soundsPaths = {"Sounds/"};
};
