#pragma once
// The share button's action: the score, and the recommendation with the download link when one
// is set.
#include <string>

#include "engine/core/Component.h"

class ShareScript : public eng::Component {
public:
    /// The text key of the recommendation (two spaces before "it", as it has always been keyed).
    static constexpr const char* kShareKey = "The best popular game-Pomelade,Please download  it:";

    /// The text key of the sentence with the score.
    static constexpr const char* kScoreKey = "I scored {0} in Pomelade!";

    /// The setting "download_link" (empty when none is set).
    [[nodiscard]] static std::string DownloadLink();
    /// "I scored `score` in Pomelade!" (localized); with a download link, the localized
    /// recommendation and the link follow, each after a space.
    [[nodiscard]] static std::string ShareText(int score);
    /// Shares ShareText(score) through NativeShareMgr; the outcome is not used.
    static void ShareBtnPress(int score);
};
