#pragma once
// The popup in which the player types the name shown on the boards.
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class InputField;
}  // namespace eng

class Panel_EditName : public BaseWindow {
public:
    /// Template resource of the window.
    static constexpr const char* kPrefabPath = "UIPrefabs/Panel_EditName/Panel_EditName";

    eng::Handle<eng::GameObject> btn_Ensure;  ///< stores the name and closes
    eng::Handle<eng::InputField> inputField;  ///< the name as typed
    eng::Handle<eng::GameObject> txt_nameTip; ///< "Please type a name first", shown after an empty confirm

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    /// The field takes the keyboard at once, so a name can be typed without a click first.
    void OnAfterShow(UIWindowContextData* showData) override;
    /// Opened to change a name, the field starts with the one stored.
    void OnBeforeShow(UIWindowContextData* showData) override;
    /// "btn_Ensure": Confirm; "btn_close": Dismiss.
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    /// Escape closes the popup as its close button does.
    void OnAndroidBackDown() override { Dismiss(); }
    /// Closes the popup and keeps the stored name as it was (none on a first start).
    void Dismiss();
    /// A non-empty text is stored as UserName exactly as typed and the window hides; an empty one is
    /// not taken and the hint says why. Enter in the field confirms too.
    void Confirm();
};
