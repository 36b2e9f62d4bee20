/*
 * Runs on the host the queue commands that free SVM pointers and that copy or fill memory through
 * plain pointers. The copy and fill commands share one sequence: they report running, touch the
 * memory, then report complete with a fresh host time each. The free command either calls the
 * application's callback or releases each pointer through the queue's context, and finishes as a
 * marker.
 */
#include "svm_commands.h"

#include "ClUtils.h"
#include "Context.h"
#include "ContextModule.h"
#include "FrameworkUserLogger.h"
#include "Program.h"
#include "SafeString.h"
#include "SystemInfo.h"
#include "command_name.h"
#include "ocl_command_queue_base.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace Zemyx::OpenCL::Framework
{

using Utils::HostTime;

cl_int SVMFreeCommand::Execute()
{
    const SharedPtr<IOclCommandQueueBase>& queue = GetCommandQueue();
    // With a callback set, nothing is freed here: releasing the pointers is left to the callback,
    // which gets the command's own list and may alter it.
    if (m_callback != nullptr)
    {
        const cl_command_queue handle = queue ? queue->GetHandle() : nullptr;
        Utils::FrameworkUserLogger* userLogger = Utils::FrameworkUserLogger::GetInstance();
        if (userLogger->IsApiLoggingEnabled())
        {
            std::ostringstream line;
            line << "SVMFreeCommand callback(" << static_cast<const void*>(handle) << ", "
                 << m_pointers.size() << ", " << static_cast<const void*>(m_pointers.data())
                 << ", " << m_userData << ")\n";
            userLogger->PrintStringInternal(line.str());
        }
        m_callback(handle, static_cast<cl_uint>(m_pointers.size()), m_pointers.data(),
                   m_userData);
    }
    else if (queue && queue->GetContext())
    {
        // The module's entry goes too: the allocation is gone for good.
        Context& context = *queue->GetContext();
        for (void* pointer : m_pointers)
        {
            // The module is asked for on each turn; the context frees the pointer directly only
            // when it has no module.
            if (ContextModule* module = context.GetContextModule())
                module->FreeSVMOfContext(context, pointer);
            else
                context.SVMFree(pointer);
        }
    }
    return CompleteAsMarker();
}

cl_int RuntimeSVMMemcpyCommand::Execute()
{
    NotifyCmdStatusChanged(CL_DEV_CMD_RUNNING, CL_SUCCESS, HostTime());
    // A zero size skips the call, so the pointers are not touched; memmove also tolerates
    // overlapping ranges.
    if (m_size != 0)
        std::memmove(m_dst, m_src, m_size);
    // Taken before completion is reported, so nothing that report sets off can change the returned
    // value.
    const cl_int result = m_returnCode;
    NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, CL_SUCCESS, HostTime());
    return result;
}

const char* RuntimeSVMMemcpyCommand::GetCommandName() const
{
    return GetCommandTypeName(m_type);
}

GlobalVariableCopyCommand::GlobalVariableCopyCommand(const SharedPtr<Program>& program, void* dst,
                                                     const void* src, size_t size,
                                                     bool dependsOnEvents, cl_command_type type)
    : RuntimeSVMMemcpyCommand(dst, src, size, dependsOnEvents, type), m_program(program)
{
}

GlobalVariableCopyCommand::~GlobalVariableCopyCommand() = default;

Command* GlobalVariableCopyCommand::clone() const
{
    // The copy constructor also copies the program pointer, so the clone holds the program in its
    // own right.
    return new GlobalVariableCopyCommand(*this);
}

RuntimeSVMMemFillCommand::RuntimeSVMMemFillCommand(void* dst, const void* pattern,
                                                   size_t patternSize, size_t size,
                                                   bool dependsOnEvents, cl_command_type type)
    : RuntimeCommand(dependsOnEvents), m_dst(dst),
      m_patternSize(std::min(patternSize, sizeof(m_pattern))), m_size(size), m_type(type)
{
    // Keeps the pattern in the command, so the caller's bytes need not outlive the constructor.
    // The size is capped first: 200 would copy 128 bytes.
    std::memcpy(m_pattern, pattern, m_patternSize);
}

cl_int RuntimeSVMMemFillCommand::Execute()
{
    NotifyCmdStatusChanged(CL_DEV_CMD_RUNNING, CL_SUCCESS, HostTime());
    if (m_size != 0)
        CopyPattern(m_pattern, m_patternSize, m_dst, m_size);
    const cl_int result = m_returnCode;
    NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, CL_SUCCESS, HostTime());
    return result;
}

const char* RuntimeSVMMemFillCommand::GetCommandName() const
{
    return GetCommandTypeName(m_type);
}

} // namespace Zemyx::OpenCL::Framework
