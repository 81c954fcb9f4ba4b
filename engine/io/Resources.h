#pragma once
// Resources: files under the resource root, addressed by path without extension.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

/// Base of every loaded resource. Shared by whoever holds it; Destroy() marks it unusable (a
/// cache then drops it and loads it again).
class Asset {
public:
    virtual ~Asset() = default;
    [[nodiscard]] const std::string& ResourcePath() const { return m_ResourcePath; }
    [[nodiscard]] bool IsDestroyed() const { return m_Destroyed; }
    void Destroy() { m_Destroyed = true; }
    std::string m_ResourcePath;

private:
    bool m_Destroyed = false;
};

/// Raw bytes of a resource file (".bytes", ".txt" or ".json" tried in that order, then the bare name).
class TextAsset : public Asset {
public:
    std::string bytes;
    static std::shared_ptr<TextAsset> LoadResource(std::string_view resourcePath);
};

/// Loads resources from the resource root. No cache: callers keep what they need.
class Resources {
public:
    /// The folder resource paths are relative to. Set by the app (`--assets` or beside the program)
    /// before anything loads; empty until then (paths are then relative to the working folder).
    static void SetRoot(std::filesystem::path root);
    [[nodiscard]] static const std::filesystem::path& Root();
    /// File of a resource path with one of the given extensions (".png"), tried in order; "" stands
    /// for the bare name. Empty if none exists. Paths that climb out of the root ("..") or are
    /// absolute give nothing. Never logs: the loaders say what was missing.
    [[nodiscard]] static std::filesystem::path Resolve(std::string_view resourcePath,
                                                       std::initializer_list<std::string_view> extensions);
    /// False for an empty or absolute path, or one with a ".." component ('/' and '\\' both separate).
    [[nodiscard]] static bool IsSafePath(std::string_view resourcePath);
    /// Reads a whole file (binary); false when it cannot be opened or read.
    static bool ReadFile(const std::filesystem::path& file, std::string& out);
    /// Why `resourcePath` + `extension` did not resolve, for the loaders' messages.
    [[nodiscard]] static std::string Describe(std::string_view resourcePath, std::string_view extension);
    /// Loads a resource of kind T through T::LoadResource(path); nullptr when missing or bad.
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> Load(std::string_view resourcePath) {
        if (resourcePath.empty()) return nullptr;
        auto asset = T::LoadResource(resourcePath);
        if (asset) asset->m_ResourcePath = std::string(resourcePath);
        return asset;
    }
};

}  // namespace eng
