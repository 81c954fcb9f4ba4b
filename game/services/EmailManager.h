#pragma once
// The feedback mail and the store page: addresses built from the settings "feedback_address",
// "store_host" and "app_package", opened with the system's handler (eng::OpenUrl). An empty or
// malformed setting opens nothing and logs a line.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"

/// `text` escaped as a form value (UTF-8 bytes; letters, digits and "-_.*" kept; a space as "+";
/// any other byte as "%" and two upper-case hex digits), then every "+" replaced by "%20".
[[nodiscard]] std::string MyEscapeURL(std::string_view text);

class EmailManager : public eng::Component {
public:
    std::string emailaddres;  ///< the feedback address (setting "feedback_address" when empty)
    std::string appid;        ///< the store package identifier (setting "app_package" when empty)

    /// The prepared feedback mail: "mailto:" + address + "?subject=Pomelade&body=…".
    void SendEmail_OP();
    /// The store page, asked for as "market://details?id=" + appid (opened as the web page).
    void openAPPinMarket();
    /// A mail to the feedback address with the feedback subject and text.
    void SendEmail();

    /// The address SendEmail_OP opens for `address`; empty (logged) when `address` is not one.
    [[nodiscard]] static std::optional<std::string> FeedbackMailUrl(std::string_view address);
    /// The address SendEmail opens.
    [[nodiscard]] static std::optional<std::string> FeedbackIntentUrl(std::string_view address);
    /// https://HOST/store/apps/details?id=PACKAGE from the settings; empty (logged) when either is bad.
    [[nodiscard]] static std::optional<std::string> StorePageUrl(std::string_view package);
    /// "market://details?id=PACKAGE" as the store's web page; empty (logged) for anything else.
    [[nodiscard]] static std::optional<std::string> MarketToStorePage(std::string_view marketUrl);
    /// A mail address we are willing to put into a mailto: address (no spaces, no "?", "&", "#" ...).
    [[nodiscard]] static bool IsMailAddress(std::string_view address);
    /// A package identifier such as "com.example.game": two or more dot-separated names of
    /// letters, digits and "_", each starting with a letter.
    [[nodiscard]] static bool IsPackageName(std::string_view package);

    /// The store page of the settings "store_host" and "app_package" when both are good (nothing
    /// logged otherwise: no store page is a shipped set-up).
    [[nodiscard]] static std::optional<std::string> ConfiguredStorePage();
    /// The setting "feedback_address" when it is a mail address.
    [[nodiscard]] static std::optional<std::string> ConfiguredFeedbackAddress();

    /// Opens `url` if there is one; false otherwise or when the system would not open it.
    static bool Open(const std::optional<std::string>& url);
    /// Open(), and when nothing opens, a note says why: `notSetKey` (a text key) when there is no
    /// address, kCannotOpenKey when the system did not open it.
    static bool OpenOrTell(const std::optional<std::string>& url, const char* notSetKey);
    static constexpr const char* kCannotOpenKey = "Nothing on this computer could open it";
    static constexpr const char* kNoStorePageKey = "No store page is set up for this game";
    static constexpr const char* kNoFeedbackKey = "No feedback address is set up for this game";

private:
    [[nodiscard]] std::string Address() const;
    [[nodiscard]] std::string Package() const;
};
