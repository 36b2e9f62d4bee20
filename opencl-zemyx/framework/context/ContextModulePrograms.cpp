// The program operations of the context module: creation, retain and
// release, build requests and program queries.

#include "ContextModule.h"

#include "ClErrorCodes.h"
#include "ContextModuleResults.h"
#include "Program.h"
#include "ProgramWithIL.h"
#include "ProgramWithSource.h"

#include <vector>

namespace Zemyx::OpenCL::Framework
{

SharedPtr<Program> ContextModule::GetProgram(cl_program program)
{
    return m_mapPrograms.GetOCLObject(reinterpret_cast<_cl_program_int*>(program));
}

bool ContextModule::FindProgramWithContext(cl_program handle, SharedPtr<Program>& program,
                                           SharedPtr<Context>& context)
{
    program = GetProgram(handle);
    if (program)
        context = program->GetContext();
    return static_cast<bool>(context);
}

void ContextModule::DiscardProgram(Context& context, const SharedPtr<Program>& program)
{
    context.RemoveProgram(program->GetHandle());
    m_mapPrograms.RemoveObject(reinterpret_cast<_cl_program_int*>(program->GetHandle()));
    program->Release();
}

template <class Create>
cl_program ContextModule::CreateProgram(cl_context context, const char* notifyText,
                                        bool registrationIsOutOfMemory, cl_int* errcodeRet,
                                        Create create)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_program>(errcodeRet, CL_INVALID_CONTEXT);

    SharedPtr<Program> program;
    cl_int notified = create(*found, &program);
    cl_int result = notified;
    if (result >= 0)
    {
        notified = m_mapPrograms.AddObject(program, false);
        result = notified < 0 && registrationIsOutOfMemory ? CL_OUT_OF_HOST_MEMORY : notified;
    }
    if (result < 0)
    {
        if (errcodeRet)
            *errcodeRet = result;
        found->NotifyError(notifyText, &notified, sizeof(notified));
        if (program)
            DiscardProgram(*found, program);
        return nullptr;
    }
    return SucceedWith(errcodeRet, program->GetHandle());
}

cl_program ContextModule::CreateProgramWithSource(cl_context context, cl_uint count,
                                                  const char** strings, const size_t* lengths,
                                                  cl_int* errcodeRet)
{
    return CreateProgram(context, "clCreateProgramWithSource failed", false, errcodeRet,
                         [&](Context& found, SharedPtr<Program>* out)
                         { return found.CreateProgramWithSource(count, strings, lengths, out); });
}

cl_program ContextModule::CreateProgramWithIL(cl_context context, const void* il, size_t length,
                                              cl_int* errcodeRet)
{
    if (il == nullptr || length == 0)
        return FailWithCode<_cl_program>(errcodeRet, CL_INVALID_VALUE);
    return CreateProgram(context, "clCreateProgramWithIL failed", false, errcodeRet,
                         [&](Context& found, SharedPtr<Program>* out)
                         { return found.CreateProgramWithIL(il, length, out); });
}

cl_program ContextModule::CreateProgramWithBinary(cl_context context, cl_uint numDevices,
                                                  const cl_device_id* deviceList,
                                                  const size_t* lengths,
                                                  const unsigned char** binaries,
                                                  cl_int* binaryStatus, cl_int* errcodeRet)
{
    if (deviceList == nullptr || numDevices == 0 || lengths == nullptr || binaries == nullptr)
        return FailWithCode<_cl_program>(errcodeRet, CL_INVALID_VALUE);
    return CreateProgram(context, "clCreateProgramWithBinary failed", true, errcodeRet,
                         [&](Context& found, SharedPtr<Program>* out)
                         {
                             return found.CreateProgramWithBinary(numDevices, deviceList, lengths,
                                                                  binaries, binaryStatus, out);
                         });
}

cl_program ContextModule::CreateProgramWithBuiltInKernels(cl_context context, cl_uint numDevices,
                                                          const cl_device_id* deviceList,
                                                          const char* kernelNames,
                                                          cl_int* errcodeRet)
{
    if (deviceList == nullptr || numDevices == 0 || kernelNames == nullptr)
        return FailWithCode<_cl_program>(errcodeRet, CL_INVALID_VALUE);
    return CreateProgram(context, "CreateProgramWithBuiltInKernels failed", true, errcodeRet,
                         [&](Context& found, SharedPtr<Program>* out) {
                             return found.CreateProgramWithBuiltInKernels(numDevices, deviceList,
                                                                          kernelNames, out);
                         });
}

cl_int ContextModule::RetainProgram(cl_program program)
{
    SharedPtr<Program> found = GetProgram(program);
    if (!found)
        return CL_INVALID_PROGRAM;
    return static_cast<cl_int>(found->Retain());
}

cl_int ContextModule::ReleaseProgram(cl_program program)
{
    SharedPtr<Program> found;
    SharedPtr<Context> context;
    if (!FindProgramWithContext(program, found, context))
        return CL_INVALID_PROGRAM;
    const long left = found->Release();
    if (left < 0)
        return CL_INVALID_PROGRAM;
    if (left > 0)
        return CL_SUCCESS;
    cl_int result = context->RemoveProgram(program);
    if (result >= 0)
        result = m_mapPrograms.RemoveObject(reinterpret_cast<_cl_program_int*>(program));
    return result < 0 ? NarrowFrameworkCode(result) : CL_SUCCESS;
}

cl_int ContextModule::CompileProgram(cl_program program, cl_uint numDevices,
                                     const cl_device_id* deviceList, const char* options,
                                     cl_uint numInputHeaders, const cl_program* inputHeaders,
                                     const char** headerIncludeNames, ProgramNotifyFn notify,
                                     void* userData)
{
    const bool headersAgree = numInputHeaders == 0
                                  ? inputHeaders == nullptr && headerIncludeNames == nullptr
                                  : inputHeaders != nullptr && headerIncludeNames != nullptr;
    if (!headersAgree || (notify == nullptr && userData != nullptr))
        return CL_INVALID_VALUE;
    SharedPtr<Program> found;
    SharedPtr<Context> context;
    if (!FindProgramWithContext(program, found, context))
        return CL_INVALID_PROGRAM;
    // Only a source or an intermediate language compiles.
    if (!dynamic_cast<ProgramWithSource*>(found.GetPtr()) &&
        !dynamic_cast<ProgramWithIL*>(found.GetPtr()))
        return CL_INVALID_OPERATION;
    return context->CompileProgram(program, numDevices, deviceList, numInputHeaders, inputHeaders,
                                   headerIncludeNames, options, notify, userData);
}

cl_program ContextModule::LinkProgram(cl_context context, cl_uint numDevices,
                                      const cl_device_id* deviceList, const char* options,
                                      cl_uint numInputPrograms, const cl_program* inputPrograms,
                                      ProgramNotifyFn notify, void* userData, cl_int* errcodeRet)
{
    if ((notify == nullptr && userData != nullptr) || numInputPrograms == 0 ||
        inputPrograms == nullptr || (deviceList == nullptr) != (numDevices == 0))
        return FailWithCode<_cl_program>(errcodeRet, CL_INVALID_VALUE);
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_program>(errcodeRet, CL_INVALID_CONTEXT);

    SharedPtr<Program> program;
    cl_int result = CL_SUCCESS;
    if (numDevices == 0)
    {
        cl_uint count = 0;
        const cl_device_id* all = found->GetDeviceIds(&count);
        result = found->CreateProgramForLink(count, all, &program);
    }
    else
    {
        result = found->CreateProgramForLink(numDevices, deviceList, &program);
    }
    if (result >= 0)
        result = m_mapPrograms.AddObject(program, false);
    if (result >= 0)
        result = found->LinkProgram(program->GetHandle(), numDevices, deviceList, numInputPrograms,
                                    inputPrograms, options, notify, userData);
    // A link that never began leaves nothing the application would have to
    // release: only a started link (done, or failed in its tasks) hands the
    // program out.
    if (result != CL_SUCCESS && result != CL_LINK_PROGRAM_FAILURE)
    {
        if (program)
            DiscardProgram(*found, program);
        return FailWithCode<_cl_program>(errcodeRet, result);
    }
    if (errcodeRet)
        *errcodeRet = result;
    return program->GetHandle();
}

cl_int ContextModule::clSetProgramSpecializationConstant(cl_program program, cl_uint specId,
                                                         size_t specSize, const void* specValue)
{
    SharedPtr<Program> found;
    SharedPtr<Context> context;
    if (!FindProgramWithContext(program, found, context))
        return CL_INVALID_PROGRAM;
    return context->SetSpecializationConstant(found, specId, specSize, specValue);
}

cl_int ContextModule::BuildProgram(cl_program program, cl_uint numDevices,
                                   const cl_device_id* deviceList, const char* options,
                                   ProgramNotifyFn notify, void* userData)
{
    if (notify == nullptr && userData != nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<Program> found;
    SharedPtr<Context> context;
    if (!FindProgramWithContext(program, found, context))
        return CL_INVALID_PROGRAM;
    return context->BuildProgram(program, numDevices, deviceList, options, notify, userData);
}

cl_int ContextModule::GetProgramInfo(cl_program program, cl_program_info name, size_t valueSize,
                                     void* value, size_t* sizeRet)
{
    SharedPtr<Program> found = GetProgram(program);
    if (!found)
        return CL_INVALID_PROGRAM;
    return found->GetInfo(static_cast<cl_int>(name), valueSize, value, sizeRet);
}

cl_int ContextModule::GetProgramBuildInfo(cl_program program, cl_device_id device,
                                          cl_program_build_info name, size_t valueSize, void* value,
                                          size_t* sizeRet)
{
    SharedPtr<Program> found = GetProgram(program);
    if (!found)
        return CL_INVALID_PROGRAM;
    return found->GetBuildInfo(device, name, valueSize, value, sizeRet);
}

} // namespace Zemyx::OpenCL::Framework
