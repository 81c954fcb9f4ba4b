#include "game/ui/screens/Screens.h"

#include <typeinfo>

#include "game/core/AppInit.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"

void RegisterScreens() {
    UIResPathAttribute::Register(typeid(Panel_Welcome), Panel_Welcome::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_Setting), Panel_Setting::kPrefabPath);
    AppInit::firstWindow = [](UIManager& ui) { ui.ShowWindow<Panel_Welcome>(nullptr); };
}
