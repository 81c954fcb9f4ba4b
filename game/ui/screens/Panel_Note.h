#pragma once
// A short note at the bottom of the screen above every window ("Copied to the clipboard", where a
// screenshot went). It takes no touches and goes by itself after kShowTime seconds; a new note
// replaces the one showing and starts the time again.
#include <string>
#include <string_view>

#include "engine/routine/Routine.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class Text;
}

class Panel_Note : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/Common/Panel_Note";
    static constexpr float kShowTime = 2.5f;  ///< seconds of real time a note stays

    /// Shows `text` as the note (opening the window when needed). Without a window manager the
    /// text only goes to the log.
    static void Say(std::string_view text);
    /// The note showing, or empty.
    [[nodiscard]] static std::string Showing();

    void OnInitProperty(UIWindowProperty& property) override { property.windowType = UIWindowType::Top2; }
    void OnInit() override;
    void SetText(std::string_view text);

private:
    eng::Routine _Close();
    eng::Text* m_Text = nullptr;
    eng::RoutineHandle m_Close;
};
