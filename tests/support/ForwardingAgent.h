/*
 * Passes device calls on to a shared target agent, while a few of them can first be refused or
 * answered from public fields that a test sets. Handles, pointers and status codes come back from
 * the target unchanged, so objects made through one forwarding agent are the target's own. The
 * refusal fields are checked before the target is reached, and a refused call leaves the target
 * untouched. Atomic counters record finalize, release and built-in program calls. The target
 * pointer must be set before any forwarded call, as it is used without a null check.
 */
#pragma once

// A device agent that passes every call to another agent (normally the CPU
// device's, over the back-end double) and lets a test refuse the program and
// kernel calls it names. Behind a FakeFrameworkDevice it gives a context
// several devices that share one real agent.

#include "cl_device_api.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

class ForwardingAgent : public IOCLDeviceAgent
{
public:
    /// Set before use; not owned.
    IOCLDeviceAgent* target = nullptr;

    /// Non-zero: the call answers this instead of forwarding (kernelIdResult
    /// only for refusedKernelName when that is set).
    cl_dev_err_code kernelIdResult = CL_DEV_SUCCESS;
    // Has no effect while kernelIdResult is CL_DEV_SUCCESS. With an error there and "beta" here, a
    // lookup of "beta" gets the error and "alpha" still reaches the target; left empty, every
    // lookup gets the error.
    std::string refusedKernelName;
    cl_dev_err_code builtInProgramResult = CL_DEV_SUCCESS;
    cl_dev_err_code libraryProgramResult = CL_DEV_SUCCESS;
    cl_dev_err_code finalizeResult = CL_DEV_SUCCESS;
    /// Kernel queries answered with CL_DEV_INVALID_VALUE.
    std::set<cl_dev_kernel_info> failingKernelInfos;
    /// Answered instead of the target's maximum work-group size (info 3)
    /// when not 0, to tell devices apart.
    size_t maxWorkGroupSize = 0;

    // Counts calls, not successes: finalize calls that are refused and releases that the target
    // fails are included. The counters are atomic, but the refusal fields are plain, so change
    // those only while no other thread is calling the agent.
    std::atomic<int> finalizeCalls{0};
    std::atomic<int> releasedPrograms{0};
    // Counts only requests that got past the refusal and the null checks, whether or not the
    // target then creates and builds the program.
    std::atomic<int> builtInPrograms{0};

    cl_dev_err_code clDevCreateBuiltInKernelProgram(const char* names,
                                                    cl_dev_program* prog) override
    {
        // The refusal comes before the argument checks, so a configured error is returned even for
        // null arguments, and the request is not counted.
        if (builtInProgramResult != CL_DEV_SUCCESS)
            return builtInProgramResult;
        // The names are only checked for null. Their text does not select kernels, so every
        // accepted request yields the same kind of program.
        if (!names || !prog)
            return CL_DEV_INVALID_VALUE;
        // A built-in program is a built "ok" program of the target (kernels
        // "alpha" and "beta"): the CPU device has no built-in kernels.
        ++builtInPrograms;
        // Goes straight to the target. The binary is the two characters of "ok", without the
        // terminating zero.
        cl_dev_err_code status = target->clDevCreateProgram(2, "ok", 1, prog);
        // Builds only after a successful create, because *prog may hold no valid handle otherwise.
        // The caller receives the first failing status, or the build's.
        if (CL_DEV_SUCCEEDED(status))
            status = target->clDevBuildProgram(*prog, nullptr, nullptr);
        return status;
    }
    cl_dev_err_code clDevCreateLibraryKernelProgram(cl_dev_program* prog,
                                                    const char** names) override
    {
        // On refusal neither output is written, so the caller must not read prog or names.
        if (libraryProgramResult != CL_DEV_SUCCESS)
            return libraryProgramResult;
        return target->clDevCreateLibraryKernelProgram(prog, names);
    }
    cl_dev_err_code clDevFinalizeProgram(cl_dev_program prog) override
    {
        // Counted before the refusal: with finalizeResult set to an error, two calls leave the
        // counter at 2 and the target sees neither.
        ++finalizeCalls;
        if (finalizeResult != CL_DEV_SUCCESS)
            return finalizeResult;
        return target->clDevFinalizeProgram(prog);
    }
    cl_dev_err_code clDevReleaseProgram(cl_dev_program prog) override
    {
        // Includes programs from every creation call, so this number need not match
        // builtInPrograms.
        ++releasedPrograms;
        return target->clDevReleaseProgram(prog);
    }
    cl_dev_err_code clDevGetKernelId(cl_dev_program prog, const char* name,
                                     cl_dev_kernel* kernelId) override
    {
        // The null test on name guards the string comparison. A null name is therefore refused
        // only when refusedKernelName is empty; otherwise it goes on to the target.
        if (kernelIdResult != CL_DEV_SUCCESS &&
            (refusedKernelName.empty() || (name && refusedKernelName == name)))
            return kernelIdResult;
        return target->clDevGetKernelId(prog, name, kernelId);
    }
    cl_dev_err_code clDevGetKernelInfo(cl_dev_kernel kernel, cl_dev_kernel_info param,
                                       size_t inputSize, const void* input, size_t valueSize,
                                       void* value, size_t* valueSizeRet) override
    {
        // Checked before the work-group override, so a query listed here fails even when
        // maxWorkGroupSize is set.
        if (failingKernelInfos.count(param) != 0)
            return CL_DEV_INVALID_VALUE;
        // The override applies to every kernel asked about through this agent, and the kernel
        // handle is not looked at.
        if (param == CL_DEV_KERNEL_MAX_WG_SIZE && maxWorkGroupSize != 0)
        {
            // The size is written first, so a caller may pass a null value to learn it, and also
            // gets it when its buffer turns out too small.
            if (valueSizeRet)
                *valueSizeRet = sizeof(size_t);
            if (value)
            {
                // With an 8-byte size_t, a valueSize of 4 gives CL_DEV_INVALID_VALUE, leaves value
                // unwritten and reports 8 in valueSizeRet.
                if (valueSize < sizeof(size_t))
                    return CL_DEV_INVALID_VALUE;
                *static_cast<size_t*>(value) = maxWorkGroupSize;
            }
            return CL_DEV_SUCCESS;
        }
        return target->clDevGetKernelInfo(kernel, param, inputSize, input, valueSize, value,
                                          valueSizeRet);
    }

    // Everything else goes to the target as it is.
    cl_dev_err_code clDevPartition(cl_dev_partition_prop props, cl_uint num_entries,
                                   cl_dev_subdevice_id parent, cl_uint* count, void* param,
                                   cl_dev_subdevice_id* subdevices) override
    {
        return target->clDevPartition(props, num_entries, parent, count, param, subdevices);
    }
    cl_dev_err_code clDevSetDefaultCommandList(cl_dev_cmd_list list) override
    {
        return target->clDevSetDefaultCommandList(list);
    }
    cl_dev_err_code clDevReleaseSubdevice(cl_dev_subdevice_id subdevice) override
    {
        return target->clDevReleaseSubdevice(subdevice);
    }
    cl_dev_err_code clDevCreateCommandList(cl_dev_cmd_list_props props,
                                           cl_dev_subdevice_id subdevice,
                                           cl_dev_cmd_list* list) override
    {
        return target->clDevCreateCommandList(props, subdevice, list);
    }
    // The task list belongs to the target, so work on it bypasses this agent.
    Zemyx::OpenCL::TaskExecutor::ITaskList* clDevGetCommandListPtr(cl_dev_cmd_list list) override
    {
        return target->clDevGetCommandListPtr(list);
    }
    cl_dev_err_code clDevFlushCommandList(cl_dev_cmd_list list) override
    {
        return target->clDevFlushCommandList(list);
    }
    cl_dev_err_code clDevReleaseCommandList(cl_dev_cmd_list list) override
    {
        return target->clDevReleaseCommandList(list);
    }
    cl_dev_err_code clDevCommandListExecute(cl_dev_cmd_list list, cl_dev_cmd_desc** cmds,
                                            cl_uint count) override
    {
        return target->clDevCommandListExecute(list, cmds, count);
    }
    cl_dev_err_code clDevCommandListWaitCompletion(cl_dev_cmd_list list,
                                                   cl_dev_cmd_desc* cmd) override
    {
        return target->clDevCommandListWaitCompletion(list, cmd);
    }
    cl_dev_err_code clDevCommandListCancel(cl_dev_cmd_list list) override
    {
        return target->clDevCommandListCancel(list);
    }
    cl_dev_err_code clDevReleaseCommand(cl_dev_cmd_desc* cmd) override
    {
        return target->clDevReleaseCommand(cmd);
    }
    cl_dev_err_code clDevGetSupportedImageFormats(cl_mem_flags flags, cl_mem_object_type imageType,
                                                  cl_uint numEntries, cl_image_format* formats,
                                                  cl_uint* numEntriesRet) override
    {
        return target->clDevGetSupportedImageFormats(flags, imageType, numEntries, formats,
                                                     numEntriesRet);
    }
    cl_dev_err_code clDevGetMemoryAllocProperties(cl_mem_object_type memObjType,
                                                  cl_dev_alloc_prop* props) override
    {
        return target->clDevGetMemoryAllocProperties(memObjType, props);
    }
    cl_dev_err_code clDevCreateMemoryObject(cl_dev_subdevice_id node, cl_mem_flags flags,
                                            const cl_image_format* format, size_t dimCount,
                                            const size_t* dims, IOCLDevRTMemObjectService* service,
                                            IOCLDevMemoryObject** memObj) override
    {
        return target->clDevCreateMemoryObject(node, flags, format, dimCount, dims, service,
                                               memObj);
    }
    cl_dev_err_code clDevCheckProgramBinary(size_t binSize, const void* bin) override
    {
        return target->clDevCheckProgramBinary(binSize, bin);
    }
    // Programs made here are not counted in builtInPrograms, and no field refuses them.
    cl_dev_err_code clDevCreateProgram(size_t binSize, const void* bin, cl_dev_binary_prop prop,
                                       cl_dev_program* prog) override
    {
        return target->clDevCreateProgram(binSize, bin, prop, prog);
    }
    cl_dev_err_code clDevBuildProgram(cl_dev_program prog, const char* options,
                                      cl_build_status* buildStatus) override
    {
        return target->clDevBuildProgram(prog, options, buildStatus);
    }
    cl_dev_err_code clDevUnloadCompiler() override { return target->clDevUnloadCompiler(); }
    cl_dev_err_code clDevGetProgramBinary(cl_dev_program prog, size_t size, void* binary,
                                          size_t* sizeRet) override
    {
        return target->clDevGetProgramBinary(prog, size, binary, sizeRet);
    }
    cl_dev_err_code clDevGetBuildLog(cl_dev_program prog, size_t size, char* log,
                                     size_t* sizeRet) override
    {
        return target->clDevGetBuildLog(prog, size, log, sizeRet);
    }
    cl_dev_err_code clDevGetSupportedBinaries(size_t size, void* types, size_t* sizeRet) override
    {
        return target->clDevGetSupportedBinaries(size, types, sizeRet);
    }
    // Not filtered by refusedKernelName: a kernel whose lookup by name is refused can still be
    // listed here.
    cl_dev_err_code clDevGetProgramKernels(cl_dev_program prog, cl_uint numKernels,
                                           cl_dev_kernel* kernels, cl_uint* numKernelsRet) override
    {
        return target->clDevGetProgramKernels(prog, numKernels, kernels, numKernelsRet);
    }
    cl_dev_err_code clDevGetGlobalVariableTotalSize(cl_dev_program prog, size_t* size) override
    {
        return target->clDevGetGlobalVariableTotalSize(prog, size);
    }
    // The target works from its own limits, so maxWorkGroupSize does not influence the suggested
    // size.
    cl_dev_err_code clDevGetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel kernel, cl_uint workDim,
                                                            const size_t* globalOffset,
                                                            const size_t* globalSize,
                                                            size_t* localSize) override
    {
        return target->clDevGetKernelSuggestedLocalWorkSizeKHR(kernel, workDim, globalOffset,
                                                               globalSize, localSize);
    }
    cl_ulong clDevGetPerformanceCounter() override { return target->clDevGetPerformanceCounter(); }
    // Acts on the shared target, so it is not a setting of this agent alone.
    cl_dev_err_code clDevSetLogger(IOCLDevLogDescriptor* logDescriptor) override
    {
        return target->clDevSetLogger(logDescriptor);
    }
    // Not forwarded, unlike the calls around it: several agents may share one target, and closing
    // one of them must not close the device under the others. Whoever owns the target has to close
    // it.
    void clDevCloseDevice() override {}
    // The reference comes from the target, so it must not be used after the target is gone.
    const IOCLDeviceFECompilerDescription& clDevGetFECompilerDecription() const override
    {
        return target->clDevGetFECompilerDecription();
    }
    IOCLDevRawMemoryAllocator* clDevGetRawMemoryAllocator() override
    {
        return target->clDevGetRawMemoryAllocator();
    }
    // Looks up by name as well, but kernelIdResult and refusedKernelName do not apply here.
    cl_dev_err_code clDevGetFunctionPointerFor(cl_dev_program prog, const char* name,
                                               cl_ulong* address) override
    {
        return target->clDevGetFunctionPointerFor(prog, name, address);
    }
    cl_dev_err_code clDevGetGlobalVariablePointers(cl_dev_program prog, const cl_prog_gv** gvs,
                                                   size_t* count) override
    {
        return target->clDevGetGlobalVariablePointers(prog, gvs, count);
    }
    void clDevGetComputeUnitMap(const cl_uint** map, size_t* count) override
    {
        target->clDevGetComputeUnitMap(map, count);
    }
};
