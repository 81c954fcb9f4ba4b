/*
 * Builds the sentence to share from localized texts and the download link setting, then hands it
 * to the native share manager.
 */
#include "game/services/ShareScript.h"

#include "engine/core/Log.h"
#include "game/core/Settings.h"
#include "game/localization/LocalizationMgr.h"
#include "game/services/NativeShareMgr.h"

std::string ShareScript::DownloadLink() { return Settings::Get("download_link"); }

std::string ShareScript::ShareText(int score) {
    // A key without a translation serves as the text itself, so {0} is still filled with the
    // score.
    std::string text = eng::StrFormat(LocalizationMgr::GetString(kScoreKey).value_or(kScoreKey), score);
    if (const std::string link = DownloadLink(); !link.empty())
        // Appended piece by piece: GCC 12 misreads `" " + std::string` (-Wrestrict).
        text.append(" ").append(LocalizationMgr::GetString(kShareKey).value_or(kShareKey)).append(" ").append(link);
    return text;
}

void ShareScript::ShareBtnPress(int score) { NativeShareMgr::Instance().DoNativeShare(ShareText(score)); }
