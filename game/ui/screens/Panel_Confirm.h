#pragma once
// Asks before a step that loses something (leaving a running game, quitting): a question, the
// answer that keeps things as they are ("btn_no", first, so Return or A alone never loses
// anything) and the one that goes on ("btn_yes"). Escape answers no.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/BaseWindow.h"

namespace eng {
class Text;
}

class Panel_Confirm : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/Confirm/Panel_Confirm";

    struct Question {
        std::string title, text, yes, no;  ///< text keys
        std::function<void()> onYes;
    };
    /// Opens the question over every other window; `onYes` runs (after the window is gone) only
    /// when the player confirms. False when the window did not open (nothing runs then).
    static bool Ask(Question question);
    /// A question is on screen, or was answered in this frame (its key is not the next window's).
    [[nodiscard]] static bool Asking();
    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    void OnAndroidBackDown() override { Answer(false); }

private:
    void Set(std::string_view node, const std::string& key);
    void Answer(bool yes);
    Question m_Question;
    static inline int s_AnsweredFrame = -1;
};
