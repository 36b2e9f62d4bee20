#include "BuildTask.h"

#include "ClUtils.h"
#include "Device.h"
#include "FrameworkUserLogger.h"
#include "ProgramWithBinary.h"
#include "ProgramWithIL.h"
#include "ProgramWithSource.h"
#include "elf/CElfWriter.h"
#include "framework_proxy.h"

#include <llvm/ADT/SmallVector.h>

#include <memory>
#include <sstream>

namespace Zemyx::OpenCL::Framework
{

std::mutex CompileTask::m_compileMtx;
std::mutex LinkTask::m_linkMtx;
std::mutex DeviceBuildTask::m_deviceBuildMtx;

bool LaunchOnImmediateList(const SharedPtr<TaskExecutor::ITaskBase>& task)
{
    return FrameworkProxy::Instance()->ExecuteImmediate(task);
}

namespace
{
/// Frees the front end's output arrays.
struct FrontEndOutput
{
    char* binary = nullptr;
    size_t size = 0;
    char* log = nullptr;
    ~FrontEndOutput()
    {
        delete[] binary;
        delete[] log;
    }
};

/// Wraps bitcode into a program container of the given type with one ".ocl.ir"
/// section; false (nothing in `image`) when the writer refuses.
bool WriteContainer(CLElfLib::E_EH_TYPE type, const char* bitcode, size_t size,
                    std::vector<char>& image)
{
    if (size > UINT32_MAX)
        return false;
    CLElfLib::CElfWriter* writer = CLElfLib::CElfWriter::Create(type, CLElfLib::EM_NONE, 0);
    if (writer == nullptr)
        return false;
    struct DeleteWriter
    {
        CLElfLib::CElfWriter*& writer;
        ~DeleteWriter() { CLElfLib::CElfWriter::Delete(writer); }
    } deleteWriter{writer};
    CLElfLib::SSectionNode node;
    node.Name = ".ocl.ir";
    node.Type = CLElfLib::SH_TYPE_OPENCL_LLVM_BINARY;
    node.Flags = 0;
    node.pData = const_cast<char*>(bitcode);
    node.DataSize = static_cast<uint32_t>(size);
    if (writer->AddSection(&node) != 0)
        return false;
    char* buffer = nullptr;
    unsigned imageSize = 0;
    if (writer->ResolveBinary(buffer, imageSize) != 0 || imageSize == 0)
        return false;
    image.resize(imageSize);
    buffer = image.data();
    if (writer->ResolveBinary(buffer, imageSize) != 0)
    {
        image.clear();
        return false;
    }
    return true;
}
} // namespace

// BuildEvent

BuildEvent::BuildEvent(const SharedPtr<Context>& context) : OclEvent(context)
{
    m_returnCode.store(kNotComplete);
    SetEventState(EVT_WAITING);
}

void BuildEvent::SetComplete(cl_int code)
{
    // The code is claimed before the state moves, so whoever sees the event
    // complete also sees its code.
    cl_int expected = kNotComplete;
    if (!m_returnCode.compare_exchange_strong(expected, code))
        return;
    OnCompleting();
    SetEventState(EVT_COMPLETE);
}

cl_int BuildEvent::GetInfo(cl_int, size_t, void*, size_t*) const { return CL_INVALID_VALUE; }

// BuildTask

BuildTask::BuildTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
                     const ConstSharedPtr<FrontEndCompiler>& frontEnd, BuildTaskLauncher launcher)
    : BuildEvent(context), m_pProgram(program), m_pFrontEnd(frontEnd), m_launcher(launcher)
{
}

bool BuildTask::Launch()
{
    SharedPtr<TaskExecutor::ITaskBase> self(this);
    if (m_launcher != nullptr && m_launcher(self))
        return true;
    SetComplete(CL_OUT_OF_RESOURCES);
    return false;
}

void BuildTask::OnCompleting()
{
    m_pProgram.Reset();
    m_pFrontEnd.Reset();
}

void BuildTask::DoneWithDependencies(const SharedPtr<OclEvent>& lastEvent)
{
    Launch();
    OclEvent::DoneWithDependencies(lastEvent);
}

cl_int BuildTask::ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status)
{
    if (status >= 0)
        return OclEvent::ObservedEventStateChanged(event, status);
    SetComplete(status);
    return CL_SUCCESS;
}

// CompileTask

CompileTask::CompileTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
                         const ConstSharedPtr<FrontEndCompiler>& frontEnd,
                         DeviceProgram* deviceProgram, cl_uint headerCount,
                         const char** headerSources, const char** headerNames,
                         const char* options, BuildTaskLauncher launcher)
    : BuildTask(context, program, frontEnd, launcher), m_pDeviceProgram(deviceProgram),
      m_headerCount(headerCount), m_headerSources(headerSources), m_headerNames(headerNames),
      m_options(options ? options : "")
{
}

bool CompileTask::Execute()
{
    DeviceProgram& target = *m_pDeviceProgram;
    target.SetBuildLogInternal("Compilation started\n");
    target.SetStateInternal(DEVICE_PROGRAM_COMPILING);

    const cl_program_binary_type binaryType = target.GetBinaryTypeInternal();
    if (binaryType == CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT ||
        binaryType == CL_PROGRAM_BINARY_TYPE_LIBRARY)
    {
        // Compiled already (a binary program, or an earlier compile).
        target.SetBuildLogInternal("Compilation done\n");
        SetComplete(CL_SUCCESS);
        return true;
    }

    const char* source = m_pProgram->GetSourceInternal();
    if (source == nullptr && binaryType != CL_PROGRAM_BINARY_TYPE_INTERMEDIATE)
    {
        target.SetBuildLogInternal("Compilation failed\n");
        target.SetStateInternal(DEVICE_PROGRAM_COMPILE_FAILED);
        SetComplete(CL_SUCCESS);
        return true;
    }

    FrontEndOutput output;
    if (m_pFrontEnd)
    {
        std::lock_guard<std::mutex> lock(m_compileMtx);
        if (auto* il = dynamic_cast<ProgramWithIL*>(m_pProgram.GetPtr()))
        {
            std::vector<uint32_t> ids;
            std::vector<uint64_t> values;
            il->GetSpecConsts(ids, values);
            m_pFrontEnd->ParseSpirv(source, il->GetSize(), m_options.c_str(), ids.size(),
                                    ids.data(), values.data(), &output.binary, &output.size,
                                    &output.log);
        }
        else if (binaryType == CL_PROGRAM_BINARY_TYPE_INTERMEDIATE)
        {
            const std::vector<char> binary = target.GetBinaryInternal();
            if (binary.size() <= UINT32_MAX)
                m_pFrontEnd->MaterializeSPIR(binary.data(), static_cast<uint32_t>(binary.size()),
                                             &output.binary, &output.size, &output.log);
        }
        else
        {
            m_pFrontEnd->CompileProgram(source, m_headerCount, m_headerSources, m_headerNames,
                                        m_options.c_str(), &output.binary, &output.size,
                                        &output.log);
        }
    }
    if (output.log != nullptr)
        target.SetBuildLogInternal(output.log);

    std::vector<char> image;
    if (output.binary == nullptr || output.size == 0 ||
        !WriteContainer(CLElfLib::EH_TYPE_OPENCL_OBJECTS, output.binary, output.size, image))
    {
        target.SetBuildLogInternal("Compilation failed\n");
        target.SetStateInternal(DEVICE_PROGRAM_COMPILE_FAILED);
    }
    else
    {
        target.SetBuildOptionsInternal(m_options.c_str());
        target.SetBuildLogInternal("Compilation done\n");
        target.SetBinaryInternal(image.size(), image.data(),
                                 CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT);
    }
    SetComplete(CL_SUCCESS);
    return true;
}

// LinkTask

LinkTask::LinkTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
                   const ConstSharedPtr<FrontEndCompiler>& frontEnd, DeviceProgram* deviceProgram,
                   const SharedPtr<Program>* inputs, cl_uint inputCount, const char* options,
                   BuildTaskLauncher launcher)
    : BuildTask(context, program, frontEnd, launcher), m_pDeviceProgram(deviceProgram),
      m_inputs(inputs), m_inputCount(inputCount), m_options(options ? options : "")
{
}

bool LinkTask::Execute()
{
    DeviceProgram& target = *m_pDeviceProgram;
    if (target.GetStateInternal() == DEVICE_PROGRAM_COMPILE_FAILED)
    {
        SetComplete(CL_SUCCESS);
        return true;
    }
    target.SetBuildLogInternal("Linking started\n");
    target.SetStateInternal(DEVICE_PROGRAM_LINKING);

    // The binaries stay alive while the front end reads them.
    const cl_device_id device = target.GetDeviceHandle();
    llvm::SmallVector<std::vector<char>, 6> binaries;
    llvm::SmallVector<const void*, 6> pointers;
    llvm::SmallVector<size_t, 6> sizes;
    if (m_inputCount > 0 && m_inputs != nullptr)
    {
        for (cl_uint i = 0; i < m_inputCount; ++i)
            binaries.push_back(m_inputs[i]->GetBinaryInternal(device));
    }
    else
    {
        binaries.push_back(target.GetBinaryInternal());
    }
    for (const std::vector<char>& binary : binaries)
    {
        pointers.push_back(binary.data());
        sizes.push_back(binary.size());
    }

    FrontEndOutput output;
    std::vector<char> log;
    bool isLibrary = false;
    char* kernelNames = nullptr;
    int result = CL_LINK_PROGRAM_FAILURE;
    if (m_pFrontEnd)
    {
        std::lock_guard<std::mutex> lock(m_linkMtx);
        result = m_pFrontEnd->LinkProgram(pointers.data(), static_cast<uint32_t>(pointers.size()),
                                          sizes.data(), m_options.c_str(), &output.binary,
                                          &output.size, log, &isLibrary, &kernelNames);
    }
    std::unique_ptr<char[]> namesHolder(kernelNames);
    if (result != 0)
    {
        target.SetStateInternal(DEVICE_PROGRAM_LINK_FAILED);
        if (!log.empty())
        {
            log.push_back('\0');
            target.SetBuildLogInternal(log.data());
        }
        target.SetBuildLogInternal("Linking failed\n");
        SetComplete(CL_SUCCESS);
        return true;
    }

    if (m_inputCount > 0 && m_inputs != nullptr && kernelNames != nullptr)
    {
        std::vector<std::string> perInput;
        SplitStringAllowEmpty(kernelNames, ';', perInput);
        std::vector<std::string> names;
        for (cl_uint i = 0; i < m_inputCount && i < perInput.size(); ++i)
        {
            Program* input = m_inputs[i].GetPtr();
            const bool keepsNames = dynamic_cast<ProgramWithSource*>(input) != nullptr ||
                                    (dynamic_cast<ProgramWithBinary*>(input) != nullptr &&
                                     input->IsSpir());
            if (keepsNames)
                SplitString(perInput[i], ',', names);
        }
        m_pProgram->AppendLinkedKernelNames(names);
    }

    std::vector<char> image;
    if (output.binary == nullptr || output.size == 0 ||
        !WriteContainer(isLibrary ? CLElfLib::EH_TYPE_OPENCL_LIBRARY
                                  : CLElfLib::EH_TYPE_OPENCL_LINKED_OBJECTS,
                        output.binary, output.size, image))
    {
        target.SetStateInternal(DEVICE_PROGRAM_LINK_FAILED);
        target.SetBuildLogInternal("Linking failed\n");
    }
    else
    {
        target.SetBinaryInternal(image.size(), image.data(),
                                 isLibrary ? CL_PROGRAM_BINARY_TYPE_LIBRARY
                                           : CL_PROGRAM_BINARY_TYPE_EXECUTABLE);
        target.SetBuildLogInternal("Linking done\n");
    }
    SetComplete(CL_SUCCESS);
    return true;
}

// DeviceBuildTask

DeviceBuildTask::DeviceBuildTask(const SharedPtr<Context>& context,
                                 const SharedPtr<Program>& program, DeviceProgram* deviceProgram,
                                 const char* options, BuildTaskLauncher launcher)
    : BuildTask(context, program, ConstSharedPtr<FrontEndCompiler>(), launcher),
      m_pDeviceProgram(deviceProgram), m_options(options ? options : "")
{
}

bool DeviceBuildTask::Execute()
{
    DeviceProgram& target = *m_pDeviceProgram;
    const EDeviceProgramState state = target.GetStateInternal();
    if (state == DEVICE_PROGRAM_LINK_FAILED || state == DEVICE_PROGRAM_COMPILE_FAILED ||
        target.GetBinaryTypeInternal() != CL_PROGRAM_BINARY_TYPE_EXECUTABLE)
    {
        SetComplete(CL_SUCCESS);
        return true;
    }
    target.SetBuildLogInternal("Device build started\n");
    target.SetStateInternal(DEVICE_PROGRAM_BUILDING);

    auto fail = [&](const char* text)
    {
        target.SetStateInternal(DEVICE_PROGRAM_BUILD_FAILED);
        target.SetBuildLogInternal(text);
        SetComplete(CL_SUCCESS);
        return true;
    };

    IOCLDeviceAgent* agent =
        target.GetDevice() ? target.GetDevice()->GetDeviceAgent() : nullptr;
    const std::vector<char> binary = target.GetBinaryInternal();
    if (agent == nullptr || agent->clDevCheckProgramBinary(binary.size(), binary.data()) != 0)
        return fail("Binary is not supported by the device\n");

    cl_build_status status = CL_BUILD_NONE;
    {
        std::unique_lock<std::mutex> lock(m_deviceBuildMtx);
        cl_dev_program handle = nullptr;
        if (agent->clDevCreateProgram(binary.size(), binary.data(), 1, &handle) != 0)
        {
            lock.unlock();
            return fail("Failed to create device program\n");
        }
        target.SetDeviceHandleInternal(handle);
        const std::string line = "Options used by backend compiler: " + m_options + "\n";
        target.SetBuildLogInternal(line.c_str());
        if (agent->clDevBuildProgram(handle, m_options.c_str(), &status) != 0)
        {
            lock.unlock();
            return fail("Failed to build device program\n");
        }
    }
    if (status == CL_BUILD_ERROR)
        return fail("Failed to build device program\n");
    target.SetBuildLogInternal("Device build done\n");
    SetComplete(CL_SUCCESS);
    return true;
}

// PostBuildTask

PostBuildTask::PostBuildTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
                             BuildRequestKind kind, std::vector<DeviceProgram*> devicePrograms,
                             std::vector<DeviceProgram*> acquired, cl_uint headerCount,
                             const SharedPtr<Program>* headers, cl_uint inputCount,
                             const SharedPtr<Program>* inputs, ProgramNotifyFn callback,
                             void* userData, BuildTaskLauncher launcher)
    : BuildTask(context, program, ConstSharedPtr<FrontEndCompiler>(), launcher), m_kind(kind),
      m_devicePrograms(std::move(devicePrograms)), m_acquired(std::move(acquired)),
      m_callback(callback), m_userData(userData)
{
    if (headers != nullptr)
        m_headers.assign(headers, headers + headerCount);
    if (inputs != nullptr)
        m_inputs.assign(inputs, inputs + inputCount);
}

void PostBuildTask::ReleaseHeld()
{
    if (m_released.exchange(true))
        return;
    for (DeviceProgram* program : m_acquired)
        program->Unacquire();
    while (!m_headers.empty())
        m_headers.pop_back();
    while (!m_inputs.empty())
        m_inputs.pop_back();
}

bool PostBuildTask::Execute()
{
    m_ran.store(true);
    bool failed = false;
    for (DeviceProgram* program : m_devicePrograms)
    {
        switch (program->GetStateInternal())
        {
        case DEVICE_PROGRAM_COMPILING:
            program->SetStateInternal(DEVICE_PROGRAM_COMPILED);
            break;
        case DEVICE_PROGRAM_LINKING:
            program->SetStateInternal(DEVICE_PROGRAM_LINKED);
            break;
        case DEVICE_PROGRAM_BUILDING:
            program->SetStateInternal(DEVICE_PROGRAM_BUILT);
            break;
        case DEVICE_PROGRAM_BUILT:
            break;
        case DEVICE_PROGRAM_COMPILED:
            // An unchanged recompile leaves a compiled program as it was.
            failed = failed || m_kind != BuildRequestKind::Compile;
            break;
        default:
            failed = true;
            break;
        }
    }
    ReleaseHeld();
    const cl_program handle = m_pProgram->GetHandle();
    m_pProgram->SetContextDevicesToProgramMappingInternal();

    if (m_callback != nullptr)
    {
        Utils::FrameworkUserLogger* userLogger = Utils::FrameworkUserLogger::GetInstance();
        if (userLogger->IsApiLoggingEnabled())
        {
            std::ostringstream line;
            line << "BuildProgram callback(" << static_cast<const void*>(handle) << ", "
                 << m_userData << ")\n";
            userLogger->PrintStringInternal(line.str());
        }
        m_callback(handle, m_userData);
    }
    SetComplete(failed ? CL_BUILD_PROGRAM_FAILURE : CL_SUCCESS);
    return true;
}

void PostBuildTask::Abandon()
{
    if (m_ran.load())
        return;
    for (DeviceProgram* program : m_devicePrograms)
    {
        switch (program->GetStateInternal())
        {
        case DEVICE_PROGRAM_COMPILING:
            program->SetStateInternal(DEVICE_PROGRAM_COMPILE_FAILED);
            break;
        case DEVICE_PROGRAM_LINKING:
            program->SetStateInternal(DEVICE_PROGRAM_LINK_FAILED);
            break;
        case DEVICE_PROGRAM_BUILDING:
            program->SetStateInternal(DEVICE_PROGRAM_BUILD_FAILED);
            break;
        default:
            break;
        }
    }
    ReleaseHeld();
}

} // namespace Zemyx::OpenCL::Framework
