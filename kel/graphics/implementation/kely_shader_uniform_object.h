#pragma once
// The uniform values of one shader program, with dirty tracking: a value is
// uploaded only when it changed, right before the program's next draw.

#include "grellwick/core/gw_defines.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kelvane::kelImplementation {

class CleanableInterface {
public:
    virtual ~CleanableInterface() = 0;
    // Brings the GPU copy up to date.
    virtual void Clean() = 0;
};

class CleanableObserverInterface {
public:
    virtual ~CleanableObserverInterface() = 0;
    // Told when an object becomes dirty.
    virtual void OnDirty(CleanableInterface& object) = 0;
};

// One uniform of one program. The kind is 0 for an integer (also samplers
// and booleans) or the number of floats: 1 to 4, 9 (3x3 matrix) or 16 (4x4
// matrix). Matrices are held row-major as the math types hold them and are
// uploaded with the transpose flag.
class UniformObject : public CleanableInterface {
public:
    static constexpr uint8 kIntegerKind = 0;
    static constexpr uint8 kMaximumFloatCount = 16;

    UniformObject(CleanableObserverInterface& observer, int32 location, int value);
    // The count must be at most kMaximumFloatCount.
    UniformObject(CleanableObserverInterface& observer, int32 location, const float* values, uint8 count);

    // Uploads to the current program when the uniform is in it, and becomes clean.
    void Clean() override;

    // Takes the value, and becomes dirty when it was clean and the value
    // differs. A value of another kind is reported and ignored.
    void SetValue(int value);
    void SetValue(const float* values, uint8 count);

    // The program was rebuilt: the uniform's new place, and dirty, so that the
    // value reaches the new program.
    void Relocate(int32 location);

    int32 GetLocation() const { return mLocation; }
    uint8 GetKind() const { return mKind; }
    bool IsDirty() const { return mDirty; }
    int GetIntValue() const { return mIntValue; }
    const float* GetFloatValues() const { return mValues; }

private:
    void MarkDirty();

    float mValues[kMaximumFloatCount] = {};
    int32 mIntValue = 0;
    CleanableObserverInterface* mObserver;
    int32 mLocation;
    uint8 mKind;
    bool mDirty = false;
};

// The uniform values of one program by name. Shared by the copies of a
// program's record, so values survive the program being rebuilt.
class ShaderUniformTable : public CleanableObserverInterface {
public:
    ShaderUniformTable();

    void OnDirty(CleanableInterface& object) override;

    // Null when no value was set under the name yet.
    UniformObject* Find(const std::string& name);
    // A new dirty object under a name that has none yet (else the existing one).
    UniformObject& Add(const std::string& name, int32 location, int value);
    UniformObject& Add(const std::string& name, int32 location, const float* values, uint8 count);
    // Uploads every dirty object in the order they became dirty.
    void CleanDirtyObjects();
    // Every value is uploaded again at the next draw of the program whose
    // uniform locations the function gives.
    template <typename LocationOf> void Relocate(LocationOf&& locationOf)
    {
        for (auto& [name, uniform] : mUniforms) {
            uniform->Relocate(locationOf(name));
        }
    }

    size_t GetDirtyCount() const { return mDirtyList.size(); }
    size_t GetUniformCount() const { return mUniforms.size(); }

private:
    // FNV-1a, 64 bits.
    struct NameHash {
        size_t operator()(const std::string& name) const;
    };

    std::vector<CleanableInterface*> mDirtyList;
    std::unordered_map<std::string, std::unique_ptr<UniformObject>, NameHash> mUniforms;
};

} // namespace Kelvane::kelImplementation
