#pragma once
// The reference-counted cache behind every asset manager (textures, shaders,
// meshes, audio data, animations). Resources live in slots reached through
// small typed handles and are shared by name: a manager looks a name up with
// GetResourceHandle, adds a reference when it is there and otherwise loads the
// resource and creates it under the name. Releasing is DecrementReference and,
// when the count reaches 0, the manager's own clean-up and DestroyResource.
// Free slots are reused lowest index first, so handles stay small; the slot
// array never shrinks. A cache is used from one thread.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_error.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Grellwick::Core {

// A slot index made distinct per cache by its tag type.
template <typename Tag> class ResourceHandle {
public:
    static constexpr uint32 InvalidValue = 0xFFFFFFFF;

    constexpr ResourceHandle() = default;
    constexpr explicit ResourceHandle(uint32 value) : mValue(value) {}

    constexpr uint32 GetValue() const { return mValue; }
    constexpr bool IsValid() const { return mValue != InvalidValue; }
    constexpr bool operator==(const ResourceHandle&) const = default;

private:
    uint32 mValue = InvalidValue;
};

template <typename T, typename Tag> class ResourceCache {
public:
    using Handle = ResourceHandle<Tag>;

    // Takes a slot for a copy of the resource with a count of 1 and enters the
    // name (when not empty). A name that is already entered is reported and
    // shares its slot instead.
    Handle CreateResource(const T& resource, const std::string& name)
    {
        const Handle existing = GetResourceHandle(name);
        if (existing.IsValid()) {
            Error::TriggerError(__FILE__, __LINE__, "This probably should never happen...");
            IncrementReference(existing);
            return existing;
        }
        const Handle handle(TakeFreeSlot(resource));
        if (!name.empty()) {
            mNameIndex[name] = handle;
        }
        return handle;
    }

    // The handle entered for the name, or the invalid handle.
    Handle GetResourceHandle(const std::string& name) const
    {
        const auto found = mNameIndex.find(name);
        return found == mNameIndex.end() ? Handle() : found->second;
    }

    void IncrementReference(Handle handle)
    {
        Slot* slot = FindSlot(handle, "increment the reference count of");
        if (slot == nullptr) {
            return;
        }
        if (slot->referenceCount == 0) {
            Error::TriggerError(__FILE__, __LINE__,
                                "gwExternalError: Attempting to increment reference count of object with 0 references.");
        }
        ++slot->referenceCount;
    }

    // The caller checks afterwards whether the count reached 0. A count of 0 is
    // reported and stays 0, so the slot remains free for reuse.
    void DecrementReference(Handle handle)
    {
        Slot* slot = FindSlot(handle, "decrement the reference count of");
        if (slot == nullptr) {
            return;
        }
        if (slot->referenceCount == 0) {
            Error::TriggerError(__FILE__, __LINE__,
                                "gwInternalError: Attempting to decrement reference count of object with 0 references.");
            return;
        }
        --slot->referenceCount;
    }

    int32 GetReferenceCount(Handle handle) const
    {
        return handle.GetValue() < mSlots.size() ? mSlots[handle.GetValue()].referenceCount : 0;
    }

    // Frees the slot and removes every name entered for it. The resource is left
    // as it was: the manager has already released what it holds.
    void DestroyResource(Handle handle)
    {
        if (!handle.IsValid()) {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Attempting to destroy a resource with an invalid handle.");
            return;
        }
        if (handle.GetValue() >= mSlots.size()) {
            Error::TriggerError(__FILE__, __LINE__,
                                "gwExternalError: Attempting to destroy a resource with an out-of-bounds handle.");
            return;
        }
        mSlots[handle.GetValue()].referenceCount = 0;
        std::erase_if(mNameIndex, [handle](const auto& entry) { return entry.second == handle; });
    }

    // The slot's resource; a freed slot still yields its old resource. After a
    // report about the handle, a default resource that belongs to no slot.
    T& GetResource(Handle handle)
    {
        if (!CheckAccess(handle)) {
            mStandIn = T();
            return mStandIn;
        }
        return mSlots[handle.GetValue()].resource;
    }

    const T& GetResource(Handle handle) const
    {
        if (!CheckAccess(handle)) {
            static const T standIn{};
            return standIn;
        }
        return mSlots[handle.GetValue()].resource;
    }

    // Calls action(resource, handle) for every slot in use, in index order, and
    // answers how many calls were made.
    template <typename Action> size_t ForEachResource(Action&& action)
    {
        size_t calls = 0;
        for (size_t index = 0; index < mSlots.size(); ++index) {
            if (mSlots[index].referenceCount > 0) {
                action(mSlots[index].resource, Handle(static_cast<uint32>(index)));
                ++calls;
            }
        }
        return calls;
    }

    // Within the slots and in use.
    bool IsLive(Handle handle) const
    {
        return handle.GetValue() < mSlots.size() && mSlots[handle.GetValue()].referenceCount > 0;
    }

private:
    struct Slot {
        int32 referenceCount = 0;
        T resource;
    };

    uint32 TakeFreeSlot(const T& resource)
    {
        for (size_t index = 0; index < mSlots.size(); ++index) {
            if (mSlots[index].referenceCount == 0) {
                mSlots[index].referenceCount = 1;
                mSlots[index].resource = resource;
                return static_cast<uint32>(index);
            }
        }
        mSlots.push_back(Slot{1, resource});
        return static_cast<uint32>(mSlots.size() - 1);
    }

    // The slot of a handle that indexes the slots; otherwise reported and null.
    Slot* FindSlot(Handle handle, const char* action)
    {
        if (handle.GetValue() >= mSlots.size()) {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Attempting to %s a resource with an %s handle.", action,
                                handle.IsValid() ? "out-of-bounds" : "invalid");
            return nullptr;
        }
        return &mSlots[handle.GetValue()];
    }

    bool CheckAccess(Handle handle) const
    {
        if (!handle.IsValid()) {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Attempting to access a resource with an invalid handle.");
            return false;
        }
        if (handle.GetValue() >= mSlots.size()) {
            Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Invalid handle, access out of range.");
            return false;
        }
        return true;
    }

    std::unordered_map<std::string, Handle> mNameIndex;
    std::vector<Slot> mSlots;
    T mStandIn{};
};

} // namespace Grellwick::Core
