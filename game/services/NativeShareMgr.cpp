/*
 * Shares a text by running a sheet, mapping what the sheet reports to a ShareResult and handing
 * that to the caller's callback, all before DoNativeShare returns. The built-in sheet tries the
 * system share first and falls back to the clipboard, where a note tells the player how the copy
 * went.
 */
#include "game/services/NativeShareMgr.h"

#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/ui/Input.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/screens/Panel_Note.h"

namespace {
constexpr const char* kTag = "NativeShareMgr";
}  // namespace

ShareResult NativeShareMgr::MapOutcome(SheetOutcome outcome) {
    switch (outcome) {
        case SheetOutcome::Shared: return ShareResult::Success;
        case SheetOutcome::NotShared: return ShareResult::Cancel;
        case SheetOutcome::Unknown: break;
    }
    return ShareResult::Failed;
}

NativeShareMgr::SheetOutcome NativeShareMgr::ClipboardSheet(const std::string& subject, const std::string& text) {
    if (text.empty()) return SheetOutcome::NotShared;
    // A system share sheet (a phone's browser) takes it when there is one; it tells nothing back.
    if (eng::ShareWithSystem(subject, text)) return SheetOutcome::Shared;
    // Reading the text back catches a set that reports success while the clipboard holds something
    // else.
    const bool copied = eng::Input::SetClipboardText(text) && eng::Input::GetClipboardText() == text;
    const char* key = copied ? "Copied to the clipboard: paste it anywhere to share it" : "The clipboard did not take the text";
    Panel_Note::Say(LocalizationMgr::GetString(key).value_or(key));
    if (!copied) eng::Log::Warning(kTag, "the clipboard did not take the share text");
    return copied ? SheetOutcome::Shared : SheetOutcome::Unknown;
}

void NativeShareMgr::DoNativeShare(const std::string& content, std::function<void(ShareResult)> onResult) {
    // The conditional makes a copy that the const reference keeps alive, so a sheet that reassigns
    // `sheet` while running does not destroy itself.
    const Sheet& show = sheet ? sheet : Sheet(&ClipboardSheet);
    const ShareResult result = MapOutcome(show(appName, content));
    if (onResult) onResult(result);
}
