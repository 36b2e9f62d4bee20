/*
 * Runs the real execution module over a fake device, so that a test decides when and how each
 * command ends. TestDeviceCommand::Execute submits a descriptor, the agent keeps it in a pending
 * list, and a test or a DeviceThread takes it out and reports its statuses back to the command.
 * Nothing completes on its own: a descriptor that nobody takes leaves its command running. The
 * fixture builds the context module, device, context and execution module in that order and takes
 * them down with the execution module first. Counters and switches on the agent are atomic because
 * test, device and framework threads share them.
 */
#pragma once

#include "Context.h"
#include "ContextModule.h"
#include "Device.h"
#include "GenericMemObj.h"
#include "SystemInfo.h"
#include "enqueue_commands.h"
#include "events_manager.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "in_order_command_queue.h"
#include "platform_module.h"

#include "FakeFrameworkDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ExecutionTests
{
using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::ConstSharedPtr;
using Zemyx::OpenCL::Utils::SharedPtr;
namespace TaskExecutor = Zemyx::OpenCL::TaskExecutor;

/// A device agent that records what the framework hands it: command lists,
/// descriptors, flushes. It completes commands only when a test asks, from a
/// thread of the test's choosing, reporting submitted, running, ended and
/// complete like a device.
class FakeAgent : public IOCLDeviceAgent
{
public:
    // Makes clDevCommandListExecute fail without keeping the descriptors. Set it before the
    // enqueue it is meant to affect.
    std::atomic<bool> refuseExecute{false};
    std::atomic<bool> refuseLists{false};
    std::atomic<int> flushes{0};
    std::atomic<int> executeCalls{0};
    std::atomic<int> releasedCommands{0};
    std::atomic<int> releasedLists{0};
    std::atomic<int> cancels{0};
    std::atomic<int> waitCompletionCalls{0};
    // Properties of the last list that was created; a refused creation leaves the earlier value in
    // place.
    std::atomic<cl_dev_cmd_list_props> lastListProps{0};

    /// Descriptors handed over and not yet completed, oldest first.
    std::vector<cl_dev_cmd_desc*> TakePending()
    {
        // Copying and clearing under one lock hands each descriptor out once, even with several
        // takers. The caller must then complete them. The lock is released before any completion
        // runs, so a completion that submits further commands does not deadlock on it.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<cl_dev_cmd_desc*> out(m_pending.begin(), m_pending.end());
        m_pending.clear();
        return out;
    }
    size_t PendingCount()
    {
        // Counts descriptors that nobody has taken yet. It drops to zero on TakePending, before
        // they are completed, so zero does not mean that the commands have finished.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.size();
    }

    /// Reports 2, 1, 4 and 0 for the descriptor's owner on the calling thread.
    static void Complete(cl_dev_cmd_desc* desc, cl_int result = 0)
    {
        // The descriptor's data must hold exactly an ICommandStatusTarget pointer, because a cast
        // from void* cannot adjust for another base.
        auto* target = static_cast<ICommandStatusTarget*>(desc->data);
        // Sent in life-cycle order with a result of 0; the caller's result travels with the final
        // status alone. Each report reads the clock anew, so the times do not decrease along the
        // way.
        const cl_uint statuses[] = {CL_DEV_CMD_SUBMITTED, CL_DEV_CMD_RUNNING, CL_DEV_CMD_ENDED};
        for (cl_uint status : statuses)
            target->NotifyCmdStatusChanged(status, 0, Zemyx::OpenCL::Utils::HostTime());
        // This must stay the last use of the target, as completion may end the life of the command
        // behind it.
        target->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, result,
                                       Zemyx::OpenCL::Utils::HostTime());
    }

    /// Completes the descriptors in the given order on a new thread; returns
    /// that thread's id once it has finished.
    static std::thread::id CompleteOnThread(std::vector<cl_dev_cmd_desc*> descs, cl_int result = 0)
    {
        std::thread::id id;
        std::thread worker([&] {
            id = std::this_thread::get_id();
            for (cl_dev_cmd_desc* desc : descs)
                Complete(desc, result);
        });
        // The join makes the id written by the worker safe to read here, and means that all the
        // completions have been reported when the function returns.
        worker.join();
        return id;
    }

    cl_dev_err_code clDevCreateCommandList(cl_dev_cmd_list_props props, cl_dev_subdevice_id,
                                           cl_dev_cmd_list* list) override
    {
        // Checked before anything is recorded or written, so a refused call leaves the caller's
        // list handle as it was.
        if (refuseLists)
            return CL_DEV_ERROR_FAIL;
        lastListProps = props;
        *list = &m_listToken;
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevCommandListExecute(cl_dev_cmd_list, cl_dev_cmd_desc** cmds,
                                            cl_uint count) override
    {
        // Counted before the refusal check, so refused calls show up in executeCalls as well.
        ++executeCalls;
        if (refuseExecute)
            return CL_DEV_ERROR_FAIL;
        // The list stores the pointers, not copies, so the descriptors must stay alive until they
        // are completed.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (cl_uint i = 0; i < count; ++i)
            m_pending.push_back(cmds[i]);
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevFlushCommandList(cl_dev_cmd_list) override
    {
        ++flushes;
        return CL_DEV_SUCCESS;
    }
    /// No device task to help with: the framework waits on the event.
    cl_dev_err_code clDevCommandListWaitCompletion(cl_dev_cmd_list, cl_dev_cmd_desc*) override
    {
        ++waitCompletionCalls;
        return CL_DEV_NOT_POSSIBLE_IN_STATE;
    }
    cl_dev_err_code clDevCommandListCancel(cl_dev_cmd_list) override
    {
        // Counts the call and nothing more: pending descriptors stay in the list and still have to
        // be completed by the test.
        ++cancels;
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevReleaseCommand(cl_dev_cmd_desc*) override
    {
        ++releasedCommands;
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevReleaseCommandList(cl_dev_cmd_list) override
    {
        ++releasedLists;
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevSetDefaultCommandList(cl_dev_cmd_list) override { return CL_DEV_SUCCESS; }
    // The same clock that Complete stamps its reports with, so device times and host times can be
    // compared directly.
    cl_ulong clDevGetPerformanceCounter() override { return Zemyx::OpenCL::Utils::HostTime(); }
    Zemyx::OpenCL::TaskExecutor::ITaskList* clDevGetCommandListPtr(cl_dev_cmd_list) override
    {
        return nullptr;
    }
    const IOCLDeviceFECompilerDescription& clDevGetFECompilerDecription() const override
    {
        return m_noCompiler;
    }
    IOCLDevRawMemoryAllocator* clDevGetRawMemoryAllocator() override { return nullptr; }

    // Nothing else is used by the execution module.
    cl_dev_err_code clDevPartition(cl_dev_partition_prop, cl_uint, cl_dev_subdevice_id, cl_uint*, void*, cl_dev_subdevice_id*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevReleaseSubdevice(cl_dev_subdevice_id) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetSupportedImageFormats(cl_mem_flags, cl_mem_object_type, cl_uint, cl_image_format*, cl_uint*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetMemoryAllocProperties(cl_mem_object_type, cl_dev_alloc_prop*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateMemoryObject(cl_dev_subdevice_id, cl_mem_flags, const cl_image_format*, size_t, const size_t*, IOCLDevRTMemObjectService*, IOCLDevMemoryObject**) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCheckProgramBinary(size_t, const void*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateProgram(size_t, const void*, cl_dev_binary_prop, cl_dev_program*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateBuiltInKernelProgram(const char*, cl_dev_program*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateLibraryKernelProgram(cl_dev_program*, const char**) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevBuildProgram(cl_dev_program, const char*, cl_build_status*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevFinalizeProgram(cl_dev_program) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevReleaseProgram(cl_dev_program) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevUnloadCompiler() override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetProgramBinary(cl_dev_program, size_t, void*, size_t*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetBuildLog(cl_dev_program, size_t, char*, size_t*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetSupportedBinaries(size_t, void*, size_t*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetKernelId(cl_dev_program, const char*, cl_dev_kernel*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetProgramKernels(cl_dev_program, cl_uint, cl_dev_kernel*, cl_uint*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetGlobalVariableTotalSize(cl_dev_program, size_t*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetKernelInfo(cl_dev_kernel, cl_dev_kernel_info, size_t, const void*, size_t, void*, size_t*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel, cl_uint, const size_t*, const size_t*, size_t*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevSetLogger(IOCLDevLogDescriptor*) override { return CL_DEV_ERROR_FAIL; }
    void clDevCloseDevice() override {}
    cl_dev_err_code clDevGetFunctionPointerFor(cl_dev_program, const char*, cl_ulong*) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetGlobalVariablePointers(cl_dev_program, const cl_prog_gv**, size_t*) override { return CL_DEV_ERROR_FAIL; }
    // With no return value to signal failure, this leaves both outputs untouched.
    void clDevGetComputeUnitMap(const cl_uint**, size_t*) override {}

private:
    // An empty description, null with size 0. It is a member because the getter returns a
    // reference, which stays valid as long as the agent does.
    struct NoCompiler : IOCLDeviceFECompilerDescription
    {
        const void* clDevFEDeviceInfo() const override { return nullptr; }
        size_t clDevFEDeviceInfoSize() const override { return 0; }
    } m_noCompiler;

    // Its address is the handle of every command list this agent creates, so lists of one agent
    // cannot be told apart by handle. The value itself is not used.
    int m_listToken = 0;
    std::mutex m_mutex;
    std::deque<cl_dev_cmd_desc*> m_pending;
};

/// Completes whatever the fake agent receives, with `result`, on a thread of
/// its own until destroyed.
class DeviceThread
{
public:
    // The thread starts inside the constructor and keeps a reference to the agent, so the agent
    // must outlive this object.
    explicit DeviceThread(FakeAgent& agent, cl_int result = CL_SUCCESS)
        : m_thread([this, &agent, result] {
              while (!m_stop.load())
              {
                  std::vector<cl_dev_cmd_desc*> pending = agent.TakePending();
                  for (cl_dev_cmd_desc* desc : pending)
                      FakeAgent::Complete(desc, result);
                  // Yields only when nothing was waiting; after a batch it looks again at once,
                  // since completing one command may have released the next.
                  if (pending.empty())
                      std::this_thread::yield();
              }
              // One last sweep after the stop: a descriptor that arrived after the loop's final
              // look would otherwise stay pending. Anything submitted after this sweep is left to
              // the test.
              for (cl_dev_cmd_desc* desc : agent.TakePending())
                  FakeAgent::Complete(desc, result);
          })
    {
    }
    ~DeviceThread()
    {
        // The flag has to be set before the join, or the loop would never end and the destructor
        // would hang.
        m_stop = true;
        m_thread.join();
    }

private:
    // Must be declared before the thread: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

/// Dispatch tables that no test calls through, distinct from null so that a
/// handle record that failed to copy them shows.
inline const ocl_entry_points kFakeEntryPoints{reinterpret_cast<cl_icd_dispatch*>(0x1000),
                                               reinterpret_cast<void**>(0x2000)};

/// A root-level device whose agent is a FakeAgent; it answers the queue
/// limits the execution module asks for.
class FakeDevice : public FakeFrameworkDevice<FakeAgent>
{
public:
    FakeDevice() : FakeFrameworkDevice(FrameworkProxy::OclEntryPoints) {}

    // Public so that a test can change the limit; GetInfo reads it on each query, so a new value
    // applies from the next one. The default is 262144.
    cl_uint maxQueueSize = 256 * 1024;

    // Each case only picks an address and a size; the shared end checks the buffer and copies. As
    // with OpenCL queries, a null value asks for the size alone, and a null sizeRet is allowed.
    cl_int GetInfo(cl_int name, size_t size, void* value, size_t* sizeRet) const override
    {
        cl_uint preferred = 16 * 1024;
        cl_command_queue_properties hostProperties =
            CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_PROFILING_ENABLE;
        // The device queues of these tests need a device that claims them.
        cl_device_device_enqueue_capabilities enqueue =
            CL_DEVICE_QUEUE_SUPPORTED | CL_DEVICE_QUEUE_REPLACEABLE_DEFAULT;
        const void* answer = nullptr;
        size_t answerSize = 0;
        switch (name)
        {
        case CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES:
            answer = &enqueue;
            answerSize = sizeof(enqueue);
            break;
        case CL_DEVICE_QUEUE_ON_DEVICE_PREFERRED_SIZE:
            answer = &preferred;
            answerSize = 4;
            break;
        case CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE:
            answer = &maxQueueSize;
            answerSize = 4;
            break;
        case CL_DEVICE_QUEUE_ON_HOST_PROPERTIES:
            answer = &hostProperties;
            answerSize = 8;
            break;
        default:
            // Any query not listed fails without writing to the outputs. A test that needs another
            // property must add a case here.
            return CL_INVALID_VALUE;
        }
        // A short buffer fails before anything is written: 4 bytes for the 8-byte host properties
        // give CL_INVALID_VALUE and leave sizeRet alone. A larger buffer is accepted and only the
        // answer's size is filled.
        if (value != nullptr && size < answerSize)
            return CL_INVALID_VALUE;
        if (value != nullptr)
            std::memcpy(value, answer, answerSize);
        if (sizeRet != nullptr)
            *sizeRet = answerSize;
        return CL_SUCCESS;
    }
};

/// What a context's notify callback received.
struct NotifyLog
{
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<const void*> privateInfos;
    std::vector<size_t> sizes;

    static void CL_CALLBACK Record(const char* text, const void* info, size_t size, void* self)
    {
        // The user pointer given to the context comes back as the last argument; the fixture
        // passes its own log there.
        auto* log = static_cast<NotifyLog*>(self);
        // OpenCL may call a notify callback from another thread. One lock around the three appends
        // keeps them in step, so the same index in each vector belongs to the same call.
        std::lock_guard<std::mutex> lock(log->mutex);
        log->texts.push_back(text);
        // The text is copied, but this stays a bare pointer that may dangle after the callback, so
        // it suits comparison and not reading.
        log->privateInfos.push_back(info);
        log->sizes.push_back(size);
    }
};

/// A device command that stands in for kernels and transfers: it submits a
/// read descriptor (type 1) over a dummy block. Tests may script the results
/// of its first Execute calls; 8 can come with a dependency on an event.
class TestDeviceCommand : public Command
{
public:
    TestDeviceCommand() { m_commandType = CL_COMMAND_READ_BUFFER; }

    // Used from the front, one per Execute call. Once it is empty, the command submits to the
    // device.
    std::deque<cl_int> scriptedResults;
    SharedPtr<OclEvent> dependencyWith8;
    std::atomic<int> executeCount{0};
    // Not owned and may be null. The counter must outlive the command, including a completion on
    // another thread.
    std::atomic<int>* doneCounter = nullptr;

    cl_int Init() override
    {
        PROF_InitCommand();
        return CL_SUCCESS;
    }
    cl_int CommandDone() override
    {
        // The count tells a test how often the command was finished, whether by completion or by
        // being undone.
        if (doneCounter != nullptr)
            ++*doneCounter;
        return CL_SUCCESS;
    }
    cl_int Execute() override
    {
        // Scripted calls are counted too, so this can exceed the number of submissions. With one
        // scripted result, two calls give a count of 2 and one descriptor.
        ++executeCount;
        if (!scriptedResults.empty())
        {
            cl_int result = scriptedResults.front();
            scriptedResults.pop_front();
            // The dependency is added before the result is returned, so the event already waits on
            // something when the caller learns that the command is not ready.
            if (result == CL_COMMAND_NOT_READY && dependencyWith8)
                GetEventPtr()->AddDependentOn(dependencyWith8);
            return result;
        }
        // The block is a member and not a local because the descriptor may refer to it long after
        // Execute has returned.
        cl_int result = SubmitToDevice(CL_DEV_CMD_READ, m_block, sizeof(m_block));
        // Any failed submission, such as a refusal by the agent, becomes CL_OUT_OF_RESOURCES,
        // whatever the original code was.
        return result < 0 ? CL_OUT_OF_RESOURCES : CL_SUCCESS;
    }
    int GetExecutionType() const override
    {
        return GetCommandType() == CL_COMMAND_MARKER ? 0 : 1;
    }

    using Command::AcquireMemoryObjects;
    using Command::RelinquishMemoryObjects;
    using Command::m_MemOclObjects;

private:
    unsigned char m_block[32] = {};
};

/// The framework, a context module with one registered context over a fake
/// device (with a notify callback), and an initialised execution module.
class ExecutionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkProxy* proxy = FrameworkProxy::Instance();
        ASSERT_NE(nullptr, proxy);
        contextModule = std::make_unique<ContextModule>(proxy->GetPlatformModule());
        device = SharedPtr<FakeDevice>(new FakeDevice());
        // The context constructor takes an array of base-class pointers; this one variable serves
        // as an array of length 1.
        SharedPtr<FissionableDevice> deviceRef(device);
        cl_int outcome = CL_SUCCESS;
        // The context keeps the address of the notification log and a reference to the context
        // module, so both have to outlive it.
        context = SharedPtr<Context>(new Context(nullptr, 1, &deviceRef, &NotifyLog::Record,
                                                 &notifications, &outcome, &kFakeEntryPoints,
                                                 nullptr, *contextModule));
        ASSERT_EQ(CL_SUCCESS, outcome);
        // Registration is what lets the execution module find the context from the bare handle the
        // tests pass.
        ASSERT_EQ(CL_SUCCESS, contextModule->GetContextsMap().AddObject(context, true));
        module = std::make_unique<ExecutionModule>(proxy->GetPlatformModule(),
                                                   contextModule.get());
        ASSERT_EQ(CL_SUCCESS, module->Initialize(nullptr, nullptr, nullptr));
    }

    void TearDown() override
    {
        // SetUp stops at its first failed assertion, so the modules may not exist yet.
        if (module)
        {
            module->ReleaseAllUserEvents(false);
            module->DeleteAllActiveQueues(false);
            // What the queues set off may still be completing on a worker, which
            // reads the context module: not while the fixture deletes it.
            ExecutionModule::WaitForCompletionsInFlight();
            module.reset();
        }
        // The handle comes from the context, so the map entry has to go before the fixture drops
        // its own reference.
        if (contextModule)
            contextModule->GetContextsMap().RemoveObject(
                reinterpret_cast<const _cl_context_int*>(context->GetHandle()));
        // Dropped before the context module, which the context was constructed with a reference
        // to.
        context.Reset();
        contextModule.reset();
    }

    cl_context ContextHandle() const { return context->GetHandle(); }
    cl_device_id DeviceHandle() const { return device->GetHandle(); }

    cl_command_queue CreateQueue(cl_command_queue_properties bits = 0, cl_int* error = nullptr)
    {
        // A zero-terminated list of name and value pairs. With the default bits of 0 the queue is
        // in-order and has no profiling.
        const cl_queue_properties properties[] = {CL_QUEUE_PROPERTIES, bits, 0};
        return module->CreateCommandQueue(ContextHandle(), DeviceHandle(), properties, false,
                                          error);
    }
    SharedPtr<InOrderCommandQueue> HostQueue(cl_command_queue handle)
    {
        return module->GetCommandQueue(handle).DynamicCast<InOrderCommandQueue>();
    }
    /// A new device command attached to the queue and initialised.
    TestDeviceCommand* NewDeviceCommand(cl_command_queue handle)
    {
        // The raw pointer belongs to the caller until an enqueue takes the command; after a
        // refused EnqueueSelf it must go to Command::Destroy.
        auto* command = new TestDeviceCommand();
        command->AttachToCommandQueue(module->GetHostCommandQueue(handle));
        EXPECT_EQ(CL_SUCCESS, command->Init());
        return command;
    }
    cl_event NewUserEvent()
    {
        // Starts at a value other than CL_SUCCESS, so a call that never writes the error fails the
        // check. The caller owns the returned event and releases it.
        cl_int error = 1;
        cl_event event = module->CreateUserEvent(ContextHandle(), &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return event;
    }
    /// Complete, successfully or not, with this return code.
    ::testing::AssertionResult CompletedWith(cl_event event, cl_int code)
    {
        // Looks the handle up in the registry, so call this before the last ReleaseEvent;
        // afterwards it reports an unregistered event even if the command completed as expected.
        SharedPtr<OclEvent> object = module->GetEventsManager()->GetEvent(event);
        if (!object)
            return ::testing::AssertionFailure() << "not a registered event";
        if (!object->IsComplete())
            return ::testing::AssertionFailure() << "not complete";
        if (object->GetReturnCode() != code)
            return ::testing::AssertionFailure() << "return code " << object->GetReturnCode();
        return ::testing::AssertionSuccess();
    }
    cl_int ExecutionStatus(cl_event event)
    {
        // No standard execution status has this value, since those are 0 to 3 or negative, so a
        // failed query stands out in the caller's comparison.
        cl_int status = 99;
        EXPECT_EQ(CL_SUCCESS, module->GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                                   sizeof(status), &status, nullptr));
        return status;
    }

    // Declared first and therefore destroyed last, as the context holds its address for the notify
    // callback.
    NotifyLog notifications;
    std::unique_ptr<ContextModule> contextModule;
    SharedPtr<FakeDevice> device;
    SharedPtr<Context> context;
    std::unique_ptr<ExecutionModule> module;
};

} // namespace ExecutionTests
