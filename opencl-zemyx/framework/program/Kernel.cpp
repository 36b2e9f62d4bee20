/*
 * Implements an OpenCL kernel object that spans several devices: it builds one device kernel per
 * built device program, keeps one host-side argument buffer for all of them, and answers kernel
 * queries. CreateDeviceKernels runs first, because it lays out the buffer and the argument slots
 * that SetKernelArg later writes into. Setting an argument picks a handler by the slot's kind,
 * checks the value, stores it in the slot and counts the argument as set. Queries about a device
 * resolve to a device kernel and go to its device agent, while names, counts and argument
 * information come from state held here. The running total of local memory is shared between the
 * argument setters and the work-group query.
 */
#include "Kernel.h"

#include "InfoAnswer.h"
#include "MemoryObject.h"
#include "Program.h"
#include "ProgramForLink.h"
#include "ProgramWithBinary.h"
#include "ProgramWithSource.h"
#include "Sampler.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "ocl_command_queue.h"
#include "pipe.h"

#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <cstring>

namespace Zemyx::OpenCL::Framework
{

namespace
{
// The cast gives this code the agent's error type, so the switch below can use it as a case label
// beside the named codes.
constexpr cl_dev_err_code kDevInvalidKernel = static_cast<cl_dev_err_code>(0x80000009u);

/// Results of the agent's kernel queries as OpenCL codes.
cl_int KernelQueryError(cl_dev_err_code error)
{
    // Both callers come here only after CL_DEV_FAILED, so success never needs a mapping. Two codes
    // are translated and any other is passed on with its value unchanged.
    switch (error)
    {
    case CL_DEV_INVALID_VALUE:
        return CL_INVALID_VALUE;
    case kDevInvalidKernel:
        return CL_INVALID_KERNEL;
    default:
        return error;
    }
}

/// Bytes a record's value takes: the vector kinds carry the element size in
/// the high half and the count in the low half once they reach 0x10000.
uint32_t UnpackedSize(const llvm::KernelArgument& record)
{
    // Below 0x10000 the size is a plain byte count, even for vectors. A packed size of 0x00040004
    // means elements of 4 bytes and a count of 4, so 16 bytes; taken as a plain size it would read
    // as 262148 and no slot would fit.
    if ((record.Kind == llvm::KARG_VECTOR || record.Kind == llvm::KARG_VECTOR_BYREF) &&
        record.Size >= 0x10000)
        return static_cast<uint32_t>(llvm::TypeAlignment::vectorElementBytes(record) *
                                     llvm::TypeAlignment::vectorCount(record));
    return record.Size;
}

// The value must be non-null and hold at least sizeof(cl_mem) bytes; callers check both first. The
// copy through memcpy avoids assuming that the application's pointer is aligned for a handle.
cl_mem ReadHandle(const void* value)
{
    cl_mem handle = nullptr;
    std::memcpy(&handle, value, sizeof(handle));
    return handle;
}

// Gives an empty pointer when there is no execution module, so callers report a missing module the
// same way as an unknown queue.
SharedPtr<OclCommandQueue> FindQueue(cl_command_queue queue)
{
    ExecutionModule* module = FrameworkProxy::Instance()->GetExecutionModule();
    return module ? module->GetCommandQueue(queue) : SharedPtr<OclCommandQueue>();
}
} // namespace

// The program must not be null: the initializer list dereferences it for the parent handle and the
// context. A null name becomes an empty string. Device kernels and argument slots do not exist
// until CreateDeviceKernels has run.
Kernel::Kernel(const SharedPtr<Program>& program, const char* name, size_t deviceCount)
    : OCLObject(program->GetParentHandle(), "Kernel"), m_name(name ? name : ""), m_program(program),
      m_context(program->GetContext()), m_deviceCount(deviceCount)
{
    m_pLoggerClient = program->GetKernelLoggerClient();
}

// The list holds raw pointers that this kernel owns; they were released into it from unique_ptr in
// CreateDeviceKernels.
Kernel::~Kernel()
{
    for (DeviceKernel* deviceKernel : m_deviceKernels)
        delete deviceKernel;
    m_deviceKernels.clear();
}

// ---- device kernels and layout ---------------------------------------------

cl_int Kernel::CreateDeviceKernels(const std::vector<std::unique_ptr<DeviceProgram>>& programs)
{
    // An empty program list is an error, whereas a device count of zero succeeds and leaves the
    // kernel without device kernels or arguments.
    if (programs.empty())
        return CL_INVALID_VALUE;
    if (m_deviceCount == 0)
        return CL_SUCCESS;

    cl_int result = CL_SUCCESS;
    // One host buffer serves every device, so it takes the largest size and the strictest
    // alignment found among the device kernels. The alignment starts at 8 and can only grow.
    size_t largestSize = 0;
    size_t largestAlignment = 8;
    for (size_t i = 0; i < m_deviceCount && i < programs.size(); ++i)
    {
        const DeviceProgram& program = *programs[i];
        // Devices without a successful build are passed over rather than failing the kernel. So is
        // a device that GetDeviceKernel already resolves, which includes one served by another
        // device's kernel, so no second device kernel is made for it.
        if (program.GetBuildStatus() != CL_BUILD_SUCCESS ||
            GetDeviceKernel(program.GetDevice().GetPtr()))
            continue;
        cl_int error = CL_SUCCESS;
        auto deviceKernel = std::make_unique<DeviceKernel>(
            this, program.GetDevice(), program.GetDeviceHandleInternal(), m_pLoggerClient, &error);
        if (error != CL_SUCCESS)
        {
            result = error;
            break;
        }
        // Each new device kernel is compared with the last accepted one. A mismatch refuses the
        // whole kernel, because all devices share a single set of arguments.
        if (!m_deviceKernels.empty() &&
            !deviceKernel->CheckKernelDefinition(m_deviceKernels.back()))
        {
            result = CL_INVALID_KERNEL_DEFINITION;
            break;
        }
        const SKernelArgumentBuffer& buffer = deviceKernel->GetPrototype().argumentBuffer;
        // The reserved part of the device's buffer is not kept on the host. A size of 96 with 32
        // reserved counts as 64; a reserved part as large as the buffer or larger counts as 0
        // instead of wrapping around.
        const size_t size = buffer.size > buffer.reserved ? buffer.size - buffer.reserved : 0;
        largestSize = std::max(largestSize, size);
        largestAlignment = std::max(largestAlignment, buffer.alignment);
        // Ownership moves to the list only here, after the checks. A device kernel refused earlier
        // is still held by the unique_ptr and is freed when the loop is left.
        m_deviceKernels.push_back(deviceKernel.release());
    }
    // The loop can end without an error and without a device kernel, when no device had a
    // successful build. That must not pass as success, since the code below uses back().
    if (result == CL_SUCCESS && m_deviceKernels.empty())
        result = CL_INVALID_PROGRAM_EXECUTABLE;
    if (result == CL_SUCCESS)
    {
        // Remembered for GetKernelArgInfo, which answers for a linked program only when this is
        // true.
        m_argumentInfoKeptAfterLinking = m_program->HasLinkedKernelName(m_name);
        // The definitions were found to match, so the last device kernel's prototype can stand for
        // all of them; only the size and alignment are taken across devices.
        result = SetKernelPrototype(m_deviceKernels.back()->GetPrototype(), largestSize,
                                    largestAlignment);
    }
    // All or nothing: one failure also deletes the device kernels that were created before it, so
    // no partly built kernel remains.
    if (result != CL_SUCCESS)
    {
        for (DeviceKernel* deviceKernel : m_deviceKernels)
            delete deviceKernel;
        m_deviceKernels.clear();
        return result;
    }
    // Has to follow SetKernelPrototype, because the agent query sizes its answer array from
    // m_args. The result is ignored on purpose of flow: a kernel without argument information is
    // still created, and GetKernelArgInfo reports the information as not available.
    SetKernelArgumentInfo(m_deviceKernels.back());
    return CL_SUCCESS;
}

cl_int Kernel::SetKernelPrototype(const SKernelPrototype& prototype, size_t size, size_t alignment)
{
    // Every slot lies inside the buffer, or the prototype is refused: a set
    // never writes past it.
    for (const llvm::KernelArgument& record : prototype.arguments)
    {
        // The test subtracts instead of adding offset and size, so large values cannot wrap. With
        // a 64-byte buffer, offset 60 and 8 bytes, the offset passes but 8 exceeds the remaining 4
        // and the prototype is refused. Nothing has been changed at this point.
        const size_t bytes = UnpackedSize(record);
        if (record.Offset > size || bytes > size - record.Offset)
            return CL_INVALID_KERNEL_DEFINITION;
    }
    m_prototype = prototype;
    // The trailing parentheses fill the buffer with zeros, and SetLocalArg depends on that: it
    // subtracts a slot's previous content from the total, which must be 0 the first time. A kernel
    // without arguments still gets one byte, so the pointer is valid.
    m_argumentBuffer.reset(new char[size == 0 ? 1 : size]());
    m_prototype.argumentBuffer = {size, alignment, 0};
    // Old slots point into the buffer that was just replaced, so they are dropped and built anew.
    // This also forgets which arguments were set, and the two counters below are reset to match.
    m_args.clear();
    m_args.resize(m_prototype.arguments.size());
    for (size_t i = 0; i < m_args.size(); ++i)
    {
        const llvm::KernelArgument& record = m_prototype.arguments[i];
        m_args[i].Init(record, UnpackedSize(record), m_argumentBuffer.get() + record.Offset);
    }
    m_setArgsCount = 0;
    m_totalLocalArgsSize = 0;
    return CL_SUCCESS;
}

// Tries the program's own records first and asks the device agent only when the program has none.
// Without an agent, or when the agent fails, the information is left empty.
cl_int Kernel::SetKernelArgumentInfo(const DeviceKernel* deviceKernel)
{
    std::vector<SKernelArgumentInfo> records;
    const cl_int programResult =
        m_program->queryKernelArgsInfo(deviceKernel->GetDevice()->GetHandle(), m_name, records);
    if (programResult == CL_SUCCESS)
    {
        m_argumentInfo = std::move(records);
        return CL_SUCCESS;
    }

    // One answer per argument, in argument order; the byte size passed to the agent is derived
    // from this count.
    std::vector<cl_kernel_argument_info> answers(m_args.size());
    IOCLDeviceAgent* agent = deviceKernel->GetDeviceAgent();
    const cl_dev_err_code status =
        agent ? agent->clDevGetKernelInfo(deviceKernel->GetId(), CL_DEV_KERNEL_ARG_INFO, 0, nullptr,
                                          answers.size() * sizeof(cl_kernel_argument_info),
                                          answers.data(), nullptr)
              : CL_DEV_ERROR_FAIL;
    if (CL_DEV_FAILED(status))
    {
        m_argumentInfo.clear();
        return status == CL_DEV_INVALID_KERNEL_NAME ? CL_INVALID_KERNEL_NAME
                                                    : CL_OUT_OF_HOST_MEMORY;
    }
    m_argumentInfo.resize(answers.size());
    for (size_t i = 0; i < answers.size(); ++i)
    {
        const cl_kernel_argument_info& answer = answers[i];
        SKernelArgumentInfo& record = m_argumentInfo[i];
        // The agent may leave a string null, and building a std::string from null is undefined, so
        // null becomes an empty string. The strings are copied and do not depend on the agent's
        // memory afterwards.
        record.name = answer.name ? answer.name : "";
        record.typeName = answer.typeName ? answer.typeName : "";
        record.addressQualifier = answer.addressQualifier;
        record.accessQualifier = answer.accessQualifier;
        record.typeQualifier = answer.typeQualifier;
        record.hostAccessible = answer.hostAccessible ? 1 : 0;
        record.localMemSize = answer.localMemSize;
    }
    return programResult;
}

// ---- device resolution ------------------------------------------------------

const DeviceKernel* Kernel::FindDeviceKernel(const FissionableDevice* device) const
{
    for (const DeviceKernel* deviceKernel : m_deviceKernels)
        if (deviceKernel->GetDevice().GetPtr() == device)
            return deviceKernel;
    return nullptr;
}

// Looks for a device kernel made for exactly this device, then asks the program which device's
// build serves it and searches by that id. Null means that the kernel cannot run on the device.
const DeviceKernel* Kernel::GetDeviceKernel(const FissionableDevice* device) const
{
    if (!device)
        return nullptr;
    if (const DeviceKernel* own = FindDeviceKernel(device))
        return own;
    uint32_t servingId = 0;
    if (!m_program->GetMyRelatedProgramDeviceIDInternal(device->GetHandle(), &servingId))
        return nullptr;
    for (const DeviceKernel* deviceKernel : m_deviceKernels)
        if (deviceKernel->GetDevice()->GetId() == servingId)
            return deviceKernel;
    return nullptr;
}

// Resolves the optional device of a query. On failure it returns null and writes the error; on
// success `error` is left untouched, so callers initialize it.
const DeviceKernel* Kernel::DeviceKernelForQuery(const SharedPtr<FissionableDevice>& device,
                                                 cl_int* error) const
{
    const DeviceKernel* deviceKernel = nullptr;
    if (!device)
    {
        // The choice goes by the number of devices, not of device kernels. With two devices of
        // which one was built, the caller still has to name a device.
        if (m_deviceCount > 1)
        {
            *error = CL_INVALID_DEVICE;
            return nullptr;
        }
        deviceKernel = m_deviceKernels.empty() ? nullptr : m_deviceKernels.front();
    }
    else
    {
        deviceKernel = GetDeviceKernel(device.GetPtr());
    }
    // Checked here once, so the callers can use the id and the agent without testing them again.
    if (!deviceKernel || !deviceKernel->GetId() || !deviceKernel->GetDeviceAgent())
    {
        *error = CL_INVALID_KERNEL;
        return nullptr;
    }
    return deviceKernel;
}

// ---- queries ---------------------------------------------------------------

cl_int Kernel::GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const
{
    // Scalar answers are placed in this union and `source` points at it by default; string answers
    // redirect `source` instead. Each case sets the exact size, which AnswerInfoValue receives
    // together with the caller's buffer size.
    union
    {
        cl_uint u32;
        cl_context context;
        cl_program program;
    } answer{};
    const void* source = &answer;
    size_t size = 0;
    switch (param)
    {
    case CL_KERNEL_FUNCTION_NAME:
        source = m_name.c_str();
        size = m_name.size() + 1;
        break;
    case CL_KERNEL_NUM_ARGS:
        answer.u32 = static_cast<cl_uint>(m_args.size());
        size = sizeof(cl_uint);
        break;
    case CL_KERNEL_REFERENCE_COUNT:
        answer.u32 = static_cast<cl_uint>(GetApiRefCount());
        size = sizeof(cl_uint);
        break;
    case CL_KERNEL_CONTEXT:
        // Without a context the answer has size 0 rather than a null handle.
        answer.context = m_context ? m_context->GetHandle() : nullptr;
        size = m_context ? sizeof(cl_context) : 0;
        break;
    case CL_KERNEL_PROGRAM:
        answer.program = m_program->GetHandle();
        size = sizeof(cl_program);
        break;
    case CL_KERNEL_ATTRIBUTES:
    {
        // Attributes come from OpenCL C source only.
        size_t sourceSize = 0;
        // Asking for the size alone shows whether the program has source text. If it has none, the
        // answer is an empty string, whose size of 1 is its NUL.
        const bool fromSource =
            m_program->GetInfo(CL_PROGRAM_SOURCE, 0, nullptr, &sourceSize) == CL_SUCCESS &&
            sourceSize != 0;
        source = fromSource ? m_prototype.attributes.c_str() : "";
        size = fromSource ? m_prototype.attributes.size() + 1 : 1;
        break;
    }
    default:
        return CL_INVALID_VALUE;
    }
    return AnswerInfoValue(source, size, valueSize, value, sizeOut);
}

cl_int Kernel::GetWorkGroupInfo(const SharedPtr<FissionableDevice>& device, cl_int param,
                                size_t valueSize, void* value, size_t* sizeOut) const
{
    cl_int error = CL_SUCCESS;
    const DeviceKernel* deviceKernel = DeviceKernelForQuery(device, &error);
    if (!deviceKernel)
        return error;
    // The OpenCL parameter is translated to the agent's own query. The agent then fills the
    // caller's buffer directly, so its size checks apply to `valueSize`.
    cl_dev_kernel_info info;
    switch (param)
    {
    case CL_KERNEL_WORK_GROUP_SIZE:
        info = CL_DEV_KERNEL_MAX_WG_SIZE;
        break;
    case CL_KERNEL_COMPILE_WORK_GROUP_SIZE:
        info = CL_DEV_KERNEL_WG_SIZE_REQUIRED;
        break;
    case CL_KERNEL_LOCAL_MEM_SIZE:
        info = CL_DEV_KERNEL_IMPLICIT_LOCAL_SIZE;
        break;
    case CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE:
        info = CL_DEV_KERNEL_WG_SIZE_MULTIPLE;
        break;
    case CL_KERNEL_PRIVATE_MEM_SIZE:
        info = CL_DEV_KERNEL_PRIVATE_SIZE;
        break;
    case CL_KERNEL_SPILL_MEM_SIZE_ZEMYX:
        info = CL_DEV_KERNEL_SPILL_MEM_SIZE;
        break;
    default:
        return CL_INVALID_VALUE;
    }
    const cl_dev_err_code status = deviceKernel->GetDeviceAgent()->clDevGetKernelInfo(
        deviceKernel->GetId(), info, 0, nullptr, valueSize, value, sizeOut);
    if (CL_DEV_FAILED(status))
        return KernelQueryError(status);
    // The agent reports only the implicit local memory; the amounts set through local pointer
    // arguments are known here alone and are added afterwards. With 256 bytes from the agent and
    // arguments of 1024, the caller gets 1280. A query for the size only, with a null value, has
    // nothing to add to.
    const size_t localArgs = GetTotalLocalArgsSize();
    if (param == CL_KERNEL_LOCAL_MEM_SIZE && localArgs != 0 && value &&
        valueSize >= sizeof(cl_ulong))
    {
        cl_ulong total = 0;
        // Copied out and back because the caller's buffer is untyped and may not be aligned for a
        // cl_ulong.
        std::memcpy(&total, value, sizeof(total));
        total += localArgs;
        std::memcpy(value, &total, sizeof(total));
    }
    return CL_SUCCESS;
}

cl_int Kernel::GetSubGroupInfo(const SharedPtr<FissionableDevice>& device, cl_int param,
                               size_t valueSize, size_t inputSize, const void* input, void* value,
                               size_t* sizeOut) const
{
    cl_int error = CL_SUCCESS;
    const DeviceKernel* deviceKernel = DeviceKernelForQuery(device, &error);
    if (!deviceKernel)
        return error;
    cl_dev_kernel_info info;
    bool passInput = false;
    // The queries for an ND-range take its local size, one to three size_t
    // values; the local size for a count takes one size_t.
    const bool localSizeInput = input && inputSize != 0 && inputSize % sizeof(size_t) == 0 &&
                                inputSize <= 3 * sizeof(size_t);
    switch (param)
    {
    case CL_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT:
        if (!input || inputSize != sizeof(size_t))
            return CL_INVALID_VALUE;
        info = CL_DEV_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT;
        passInput = true;
        break;
    case CL_KERNEL_MAX_NUM_SUB_GROUPS:
        info = CL_DEV_KERNEL_MAX_NUM_SUB_GROUPS;
        break;
    case CL_KERNEL_COMPILE_NUM_SUB_GROUPS:
        info = CL_DEV_KERNEL_COMPILE_NUM_SUB_GROUPS;
        break;
    case CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE:
        if (!localSizeInput)
            return CL_INVALID_VALUE;
        info = CL_DEV_KERNEL_MAX_SUB_GROUP_SIZE;
        passInput = true;
        break;
    case CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE:
        if (!localSizeInput)
            return CL_INVALID_VALUE;
        info = CL_DEV_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE;
        passInput = true;
        break;
    case CL_KERNEL_COMPILE_SUB_GROUP_SIZE_ZEMYX:
        info = CL_DEV_KERNEL_REQUIRED_SUB_GROUP_SIZE;
        break;
    default:
        return CL_INVALID_VALUE;
    }
    // Input goes to the agent only for the queries that take it. For the others, whatever the
    // application passed is replaced by size 0 and null.
    const cl_dev_err_code status = deviceKernel->GetDeviceAgent()->clDevGetKernelInfo(
        deviceKernel->GetId(), info, passInput ? inputSize : 0, passInput ? input : nullptr,
        valueSize, value, sizeOut);
    return CL_DEV_FAILED(status) ? KernelQueryError(status) : CL_SUCCESS;
}

cl_int Kernel::GetKernelSuggestedLocalWorkSizeKHR(cl_command_queue queue, cl_uint workDim,
                                                  const size_t* globalOffset,
                                                  const size_t* globalSize,
                                                  size_t* suggestedLocalSize) const
{
    SharedPtr<OclCommandQueue> commandQueue = FindQueue(queue);
    if (!commandQueue)
        return CL_INVALID_COMMAND_QUEUE;
    // The queue has to belong to the kernel's context; contexts are compared by id. A kernel
    // without a context fails here as well.
    if (!m_context || commandQueue->GetContextId() != m_context->GetId())
        return CL_INVALID_CONTEXT;
    const SharedPtr<FissionableDevice>& device = commandQueue->GetDevice();
    const DeviceKernel* deviceKernel = device ? GetDeviceKernel(device.GetPtr()) : nullptr;
    if (!deviceKernel || !deviceKernel->GetDeviceAgent())
        return CL_INVALID_PROGRAM_EXECUTABLE;
    // The arguments have to be complete before the agent is asked for a suggestion, just as if the
    // kernel were about to be enqueued.
    if (!AreAllArgsSet())
        return CL_INVALID_KERNEL_ARGS;
    if (workDim < 1 || workDim > 3)
        return CL_INVALID_WORK_DIMENSION;
    if (!globalSize)
        return CL_INVALID_GLOBAL_WORK_SIZE;
    // Only the first `workDim` entries are read, so the array may be shorter than three. A single
    // zero dimension refuses the call.
    for (cl_uint i = 0; i < workDim; ++i)
        if (globalSize[i] == 0)
            return CL_INVALID_GLOBAL_WORK_SIZE;
    if (!suggestedLocalSize)
        return CL_INVALID_VALUE;
    const cl_dev_err_code status =
        deviceKernel->GetDeviceAgent()->clDevGetKernelSuggestedLocalWorkSizeKHR(
            deviceKernel->GetId(), workDim, globalOffset, globalSize, suggestedLocalSize);
    return status == CL_DEV_OUT_OF_MEMORY ? CL_OUT_OF_HOST_MEMORY : status;
}

cl_int Kernel::GetKernelMaxConcurrentWorkGroupCount(cl_command_queue queue, cl_uint workDim,
                                                    const size_t* /*globalOffset*/,
                                                    const size_t* localSize, size_t* count) const
{
    // The queue is looked up only to validate the handle; it does not influence the count.
    if (!FindQueue(queue))
        return CL_INVALID_COMMAND_QUEUE;
    if (workDim < 1 || workDim > 3)
        return CL_INVALID_WORK_DIMENSION;
    if (!localSize)
        return CL_INVALID_WORK_GROUP_SIZE;
    for (cl_uint i = 0; i < workDim; ++i)
        if (localSize[i] == 0)
            return CL_INVALID_WORK_GROUP_SIZE;
    if (!count)
        return CL_INVALID_VALUE;
    *count = MaxConcurrentWorkGroups();
    return CL_SUCCESS;
}

// ---- arguments ---------------------------------------------------------------

const SKernelArgumentInfo* Kernel::ArgumentInfo(cl_uint index) const
{
    return index < m_argumentInfo.size() ? &m_argumentInfo[index] : nullptr;
}

// An argument is counted the first time it is set, so setting it again leaves the counter alone
// and the count stays equal to the number of distinct arguments set.
void Kernel::MarkSet(KernelArg& arg)
{
    if (!arg.m_set)
    {
        arg.m_set = true;
        ++m_setArgsCount;
    }
}

size_t Kernel::GetTotalLocalArgsSize() const
{
    // Clamps rather than truncates where size_t is narrower than the total, so a huge sum does not
    // turn into a small one.
    return m_totalLocalArgsSize > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(m_totalLocalArgsSize);
}

// Dispatches on the kind of the slot. The order matters: buffers are tested before the `svm`/`usm`
// refusal, so all later handlers can treat `value` as pointing to the argument's bytes. For shared
// pointers `value` is the pointer itself.
cl_int Kernel::SetKernelArg(cl_uint index, size_t size, const void* value, bool svm, bool usm)
{
    if (index >= m_args.size())
        return CL_INVALID_ARG_INDEX;
    if (!m_usmArgs.empty())
        m_usmArgs.erase(index);
    KernelArg& arg = m_args[index];

    cl_int result;
    if (arg.IsBuffer())
        result = SetPointerArg(index, arg, size, value, svm, usm);
    else if (svm || usm)
        // A pointer is a value only for pointer arguments; never read what it
        // points to as a handle or a scalar.
        result = CL_INVALID_ARG_VALUE;
    else if (arg.IsImage())
        result = SetImageArg(index, arg, size, value);
    else if (arg.IsSampler())
        result = SetSamplerArg(arg, size, value);
    else if (arg.IsLocalPtr())
        result = SetLocalArg(index, arg, size, value);
    else if (arg.IsQueue())
        result = SetQueueArg(arg, size, value);
    else
        result = SetByValueArg(index, arg, size, value);

    // Only a successful set counts; after a refusal the argument keeps the set state it had.
    if (result == CL_SUCCESS)
        MarkSet(arg);
    return result;
}

cl_int Kernel::SetPointerArg(cl_uint index, KernelArg& arg, size_t size, const void* value,
                             bool svm, bool usm)
{
    if (svm || usm)
    {
        void* pointer = const_cast<void*>(value);
        // One holder at a time: the slot, the holders and a clone always
        // agree on what the argument is.
        SharedPtr<SharedPointerArg>& holder = svm ? arg.m_svmObject : arg.m_usmObject;
        SharedPtr<SharedPointerArg>& other = svm ? arg.m_usmObject : arg.m_svmObject;
        // A null shared pointer is a legal value: the slot becomes 0 and both holders are emptied,
        // so nothing remains of an earlier pointer.
        if (!pointer)
        {
            arg.StoreScalar(0);
            holder.Reset();
            other.Reset();
            return CL_SUCCESS;
        }
        SharedPtr<SharedPointerArg> object;
        if (svm)
        {
            SharedPtr<SVMBuffer> buffer = m_context->GetSVMBufferContainingAddr(pointer);
            // A pointer inside a known buffer is wrapped together with that buffer, and may point
            // into its middle. Any other address is wrapped as a system pointer instead of being
            // refused.
            if (buffer)
                object = BufferPointerArg::Allocate(buffer.GetPtr(), pointer);
            else
                object = SystemPointerArg::Allocate(pointer);
        }
        else
        {
            SharedPtr<USMBuffer> buffer = m_context->GetUSMBufferContainingAddr(pointer);
            m_usmArgs[index] = buffer.GetPtr();
            if (buffer)
                object = BufferPointerArg::Allocate(buffer.GetPtr(), pointer);
            else
                object = SystemPointerArg::Allocate(pointer);
        }
        if (!object)
            return CL_OUT_OF_HOST_MEMORY;
        // The slot receives the address of the wrapper object, not the application's pointer, and
        // the holder keeps that object alive. The slot is rewritten before the holder changes, so
        // it does not point to a previous wrapper that the assignment releases.
        arg.StoreScalar(reinterpret_cast<uintptr_t>(object.GetPtr()));
        holder = object;
        other.Reset();
        return CL_SUCCESS;
    }

    if (size != sizeof(cl_mem))
        return CL_INVALID_ARG_SIZE;
    // A null `value` and a `value` that points to a null handle mean the same: the slot becomes 0.
    const cl_mem handle = value ? ReadHandle(value) : nullptr;
    // Checked before anything changes: a refused handle leaves the argument
    // as it was. An image is no buffer: the kernel would address the image's
    // record, callback tables included, as its data.
    if (handle)
    {
        SharedPtr<MemoryObject> object = m_context->GetMemObject(handle);
        if (!object || object->IsImage())
            return CL_INVALID_MEM_OBJECT;
        // A pipe is a memory object, but no buffer a pointer can address.
        if (dynamic_cast<Pipe*>(object.GetPtr()))
            return CL_INVALID_ARG_VALUE;
    }
    // The argument is now a plain memory object, so both shared-pointer holders are dropped. If
    // one stayed, SetKernelArgInternal would copy the old pointer to a clone instead of this
    // handle.
    arg.m_svmObject.Reset();
    arg.m_usmObject.Reset();
    arg.StoreScalar(reinterpret_cast<uintptr_t>(handle));
    return CL_SUCCESS;
}

cl_int Kernel::SetImageArg(cl_uint index, KernelArg& arg, size_t size, const void* value)
{
    if (size != arg.GetSize() || size != sizeof(cl_mem))
        return CL_INVALID_ARG_SIZE;
    if (!value)
        return CL_INVALID_ARG_VALUE;
    const cl_mem handle = ReadHandle(value);
    SharedPtr<MemoryObject> object = m_context->GetMemObject(handle);
    if (!object || !object->IsImage())
        return CL_INVALID_MEM_OBJECT;
    cl_image_format format{};
    if (object->GetImageInfo(CL_IMAGE_FORMAT, sizeof(format), &format, nullptr) != CL_SUCCESS)
        return CL_INVALID_MEM_OBJECT;
    const uint32_t kind = arg.GetKind();
    const bool takesDepth =
        kind == llvm::KARG_IMAGE_2D_DEPTH || kind == llvm::KARG_IMAGE_2D_ARRAY_DEPTH;
    // A depth image is accepted only by the two depth kinds of image argument.
    if (!takesDepth && format.image_channel_order == CL_DEPTH)
        return CL_INVALID_MEM_OBJECT;
    // The kernel may not read an image the device may only write, nor write
    // one it may only read.
    const cl_mem_flags flags = object->GetFlags();
    const SKernelArgumentInfo* info = ArgumentInfo(index);
    // Without argument information the qualifier is NONE, and neither of the access checks below
    // applies.
    const cl_kernel_arg_access_qualifier access =
        info ? info->accessQualifier : CL_KERNEL_ARG_ACCESS_NONE;
    if ((access == CL_KERNEL_ARG_ACCESS_READ_ONLY && (flags & CL_MEM_WRITE_ONLY) != 0) ||
        (access == CL_KERNEL_ARG_ACCESS_WRITE_ONLY && (flags & CL_MEM_READ_ONLY) != 0))
        return CL_INVALID_ARG_VALUE;
    arg.StoreScalar(reinterpret_cast<uintptr_t>(handle));
    return CL_SUCCESS;
}

cl_int Kernel::SetSamplerArg(KernelArg& arg, size_t size, const void* value)
{
    if (size != sizeof(cl_sampler))
        return CL_INVALID_ARG_SIZE;
    if (!value)
        return CL_INVALID_SAMPLER;
    cl_sampler handle = nullptr;
    std::memcpy(&handle, value, sizeof(handle));
    SharedPtr<Sampler> sampler = m_context->GetSampler(handle);
    if (!sampler)
        return CL_INVALID_SAMPLER;
    // The slot holds the sampler's value, not its handle. That is why a clone copies the bytes and
    // does not go through this method again.
    arg.StoreScalar(sampler->GetValue());
    return CL_SUCCESS;
}

// For a local pointer the slot holds the requested byte count, since the application supplies a
// size and no data. A non-null value is therefore refused, as is a size above the limit in the
// argument information when that limit is not 0.
cl_int Kernel::SetLocalArg(cl_uint index, KernelArg& arg, size_t size, const void* value)
{
    if (size == 0)
        return CL_INVALID_ARG_SIZE;
    const SKernelArgumentInfo* info = ArgumentInfo(index);
    if (info && info->localMemSize != 0 && size > info->localMemSize)
        return CL_INVALID_ARG_SIZE;
    if (value)
        return CL_INVALID_ARG_VALUE;
    // The old amount leaves the total before the new one is stored, so repeated sets do not add
    // up. Setting 256 and then 1024 gives 256 - 256 + 1024 = 1024. Storing first would subtract
    // the new size and lose the old one.
    m_totalLocalArgsSize -= arg.ReadScalar();
    arg.StoreScalar(size);
    m_totalLocalArgsSize += size;
    return CL_SUCCESS;
}

cl_int Kernel::SetQueueArg(KernelArg& arg, size_t size, const void* value)
{
    if (size != sizeof(cl_command_queue))
        return CL_INVALID_ARG_SIZE;
    if (!value)
        return CL_INVALID_ARG_VALUE;
    cl_command_queue handle = nullptr;
    std::memcpy(&handle, value, sizeof(handle));
    SharedPtr<OclCommandQueue> queue = FindQueue(handle);
    if (!queue)
        return CL_INVALID_DEVICE_QUEUE;
    // What is stored is the queue's device command list, not the handle the application passed.
    arg.StoreScalar(reinterpret_cast<uintptr_t>(queue->GetDeviceCommandListPtr()));
    return CL_SUCCESS;
}

// Handles scalars, vectors, structures and pipes. The size has to match the slot exactly, which
// also keeps the copy inside the argument buffer.
cl_int Kernel::SetByValueArg(cl_uint index, KernelArg& arg, size_t size, const void* value)
{
    if (size != arg.GetSize())
        return CL_INVALID_ARG_SIZE;
    if (!value)
        return CL_INVALID_ARG_VALUE;
    if (arg.IsPipe())
    {
        if (size != sizeof(cl_mem))
            return CL_INVALID_ARG_SIZE;
        SharedPtr<MemoryObject> object = m_context->GetMemObject(ReadHandle(value));
        // A pipe's handle is copied like any other value below, so its type is checked here;
        // another memory object is refused.
        if (!object || !dynamic_cast<Pipe*>(object.GetPtr()))
            return CL_INVALID_ARG_VALUE;
    }
    const SKernelArgumentInfo* info = ArgumentInfo(index);
    // An argument recorded as host accessible is not taken by value.
    if (info && info->hostAccessible)
        return CL_INVALID_ARG_VALUE;
    if (size != 0)
        std::memcpy(arg.m_value, value, size);
    return CL_SUCCESS;
}

// Copies one argument from another kernel's slot, as a clone needs. Slots hold translated contents
// for several kinds, so those are copied as they are, and only the rest is replayed through
// SetKernelArg with its checks.
cl_int Kernel::SetKernelArgInternal(cl_uint index, const KernelArg* source)
{
    if (index >= m_args.size())
        return CL_INVALID_ARG_INDEX;
    if (!source)
        return CL_INVALID_VALUE;
    KernelArg& arg = m_args[index];
    std::vector<char> value(source->GetSize());
    source->GetValue(value.size(), value.data());

    if (arg.IsSampler() || arg.IsQueue() || arg.IsImage())
    {
        // These slots were validated when the source was set, and for samplers and queues they no
        // longer hold a handle that SetKernelArg could look up. The smaller of the two sizes
        // bounds the copy to both slots.
        std::memcpy(arg.m_value, value.data(), std::min(value.size(), size_t{arg.GetSize()}));
        MarkSet(arg);
        return CL_SUCCESS;
    }
    if (arg.IsLocalPtr())
    {
        // The clone asks for the same amount of local memory as its source.
        const uint64_t localSize = source->ReadScalar();
        m_totalLocalArgsSize -= arg.ReadScalar();
        arg.StoreScalar(localSize);
        m_totalLocalArgsSize += localSize;
        MarkSet(arg);
        return CL_SUCCESS;
    }
    // The source slot holds the address of its own wrapper, which would fail as a memory handle.
    // Replaying the pointer taken from the wrapper gives this kernel a wrapper of its own.
    if (source->m_svmObject)
        return SetKernelArg(index, sizeof(void*), source->m_svmObject->GetBackingStoreData(nullptr),
                            true, false);
    if (source->m_usmObject)
        return SetKernelArg(index, sizeof(void*), source->m_usmObject->GetBackingStoreData(nullptr),
                            false, true);
    // A shared pointer that was set to null has no holder and a slot of 0, so it arrives here and
    // is replayed as a null memory handle, which again stores 0.
    return SetKernelArg(index, value.size(), value.data(), false, false);
}

cl_int Kernel::GetKernelArgInfo(cl_uint index, cl_kernel_arg_info param, size_t valueSize,
                                void* value, size_t* sizeOut) const
{
    Program* program = m_program.GetPtr();
    // Argument information is offered for programs from source, for binaries only if they are
    // SPIR, and for linked programs only if the name was found among the linked kernels. For other
    // programs the answer is "not available", even when records were read.
    const bool available =
        dynamic_cast<ProgramWithSource*>(program) ||
        (dynamic_cast<ProgramWithBinary*>(program) && program->IsSpir()) ||
        (dynamic_cast<ProgramForLink*>(program) && m_argumentInfoKeptAfterLinking);
    if (!available || m_argumentInfo.empty())
        return CL_KERNEL_ARG_INFO_NOT_AVAILABLE;
    // The index is checked against the real argument count first, so a bad index is told apart
    // from an argument that merely has no record.
    if (index >= m_args.size())
        return CL_INVALID_ARG_INDEX;
    const SKernelArgumentInfo* info = ArgumentInfo(index);
    if (!info)
        return CL_KERNEL_ARG_INFO_NOT_AVAILABLE;

    switch (param)
    {
    case CL_KERNEL_ARG_ADDRESS_QUALIFIER:
        return AnswerInfoValue(&info->addressQualifier, sizeof(info->addressQualifier), valueSize,
                               value, sizeOut);
    case CL_KERNEL_ARG_ACCESS_QUALIFIER:
        return AnswerInfoValue(&info->accessQualifier, sizeof(info->accessQualifier), valueSize,
                               value, sizeOut);
    case CL_KERNEL_ARG_TYPE_NAME:
        return AnswerInfoValue(info->typeName.c_str(), info->typeName.size() + 1, valueSize, value,
                               sizeOut);
    case CL_KERNEL_ARG_TYPE_QUALIFIER:
        return AnswerInfoValue(&info->typeQualifier, sizeof(info->typeQualifier), valueSize, value,
                               sizeOut);
    case CL_KERNEL_ARG_NAME:
        return AnswerInfoValue(info->name.c_str(), info->name.size() + 1, valueSize, value,
                               sizeOut);
    default:
        return CL_INVALID_VALUE;
    }
}

// ---- non-argument buffers ------------------------------------------------------

void Kernel::SetNonArgSvmBuffers(const std::vector<SharedPtr<SVMBuffer>>& buffers)
{
    // Replaces the whole list; an empty one clears it. The flag changes under the same lock, so it
    // agrees with the list whenever no writer is active.
    Utils::OclAutoWriter lock(&m_nonArgSvmLock);
    m_nonArgSvmBuffers = buffers;
    m_hasNonArgSvmBuffers.store(!buffers.empty());
}

void Kernel::GetNonArgSvmBuffers(std::vector<SharedPtr<SVMBuffer>>& out) const
{
    // The flag lets the common case of no buffers return without taking the lock. `out` is
    // cleared, so both paths replace its content and neither appends.
    if (!m_hasNonArgSvmBuffers.load())
    {
        out.clear();
        return;
    }
    Utils::OclAutoReader lock(&m_nonArgSvmLock);
    out = m_nonArgSvmBuffers;
}

// Works like the SVM pair above, with a lock and flag of its own, so the two lists can change
// independently.
void Kernel::SetNonArgUsmBuffers(const std::vector<SharedPtr<USMBuffer>>& buffers)
{
    Utils::OclAutoWriter lock(&m_nonArgUsmLock);
    m_nonArgUsmBuffers = buffers;
    m_hasNonArgUsmBuffers.store(!buffers.empty());
}

void Kernel::GetNonArgUsmBuffers(std::vector<SharedPtr<USMBuffer>>& out) const
{
    if (!m_hasNonArgUsmBuffers.load())
    {
        out.clear();
        return;
    }
    // The list is copied under the reader lock, so the caller can walk its copy while another
    // thread sets a new one.
    Utils::OclAutoReader lock(&m_nonArgUsmLock);
    out = m_nonArgUsmBuffers;
}

} // namespace Zemyx::OpenCL::Framework
