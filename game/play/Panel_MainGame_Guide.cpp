// Panel_MainGame: the first-game demonstration.
#include "engine/core/Log.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_Guide.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/ui/UIManager.h"

using namespace maingame_detail;

// Opens the demonstration only while the stored value is zero or below. A failure to open is
// logged and does not hold up the game.
void Panel_MainGame::_Guide() {
    if (GlobalDataManager::Instance().isNeedGuide() > 0) return;
    if (!UIManager::Instance().ShowWindow<Panel_Guide>(nullptr))
        eng::Log::Warning(kTag, "the demonstration did not open; the game starts without it");
}

// Asks without creating the manager; no manager, no window or a finished demonstration all give
// false.
bool Panel_MainGame::GuideShowing() {
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    const Panel_Guide* guide = ui ? ui->GetWindow<Panel_Guide>(false, false) : nullptr;
    return guide && !guide->IsFinished();
}
