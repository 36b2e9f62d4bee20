#include "SubdeviceDesc.h"
#include "TaskDispatcher.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::CPUDevice;
using namespace Zemyx::OpenCL::TaskExecutor;
using namespace CPUDeviceTests;
using Utils::SharedPtr;

namespace
{



class PinRecorder : public IAffinityChangeObserver
{
public:
    void NotifyAffinity(int, uint32_t unit, bool relocate, bool lock) override
    {
        calls.emplace_back(unit, relocate, lock);
    }
    bool IsPinMasterAllowed() const override { return masterAllowed; }
    std::vector<std::tuple<uint32_t, bool, bool>> calls;
    bool masterAllowed = false;
};

TEST(ThreadEntry, RootWorkersArePinnedOnTheirFirstEntryOnly)
{
    ScriptedCallbacks callbacks;
    PinRecorder pins;
    TaskDispatcher dispatcher(0, &callbacks, nullptr, nullptr, nullptr, nullptr, &pins);
    callbacks.executor.position = 3;
    EXPECT_EQ(dispatcher.OnThreadEntry(true), &callbacks.executor);
    EXPECT_EQ(dispatcher.OnThreadEntry(false), &callbacks.executor);
    ASSERT_EQ(pins.calls.size(), 1u);
    EXPECT_EQ(pins.calls[0], std::make_tuple(3u, false, true));
    EXPECT_EQ(dispatcher.MayThreadLeaveDevice(nullptr), 2);
}

TEST(ThreadEntry, NamedSubDeviceWorkersArePinnedOnEveryEntry)
{
    ScriptedCallbacks callbacks;
    PinRecorder pins;
    TaskDispatcher dispatcher(0, &callbacks, nullptr, nullptr, nullptr, nullptr, &pins);
    SubdeviceDesc named;
    named.uiNumComputeUnits = 2;
    named.bNamed = 1;
    named.pComputeUnits = new uint32_t[2]{5, 7};
    callbacks.executor.userData = &named;
    callbacks.executor.position = 1;
    dispatcher.OnThreadEntry(true);
    dispatcher.OnThreadEntry(false);
    // A position beyond the list pins nothing.
    callbacks.executor.position = 2;
    dispatcher.OnThreadEntry(false);
    ASSERT_EQ(pins.calls.size(), 2u);
    EXPECT_EQ(pins.calls[0], std::make_tuple(7u, false, false));
    EXPECT_EQ(pins.calls[1], std::make_tuple(7u, false, false));
}

TEST(ThreadEntry, MastersArePinnedOnlyWhenAllowed)
{
    ScriptedCallbacks callbacks;
    PinRecorder pins;
    TaskDispatcher dispatcher(0, &callbacks, nullptr, nullptr, nullptr, nullptr, &pins);
    callbacks.executor.master = true;
    EXPECT_NE(dispatcher.OnThreadEntry(true), nullptr);
    EXPECT_TRUE(pins.calls.empty());
    pins.masterAllowed = true;
    dispatcher.OnThreadEntry(true);
    EXPECT_EQ(pins.calls.size(), 1u);
}

TEST(ThreadEntry, TaskSequenceListNeedsARootDevice)
{
    ScriptedCallbacks callbacks;
    PinRecorder pins;
    TaskDispatcher dispatcher(0, &callbacks, nullptr, nullptr, nullptr, nullptr, &pins);
    EXPECT_EQ(dispatcher.init(), CL_DEV_ERROR_FAIL) << "no root device";
    EXPECT_FALSE(dispatcher.GetTaskSeqQueue());
    SharedPtr<ITaskList> list;
    EXPECT_EQ(dispatcher.createCommandList(0, nullptr, &list), CL_DEV_OUT_OF_MEMORY);
}

} // namespace
