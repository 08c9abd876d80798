#pragma once
// Every GLSL program of the 3D engine: built from shader files (materials,
// the track library) or from source text (the engine's built-in programs),
// compiled and linked with a fixed attribute layout, each with a table of
// uniform values that are uploaded only when they changed. Programs are
// shared by name through a reference-counted cache, bound through a stack,
// rebuilt when the graphics context is re-created and reloaded when their
// files change. Main thread only.
//
// Shader files are data: a file that is missing, empty or does not compile is
// reported and its program stays 0; binding such a program is reported too.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_resource_cache.h"
#include "grellwick/development/gw_file_watcher.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"
#include "kel/graphics/implementation/kely_shader_uniform_object.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace Kelvane::kelImplementation {

struct ShaderHandleSaver;

// One uniform as the linker reports it. The location stays -1 until code
// sets a value for it.
struct ActiveUniform {
    std::string name;
    int32 location = -1;
    uint32 arraySize = 0;
    uint32 type = 0;
    // Members of uniform blocks are filled through buffers, never set by name.
    bool isBlockMember = false;
};

struct ShaderData {
    // File names, or for programs built from text the preprocessed texts.
    // An empty geometry string means no geometry stage.
    std::string geometrySource;
    std::string vertexSource;
    std::string fragmentSource;
    bool isFromData = false;
    std::shared_ptr<ShaderUniformTable> uniformTable;
    std::map<std::string, ActiveUniform> activeUniforms;
    uint32 program = 0;
    uint32 geometryShader = 0;
    uint32 vertexShader = 0;
    uint32 fragmentShader = 0;

    // The first 128 characters of each of the three strings, joined; names
    // the program in messages.
    std::string GetDescription() const;
};

} // namespace Kelvane::kelImplementation

namespace Kelvane::Graphics {

using ShaderHandle = Grellwick::Core::ResourceHandle<kelImplementation::ShaderHandleSaver>;

class ShaderManager : public Grellwick::Core::Noncopyable {
public:
    using Matrix4 = Grellwick::Math::Matrix4;
    using Vector2 = Grellwick::Math::Vector2;

    // The same three names give the same program with one more reference.
    // A program that fails to load is still cached, with program 0.
    ShaderHandle CreateShaderFromFile(const std::string& vertexFile, const std::string& fragmentFile,
        const std::string& geometryFile = {});
    // Every call makes a new program, named "ShaderFromData" and a counter.
    ShaderHandle CreateShaderFromData(const std::string& vertexSource, const std::string& fragmentSource,
        const std::string& geometrySource = {});
    // Drops one reference; the program goes with the last one.
    void DestroyShader(ShaderHandle handle);

    // The invalid handle brings back the program that was current at the
    // first bind (the 2D renderer's). Binding the bound handle does nothing.
    void BindShader(ShaderHandle handle);
    // Binds and uploads the standard transforms of the renderer's object matrix.
    void PushShader(ShaderHandle handle);
    void PopShader();
    ShaderHandle GetBoundShader() const { return mBoundShader; }
    // 0 when the handle names no live program.
    uint32 GetBoundProgram() const { return GetShaderProgram(mBoundShader); }
    uint32 GetShaderProgram(ShaderHandle handle) const;

    // On every live program. Float counts are 1 to 4, 9 or 16.
    void SetShaderUniform(const std::string& name, int value);
    void SetShaderUniform(const std::string& name, const float* values, uint8 count);
    // On one program.
    void SetShaderUniform(ShaderHandle handle, const std::string& name, int value);
    void SetShaderUniform(ShaderHandle handle, const std::string& name, const float* values, uint8 count);
    void SetShaderUniform(ShaderHandle handle, const std::string& name, const Vector2& value);
    // Matrices are held row-major; transposed false is reported (and stored anyway).
    void SetShaderUniform(ShaderHandle handle, const std::string& name, const Matrix4& value, bool transposed);
    // Uploads the changed values of the bound program; called right before each draw.
    void UploadDirtyUniforms();

    // Rebuilds every program from its record after the context (re)appears,
    // and creates the built-in programs the first time.
    void CreateGraphicsContext();
    // Deletes every GL object; records, names and uniform values stay.
    void DestroyGraphicsContext();
    // Creates a new set of built-in programs.
    void LoadInternalShaders();
    // Rebuilds the programs whose files changed. A file that no longer builds
    // is reported as the edit goes on and the running program is kept.
    void ReloadChangedShaders();

    // Null when the handle names no live program.
    const kelImplementation::ShaderData* GetShaderData(ShaderHandle handle) const;
    int32 GetReferenceCount(ShaderHandle handle) const { return mCache.GetReferenceCount(handle); }
    int32 GetContextCount() const { return mContextCount; }

private:
    using Cache = Grellwick::Core::ResourceCache<kelImplementation::ShaderData, kelImplementation::ShaderHandleSaver>;

    void TryReloadingShaderFromFile(const std::string& changedFile, kelImplementation::ShaderData& record,
        ShaderHandle handle);
    void CheckUniformsSetByCode(const kelImplementation::ShaderData& record) const;

    Cache mCache;
    ShaderHandle mBoundShader;
    uint32 mDefaultProgram = 0;
    bool mDefaultProgramSaved = false;
    std::deque<ShaderHandle> mShaderStack;
    int32 mContextCount = 0;
    int32 mDataShaderCount = 0;
    Grellwick::Development::FileWatcher mWatcher;
};

extern ShaderManager theShaderManager;

// Creates the engine's built-in programs (the game calls it once the window exists).
void LoadInternalShaders();

} // namespace Kelvane::Graphics
