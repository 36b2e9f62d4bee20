/*
 * Assembles a CPU execution stack in the constructor and takes it down in the destructor, so a
 * benchmark can derive from the struct and issue commands at once. The platform module comes from
 * the process-wide proxy, while the context module, the context and the execution module are
 * created for each instance. The execution module is built on a raw pointer to the context module,
 * which therefore has to outlive it.
 */
#pragma once

// The execution module over one context on the CPU device, with one in-order
// queue: what the transfer and launch benchmarks start from.

#include "Context.h"
#include "ContextModule.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <memory>

struct CpuQueueSetup
{
    CpuQueueSetup()
    {
        using namespace Zemyx::OpenCL::Framework;
        FrameworkProxy* proxy = FrameworkProxy::Instance();
        PlatformModule& platform = *proxy->GetPlatformModule();
        platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &deviceHandle, nullptr);
        device = platform.GetDevice(deviceHandle);
        contextModule = std::make_unique<ContextModule>(&platform);
        cl_int outcome = CL_SUCCESS;
        context = Zemyx::OpenCL::Utils::SharedPtr<Context>(new Context(
            nullptr, 1, &device, nullptr, nullptr, &outcome, nullptr, nullptr, *contextModule));
        // Registered before the queue is created, because CreateCommandQueue gets the context only
        // by its handle.
        contextModule->GetContextsMap().AddObject(context, true);
        module = std::make_unique<ExecutionModule>(&platform, contextModule.get());
        module->Initialize(nullptr, proxy->GetConfig(), nullptr);
        queue = module->CreateCommandQueue(context->GetHandle(), deviceHandle, nullptr, true,
                                           nullptr);
    }
    ~CpuQueueSetup()
    {
        // Work on the queue finishes before the queues are deleted. The module goes next, while
        // contextModule still exists to drop the context's map entry.
        module->Finish(queue);
        module->DeleteAllActiveQueues(false);
        module.reset();
        contextModule->GetContextsMap().RemoveObject(
            reinterpret_cast<const _cl_context_int*>(context->GetHandle()));
    }
    CpuQueueSetup(const CpuQueueSetup&) = delete;
    CpuQueueSetup& operator=(const CpuQueueSetup&) = delete;

    cl_device_id deviceHandle = nullptr;
    Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::Framework::FissionableDevice> device;
    std::unique_ptr<Zemyx::OpenCL::Framework::ContextModule> contextModule;
    Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::Framework::Context> context;
    std::unique_ptr<Zemyx::OpenCL::Framework::ExecutionModule> module;
    cl_command_queue queue = nullptr;
};
