/*
 * Keeps every shader program as a reference-counted record in a cache, built from files or from
 * source text, and rebuilt each time a graphics context appears. A record holds its stage names or
 * text, its GL names, the linker's list of active uniforms and a uniform table. Setting a uniform
 * by name updates the table of each record, or of one record, and resolves the location on the
 * first set. UploadDirtyUniforms then sends the bound record's changed values. Without a usable
 * context, records are still cached and binds only remembered. Watched files are recompiled when
 * they change, and a rebuild that fails keeps the running program.
 */
#include "kel/graphics/kel_shader_manager.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/math/gw_ranged_cast.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_renderer.h"
#include "kel/graphics/kel_shader_source.h"

#include <GL/glew.h>

#include <vector>

namespace Kelvane::Graphics {

// The global manager that SetStandardTransformUniforms and LoadInternalShaders go through.
ShaderManager theShaderManager;

void LoadInternalShaders() { theShaderManager.LoadInternalShaders(); }

} // namespace Kelvane::Graphics

namespace Kelvane::kelImplementation {

std::string ShaderData::GetDescription() const
{
    // Up to 128 characters of each stage's geometry, vertex and fragment field, joined in that
    // order with no separator. For file records these fields are file names, and for data records
    // preprocessed text. The result only goes into error messages.
    constexpr size_t kDescribedCharacters = 128;
    return geometrySource.substr(0, kDescribedCharacters) + vertexSource.substr(0, kDescribedCharacters) +
        fragmentSource.substr(0, kDescribedCharacters);
}

} // namespace Kelvane::kelImplementation

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::Error::TriggerError;
using kelImplementation::ActiveUniform;
using kelImplementation::ShaderData;
using kelImplementation::ShaderUniformTable;
using kelImplementation::UniformObject;
namespace Renderer = Grellwick::gwImplementation::Renderer;

// The value indexes kStageKinds in CompileStage and is the number printed in its compile error.
enum class Stage { Vertex = 0, Fragment = 1, Geometry = 2 };

// GL work needs a current context with the shader entry points (a legacy
// context may have none). Without them records are kept and built when a
// context appears.
bool CanUseShaders()
{
    return Renderer::IsContextAvailable() && glCreateShader != nullptr && glUseProgram != nullptr;
}

// The shader's name goes into the record's slot before anything can be
// reported, so that a load abandoned by a throwing report still frees it.
void CompileStage(Stage stage, const std::string& text, const std::string& recordString, uint32& shader)
{
    static const GLenum kStageKinds[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};
    shader = glCreateShader(kStageKinds[static_cast<int>(stage)]);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // The shader name is already in the slot, whether the report returns or throws, so
    // DeleteProgramObjects frees it either way.
    if (!Renderer::CheckShaderCompiled(shader)) {
        TriggerError(__FILE__, __LINE__, "ShaderManager: Failed to compile shader \"%s\" of type(%d).\n",
            recordString.c_str(), static_cast<int>(stage));
    }
}

void FillActiveUniforms(ShaderData& record)
{
    record.activeUniforms.clear();
    GLint count = 0;
    GLint longestName = 0;
    glGetProgramiv(record.program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(record.program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longestName);
    // One more char than the reported longest name, which already counts the terminator, so the
    // buffer is never short.
    std::vector<char> name(static_cast<size_t>(longestName) + 1);
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(record.program, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()), &length,
            &size, &type, name.data());
        GLint blockIndex = -1;
        const GLuint uniformIndex = static_cast<GLuint>(index);
        glGetActiveUniformsiv(record.program, 1, &uniformIndex, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
        ActiveUniform uniform;
        // GL reports an array uniform under its element-0 name, such as "uBones[0]", with size
        // giving the element count. That is why FindActiveUniform looks arrays up by element 0.
        uniform.name.assign(name.data(), static_cast<size_t>(length));
        uniform.arraySize = Grellwick::Math::RangedCast<uint32>(size);
        uniform.type = type;
        // Block members are fed through buffers, not by name, so CheckUniformsSetByCode leaves
        // them out.
        uniform.isBlockMember = blockIndex != -1;
        // Keyed by the reported name. ResolveLocation later writes the location into this entry.
        record.activeUniforms[uniform.name] = uniform;
    }
}

bool LinkProgram(ShaderData& record)
{
    // Vertex and fragment stages are required; the geometry stage is optional.
    if (record.vertexShader == 0 || record.fragmentShader == 0) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Expected to have valid vertex and fragment shaders.");
        return false;
    }
    record.program = glCreateProgram();
    if (record.geometryShader != 0) {
        glAttachShader(record.program, record.geometryShader);
    }
    glAttachShader(record.program, record.vertexShader);
    glAttachShader(record.program, record.fragmentShader);
    // Fixed places, so that one vertex layout serves every program; drivers
    // may put inputs and outputs that are not bound anywhere.
    glBindAttribLocation(record.program, 0, "vsPosition");
    glBindAttribLocation(record.program, 1, "vsNormal");
    glBindAttribLocation(record.program, 2, "vsColor");
    glBindAttribLocation(record.program, 3, "vsTextureUV");
    glBindAttribLocation(record.program, 4, "vsBoneIndex");
    glBindAttribLocation(record.program, 5, "vsBoneWeight");
    glBindFragDataLocation(record.program, 0, "finalFragColor");
    glBindFragDataLocation(record.program, 1, "finalAmbientColor");
    // The attribute and fragment-output bindings above take effect at this link. Bindings made
    // after it would only apply at a later relink.
    glLinkProgram(record.program);
    if (!Renderer::CheckProgramLinked(record.program)) {
        TriggerError(__FILE__, __LINE__,
            "kelError: ShaderManager Failed to link shader program \"%s\" + \"%s\" + \"%s\"",
            record.geometrySource.c_str(), record.vertexSource.c_str(), record.fragmentSource.c_str());
        // Only the program is deleted. The compiled shaders stay in the record for
        // DeleteProgramObjects to free.
        glDeleteProgram(record.program);
        record.program = 0;
        return false;
    }
    // The uniform list is read only from a program that linked.
    FillActiveUniforms(record);
    return true;
}

// The preprocessed text of one stage's file; empty when the file gave none.
std::string ReadStageFile(const std::string& fileName)
{
    return PreprocessShaderSource(ReadShaderText(fileName));
}

// Compiles and links the record's stages into its GL names; false after a report.
bool LoadRecord(ShaderData& record)
{
    // Data records already hold preprocessed text in these fields. For file records the fields
    // hold file names, and the texts are replaced just below by the files' contents.
    std::string geometryText = record.geometrySource;
    std::string vertexText = record.vertexSource;
    std::string fragmentText = record.fragmentSource;
    if (!record.isFromData) {
        // An empty geometry name means no geometry stage, and no file is read for it.
        geometryText = record.geometrySource.empty() ? std::string() : ReadStageFile(record.geometrySource);
        vertexText = ReadStageFile(record.vertexSource);
        fragmentText = ReadStageFile(record.fragmentSource);
        // A named geometry file that gives no text would otherwise leave the
        // program silently without its geometry stage.
        if (!record.geometrySource.empty() && geometryText.empty()) {
            TriggerError(__FILE__, __LINE__, "Failed to load geometry shader: \"%s\"", record.geometrySource.c_str());
            return false;
        }
    }
    // Empty text, whether from a file or from data, counts as a missing stage.
    if (vertexText.empty()) {
        TriggerError(__FILE__, __LINE__, "Failed to load vertex shader: \"%s\"", record.vertexSource.c_str());
        return false;
    }
    if (fragmentText.empty()) {
        TriggerError(__FILE__, __LINE__, "Failed to load fragment shader: \"%s\"", record.fragmentSource.c_str());
        return false;
    }
    // Stages compile one by one into the record's slots. If a report throws midway, the stages
    // made so far are in the record for cleanup.
    if (!geometryText.empty()) {
        CompileStage(Stage::Geometry, geometryText, record.geometrySource, record.geometryShader);
    }
    CompileStage(Stage::Vertex, vertexText, record.vertexSource, record.vertexShader);
    CompileStage(Stage::Fragment, fragmentText, record.fragmentSource, record.fragmentShader);
    return LinkProgram(record);
}

void DeleteProgramObjects(ShaderData& record)
{
    // Fragment, vertex, then geometry. A shader is detached only when there is a program to detach
    // it from. Every slot is zeroed, so a second call deletes nothing twice.
    for (uint32* shader : {&record.fragmentShader, &record.vertexShader, &record.geometryShader}) {
        if (*shader != 0) {
            if (record.program != 0) {
                glDetachShader(record.program, *shader);
            }
            glDeleteShader(*shader);
        }
        *shader = 0;
    }
    if (record.program != 0) {
        glDeleteProgram(record.program);
    }
    // A program of 0 marks a record with nothing built; BindShader and ResolveLocation test for
    // it.
    record.program = 0;
}

// The linker's entry for a name set by code; array elements are listed
// under element 0, and a whole array may be set under its bare name.
ActiveUniform* FindActiveUniform(ShaderData& record, const std::string& name)
{
    const size_t bracket = name.find('[');
    // "uBones[5]" becomes "uBones[0]". A bare "uBones" not found as it stands is tried again as
    // "uBones[0]", so a whole array can be set by its plain name.
    const std::string listed = bracket == std::string::npos ? name : name.substr(0, bracket + 1) + "0]";
    auto found = record.activeUniforms.find(listed);
    if (found == record.activeUniforms.end() && bracket == std::string::npos) {
        found = record.activeUniforms.find(name + "[0]");
    }
    return found == record.activeUniforms.end() ? nullptr : &found->second;
}

// The uniform's location in the record's program (-1 when it is not there),
// which also marks the linker's entry as set by code.
int32 ResolveLocation(ShaderData& record, const std::string& name)
{
    // With no program or no usable context, the name is kept at -1, and RelocateUniforms resolves
    // it once the program is built.
    if (record.program == 0 || !CanUseShaders()) {
        return -1;
    }
    const GLint location = glGetUniformLocation(record.program, name.c_str());
    // A name the program does not use gets -1 and leaves the linker's list unmarked.
    if (location == -1) {
        return -1;
    }
    ActiveUniform* active = FindActiveUniform(record, name);
    // GL gave a location but the linker's list has no entry for the name, which is reported.
    if (active == nullptr) {
        TriggerError(__FILE__, __LINE__, "kelInteralError: Expected to find the uniform named: %s in shader %s",
            name.c_str(), record.GetDescription().c_str());
    }
    else {
        // A location other than -1 marks the entry as set by code for CheckUniformsSetByCode.
        active->location = location;
    }
    return location;
}

void RelocateUniforms(ShaderData& record)
{
    // Locations belong to one GL program, so this lookup into the record's current program is
    // needed after every build or rebuild.
    record.uniformTable->Relocate([&record](const std::string& name) { return ResolveLocation(record, name); });
}

void SetUniformOnRecord(ShaderData& record, const std::string& name, int value)
{
    // A record without a table is skipped; MakeRecord always gives one.
    if (!record.uniformTable) {
        return;
    }
    // A name already in the table only gets its value changed; the GL upload waits for
    // UploadDirtyUniforms.
    if (UniformObject* uniform = record.uniformTable->Find(name)) {
        uniform->SetValue(value);
        return;
    }
    // First set of this name on this record: it is added with a location resolved now, which may
    // be -1.
    record.uniformTable->Add(name, ResolveLocation(record, name), value);
}

void SetUniformOnRecord(ShaderData& record, const std::string& name, const float* values, uint8 count)
{
    if (!record.uniformTable) {
        return;
    }
    // A uniform holds at most kMaximumFloatCount floats, so a larger count is refused before
    // anything is copied.
    if (count > UniformObject::kMaximumFloatCount) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Unexpected size, will cause buffer-overrun.");
        return;
    }
    if (UniformObject* uniform = record.uniformTable->Find(name)) {
        uniform->SetValue(values, count);
        return;
    }
    record.uniformTable->Add(name, ResolveLocation(record, name), values, count);
}

ShaderData MakeRecord(const std::string& vertex, const std::string& fragment, const std::string& geometry,
    bool isFromData)
{
    ShaderData record;
    record.geometrySource = geometry;
    record.vertexSource = vertex;
    record.fragmentSource = fragment;
    record.isFromData = isFromData;
    // Each record gets a table of its own, which is where the values set by name are kept.
    record.uniformTable = std::make_shared<ShaderUniformTable>();
    return record;
}

} // namespace

ShaderHandle ShaderManager::CreateShaderFromFile(const std::string& vertexFile, const std::string& fragmentFile,
    const std::string& geometryFile)
{
    // The full names, so that long paths sharing their first characters stay apart.
    const std::string name = geometryFile + '\n' + vertexFile + '\n' + fragmentFile;
    // A repeat request for the same three files returns the cached handle with one more reference.
    // DestroyShader must be called once for each create.
    const ShaderHandle existing = mCache.GetResourceHandle(name);
    if (existing.IsValid()) {
        mCache.IncrementReference(existing);
        return existing;
    }
    // Watched even when the record is not built yet, so that ReloadChangedShaders can rebuild it
    // after an edit.
    mWatcher.WatchFile(geometryFile);
    mWatcher.WatchFile(vertexFile);
    mWatcher.WatchFile(fragmentFile);
    ShaderData record = MakeRecord(vertexFile, fragmentFile, geometryFile, false);
    // Without a context the record is cached unbuilt, and CreateGraphicsContext builds it. A
    // failed load is cached too, with program 0.
    if (CanUseShaders()) {
        LoadRecord(record);
    }
    return mCache.CreateResource(record, name);
}

ShaderHandle ShaderManager::CreateShaderFromData(const std::string& vertexSource, const std::string& fragmentSource,
    const std::string& geometrySource)
{
    // Preprocessed once here; LoadRecord uses a data record's text as it stands.
    ShaderData record = MakeRecord(PreprocessShaderSource(vertexSource), PreprocessShaderSource(fragmentSource),
        PreprocessShaderSource(geometrySource), true);
    if (CanUseShaders()) {
        LoadRecord(record);
    }
    // Data shaders are never shared. Each gets a name of its own: "ShaderFromData1",
    // "ShaderFromData2" and so on.
    ++mDataShaderCount;
    return mCache.CreateResource(record, "ShaderFromData" + std::to_string(mDataShaderCount));
}

void ShaderManager::DestroyShader(ShaderHandle handle)
{
    // The count goes down first; the record is freed only when a valid handle reaches zero
    // references.
    mCache.DecrementReference(handle);
    if (!handle.IsValid() || mCache.GetReferenceCount(handle) > 0) {
        return;
    }
    // The slot may be reused by another program, which must not pass for bound.
    if (handle == mBoundShader) {
        BindShader(ShaderHandle());
    }
    ShaderData& record = mCache.GetResource(handle);
    // GL objects exist only while a context is usable; without one there is nothing to delete.
    if (CanUseShaders()) {
        DeleteProgramObjects(record);
    }
    mCache.DestroyResource(handle);
}

void ShaderManager::BindShader(ShaderHandle handle)
{
    if (!CanUseShaders()) {
        mBoundShader = handle;
        return;
    }
    // The program current at the first bind in each context is what binding an invalid handle
    // restores.
    if (!mDefaultProgramSaved) {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        mDefaultProgram = static_cast<uint32>(current);
        mDefaultProgramSaved = true;
    }
    // Binding the handle that is already bound makes no GL call.
    if (handle == mBoundShader) {
        return;
    }
    mBoundShader = handle;
    if (!handle.IsValid()) {
        glUseProgram(mDefaultProgram);
        return;
    }
    const ShaderData& record = mCache.GetResource(handle);
    if (record.program == 0) {
        TriggerError(__FILE__, __LINE__, "Error: Shader is being bound to invalid shader!?");
        return;
    }
    glUseProgram(record.program);
}

void ShaderManager::PushShader(ShaderHandle handle)
{
    // Keeps the previous handle for PopShader. After the bind, the standard transform uniforms are
    // sent to every program, not only this one.
    mShaderStack.push_back(mBoundShader);
    BindShader(handle);
    SetStandardTransformUniforms(GetObjectMatrix());
}

void ShaderManager::PopShader()
{
    if (mShaderStack.empty()) {
        TriggerError(__FILE__, __LINE__, "kelExternalError: PopShader without a matching PushShader.");
        return;
    }
    // The saved handle is bound before it is popped; a pop does not re-send the transform
    // uniforms.
    BindShader(mShaderStack.back());
    mShaderStack.pop_back();
}

uint32 ShaderManager::GetShaderProgram(ShaderHandle handle) const
{
    // Returns 0 for a handle the cache no longer holds.
    return mCache.IsLive(handle) ? mCache.GetResource(handle).program : 0;
}

const kelImplementation::ShaderData* ShaderManager::GetShaderData(ShaderHandle handle) const
{
    return mCache.IsLive(handle) ? &mCache.GetResource(handle) : nullptr;
}

void ShaderManager::SetShaderUniform(const std::string& name, int value)
{
    // Every record gets the value, bound or not, so a program bound later already holds it.
    mCache.ForEachResource([&](ShaderData& record, ShaderHandle) { SetUniformOnRecord(record, name, value); });
}

void ShaderManager::SetShaderUniform(const std::string& name, const float* values, uint8 count)
{
    mCache.ForEachResource([&](ShaderData& record, ShaderHandle) { SetUniformOnRecord(record, name, values, count); });
}

void ShaderManager::SetShaderUniform(ShaderHandle handle, const std::string& name, int value)
{
    SetUniformOnRecord(mCache.GetResource(handle), name, value);
}

void ShaderManager::SetShaderUniform(ShaderHandle handle, const std::string& name, const float* values, uint8 count)
{
    SetUniformOnRecord(mCache.GetResource(handle), name, values, count);
}

void ShaderManager::SetShaderUniform(ShaderHandle handle, const std::string& name, const Vector2& value)
{
    const float values[2] = {value.x, value.y};
    // Sent as two floats, x then y, through the float-array setter.
    SetShaderUniform(handle, name, values, 2);
}

void ShaderManager::SetShaderUniform(ShaderHandle handle, const std::string& name, const Matrix4& value,
    bool transposed)
{
    if (!transposed) {
        TriggerError(__FILE__, __LINE__, "This is not longer supported, so, whoops.");
    }
    // The 16 floats go as they are stored in elements.
    SetShaderUniform(handle, name, value.elements, 16);
}

void ShaderManager::UploadDirtyUniforms()
{
    // Only the bound program's changed values are sent; the other records keep theirs in their
    // tables.
    if (!mBoundShader.IsValid()) {
        return;
    }
    ShaderData& record = mCache.GetResource(mBoundShader);
    if (!record.uniformTable || !CanUseShaders()) {
        return;
    }
    record.uniformTable->CleanDirtyObjects();
    // Checked in the first context's lifetime only: later contexts rebuild
    // programs whose values were all set before.
    if (mContextCount == 1) {
        CheckUniformsSetByCode(record);
    }
}

void ShaderManager::CheckUniformsSetByCode(const ShaderData& record) const
{
    for (const auto& [name, uniform] : record.activeUniforms) {
        // Struct members ("."), array elements ("[") and block members are left out; only plain
        // names must be set by code.
        const bool plain = name.find_first_of(".[") == std::string::npos && !uniform.isBlockMember;
        // uObjectToProjection is exempt, since the framework sets it. Any other plain uniform
        // still at -1 was never set by name on this record.
        if (plain && name != "uObjectToProjection" && uniform.location == -1) {
            TriggerError(__FILE__, __LINE__,
                "kelError: Expected uniform \"%s\" to be initialized by code and it is not. %s", name.c_str(),
                record.GetDescription().c_str());
        }
    }
}

void ShaderManager::CreateGraphicsContext()
{
    // Counted so that UploadDirtyUniforms can tell the first context from later ones.
    ++mContextCount;
    if (CanUseShaders()) {
        mCache.ForEachResource([](ShaderData& record, ShaderHandle) {
            // Names from the previous context are dropped without deleting them;
            // DestroyGraphicsContext has already freed them.
            record.program = record.geometryShader = record.vertexShader = record.fragmentShader = 0;
            LoadRecord(record);
            // The values in each table are aimed at the new program's locations.
            RelocateUniforms(record);
        });
    }
    if (!AreInternalShadersCreated()) {
        CreateInternalShaders();
    }
}

void ShaderManager::DestroyGraphicsContext()
{
    if (CanUseShaders()) {
        // No program is left current while the programs are deleted.
        glUseProgram(0);
        mCache.ForEachResource([](ShaderData& record, ShaderHandle) { DeleteProgramObjects(record); });
    }
    // The next context has none of these programs current, and the 2D
    // renderer's program gets a new name in it.
    mBoundShader = ShaderHandle();
    mDefaultProgramSaved = false;
    mDefaultProgram = 0;
}

void ShaderManager::LoadInternalShaders() { CreateInternalShaders(); }

void ShaderManager::ReloadChangedShaders()
{
    for (const std::string& changedFile : mWatcher.GetChangedFiles()) {
        // The bound program is released before any record is rebuilt, and the remembered handle is
        // bound again after each changed file.
        const ShaderHandle remembered = mBoundShader;
        BindShader(ShaderHandle());
        mCache.ForEachResource([&](ShaderData& record, ShaderHandle handle) {
            TryReloadingShaderFromFile(changedFile, record, handle);
        });
        BindShader(remembered);
    }
}

void ShaderManager::TryReloadingShaderFromFile(const std::string& changedFile, ShaderData& record,
    ShaderHandle handle)
{
    if (record.isFromData || !CanUseShaders() ||
        (changedFile != record.geometrySource && changedFile != record.vertexSource &&
            changedFile != record.fragmentSource)) {
        return;
    }
    // Built in a separate record so that the running program stays usable until the new one links.
    ShaderData reloaded = MakeRecord(record.vertexSource, record.fragmentSource, record.geometrySource, false);
    bool loaded = false;
    // A report during the load throws, so an edit that does not build leaves
    // the running program untouched instead of ending the program.
    Grellwick::Core::Error::EnableThrowOnError();
    try {
        loaded = LoadRecord(reloaded);
    }
    catch (const Grellwick::gwImplementation::ExceptionalErrorHandler::ErroredException&) {
        loaded = false;
    }
    Grellwick::Core::Error::DisableThrowOnError();
    if (!loaded) {
        // Frees whatever stages were compiled before the failure.
        DeleteProgramObjects(reloaded);
        return;
    }
    // On success, the old GL objects are freed and the new names moved in. The record keeps its
    // own uniform table with the values set so far.
    DeleteProgramObjects(record);
    record.program = reloaded.program;
    record.geometryShader = reloaded.geometryShader;
    record.vertexShader = reloaded.vertexShader;
    record.fragmentShader = reloaded.fragmentShader;
    record.activeUniforms = reloaded.activeUniforms;
    // Makes the rebuilt program current before its locations are resolved. ReloadChangedShaders
    // binds the remembered handle again afterwards.
    BindShader(handle);
    RelocateUniforms(record);
}

} // namespace Kelvane::Graphics
