#pragma once
// The particle system: loaded particle sheets, running emitters and live
// particles. Particles move under their own acceleration, drag and the
// system's global acceleration, fade in and out over their life, and are
// drawn as instanced meshes, 256 a draw call, grouped by mesh, with their
// instance records streamed through the uniform block "Particle". The 3D
// scene updates and draws the engine's one manager, `TheParticleManager`.
// Main thread only; drawing needs the graphics context.

#include "grellwick/core/gw_defines.h"
#include "grellwick/development/gw_file_watcher.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/implementation/kely_instance_buffer.h"
#include "kel/graphics/kel_particle_sheet.h"

#include <map>
#include <string>
#include <vector>

namespace Kelvane::Graphics {

struct Particle {
    using Vector3 = Grellwick::Math::Vector3;

    Vector3 position;
    // Radians about x, y and z.
    Vector3 rotation;
    Vector3 velocity;
    Vector3 acceleration;
    float scale = 1.0f;
    float drag = 0.0f;
    uint32 fadeIn = 0;
    uint32 fadeOut = 0;
    uint32 remaining = 0;
    uint32 lifeTime = 0;
    bool globalAcceleration = true;
    Mesh mesh;
    Grellwick::Graphics::Color color;
};

// One step of deltaTime seconds: velocity, then position (with the new
// velocity), then the remaining life in whole milliseconds and the alpha of
// the fades (the fade-out wins where both apply). True while alive.
bool UpdateParticle(Particle& particle, float deltaTime, const Grellwick::Math::Vector3& globalAcceleration);

// A particle at the position with values drawn from the definition's
// ranges, launched upwards within its spread.
Particle SpawnParticle(const ParticleDefinition& definition, const Grellwick::Math::Vector3& position);

class ParticleManager : public Grellwick::Core::Noncopyable {
public:
    using Vector3 = Grellwick::Math::Vector3;

    // Bytes of one instance record and of the buffer that carries a draw's records.
    static constexpr uint32 kInstanceBytes = 48;
    static constexpr uint32 kBlockBytes = 12288;
    // Bounds that keep a hostile sheet from filling memory: further spawns
    // and emitters are dropped.
    static constexpr size_t kMaximumLiveParticles = 65536;
    static constexpr size_t kMaximumRunningEmitters = 1024;

    ParticleManager();
    ~ParticleManager();

    // Loads and checks a sheet file; false (nothing stored) when the name is
    // taken or the file is not a valid sheet. The file is watched for changes.
    bool LoadParticleSheet(const std::string& sheetName, const std::string& filePath);
    // Reads every changed sheet file again; a file that no longer loads
    // leaves its sheet as it was and reports nothing.
    void ReloadModifiedSheets();
    // Null when no sheet has the name.
    const ParticleSheet* GetSheet(const std::string& sheetName) const;

    // Starts an emitter of a loaded sheet at a world position; false after a
    // report when the sheet or emitter is unknown.
    bool StartEmitter(const std::string& sheetName, const std::string& emitterName, const Vector3& position);

    // Advances every live particle, then every running emitter, by deltaTime seconds.
    void Update(float deltaTime);
    // Draws the live particles with the bound particle program; the caller
    // chooses blending and the depth test. Depth writes are off meanwhile.
    void RenderParticles();

    void CreateGraphicsContext();
    void DestroyGraphicsContext();

    size_t GetParticleCount() const;
    size_t GetEmitterCount() const { return mEmitters.size(); }
    // Live particles drawn with a mesh, in update order.
    const std::vector<Particle>* GetParticles(MeshHandle mesh) const;

private:
    struct RunningEmitter {
        ParticleEmitterDefinition definition;
        Vector3 position;
        uint32 age = 0;
        uint32 nextRelease = 0;
    };

    // Releases are due at 0, spawnRate, 2 x spawnRate ... while before the
    // emitter's life time; false once the emitter has nothing more to release.
    bool AdvanceEmitter(RunningEmitter& emitter, uint32 elapsed);
    // False when the live-particle bound is reached.
    bool Release(const RunningEmitter& emitter);

    kelImplementation::InstanceBuffer mInstances{kBlockBytes};
    Grellwick::Graphics::TextureHandle mTexture;
    // Live particles by mesh handle; emptied groups stay.
    std::map<uint32, std::vector<Particle>> mParticles;
    size_t mParticleCount = 0;
    std::vector<RunningEmitter> mEmitters;
    std::map<std::string, ParticleSheet> mSheets;
    // The sheet each file was first loaded as.
    std::map<std::string, std::string> mSheetPaths;
    Grellwick::Development::FileWatcher mWatcher;
    // Off while changed files are read again.
    bool mReportDataErrors = true;
    // Added to every particle that takes it; nothing sets it yet.
    Vector3 mGlobalAcceleration;
};

// The engine's particle system, made on first use and kept to the end of the
// process (its meshes must not outlive the mesh registry at exit).
ParticleManager& TheParticleManager();

} // namespace Kelvane::Graphics
