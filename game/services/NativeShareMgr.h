#pragma once
// Sharing a text. The desktop's share sheet is the clipboard: the text goes there and a short
// note in the game says so (or that the clipboard did not take it).
#include <functional>
#include <string>

#include "game/core/SceneSingleton.h"

/// Result of a share.
enum class ShareResult : int { Success = 0, Failed = 1, Cancel = 2 };

class NativeShareMgr : public SceneSingleton<NativeShareMgr> {
public:
    /// What a share sheet reports back.
    enum class SheetOutcome { Shared, NotShared, Unknown };
    /// A share sheet: shows `subject` and `text`, then reports. Tests stand their own in here.
    using Sheet = std::function<SheetOutcome(const std::string& subject, const std::string& text)>;
    static inline Sheet sheet;

    std::string appName = "Pomelade";  ///< the subject of every share

    /// Shares `content` with the subject appName; `onResult` (may be empty) gets the outcome.
    void DoNativeShare(const std::string& content, std::function<void(ShareResult)> onResult = {});
    /// Shared → Success, not shared → Cancel, anything else → Failed.
    [[nodiscard]] static ShareResult MapOutcome(SheetOutcome outcome);
    /// The desktop sheet: the clipboard, and a note about how it went.
    static SheetOutcome ClipboardSheet(const std::string& subject, const std::string& text);
};
