#pragma once
// A one-shot particle burst drawn on a canvas: juice splashes, sparkles, puffs.
//
// Template entry (every member optional; a range is [min, max] or one number for both):
//   {"type": "ParticleSystem",
//    "playOnAwake": true,         emit the burst in the object's first Start
//    "burstCount": 20,            particles of one burst, 0..1000
//    "lifetime": [0.5, 0.9],      seconds, > 0
//    "speed": [150, 450],         starting speed, canvas units per second
//    "angle": [0, 360],           direction of travel, degrees counter-clockwise from +x
//    "radius": 0,                 particles start anywhere inside this disc, canvas units
//    "startSize": [18, 30],       diameter at birth, canvas units
//    "endSize": [0, 0],           diameter at death; a particle keeps its place in both ranges
//    "startRotation": [0, 360],   degrees
//    "rotationSpeed": [0, 0],     degrees per second
//    "gravity": [0, -900],        acceleration, canvas units per second squared (y up)
//    "drag": 0,                   share of the speed lost per second (0 none, 3 strong)
//    "stretch": 0,                length added along the motion: size * stretch * speed / 1000
//    "startColor": "#FFFFFFFF", "endColor": "#FFFFFF00",
//    "gradient": ["#..", "#..", "#.."],  2..4 colour keys spread evenly over the life; replaces
//                                        startColor / endColor
//    "colorJitter": 0,            each particle's colour is brightened or darkened by up to this (0..1)
//    "sprite": "Atlas/Effects:drop",  drawn per particle; without one a soft round disc is drawn
//    "seed": 0,                   0 draws a fresh seed per burst from the effects' own generator
//    "color": "#FFFFFFFF"}        tint of the whole system (as for images; "alpha" too)
// Bad values are logged (naming the template and node) and the default is kept.
//
// The system simulates in its object's local space with game time (Time::deltaTime, so a paused
// game pauses it) in Update, and draws in the canvas's drawing step. Its draws come from its own
// generator, never from the game's Random, so bursts do not change the game's random sequence.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Painter.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Sprite;

/// A closed range of floats; a draw picks uniformly between min and max.
struct FloatRange {
    float min = 0, max = 0;
    [[nodiscard]] float Lerp(float t) const { return min + (max - min) * t; }
};

/// Settings of a burst, with the defaults a template gets.
struct ParticleBurstDef {
    bool playOnAwake = true;
    int burstCount = 20;                          ///< particles per burst, 0..kMaxParticles
    FloatRange lifetime{0.5f, 0.9f};              ///< seconds, min > 0
    FloatRange speed{150, 450};                   ///< canvas units per second
    FloatRange angle{0, 360};                     ///< degrees counter-clockwise from +x
    float radius = 0;                             ///< spawn disc, canvas units
    FloatRange startSize{18, 30};                 ///< diameter, canvas units
    FloatRange endSize{0, 0};                     ///< diameter, canvas units
    FloatRange startRotation{0, 360};             ///< degrees
    FloatRange rotationSpeed{0, 0};               ///< degrees per second
    Vec2 gravity{0, -900};                        ///< canvas units per second squared
    float drag = 0;                               ///< share of speed lost per second
    float stretch = 0;                            ///< elongation along the motion
    std::vector<Color> gradient{Color::White(), {1, 1, 1, 0}};  ///< 2..4 keys over the life
    float colorJitter = 0;                        ///< 0..1
    uint64_t seed = 0;                            ///< 0: a fresh seed per burst
};

/// One-shot burst of particles, drawn like an image on its canvas (tinted by `color` and the
/// canvas groups above). Not a pointer target.
class ParticleSystem : public Graphic {
public:
    static constexpr int kMaxParticles = 1000;

    /// One live particle, in the object's local space.
    struct Particle {
        Vec2 position;
        Vec2 velocity;        ///< canvas units per second
        float age = 0;        ///< seconds since birth
        float lifetime = 1;   ///< seconds
        float startSize = 0, endSize = 0;
        float rotation = 0;   ///< degrees
        float spin = 0;       ///< degrees per second
        float shade = 0;      ///< colour jitter of this particle, -1..1
    };

    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);

    ParticleBurstDef def;                 ///< settings; changes apply to the next burst
    std::shared_ptr<Sprite> sprite;       ///< shared with its atlas; null draws the soft disc

    /// Emits a fresh burst now from this system and the active particle systems below it
    /// (particles of an earlier burst are dropped).
    void Play();
    /// Drops every particle of this system and of the particle systems below it at once; the
    /// burst then reads as stopped.
    void Stop();
    /// True when no particle of this system or of any particle system below it is alive and none
    /// is waiting to play; stopped bursts can be destroyed.
    [[nodiscard]] bool isStopped() const;
    /// True while this system alone has live particles or a burst waiting for Start.
    [[nodiscard]] bool IsAliveSelf() const { return !m_Particles.empty() || m_PlayPending; }
    [[nodiscard]] const std::vector<Particle>& particles() const { return m_Particles; }
    /// The colour of a particle at `age01` (0 birth, 1 death) of its life, before tinting.
    [[nodiscard]] Color ColorAt(float age01, float shade) const;
    /// Advances every particle by `seconds` (Update calls it with the game's frame time).
    void Simulate(float seconds);

    void Paint(const PaintContext& context) override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Emit();  ///< this system's burst alone
    void Drop();  ///< this system's particles alone
    float Draw01();
    float Draw(FloatRange r) { return r.Lerp(Draw01()); }

    std::vector<Particle> m_Particles;
    uint64_t m_Rng = 0;
    bool m_PlayPending = false;  ///< playOnAwake: the burst goes out at Start
    bool m_Played = false;       ///< Play ran before Start, so Start does not emit again
    std::vector<DrawVertex> m_Vertices;  ///< reused between frames
    std::vector<int> m_Indices;
};

}  // namespace eng
