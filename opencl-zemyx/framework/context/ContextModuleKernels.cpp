// The kernel operations of the context module: creation, cloning, retain
// and release, arguments, kernel queries, and the device function and
// global-variable pointers of programs.

#include "ContextModule.h"

#include "ClErrorCodes.h"
#include "ContextModuleResults.h"
#include "Kernel.h"
#include "Program.h"
#include "platform_module.h"

#include <cl_device_api.h>

#include <unordered_set>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// A device handle of a per-device kernel query: null stays empty (the
/// kernel's only device answers); anything else must be a device of the
/// platform, sub-devices included.
bool ResolveOptionalDevice(PlatformModule& platform, cl_device_id device,
                           SharedPtr<FissionableDevice>& out)
{
    if (device == nullptr)
        return true;
    out = platform.GetDevice(device);
    return static_cast<bool>(out);
}
} // namespace

SharedPtr<Kernel> ContextModule::GetKernel(cl_kernel kernel)
{
    return m_mapKernels.GetOCLObject(reinterpret_cast<_cl_kernel_int*>(kernel));
}

cl_kernel ContextModule::CreateKernel(cl_program program, const char* kernelName,
                                      cl_int* errcodeRet)
{
    SharedPtr<Program> found = GetProgram(program);
    if (!found)
        return FailWithCode<_cl_kernel>(errcodeRet, CL_INVALID_PROGRAM);
    SharedPtr<Kernel> kernel;
    const cl_int result = found->CreateKernel(kernelName, &kernel);
    if (result < 0)
        return FailWithCode<_cl_kernel>(errcodeRet, NarrowFrameworkCode(result));
    return RegisterKernel(*found, kernel, errcodeRet);
}

cl_kernel ContextModule::RegisterKernel(Program& program, const SharedPtr<Kernel>& kernel,
                                        cl_int* errcodeRet)
{
    // Refused only once the module shuts down: the program gives the kernel
    // back, so no handle that every call refuses stays in it.
    const cl_int result = m_mapKernels.AddObject(kernel, false);
    if (result < 0)
    {
        program.RemoveKernel(kernel->GetHandle());
        return FailWithCode<_cl_kernel>(errcodeRet, NarrowFrameworkCode(result));
    }
    return SucceedWith(errcodeRet, kernel->GetHandle());
}

cl_kernel ContextModule::CloneKernel(cl_kernel sourceKernel, cl_int* errcodeRet)
{
    SharedPtr<Kernel> source = GetKernel(sourceKernel);
    if (!source)
        return FailWithCode<_cl_kernel>(errcodeRet, CL_INVALID_KERNEL);
    const SharedPtr<Program>& program = source->GetProgram();
    SharedPtr<Kernel> clone;
    cl_int result = program->CreateKernel(source->GetName().c_str(), &clone);
    if (result != CL_SUCCESS)
        return FailWithCode<_cl_kernel>(errcodeRet, NarrowFrameworkCode(result));

    for (size_t i = 0; i < source->GetKernelArgsCount(); ++i)
    {
        const KernelArg& arg = source->GetKernelArg(i);
        if (!arg.IsSet())
            continue;
        if (clone->SetKernelArgInternal(static_cast<cl_uint>(i), &arg) != CL_SUCCESS)
        {
            // The program registered the clone when it made it; a half-made
            // clone must not stay there, or the program would keep "having
            // kernels" and refuse every rebuild.
            program->RemoveKernel(clone->GetHandle());
            return FailWithCode<_cl_kernel>(errcodeRet, CL_INVALID_VALUE);
        }
    }

    clone->SetSvmFineGrainSystem(source->IsSvmFineGrainSystem());
    std::vector<SharedPtr<SVMBuffer>> svmBuffers;
    source->GetNonArgSvmBuffers(svmBuffers);
    clone->SetNonArgSvmBuffers(svmBuffers);
    clone->SetUsmIndirectAccess(source->IsUsmIndirectHost(), source->IsUsmIndirectDevice(),
                                source->IsUsmIndirectShared());
    std::vector<SharedPtr<USMBuffer>> usmBuffers;
    source->GetNonArgUsmBuffers(usmBuffers);
    clone->SetNonArgUsmBuffers(usmBuffers);

    return RegisterKernel(*program, clone, errcodeRet);
}

cl_int ContextModule::CreateKernelsInProgram(cl_program program, cl_uint numKernels,
                                             cl_kernel* kernels, cl_uint* numKernelsRet)
{
    SharedPtr<Program> found = GetProgram(program);
    if (!found)
        return CL_INVALID_PROGRAM;
    // The program writes the count before it makes anything; on success with
    // an array it made exactly that many.
    cl_uint ownCount = 0;
    cl_uint* countOut = numKernelsRet != nullptr ? numKernelsRet : &ownCount;
    const cl_int result = found->CreateAllKernels(numKernels, kernels, countOut);
    if (result < 0)
        return NarrowFrameworkCode(result);
    if (kernels == nullptr)
        return CL_SUCCESS;

    // Registers exactly the kernels this call made. Kernels of other calls
    // are registered by those calls; one released meanwhile must not come
    // back into the map.
    const cl_uint count = *countOut < numKernels ? *countOut : numKernels;
    const std::unordered_set<cl_kernel> made(kernels, kernels + count);
    std::vector<SharedPtr<Kernel>> all;
    found->GetKernels(all);
    cl_int registered = CL_SUCCESS;
    for (const SharedPtr<Kernel>& kernel : all)
        if (made.count(kernel->GetHandle()) != 0 && m_mapKernels.AddObject(kernel, false) < 0)
            registered = CL_ERR_FAILURE;
    if (registered < 0)
    {
        // Shutting down: none of the kernels this call made stays anywhere.
        for (cl_kernel handle : made)
        {
            found->RemoveKernel(handle);
            m_mapKernels.RemoveObject(reinterpret_cast<_cl_kernel_int*>(handle));
        }
    }
    return registered;
}

cl_int ContextModule::RetainKernel(cl_kernel kernel)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return NarrowFrameworkCode(static_cast<cl_int>(found->Retain()));
}

cl_int ContextModule::ReleaseKernel(cl_kernel kernel)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    SharedPtr<Program> program = found->GetProgram();
    if (!program)
        return CL_INVALID_KERNEL;
    const long left = found->Release();
    if (left < 0)
        return CL_INVALID_KERNEL;
    if (left > 0)
        return CL_SUCCESS;
    cl_int result = program->RemoveKernel(kernel);
    if (result >= 0)
        result = m_mapKernels.RemoveObject(reinterpret_cast<_cl_kernel_int*>(kernel));
    return result < 0 ? NarrowFrameworkCode(result) : CL_SUCCESS;
}

cl_int ContextModule::SetKernelArg(cl_kernel kernel, cl_uint argIndex, size_t argSize,
                                   const void* argValue)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return NarrowFrameworkCode(found->SetKernelArg(argIndex, argSize, argValue, false, false));
}

cl_int ContextModule::GetKernelInfo(cl_kernel kernel, cl_kernel_info name, size_t valueSize,
                                    void* value, size_t* sizeRet)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return found->GetInfo(static_cast<cl_int>(name), valueSize, value, sizeRet);
}

cl_int ContextModule::GetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device,
                                             cl_kernel_work_group_info name, size_t valueSize,
                                             void* value, size_t* sizeRet)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    SharedPtr<FissionableDevice> resolved;
    if (!ResolveOptionalDevice(*m_pPlatformModule, device, resolved))
        return CL_INVALID_DEVICE;
    return found->GetWorkGroupInfo(resolved, static_cast<cl_int>(name), valueSize, value, sizeRet);
}

cl_int ContextModule::GetKernelSubGroupInfo(cl_kernel kernel, cl_device_id device,
                                            cl_kernel_sub_group_info name, size_t inputValueSize,
                                            const void* inputValue, size_t valueSize, void* value,
                                            size_t* sizeRet)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    SharedPtr<FissionableDevice> resolved;
    if (!ResolveOptionalDevice(*m_pPlatformModule, device, resolved))
        return CL_INVALID_DEVICE;
    return found->GetSubGroupInfo(resolved, static_cast<cl_int>(name), valueSize, inputValueSize,
                                  inputValue, value, sizeRet);
}

cl_int ContextModule::GetKernelArgInfo(cl_kernel kernel, cl_uint argIndex, cl_kernel_arg_info name,
                                       size_t valueSize, void* value, size_t* sizeRet)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return found->GetKernelArgInfo(argIndex, name, valueSize, value, sizeRet);
}

cl_int ContextModule::GetKernelMaxConcurrentWorkGroupCount(cl_command_queue queue, cl_kernel kernel,
                                                           cl_uint workDim,
                                                           const size_t* globalWorkOffset,
                                                           const size_t* localWorkSize,
                                                           size_t* maxWorkGroupCount)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return found->GetKernelMaxConcurrentWorkGroupCount(queue, workDim, globalWorkOffset,
                                                       localWorkSize, maxWorkGroupCount);
}

cl_int ContextModule::GetKernelSuggestedLocalWorkSizeKHR(cl_command_queue queue, cl_kernel kernel,
                                                         cl_uint workDim,
                                                         const size_t* globalWorkOffset,
                                                         const size_t* globalWorkSize,
                                                         size_t* suggestedLocalWorkSize)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return found->GetKernelSuggestedLocalWorkSizeKHR(queue, workDim, globalWorkOffset,
                                                     globalWorkSize, suggestedLocalWorkSize);
}

cl_int ContextModule::GetDeviceFunctionPointer(cl_device_id device, cl_program program,
                                               const char* funcName, cl_ulong* funcPointerRet)
{
    if (funcName == nullptr || funcPointerRet == nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<Program> found = GetProgram(program);
    if (!found)
        return CL_INVALID_PROGRAM;
    return found->GetDeviceFunctionPointer(device, funcName, funcPointerRet);
}

cl_int ContextModule::GetDeviceGlobalVariablePointer(cl_device_id device, cl_program program,
                                                     const char* gvName, size_t* gvSizeRet,
                                                     void** gvPointerRet, cl_prog_gv* gvRecord)
{
    if (gvName == nullptr || (gvPointerRet == nullptr && gvRecord == nullptr))
        return CL_INVALID_VALUE;
    SharedPtr<Program> found = GetProgram(program);
    if (!found)
        return CL_INVALID_PROGRAM;
    cl_prog_gv record{};
    const cl_int result = found->GetDeviceGlobalVariablePointer(device, gvName, &record);
    if (result < 0)
        return result;
    if (gvRecord != nullptr)
    {
        *gvRecord = record;
        return CL_SUCCESS;
    }
    if (gvSizeRet != nullptr)
        *gvSizeRet = record.size;
    *gvPointerRet = record.pointer;
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
