/*
 * Joins the localized recommendation with a download link and passes it to the native share; the
 * link is chosen anew on each press.
 */
#include "game/services/ShareScript.h"

#include "game/core/Settings.h"
#include "game/localization/LocalizationMgr.h"
#include "game/services/EmailManager.h"
#include "game/services/NativeShareMgr.h"

std::string ShareScript::DownloadLink() {
    if (std::string link = Settings::Get("download_link"); !link.empty()) return link;
    // A package name that fails the check, or yields no page, falls through to the promotion link.
    if (const std::string package = Settings::Get("app_package"); EmailManager::IsPackageName(package))
        if (auto page = EmailManager::StorePageUrl(package)) return *page;
    return Settings::PromotionUrl();
}

std::string ShareScript::ShareText() {
    return LocalizationMgr::GetString(kShareKey).value_or(kShareKey) + " " + DownloadLink();
}

void ShareScript::ShareBtnPress() { NativeShareMgr::Instance().DoNativeShare(ShareText()); }
