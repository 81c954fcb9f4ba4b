#pragma once
// Window layers, mask modes, window properties and the data bag handed to windows.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

/// Layer of a window; the value is also the layer's base drawing order.
enum class UIWindowType : int {
    Bottom = 2,
    Fixed = 10,
    Normal = 100,
    Normal2 = 200,
    Popup = 300,
    Popup2 = 400,
    Top = 600,
    Top2 = 800,
};

/// Every layer, in ascending order.
inline constexpr UIWindowType kAllWindowTypes[] = {UIWindowType::Bottom, UIWindowType::Fixed,  UIWindowType::Normal,
                                                   UIWindowType::Normal2, UIWindowType::Popup, UIWindowType::Popup2,
                                                   UIWindowType::Top,    UIWindowType::Top2};

const char* UIWindowTypeName(UIWindowType type);

enum class UIWindowBgMaskMode : int {
    None = 0,    ///< no mask
    Normal = 1,  ///< an invisible full-screen mask that only catches touches
    Black = 2,   ///< a black full-screen mask with opacity bgMaskAlpha
};

struct UIWindowProperty {
    UIWindowType windowType = UIWindowType::Normal;
    UIWindowBgMaskMode bgMaskMode = UIWindowBgMaskMode::None;
    float bgMaskAlpha = 0.6f;
    bool dontDestroy = false;  ///< not read by the framework
};

/// The optional bag of values handed to a window when it is shown or hidden.
class UIWindowContextData {
public:
    using Action = std::function<void()>;

    UIWindowContextData() = default;
    explicit UIWindowContextData(std::string dataName) : name(std::move(dataName)) {}
    UIWindowContextData(std::string dataName, std::any value) : name(std::move(dataName)), data(std::move(value)) {}
    UIWindowContextData(std::string dataName, std::any value, const std::map<std::string, std::any>& dataDic)
        : name(std::move(dataName)), data(std::move(value)) {
        for (const auto& [k, v] : dataDic) Add(k, v);
    }

    std::string name;
    std::any data;

    /// The value under `key`; empty for an empty key, a missing key or no map yet.
    [[nodiscard]] std::any Get(const std::string& key) const {
        if (key.empty() || !m_DicDatas) return {};
        auto it = m_DicDatas->find(key);
        return it == m_DicDatas->end() ? std::any{} : it->second;
    }
    /// Inserts or replaces; an empty key is ignored.
    void Set(const std::string& key, std::any value) {
        if (key.empty()) return;
        if (!m_DicDatas) m_DicDatas = std::make_unique<std::map<std::string, std::any>>();
        (*m_DicDatas)[key] = std::move(value);
    }
    void Add(const std::string& key, std::any value) { Set(key, std::move(value)); }
    void Remove(const std::string& key) {
        if (m_DicDatas) m_DicDatas->erase(key);
    }
    [[nodiscard]] bool ContainsKey(const std::string& key) const {
        return !key.empty() && m_DicDatas && m_DicDatas->count(key);
    }
    /// Typed read: the value as T, or nullptr when absent or of another type.
    template <class T>
    [[nodiscard]] const T* GetAs(const std::string& key) const {
        if (key.empty() || !m_DicDatas) return nullptr;
        auto it = m_DicDatas->find(key);
        return it == m_DicDatas->end() ? nullptr : std::any_cast<T>(&it->second);
    }

    void AddAction(const std::string& key, Action action) {
        if (key.empty()) return;
        if (!m_DicActions) m_DicActions = std::make_unique<std::map<std::string, Action>>();
        (*m_DicActions)[key] = std::move(action);
    }
    void RemoveAction(const std::string& key) {
        if (m_DicActions) m_DicActions->erase(key);
    }
    [[nodiscard]] bool ContainsActionKey(const std::string& key) const {
        return !key.empty() && m_DicActions && m_DicActions->count(key);
    }
    [[nodiscard]] Action GetAction(const std::string& key) const {
        if (key.empty() || !m_DicActions) return {};
        auto it = m_DicActions->find(key);
        return it == m_DicActions->end() ? Action{} : it->second;
    }

    /// The pairs of the data map, in key order (empty when there is none).
    [[nodiscard]] std::map<std::string, std::any> Entries() const { return m_DicDatas ? *m_DicDatas : std::map<std::string, std::any>{}; }

private:
    std::unique_ptr<std::map<std::string, std::any>> m_DicDatas;
    std::unique_ptr<std::map<std::string, Action>> m_DicActions;
};

/// Where each window class's template lives, and the framework's fixed settings.
class UIResourceDefine {
public:
    static inline bool usePathAttribute = true;
    static inline std::vector<std::string> excludeTagsForUIRoot;
    static constexpr const char* uiRootPrefabPath = "UIPrefabs/UI Root";
};

/// Registration of a window class's template path.
class UIResPathAttribute {
public:
    static void Register(std::type_index windowClass, std::string path);
    /// The registered path, or nullptr.
    static const std::string* Find(std::type_index windowClass);
};
