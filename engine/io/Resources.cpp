/*
 * Maps resource paths to files under one process-wide root folder and reads them whole into
 * strings. Resolve tests the path first, then tries the extensions in order, and signals failure
 * with an empty path. TextAsset::LoadResource runs Resolve and then ReadFile, and takes its log
 * text from Describe when nothing resolved. The root is shared without a lock, so set it before
 * any thread starts to load.
 */
#include "engine/io/Resources.h"

#include <fstream>   // Required for: std::ifstream
#include <iterator>  // Required for: std::istreambuf_iterator
#include <system_error>

#include "engine/core/Log.h"

namespace eng {
namespace {
// The function-local static is built on first use, so SetRoot also works when called during
// another file's static initialisation.
std::filesystem::path& RootStorage() {
    static std::filesystem::path root;
    return root;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) { RootStorage() = std::move(root); }

const std::filesystem::path& Resources::Root() { return RootStorage(); }

bool Resources::IsSafePath(std::string_view resourcePath) {
    if (resourcePath.empty()) return false;
    if (resourcePath.find('\0') != std::string_view::npos) return false;
    // Backslashes count as separators too, so "..\\x" cannot sneak past on any platform.
    if (resourcePath.front() == '/' || resourcePath.front() == '\\') return false;
    // Catches roots that don't begin with a separator, such as a Windows drive in "C:x".
    if (std::filesystem::path(resourcePath).has_root_path()) return false;
    size_t start = 0;
    // The bound is inclusive so an empty last component is still a valid substr: "a/" gives "a" at
    // 0, then "" at 2, and start becomes 3.
    while (start <= resourcePath.size()) {
        size_t end = resourcePath.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = resourcePath.size();
        if (resourcePath.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::filesystem::path Resources::Resolve(std::string_view resourcePath,
                                         std::initializer_list<std::string_view> extensions) {
    if (!IsSafePath(resourcePath)) return {};
    for (std::string_view ext : extensions) {
        // The extension is appended, not substituted, so "ui.main" with ".json" looks for
        // "ui.main.json".
        std::string name(resourcePath);
        name += ext;
        std::filesystem::path file = Root() / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

bool Resources::ReadFile(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // In one piece where the size is known (a character at a time costs 20 instructions a byte).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 when the stream can't report a position; the failure must be cleared before
    // it can be read character by character.
    if (size < 0) {
        in.clear();
        in.seekg(0);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    }
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    in.read(out.data(), size);
    // Trims the string to what was really read, in case the file became shorter after it was
    // measured.
    out.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

std::string Resources::Describe(std::string_view resourcePath, std::string_view extension) {
    if (!IsSafePath(resourcePath)) return "the path is empty, absolute or leaves the resource root";
    return StrFormat("no file {0}{1} under the resource root '{2}'", resourcePath, extension, Root().string());
}

std::shared_ptr<TextAsset> TextAsset::LoadResource(std::string_view resourcePath) {
    const std::filesystem::path file = Resources::Resolve(resourcePath, {".bytes", ".txt", ".json", ""});
    if (file.empty()) {
        Log::Error("Resources", StrFormat("text asset {0}: {1}", resourcePath,
                                          Resources::Describe(resourcePath, "(.bytes|.txt|.json)")));
        return nullptr;
    }
    auto asset = std::make_shared<TextAsset>();
    if (!Resources::ReadFile(file, asset->bytes)) {
        Log::Error("Resources", StrFormat("text asset {0}: cannot read {1}", resourcePath, file.string()));
        return nullptr;
    }
    return asset;
}

}  // namespace eng
