#include "game/core/AppInit.h"

#include <utility>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/io/Template.h"
#include "engine/render/Fonts.h"
#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/data/ConfigController.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/leaderboard/RankManager.h"
#include "game/services/AnalyticsSDKManager.h"
#include "game/services/WatermelonEvent.h"
#include "game/platform/GooglePluginMgr.h"
#include "game/resources/ResourceManager.h"
#include "game/ui/PadFocus.h"
#include "game/ui/UIManager.h"

void AppInit::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    targetFrameRate = props.value("targetFrameRate", targetFrameRate);
}

void AppInit::Start() {
    // A game controller reaches every window's buttons.
    if (!gameObject().GetComponent<PadFocus>()) gameObject().AddComponent<PadFocus>();
    eng::StartCoroutine(this, StartupRoutine());
}

eng::Routine AppInit::StartupRoutine() {
    // 1. Release runs write nothing; `--log` keeps the lines for development.
    eng::Log::SetEnabled(keepLogOn);

    // 2. The platform games service: its answer comes later, so nothing waits for it.
    GooglePluginMgr::Instance().Login();

    // 3. The fruit sizes and the rank styles; without the size table no fruit can be sized.
    {
        eng::Routine load = ConfigController::Instance().Load();
        co_await load;
    }
    if (!ConfigController::Instance().IsSizeTableReady()) {
        Stop(ConfigController::Instance().SizeTableError());
        co_return;
    }

    // 4. Settings, progress and the data table file (levels and texts).
    GlobalDataManager::Instance().Init();
    if (const TableLoadResult& table = ExcelDataMgr::Instance().LoadResult(); table.IsFatal()) {
        // The reader's message alone ("Out of struct bound") does not say which file.
        const std::string file = ExcelDataMgr::ConfigPath().string();
        Stop(table.message.find(file) == std::string::npos ? file + ": " + table.message : table.message);
        co_return;
    }
    // Analytics starts right after the video manager.
    AnalyticsSDKManager::Instance();

    // 5. The world boards (the manager's first act fetches them) and the personal lists.
    RankManager::Instance().Init();
    PlayerDataManager::Instance().Init();

    // 6. The app is up: the activation event (held until the analytics service is ready).
    WatermelonEvent::ActivateApp();

    // 7. The frame rate the game is tuned for.
    eng::Time::SetTargetFrameRate(targetFrameRate);

    // 8. Music as the player left it; this first use creates the sound manager.
    if (GlobalDataManager::Instance().bgMusic()) {
        SoundManager::Instance().PlayBGM(SoundDefine::bgm_Game, 1.0f);
        SoundManager::Instance().SetBGMVolume(0.7f);
    } else {
        SoundManager::Instance().StopBGM(true);
    }

    // 9. Effects as the player left them.
    if (GlobalDataManager::Instance().effectMusic()) SoundManager::Instance().EnableSound();
    else SoundManager::Instance().DisableSound();

    // 10. The window manager builds the interface root; the welcome window opens on it.
    UIManager& ui = UIManager::Instance();
    if (!ui.IsReady()) {
        Stop(UIManager::setupError);
        co_return;
    }
    OpenFirstWindow(ui);
    if (!m_Failed) eng::StartCoroutine(this, CheckResources());
    m_Done = true;
}

void AppInit::Stop(const std::string& message) {
    // The log is off by now, yet a start-up that cannot go on must say why.
    if (!message.empty()) std::fprintf(stderr, "pomelade: %s\n", message.c_str());
    if (eng::Runtime* runtime = eng::Runtime::Current()) runtime->RequestQuit(1);
    m_Failed = true;
}

eng::Routine AppInit::CheckResources() {
    co_await eng::NextFrame();  // the first window first
    (void)eng::Fonts::PrimaryFontFile();  // none at all: one line saying texts are not drawn
    // Only the syntax, which is quick: a file that fails it is loaded, so its loader says what
    // is wrong in the very line it says again (once only, then) when the window is opened.
    const std::filesystem::path folder = eng::Resources::Root() / "UIPrefabs";
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".json" || !it->is_regular_file(ec)) continue;
        std::string text;
        if (eng::Resources::ReadFile(it->path(), text) && nlohmann::json::accept(text)) continue;
        const std::string path = it->path().lexically_relative(eng::Resources::Root()).replace_extension().generic_string();
        (void)ResourceManager::Instance().Load<eng::Template>(path);
    }
}

void AppInit::OpenFirstWindow(UIManager& ui) {
    if (firstWindow) {
        firstWindowError.clear();
        firstWindowFailed = false;
        firstWindow(ui);
        if (!firstWindowError.empty() || std::exchange(firstWindowFailed, false)) Stop(std::exchange(firstWindowError, {}));
        return;
    }
    eng::Log::Info("AppInit", "no welcome window yet: start-up ends with the interface root");
}
