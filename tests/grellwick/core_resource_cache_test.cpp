// The reference-counted resource cache: slot reuse, names, counts and the
// reports for misused handles.
#include "grellwick/core/gw_resource_cache.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace Grellwick::Core;
using VellmaraTest::ErrorRecorder;

namespace {

// This empty type only serves as the second template argument, so the cache and its Handle form
// their own instantiation.
struct TestTag {};
using Cache = ResourceCache<std::string, TestTag>;
using Handle = Cache::Handle;

} // namespace

TEST(ResourceHandle, DefaultIsInvalid)
{
    // A default handle holds 0xFFFFFFFF and is invalid, while any other value, including 0, is
    // valid.
    EXPECT_FALSE(Handle().IsValid());
    EXPECT_EQ(Handle().GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(Handle(), Handle(0xFFFFFFFF));
    EXPECT_TRUE(Handle(0).IsValid());
    EXPECT_NE(Handle(0), Handle(1));
}

TEST(ResourceCache, FreedSlotsAreReusedLowestFirstAndNamesFollowTheirSlot)
{
    ErrorRecorder recorder;
    Cache cache;
    // New resources take slots 0, 1 and 2 in order, and each starts with one reference.
    EXPECT_EQ(cache.CreateResource("a", "A"), Handle(0));
    EXPECT_EQ(cache.CreateResource("b", "B"), Handle(1));
    EXPECT_EQ(cache.CreateResource("c", "C"), Handle(2));

    // Dropping the only reference brings the count to 0, and the slot is no longer live;
    // DestroyResource then frees it.
    cache.DecrementReference(Handle(1));
    EXPECT_EQ(cache.GetReferenceCount(Handle(1)), 0);
    EXPECT_FALSE(cache.IsLive(Handle(1)));
    cache.DestroyResource(Handle(1));
    // A freed slot still yields its old resource until it is reused.
    EXPECT_EQ(cache.GetResource(Handle(1)), "b");

    // Slot 1 is the lowest free slot, so "d" reuses it, the old name B finds nothing, and D maps
    // to slot 1 with a count of 1.
    EXPECT_EQ(cache.CreateResource("d", "D"), Handle(1));
    EXPECT_FALSE(cache.GetResourceHandle("B").IsValid());
    EXPECT_EQ(cache.GetResourceHandle("D"), Handle(1));
    EXPECT_EQ(cache.GetResource(Handle(1)), "d");
    EXPECT_EQ(cache.GetReferenceCount(Handle(1)), 1);
    EXPECT_TRUE(recorder.Empty());
}

TEST(ResourceCache, GetOrLoadPatternSharesByName)
{
    Cache cache;
    // The lambda looks up the name first and only adds a reference when it finds one, so a second
    // request shares the slot and raises its count to 2.
    auto getOrLoad = [&cache](const std::string& name) {
        const Handle found = cache.GetResourceHandle(name);
        if (found.IsValid()) {
            cache.IncrementReference(found);
            return found;
        }
        return cache.CreateResource("loaded " + name, name);
    };
    const Handle first = getOrLoad("grass.png");
    EXPECT_EQ(getOrLoad("grass.png"), first);
    EXPECT_EQ(cache.GetReferenceCount(first), 2);
    cache.DecrementReference(first);
    EXPECT_TRUE(cache.IsLive(first));
    cache.DecrementReference(first);
    EXPECT_FALSE(cache.IsLive(first));
}

TEST(ResourceCache, EmptyNameGetsASlotButNoIndexEntry)
{
    Cache cache;
    // A resource with an empty name gets a slot but no entry under "", so a second unnamed
    // resource takes a new slot instead of sharing.
    EXPECT_EQ(cache.CreateResource("x", ""), Handle(0));
    EXPECT_FALSE(cache.GetResourceHandle("").IsValid());
    EXPECT_EQ(cache.CreateResource("y", ""), Handle(1));
}

TEST(ResourceCache, ForEachResourceVisitsSlotsInUse)
{
    Cache cache;
    cache.CreateResource("a", "A");
    cache.CreateResource("b", "B");
    cache.CreateResource("c", "C");
    // After slot 1 drops to 0 and slot 2 rises to 2, the visit covers only the slots with a count
    // above 0, in slot order, and returns how many it visited.
    cache.DecrementReference(Handle(1));
    cache.IncrementReference(Handle(2));
    std::vector<uint32> visited;
    EXPECT_EQ(cache.ForEachResource([&visited](std::string& resource, Handle handle) {
        visited.push_back(handle.GetValue());
        // The callback gets the resource by reference, so the appended "!" stays in the cache.
        resource += "!";
    }),
              2u);
    EXPECT_EQ(visited, (std::vector<uint32>{0, 2}));
    EXPECT_EQ(cache.GetResource(Handle(2)), "c!");
}

TEST(ResourceCache, DestroyRemovesEveryNameOfTheSlot)
{
    ErrorRecorder recorder;
    Cache cache;
    const Handle handle = cache.CreateResource("shared", "first");
    // A second creation under an entered name is reported and shares the slot.
    EXPECT_EQ(cache.CreateResource("ignored", "first"), handle);
    EXPECT_TRUE(recorder.Contains("This probably should never happen..."));
    EXPECT_EQ(cache.GetReferenceCount(handle), 2);
    EXPECT_EQ(cache.GetResource(handle), "shared");

    const Handle other = cache.CreateResource("other", "second");
    // Destroying the slot removes its name from the index, while names of other slots stay.
    cache.DestroyResource(handle);
    EXPECT_FALSE(cache.GetResourceHandle("first").IsValid());
    EXPECT_EQ(cache.GetResourceHandle("second"), other);
}

TEST(ResourceCache, MisusedHandlesAreReportedAndNeverIndexTheSlots)
{
    Cache cache;
    cache.CreateResource("a", "A");
    // Each misuse must give one report, with invalid and out-of-range handles reported apart, and
    // any read must return an empty resource; the const GetResource acts the same.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { EXPECT_EQ(cache.GetResource(Handle()), ""); },
         "gwExternalError: Attempting to access a resource with an invalid handle."},
        {[&] { EXPECT_EQ(cache.GetResource(Handle(1)), ""); }, "gwInternalError: Invalid handle, access out of range."},
        {[&] { EXPECT_EQ(std::as_const(cache).GetResource(Handle(7)), ""); },
         "gwInternalError: Invalid handle, access out of range."},
        {[&] { cache.DestroyResource(Handle()); },
         "gwExternalError: Attempting to destroy a resource with an invalid handle."},
        {[&] { cache.DestroyResource(Handle(1)); },
         "gwExternalError: Attempting to destroy a resource with an out-of-bounds handle."},
        {[&] { cache.IncrementReference(Handle()); }, "invalid handle"},
        {[&] { cache.DecrementReference(Handle(5)); }, "out-of-bounds handle"},
    };
    for (const auto& [action, message] : cases) {
        ErrorRecorder recorder;
        action();
        EXPECT_EQ(recorder.Count(), 1u) << message;
        EXPECT_TRUE(recorder.Contains(message)) << message;
    }
    // Slot 0 still holds its resource after all the misuses.
    EXPECT_EQ(cache.GetResource(Handle(0)), "a");
}

TEST(ResourceCache, CountsAtZeroAreReported)
{
    Cache cache;
    const Handle handle = cache.CreateResource("a", "A");
    cache.DecrementReference(handle);
    {
        ErrorRecorder recorder;
        // Decrementing a count that is already 0 is reported, and the count stays at 0.
        cache.DecrementReference(handle);
        EXPECT_TRUE(recorder.Contains(
            "gwInternalError: Attempting to decrement reference count of object with 0 references."));
    }
    // The count never goes below 0, so the slot is still free for the next resource.
    EXPECT_EQ(cache.GetReferenceCount(handle), 0);
    // Because the count stayed at 0, the slot counts as free and "b" takes it.
    EXPECT_EQ(cache.CreateResource("b", "B"), handle);

    cache.DecrementReference(handle);
    ErrorRecorder recorder;
    // Incrementing a count of 0 is reported too, yet the count still rises to 1.
    cache.IncrementReference(handle);
    EXPECT_TRUE(
        recorder.Contains("gwExternalError: Attempting to increment reference count of object with 0 references."));
    EXPECT_EQ(cache.GetReferenceCount(handle), 1);
}
