/*
 * Holds each uniform's last value and queues it in its table's dirty list when it changes;
 * CleanDirtyObjects then uploads the queue with glUniform calls. glUniform writes to the program
 * currently in use, so that program must be bound before cleaning. The table owns its objects, and
 * each object reports to the table through the observer interface given at construction.
 */
#include "kel/graphics/implementation/kely_shader_uniform_object.h"

#include "grellwick/core/gw_error.h"

#include <GL/glew.h>

#include <algorithm>

namespace Kelvane::kelImplementation {

CleanableInterface::~CleanableInterface() = default;
CleanableObserverInterface::~CleanableObserverInterface() = default;

UniformObject::UniformObject(CleanableObserverInterface& observer, int32 location, int value)
    : mIntValue(value), mObserver(&observer), mLocation(location), mKind(kIntegerKind)
{
    // A new uniform is queued at once, so its first value reaches the program at the next clean.
    MarkDirty();
}

UniformObject::UniformObject(CleanableObserverInterface& observer, int32 location, const float* values, uint8 count)
    : mObserver(&observer), mLocation(location), mKind(count)
{
    // At most kMaximumFloatCount floats are copied, whatever the count.
    std::copy(values, values + std::min(count, kMaximumFloatCount), mValues);
    MarkDirty();
}

void UniformObject::MarkDirty()
{
    mDirty = true;
    mObserver->OnDirty(*this);
}

void UniformObject::Clean()
{
    // A location of -1 means the program lacks the uniform: nothing is uploaded, the value is
    // kept, and the object still becomes clean.
    if (mLocation != -1) {
        switch (mKind) {
        case 0: glUniform1i(mLocation, mIntValue); break;
        case 1: glUniform1f(mLocation, mValues[0]); break;
        case 2: glUniform2f(mLocation, mValues[0], mValues[1]); break;
        case 3: glUniform3f(mLocation, mValues[0], mValues[1], mValues[2]); break;
        case 4: glUniform4f(mLocation, mValues[0], mValues[1], mValues[2], mValues[3]); break;
        // GL_TRUE transposes the row-major values on upload.
        case 9: glUniformMatrix3fv(mLocation, 1, GL_TRUE, mValues); break;
        case 16: glUniformMatrix4fv(mLocation, 1, GL_TRUE, mValues); break;
        default:
            Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                "kelInternalError: Unknown case for uniform upload.");
            break;
        }
    }
    mDirty = false;
}

void UniformObject::SetValue(int value)
{
    if (mKind != kIntegerKind) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "kelInternalError: Expected size match with uniform values.");
        return;
    }
    const bool changed = mIntValue != value;
    mIntValue = value;
    // Only a clean object is queued, so repeated sets between draws add one list entry, not
    // several.
    if (!mDirty && changed) {
        MarkDirty();
    }
}

void UniformObject::SetValue(const float* values, uint8 count)
{
    if (mKind != count) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "kelInternalError: Expected size match with uniform values.");
        return;
    }
    // Written as "not equal" so that NaN counts as a change.
    bool changed = false;
    for (uint8 index = 0; index < count; ++index) {
        changed = changed || !(mValues[index] == values[index]);
        mValues[index] = values[index];
    }
    if (!mDirty && changed) {
        MarkDirty();
    }
}

void UniformObject::Relocate(int32 location)
{
    mLocation = location;
    // The object is marked dirty whatever its state, so the value is uploaded again to the new
    // location.
    MarkDirty();
}

size_t ShaderUniformTable::NameHash::operator()(const std::string& name) const
{
    uint64 hash = 14695981039346656037ull;
    for (const char character : name) {
        hash ^= static_cast<uint8>(character);
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

// The table starts with 8 buckets and rehashes once there are more names than buckets.
ShaderUniformTable::ShaderUniformTable() : mUniforms(8)
{
    mUniforms.max_load_factor(1.0f);
}

void ShaderUniformTable::OnDirty(CleanableInterface& object) { mDirtyList.push_back(&object); }

UniformObject* ShaderUniformTable::Find(const std::string& name)
{
    const auto found = mUniforms.find(name);
    return found == mUniforms.end() ? nullptr : found->second.get();
}

UniformObject& ShaderUniformTable::Add(const std::string& name, int32 location, int value)
{
    // operator[] inserts an empty slot for a new name; for an existing name, the given location
    // and value are ignored.
    std::unique_ptr<UniformObject>& slot = mUniforms[name];
    if (!slot) {
        slot = std::make_unique<UniformObject>(*this, location, value);
    }
    return *slot;
}

UniformObject& ShaderUniformTable::Add(const std::string& name, int32 location, const float* values, uint8 count)
{
    std::unique_ptr<UniformObject>& slot = mUniforms[name];
    if (!slot) {
        slot = std::make_unique<UniformObject>(*this, location, values, count);
    }
    return *slot;
}

void ShaderUniformTable::CleanDirtyObjects()
{
    // Clean never calls OnDirty, so the list does not change during this loop.
    for (CleanableInterface* object : mDirtyList) {
        object->Clean();
    }
    mDirtyList.clear();
}

} // namespace Kelvane::kelImplementation
