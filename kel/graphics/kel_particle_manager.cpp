/*
 * Runs the particle system. Sheets are read and checked into definitions. Emitters started from
 * them age in whole milliseconds and release batches of particles at their spawn rate. Live
 * particles are grouped by mesh handle in mParticles, integrated each step, and streamed as
 * 48-byte instance records into the "Particle" block for instanced draws. mParticleCount is
 * recomputed after particles are updated and then raised by each spawn, so the live-particle bound
 * is checked against the current total. Changed sheet files are loaded again under a reserved
 * name, and the result is moved over the sheet first loaded from that path.
 */
#include "kel/graphics/kel_particle_manager.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/math/gw_random.h"
#include "kel/graphics/kel_shader_manager.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Error::TriggerError;
using Grellwick::Math::RandomFloat;
using Grellwick::Math::Vector3;

constexpr const char* kParticleTexture = "data/textures/smoke_particle.png";
// Reserved sheet name for hot reloads: a changed file is loaded under it, its sheet is moved to
// the real name, and this entry is erased. This way LoadParticleSheet's duplicate check and
// validation apply unchanged.
constexpr const char* kHotLoadSheet = "___kelvane_hotload_sheet___";

// Whole milliseconds of a step; nothing for a step that is not positive.
uint32 ElapsedMilliseconds(float deltaTime)
{
    const float milliseconds = deltaTime * 1000.0f;
    // The negated comparison also sends NaN to zero.
    if (!(milliseconds > 0.0f)) {
        return 0;
    }
    // The clamp comes before the cast because converting a float at or above the uint32 range to
    // uint32 is undefined. Example: 0.0165 s gives 16.5 ms, which is truncated to 16.
    if (milliseconds >= static_cast<float>(std::numeric_limits<uint32>::max())) {
        return std::numeric_limits<uint32>::max();
    }
    return static_cast<uint32>(milliseconds);
}

// 255 x part / whole, truncated.
uint32 FractionByte(uint32 part, uint32 whole) { return static_cast<uint32>(uint64{part} * 255 / whole); }

void SetAlphaByte(Grellwick::Graphics::Color& color, uint32 alpha)
{
    // Keeps the low 24 bits of the ARGB word and puts the alpha in the top byte; the alpha is at
    // most 255 here because part is always below whole.
    color.SetColor((color.GetColorARGB() & 0x00FFFFFFu) | alpha << 24);
}

// Fading in over the first fadeIn milliseconds, out over the last fadeOut;
// the fade-out wins where both apply, and between them alpha stays as it was.
void ApplyFades(Particle& particle)
{
    // Age is clamped at zero so a remaining time above lifeTime cannot wrap. Example: lifeTime
    // 2000, remaining 1800 and fadeIn 400 give age 200 and alpha 127. With fadeOut 500 and
    // remaining 300 instead, alpha is 153.
    const uint32 age = particle.lifeTime > particle.remaining ? particle.lifeTime - particle.remaining : 0;
    // Strict comparisons keep the divisor above the part, so no division is by zero, and a fade of
    // 0 never applies.
    if (age < particle.fadeIn) {
        SetAlphaByte(particle.color, FractionByte(age, particle.fadeIn));
    }
    if (particle.remaining < particle.fadeOut) {
        SetAlphaByte(particle.color, FractionByte(particle.remaining, particle.fadeOut));
    }
}

float DrawValue(const ParticleRange<float>& range)
{
    // A fixed range, where minimum equals maximum, always gives minimum.
    return range.minimum + (range.maximum - range.minimum) * RandomFloat();
}

uint32 DrawValue(const ParticleRange<uint32>& range)
{
    // The span is taken in double, so a maximum below the minimum gives a negative span instead of
    // a wrapped unsigned difference. The result still lies between the two ends.
    const double span = static_cast<double>(range.maximum) - static_cast<double>(range.minimum);
    return static_cast<uint32>(static_cast<double>(range.minimum) + span * RandomFloat());
}

// Straight up, tipped about x and then about z by angles within the spread.
Vector3 LaunchDirection(const ParticleRange<float>& spread)
{
    constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;
    const float aboutX = DrawValue(spread) * kRadiansPerDegree;
    const float aboutZ = DrawValue(spread) * kRadiansPerDegree;
    // With both angles zero the direction is (0, 1, 0). The vector has unit length, since cos²X
    // (sin²Z + cos²Z) + sin²X = 1, so speed alone sets the launch magnitude.
    return {-std::cos(aboutX) * std::sin(aboutZ), std::cos(aboutX) * std::cos(aboutZ), std::sin(aboutX)};
}

// The 48-byte record of the "Particle" block: position and scale, rotation
// and scale, colour.
void WriteInstanceRecord(const Particle& particle, uint8* record)
{
    const Grellwick::Graphics::Color& color = particle.color;
    // Scale fills the fourth float of both the position and the rotation quadruple.
    const float values[12] = {particle.position.x, particle.position.y, particle.position.z, particle.scale,
        particle.rotation.x, particle.rotation.y, particle.rotation.z, particle.scale, color.GetRed(),
        color.GetGreen(), color.GetBlue(), color.GetAlpha()};
    // Ties the record layout to the stride the instance buffer streams with: kBlockBytes / 48
    // gives 256 records per draw.
    static_assert(sizeof(values) == ParticleManager::kInstanceBytes);
    std::memcpy(record, values, sizeof(values));
}

// A sheet file as JSON. Quietly (a warning in the log at most) while files
// that are being edited are read again.
DynamicStructure ReadSheetFile(const std::string& path, bool reportDataErrors)
{
    if (reportDataErrors) {
        return Grellwick::Core::LoadJsonFile(path);
    }
    // Reading the file directly lets a missing or half-written file give a default structure or a
    // parse result without going through LoadJsonFile.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The file stream is tested after the read, so a file that could not be opened gives the
    // default structure instead of parsed empty text.
    return file ? Grellwick::Core::ParseJsonText(text.str()) : DynamicStructure();
}

} // namespace

bool UpdateParticle(Particle& particle, float deltaTime, const Vector3& globalAcceleration)
{
    const Vector3 global = particle.globalAcceleration ? globalAcceleration : Vector3{};
    // Velocity changes first, then position moves with the new velocity. Drag subtracts velocity
    // times drag: drag 2 with velocity 10 adds -20 per second before scaling by deltaTime.
    particle.velocity += (particle.acceleration - particle.velocity * particle.drag + global) * deltaTime;
    particle.position += particle.velocity * deltaTime;
    // The min keeps remaining from wrapping below zero when the step is longer than what is left.
    particle.remaining -= std::min(ElapsedMilliseconds(deltaTime), particle.remaining);
    ApplyFades(particle);
    return particle.remaining > 0;
}

Particle SpawnParticle(const ParticleDefinition& definition, const Vector3& position)
{
    Particle particle;
    particle.position = position;
    particle.velocity = LaunchDirection(definition.launchSpread) * DrawValue(definition.speed);
    const Vector3& low = definition.accelerationMin;
    const Vector3& high = definition.accelerationMax;
    // Each axis draws on its own between that axis's minimum and maximum.
    particle.acceleration = {DrawValue(ParticleRange<float>{low.x, high.x}),
        DrawValue(ParticleRange<float>{low.y, high.y}), DrawValue(ParticleRange<float>{low.z, high.z})};
    particle.scale = DrawValue(definition.scale);
    particle.drag = DrawValue(definition.drag);
    particle.fadeIn = DrawValue(definition.fadeIn);
    particle.fadeOut = DrawValue(definition.fadeOut);
    particle.lifeTime = DrawValue(definition.lifeTime);
    // Life starts full, so the first ApplyFades sees age 0, and a particle with a fade-in starts
    // at alpha 0.
    particle.remaining = particle.lifeTime;
    particle.globalAcceleration = definition.globalAcceleration;
    particle.mesh = definition.mesh;
    particle.color = definition.color;
    ApplyFades(particle);
    return particle;
}

ParticleManager::ParticleManager() = default;
ParticleManager::~ParticleManager() = default;

ParticleManager& TheParticleManager()
{
    static ParticleManager* const manager = new ParticleManager;
    return *manager;
}

bool ParticleManager::LoadParticleSheet(const std::string& sheetName, const std::string& filePath)
{
    // The duplicate is reported only while reporting is on, so hot reloads stay quiet.
    if (mSheets.contains(sheetName)) {
        if (mReportDataErrors) {
            TriggerError(__FILE__, __LINE__,
                "kelError: Expected not to find a particle sheet with name \"%s\" already loaded.", sheetName.c_str());
        }
        return false;
    }
    ParticleSheet sheet;
    // Reading into a local sheet means a failed read leaves mSheets, mSheetPaths and the watcher
    // untouched.
    if (!ReadParticleSheet(ReadSheetFile(filePath, mReportDataErrors), filePath, mReportDataErrors, sheet)) {
        return false;
    }
    // Only the first name a path is loaded under is recorded and watched. During a hot reload the
    // path is already present, so nothing is watched twice and the mapping stays.
    if (mSheetPaths.emplace(filePath, sheetName).second) {
        mWatcher.WatchFile(filePath);
    }
    mSheets.emplace(sheetName, std::move(sheet));
    return true;
}

void ParticleManager::ReloadModifiedSheets()
{
    // Turning reporting off quiets LoadParticleSheet and the sheet reader's structural checks for
    // files that are mid-edit; reporting is restored after the loop.
    mReportDataErrors = false;
    for (const std::string& path : mWatcher.GetChangedFiles()) {
        // A failed load stores nothing, so the old sheet stays in place.
        if (!LoadParticleSheet(kHotLoadSheet, path)) {
            continue;
        }
        const auto reloaded = mSheets.find(kHotLoadSheet);
        // mSheetPaths[path] holds the name the file was first loaded as; the whole sheet under
        // that name is replaced at once.
        mSheets[mSheetPaths[path]] = std::move(reloaded->second);
        mSheets.erase(kHotLoadSheet);
    }
    mReportDataErrors = true;
}

const ParticleSheet* ParticleManager::GetSheet(const std::string& sheetName) const
{
    const auto found = mSheets.find(sheetName);
    return found != mSheets.end() ? &found->second : nullptr;
}

bool ParticleManager::StartEmitter(const std::string& sheetName, const std::string& emitterName,
    const Vector3& position)
{
    const ParticleSheet* sheet = GetSheet(sheetName);
    if (sheet == nullptr) {
        TriggerError(__FILE__, __LINE__, "kelExternalError: Expected a particle sheet named \"%s\".",
            sheetName.c_str());
        return false;
    }
    const auto emitter = sheet->emitters.find(emitterName);
    if (emitter == sheet->emitters.end()) {
        TriggerError(__FILE__, __LINE__,
            "kelExternalError: Expected an emitter named \"%s\" on the particle sheet \"%s\".", emitterName.c_str(),
            sheetName.c_str());
        return false;
    }
    if (mEmitters.size() >= kMaximumRunningEmitters) {
        Grellwick::Core::LogInternal(2, "kelWarning: %zu particle emitters run already; \"%s\" is not started.",
            mEmitters.size(), emitterName.c_str());
        return false;
    }
    // The emitter definition is stored by value, so a later reload of its sheet does not change
    // emitters already running.
    mEmitters.push_back({emitter->second, position});
    return true;
}

void ParticleManager::Update(float deltaTime)
{
    // The negated test also catches NaN.
    if (!(deltaTime >= 0.00001f)) {
        TriggerError(__FILE__, __LINE__, "Unexpected value for parameter deltaTime, expected greater than 0.");
    }
    // Particles are updated before emitters release new ones, so a particle spawned in this step
    // first moves in the next.
    for (auto& [mesh, particles] : mParticles) {
        std::erase_if(particles,
            [&](Particle& particle) { return !UpdateParticle(particle, deltaTime, mGlobalAcceleration); });
    }
    // The count is recomputed after removals, so Release checks the bound against the live total.
    mParticleCount = 0;
    for (const auto& group : mParticles) {
        mParticleCount += group.second.size();
    }
    // A step shorter than a millisecond adds nothing to emitter ages.
    const uint32 elapsed = ElapsedMilliseconds(deltaTime);
    std::erase_if(mEmitters, [&](RunningEmitter& emitter) { return !AdvanceEmitter(emitter, elapsed); });
}

bool ParticleManager::AdvanceEmitter(RunningEmitter& emitter, uint32 elapsed)
{
    // Age saturates at the uint32 maximum instead of wrapping.
    emitter.age =
        static_cast<uint32>(std::min<uint64>(uint64{emitter.age} + elapsed, std::numeric_limits<uint32>::max()));
    const uint64 rate = emitter.definition.spawnRate;
    // Several releases can fall due in one step, and the loop catches up on each. Example: rate
    // 100, nextRelease 200 and age 450 release at 200, 300 and 400, leaving nextRelease at 500.
    while (emitter.nextRelease <= emitter.age) {
        const bool released = Release(emitter);
        // A zero spawn rate releases once, at age 0, and ends the emitter.
        if (rate == 0) {
            return false;
        }
        // At the live-particle bound every release due now is dropped at once.
        const uint64 steps = released ? 1 : (emitter.age - emitter.nextRelease) / rate + 1;
        // Example of a dropped release: rate 100, nextRelease 200 and age 450 give steps (450 -
        // 200) / 100 + 1 = 3, so next is 500.
        const uint64 next = emitter.nextRelease + steps * rate;
        // A release due at or past lifeTime ends the emitter; with lifeTime 0, only the release at
        // age 0 happens.
        if (next >= emitter.definition.lifeTime) {
            return false;
        }
        emitter.nextRelease = static_cast<uint32>(next);
    }
    return true;
}

bool ParticleManager::Release(const RunningEmitter& emitter)
{
    // Each definition of the emitter gets spawnCount particles per release. The bound can stop a
    // release part-way, and the particles already spawned are kept.
    for (const ParticleDefinition& definition : emitter.definition.particles) {
        for (uint32 count = 0; count < emitter.definition.spawnCount; ++count) {
            if (mParticleCount >= kMaximumLiveParticles) {
                return false;
            }
            Particle particle = SpawnParticle(definition, emitter.position);
            // Grouping by raw handle value makes each group one mesh's instanced draws.
            mParticles[particle.mesh.GetMeshHandle().GetValue()].push_back(std::move(particle));
            ++mParticleCount;
        }
    }
    return true;
}

void ParticleManager::RenderParticles()
{
    if (!mInstances.Exists()) {
        TriggerError(__FILE__, __LINE__,
            "CreateGraphicsContext() needs to be called before RenderParticles can happen.");
        return;
    }
    if (!mTexture.IsValid() && mParticleCount > 0) {
        // Loaded once the first particles are drawn: a program without
        // particles never needs the file.
        mTexture = Grellwick::Graphics::theTextureManager.CreateTextureFromFile(kParticleTexture, true);
    }
    Grellwick::Graphics::theTextureManager.BindTexture(mTexture);
    mInstances.Bind(theShaderManager.GetBoundProgram(), "Particle");
    // Depth writes are off so overlapping particles do not hide one another; depth testing is left
    // to the caller.
    glDepthMask(GL_FALSE);
    for (const auto& group : mParticles) {
        const MeshHandle mesh(group.first);
        const std::vector<Particle>& particles = group.second;
        // Each group's records are written by index and drawn with that group's own mesh, so
        // meshes never mix within a draw call.
        mInstances.Stream(
            particles.size(), [&](size_t index, uint8* record) { WriteInstanceRecord(particles[index], record); },
            [&](int32 records) { RenderVisualMesh(mesh, records); });
    }
    mInstances.Unbind();
    glDepthMask(GL_TRUE);
}

// Only the instance buffer is made and released here; sheets, emitters and particles stay.
void ParticleManager::CreateGraphicsContext() { mInstances.Create(); }

void ParticleManager::DestroyGraphicsContext() { mInstances.Destroy(); }

size_t ParticleManager::GetParticleCount() const { return mParticleCount; }

// Null when no particle of that mesh has ever been spawned; an emptied group gives an empty
// vector.
const std::vector<Particle>* ParticleManager::GetParticles(MeshHandle mesh) const
{
    const auto found = mParticles.find(mesh.GetValue());
    return found != mParticles.end() ? &found->second : nullptr;
}

} // namespace Kelvane::Graphics
