/*
 * Turns a parsed particle sheet into a ParticleSheet. A SheetReader checks the top-level members,
 * loads the optional named mesh table, then reads particle definitions, then emitters that copy
 * those definitions by name. Each step looks up what the previous one built, so the order matters.
 * Structural problems end the read through Fail, which reports only when reporting is on; these
 * are wrong types, missing names, duplicates, and unknown meshes or particles. Out-of-range or
 * non-finite values are reported by the value readers and replaced by a default or clamped,
 * without failing the read. Everything goes into a local sheet that replaces the caller's only on
 * success.
 */
#include "kel/graphics/kel_particle_sheet.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <unordered_map>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Error::TriggerErrorV;

// What is being read: reports of values name the key, the particle or
// emitter and the sheet.
struct ValueSource {
    // References only: a ValueSource lives for one particle or emitter entry and must not outlive
    // the entry, name and path it refers to.
    const DynamicStructure& object;
    const char* kind; // "particle" or "emitter"
    const std::string& name;
    const std::string& sheetPath;
};

class SheetReader {
public:
    SheetReader(const std::string& filePath, bool reportDataErrors)
        : mPath(filePath), mReportDataErrors(reportDataErrors)
    {
    }

    bool Read(const DynamicStructure& file, ParticleSheet& sheet);

private:
    // A structural failure: reported when reporting is on; always false.
    bool Fail(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

    bool ReadMeshTable(const DynamicStructure& meshes);
    bool ReadParticles(const DynamicStructure& particles, ParticleSheet& sheet);
    bool ReadEmitters(const DynamicStructure& emitters, ParticleSheet& sheet);
    bool FindMesh(const std::string& name, Mesh& mesh);

    // A reference to the caller's path, so the reader must not outlive it; ReadParticleSheet's
    // temporary reader keeps to this.
    const std::string& mPath;
    bool mReportDataErrors;
    // The sheet's named meshes; kept only while the sheet is read.
    std::unordered_map<std::string, Mesh> mNamedMeshes;
};

bool SheetReader::Fail(int line, const char* format, ...)
{
    if (mReportDataErrors) {
        va_list arguments;
        va_start(arguments, format);
        TriggerErrorV(__FILE__, line, format, arguments);
        va_end(arguments);
    }
    // Always false, so every failure path can end with return Fail(...).
    return false;
}

std::string OutOfRangeContext(const std::string& key, const ValueSource& source)
{
    // Example: key "fade_in" on particle "spark" of sheet "a.json" gives gwDataError: "fade_in" is
    // out of range for particle "spark" on sheet "a.json".
    return "gwDataError: \"" + key + "\" is out of range for " + source.kind + " \"" + source.name + "\" on sheet \"" +
        source.sheetPath + "\".";
}

// The value of the key, or the default when it is absent. A number too large
// for a float is reported and the default used.
float ReadFloat(const ValueSource& source, const std::string& key, float defaultValue)
{
    // An absent key gives the default. A non-finite value is reported even when the reader is
    // quiet, since this report does not go through Fail.
    const float value = source.object.GetMember(key).AsFloatWithDefault(defaultValue);
    if (!std::isfinite(value)) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "gwDataError: \"%s\" is not a finite number for %s \"%s\" on sheet \"%s\".", key.c_str(), source.kind,
            source.name.c_str(), source.sheetPath.c_str());
        return defaultValue;
    }
    return value;
}

// An unsigned whole number within [minimum, maximum]; one outside is
// reported and clamped.
uint32 ReadClamped(const ValueSource& source, const std::string& key, uint32 defaultValue, uint32 minimum,
    uint32 maximum)
{
    const DynamicStructure& value = source.object.GetMember(key);
    // This call is made for its report of a value outside [minimum, maximum], and its result is
    // not used. The returned value comes from the next line, which clamps as int64 so a negative
    // number becomes the minimum instead of wrapping. Example: -5 with range 0 to 255 gives 0, and
    // 300 gives 255.
    value.AsRangedIntegerWithDefault<uint32>(defaultValue, OutOfRangeContext(key, source), minimum, maximum);
    return static_cast<uint32>(std::clamp<int64>(value.AsIntegerWithDefault(defaultValue), minimum, maximum));
}

// The plain key gives a fixed value; "min_" and "max_" keys default to it.
ParticleRange<float> ReadFloatRange(const ValueSource& source, const std::string& key, float defaultValue)
{
    // The fixed value is the default for both ends: "speed": 3 alone yields [3, 3], and adding
    // "min_speed": 1 yields [1, 3]. Nothing puts the two ends in order.
    const float fixed = ReadFloat(source, key, defaultValue);
    return {ReadFloat(source, "min_" + key, fixed), ReadFloat(source, "max_" + key, fixed)};
}

ParticleRange<uint32> ReadTimeRange(const ValueSource& source, const std::string& key, uint32 defaultValue,
    uint32 maximum)
{
    // Same scheme as ReadFloatRange, with each of the three keys clamped to [0, maximum].
    const uint32 fixed = ReadClamped(source, key, defaultValue, 0, maximum);
    return {ReadClamped(source, "min_" + key, fixed, 0, maximum), ReadClamped(source, "max_" + key, fixed, 0, maximum)};
}

// The keys of a particle over a fresh definition: an absent key keeps the
// definition's own value.
void ReadParticleValues(const ValueSource& source, ParticleDefinition& definition)
{
    // Each default is the minimum of the definition's current range, so a fresh definition
    // supplies the value for any absent key.
    definition.drag = ReadFloatRange(source, "drag", definition.drag.minimum);
    definition.scale = ReadFloatRange(source, "scale", definition.scale.minimum);
    definition.speed = ReadFloatRange(source, "speed", definition.speed.minimum);
    // Spread is in degrees; a value outside [0, 180] falls back to 0, a straight-up launch.
    float spread = ReadFloat(source, "launch_spread", 0.0f);
    if (!(spread >= 0.0f && spread <= 180.0f)) {
        spread = 0.0f;
    }
    // Stored as the symmetric range that LaunchDirection draws both tip angles from.
    definition.launchSpread = {-spread, spread};
    // Pointers let one loop fill the three axes of both vectors; each axis defaults to its current
    // minimum.
    float* minimum[3] = {&definition.accelerationMin.x, &definition.accelerationMin.y, &definition.accelerationMin.z};
    float* maximum[3] = {&definition.accelerationMax.x, &definition.accelerationMax.y, &definition.accelerationMax.z};
    const char* axes[3] = {"acceleration_x", "acceleration_y", "acceleration_z"};
    for (int axis = 0; axis < 3; ++axis) {
        const ParticleRange<float> range = ReadFloatRange(source, axes[axis], *minimum[axis]);
        *minimum[axis] = range.minimum;
        *maximum[axis] = range.maximum;
    }
    definition.lifeTime = ReadTimeRange(source, "life_time", definition.lifeTime.minimum, kMaximumParticleLifeTime);
    definition.fadeIn = ReadTimeRange(source, "fade_in", definition.fadeIn.minimum, kMaximumParticleFadeTime);
    definition.fadeOut = ReadTimeRange(source, "fade_out", definition.fadeOut.minimum, kMaximumParticleFadeTime);
    // Absent means the particle follows the manager's global acceleration.
    definition.globalAcceleration = source.object.GetMember("global_acceleration").AsBooleanWithDefault(true);
    // A name the colour table lacks is reported there; white stays.
    definition.color.SetFromDynamicStructure(source.object.GetMember("color"), true);
}

bool SheetReader::Read(const DynamicStructure& file, ParticleSheet& sheet)
{
    // Only the first structural failure is reported, because each check returns at once.
    if (!file.IsStructure()) {
        return Fail(__LINE__,
            "kelDataError: Expected particle sheet data to be a structure of information.  Sheet: %s", mPath.c_str());
    }
    const DynamicStructure& meshes = file.GetMember("particle_meshes");
    const DynamicStructure& particles = file.GetMember("particles");
    const DynamicStructure& emitters = file.GetMember("emitters");
    // particle_meshes may be absent, but particles and emitters must be arrays; either array may
    // be empty.
    if (!meshes.IsNil() && !meshes.IsArray()) {
        return Fail(__LINE__, "kelDataError: Expected particle sheet member particle_meshes to be an array. Sheet: \"%s\"",
            mPath.c_str());
    }
    if (!particles.IsArray()) {
        return Fail(__LINE__, "kelDataError: Expected particle sheet to have an array named: particles. Sheet: \"%s\"",
            mPath.c_str());
    }
    if (!emitters.IsArray()) {
        return Fail(__LINE__, "kelDataError: Expected particle sheet to have an array named: emitters. Sheet: \"%s\"",
            mPath.c_str());
    }
    // Reading into a local sheet means a failure part-way leaves the caller's sheet as it was.
    ParticleSheet read;
    // The short-circuit keeps the order: the mesh table before particles, and particles before the
    // emitters that name them.
    if (!ReadMeshTable(meshes) || !ReadParticles(particles, read) || !ReadEmitters(emitters, read)) {
        return false;
    }
    sheet = std::move(read);
    return true;
}

bool SheetReader::ReadMeshTable(const DynamicStructure& meshes)
{
    for (const DynamicStructure& entry : meshes.AsArray()) {
        const DynamicStructure& name = entry.GetMember("name");
        const DynamicStructure& source = entry.GetMember("source");
        if (!name.IsString()) {
            return Fail(__LINE__, "kelDataError: Expected particle_mesh to have a member: \"name\". Sheet: \"%s\"",
                mPath.c_str());
        }
        if (!source.IsString()) {
            return Fail(__LINE__, "kelDataError: Expected particle_mesh to have a member: \"source\". Sheet: \"%s\"",
                mPath.c_str());
        }
        // The mesh is loaded now, so a bad source fails the whole sheet. A later entry with the
        // same name replaces an earlier one.
        Mesh mesh(source.AsString());
        if (!mesh.GetMeshHandle().IsValid()) {
            return Fail(__LINE__, "kelDataError: Expected to load particle_mesh from file \"%s\". Sheet: \"%s\".",
                source.AsString().c_str(), mPath.c_str());
        }
        mNamedMeshes[name.AsString()] = std::move(mesh);
    }
    return true;
}

// A mesh named in the sheet's table, else the mesh file of that name.
bool SheetReader::FindMesh(const std::string& name, Mesh& mesh)
{
    const auto named = mNamedMeshes.find(name);
    // A name in the table wins over a file of the same name.
    mesh = named != mNamedMeshes.end() ? named->second : Mesh(name);
    return mesh.GetMeshHandle().IsValid();
}

bool SheetReader::ReadParticles(const DynamicStructure& particles, ParticleSheet& sheet)
{
    for (const DynamicStructure& entry : particles.AsArray()) {
        const DynamicStructure& nameValue = entry.GetMember("name");
        if (!nameValue.IsString()) {
            return Fail(__LINE__, "kelDataError: Expected particle to have a string member: \"name\". Sheet: \"%s\"",
                mPath.c_str());
        }
        const std::string name = nameValue.AsString();
        // A duplicate name fails the read instead of replacing the earlier particle.
        if (sheet.definitions.contains(name)) {
            return Fail(__LINE__,
                "kelError: Expected not to find a particle with name \"%s\" already loaded on the sheet: \"%s\".",
                name.c_str(), mPath.c_str());
        }
        const DynamicStructure& meshName = entry.GetMember("mesh");
        if (!meshName.IsString()) {
            return Fail(__LINE__,
                "kelDataError: Expected particle \"%s\" to have a string or structure member: \"mesh\". Sheet: \"%s\"",
                name.c_str(), mPath.c_str());
        }
        ParticleDefinition definition;
        if (!FindMesh(meshName.AsString(), definition.mesh)) {
            return Fail(__LINE__,
                "kelDataError: Expected to load particle_mesh from file or find mesh named: \"%s\". Sheet: \"%s\".",
                meshName.AsString().c_str(), mPath.c_str());
        }
        // Values are read only after the mesh check passes, and reading them never fails the read.
        ReadParticleValues({entry, "particle", name, mPath}, definition);
        sheet.definitions.emplace(name, std::move(definition));
    }
    return true;
}

bool SheetReader::ReadEmitters(const DynamicStructure& emitters, ParticleSheet& sheet)
{
    for (const DynamicStructure& entry : emitters.AsArray()) {
        const DynamicStructure& nameValue = entry.GetMember("name");
        if (!nameValue.IsString()) {
            return Fail(__LINE__, "kelDataError: Expected emitter to have a member: \"name\". Sheet: \"%s\"",
                mPath.c_str());
        }
        const std::string name = nameValue.AsString();
        if (sheet.emitters.contains(name)) {
            return Fail(__LINE__,
                "kelError: Expected not to find a emitter with name \"%s\" already loaded on the sheet: \"%s\".",
                name.c_str(), mPath.c_str());
        }
        const DynamicStructure& kinds = entry.GetMember("particles");
        // An emitter needs at least one particle kind; front() below relies on this.
        if (kinds.ArraySize() == 0) {
            return Fail(__LINE__,
                "kelDataError: Expected emitter object \"%s\" to have an array named: particles with at least one "
                "particle. Sheet: \"%s\"",
                name.c_str(), mPath.c_str());
        }
        ParticleEmitterDefinition emitter;
        for (const DynamicStructure& kind : kinds.AsArray()) {
            const std::string kindName = kind.IsString() ? kind.AsString() : std::string();
            const auto definition = sheet.definitions.find(kindName);
            if (definition == sheet.definitions.end()) {
                return Fail(__LINE__,
                    "kelDataError: Expected to find definition in particles table for particle named: \"%s\" in "
                    "emitter \"%s\". Sheet: \"%s\"",
                    kindName.c_str(), name.c_str(), mPath.c_str());
            }
            // Definitions are copied, so a kind listed twice spawns twice per release.
            emitter.particles.push_back(definition->second);
        }
        // The emitter's mesh is its first particle's mesh.
        emitter.mesh = emitter.particles.front().mesh;
        const ValueSource source{entry, "emitter", name, mPath};
        // Both default to 0, and either at 0 makes the emitter release once at age 0 and stop, as
        // AdvanceEmitter shows.
        emitter.lifeTime = ReadClamped(source, "life_time", 0, 0, kMaximumEmitterTime);
        emitter.spawnRate = ReadClamped(source, "spawn_rate", 0, 0, kMaximumEmitterTime);
        // An absent spawn_count keeps the definition's own default. A given one is clamped to 1
        // through 255 so it fits the uint8.
        if (!entry.GetMember("spawn_count").IsNil()) {
            emitter.spawnCount = static_cast<uint8>(ReadClamped(source, "spawn_count", 1, 1, 255));
        }
        sheet.emitters.emplace(name, std::move(emitter));
    }
    return true;
}

} // namespace

bool ReadParticleSheet(const DynamicStructure& file, const std::string& filePath, bool reportDataErrors,
    ParticleSheet& sheet)
{
    // The reader is a temporary, so its named-mesh table is dropped when the read ends; the
    // definitions keep their own Mesh values.
    return SheetReader(filePath, reportDataErrors).Read(file, sheet);
}

} // namespace Kelvane::Graphics
