#pragma once
// The share button's action: the recommendation text with the download link.
#include <string>

#include "engine/core/Component.h"

class ShareScript : public eng::Component {
public:
    /// The text key of the recommendation (two spaces before "it", as it has always been keyed).
    static constexpr const char* kShareKey = "The best popular game-Pomelade,Please download  it:";

    /// The setting "download_link"; else the store page (with a good "app_package"); else the
    /// promotion link.
    [[nodiscard]] static std::string DownloadLink();
    /// The localized recommendation, a space and the download link.
    [[nodiscard]] static std::string ShareText();
    /// Shares ShareText() through NativeShareMgr; the outcome is not used.
    static void ShareBtnPress();
};
