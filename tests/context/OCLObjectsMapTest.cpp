/*
 * Drives OCLObjectsMap with a fake API object whose fields record what the map did to it. Two
 * counts run side by side: apiCount, which the map lowers through Release(), and the reference
 * count behind SharedPtr, which tells who still holds the object. The tests add objects, look them
 * up by handle address, let them leave by removal, release or a sweep, then check both counts and
 * the recorded marks. Ids are shared by all maps of one handle kind, so their exact values depend
 * on what earlier code drew.
 */
#include "OCLObjectsMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

struct _cl_maptest_int
{
    void* object;
};
// A second handle kind mapped to the same object class. It exists for its separate id sequence;
// HandleOf() still yields the first kind, so maps of this kind are not looked up by handle here.
struct _cl_maptest_other_int
{
    void* object;
};

namespace
{

/// An API object with every optional hook the maps call.
class FakeApiObject : public virtual Zemyx::OpenCL::Utils::ReferenceCountedObject
{
public:
    FakeApiObject() { m_handle.object = this; }

    const char* GetTypeName() const override { return "FakeApiObject"; }
    // Deletes the object itself, so instances must come from new. The hook is a member and has to
    // run before the delete.
    void Cleanup(bool) override
    {
        if (onCleanup)
            onCleanup();
        delete this;
    }

    long Release()
    {
        // Lowers the count unless it is already 0. A failed exchange reloads `count`, so the zero
        // check is repeated before another try. Starting from 2, successive calls return 1, 0 and
        // then -1, and the stored count stays at 0.
        long count = apiCount.load();
        do
        {
            if (count <= 0)
                return -1;
        } while (!apiCount.compare_exchange_weak(count, count - 1));
        return count - 1;
    }
    // The handle is the address of the embedded struct, so it is distinct per object and valid
    // just as long as the object lives.
    void* GetHandle() const { return const_cast<_cl_maptest_int*>(&m_handle); }
    void SetId(uint32_t value) { id = value; }
    void SetKeepMemory(bool keep) { keepMemory = keep; }
    void SetTerminate(bool value) { terminate = value; }

    // Starts at the one reference the creator of an API object holds. It is independent of
    // GetRefCnt(), which counts SharedPtr holders.
    std::atomic<long> apiCount{1};
    uint32_t id = 0;
    bool keepMemory = false;
    bool terminate = false;
    std::function<void()> onCleanup;

private:
    _cl_maptest_int m_handle;
};

// Adds no behaviour; its distinct dynamic type is what the class filter test needs.
class OtherFakeObject : public FakeApiObject
{
};

} // namespace

// The specialization has to be declared before a map over this handle type is instantiated.
template <> struct Zemyx::OpenCL::Framework::OCLObjectClass<_cl_maptest_int>
{
    using type = FakeApiObject;
};
template <> struct Zemyx::OpenCL::Framework::OCLObjectClass<_cl_maptest_other_int>
{
    using type = FakeApiObject;
};

namespace
{

using Map = OCLObjectsMap<_cl_maptest_int, _cl_context_int>;

_cl_maptest_int* HandleOf(const SharedPtr<FakeApiObject>& object)
{
    return static_cast<_cl_maptest_int*>(object->GetHandle());
}

TEST(OCLObjectsMapTest, IdsStartAtOnePerKindAndNeverRepeatAcrossMaps)
{
    // A kind of its own, so no other test has drawn ids from it.
    OCLObjectsMap<_cl_maptest_other_int, _cl_context_int> first, second;
    SharedPtr<FakeApiObject> a(new FakeApiObject), b(new FakeApiObject), c(new FakeApiObject);
    ASSERT_EQ(CL_SUCCESS, first.AddObject(a, true));
    ASSERT_NE(nullptr, second.AddObject(b));
    ASSERT_EQ(CL_SUCCESS, first.AddObject(c, false));
    EXPECT_EQ(1u, a->id);
    EXPECT_EQ(2u, b->id);
    EXPECT_EQ(0u, c->id) << "an add without the flag keeps the object's id";
    // The one-argument form always draws a new id, even when the map refuses.
    second.CloseForAdding();
    SharedPtr<FakeApiObject> d(new FakeApiObject);
    EXPECT_EQ(nullptr, second.AddObject(d));
    SharedPtr<FakeApiObject> e(new FakeApiObject);
    ASSERT_EQ(CL_SUCCESS, first.AddObject(e, true));
    // Id 3 went to the refused `d`, so the next draw gives 4 although it comes from the other map.
    EXPECT_EQ(4u, e->id);
}

TEST(OCLObjectsMapTest, AddRefusesEmptyDuplicateAndClosed)
{
    Map map;
    SharedPtr<FakeApiObject> object(new FakeApiObject);
    EXPECT_EQ(CL_INVALID_VALUE, map.AddObject(SharedPtr<FakeApiObject>(), true));
    EXPECT_EQ(nullptr, map.AddObject(SharedPtr<FakeApiObject>()));

    ASSERT_EQ(CL_SUCCESS, map.AddObject(object, true));
    const uint32_t firstId = object->id;
    EXPECT_EQ(CL_ERR_KEY_ALLREADY_EXISTS, map.AddObject(object, false));
    EXPECT_EQ(1u, map.Count());
    EXPECT_EQ(object.GetPtr(), map.GetOCLObject(HandleOf(object)).GetPtr());
    // One reference is `object`, the other is the map's. The pointer returned by the lookup above
    // was a temporary and is already gone.
    EXPECT_EQ(2, object->GetRefCnt()) << "the refused add took no second reference";
    EXPECT_EQ(firstId, object->id);

    map.CloseForAdding();
    SharedPtr<FakeApiObject> late(new FakeApiObject);
    EXPECT_EQ(CL_ERR_FAILURE, map.AddObject(late, true));
    EXPECT_EQ(nullptr, map.AddObject(late));
    EXPECT_FALSE(map.GetOCLObject(HandleOf(late)));
    EXPECT_EQ(1, late->GetRefCnt());
}

TEST(OCLObjectsMapTest, LookupComparesHandlesWithoutReadingThem)
{
    Map map;
    SharedPtr<FakeApiObject> object(new FakeApiObject);
    ASSERT_EQ(CL_SUCCESS, map.AddObject(object, true));
    // None of these addresses holds a handle struct, and the last two are made-up numbers. A map
    // that followed the pointer could crash here, while one that compares addresses just finds
    // nothing.
    int local = 0;
    const _cl_maptest_int* bad[] = {nullptr, reinterpret_cast<_cl_maptest_int*>(&local),
                                    reinterpret_cast<_cl_maptest_int*>(uintptr_t(0xDEADBEEF0)),
                                    reinterpret_cast<_cl_maptest_int*>(uintptr_t(8))};
    for (const _cl_maptest_int* handle : bad)
    {
        EXPECT_FALSE(map.GetOCLObject(handle));
        EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, map.RemoveObject(handle));
        EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, map.ReleaseObject(handle));
    }
}

TEST(OCLObjectsMapTest, ReleaseObjectRemovesAtZeroAndRefusesBelow)
{
    Map map;
    SharedPtr<FakeApiObject> object(new FakeApiObject);
    object->apiCount = 2;
    ASSERT_EQ(CL_SUCCESS, map.AddObject(object, true));
    EXPECT_EQ(CL_SUCCESS, map.ReleaseObject(HandleOf(object)));
    EXPECT_TRUE(map.GetOCLObject(HandleOf(object))) << "one API reference is left";
    EXPECT_EQ(CL_SUCCESS, map.ReleaseObject(HandleOf(object)));
    EXPECT_FALSE(map.GetOCLObject(HandleOf(object)));
    EXPECT_EQ(1, object->GetRefCnt()) << "only the test's reference is left";

    // An entry whose count is already 0 (released outside the map) fails.
    ASSERT_EQ(CL_SUCCESS, map.AddObject(object, false));
    // Release() answers -1 here, and the map then reports failure and keeps the entry instead of
    // dropping it.
    EXPECT_EQ(CL_ERR_FAILURE, map.ReleaseObject(HandleOf(object)));
    EXPECT_EQ(0, object->apiCount.load());
    EXPECT_TRUE(map.GetOCLObject(HandleOf(object)));
}

TEST(OCLObjectsMapTest, CleanupRunsAfterTheLockOnRemoveAndRelease)
{
    // A clean-up that uses the map would deadlock if it ran under its lock.
    for (bool throughRelease : {false, true})
    {
        Map map;
        bool cleaned = false;
        {
            // The inner scope ends the test's own reference, so the map holds the last one and
            // taking the entry out triggers Cleanup().
            SharedPtr<FakeApiObject> object(new FakeApiObject);
            object->onCleanup = [&] {
                EXPECT_EQ(0u, map.Count());
                cleaned = true;
            };
            ASSERT_EQ(CL_SUCCESS, map.AddObject(object, true));
        }
        const _cl_maptest_int* handle = nullptr;
        // No pointer to the object is left in the test, so the handle is fetched from the map's
        // entry.
        map.ForEach([&](const SharedPtr<FakeApiObject>& entry) {
            handle = HandleOf(entry);
            return true;
        });
        EXPECT_EQ(CL_SUCCESS, throughRelease ? map.ReleaseObject(handle) : map.RemoveObject(handle));
        EXPECT_TRUE(cleaned);
    }
}

TEST(OCLObjectsMapTest, KeepStorageAndTerminateMarksReachLeavingObjects)
{
    Map map;
    SharedPtr<FakeApiObject> removed(new FakeApiObject), released(new FakeApiObject),
        swept(new FakeApiObject), early(new FakeApiObject);
    for (auto* object : {&removed, &released, &swept, &early})
        ASSERT_EQ(CL_SUCCESS, map.AddObject(*object, true));
    EXPECT_EQ(CL_SUCCESS, map.RemoveObject(HandleOf(early)));
    EXPECT_FALSE(early->keepMemory) << "the flag was not set yet";

    map.SetKeepStorage();
    EXPECT_EQ(CL_SUCCESS, map.RemoveObject(HandleOf(removed)));
    EXPECT_EQ(CL_SUCCESS, map.ReleaseObject(HandleOf(released)));
    // `swept` is the one object still in the map. The sweep sets its terminate mark and takes its
    // API count from 1 to 0.
    map.ReleaseAllObjects(true);
    EXPECT_TRUE(removed->keepMemory);
    EXPECT_TRUE(released->keepMemory);
    EXPECT_TRUE(swept->keepMemory);
    EXPECT_TRUE(swept->terminate);
    EXPECT_EQ(0, swept->apiCount.load());
    EXPECT_EQ(0u, map.Count());
}

TEST(OCLObjectsMapTest, AllObjectsFilterVisitsEveryEntryAndCollectsOnlyItsClass)
{
    Map map;
    std::vector<SharedPtr<FakeApiObject>> objects;
    for (int i = 0; i < 6; ++i)
    {
        // Odd indexes 1, 3 and 5 get the derived class, which gives three matches among six
        // entries.
        objects.emplace_back(i % 2 ? new OtherFakeObject : new FakeApiObject);
        ASSERT_EQ(CL_SUCCESS, map.AddObject(objects.back(), true));
    }
    std::vector<SharedPtr<OtherFakeObject>> collected;
    AllObjectsFilter<OtherFakeObject> filter(collected);
    int visited = 0;
    map.ForEach([&](const SharedPtr<FakeApiObject>& entry) {
        ++visited;
        // The filter's result decides whether the walk goes on, so it must be true for entries it
        // does not collect as well; otherwise `visited` would stop short of 6.
        return filter(entry);
    });
    EXPECT_EQ(6, visited);
    ASSERT_EQ(3u, collected.size());
    for (const auto& other : collected)
        EXPECT_NE(nullptr, dynamic_cast<OtherFakeObject*>(other.GetPtr()));
    EXPECT_TRUE(filter(SharedPtr<FakeApiObject>())) << "an empty entry is skipped";
    EXPECT_EQ(3u, collected.size());
}

} // namespace
