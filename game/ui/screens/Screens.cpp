/*
 * Ties each front-end window type to its template path and sets the hook that opens the first
 * window. RegisterScreens only stores these; no window opens until the hook is called with a
 * UIManager. If the welcome screen fails to open, the hook reports it through AppInit's static
 * fields.
 */
#include "game/ui/screens/Screens.h"

#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "game/core/AppInit.h"
#include "game/ui/UIManager.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Note.h"
#include "game/ui/screens/Panel_Rating.h"
#include "game/ui/screens/Panel_MapCheckPoint.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"

void RegisterScreens() {
    // The key is the window's type and the path is the class's own constant, so a moved template
    // needs a change only in its header.
    UIResPathAttribute::Register(typeid(Panel_Welcome), Panel_Welcome::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Setting), Panel_Setting::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Lose), Panel_Lose::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Result), Panel_Result::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_EditName), Panel_EditName::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Rank), Panel_Rank::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Rating), Panel_Rating::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Note), Panel_Note::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_MapCheckPoint), Panel_MapCheckPoint::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Confirm), Panel_Confirm::kPrefabPath);
    AppInit::firstWindow = [](UIManager& ui) {
        if (ui.ShowWindow<Panel_Welcome>(nullptr)) return;
        // Without it there is nothing to play: start-up stops on one line that names the file.
        // A damaged file: its loader's line has named it and the fault.
        const std::filesystem::path file = eng::Resources::Resolve(Panel_Welcome::kPrefabPath, {".json"});
        // Set for either kind of failure, whether the file is absent or present but unusable.
        AppInit::firstWindowFailed = true;
        // An empty path means no template file was found, and only then is the error text composed
        // here.
        if (file.empty())
            AppInit::firstWindowError = eng::StrFormat("the welcome window's template {0}: {1}", Panel_Welcome::kPrefabPath,
                                                       eng::Resources::Describe(Panel_Welcome::kPrefabPath, ".json"));
    };
}
