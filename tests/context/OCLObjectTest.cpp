/*
 * Checks the life of an OCLObject, from its handle record through its two reference counts to its
 * destruction, and then how OCLObjectsMap registers, releases and recycles entries. A small fake
 * object stands in for a real API object and writes its marks to a struct owned by the test, so
 * they can be read after the object is gone. The map tests need the OCLObjectClass specialization
 * that ties the fake handle type to the fake object. The node tests compare per-thread allocation
 * counts, so objects are built before a measured call and not inside it.
 */
#include "CountdownAllocation.h"
#include "OCLObject.h"
#include "OCLObjectsMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

// Serves as both the handle and the parent handle type in these tests. The tests fill it as a
// brace-initialized aggregate, so the order of the members matters: the tables come first, then
// the object pointer.
struct _cl_objtest_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace
{

/// What an object saw of its marks when it was destroyed.
struct Destruction
{
    bool destroyed = false;
    bool keepMemory = false;
    bool terminating = false;
};

/// An API object that records its invisibility and destruction.
class FakeObject : public OCLObject<_cl_objtest_int, _cl_objtest_int>
{
public:
    // Both arguments are optional. Without `seen` the destructor records nothing; with it, the
    // pointed-to struct must outlive the object.
    explicit FakeObject(_cl_objtest_int* parent = nullptr, Destruction* seen = nullptr)
        : OCLObject(parent, "FakeObject"), m_seen(seen)
    {
    }
    ~FakeObject() override
    {
        // The base part is still alive while this body runs, so the marks can still be read here.
        if (m_seen)
            *m_seen = {true, IsKeepMemory(), IsTerminating()};
    }

    void NotifyInvisible() override { invisibleCalls.fetch_add(1); }
    cl_int GetInfo(cl_int, size_t, void*, size_t*) const override { return CL_INVALID_VALUE; }
    void* GetHandle() const { return GetHandleRecord(); }

    // Atomic because Release runs on several threads at once in the concurrent test.
    std::atomic<int> invisibleCalls{0};

private:
    Destruction* m_seen;
};

} // namespace

// An explicit specialization has to stand in a namespace that encloses the template's own, so the
// unnamed namespace is closed before it and reopened after. It must also come before the first use
// of the map that would instantiate the trait.
template <> struct Zemyx::OpenCL::Framework::OCLObjectClass<_cl_objtest_int>
{
    using type = FakeObject;
};

namespace
{

// Made-up addresses that the tests compare but do not dereference. They differ from each other, so
// swapped table pointers would show up.
cl_icd_dispatch* const kIcdTable = reinterpret_cast<cl_icd_dispatch*>(0x1000);
void** const kCrtTable = reinterpret_cast<void**>(0x2000);

TEST(OCLObjectTest, HandleRecordCarriesTheParentsTablesAndPointsBack)
{
    FakeObject parent;
    EXPECT_EQ(nullptr, parent.GetEntryPoints().icdDispatch) << "no parent: zero tables";
    EXPECT_EQ(nullptr, parent.GetEntryPoints().crtDispatch);
    EXPECT_EQ(nullptr, parent.GetParentHandle());

    _cl_objtest_int parentRecord{{kIcdTable, kCrtTable}, nullptr};
    FakeObject child(&parentRecord);
    const _cl_objtest_int* record = child.GetHandleRecord();
    EXPECT_EQ(static_cast<const void*>(record), child.GetHandle());
    EXPECT_EQ(kIcdTable, record->entryPoints.icdDispatch);
    EXPECT_EQ(kCrtTable, record->entryPoints.crtDispatch);
    EXPECT_EQ(&parentRecord, child.GetParentHandle());
    using Base = OCLObject<_cl_objtest_int, _cl_objtest_int>;
    EXPECT_EQ(static_cast<Base*>(&child), FakeObject::FromHandleRecord(record));
    EXPECT_EQ(nullptr, FakeObject::FromHandleRecord(nullptr));

    // Zero is the id before registration; a map hands out ids from 1.
    EXPECT_EQ(0u, child.GetId());
    EXPECT_FALSE(child.IsTerminating());
    EXPECT_FALSE(child.IsKeepMemory());
    EXPECT_STREQ("FakeObject", child.GetTypeName());
}

TEST(OCLObjectTest, ApiCountIsSeparateFromTheInternalCount)
{
    // This pointer holds the one internal reference, so the object survives its API count reaching
    // zero and can still be queried.
    SharedPtr<FakeObject> object(new FakeObject);
    struct Step
    {
        bool retain;
        long result;
        long countAfter;
        int invisibleAfter;
    };
    // A new object starts with an API count of 1, so the first Retain gives 2. Retain returns 0,
    // while Release returns the count that is left, or -1 when there was nothing to release. The
    // last two steps raise the count from zero to 1 and drop it again, which brings a second
    // notice.
    const Step steps[] = {
        {true, 0, 2, 0},   {false, 1, 1, 0}, {false, 0, 0, 1},
        {false, -1, 0, 1}, // past zero: refused, count unchanged, no second notice
        {true, 0, 1, 1},   {false, 0, 0, 2},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        EXPECT_EQ(step.result, step.retain ? object->Retain() : object->Release()) << "step " << i;
        EXPECT_EQ(step.countAfter, object->GetApiRefCount()) << "step " << i;
        EXPECT_EQ(step.invisibleAfter, object->invisibleCalls.load()) << "step " << i;
    }
    EXPECT_EQ(1, object->GetRefCnt()) << "API calls never touch the internal count";
}

TEST(OCLObjectTest, ConcurrentRetainAndReleaseNotifyOnce)
{
    SharedPtr<FakeObject> object(new FakeObject);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                // Each thread retains before it releases, so the initial reference is never given
                // up: the count stays between 1 and 5 with four threads, and no notice may come.
                object->Retain();
                object->Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, object->GetApiRefCount());
    EXPECT_EQ(0, object->invisibleCalls.load());

    // Many releases race for the last reference: exactly one wins it.
    for (int t = 0; t < kThreads - 1; ++t)
        object->Retain();
    // Three retains on top of the initial reference make four, and eight threads release once
    // each. Whatever the order, the results are 3, 2, 1 and 0 once each, and -1 for the remaining
    // four.
    std::atomic<int> zeros{0}, refused{0};
    threads.clear();
    for (int t = 0; t < kThreads * 2; ++t)
        threads.emplace_back([&] {
            long result = object->Release();
            if (result == 0)
                zeros.fetch_add(1);
            else if (result == -1)
                refused.fetch_add(1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, zeros.load());
    EXPECT_EQ(kThreads, refused.load());
    EXPECT_EQ(0, object->GetApiRefCount());
    EXPECT_EQ(1, object->invisibleCalls.load());
}

TEST(OCLObjectTest, KeepStorageDestroysButLeavesTheRecordReadable)
{
    Destruction seen;
    _cl_objtest_int parentRecord{{kIcdTable, kCrtTable}, nullptr};
    // The raw pointer is kept because the test has to free the storage itself. The destructor has
    // already run by then, so plain `operator delete` is used; a delete expression would destroy
    // the object twice.
    FakeObject* raw = new FakeObject(&parentRecord, &seen);
    const _cl_objtest_int* record = raw->GetHandleRecord();
    {
        SharedPtr<FakeObject> object(raw);
        // The mark must be set while the object lives, as the end of this scope drops the last
        // internal reference.
        object->SetKeepMemory(true);
    }
    EXPECT_TRUE(seen.destroyed);
    // Reading freed storage is what AddressSanitizer would report here.
    EXPECT_EQ(kIcdTable, record->entryPoints.icdDispatch);
    ::operator delete(static_cast<void*>(raw));

    // Cleared so that the first object's result cannot satisfy the check below.
    seen = {};
    {
        SharedPtr<FakeObject> object(new FakeObject(nullptr, &seen));
    }
    EXPECT_TRUE(seen.destroyed) << "unmarked objects are deleted";
}

TEST(OCLObjectTest, MapsSetIdMarksAndTerminateThroughTheTemplate)
{
    using Map = OCLObjectsMap<_cl_objtest_int, _cl_objtest_int>;
    Destruction seen[2];
    FakeObject* removed = new FakeObject(nullptr, &seen[0]);
    FakeObject* released = new FakeObject(nullptr, &seen[1]);
    // Saved while the object is alive, to look it up after the map has let go of it.
    const _cl_objtest_int* releasedRecord = released->GetHandleRecord();
    Map map;
    // The temporary SharedPtr leaves the map as the sole owner, so leaving the map destroys the
    // object.
    ASSERT_NE(nullptr, map.AddObject(SharedPtr<FakeObject>(removed)));
    ASSERT_EQ(CL_SUCCESS, map.AddObject(SharedPtr<FakeObject>(released), true));
    EXPECT_EQ(1u, removed->GetId()) << "ids of a kind start at 1";
    EXPECT_EQ(2u, released->GetId());
    // Raises the API count to 2, so the single release by the map leaves 1. The object is
    // destroyed all the same, because the map held its last internal reference.
    released->Retain();

    // Called after registration, yet both objects see the mark when destroyed. Their storage
    // therefore outlives them and is freed by hand at the end of the test.
    map.SetKeepStorage();
    EXPECT_EQ(CL_SUCCESS, map.RemoveObject(removed->GetHandleRecord()));
    EXPECT_TRUE(seen[0].destroyed);
    EXPECT_TRUE(seen[0].keepMemory);
    EXPECT_FALSE(seen[0].terminating);
    // The map's release is one API release; its entry still goes.
    map.ReleaseAllObjects(true);
    EXPECT_TRUE(seen[1].destroyed);
    EXPECT_TRUE(seen[1].keepMemory);
    EXPECT_TRUE(seen[1].terminating);
    EXPECT_EQ(nullptr, map.GetOCLObject(releasedRecord));
    ::operator delete(static_cast<void*>(removed));
    ::operator delete(static_cast<void*>(released));
}

/// The allocations of this thread that `call` makes.
template <class Call> uint64_t AllocationsOf(Call&& call)
{
    // The counter belongs to the calling thread, so `call` must do its work on this one. An
    // ASSERT_ that fails inside a lambda passed here leaves the lambda, not the test.
    const uint64_t before = ZemyxTest::ThreadAllocationCount();
    call();
    return ZemyxTest::ThreadAllocationCount() - before;
}

TEST(OCLObjectsMapNodes, ErasedNodesServeTheNextRegistrations)
{
    using Map = OCLObjectsMap<_cl_objtest_int, _cl_objtest_int>;
    Map map;
    SharedPtr<FakeObject> objects[6];
    for (SharedPtr<FakeObject>& object : objects)
        object = SharedPtr<FakeObject>(new FakeObject);
    // What a registration allocates when the map keeps no idle node.
    const uint64_t fresh = AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[0])); });
    // Guards the unsigned `fresh - 1` used below, which would wrap around if `fresh` were 0.
    ASSERT_GE(fresh, 1u);
    for (int i = 1; i < 4; ++i)
        ASSERT_NE(nullptr, map.AddObject(objects[i]));

    // Every way out of the map gives its node back: two registrations take
    // them without allocating a node.
    ASSERT_EQ(CL_SUCCESS, map.RemoveObject(objects[0]->GetHandleRecord()));
    // The API count is 1 here, so this one release reaches zero and the entry goes. The array
    // still keeps the object itself alive.
    ASSERT_EQ(CL_SUCCESS, map.ReleaseObject(objects[1]->GetHandleRecord()));
    // Two nodes are idle at this point. Registering objects[0] takes one, the refused duplicate
    // leaves the other idle, and objects[4] takes that, so objects[5] has to pay the full `fresh`
    // again.
    EXPECT_EQ(fresh - 1, AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[0])); }));
    // A refused duplicate gives back what it took, for the next registration.
    EXPECT_EQ(CL_ERR_KEY_ALLREADY_EXISTS, map.AddObject(objects[0], false));
    EXPECT_EQ(fresh - 1, AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[4])); }));
    EXPECT_EQ(objects[0].GetPtr(), map.GetOCLObject(objects[0]->GetHandleRecord()).GetPtr());
    EXPECT_EQ(fresh, AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[5])); }));

    // The five entries give their nodes back.
    map.ReleaseAllObjects(false);
    EXPECT_EQ(0u, map.Count());
    for (SharedPtr<FakeObject>& object : objects)
        object = SharedPtr<FakeObject>(new FakeObject);
    // Objects 0, 2, 3, 4 and 5 were registered before the release, which leaves five idle nodes
    // for these five registrations and none for the sixth.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fresh - 1, AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[i])); }));
    EXPECT_EQ(fresh, AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[5])); }));
}

TEST(OCLObjectsMapNodes, IdleNodesAreBoundedAndOfOneSize)
{
    using Map = OCLObjectsMap<_cl_objtest_int, _cl_objtest_int>;
    constexpr size_t kBound = MapNodeFreeList::kMaxIdleNodes;
    {
        Map map;
        // Three more than the bound, so removing them all offers the map more nodes than it may
        // keep.
        std::vector<SharedPtr<FakeObject>> objects(kBound + 3);
        for (SharedPtr<FakeObject>& object : objects)
            object = SharedPtr<FakeObject>(new FakeObject);
        const uint64_t fresh =
            AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[0])); });
        for (size_t i = 1; i < objects.size(); ++i)
            ASSERT_NE(nullptr, map.AddObject(objects[i]));
        for (const SharedPtr<FakeObject>& object : objects)
            ASSERT_EQ(CL_SUCCESS, map.RemoveObject(object->GetHandleRecord()));
        // Nodes past the bound were freed: the bound's registrations reuse
        // nodes, the next one allocates its own.
        uint64_t allocations = 0;
        for (size_t i = 0; i < kBound; ++i)
            allocations += AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[i])); });
        // Each reused node saves one allocation. A single node missing from the idle ones would
        // make the sum larger by one.
        EXPECT_EQ(kBound * (fresh - 1), allocations);
        EXPECT_EQ(fresh,
                  AllocationsOf([&] { ASSERT_NE(nullptr, map.AddObject(objects[kBound])); }));
    } // The map frees its idle nodes (the leak checker watches this).

    MapNodeFreeList list;
    void* node = list.Allocate(48);
    list.Deallocate(node, 48);
    EXPECT_EQ(node, list.Allocate(48)) << "the idle node is handed out again";
    // `node` is in use again, so the list is empty here and has room. The 64-byte block is thus
    // turned away for its size and not because of the bound, and the 48-byte one returned after it
    // is the one counted.
    void* other = list.Allocate(64);
    list.Deallocate(other, 64);
    list.Deallocate(node, 48);
    EXPECT_EQ(1u, list.IdleCount()) << "a block of another size is not kept";
}

} // namespace
