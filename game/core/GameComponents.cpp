/*
 * Fills the tables that lead from a name or a class to what the game builds. Components are
 * entered under a text name, the one a template uses to ask for them, while windows are entered by
 * their type with the path of their prefab. Parts that come in sets, the physics components and
 * the screens, are added by their own functions called from here. PomeladeMain runs it once during
 * start-up, before the runtime and the first scene object are made.
 */
#include "game/core/GameComponents.h"

#include <typeinfo>

#include "engine/audio/AudioSource.h"
#include "engine/io/ComponentRegistry.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/ads/Panel_NoADTip.h"
#include "game/ads/Panel_RewardBreak.h"
#include "game/audio/SoundManager.h"
#include "game/core/AppInit.h"
#include "game/core/CoroutineController.h"
#include "game/data/ConfigController.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PageIndicator.h"
#include "game/leaderboard/RankText.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/localization/LocalizationText.h"
#include "game/play/BubbleAnimation.h"
#include "game/play/GuideWM.h"
#include "game/play/Panel_Guide.h"
#include "game/play/Knife.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Tra_pause.h"
#include "game/play/Watermelon.h"
#include "game/resources/ResourceManager.h"
#include "game/services/EmailManager.h"
#include "game/services/NativeShareMgr.h"
#include "game/services/ScreenShot.h"
#include "game/services/ShareScript.h"
#include "game/ui/UIAdaptor.h"
#include "game/ui/UIEventListener.h"
#include "game/ui/UIManager.h"
#include "game/ui/leaderboard/GRadioButton.h"
#include "game/ui/leaderboard/Rank_MainRank.h"
#include "game/ui/screens/Screens.h"
#include "game/util/SceneUtility.h"

// A new component needs its header included above and a line here. The same holds for a window,
// since typeid and the path constant both need the complete class.
void RegisterGameComponents() {
    using eng::ComponentRegistry;
    // Nothing ties the text to the template argument. If a class is renamed, either keep its old
    // text or change the templates that use it.
    ComponentRegistry::Register<AppInit>("AppInit");
    ComponentRegistry::Register<ConfigController>("ConfigController");
    ComponentRegistry::Register<CoroutineController>("CoroutineController");
    ComponentRegistry::Register<GlobalDataManager>("GlobalDataManager");
    ComponentRegistry::Register<LocalizationText>("LocalizationText");
    ComponentRegistry::Register<ResourceManager>("ResourceManager");
    ComponentRegistry::Register<SceneUtility>("SceneUtility");
    // The engine's class goes in without its namespace, so the name to use in a template is plain
    // "AudioSource".
    ComponentRegistry::Register<eng::AudioSource>("AudioSource");
    ComponentRegistry::Register<SoundManager>("SoundManager");
    ComponentRegistry::Register<UIManager>("UIManager");
    ComponentRegistry::Register<UIAdaptor>("UIAdaptor");
    ComponentRegistry::Register<UIEventListener>("UIEventListener");
    // The fruit template is built of bodies and colliders.
    eng::RegisterPhysicsComponents();
    ComponentRegistry::Register<Watermelon>("Watermelon");
    // The main game window's parts.
    ComponentRegistry::Register<Cloud>("Cloud");
    ComponentRegistry::Register<Input_Button_Fire>("Input_Button_Fire");
    ComponentRegistry::Register<FloatingJoystick_Watermelon>("FloatingJoystick_Watermelon");
    ComponentRegistry::Register<Lose>("Lose");
    // The spelling is part of the key: it matches the class name letter for letter, and correcting
    // only the text would break the lookup for templates that use it.
    ComponentRegistry::Register<GSwitchButon>("GSwitchButon");
    ComponentRegistry::Register<Tra_pause>("Tra_pause");
    ComponentRegistry::Register<BubbleAnimation>("BubbleAnimation");
    // The path is read from the window class itself, so a moved prefab is changed there and not
    // here.
    UIResPathAttribute::Register(typeid(Panel_MainGame), Panel_MainGame::kPrefabPath);
    // The board carousel of the lose window and of the main game window's strip.
    ComponentRegistry::Register<RankText>("RankText");
    ComponentRegistry::Register<PageIndicator>("PageIndicator");
    ComponentRegistry::Register<Rank_DragModel>("Rank_DragModel");
    // The leaderboard window's tabs and body.
    ComponentRegistry::Register<GRadioButton>("GRadioButton");
    ComponentRegistry::Register<GRadioButtonLoader>("GRadioButtonLoader");
    ComponentRegistry::Register<Rank_MainRank>("Rank_MainRank");
    // The first-game demonstration, and the sharing, mail and screenshot parts.
    ComponentRegistry::Register<GuideWM>("GuideWM");
    UIResPathAttribute::Register(typeid(Panel_Guide), Panel_Guide::kPrefabPath);
    ComponentRegistry::Register<NativeShareMgr>("NativeShareMgr");
    ComponentRegistry::Register<ShareScript>("ShareScript");
    ComponentRegistry::Register<EmailManager>("EmailManager");
    ComponentRegistry::Register<ScreenShot>("ScreenShot");
    // The welcome screen opens at start-up.
    RegisterScreens();
    ComponentRegistry::Register<Knife>("Knife");
    // These two windows, like Panel_MainGame and Panel_Guide above, get a prefab path but no
    // component name from the lines of this function.
    UIResPathAttribute::Register(typeid(Panel_NoADTip), Panel_NoADTip::kPrefabPath);
    UIResPathAttribute::Register(typeid(Panel_RewardBreak), Panel_RewardBreak::kPrefabPath);
}
