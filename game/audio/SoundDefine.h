#pragma once
// The names of the game's sounds (asset names of the clips) and the folder that holds them.
#include <string>
#include <vector>

struct SoundDefine {
    static constexpr const char* bgm_Game = "bgm_tile";       ///< the music
    static constexpr const char* drop = "drop";               ///< a dropped fruit first touches the floor
    static constexpr const char* merge = "merge";             ///< two equal fruits start to merge
    static constexpr const char* biggest_wm = "biggest_wm";   ///< a watermelon is made
    static constexpr const char* knife_down = "knife_down";   ///< the knife starts to fall
    static constexpr const char* knife_fruit = "knife_fruit"; ///< the knife hits a fruit
    static constexpr const char* knife_floor = "knife_floor"; ///< the knife reaches the floor
    /// Resource folders of the clips; a sound's clip is soundsPaths[0] + its name.
    static inline const std::vector<std::string> soundsPaths = {"Sounds/"};
};
