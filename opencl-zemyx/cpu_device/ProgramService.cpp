/*
 * Manages device programs from creation through build to release, and answers queries about them
 * and their kernels. Init must succeed first, because program creation and building go through the
 * compilation service it obtains. A program handle is a pointer to a ProgramEntry, which carries
 * the back end's program, its kind and its build status; most kernel queries need that status to
 * be BUILD_SUCCESS. A kernel id is the address of an entry in the program's kernelMap, filled on
 * demand under mapMutex, and it lives no longer than the program.
 */
#include "ProgramService.h"

#include "BuiltInKernelRegistry.h"
#include "CPUDeviceConfig.h"
#include "DeviceLimits.h"
#include "ITaskExecutor.h"
#include "ProgramConfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace Zemyx::OpenCL::CPUDevice
{

using namespace DeviceBackend;

namespace
{
/// The binary kinds the device reports.
const uint32_t gSupportedBinTypes[4] = {4, 0, 3, 0};

/// Private-memory budget of a work-group passed to the kernel properties.
constexpr size_t kPrivateMemoryLimit = Utils::kWorkGroupPrivateMemoryBudget;

/// Bytes of the uniform argument record behind the explicit arguments.
constexpr size_t kUniformArgsSize = sizeof(UniformKernelArgs);

// The cast keeps a null handle null, which is why callers test the returned entry instead of the
// handle. It can't detect a handle of another type or one already released.
ProgramService::ProgramEntry* Entry(cl_dev_program prog)
{
    return static_cast<ProgramService::ProgramEntry*>(prog);
}
} // namespace

// The pointers passed in are stored as they are, and the destructor deletes none of them. The
// configuration and the log descriptor are used again after construction, so they have to outlive
// the service.
ProgramService::ProgramService(uint32_t devId, IOCLFrameworkCallbacks* callbacks,
                               IOCLDevLogDescriptor* logDesc, CPUDeviceConfig* config,
                               ICLDevBackendServiceFactory* factory)
    : m_devId(static_cast<int>(devId)), m_pLogDescriptor(logDesc), m_pCallbacks(callbacks),
      m_pFactory(factory), m_pConfig(config)
{
    // A failed log registration doesn't stop construction. The id is put back to 0, which the
    // destructor takes to mean that there is no client to release.
    if (m_pLogDescriptor &&
        m_pLogDescriptor->clLogCreateClient(devId, "CPU Device: Program Service", &m_logClientId) != 0)
        m_logClientId = 0;
}

ProgramService::~ProgramService()
{
    if (m_pLogDescriptor && m_logClientId)
        m_pLogDescriptor->clLogReleaseClient(m_logClientId);
    // Programs have to be released before the service is destroyed, since ReleaseProgram hands
    // those not built in back to this compilation service.
    if (m_pCompilationService)
        m_pCompilationService->Release();
    if (m_pImageService)
        m_pImageService->Release();
}

// Obtains the compilation service and then the image service with the same options. On failure
// neither is kept, so the object is left as it was before the call.
cl_dev_err_code ProgramService::Init()
{
    if (!m_pFactory)
        return CL_DEV_ERROR_FAIL;
    ProgramConfig options;
    options.InitFromCpuConfig(*m_pConfig);
    cl_dev_err_code err = m_pFactory->GetCompilationService(&options, &m_pCompilationService);
    if (CL_DEV_FAILED(err))
    {
        // Cleared so that the destructor doesn't call Release on whatever the failed call may have
        // left in the pointer.
        m_pCompilationService = nullptr;
        return err;
    }
    err = m_pFactory->GetImageService(&options, &m_pImageService);
    if (CL_DEV_FAILED(err))
    {
        m_pImageService = nullptr;
        // The compilation service was already obtained, so it is given back here; clearing the
        // pointer afterwards keeps the destructor from releasing it a second time.
        m_pCompilationService->Release();
        m_pCompilationService = nullptr;
        return err;
    }
    return CL_DEV_SUCCESS;
}

cl_dev_err_code ProgramService::CheckProgramBinary(size_t binSize, const void* bin)
{
    return m_pCompilationService->CheckProgramBinary(bin, binSize);
}

cl_dev_err_code ProgramService::CreateProgram(size_t binSize, const void* bin,
                                              cl_dev_binary_prop prop, cl_dev_program* prog)
{
    if (!bin || binSize == 0 || !prog)
        return CL_DEV_INVALID_VALUE;
    // Only this property asks for a check at this point, and the check's own error code is
    // returned. Binaries with any other property go straight to the back end.
    if (prop == CL_DEV_BINARY_USER_CHECKED)
    {
        cl_dev_err_code err = CheckProgramBinary(binSize, bin);
        if (CL_DEV_FAILED(err))
            return err;
    }
    // The unique_ptr frees the entry if the back end refuses the binary; ownership passes to the
    // caller's handle only on success. Whatever error the back end gives is reported as
    // CL_DEV_INVALID_BINARY.
    auto entry = std::make_unique<ProgramEntry>();
    if (CL_DEV_FAILED(m_pCompilationService->CreateProgram(bin, binSize, &entry->pProgram)))
        return CL_DEV_INVALID_BINARY;
    *prog = entry.release();
    return CL_DEV_SUCCESS;
}

// Gets the program from the built-in kernel registry instead of the compilation service, and wraps
// it in an entry only once that has succeeded.
cl_dev_err_code ProgramService::CreateBuiltInKernelProgram(const char* names, cl_dev_program* prog)
{
    if (!prog)
        return CL_DEV_INVALID_VALUE;
    ICLDevBackendProgram_* program = nullptr;
    cl_dev_err_code err =
        BuiltInKernels::BuiltInKernelRegistry::GetInstance()->CreateBuiltInProgram(names, &program);
    if (CL_DEV_FAILED(err))
        return err;
    auto* entry = new ProgramEntry();
    entry->pProgram = program;
    // The kind decides how ReleaseProgram frees the program: this one is deleted directly because
    // the compilation service didn't create it.
    entry->kind = ProgramEntry::BUILT_IN_KERNELS;
    // There is no build step for these kernels. Marking them built opens the kernel queries at
    // once and makes BuildProgram answer CL_DEV_BUILD_ALREADY_COMPLETE.
    entry->buildStatus = ProgramEntry::BUILD_SUCCESS;
    *prog = entry;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code ProgramService::CreateLibraryKernelProgram(cl_dev_program* prog, const char** names)
{
    if (!prog)
        return CL_DEV_INVALID_VALUE;
    auto entry = std::make_unique<ProgramEntry>();
    // Unlike a built-in program, this one comes from the compilation service and goes back to it
    // in ReleaseProgram. It too counts as built from the start.
    entry->kind = ProgramEntry::LIBRARY_KERNELS;
    entry->buildStatus = ProgramEntry::BUILD_SUCCESS;
    cl_dev_err_code err = m_pCompilationService->GetLibraryProgram(&entry->pProgram, names);
    if (CL_DEV_FAILED(err))
        return err;
    *prog = entry.release();
    return CL_DEV_SUCCESS;
}

// Builds a program once. Only an entry in BUILD_NONE goes on to the back end, and the result moves
// it to BUILD_SUCCESS or BUILD_ERROR.
cl_dev_err_code ProgramService::BuildProgram(cl_dev_program prog, const char* options,
                                             cl_build_status* status)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry)
        return CL_DEV_INVALID_VALUE;
    switch (entry->buildStatus)
    {
    case ProgramEntry::BUILD_NONE:
        break;
    case ProgramEntry::BUILD_IN_PROGRESS:
        return CL_DEV_BUILD_IN_PROGRESS;
    case ProgramEntry::BUILD_SUCCESS:
        return CL_DEV_BUILD_ALREADY_COMPLETE;
    // BUILD_ERROR ends up here, so a program whose build failed can't be built again; the caller
    // has to create a new one.
    default:
        return CL_DEV_INVALID_OPERATION;
    }
    entry->buildStatus = ProgramEntry::BUILD_IN_PROGRESS;
    cl_dev_err_code err = m_pCompilationService->BuildProgram(entry->pProgram, nullptr, options);
    entry->buildStatus = CL_DEV_FAILED(err) ? ProgramEntry::BUILD_ERROR : ProgramEntry::BUILD_SUCCESS;

    if (m_pConfig->Read<bool>("CL_CONFIG_DUMP_ASM", false))
        m_pCompilationService->DumpJITCodeContainer(entry->pProgram, nullptr, true);
    if (m_pConfig->Read<bool>("CL_CONFIG_DUMP_DISASSEMBLY", false))
        m_pCompilationService->DumpJITCodeContainer(entry->pProgram, nullptr, false);

    // The result of the compilation travels through status, not through the return value: after a
    // failed build this writes BUILD_ERROR and the method still returns CL_DEV_SUCCESS. A caller
    // that passes null learns of the failure only from later calls that require BUILD_SUCCESS.
    if (status)
        *status = entry->buildStatus;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code ProgramService::FinalizeProgram(cl_dev_program prog)
{
    ProgramEntry* entry = Entry(prog);
    // A missing handle and an unfinished or failed build get the same answer, so
    // CL_DEV_PROGRAM_NOT_BUILT doesn't tell them apart.
    if (!entry || entry->buildStatus != ProgramEntry::BUILD_SUCCESS)
        return CL_DEV_PROGRAM_NOT_BUILT;
    return m_pCompilationService->FinalizeProgram(entry->pProgram);
}

cl_dev_err_code ProgramService::GetFunctionPointerFor(cl_dev_program prog, const char* name,
                                                      cl_ulong* address)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry || entry->buildStatus != ProgramEntry::BUILD_SUCCESS)
        return CL_DEV_PROGRAM_NOT_BUILT;
    if (!address)
        return CL_DEV_INVALID_VALUE;
    // A kernel's symbol is its launch entry, which takes the launch's argument
    // block and group, not the kernel's parameters: a work-item calling it
    // through a pointer ran it on garbage, in its own program or another.
    const ICLDevBackendKernel_* kernel = nullptr;
    if (name && CL_DEV_SUCCEEDED(entry->pProgram->GetKernelByName(name, &kernel)))
        return CL_DEV_INVALID_VALUE;
    *address = entry->pProgram->GetFunctionPointerFor(name);
    return CL_DEV_SUCCESS;
}

cl_dev_err_code ProgramService::GetGlobalVariablePointers(cl_dev_program prog,
                                                          const cl_prog_gv** gvs, size_t* count)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry)
        return CL_DEV_INVALID_VALUE;
    entry->pProgram->GetGlobalVariablePointers(gvs, count);
    return CL_DEV_SUCCESS;
}

cl_dev_err_code ProgramService::GetGlobalVariableTotalSize(cl_dev_program prog, size_t* size)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry || entry->buildStatus != ProgramEntry::BUILD_SUCCESS)
        return CL_DEV_INVALID_PROGRAM_EXECUTABLE;
    if (!size)
        return CL_DEV_INVALID_VALUE;
    *size = entry->pProgram->GetGlobalVariableTotalSize();
    return CL_DEV_SUCCESS;
}

// Frees the back end's program and the entry. The handle and the kernel ids obtained from it are
// invalid afterwards.
cl_dev_err_code ProgramService::ReleaseProgram(cl_dev_program prog)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry)
        return CL_DEV_INVALID_VALUE;
    // The program has to return to where it came from: the registry's programs are deleted, while
    // those of the compilation service, library kernels included, are released through it.
    if (entry->kind == ProgramEntry::BUILT_IN_KERNELS)
        delete entry->pProgram;
    else
        m_pCompilationService->ReleaseProgram(entry->pProgram);
    {
        // The inner scope ends the lock before the entry is deleted; otherwise the guard would
        // unlock a mutex that no longer exists.
        std::lock_guard<std::mutex> lock(entry->mapMutex);
        entry->kernelMap.clear();
    }
    delete entry;
    return CL_DEV_SUCCESS;
}

// Copies the program's code container, or reports only its size when binary is null and size is 0.
cl_dev_err_code ProgramService::GetProgramBinary(cl_dev_program prog, size_t size, void* binary,
                                                 size_t* sizeRet)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry)
        return CL_DEV_INVALID_VALUE;
    const ICLDevBackendCodeContainer* container = entry->pProgram->GetProgramCodeContainer();
    if (!container)
        return CL_DEV_INVALID_VALUE;
    const size_t codeSize = container->GetCodeSize();
    // The size is written before the buffer is checked, so a call that fails for lack of room
    // still tells the caller what to allocate. With 4096 bytes of code and a size of 1024, sizeRet
    // receives 4096, nothing is copied and the result is CL_DEV_INVALID_VALUE.
    if (sizeRet)
        *sizeRet = codeSize;
    if (!binary)
        return size == 0 ? CL_DEV_SUCCESS : CL_DEV_INVALID_VALUE;
    if (size < codeSize)
        return CL_DEV_INVALID_VALUE;
    std::memcpy(binary, container->GetCode(), codeSize);
    return CL_DEV_SUCCESS;
}

// Serves two kinds of call: with size 0 and a null log it reports the length, otherwise it copies
// the text. It needs no successful build, so the log of a failed one can be read.
cl_dev_err_code ProgramService::GetBuildLog(cl_dev_program prog, size_t size, char* log,
                                            size_t* sizeRet)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry)
        return CL_DEV_INVALID_PROGRAM_EXECUTABLE;
    const char* text = entry->pProgram->GetBuildLog();
    if (!text)
        text = "";
    // The count includes the terminating zero: a null or empty log needs 1 byte, and "ok" needs 3.
    const size_t needed = std::strlen(text) + 1;
    // Giving either a size or a buffer makes this a copy request, and then both must fit. The log
    // is never cut short: if it doesn't fit, nothing is written, sizeRet included.
    if (size || log)
    {
        if (!log || size < needed)
            return CL_DEV_INVALID_VALUE;
        std::memcpy(log, text, needed);
        if (sizeRet)
            *sizeRet = needed;
        return CL_DEV_SUCCESS;
    }
    // A pure size query without a place for the size has nothing to deliver, so it is refused.
    if (!sizeRet)
        return CL_DEV_INVALID_VALUE;
    *sizeRet = needed;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code ProgramService::GetSupportedBinaries(size_t size, void* types, size_t* sizeRet)
{
    // The size is in bytes, not entries: four 32-bit values make 16. It is written even when the
    // copy below is refused.
    if (sizeRet)
        *sizeRet = sizeof(gSupportedBinTypes);
    if (size || types)
    {
        if (!types || size < sizeof(gSupportedBinTypes))
            return CL_DEV_INVALID_VALUE;
        std::memcpy(types, gSupportedBinTypes, sizeof(gSupportedBinTypes));
    }
    return CL_DEV_SUCCESS;
}

// Looks the kernel up by name and returns the address of its map entry as the id. Repeated calls
// for one name give the same id.
cl_dev_err_code ProgramService::GetKernelId(cl_dev_program prog, const char* name,
                                            cl_dev_kernel* kernelId)
{
    ProgramEntry* entry = Entry(prog);
    if (!name || !kernelId || !entry)
        return CL_DEV_INVALID_VALUE;
    if (entry->buildStatus != ProgramEntry::BUILD_SUCCESS)
        return CL_DEV_INVALID_PROGRAM_EXECUTABLE;
    // The lock covers both the search and the insertion, so two threads asking for the same new
    // name can't interfere with each other in the map.
    std::lock_guard<std::mutex> lock(entry->mapMutex);
    auto it = entry->kernelMap.find(name);
    if (it == entry->kernelMap.end())
    {
        const ICLDevBackendKernel_* kernel = nullptr;
        cl_dev_err_code err = entry->pProgram->GetKernelByName(name, &kernel);
        // Returning before the insertion keeps unknown names out of the map.
        if (CL_DEV_FAILED(err))
            return err;
        // The address of this element becomes the id, so the map must not move its elements when
        // others are added; a container that relocates them would break ids already given out.
        it = entry->kernelMap.emplace(name, KernelMapEntry{kernel, nullptr}).first;
    }
    *kernelId = &it->second;
    return CL_DEV_SUCCESS;
}

// Returns the ids of the kernels that aren't block kernels. With no array and numKernels 0 it only
// reports their number.
cl_dev_err_code ProgramService::GetProgramKernels(cl_dev_program prog, cl_uint numKernels,
                                                  cl_dev_kernel* kernels, cl_uint* numKernelsRet)
{
    ProgramEntry* entry = Entry(prog);
    if (!entry)
        return CL_DEV_INVALID_VALUE;
    if (entry->buildStatus != ProgramEntry::BUILD_SUCCESS)
        return CL_DEV_INVALID_PROGRAM_EXECUTABLE;
    // The loop runs over all kernels, while the caller sees only the visible ones. With 5 kernels,
    // 2 of them blocks, the reported count is 3 and the array needs room for 3.
    const int total = entry->pProgram->GetKernelsCount();
    const int visible = entry->pProgram->GetNonBlockKernelsCount();
    if (numKernels == 0 && !kernels)
    {
        if (!numKernelsRet)
            return CL_DEV_INVALID_VALUE;
        *numKernelsRet = static_cast<cl_uint>(visible);
        return CL_DEV_SUCCESS;
    }
    if (!kernels || numKernels < static_cast<cl_uint>(visible))
        return CL_DEV_INVALID_VALUE;

    std::lock_guard<std::mutex> lock(entry->mapMutex);
    cl_uint written = 0;
    for (int index = 0; index < total; ++index)
    {
        const ICLDevBackendKernel_* kernel = nullptr;
        cl_dev_err_code err = entry->pProgram->GetKernel(index, &kernel);
        // Ids written before the failure stay in the caller's array, but numKernelsRet is left
        // untouched.
        if (CL_DEV_FAILED(err))
            return err;
        // When the name is already in the map, emplace keeps the existing element and returns it,
        // so the ids match those from GetKernelId. Block kernels are entered too, although they
        // aren't returned.
        auto it = entry->kernelMap.emplace(kernel->GetKernelName(), KernelMapEntry{kernel, nullptr})
                      .first;
        const ICLDevBackendKernelProporties* props = kernel->GetKernelProporties();
        // A program whose visible count disagrees with its block kernels never
        // writes past the caller's array.
        if ((!props || !props->IsBlock()) && written < numKernels)
            kernels[written++] = &it->second;
    }
    if (numKernelsRet)
        *numKernelsRet = static_cast<cl_uint>(visible);
    return CL_DEV_SUCCESS;
}

// Each case only sets data and needed; the size check and the copy are shared at the end. A null
// value therefore works as a size query for the fixed-size properties and the strings.
cl_dev_err_code ProgramService::GetKernelInfo(cl_dev_kernel kernelId, cl_dev_kernel_info param,
                                              size_t inputSize, const void* input,
                                              size_t valueSize, void* value, size_t* valueSizeRet)
{
    if (!kernelId)
        return CL_DEV_INVALID_VALUE;
    const ICLDevBackendKernel_* kernel = GetKernel(kernelId);
    const ICLDevBackendKernelProporties* props = kernel->GetKernelProporties();
    const size_t maxWG = m_pConfig->GetDeviceMaxWGSize();

    // These locals hold computed answers. They are declared outside the switch because data points
    // into them until the final copy.
    size_t scalar = 0;
    cl_uint flag = 0;
    size_t triple[3] = {0, 0, 0};
    std::vector<size_t> sizes;
    const void* data = nullptr;
    size_t needed = 0;
    auto answerScalar = [&](size_t v) {
        scalar = v;
        data = &scalar;
        needed = sizeof(size_t);
    };
    // Yes-or-no answers are written as a cl_uint and numeric ones as a size_t, so the caller's
    // buffer must match the kind of property.
    auto answerFlag = [&](bool v) {
        flag = v ? 1 : 0;
        data = &flag;
        needed = sizeof(cl_uint);
    };

    switch (param)
    {
    case CL_DEV_KERNEL_NAME:
        data = kernel->GetKernelName();
        needed = std::strlen(kernel->GetKernelName()) + 1;
        break;
    case CL_DEV_KERNEL_PROTOTYPE:
        data = kernel->GetKernelParams();
        // The lower bound of 0 matters because a negative count converted to size_t would become
        // an enormous size.
        needed = 16 * static_cast<size_t>(std::max(0, kernel->GetKernelParamsCount()));
        break;
    case CL_DEV_KERNEL_MAX_WG_SIZE:
    {
        // A kernel that requires its work-group size runs with that size only.
        size_t groupSize = props->GetMaxWorkGroupSize(maxWG, kPrivateMemoryLimit);
        const size_t* required = props->GetRequiredWorkGroupSize();
        // A first component of 0 means that no size is required, and a 0 in the other two counts
        // as 1. For {16, 4, 0} the product is 64, and that is the answer unless the memory or
        // device limit is lower.
        if (required != nullptr && required[0] != 0)
            groupSize = std::min(groupSize, required[0] * std::max<size_t>(required[1], 1) *
                                                std::max<size_t>(required[2], 1));
        answerScalar(groupSize);
        break;
    }
    case CL_DEV_KERNEL_WG_SIZE_MULTIPLE:
        // The multiple never exceeds the largest group: with a pack count of 16 and a maximum of
        // 8, the answer is 8.
        answerScalar(std::min<size_t>(props->GetMaxWorkGroupSize(maxWG, kPrivateMemoryLimit),
                                      props->GetKernelPackCount()));
        break;
    case CL_DEV_KERNEL_WG_SIZE_REQUIRED:
        // If there is no required size and this is null, the final step fills the answer with
        // three zeros.
        data = props->GetRequiredWorkGroupSize();
        needed = 3 * sizeof(size_t);
        break;
    case CL_DEV_KERNEL_IMPLICIT_LOCAL_SIZE:
        answerScalar(props->GetImplicitLocalMemoryBufferSize());
        break;
    case CL_DEV_KERNEL_PRIVATE_SIZE:
        answerScalar(props->GetPrivateMemorySize());
        break;
    case CL_DEV_KERNEL_MAX_NUM_SUB_GROUPS:
        answerScalar(props->GetMaxNumSubGroups(maxWG));
        break;
    case CL_DEV_KERNEL_COMPILE_NUM_SUB_GROUPS:
        answerScalar(props->GetRequiredNumSubGroups());
        break;
    case CL_DEV_KERNEL_ARG_INFO:
        data = kernel->GetKernelArgInfo();
        needed = sizeof(cl_kernel_argument_info) *
                 static_cast<size_t>(std::max(0, kernel->GetKernelParamsCount()));
        break;
    case CL_DEV_KERNEL_MEMORY_OBJECT_INDEXES:
        data = kernel->GetMemoryObjectArgumentIndexes();
        needed = sizeof(cl_uint) * kernel->GetMemoryObjectArgumentCount();
        break;
    case CL_DEV_KERNEL_DISPATCH_BUFFER_PROPERTIES:
        // The explicit arguments are followed by the uniform record, the same layout that
        // GetKernelSuggestedLocalWorkSizeKHR builds.
        triple[0] = kernel->GetExplicitArgumentBufferSize() + kUniformArgsSize;
        triple[1] = 64;
        triple[2] = 0;
        data = triple;
        needed = sizeof(triple);
        break;
    case CL_DEV_KERNEL_ATTRIBUTES:
    {
        const char* text = props->GetKernelAttributes();
        // Missing attributes are answered as an empty string of 1 byte, so strlen never gets a
        // null pointer.
        data = text ? text : "";
        needed = std::strlen(static_cast<const char*>(data)) + 1;
        break;
    }
    case CL_DEV_KERNEL_NON_UNIFORM_WG_SIZE_SUPPORT:
        answerFlag(props->IsNonUniformWGSizeSupported());
        break;
    case CL_DEV_KERNEL_MAX_SUB_GROUP_SIZE:
        answerScalar(props->GetMaxSubGroupSize());
        break;
    case CL_DEV_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE:
        // The number of dimensions follows from the input's size in bytes: where size_t has 8
        // bytes, 24 bytes mean three dimensions.
        answerScalar(props->GetNumberOfSubGroups(inputSize / sizeof(size_t),
                                                 static_cast<const size_t*>(input)));
        break;
    case CL_DEV_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT:
        if (value && valueSize >= sizeof(size_t) && input && inputSize >= sizeof(size_t))
        {
            // Here the output buffer decides the number of dimensions: room for three size_t
            // values asks for a three-dimensional local size. The input supplies the wanted
            // sub-group count.
            const size_t dims = valueSize / sizeof(size_t);
            sizes.assign(dims, 0);
            props->GetLocalSizeForSubGroupCount(*static_cast<const size_t*>(input), maxWG,
                                                kPrivateMemoryLimit, sizes.data(), dims);
            data = sizes.data();
            needed = dims * sizeof(size_t);
        }
        break;
    case CL_DEV_KERNEL_IS_TASK:
        answerFlag(props->IsTask());
        break;
    case CL_DEV_KERNEL_CAN_USE_GLOBAL_WORK_OFFSET:
        answerFlag(props->CanUseGlobalWorkOffset());
        break;
    case CL_DEV_KERNEL_NEED_SERIALIZE_WGS:
        answerFlag(props->NeedSerializeWGs());
        break;
    case CL_DEV_KERNEL_SPILL_MEM_SIZE:
        answerScalar(0);
        break;
    case CL_DEV_KERNEL_REQUIRED_SUB_GROUP_SIZE:
        answerScalar(props->GetRequiredSubGroupSize());
        break;
    default:
        return CL_DEV_INVALID_VALUE;
    }

    // A buffer that is too small gets nothing, and valueSizeRet isn't written either; the needed
    // size comes from a call with a null value.
    if (value && valueSize < needed)
        return CL_DEV_INVALID_VALUE;
    if (valueSizeRet)
        *valueSizeRet = needed;
    if (value && needed)
    {
        // Where the kernel has no data for a property, the caller gets zeros instead of an
        // unwritten buffer.
        if (data)
            std::memcpy(value, data, needed);
        else
            std::memset(value, 0, needed);
    }
    return CL_DEV_SUCCESS;
}

// Finds a local size by preparing a launch that never runs. It builds an argument buffer with the
// local sizes left open, lets the kernel's runner complete it and reads the result back.
cl_dev_err_code ProgramService::GetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel kernelId,
                                                                   cl_uint workDim,
                                                                   const size_t* globalOffset,
                                                                   const size_t* globalSize,
                                                                   size_t* localSize)
{
    if (!kernelId || !globalSize || !localSize || workDim < 1 || workDim > 3)
        return CL_DEV_INVALID_VALUE;
    const ICLDevBackendKernel_* kernel = GetKernel(kernelId);
    // The thread count is passed to the runner and stored in the record; without callbacks or a
    // task executor it is 1.
    const unsigned threads = m_pCallbacks && m_pCallbacks->clDevGetTaskExecutor()
                                 ? m_pCallbacks->clDevGetTaskExecutor()->GetMaxNumOfConcurrentThreads()
                                 : 1;
    const size_t explicitSize = kernel->GetExplicitArgumentBufferSize();
    // Rounded up to a multiple of 64, as aligned_alloc requires for that alignment. A sum of 240
    // bytes gives 303 / 64 = 4 blocks, so 256.
    const size_t total = (explicitSize + kUniformArgsSize + 63) / 64 * 64;
    std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(64, total)), &std::free);
    if (!buffer)
        return CL_DEV_OUT_OF_MEMORY;
    // The explicit arguments stay zero, since the caller has given no argument values; only the
    // uniform record behind them is filled in.
    std::memset(buffer.get(), 0, total);
    auto* args = reinterpret_cast<UniformKernelArgs*>(buffer.get() + explicitSize);
    args->WorkDim = workDim;
    for (cl_uint i = 0; i < 3; ++i)
    {
        // Dimensions beyond workDim get global size 1 and local size 1, which leaves products over
        // all three unchanged. In the used ones a local size of 0 marks the value as still to be
        // chosen: for two dimensions both rows start as {0, 0, 1}.
        const bool used = i < workDim;
        args->GlobalOffset_[i] = used && globalOffset ? globalOffset[i] : 0;
        args->GlobalSize_[i] = used ? globalSize[i] : 1;
        args->LocalSize_[0][i] = used ? 0 : 1;
        args->LocalSize_[1][i] = used ? 0 : 1;
    }
    args->DeviceConcurrency = threads;
    const ICLDevBackendKernelRunner* runner = kernel->GetKernelRunner();
    if (!runner)
        return CL_DEV_ERROR_FAIL;
    cl_dev_err_code err = runner->PrepareKernelArguments(buffer.get(), nullptr, 0, threads, true);
    if (CL_DEV_FAILED(err))
        return err;
    // The application's local sizes; the internal ones follow the kernel's
    // sub-group construction mode (exchanged or merged dimensions).
    for (cl_uint i = 0; i < workDim; ++i)
        localSize[i] = args->LocalSize_[0][i];
    return CL_DEV_SUCCESS;
}

cl_dev_err_code ProgramService::GetSupportedImageFormats(cl_mem_flags flags,
                                                         cl_mem_object_type imageType,
                                                         cl_uint numEntries,
                                                         cl_image_format* formats,
                                                         cl_uint* numEntriesRet)
{
    // Buffers and pipes have no image format. An array given with zero entries is refused too,
    // while a null array is accepted as a query for the count.
    if (imageType == CL_MEM_OBJECT_BUFFER || imageType == CL_MEM_OBJECT_PIPE ||
        (numEntries == 0 && formats))
        return CL_DEV_INVALID_VALUE;
    if (!m_pImageService)
        return CL_DEV_ERROR_FAIL;
    unsigned int count = 0;
    const cl_image_format* supported =
        m_pImageService->GetSupportedImageFormats(&count, imageType, flags);
    // No list means no formats, so the caller is told 0 whatever count the image service left.
    if (!supported)
        count = 0;
    // At most numEntries formats are written; the count is of all of them.
    if (formats)
        std::memcpy(formats, supported,
                    std::min<unsigned int>(count, numEntries) * sizeof(cl_image_format));
    if (numEntriesRet)
        *numEntriesRet = count;
    return CL_DEV_SUCCESS;
}

} // namespace Zemyx::OpenCL::CPUDevice
