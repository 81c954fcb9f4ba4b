/*
 * Builds mailto: and store page addresses from component fields or settings and hands them to the
 * system's handler. Each builder checks its input first and returns nullopt after logging a
 * warning, so a malformed value stops before Open, which treats nullopt as nothing to open. The
 * component's own actions pick the field or the setting, build, open and drop the result;
 * OpenOrTell is the path that tells the player. The two Configured functions run the same checks
 * without logging.
 */
#include "game/services/EmailManager.h"

#include <cctype>

#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "game/core/Settings.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/screens/Panel_Note.h"

namespace {
constexpr const char* kTag = "EmailManager";
constexpr std::string_view kMarketPrefix = "market://details?id=";

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts a bare name only: a port, slash or underscore fails the character test, so the host
// cannot add a path or query to the address it is put into. A name without dots, such as
// "localhost", passes.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.' || host.front() == '-') return false;
    for (const char c : host)
        if (!IsAlpha(c) && !IsDigit(c) && c != '.' && c != '-') return false;
    return host.find("..") == std::string_view::npos;
}
}  // namespace

std::string MyEscapeURL(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // The shift below needs an unsigned value: a byte such as 0xC3 is negative in a signed
        // char and would index outside kHex. As 195 it gives 12 and 3, so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (IsAlpha(ch) || IsDigit(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '*') {
            out += ch;
        } else if (ch == ' ') {
            out += "%20";  // a form value writes "+", which mail programs show as it is
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool EmailManager::IsMailAddress(std::string_view address) {
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= address.size() || address.size() > 254) return false;
    if (address.find('@', at + 1) != std::string_view::npos) return false;
    // None of the accepted characters can end the address part of a mailto: address, so the
    // builders append it unescaped.
    for (const char c : address.substr(0, at))
        if (!IsAlpha(c) && !IsDigit(c) && c != '.' && c != '_' && c != '-' && c != '+') return false;
    return IsHostName(address.substr(at + 1));
}

bool EmailManager::IsPackageName(std::string_view package) {
    int names = 0;
    size_t start = 0;
    // The bound includes size() so that a trailing dot gets one more pass: "com." leaves start at
    // 4, the name there is empty and the identifier fails. An empty package fails the same way on
    // the first pass.
    while (start <= package.size()) {
        const size_t dot = package.find('.', start);
        const std::string_view name = package.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (name.empty() || !IsAlpha(name.front())) return false;
        for (const char c : name)
            if (!IsAlpha(c) && !IsDigit(c) && c != '_') return false;
        ++names;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return names >= 2;
}

std::optional<std::string> EmailManager::FeedbackMailUrl(std::string_view address) {
    if (!IsMailAddress(address)) {
        eng::Log::Warning(kTag, eng::StrFormat("the feedback address \"{0}\" is not a mail address; no mail is opened",
                                               std::string(address)));
        return std::nullopt;
    }
    // The closing name goes on unescaped, as the mail has always been written.
    return "mailto:" + std::string(address) + "?subject=" + MyEscapeURL("Pomelade") + "&body=" +
           MyEscapeURL("邮件预设内容") + "Pomelade";
}

std::optional<std::string> EmailManager::FeedbackIntentUrl(std::string_view address) {
    if (!IsMailAddress(address)) {
        eng::Log::Warning(kTag, eng::StrFormat("the feedback address \"{0}\" is not a mail address; no mail is opened",
                                               std::string(address)));
        return std::nullopt;
    }
    return "mailto:" + std::string(address) + "?subject=" + MyEscapeURL("[USERFEED]Android Test Feedback") +
           "&body=" + MyEscapeURL("We will get your suggestion!");
}

std::optional<std::string> EmailManager::StorePageUrl(std::string_view package) {
    const std::string host = Settings::Get("store_host");
    if (!IsHostName(host)) {
        eng::Log::Warning(kTag, eng::StrFormat("the store_host setting \"{0}\" is not a host name; no store page", host));
        return std::nullopt;
    }
    if (!IsPackageName(package)) {
        eng::Log::Warning(kTag, eng::StrFormat("the app_package setting \"{0}\" is not a package name; no store page",
                                               std::string(package)));
        return std::nullopt;
    }
    return "https://" + host + "/store/apps/details?id=" + MyEscapeURL(package);
}

std::optional<std::string> EmailManager::MarketToStorePage(std::string_view marketUrl) {
    // substr clips to the text's length, so an address shorter than the prefix compares unequal
    // instead of throwing.
    if (marketUrl.substr(0, kMarketPrefix.size()) != kMarketPrefix) {
        eng::Log::Warning(kTag, eng::StrFormat("\"{0}\" is not a store address", std::string(marketUrl)));
        return std::nullopt;
    }
    return StorePageUrl(marketUrl.substr(kMarketPrefix.size()));
}

bool EmailManager::Open(const std::optional<std::string>& url) { return url && eng::OpenUrl(*url); }

bool EmailManager::OpenOrTell(const std::optional<std::string>& url, const char* notSetKey) {
    if (Open(url)) return true;
    // No address means an unusable setting; an address that is there means the system did not open
    // it.
    const char* key = url ? kCannotOpenKey : notSetKey;
    // A key with no translation is shown as it is, since the keys are readable English.
    Panel_Note::Say(LocalizationMgr::GetString(key).value_or(key));
    return false;
}

std::optional<std::string> EmailManager::ConfiguredStorePage() {
    const std::string package = Settings::Get("app_package");
    // Both tests come before StorePageUrl because it would log a warning for a set-up without a
    // store.
    if (!IsHostName(Settings::Get("store_host")) || !IsPackageName(package)) return std::nullopt;
    return StorePageUrl(package);
}

std::optional<std::string> EmailManager::ConfiguredFeedbackAddress() {
    std::string address = Settings::Get("feedback_address");
    if (!IsMailAddress(address)) return std::nullopt;
    return address;
}

std::string EmailManager::Address() const { return emailaddres.empty() ? Settings::Get("feedback_address") : emailaddres; }
std::string EmailManager::Package() const { return appid.empty() ? Settings::Get("app_package") : appid; }

void EmailManager::SendEmail_OP() { Open(FeedbackMailUrl(Address())); }

// The joined text lives until the whole statement ends, so the view of it stays valid, and the
// result owns its own string.
void EmailManager::openAPPinMarket() { Open(MarketToStorePage(std::string(kMarketPrefix) + Package())); }

void EmailManager::SendEmail() { Open(FeedbackIntentUrl(Address())); }
