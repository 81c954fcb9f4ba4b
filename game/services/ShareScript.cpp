#include "game/services/ShareScript.h"

#include "engine/core/Log.h"
#include "game/core/Settings.h"
#include "game/localization/LocalizationMgr.h"
#include "game/services/NativeShareMgr.h"

std::string ShareScript::DownloadLink() { return Settings::Get("download_link"); }

std::string ShareScript::ShareText(int score) {
    std::string text = eng::StrFormat(LocalizationMgr::GetString(kScoreKey).value_or(kScoreKey), score);
    if (const std::string link = DownloadLink(); !link.empty())
        text += " " + LocalizationMgr::GetString(kShareKey).value_or(kShareKey) + " " + link;
    return text;
}

void ShareScript::ShareBtnPress(int score) { NativeShareMgr::Instance().DoNativeShare(ShareText(score)); }
