#pragma once
// Particle sheets: JSON data files that define particle kinds (a mesh, ranges
// of size, speed, drag, acceleration, life and fade times, a colour) and
// emitters (the kinds they release, for how long and how often). Reading a
// sheet checks its tables and names and clamps every value into its range,
// so that a bad or hostile file is reported instead of driving the particle
// system into huge lifetimes or spawn counts. Times are in milliseconds,
// angles in degrees, distances in world units.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/graphics/gw_color.h"
#include "grellwick/math/gw_vector.h"
#include "kel/graphics/kel_mesh.h"

#include <map>
#include <string>
#include <vector>

namespace Kelvane::Graphics {

// Values are drawn between minimum and maximum; equal ends give a fixed value.
template <typename T>
struct ParticleRange {
    T minimum{};
    T maximum{};

    bool operator==(const ParticleRange&) const = default;
};

// The bounds a sheet's times are clamped to.
constexpr uint32 kMaximumParticleLifeTime = 60000;
constexpr uint32 kMaximumParticleFadeTime = 5000;
constexpr uint32 kMaximumEmitterTime = 60000;

struct ParticleDefinition {
    Mesh mesh;
    ParticleRange<float> drag{0.0f, 0.0f};
    ParticleRange<float> scale{1.0f, 1.0f};
    ParticleRange<float> speed{0.0f, 0.0f};
    // Degrees either side of straight up, (-spread, +spread).
    ParticleRange<float> launchSpread{0.0f, 0.0f};
    Grellwick::Math::Vector3 accelerationMin;
    Grellwick::Math::Vector3 accelerationMax;
    ParticleRange<uint32> lifeTime{500, 500};
    ParticleRange<uint32> fadeIn{0, 0};
    ParticleRange<uint32> fadeOut{0, 0};
    // Whether the particle system's global acceleration moves the particle too.
    bool globalAcceleration = true;
    Grellwick::Graphics::Color color = Grellwick::Graphics::ColorPalette::White;
};

struct ParticleEmitterDefinition {
    // The mesh of its first particle kind.
    Mesh mesh;
    std::vector<ParticleDefinition> particles;
    // How long the emitter releases particles.
    uint32 lifeTime = 0;
    // Milliseconds between two releases; 0 releases once.
    uint32 spawnRate = 0;
    // Particles of each kind per release.
    uint8 spawnCount = 1;
};

struct ParticleSheet {
    std::map<std::string, ParticleDefinition> definitions;
    std::map<std::string, ParticleEmitterDefinition> emitters;
};

// Reads a sheet file's contents (filePath only names it in reports). False,
// with the sheet left empty, on the first missing or malformed table or name;
// those reports are made only when reportDataErrors is set, so that a file
// being edited can fail quietly. Out-of-range values and unknown colour names
// are always reported; the values are clamped into range and the sheet loads.
bool ReadParticleSheet(const Grellwick::Core::DynamicStructure& file, const std::string& filePath,
    bool reportDataErrors, ParticleSheet& sheet);

} // namespace Kelvane::Graphics
