/*
 * Runs one-shot particle bursts: Emit fills m_Particles from def, Update moves and ages them, and
 * Paint turns what is left into a single textured mesh. A burst starts through Play or through the
 * flag that Awake sets and Start consumes; m_PlayPending and m_Played keep Start from repeating an
 * earlier Play. Positions stay in local space until Paint applies ctx.toScreen. Load checks
 * template values, but def is public, so Emit and ColorAt guard against odd settings as well.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Template.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiJson.h"

namespace eng {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr int kDiscSide = 64;

// One SplitMix64 step: it advances the caller's state and returns a scrambled copy, so a zero
// state works too.
uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The effects' own sequence of burst seeds: it never touches the game's Random, and it starts
// over with every runtime, so a headless run repeats exactly.
uint64_t NextBurstSeed() {
    static std::mutex mutex;
    static uint64_t counter = 0;
    static bool hooked = false;
    std::lock_guard lock(mutex);
    if (!hooked) {
        hooked = true;
        Lifetime::AtShutdown([] {
            std::lock_guard l(mutex);
            counter = 0;
            hooked = false;
        });
    }
    uint64_t s = 0x5EED0F0F1234ull + counter++;
    return SplitMix(s);
}

// A white disc with a soft edge, for systems without a sprite. Kept for the run.
const std::shared_ptr<Texture>& SoftDisc() {
    static std::shared_ptr<Texture> disc;
    if (!disc) {
        std::vector<uint8_t> px(static_cast<size_t>(kDiscSide) * kDiscSide * 4);
        const float c = (kDiscSide - 1) * 0.5f;
        for (int y = 0; y < kDiscSide; ++y)
            for (int x = 0; x < kDiscSide; ++x) {
                const float d = std::hypot(x - c, y - c) / (kDiscSide * 0.5f);
                // Solid core, then a smooth fall to nothing at the rim.
                const float t = Clamp01((1.f - d) / 0.45f);
                // Smoothstep: full alpha up to d = 0.55, half at d = 0.775 (t = 0.5, 0.25 * 2 =
                // 0.5), nothing from d = 1 outwards, which covers the corners.
                const float a = t * t * (3 - 2 * t);
                uint8_t* p = &px[(static_cast<size_t>(y) * kDiscSide + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(std::lround(a * 255));
            }
        disc = Texture::FromPixels(kDiscSide, kDiscSide, std::move(px));
        Lifetime::AtShutdown([] { disc.reset(); });
    }
    return disc;
}

// Readers that say what was wrong: a template author should see the bad key, not a silent default.
void WarnKind(TemplateContext& ctx, const char* key, const char* want, const nlohmann::json& got) {
    ctx.Warn(StrFormat("ParticleSystem \"{0}\" must be {1}, not {2}; the default is kept", key, want, got.dump()));
}

// The result points into props and is valid only while props lives; a key holding JSON null is
// still found.
const nlohmann::json* Member(const nlohmann::json& props, const char* key) {
    if (!props.is_object()) return nullptr;
    auto it = props.find(key);
    return it == props.end() ? nullptr : &*it;
}

void ReadFloat(const nlohmann::json& props, const char* key, float& out, TemplateContext& ctx, float lo, float hi) {
    const auto* v = Member(props, key);
    if (!v) return;
    if (!v->is_number()) return WarnKind(ctx, key, "a number", *v);
    const float f = v->get<float>();
    // Negated so that NaN, which fails both comparisons, is refused as well.
    if (!(f >= lo && f <= hi))
        return ctx.Warn(StrFormat("ParticleSystem \"{0}\" = {1} is outside {2}..{3}; the default is kept", key, f, lo, hi));
    out = f;
}

void ReadRange(const nlohmann::json& props, const char* key, FloatRange& out, TemplateContext& ctx, float lo, float hi) {
    const auto* v = Member(props, key);
    if (!v) return;
    FloatRange r;
    if (v->is_number()) {
        r.min = r.max = v->get<float>();
    } else if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number()) {
        r = {(*v)[0].get<float>(), (*v)[1].get<float>()};
    } else {
        return WarnKind(ctx, key, "a number or [min, max]", *v);
    }
    // Checking the outer ends is enough once min <= max holds; [3, 1] is refused, not swapped. out
    // is written only after this, so a bad entry leaves it whole.
    if (!(r.min >= lo && r.max <= hi && r.min <= r.max))
        return ctx.Warn(StrFormat("ParticleSystem \"{0}\" = {1} must lie in {2}..{3} with min <= max; the default is kept",
                                  key, v->dump(), lo, hi));
    out = r;
}

// With k in -1..1 a channel stays in 0..1: 0.4 becomes 0.7 at k = 0.5 and 0.2 at k = -0.5. Alpha
// is left alone, so jitter does not alter the fade.
Color Brighten(Color c, float k) {
    if (k >= 0) return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
    return {c.r * (1 + k), c.g * (1 + k), c.b * (1 + k), c.a};
}
}  // namespace

ParticleSystem::ParticleSystem() { raycastTarget = false; }

// Copies settings only. Particles, generator state and both play flags start fresh, so a copy of a
// playing system holds no burst until its own Awake or a Play.
ParticleSystem::ParticleSystem(const ParticleSystem& other) : Graphic(other), def(other.def), sprite(other.sprite) {}

// Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and never
// rounds up to 1.
float ParticleSystem::Draw01() { return static_cast<float>(SplitMix(m_Rng) >> 40) / static_cast<float>(1ull << 24); }

void ParticleSystem::Awake() { m_PlayPending = def.playOnAwake && !m_Played; }

void ParticleSystem::Start() {
    // Each system of a burst starts its own part; a Play on the root before then already did.
    if (m_PlayPending) Emit();
}

void ParticleSystem::Play() {
    for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>()) ps->Emit();
    // An inactive system is left out of the walk above, but asked by name it still plays.
    if (!gameObject().activeInHierarchy()) Emit();
}

void ParticleSystem::Emit() {
    // Clearing the flag here also covers children reached by a parent's Play before their own
    // Start.
    m_PlayPending = false;
    m_Played = true;
    m_Particles.clear();
    if (def.seed != 0) {
        // Seeds through a copy, leaving def.seed as set; a nonzero seed thus gives the same draws
        // on every burst.
        uint64_t s = def.seed;
        m_Rng = SplitMix(s);
    } else {
        m_Rng = NextBurstSeed();
    }
    const int count = std::clamp(def.burstCount, 0, kMaxParticles);
    m_Particles.reserve(static_cast<size_t>(count));
    // The order of draws is part of what a seed means: moving one changes the values after it. A
    // range uses up one draw even when min equals max, so editing a range does not shift the
    // others.
    for (int i = 0; i < count; ++i) {
        Particle p;
        // sqrt spreads the start points evenly over the disc instead of bunching them in the middle.
        const float spawnAngle = Draw01() * 2 * kPi, spawnR = def.radius * std::sqrt(Draw01());
        p.position = {std::cos(spawnAngle) * spawnR, std::sin(spawnAngle) * spawnR};
        const float dir = Draw(def.angle) * kPi / 180.f;
        const float speed = Draw(def.speed);
        p.velocity = {std::cos(dir) * speed, std::sin(dir) * speed};
        // Paint divides by lifetime, so a zero set from code is lifted to a millisecond.
        p.lifetime = std::max(1e-3f, Draw(def.lifetime));
        // One draw places the particle in both size ranges: at 0.5, 18..30 gives 24 and 4..8 gives
        // 6, so a large one stays relatively large.
        const float size01 = Draw01();
        p.startSize = def.startSize.Lerp(size01);
        p.endSize = def.endSize.Lerp(size01);
        p.rotation = Draw(def.startRotation);
        p.spin = Draw(def.rotationSpeed);
        p.shade = (Draw01() * 2 - 1) * def.colorJitter;
        m_Particles.push_back(p);
    }
}

void ParticleSystem::Stop() {
    for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>()) ps->Drop();
    Drop();
}

void ParticleSystem::Drop() {
    m_PlayPending = false;
    m_Particles.clear();
}

bool ParticleSystem::isStopped() const {
    for (const ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>())
        if (ps->IsAliveSelf()) return false;
    return !IsAliveSelf();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0 || m_Particles.empty()) return;
    // Exponential decay makes the loss independent of frame length: two steps of 0.5 s keep as
    // much as one of 1 s. With drag 3 and no gravity, about 5 % of the speed is left after a
    // second.
    const float keep = def.drag > 0 ? std::exp(-def.drag * dt) : 1.f;
    for (Particle& p : m_Particles) {
        p.age += dt;
        p.velocity = (p.velocity + def.gravity * dt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    // Survivors keep their order, so overlapping particles do not swap places in the drawing, and
    // age / lifetime stays below 1 in Paint.
    std::erase_if(m_Particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

Color ParticleSystem::ColorAt(float t, float shade) const {
    const auto& g = def.gradient;
    if (g.empty()) return Color::White();
    Color c = g.front();
    if (g.size() > 1) {
        const float x = Clamp01(t) * static_cast<float>(g.size() - 1);
        // Three keys at t = 0.75 give x = 1.5, halfway between keys 1 and 2. At t = 1 x is 2, and
        // the cap keeps i at 1 so that g[i + 1] exists and the blend lands on the last key.
        const size_t i = std::min(static_cast<size_t>(x), g.size() - 2);
        c = Color::Lerp(g[i], g[i + 1], x - static_cast<float>(i));
    }
    return shade != 0 ? Brighten(c, shade) : c;
}

void ParticleSystem::Paint(const PaintContext& ctx) {
    if (m_Particles.empty()) return;
    const Color tint = DrawColor(ctx.alpha);
    if (tint.a <= 0) return;
    std::shared_ptr<Texture> texture = SoftDisc();
    Rect uv{0, 0, 1, 1};
    if (sprite && sprite->texture && sprite->texture->Width() > 0 && sprite->texture->Height() > 0) {
        texture = sprite->texture;
        const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
        uv = {sprite->pixelRect.x / tw, sprite->pixelRect.y / th, sprite->pixelRect.width / tw, sprite->pixelRect.height / th};
    }
    // Same order as corners below: lower left, lower right, upper right, upper left. The lower
    // edge takes uv.y + uv.height because v runs down the image while local y points up.
    const Vec2 uvs[4] = {{uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}};
    m_Vertices.clear();
    m_Indices.clear();
    m_Vertices.reserve(m_Particles.size() * 4);
    m_Indices.reserve(m_Particles.size() * 6);
    for (const Particle& p : m_Particles) {
        const float t = p.age / p.lifetime;
        const float size = p.startSize + (p.endSize - p.startSize) * t;
        if (size <= 0) continue;
        Color c = ColorAt(t, p.shade);
        c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
        if (c.a <= 0.002f) continue;
        // Axes of the quad: along the sprite's rotation, or along the motion when stretched.
        float half = size * 0.5f, halfLong = half;
        float rad = p.rotation * kPi / 180.f;
        if (def.stretch > 0) {
            const float speed = p.velocity.Length();
            if (speed > 1e-3f) {
                // Size 20, stretch 2 and speed 500 give halfLong = 10 * (1 + 1) = 20: the quad is
                // 40 long and still 20 wide.
                halfLong = half * (1 + def.stretch * speed / 1000.f);
                // The sprite's up axis follows the motion.
                rad = std::atan2(p.velocity.y, p.velocity.x) - kPi / 2;
            }
        }
        const Vec2 ax{std::cos(rad) * half, std::sin(rad) * half};
        const Vec2 ay{-std::sin(rad) * halfLong, std::cos(rad) * halfLong};
        const Vec2 corners[4] = {p.position - ax - ay, p.position + ax - ay, p.position + ax + ay, p.position - ax + ay};
        // Taken from the vertex count, not the particle index, because skipped particles add no
        // quad. The second quad gets 4, 5, 6 and 4, 6, 7.
        const int base = static_cast<int>(m_Vertices.size());
        for (int k = 0; k < 4; ++k) m_Vertices.push_back(DrawVertex{ctx.toScreen.Apply(corners[k]), c, uvs[k]});
        for (int k : {0, 1, 2, 0, 2, 3}) m_Indices.push_back(base + k);
    }
    if (!m_Indices.empty()) ctx.painter.DrawMesh(texture, m_Vertices, m_Indices);
}

void ParticleSystem::Load(const nlohmann::json& props, TemplateContext& ctx) {
    Graphic::Load(props, ctx);
    raycastTarget = uijson::Bool(props, "raycastTarget", false);
    if (const auto* v = Member(props, "playOnAwake")) {
        if (v->is_boolean()) def.playOnAwake = v->get<bool>();
        else WarnKind(ctx, "playOnAwake", "true or false", *v);
    }
    if (const auto* v = Member(props, "burstCount")) {
        if (!v->is_number_integer()) WarnKind(ctx, "burstCount", "a whole number", *v);
        else if (const auto n = v->get<long long>(); n < 0 || n > kMaxParticles)
            ctx.Warn(StrFormat("ParticleSystem \"burstCount\" = {0} is outside 0..{1}; the default is kept", n, kMaxParticles));
        else def.burstCount = static_cast<int>(n);
    }
    constexpr float kBig = 1e6f;
    ReadRange(props, "lifetime", def.lifetime, ctx, 1e-3f, 600);
    ReadRange(props, "speed", def.speed, ctx, -kBig, kBig);
    ReadRange(props, "angle", def.angle, ctx, -kBig, kBig);
    ReadFloat(props, "radius", def.radius, ctx, 0, kBig);
    ReadRange(props, "startSize", def.startSize, ctx, 0, kBig);
    ReadRange(props, "endSize", def.endSize, ctx, 0, kBig);
    ReadRange(props, "startRotation", def.startRotation, ctx, -kBig, kBig);
    ReadRange(props, "rotationSpeed", def.rotationSpeed, ctx, -kBig, kBig);
    if (const auto* v = Member(props, "gravity")) {
        if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number())
            def.gravity = {(*v)[0].get<float>(), (*v)[1].get<float>()};
        else WarnKind(ctx, "gravity", "[x, y]", *v);
    }
    ReadFloat(props, "drag", def.drag, ctx, 0, 100);
    ReadFloat(props, "stretch", def.stretch, ctx, 0, 100);
    ReadFloat(props, "colorJitter", def.colorJitter, ctx, 0, 1);
    if (const auto* v = Member(props, "gradient")) {
        if (!v->is_array() || v->size() < 2 || v->size() > 4) {
            WarnKind(ctx, "gradient", "a list of 2 to 4 colours", *v);
        } else {
            std::vector<Color> keys;
            for (const auto& key : *v) {
                // A sentinel alpha tells a bad key from a good one without a second parser.
                const Color c = uijson::ColorOf(nlohmann::json{{"gradient", key}}, "gradient", Color{-1, -1, -1, -1});
                // Stopping early leaves keys shorter than the list, which the size test below
                // reports; def.gradient is replaced whole or not at all.
                if (c.a < 0) break;
                keys.push_back(c);
            }
            if (keys.size() == v->size()) def.gradient = std::move(keys);
            else WarnKind(ctx, "gradient", "a list of colours", *v);
        }
    } else if (Member(props, "startColor") || Member(props, "endColor")) {
        // A missing colour falls back to that end of the current gradient, so endColor alone keeps
        // the start. front() and back() need def.gradient to be non-empty, as it is by default.
        def.gradient = {uijson::ColorOf(props, "startColor", def.gradient.front()),
                        uijson::ColorOf(props, "endColor", def.gradient.back())};
    }
    if (const auto* v = Member(props, "seed")) {
        // Parsed JSON stores non-negative integers as unsigned, but a value built in code from an
        // int is signed, hence the second test.
        if (v->is_number_unsigned()) def.seed = v->get<uint64_t>();
        else if (v->is_number_integer() && v->get<long long>() >= 0) def.seed = static_cast<uint64_t>(v->get<long long>());
        else WarnKind(ctx, "seed", "a whole number >= 0", *v);
    }
    const std::string spritePath = uijson::String(props, "sprite", "");
    // A missing sprite is logged by the loader; the particles then draw as soft discs.
    if (!spritePath.empty()) sprite = LoadSpriteResource(spritePath);
}

}  // namespace eng
