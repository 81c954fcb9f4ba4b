/*
 * Holds one process-wide set of physics settings (layer names, a collision matrix with one 32-bit
 * row per layer, and the trigger flag for ray casts) and forwards ray casts, syncs and gravity to
 * the current world. The individual setters go through Changing(), which arranges a reset at
 * shutdown; getters read S() directly. A change to the matrix raises a version number, which each
 * bridge compares during its sync to decide whether its colliders need filtering again.
 * LoadSettings applies layer names before ignored pairs, so a pair may use a name given in the
 * same file.
 */
#include "engine/physics/Physics2D.h"

#include <array>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/physics/PhysicsBridge.h"

namespace eng {
namespace {

constexpr const char* kTag = "Physics";

struct Settings {
    std::array<std::string, kLayerCount> names;
    std::array<uint32_t, kLayerCount> matrix;  ///< bit j of row i: layers i and j collide
    // Counts up on each change and also in Reset, so a world that remembers an earlier number
    // notices that the rows may differ.
    uint32_t matrixVersion = 1;
    bool hitTriggers = true;
    // True while the shutdown callback is registered; keeps Changing() from adding another one per
    // call.
    bool resetHooked = false;
    // Names GetMask has already warned about. insert().second is true just the first time, which
    // limits the log to one line per name until the next Reset.
    std::set<std::string> unknownReported;

    Settings() { Reset(); }
    void Reset() {
        names = {};
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
        matrix.fill(kAllLayers);
        ++matrixVersion;
        hitTriggers = true;
        unknownReported.clear();
    }
};

Settings& S() {
    static Settings s;
    return s;
}

/// Settings are per run: the runtime's shutdown puts them back, so tests start clean.
Settings& Changing() {
    Settings& s = S();
    if (!s.resetHooked) {
        s.resetHooked = true;
        Lifetime::AtShutdown([] {
            // The flag is cleared along with the settings, so the first change of a later run
            // registers the callback again.
            S().Reset();
            S().resetHooked = false;
        });
    }
    return s;
}

bool ValidLayer(int layer, const char* what) {
    if (layer >= 0 && layer < kLayerCount) return true;
    Log::Warning(kTag, StrFormat("{0}: layer {1} is not a layer number (0 to 31); ignored", what, layer));
    return false;
}

/// A layer given as a number or a name in a settings file; -1 (logged) otherwise.
int LayerFromJson(const nlohmann::json& v, std::string_view file) {
    if (v.is_number_integer()) {
        const int layer = v.get<int>();
        if (layer >= 0 && layer < kLayerCount) return layer;
    } else if (v.is_string()) {
        const int layer = LayerMask::NameToLayer(v.get<std::string>());
        if (layer >= 0) return layer;
    }
    Log::Warning(kTag, StrFormat("{0}: {1} is not a layer; entry skipped", file, v.dump()));
    return -1;
}

}  // namespace

namespace physics_detail {
uint32_t CollisionRow(int layer) { return S().matrix[static_cast<size_t>(SafeLayer(layer))]; }
uint32_t MatrixVersion() { return S().matrixVersion; }
}  // namespace physics_detail

// --- layers ----------------------------------------------------------------------------------

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this test an empty name would match the first
    // of them, layer 3 by default.
    if (name.empty()) return -1;
    const auto& names = S().names;
    // Names need not be unique: the lowest layer number with the name wins.
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return S().names[static_cast<size_t>(layer)];
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer >= 0) {
            // "Default" (0) and "UI" (5) give 1 | 32 = 33.
            mask |= 1u << layer;
        } else if (S().unknownReported.insert(std::string(name)).second) {
            Log::Warning(kTag, StrFormat("no layer is named \"{0}\"; left out of the mask", name));
        }
    }
    return mask;
}

void LayerMask::SetLayerName(int layer, std::string_view name) {
    if (!ValidLayer(layer, "SetLayerName")) return;
    Changing().names[static_cast<size_t>(layer)] = std::string(name);
}

// --- collision matrix ------------------------------------------------------------------------

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a, "IgnoreLayerCollision") || !ValidLayer(b, "IgnoreLayerCollision")) return;
    Settings& s = Changing();
    const uint32_t rowA = s.matrix[static_cast<size_t>(a)], rowB = s.matrix[static_cast<size_t>(b)];
    if (ignore) {
        // Both rows are written to keep the matrix symmetric, because the contact filter reads one
        // row per pair. Ignoring 9 and 10 clears bit 10 of row 9 and bit 9 of row 10; with a == b
        // the layer stops colliding with itself.
        s.matrix[static_cast<size_t>(a)] &= ~(1u << b);
        s.matrix[static_cast<size_t>(b)] &= ~(1u << a);
    } else {
        s.matrix[static_cast<size_t>(a)] |= 1u << b;
        s.matrix[static_cast<size_t>(b)] |= 1u << a;
    }
    // Repeating a setting that already holds leaves the version alone, which spares the worlds a
    // refilter of all their colliders.
    if (rowA != s.matrix[static_cast<size_t>(a)] || rowB != s.matrix[static_cast<size_t>(b)]) ++s.matrixVersion;
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
    // A bad number counts as "not ignored", while GetLayerCollisionMask answers 0 for it,
    // "collides with nothing".
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return !((S().matrix[static_cast<size_t>(a)] >> b) & 1u);
}

uint32_t Physics2D::GetLayerCollisionMask(int layer) {
    if (layer < 0 || layer >= kLayerCount) return 0;
    return S().matrix[static_cast<size_t>(layer)];
}

void Physics2D::SetQueriesHitTriggers(bool hit) { Changing().hitTriggers = hit; }
bool Physics2D::queriesHitTriggers() { return S().hitTriggers; }

void Physics2D::ResetSettings() { S().Reset(); }

bool Physics2D::LoadSettings(std::string_view resourcePath) {
    const auto file = Resources::Resolve(resourcePath, {".json"});
    std::string text;
    if (file.empty() || !Resources::ReadFile(file, text)) {
        Log::Error(kTag, StrFormat("physics settings \"{0}\": {1}; nothing changed", resourcePath,
                                   Resources::Describe(resourcePath, ".json")));
        return false;
    }
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw; the
    // next test catches it before anything has been changed.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Error(kTag, StrFormat("physics settings \"{0}\" are not a JSON object; nothing changed", resourcePath));
        return false;
    }
    if (auto layers = root.find("layers"); layers != root.end()) {
        if (!layers->is_object()) {
            Log::Warning(kTag, StrFormat("{0}: \"layers\" must map numbers to names; skipped", resourcePath));
        } else {
            for (const auto& [key, value] : layers->items()) {
                char* end = nullptr;
                const long layer = std::strtol(key.c_str(), &end, 10);
                // The whole key has to be a number: "9x" leaves end at the x and is refused. The
                // empty key needs its own test, since strtol then leaves end on the terminator.
                if (key.empty() || *end != '\0' || layer < 0 || layer >= kLayerCount || !value.is_string()) {
                    Log::Warning(kTag, StrFormat("{0}: layer entry \"{1}\": {2} skipped (a number 0..31 and a name)",
                                                 resourcePath, key, value.dump()));
                    continue;
                }
                LayerMask::SetLayerName(static_cast<int>(layer), value.get<std::string>());
            }
        }
    }
    if (auto ignore = root.find("ignore"); ignore != root.end()) {
        if (!ignore->is_array()) {
            Log::Warning(kTag, StrFormat("{0}: \"ignore\" must be a list of layer pairs; skipped", resourcePath));
        } else {
            for (const auto& pair : *ignore) {
                if (!pair.is_array() || pair.size() != 2) {
                    Log::Warning(kTag, StrFormat("{0}: {1} is not a pair of layers; skipped", resourcePath, pair.dump()));
                    continue;
                }
                // Both entries are looked up before either is tested, so a pair with two bad
                // layers logs both.
                const int a = LayerFromJson(pair[0], resourcePath), b = LayerFromJson(pair[1], resourcePath);
                // Loading adds ignored pairs to those already set; it does not make any layers
                // collide again.
                if (a >= 0 && b >= 0) IgnoreLayerCollision(a, b, true);
            }
        }
    }
    return true;
}

// --- queries on the current world --------------------------------------------------------------

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return {};
    return world->Bridge().Raycast(origin, direction, distance, layerMask);
}

void Physics2D::SyncTransforms() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->SyncTransforms();
}

Vec2 Physics2D::gravity() {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world ? world->gravity() : Vec2{};
}

void Physics2D::SetGravity(Vec2 g) {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->SetGravity(g);
}

}  // namespace eng
