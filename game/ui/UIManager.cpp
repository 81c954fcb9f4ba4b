/*
 * Finds or builds the UI root at start-up, keeps one parent node per window layer beneath the root
 * canvas, and supplies the loading and timing hooks of the window base class. OnInit has to
 * succeed first: it settles the root, then its canvas, then the layer table, and only after that
 * handles windows already in the scene. Layer nodes are made on first request and held by handles
 * in the table. Update then passes the back key to the top window and turns a pending notice into
 * a short-lived note above the windows.
 */
#include "game/ui/UIManager.h"

#include <algorithm>

#include "engine/core/Lifetime.h"
#include "engine/io/Template.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerPrefs.h"
#include "game/localization/LocalizationMgr.h"
#include "game/resources/ResourceManager.h"
#include "game/util/SceneUtility.h"

// Either failure returns early, with m_Ready still false and the reason in setupError.
void UIManager::OnInit() {
    gameObject().MarkDontDestroyOnLoad();
    // The string is static, so the text of an earlier manager's failure would otherwise outlast a
    // good set-up.
    setupError.clear();
    // The click guard is process-wide; a new run starts with it open.
    eng::Lifetime::AtShutdown([] { BaseWindow::touchQuick = false; });
    eng::Scene& scene = gameObject().scene();

    // 1. The UI root: a scene object named "UI Root", else the parent of the first root canvas,
    //    else a fresh copy of the root template.
    if (!uiRootTrans) {
        if (eng::GameObject* named = scene.Find("UI Root")) uiRootTrans = named;
    }
    if (!uiRootTrans) {
        const auto& excluded = UIResourceDefine::excludeTagsForUIRoot;
        for (eng::GameObject* top : scene.RootObjects()) {
            for (eng::Canvas* c : window_widgets::CanvasesUnder(top, false)) {
                eng::GameObject* owner = window_widgets::ObjectOf(c);
                if (!window_widgets::IsRootCanvas(c)) continue;
                if (std::find(excluded.begin(), excluded.end(), owner->tag()) != excluded.end()) continue;
                // The root is the canvas's parent, because the canvas is looked for below among
                // the root's children. A canvas without a parent gives no root, and the search
                // goes on with the next top object.
                if (owner->GetParent()) uiRootTrans = owner->GetParent();
                break;
            }
            if (uiRootTrans) break;
        }
    }
    if (!uiRootTrans) {
        if (auto prefab = LoadPrefab(UIResourceDefine::uiRootPrefabPath)) {
            if (eng::GameObject* root = eng::Instantiate(*prefab, nullptr)) {
                root->SetName("UI Root");
                uiRootTrans = root;
            }
        }
    }
    eng::GameObject* root = uiRootTrans.Get();
    if (!root) {
        setupError = "UIManager : Can not find UIRoot!";
        eng::Log::Info("UIManager", setupError);  // start-up stops on it
        return;
    }
    // The first direct child with a canvas wins; one on the root itself or deeper down does not
    // count.
    for (eng::GameObject* child : root->Children()) {
        if (eng::Canvas* c = window_widgets::CanvasOn(child)) {
            m_uiRootCanvas = c;
            break;
        }
    }
    if (!m_uiRootCanvas) {
        setupError = "UIManager : Can not find Canvas Root!";
        eng::Log::Info("UIManager", setupError);  // start-up stops on it
        return;
    }

    // 2. The interface camera, if the root has one.
    if (eng::GameObject* cam = root->Find("UICamera")) m_uiCamera = cam;

    // 3. The layer table.
    for (UIWindowType type : kAllWindowTypes) m_WindowRootDic[type] = WindowRootInfo{{}, static_cast<int>(type)};

    // 4. Windows that already sit under the root.
    AdoptExistingWindows();

    // 5. The root lives as long as the manager.
    root->MarkDontDestroyOnLoad();
    m_Ready = true;

    // The size source may be called after the canvas is gone, so it captures a handle instead of a
    // pointer and then answers with a fixed 750 by 1334.
    eng::Handle<eng::GameObject> rootCanvasObject(window_widgets::ObjectOf(m_uiRootCanvas));
    SceneUtility::SetRootCanvasSizeSource([rootCanvasObject]() -> eng::Vec2 {
        if (eng::GameObject* go = rootCanvasObject.Get()) return go->transform().rect().Size();
        return {750, 1334};
    });
}

void UIManager::AdoptExistingWindows() {
    eng::GameObject* root = uiRootTrans.Get();
    // Inactive windows are registered too, but show properties go only to those active in the
    // hierarchy.
    for (BaseWindow* window : root->GetComponentsInChildren<BaseWindow>(true)) {
        BeginInitWindow(window);
        EndInitWindow(window, true);
        if (window->gameObject().activeInHierarchy()) ApplyShowProperties(window);
    }
}

eng::GameObject* UIManager::Root() const { return m_uiRootCanvas ? window_widgets::ObjectOf(m_uiRootCanvas) : nullptr; }

// Creates the layer's node when its handle is empty, on first use or after the node was destroyed.
// The result is null for a layer outside the table or when there is no root canvas, so callers
// have to check it.
eng::GameObject* UIManager::GetTargetWindowRoot(UIWindowType windowType) {
    auto it = m_WindowRootDic.find(windowType);
    if (it == m_WindowRootDic.end()) return nullptr;
    if (eng::GameObject* node = it->second.root.Get()) return node;
    eng::GameObject* canvas = Root();
    if (!canvas) return nullptr;
    eng::GameObject* node = canvas->scene().CreateGameObject(std::string(UIWindowTypeName(windowType)) + "Root", canvas);
    node->SetLayer(canvas->layer());
    node->transform().ResetLocal();
    node->transform().StretchToParent();
    it->second.root = node;
    return node;
}

// The table takes its start depths from the enum values, so Popup gives 300; a layer that is not
// in the table, as before set-up, gives 1.
int UIManager::GetTargetWindowBaseDepth(UIWindowType windowType) {
    auto it = m_WindowRootDic.find(windowType);
    return it == m_WindowRootDic.end() ? 1 : it->second.startDepth;
}

std::shared_ptr<eng::Template> UIManager::LoadPrefab(const std::string& path) {
    return ResourceManager::Instance().Load<eng::Template>(path);
}

namespace {
// The parameters are taken by value because the coroutine's frame must keep the action after the
// caller has returned. A negative delay counts as 0.
eng::Routine Delayed(float delay, std::function<void()> action) {
    co_await eng::WaitForSeconds(delay < 0 ? 0 : delay);
    action();
}
eng::Routine NextFrameThen(std::function<void()> action) {
    co_await eng::NextFrame();
    action();
}
}  // namespace

void UIManager::ShowDelayed(float delay, std::function<void()> action) {
    eng::StartCoroutine(this, Delayed(delay, std::move(action)));
}

// Only the id is kept until the next frame, so no window pointer can go stale in between.
void UIManager::DestroyNextFrame(WindowId id) {
    eng::StartCoroutine(this, NextFrameThen([this, id] { Base_DestroyWindow(id); }));
}

void UIManager::Update() {
    // The back key goes to the top window only.
    if (BaseWindow* top = Base_GetCurrentTopWindow()) top->InputKeyUpdate();
    if (std::string notice = PlayerPrefs::TakeNotice(); !notice.empty()) ShowNote(notice);
}

// A line across the top of the screen over every window, for a few seconds of real time.
void UIManager::ShowNote(const std::string& key) {
    eng::GameObject* layer = GetTargetWindowRoot(UIWindowType::Top2);
    if (!layer) return;
    eng::GameObject* note = layer->scene().CreateGameObject("tra_note", layer);
    note->SetLayer(layer->layer());
    note->transform().ResetLocal();
    // Both anchors lie on the layer's top edge, so the width follows the layer: 40 units less, 20
    // at each side with the centred pivot. The height is 120, and the top edge sits 40 units below
    // the screen's.
    note->transform().SetAnchorMin({0, 1});
    note->transform().SetAnchorMax({1, 1});
    note->transform().SetPivot({0.5f, 1});
    note->transform().SetSizeDelta({-40, 120});
    note->transform().SetAnchoredPosition({0, -40});
    // Its own canvas, drawn over every window (their canvases sort from the layers' base orders).
    auto* canvas = note->AddComponent<eng::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingLayerName = eng::SortingLayers::Names().back();  // popups sit on "pop"
    // With Top2 at 800 this gives 1800.
    canvas->sortingOrder = GetTargetWindowBaseDepth(UIWindowType::Top2) + 1000;
    auto* back = note->AddComponent<eng::Image>();
    back->color = eng::Color{0, 0, 0, 0.7f};
    // Neither the band nor its text catches touches, so the windows beneath stay usable while the
    // note shows.
    back->raycastTarget = false;
    eng::GameObject* label = layer->scene().CreateGameObject("txt_note", note);
    label->SetLayer(layer->layer());
    label->transform().ResetLocal();
    label->transform().StretchToParent(16, 8, 16, 8);
    auto* text = label->AddComponent<eng::Text>();
    // A key without a translation is shown as it is.
    text->text = LocalizationMgr::GetString(key).value_or(key);
    text->alignment = eng::TextAnchor::MiddleCenter;
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 16;
    text->resizeTextMaxSize = 32;
    text->raycastTarget = false;
    // The lambda object dies at the end of this statement while its coroutine runs on, so the
    // handle is passed as a parameter, which the coroutine's frame copies; a capture would dangle.
    // Real time lets the note go away even while game time is stopped.
    eng::StartCoroutine(back, [](eng::Handle<eng::GameObject> shown) -> eng::Routine {
        co_await eng::WaitForSecondsRealtime(4.0f);
        if (eng::GameObject* go = shown.Get()) eng::Destroy(go);
    }(eng::Handle<eng::GameObject>(note)));
}
