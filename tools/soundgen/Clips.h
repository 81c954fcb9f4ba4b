// The game's sound clips: seven, and a merge clip per fruit level. Each call synthesises one clip from scratch with its own fixed seed.
#pragma once

#include "tools/soundgen/Wav.h"

namespace soundgen {

// Every clip is scaled so its loudest sample sits at about -1 dBFS.
constexpr double kPeak = 0.89;

Clip backgroundMusic();  // "bgm_tile": a seamless 38.4 s loop, stereo
// The same loop as drawn, starting on the first downbeat (the file is cut a few milliseconds in,
// where it is quiet).
Clip backgroundMusicLoop();
Clip drop();             // a fruit let go
Clip merge();            // two fruits become one (the plain clip, for a game without the ladder)
Clip mergeAt(int level); // "merge_<level>": two fruits of this level (1-11) become one; higher levels ring higher
constexpr int kMergeClips = 11;
Clip biggestFruit();     // "biggest_wm": a watermelon is made
Clip knifeDown();        // the knife swishing down
Clip knifeFruit();       // the knife slicing into a fruit
Clip knifeFloor();       // the knife landing in the floor

}  // namespace soundgen
