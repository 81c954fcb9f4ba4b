/*
 * Holds RGBA pictures that come from PNG files or from code, and can drop their bytes and bring
 * them back on demand. File loads meet in ReadPng, which first claims a decode begun by Prefetch
 * and otherwise decodes on the calling thread. Each texture remembers its way back, a source file
 * or a remake function; ReleasePixels relies on it and Pixels follows it. The map of pending
 * decodes is shared by all threads under its own mutex.
 */
#include "engine/render/Texture.h"

#include <future>
#include <map>
#include <mutex>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/render/PngFile.h"

namespace eng {
namespace {
// Keeps a texture's byte count well inside int and size_t on every platform.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

bool ValidSize(int width, int height, size_t bytes, std::string& error) {
    // Multiplied as int64_t, since 65536 x 65536 would overflow an int. Passing this bounds the
    // byte count below at 2^30, so its size_t product cannot wrap even at 32 bits.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) {
        error = StrFormat("bad texture size {0}x{1}", width, height);
        return false;
    }
    if (bytes != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = StrFormat("{0} bytes of pixels for a {1}x{2} texture (need {3})", bytes, width, height,
                          static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        return false;
    }
    return true;
}
}  // namespace

std::shared_ptr<Texture> Texture::LoadResource(std::string_view resourcePath) {
    const std::filesystem::path file = Resources::Resolve(resourcePath, {".png"});
    if (file.empty()) {
        Log::Error("Texture", StrFormat("texture {0}: {1}", resourcePath, Resources::Describe(resourcePath, ".png")));
        return nullptr;
    }
    return FromFile(file);
}

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file) {
    std::string error;
    auto texture = ReadPng(file, error);
    if (!texture) Log::Error("Texture", StrFormat("texture {0}: {1}", file.string(), error));
    return texture;
}

namespace {
struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string error;
};

// Decodes started by Prefetch, by file, until ReadPng claims them.
struct Prefetched {
    std::mutex mutex;
    std::map<std::string, std::future<Decoded>> pending;
    bool hooked = false;
};
Prefetched& Pending() {
    static Prefetched p;
    return p;
}

// One spelling per file, however the caller reached it (relative root, "a/../b").
std::string Key(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

std::future<Decoded> Claim(const std::filesystem::path& file) {
    Prefetched& p = Pending();
    std::lock_guard lock(p.mutex);
    if (p.pending.empty()) return {};
    auto it = p.pending.find(Key(file));
    if (it == p.pending.end()) return {};
    // Moved out before the erase: destroying a std::async future that still owns its result waits
    // for the thread, here with the mutex held. Each result is claimed once; a second read of the
    // file decodes again.
    std::future<Decoded> f = std::move(it->second);
    p.pending.erase(it);
    return f;
}
}  // namespace

void Texture::Prefetch(const std::vector<std::filesystem::path>& files) {
#ifdef __EMSCRIPTEN__
    // No threads in the browser: each picture is decoded when it is first drawn.
    (void)files;
    return;
#endif
    Prefetched& p = Pending();
    std::lock_guard lock(p.mutex);
    if (!p.hooked) {
        p.hooked = true;
        // Waits for decodes still running (a future from std::async joins its thread).
        Lifetime::AtShutdown([] {
            // Declared outside the locked block, so the futures are destroyed, and their threads
            // waited for, after the mutex is free.
            std::map<std::string, std::future<Decoded>> left;
            {
                std::lock_guard l(Pending().mutex);
                left.swap(Pending().pending);
                Pending().hooked = false;
            }
        });
    }
    for (const auto& file : files) {
        const std::string key = Key(file);
        // A file listed twice or still pending keeps its first decode. Without this test a second
        // thread would start, and dropping its future would block until it ended.
        if (p.pending.count(key)) continue;
        // The path is captured by copy because the thread can outlive the caller's list.
        // launch::async forces a thread; the default policy could put the work off until get().
        p.pending.emplace(key, std::async(std::launch::async, [file] {
                              Decoded d;
                              d.ok = png::Read(file, kMaxPixels, d.width, d.height, d.rgba, d.error);
                              return d;
                          }));
    }
}

std::shared_ptr<Texture> Texture::ReadPng(const std::filesystem::path& file, std::string& error) {
    // Decoded straight into the texture's bytes: no intermediate surface, no conversion pass.
    auto texture = std::make_shared<Texture>();
    if (std::future<Decoded> early = Claim(file); early.valid()) {
        Decoded d = early.get();
        if (!d.ok) {
            error = d.error;
            return nullptr;
        }
        texture->m_Width = d.width;
        texture->m_Height = d.height;
        texture->m_Pixels = std::move(d.rgba);
        // Marks the pixels as the file's, which lets ReleasePixels drop them and Pixels read them
        // again.
        texture->m_Source = file;
        return texture;
    }
    if (!png::Read(file, kMaxPixels, texture->m_Width, texture->m_Height, texture->m_Pixels, error)) return nullptr;
    texture->m_Source = file;
    return texture;
}

// A remake function takes precedence over the source file. The released flag is cleared before the
// attempt, so a failure is logged once and later calls return the empty vector. The reference is
// to the member itself: ReleasePixels and SetPixels change what its holder sees.
const std::vector<uint8_t>& Texture::Pixels() const {
    if (m_Released && m_Remake) {
        m_Released = false;
        if (!m_Remake(m_Pixels) || m_Pixels.size() != static_cast<size_t>(m_Width) * m_Height * 4) {
            Log::Error("Texture", StrFormat("texture {0}: its pixels could not be made again", m_ResourcePath));
            m_Pixels.clear();
        }
    } else if (m_Released) {
        m_Released = false;
        int w = 0, h = 0;
        std::string error;
        if (!png::Read(m_Source, kMaxPixels, w, h, m_Pixels, error) || w != m_Width || h != m_Height) {
            // No reason from the reader means the file was read but its size has changed; such
            // pixels would not fit the width and height already handed out.
            if (error.empty()) error = StrFormat("the file is now {0}x{1}", w, h);
            Log::Error("Texture", StrFormat("texture {0}: cannot read {1} again: {2}", m_ResourcePath, m_Source.string(), error));
            m_Pixels.clear();
        }
    }
    return m_Pixels;
}

void Texture::SetRemake(std::function<bool(std::vector<uint8_t>& rgba)> remake) { m_Remake = std::move(remake); }

bool Texture::ReleasePixels() {
    if ((m_Source.empty() && !m_Remake) || m_Released) return false;
    // Assigning a new vector frees the memory, where clear() would keep the capacity.
    m_Pixels = std::vector<uint8_t>();
    m_Released = true;
    return true;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
    auto texture = std::make_shared<Texture>();
    if (!texture->SetPixels(width, height, std::move(rgba))) return nullptr;
    // SetPixels has just raised the initial 1 to 2; a new texture starts at 1 like one read from a
    // file.
    texture->m_Revision = 1;
    return texture;
}

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    std::string error;
    // Checked before any member changes, so a refused call leaves the old picture whole.
    if (!ValidSize(width, height, rgba.size(), error)) {
        Log::Error("Texture", StrFormat("texture {0}: {1}", m_ResourcePath.empty() ? "(pixels)" : m_ResourcePath, error));
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Pixels = std::move(rgba);
    // If the source or the remake function stayed, a release would later bring back the old
    // picture. Call SetRemake after SetPixels, not before.
    m_Source.clear();  // no longer what the file holds
    m_Remake = nullptr;
    m_Released = false;
    ++m_Revision;
    return true;
}

bool Texture::SavePng(const std::filesystem::path& file) const {
    // Pixels() comes first because it restores released bytes; m_Pixels is read directly below.
    if (Pixels().empty()) {
        Log::Error("Texture", StrFormat("cannot write {0}: the texture has no pixels", file.string()));
        return false;
    }
    std::string error;
    if (!png::Write(file, m_Width, m_Height, m_Pixels.data(), static_cast<size_t>(m_Width) * 4, error)) {
        Log::Error("Texture", StrFormat("cannot write {0}: {1}", file.string(), error));
        return false;
    }
    return true;
}

}  // namespace eng
