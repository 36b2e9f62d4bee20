/*
 * Holds the state behind a cl_program and answers the API's queries about it. A program is filled
 * with one device program per device, and then the context's devices are mapped to the device
 * programs that serve them. Binary and build queries go through that map first, while the other
 * per-device calls look for the exact device. Making kernels and looking up function or global
 * variable addresses both run Finalize first, which finalizes the device records and registers
 * global variables with the context. The finalized flag makes later calls cheap until
 * ClearFinalizedFlag resets it, after which the whole sequence runs again.
 */
#include "Program.h"

#include "ClErrorCodes.h"
#include "InfoAnswer.h"
#include "Kernel.h"
#include "SubDevice.h"

#include <cstring>
#include <new>

namespace Zemyx::OpenCL::Framework
{

// A null context is accepted: the base then gets a null handle record, and the methods here that
// use m_context test it first.
Program::Program(const SharedPtr<Context>& context)
    : OCLObject(context ? context->GetHandleRecord() : nullptr, "Program"), m_context(context)
{
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("Program", Utils::LL_DEBUG);
    // Kernels share the program's own client. With logging disabled, this copies whatever the base
    // class left in m_pLoggerClient.
    m_kernelLoggerClient = m_pLoggerClient;
}

Program::~Program()
{
    if (!IsTerminating())
        FreeUSMForGVPointers();
    // The members go in reverse order: linked names, device map, kernel map,
    // device programs (releasing their device records), then the context.
}

// The raw pointer returned stays valid when the vector grows, because the vector moves only the
// unique_ptr and not the device program it owns.
DeviceProgram* Program::AddDeviceProgram(const SharedPtr<FissionableDevice>& device)
{
    auto program = std::make_unique<DeviceProgram>();
    program->SetDevice(device);
    m_devicePrograms.push_back(std::move(program));
    return m_devicePrograms.back().get();
}

// For each device, an entry is appended first and the agent is then asked for a record, so a
// refusal leaves an entry without a handle in m_devicePrograms. The creation function must report
// success and also deliver a non-null handle; either one missing counts as a refusal.
cl_int Program::CreateAgentDevicePrograms(
    cl_uint count, const SharedPtr<FissionableDevice>* devices, EDeviceProgramState state,
    const std::function<cl_dev_err_code(IOCLDeviceAgent&, cl_dev_program*)>& create)
{
    // Stored before any check, so GetNumDevices reports the requested count even when creation
    // fails.
    m_deviceCount = count;
    if (count == 0)
        return CL_INVALID_VALUE;
    m_devicePrograms.reserve(count);
    for (cl_uint i = 0; i < count; ++i)
    {
        DeviceProgram* program = AddDeviceProgram(devices[i]);
        IOCLDeviceAgent* agent = devices[i] ? devices[i]->GetDeviceAgent() : nullptr;
        cl_dev_program handle = nullptr;
        if (!agent || CL_DEV_FAILED(create(*agent, &handle)) || !handle)
        {
            // When the first device refuses there is no earlier record to give back, so the
            // cleanup below is not needed.
            if (i == 0)
                return CL_INVALID_VALUE;
            // With three devices and a refusal at i = 2, entries 0 and 1 drop their records; entry
            // 2 never received one.
            for (cl_uint made = 0; made < i; ++made)
                m_devicePrograms[made]->SetDeviceHandleInternal(nullptr);
            return CL_OUT_OF_RESOURCES;
        }
        program->SetStateInternal(state);
        program->SetDeviceHandleInternal(handle);
    }
    // Must come after the loop, since the mapping reads the build status and the device handle of
    // each device program.
    SetContextDevicesToProgramMappingInternal();
    return CL_SUCCESS;
}

cl_int Program::GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const
{
    union
    {
        cl_uint u32;
        size_t size;
        cl_context context;
        cl_bool boolean;
    } answer{};
    const void* source = &answer;
    size_t size = 0;
    // Declared outside the switch because source may point into it until AnswerInfoValue has
    // copied the bytes.
    std::vector<cl_device_id> devices;

    switch (param)
    {
    case CL_PROGRAM_REFERENCE_COUNT:
        answer.u32 = static_cast<cl_uint>(GetApiRefCount());
        size = sizeof(cl_uint);
        break;
    case CL_PROGRAM_CONTEXT:
        answer.context = m_context ? m_context->GetHandle() : nullptr;
        size = sizeof(cl_context);
        break;
    case CL_PROGRAM_NUM_DEVICES:
        answer.u32 = m_deviceCount;
        size = sizeof(cl_uint);
        break;
    case CL_PROGRAM_DEVICES:
        for (const auto& program : m_devicePrograms)
            devices.push_back(program->GetDeviceHandle());
        source = devices.data();
        size = devices.size() * sizeof(cl_device_id);
        break;
    case CL_PROGRAM_SOURCE:
    // No bytes by default, in line with GetSourceInternal, which answers null here. GetInfo is
    // virtual, so a derived kind can answer with its own text.
    case CL_PROGRAM_IL:
        size = 0;
        break;
    case CL_PROGRAM_BINARY_SIZES:
    case CL_PROGRAM_BINARIES:
        return GetBinariesInfo(param, valueSize, value, sizeOut);
    case CL_PROGRAM_NUM_KERNELS:
    case CL_PROGRAM_KERNEL_NAMES:
        return GetKernelNamesInfo(param, valueSize, value, sizeOut);
    case CL_PROGRAM_SCOPE_GLOBAL_CTORS_PRESENT:
    case CL_PROGRAM_SCOPE_GLOBAL_DTORS_PRESENT:
        answer.boolean = CL_FALSE;
        size = sizeof(cl_bool);
        break;
    default:
        return CL_INVALID_VALUE;
    }
    return AnswerInfoValue(source, size, valueSize, value, sizeOut);
}

// Looks in the map first, so a sub-device can be answered by its ancestor's device program. The
// fallback covers a device program that the mapping left out, for example one whose build status
// was CL_BUILD_NONE at that time. The caller must already hold m_deviceMapMutex; locking it here
// again would deadlock, as std::mutex is not recursive.
DeviceProgram* Program::ServingDeviceProgram(cl_device_id device) const
{
    auto it = m_deviceMap.find(device);
    if (it != m_deviceMap.end() && it->second)
        return it->second;
    return GetDeviceProgram(device);
}

cl_int Program::GetBinariesInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const
{
    // One size serves both queries: the answer is an array of size_t for the sizes and of pointers
    // for the binaries. Two devices on a 64-bit platform need 16 bytes in either case.
    const size_t needed = sizeof(void*) * m_devicePrograms.size();
    if (!value)
    {
        if (sizeOut)
            *sizeOut = needed;
        return CL_SUCCESS;
    }
    if (valueSize < needed)
        return CL_INVALID_VALUE;

    std::lock_guard<std::mutex> lock(m_deviceMapMutex);
    for (size_t i = 0; i < m_devicePrograms.size(); ++i)
    {
        // Cannot be null: the handle comes from an entry of m_devicePrograms, so the fallback
        // search finds at least that entry.
        const DeviceProgram* program = ServingDeviceProgram(m_devicePrograms[i]->GetDeviceHandle());
        size_t binarySize = 0;
        // The first call passes no buffer and only learns the size; the second one, further down,
        // copies exactly that many bytes. An error for one device ends the query, with earlier
        // entries already written.
        cl_int result = program->GetBinary(0, nullptr, &binarySize);
        if (result < 0)
            return result;
        if (param == CL_PROGRAM_BINARY_SIZES)
        {
            static_cast<size_t*>(value)[i] = binarySize;
            continue;
        }
        // OpenCL skips the devices whose entry the application left null.
        unsigned char* buffer = static_cast<unsigned char**>(value)[i];
        if (!buffer)
            continue;
        result = program->GetBinary(binarySize, buffer, nullptr);
        if (result < 0)
            return result;
    }
    if (sizeOut)
        *sizeOut = needed;
    return CL_SUCCESS;
}

// Asks the device program twice: first for the sizes alone, then for the text with buffers of
// those sizes. `names` is replaced only after both calls succeed, so a failure leaves the caller's
// vector untouched.
cl_int Program::ReadKernelNames(const DeviceProgram& program, cl_uint count,
                                std::vector<std::string>& names) const
{
    std::vector<size_t> sizes(count, 0);
    cl_int result = program.GetKernelNames(nullptr, sizes.data(), count);
    if (result < 0)
        return result;
    std::vector<std::vector<char>> buffers(count);
    std::vector<char*> pointers(count);
    for (cl_uint i = 0; i < count; ++i)
    {
        // A reported size of 0 still gets one zero byte, so the pointer refers to real storage and
        // the name reads as empty.
        buffers[i].assign(sizes[i] == 0 ? 1 : sizes[i], '\0');
        pointers[i] = buffers[i].data();
        // The second call must see the true capacity of each buffer, which differs from the
        // reported size when that was 0.
        sizes[i] = buffers[i].size();
    }
    result = program.GetKernelNames(pointers.data(), sizes.data(), count);
    if (result < 0)
        return result;
    names.clear();
    // The length is bounded by the buffer, so a name is read correctly with or without a
    // terminator: a 4-byte buffer holding "foo" and a zero gives "foo".
    for (cl_uint i = 0; i < count; ++i)
        names.emplace_back(buffers[i].data(), strnlen(buffers[i].data(), buffers[i].size()));
    return CL_SUCCESS;
}

// Answers from the first device program that holds an executable binary, so kernels present only
// in a later device program are not counted or named.
cl_int Program::GetKernelNamesInfo(cl_int param, size_t valueSize, void* value,
                                   size_t* sizeOut) const
{
    const DeviceProgram* source = nullptr;
    for (const auto& program : m_devicePrograms)
        if (program->IsBinaryAvailable(CL_PROGRAM_BINARY_TYPE_EXECUTABLE))
        {
            source = program.get();
            break;
        }
    if (!source)
        return CL_INVALID_PROGRAM_EXECUTABLE;
    cl_uint count = 0;
    cl_int result = source->GetNumKernels(&count);
    if (result < 0)
        return result;
    if (param == CL_PROGRAM_NUM_KERNELS)
    {
        // Widened from cl_uint because OpenCL defines this answer as a size_t; the caller's buffer
        // is measured against that size.
        const size_t answer = count;
        return AnswerInfoValue(&answer, sizeof(answer), valueSize, value, sizeOut);
    }
    if (count == 0)
        return CL_INVALID_PROGRAM_EXECUTABLE;
    std::vector<std::string> names;
    result = ReadKernelNames(*source, count, names);
    if (result < 0)
        return result;
    std::string joined;
    for (const std::string& name : names)
    {
        if (!joined.empty())
            joined += ';';
        joined += name;
    }
    // The terminator is part of the answer: kernels "a" and "bc" give "a;bc", reported as 5 bytes.
    return AnswerInfoValue(joined.c_str(), joined.size() + 1, valueSize, value, sizeOut);
}

cl_int Program::GetBuildInfo(cl_device_id device, cl_program_build_info param, size_t valueSize,
                             void* value, size_t* sizeOut) const
{
    // Held through the device program's answer, so the map cannot be rebuilt during the lookup.
    std::lock_guard<std::mutex> lock(m_deviceMapMutex);
    const DeviceProgram* program = ServingDeviceProgram(device);
    if (!program)
        return CL_INVALID_DEVICE;
    return program->GetBuildInfo(param, valueSize, value, sizeOut);
}

// Exact match only, with no walk to a parent device. If a device was given twice, the first entry
// answers. Takes no lock, which lets ServingDeviceProgram call it under the map mutex.
DeviceProgram* Program::GetDeviceProgram(cl_device_id device) const
{
    for (const auto& program : m_devicePrograms)
        if (program->GetDeviceHandle() == device)
            return program.get();
    return nullptr;
}

std::vector<char> Program::GetBinaryInternal(cl_device_id device) const
{
    const DeviceProgram* program = GetDeviceProgram(device);
    return program ? program->GetBinaryInternal() : std::vector<char>();
}

size_t Program::GetBinarySizeInternal(cl_device_id device) const
{
    const DeviceProgram* program = GetDeviceProgram(device);
    return program ? program->GetBinarySizeInternal() : 0;
}

cl_program_binary_type Program::GetBinaryTypeInternal(cl_device_id device) const
{
    const DeviceProgram* program = GetDeviceProgram(device);
    return program ? program->GetBinaryTypeInternal() : 0;
}

cl_int Program::queryKernelArgsInfo(cl_device_id device, const std::string& kernelName,
                                    std::vector<SKernelArgumentInfo>& out) const
{
    DeviceProgram* program = GetDeviceProgram(device);
    if (!program)
        return CL_INVALID_DEVICE;
    return program->queryKernelArgsInfo(kernelName, out);
}

// Builds the kernel, creates its per-device parts, and registers it last, so a kernel that failed
// halfway never appears in the map.
cl_int Program::CreateKernel(const char* name, SharedPtr<Kernel>* out)
{
    if (!name)
        return CL_INVALID_VALUE;
    // One usable device program is enough here, whereas CreateAllKernels demands a successful
    // build on every one. Built-in and library kernels qualify by their state alone.
    bool built = false;
    for (const auto& program : m_devicePrograms)
    {
        const EDeviceProgramState state = program->GetStateInternal();
        if (program->GetBuildStatus() == CL_BUILD_SUCCESS ||
            state == DEVICE_PROGRAM_BUILTIN_KERNELS || state == DEVICE_PROGRAM_LIBRARY_KERNELS)
        {
            built = true;
            break;
        }
    }
    // The order matters: Finalize is not attempted on a program with nothing built.
    if (!built || !Finalize())
        return CL_INVALID_PROGRAM_EXECUTABLE;

    SharedPtr<Kernel> kernel;
    cl_int result = CL_SUCCESS;
    try
    {
        kernel = new Kernel(SharedPtr<Program>(this), name, m_deviceCount);
        result = kernel->CreateDeviceKernels(m_devicePrograms);
    }
    catch (const std::bad_alloc&)
    {
        result = CL_OUT_OF_HOST_MEMORY;
    }
    if (result < 0)
    {
        // The pointer is still null when the allocation itself threw, so there may be nothing to
        // release.
        if (kernel)
            kernel->Release();
        return result;
    }
    // A closed map (the library is going away) never hands out a kernel
    // that nothing tracks.
    if (m_kernels.AddObject(kernel) == nullptr)
    {
        kernel->Release();
        return CL_OUT_OF_RESOURCES;
    }
    if (out)
        *out = kernel;
    return CL_SUCCESS;
}

// With a null `kernels` array this is a count query and the capacity is ignored. The names come
// from the first device program, and each one then goes through the virtual CreateKernel, so an
// override in a derived class applies here too.
cl_int Program::CreateAllKernels(cl_uint capacity, cl_kernel* kernels, cl_uint* countOut)
{
    if (m_devicePrograms.empty())
        return CL_INVALID_PROGRAM_EXECUTABLE;
    for (const auto& program : m_devicePrograms)
        if (program->GetBuildStatus() != CL_BUILD_SUCCESS)
            return CL_INVALID_PROGRAM_EXECUTABLE;
    if (!Finalize())
        return CL_INVALID_PROGRAM_EXECUTABLE;

    const DeviceProgram& first = *m_devicePrograms.front();
    cl_uint count = 0;
    cl_int result = first.GetNumKernels(&count);
    if (result < 0)
        return result;
    // Written before the capacity check, so a caller whose array is too small still learns the
    // size it needs.
    if (countOut)
        *countOut = count;
    if (count == 0 || !kernels)
        return CL_SUCCESS;
    if (capacity < count)
        return CL_INVALID_VALUE;

    std::vector<std::string> names;
    result = ReadKernelNames(first, count, names);
    if (result < 0)
        return result;
    for (cl_uint j = 0; j < count; ++j)
    {
        SharedPtr<Kernel> kernel;
        result = CreateKernel(names[j].c_str(), &kernel);
        if (result < 0)
        {
            // Undoes the whole batch: if the third of four kernels fails (j = 2), entries 0 and 1
            // are released and nulled, while entries 2 and 3 were never written.
            for (cl_uint k = 0; k < j; ++k)
            {
                m_kernels.ReleaseObject(reinterpret_cast<_cl_kernel_int*>(kernels[k]));
                kernels[k] = nullptr;
            }
            return result;
        }
        // The local pointer ends with this iteration; the kernel map keeps the kernel alive behind
        // the handle.
        kernels[j] = kernel->GetHandle();
    }
    return CL_SUCCESS;
}

void Program::GetKernels(std::vector<SharedPtr<Kernel>>& out)
{
    std::vector<KernelsMap::ObjectPtr> objects;
    m_kernels.GetObjects(objects);
    out.insert(out.end(), objects.begin(), objects.end());
}

cl_int Program::RemoveKernel(cl_kernel kernel)
{
    return m_kernels.RemoveObject(reinterpret_cast<_cl_kernel_int*>(kernel));
}

// Works in two passes: every device record is finalized and its variable pointers collected, and
// only then are the variables registered. A false answer leaves the flag unset, so the next call
// starts again from the first device program.
bool Program::Finalize()
{
    if (m_finalized.load())
        return true;
    std::lock_guard<std::mutex> lock(m_finalizeMutex);
    // Checked again under the lock, because another thread may have finished the work while this
    // one waited.
    if (m_finalized.load())
        return true;
    // Returns true without setting the flag, so device programs added later are still finalized.
    // The same holds below when no entry has a device record yet.
    if (m_devicePrograms.empty())
        return true;

    bool anyHandle = false;
    for (const auto& program : m_devicePrograms)
    {
        const cl_dev_program handle = program->GetDeviceHandleInternal();
        if (!handle)
            continue;
        anyHandle = true;
        IOCLDeviceAgent* agent =
            program->GetDevice() ? program->GetDevice()->GetDeviceAgent() : nullptr;
        if (!agent || agent->clDevFinalizeProgram(handle) != CL_DEV_SUCCESS)
            return false;
        // Must follow the agent's finalize call and precede the second loop, which reads the
        // variables gathered here.
        program->CollectGlobalVariablePointers();
    }
    if (!anyHandle)
        return true;

    for (const auto& program : m_devicePrograms)
    {
        if (program->GetBuildStatus() != CL_BUILD_SUCCESS || !m_context)
            continue;
        for (const auto& [key, variable] : program->GetGlobalVariables())
        {
            // A variable stands under its name and its host-access name;
            // registering the second again changes nothing.
            if (m_context->USMDeviceAllocGlobalVariable(program->GetDeviceHandle(), variable.size,
                                                        variable.pointer) < 0)
                return false;
        }
    }
    // Stored last, so a thread taking the fast path at the top sees true only once every
    // registration is done.
    m_finalized.store(true);
    return true;
}

void Program::ClearFinalizedFlag()
{
    // Waits for a running Finalize; without the lock, its closing store could overwrite this reset
    // and the rebuilt program would be skipped.
    std::lock_guard<std::mutex> lock(m_finalizeMutex);
    m_finalized.store(false);
}

cl_int Program::GetDeviceFunctionPointer(cl_device_id device, const char* name, cl_ulong* address)
{
    DeviceProgram* program = GetDeviceProgram(device);
    if (!program)
        return CL_INVALID_DEVICE;
    // Finalize covers every device program, so a refusal by another device fails this request too,
    // even if this device's build succeeded.
    if (program->GetBuildStatus() != CL_BUILD_SUCCESS || !Finalize())
        return CL_INVALID_PROGRAM_EXECUTABLE;
    return program->GetFunctionPointer(name, address);
}

cl_int Program::GetDeviceGlobalVariablePointer(cl_device_id device, const char* name,
                                               cl_prog_gv* out)
{
    DeviceProgram* program = GetDeviceProgram(device);
    if (!program)
        return CL_INVALID_DEVICE;
    if (program->GetBuildStatus() != CL_BUILD_SUCCESS || !Finalize())
        return CL_INVALID_PROGRAM_EXECUTABLE;
    if (!program->FindGlobalVariable(name, out))
        return CL_INVALID_ARG_VALUE;
    return CL_SUCCESS;
}

// Leaves the finalized flag alone: the variables are registered again only after
// ClearFinalizedFlag and another Finalize.
void Program::FreeUSMForGVPointers()
{
    if (!m_context)
        return;
    for (const auto& program : m_devicePrograms)
    {
        if (program->GetBuildStatus() != CL_BUILD_SUCCESS)
            continue;
        // Each variable once: the entry under its own name.
        for (const auto& [key, variable] : program->GetGlobalVariables())
            if (variable.name && key == variable.name)
                m_context->USMFree(variable.pointer);
    }
}

void Program::Unacquire(cl_device_id device)
{
    if (DeviceProgram* program = GetDeviceProgram(device))
        program->Unacquire();
}

// Rebuilds the map from scratch, using the build states as they are now. For a context holding a
// root device and its sub-device, and a program made for the root only, both map to the root's
// device program. If the root is not in the context, the sub-device gets no entry.
void Program::SetContextDevicesToProgramMappingInternal()
{
    std::lock_guard<std::mutex> lock(m_deviceMapMutex);
    m_deviceMap.clear();
    if (!m_context)
        return;
    std::map<cl_device_id, DeviceProgram*> candidates;
    // Device programs that have not started building are no candidates. For a repeated device,
    // emplace keeps the first entry, the one GetDeviceProgram also finds.
    for (const auto& program : m_devicePrograms)
        if (program->GetBuildStatus() != CL_BUILD_NONE)
            candidates.emplace(program->GetDeviceHandle(), program.get());

    cl_uint count = 0;
    SharedPtr<FissionableDevice>* devices = m_context->GetDevices(&count);
    auto inContext = [&](cl_device_id handle) {
        for (cl_uint i = 0; i < count; ++i)
            if (devices[i]->GetHandle() == handle)
                return true;
        return false;
    };
    for (cl_uint i = 0; i < count; ++i)
    {
        SharedPtr<FissionableDevice> walk = devices[i];
        while (walk)
        {
            auto candidate = candidates.find(walk->GetHandle());
            // An ancestor outside the context is passed over even if it has a device program, and
            // the walk continues to its parent.
            if (candidate != candidates.end() && inContext(walk->GetHandle()))
            {
                m_deviceMap[devices[i]->GetHandle()] = candidate->second;
                break;
            }
            if (walk->IsRootLevelDevice())
                break;
            auto* subDevice = dynamic_cast<SubDevice*>(walk.GetPtr());
            // A device that is neither root level nor a SubDevice yields null here, which ends the
            // walk.
            walk = subDevice ? subDevice->GetParentDevice() : SharedPtr<FissionableDevice>();
        }
    }
}

// Consults the map alone, without the exact-device fallback of ServingDeviceProgram. `id` keeps
// its old value when false is returned.
bool Program::GetMyRelatedProgramDeviceIDInternal(cl_device_id device, uint32_t* id) const
{
    std::lock_guard<std::mutex> lock(m_deviceMapMutex);
    auto it = m_deviceMap.find(device);
    if (it == m_deviceMap.end() || !it->second)
        return false;
    if (id && it->second->GetDevice())
        *id = it->second->GetDevice()->GetId();
    return true;
}

void Program::SetLinkedKernelNames(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> lock(m_linkedNamesMutex);
    m_linkedKernelNames = std::move(names);
}

// Repeated names are kept, which is harmless to the lookup in HasLinkedKernelName.
void Program::AppendLinkedKernelNames(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> lock(m_linkedNamesMutex);
    m_linkedKernelNames.insert(m_linkedKernelNames.end(), names.begin(), names.end());
}

// Returns a copy, so the caller can go through the names without holding the mutex.
std::vector<std::string> Program::GetLinkedKernelNames() const
{
    std::lock_guard<std::mutex> lock(m_linkedNamesMutex);
    return m_linkedKernelNames;
}

bool Program::HasLinkedKernelName(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_linkedNamesMutex);
    for (const std::string& linked : m_linkedKernelNames)
        if (linked == name)
            return true;
    return false;
}

} // namespace Zemyx::OpenCL::Framework
