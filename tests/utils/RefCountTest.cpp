#include "SharedPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Zemyx::OpenCL::Utils;

namespace
{

/// What happened to a probe; lives outside it so it can be read after the
/// probe is gone.
struct ProbeLog
{
    std::atomic<int> cleanups{0};
    std::atomic<int> zombieEntries{0};
    std::atomic<long> countAtZombieEntry{-1};
};

class Probe : public virtual ReferenceCountedObject
{
public:
    explicit Probe(ProbeLog& log) : m_log(log) {}

    void Cleanup(bool bIsTerminate) override
    {
        ++m_log.cleanups;
        ReferenceCountedObject::Cleanup(bIsTerminate);
    }
    const char* GetTypeName() const override { return "Probe"; }
    void EnterZombieState(EnterZombieStateLevel) override
    {
        ++m_log.zombieEntries;
        m_log.countAtZombieEntry = GetRefCnt();
        // Hand the zombie reference back, as a parent does with a sub-buffer.
        m_zombieHolder.Reset();
    }

    SharedPtr<Probe> m_next;
    SharedPtr<Probe> m_zombieHolder;

private:
    ProbeLog& m_log;
};

class DerivedProbe : public Probe
{
public:
    using Probe::Probe;
    const char* GetTypeName() const override { return "DerivedProbe"; }
};

/// Starts two functions as close together as possible.
template <class F, class G> void RaceTwo(F f, G g)
{
    std::atomic<int> ready{0};
    auto wrap = [&ready](auto fn)
    {
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        fn();
    };
    std::thread a(wrap, f);
    std::thread b(wrap, g);
    a.join();
    b.join();
}

} // namespace

TEST(SharedPtr, CountsCopiesMovesAndReleases)
{
    ProbeLog log;
    {
        SharedPtr<Probe> a(new Probe(log));
        EXPECT_EQ(a->GetRefCnt(), 1);
        SharedPtr<Probe> b(a);
        SharedPtr<Probe> c;
        c = b;
        EXPECT_EQ(a->GetRefCnt(), 3);
        SharedPtr<Probe> d(std::move(c));
        EXPECT_EQ(c, nullptr);
        EXPECT_EQ(a->GetRefCnt(), 3);
        b = std::move(d); // both held a reference to the same object
        EXPECT_EQ(a->GetRefCnt(), 2);
        b.Reset();
        EXPECT_EQ(a->GetRefCnt(), 1);
        EXPECT_EQ(log.cleanups, 0);
    }
    EXPECT_EQ(log.cleanups, 1);
}

TEST(SharedPtr, SelfAssignmentKeepsCountAndObject)
{
    ProbeLog log;
    SharedPtr<Probe> p(new Probe(log));
    SharedPtr<Probe>& alias = p;
    p = alias;
    p = p.GetPtr();
    p = std::move(alias);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRefCnt(), 1);
    EXPECT_EQ(log.cleanups, 0);
}

TEST(SharedPtr, NullPointersTouchNothing)
{
    SharedPtr<Probe> a;
    SharedPtr<Probe> b(a);
    b = a;
    b = nullptr;
    b.Reset();
    ConstSharedPtr<Probe> c(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(a.DynamicCast<DerivedProbe>(), nullptr);
}

// Re-pointing at an object that only the old pointee kept alive must take the
// new reference before the old one goes.
TEST(SharedPtr, AssignmentTakesNewReferenceBeforeDroppingOld)
{
    ProbeLog headLog, tailLog;
    SharedPtr<Probe> p(new Probe(headLog));
    p->m_next = new Probe(tailLog);
    p = p->m_next;
    EXPECT_EQ(headLog.cleanups, 1);
    EXPECT_EQ(tailLog.cleanups, 0);
    EXPECT_EQ(p->GetRefCnt(), 1);
}

TEST(SharedPtr, ConversionsShareTheCount)
{
    ProbeLog log;
    {
        SharedPtr<DerivedProbe> derived(new DerivedProbe(log));
        SharedPtr<Probe> base(derived);
        ConstSharedPtr<Probe> readOnly(derived);
        ConstSharedPtr<ReferenceCountedObject> root(readOnly);
        EXPECT_EQ(derived->GetRefCnt(), 4);
        EXPECT_EQ(base.DynamicCast<DerivedProbe>(), derived);
        EXPECT_STREQ(root->GetTypeName(), "DerivedProbe");

        SharedPtr<Probe> plain(new Probe(log));
        EXPECT_EQ(plain.DynamicCast<DerivedProbe>(), nullptr);
        EXPECT_EQ(plain->GetRefCnt(), 1);
    }
    EXPECT_EQ(log.cleanups, 2);
}

TEST(ZombieReferences, EnteredOnceWhenOnlyZombiesRemain)
{
    ProbeLog log;
    Probe* raw = new Probe(log);
    SharedPtr<Probe> zombie(raw);
    raw->IncZombieCnt();
    SharedPtr<Probe> ordinary(raw);

    ordinary.Reset();
    EXPECT_EQ(log.zombieEntries, 1);
    EXPECT_EQ(log.countAtZombieEntry, 2); // the zombie reference and the guard
    EXPECT_EQ(raw->GetRefCnt(), 1);
    EXPECT_TRUE(raw->IsInZombieState());

    // A new ordinary reference and its release do not enter again.
    SharedPtr<Probe> again(raw);
    again.Reset();
    zombie.Reset();
    EXPECT_EQ(log.zombieEntries, 1);
    EXPECT_EQ(log.cleanups, 1);
}

// The object hands its zombie reference back from inside EnterZombieState;
// the release that triggered the call then owns the clean-up.
TEST(ZombieReferences, HandBackDuringEntryCleansUpOnce)
{
    ProbeLog log;
    Probe* raw = new Probe(log);
    SharedPtr<Probe> ordinary(raw);
    raw->m_zombieHolder = ordinary;
    raw->IncZombieCnt();

    ordinary.Reset();
    EXPECT_EQ(log.zombieEntries, 1);
    EXPECT_EQ(log.cleanups, 1);
}

TEST(ReferenceCountRace, LastTwoReleasesCleanUpExactlyOnce)
{
    struct Case
    {
        const char* name;
        int zombieRefs; // of the two references released by the threads
        int expectedZombieEntries;
    };
    // With two zombie references the count never falls to the zombie count
    // from above, so the object is never told.
    const Case cases[] = {
        {"plain", 0, 0},
        {"one zombie, one ordinary", 1, 1},
        {"two zombies", 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int iteration = 0; iteration < 200; ++iteration)
        {
            ProbeLog log;
            Probe* raw = new Probe(log);
            SharedPtr<Probe> first(raw);
            SharedPtr<Probe> second(raw);
            for (int i = 0; i < c.zombieRefs; ++i)
                raw->IncZombieCnt();
            RaceTwo([&] { first.Reset(); }, [&] { second.Reset(); });
            ASSERT_EQ(log.cleanups, 1);
            ASSERT_EQ(log.zombieEntries, c.expectedZombieEntries);
        }
    }
}

// Two ordinary releases race while a zombie reference stays: exactly one of
// them tells the object, and the object survives.
TEST(ReferenceCountRace, ConcurrentReleasesEnterZombieStateOnce)
{
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        ProbeLog log;
        Probe* raw = new Probe(log);
        SharedPtr<Probe> zombie(raw);
        raw->IncZombieCnt();
        SharedPtr<Probe> first(raw);
        SharedPtr<Probe> second(raw);
        RaceTwo([&] { first.Reset(); }, [&] { second.Reset(); });
        ASSERT_EQ(log.zombieEntries, 1);
        ASSERT_EQ(log.cleanups, 0);
        ASSERT_EQ(raw->GetRefCnt(), 1);
        zombie.Reset();
        ASSERT_EQ(log.cleanups, 1);
    }
}
