#pragma once
// The window manager: the UI root, the layer nodes, and the windows of the game.
#include <map>
#include <memory>
#include <string>

#include "game/ui/BaseUIManager.h"

namespace eng {
class Canvas;
}

class UIManager : public BaseUIManager<UIManager> {
public:
    eng::Handle<eng::GameObject> uiRootTrans;
    eng::Canvas* m_uiRootCanvas = nullptr;
    eng::Handle<eng::GameObject> m_uiCamera;
    std::map<UIWindowType, WindowRootInfo> m_WindowRootDic;

    /// The root canvas's object, or nullptr.
    [[nodiscard]] eng::GameObject* Root() const;
    [[nodiscard]] eng::GameObject* uiCamera() const { return m_uiCamera.Get(); }
    /// False after a set-up that found no UI root or no root canvas (start-up stops then).
    [[nodiscard]] bool IsReady() const { return m_Ready; }

    /// The set-up error of the last manager built ("UIManager : Can not find UIRoot!"), or empty.
    static inline std::string setupError;

    eng::GameObject* GetTargetWindowRoot(UIWindowType windowType) override;
    int GetTargetWindowBaseDepth(UIWindowType windowType) override;
    /// A line across the top of the screen over every window for a few seconds of real time: the
    /// text of `key` (the storage notices).
    void ShowNote(const std::string& key);

protected:
    void OnInit() override;
    void Update() override;
    std::shared_ptr<eng::Template> LoadPrefab(const std::string& path) override;
    void ShowDelayed(float delay, std::function<void()> action) override;
    void DestroyNextFrame(WindowId id) override;

private:
    void AdoptExistingWindows();
    bool m_Ready = false;
};
