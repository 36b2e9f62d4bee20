/*
 * Turns compile, link and build requests into chains of tasks, one chain per device program that
 * needs work, and judges the outcome. A Request object checks the arguments, collects the device
 * programs, acquires them so that no other request changes them, and has the front ends check the
 * options. The service then picks tasks from each device program's state, ties them together by
 * dependencies and passes the acquisitions to a PostBuildTask that waits for the end of every
 * chain. Preparation must come before acquisition, and acquisition before the option check,
 * because a failed check writes logs and states. Specialization constants take a separate, direct
 * path to the IL program.
 */
#include "ProgramService.h"

#include "Context.h"
#include "Device.h"
#include "ProgramWithBuiltInKernels.h"
#include "ProgramWithIL.h"

#include <llvm/ADT/SmallVector.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{

/// The options of a request as stored: null and "" are the same.
std::string OptionsOf(const char* options) { return options ? options : ""; }

/// Whether a device program's stored options differ from the request's.
bool OptionsDiffer(const DeviceProgram& program, const std::string& options)
{
    // An exact text comparison: "-DA=1 -DB=2" and "-DB=2 -DA=1" count as different options,
    // although they define the same macros.
    return program.GetBuildOptionsInternal() != options;
}

/// What one request works on, and what it must give back on every way out.
class Request
{
public:
    Request(const SharedPtr<Program>& program, BuildRequestKind kind)
        : m_program(program), m_kind(kind)
    {
    }
    // Covers each early return of the service methods. After HandOverAcquired the list is empty
    // and nothing is given back here.
    ~Request() { ReleaseAcquired(); }

    /// Common preparation: kernels, built-in kernels, the device list and its
    /// device programs. 0 or the request's error.
    cl_int Prepare(cl_uint numDevices, const cl_device_id* deviceList)
    {
        // A program that still has kernels is refused for all three kinds of request, before
        // anything is acquired or changed.
        if (m_program->GetNumKernels() != 0)
            return CL_INVALID_OPERATION;
        // Only a build is refused for a program of built-in kernels; a compile or link passes this
        // check.
        if (m_kind == BuildRequestKind::Build &&
            dynamic_cast<ProgramWithBuiltInKernels*>(m_program.GetPtr()) != nullptr)
            return CL_INVALID_OPERATION;
        // Count and list must be given together or both left out: 0 with null means all devices,
        // while 2 with null, or 0 with a list, is an error.
        if ((numDevices == 0) != (deviceList == nullptr))
            return CL_INVALID_VALUE;
        if (m_program->GetDevicePrograms().empty())
            return CL_INVALID_DEVICE;
        if (deviceList == nullptr)
        {
            // Without a list the request covers every device program the program has, in the
            // program's own order.
            for (const auto& program : m_program->GetDevicePrograms())
                devicePrograms.push_back(program.get());
            return CL_SUCCESS;
        }
        for (cl_uint i = 0; i < numDevices; ++i)
        {
            DeviceProgram* program = m_program->GetDeviceProgram(deviceList[i]);
            if (program == nullptr)
                return CL_INVALID_DEVICE;
            // A device listed twice is built once.
            if (std::find(devicePrograms.begin(), devicePrograms.end(), program) ==
                devicePrograms.end())
                devicePrograms.push_back(program);
        }
        return CL_SUCCESS;
    }

    /// Acquires the device program for this request; false when another
    /// request holds it. A device program acquired already is not taken
    /// twice.
    bool Acquire(DeviceProgram* program)
    {
        // A link asks twice for the same device program when one input program is listed twice.
        // The second ask succeeds here, and the single entry in the list means a single Unacquire
        // later.
        if (std::find(acquired.begin(), acquired.end(), program) != acquired.end())
            return true;
        if (!program->Acquire())
            return false;
        acquired.push_back(program);
        return true;
    }

    /// Gives back what was acquired, unless the post-build task took it over.
    void ReleaseAcquired()
    {
        for (DeviceProgram* program : acquired)
            program->Unacquire();
        // Emptying the list keeps a second call, such as the destructor's, from giving anything
        // back twice.
        acquired.clear();
    }

    /// The acquisitions move to the post-build task.
    std::vector<DeviceProgram*> HandOverAcquired()
    {
        std::vector<DeviceProgram*> handedOver;
        // The swap leaves this request with an empty list, so its destructor no longer touches the
        // device programs, which the running tasks may still need held.
        handedOver.swap(acquired);
        return handedOver;
    }

    /// Step F: each device program's front end (link and build skip device
    /// programs with a device's own binary) checks the options. 0, or the
    /// request's error after every device program was logged and failed.
    cl_int CheckOptions(const ProgramService::FrontEndProvider& frontEnds,
                        const std::string& options)
    {
        // Sized to match devicePrograms, so one index serves both. Entries skipped below stay
        // empty, which the callers allow for: a custom binary gets a device build task but no
        // compile or link task, and only those two take a front end.
        frontEndList.assign(devicePrograms.size(), ConstSharedPtr<FrontEndCompiler>());
        // Room for the whole option text and its terminator: for "-foo" that is 4 + 1 = 5
        // characters.
        std::unique_ptr<char[]> unknown(new char[options.size() + 1]);
        for (size_t i = 0; i < devicePrograms.size(); ++i)
        {
            DeviceProgram* program = devicePrograms[i];
            if (m_kind != BuildRequestKind::Compile &&
                program->GetStateInternal() == DEVICE_PROGRAM_CUSTOM_BINARY)
                continue;
            frontEndList[i] = frontEnds(*program);
            // Nothing is logged and no state changes here; the caller returns the error and the
            // request's destructor gives back the acquisitions.
            if (!frontEndList[i])
                return m_kind == BuildRequestKind::Link ? CL_LINKER_NOT_AVAILABLE
                                                        : CL_COMPILER_NOT_AVAILABLE;
            // Emptied for each device, so that text from an earlier check cannot show up in this
            // one's log.
            unknown[0] = '\0';
            const bool recognized =
                m_kind == BuildRequestKind::Link
                    ? frontEndList[i]->CheckLinkOptions(options.c_str(), unknown.get(),
                                                        options.size() + 1)
                    : frontEndList[i]->CheckCompileOptions(options.c_str(), unknown.get(),
                                                           options.size() + 1);
            if (recognized)
                continue;
            // Ends the text at the last character of the buffer, whatever the front end wrote
            // before it.
            unknown[options.size()] = '\0';
            const bool link = m_kind == BuildRequestKind::Link;
            // One refusal fails the whole request. If the second of three devices rejects an
            // option, all three are logged and marked as failed, and the third is never asked.
            for (DeviceProgram* failed : devicePrograms)
            {
                failed->SetBuildLogInternal(link ? "Linking failed\n" : "Compilation failed\n");
                failed->SetBuildLogInternal(link ? "Unrecognized link options: "
                                                 : "Unrecognized build options: ");
                failed->SetBuildLogInternal(unknown.get());
                failed->SetBuildLogInternal("\n");
                failed->SetStateInternal(link ? DEVICE_PROGRAM_LINK_FAILED
                                              : DEVICE_PROGRAM_COMPILE_FAILED);
            }
            switch (m_kind)
            {
            case BuildRequestKind::Compile:
                return CL_INVALID_COMPILER_OPTIONS;
            case BuildRequestKind::Link:
                return CL_INVALID_LINKER_OPTIONS;
            case BuildRequestKind::Build:
                return CL_INVALID_BUILD_OPTIONS;
            }
        }
        return CL_SUCCESS;
    }

    /// Sets the program's SPIR flag when the options ask for SPIR input.
    void DetectSpir(const std::string& options)
    {
        // A plain substring test with exactly one space, so "-cl-std=CL1.2 -x spir" sets the flag.
        // Options without the text leave the flag as it was.
        if (options.find("-x spir") != std::string::npos)
            m_program->SetSpirFlag(true);
    }

    /// The opening of a compile or a build: preparation, every device program
    /// held, the options checked, the SPIR flag. 0 or the request's error.
    cl_int PrepareWhole(cl_uint numDevices, const cl_device_id* deviceList,
                        const ProgramService::FrontEndProvider& frontEnds,
                        const std::string& options)
    {
        cl_int result = Prepare(numDevices, deviceList);
        if (result != CL_SUCCESS)
            return result;
        // The device programs are held before CheckOptions, which may write to them. If one is
        // refused, those acquired before it are given back by the request's destructor.
        for (DeviceProgram* deviceProgram : devicePrograms)
            if (!Acquire(deviceProgram))
                return CL_INVALID_OPERATION;
        result = CheckOptions(frontEnds, options);
        if (result != CL_SUCCESS)
            return result;
        DetectSpir(options);
        return CL_SUCCESS;
    }

    /// Step L: the post-build task waits for every `last` task, the first task
    /// of each chain is launched, and the outcome is judged.
    cl_int LaunchAndJudge(const SharedPtr<PostBuildTask>& post,
                          const std::vector<SharedPtr<BuildTask>>& last,
                          const std::vector<SharedPtr<BuildTask>>& first, bool withCallback,
                          cl_int failure)
    {
        // Tells whether any chain exists. The post-build task needs a launch of its own only when
        // it waits for nothing.
        bool dependent = false;
        for (const SharedPtr<BuildTask>& task : last)
        {
            // An empty slot stands for a device program that this request leaves without a task.
            if (!task)
                continue;
            // All dependencies are set up before the first launch below; a task launched earlier
            // could finish before the post-build task was waiting for it.
            post->AddDependentOn(SharedPtr<OclEvent>(task.GetPtr()));
            dependent = true;
        }
        // Only the head of each chain is launched here; the tasks behind it are tied to it by
        // their dependencies.
        for (const SharedPtr<BuildTask>& task : first)
            if (task)
                task->Launch();
        // With no work on any device the post-build task still runs, since it is what settles the
        // request and holds the acquisitions.
        if (!dependent)
            post->Launch();
        // Every task has run by now; the wait only reads the completion.
        post->Wait();
        if (!post->HasRun())
        {
            // A chain could not be launched, or was cancelled: nothing settled
            // the device programs and no callback ran.
            post->Abandon();
            m_program->SetContextDevicesToProgramMappingInternal();
            // Only CL_OUT_OF_RESOURCES is passed on as it is; any other cause becomes the
            // request's general failure code, for instance CL_BUILD_PROGRAM_FAILURE.
            return post->GetReturnCode() == CL_OUT_OF_RESOURCES ? CL_OUT_OF_RESOURCES : failure;
        }
        // With a callback the return value says only that the request ran: a compile error on a
        // device still gives CL_SUCCESS here.
        if (withCallback)
            return CL_SUCCESS;
        return post->GetReturnCode() == CL_SUCCESS ? CL_SUCCESS : failure;
    }

    // The device programs the request is for, each once. The position in this list is also the
    // index into frontEndList and into the callers' task vectors.
    std::vector<DeviceProgram*> devicePrograms;
    llvm::SmallVector<ConstSharedPtr<FrontEndCompiler>, 3> frontEndList;
    // What this request holds at the moment. For a link this can include device programs of the
    // inputs, which are not in devicePrograms.
    std::vector<DeviceProgram*> acquired;

private:
    // Shares ownership so that the program, and with it the raw pointers in devicePrograms, lasts
    // until the destructor has given everything back.
    SharedPtr<Program> m_program;
    BuildRequestKind m_kind;
};

} // namespace

// An empty provider is replaced by DeviceFrontEnd, so m_frontEnds can be called without a test.
// The context is kept by reference and must outlive the service.
ProgramService::ProgramService(Context& context, BuildTaskLauncher launcher,
                               FrontEndProvider frontEnds)
    : m_context(context), m_launcher(launcher),
      m_frontEnds(frontEnds ? std::move(frontEnds) : FrontEndProvider(DeviceFrontEnd))
{
}

// The front end is looked up on the root device, so a sub-device uses its root's. An empty result
// makes the option check report a compiler or linker that is not available.
ConstSharedPtr<FrontEndCompiler> ProgramService::DeviceFrontEnd(const DeviceProgram& deviceProgram)
{
    const SharedPtr<FissionableDevice>& device = deviceProgram.GetDevice();
    if (!device)
        return ConstSharedPtr<FrontEndCompiler>();
    SharedPtr<Device> root = device->GetRootDevice();
    if (!root)
        return ConstSharedPtr<FrontEndCompiler>();
    return ConstSharedPtr<FrontEndCompiler>(root->GetFrontEndCompiler());
}

// Works in two passes: the first decides which device programs need compiling and the second
// creates their tasks. The headers are checked in between, so a bad header is reported before any
// log or state has changed.
cl_int ProgramService::CompileProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                                      const cl_device_id* deviceList, cl_uint numInputHeaders,
                                      SharedPtr<Program>* headers,
                                      const char** headerIncludeNames, const char* options,
                                      ProgramNotifyFn notify, void* userData)
{
    Request request(program, BuildRequestKind::Compile);
    const std::string optionText = OptionsOf(options);
    cl_int result = request.PrepareWhole(numDevices, deviceList, m_frontEnds, optionText);
    if (result != CL_SUCCESS)
        return result;

    const size_t count = request.devicePrograms.size();
    std::vector<bool> needsCompile(count, false);
    bool anyCompile = false;
    for (size_t i = 0; i < count; ++i)
    {
        const DeviceProgram& deviceProgram = *request.devicePrograms[i];
        switch (deviceProgram.GetStateInternal())
        {
        case DEVICE_PROGRAM_SOURCE:
        case DEVICE_PROGRAM_LOADED_IR:
        case DEVICE_PROGRAM_SPIRV:
        case DEVICE_PROGRAM_BUILT:
        case DEVICE_PROGRAM_BUILD_FAILED:
        case DEVICE_PROGRAM_COMPILE_FAILED:
        case DEVICE_PROGRAM_LINK_FAILED:
            needsCompile[i] = true;
            break;
        // A compiled device program is compiled again only for other options: after "-DA=1", a
        // request with "-DA=1" makes no task and one with "-DA=2" does.
        case DEVICE_PROGRAM_COMPILED:
            needsCompile[i] = OptionsDiffer(deviceProgram, optionText);
            break;
        // Remaining states, such as linked or custom binary, are no error; the device program
        // simply gets no compile task.
        default:
            break;
        }
        anyCompile = anyCompile || needsCompile[i];
    }

    std::vector<const char*> headerSources;
    std::vector<std::string> includeNames;
    std::vector<const char*> includeNamePointers;
    // Headers are looked at only when something will be compiled, so an unusable header does not
    // fail a request that has no compiling to do.
    if (anyCompile && numInputHeaders > 0 && headers != nullptr)
    {
        for (cl_uint i = 0; i < numInputHeaders; ++i)
        {
            const char* source = headers[i] ? headers[i]->GetSourceInternal() : nullptr;
            if (source == nullptr)
                return CL_INVALID_OPERATION;
            headerSources.push_back(source);
            includeNames.emplace_back(headerIncludeNames && headerIncludeNames[i]
                                          ? headerIncludeNames[i]
                                          : "");
        }
        // The pointers are taken in a second loop, once includeNames has stopped growing. Growth
        // moves the strings and would leave earlier c_str() pointers dangling.
        for (const std::string& name : includeNames)
            includeNamePointers.push_back(name.c_str());
        // The closing null is not part of the count: two headers give three pointers here and a
        // headerCount of 2.
        includeNamePointers.push_back(nullptr);
    }
    const cl_uint headerCount = static_cast<cl_uint>(headerSources.size());

    SharedPtr<Context> context(&m_context);
    // One slot per device program; those that need no compile stay empty and are passed over by
    // LaunchAndJudge.
    std::vector<SharedPtr<BuildTask>> compileTasks(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (!needsCompile[i])
            continue;
        DeviceProgram* deviceProgram = request.devicePrograms[i];
        // The log tells of the latest compile.
        deviceProgram->ClearBuildLogInternal();
        deviceProgram->SetStateInternal(DEVICE_PROGRAM_COMPILING);
        compileTasks[i] = new CompileTask(context, program, request.frontEndList[i], deviceProgram,
                                          headerCount, headerSources.data(),
                                          includeNamePointers.data(), optionText.c_str(),
                                          m_launcher);
    }
    // From here on the post-build task has the acquisitions, and the request only launches, waits
    // and judges.
    SharedPtr<PostBuildTask> post(new PostBuildTask(
        context, program, BuildRequestKind::Compile, request.devicePrograms,
        request.HandOverAcquired(), numInputHeaders, headers, 0, nullptr, notify, userData,
        m_launcher));
    // Each chain is a single task, so the same vector serves as the last and as the first tasks.
    return request.LaunchAndJudge(post, compileTasks, compileTasks, notify != nullptr,
                                  CL_COMPILE_PROGRAM_FAILURE);
}

// Unlike compile and build, a link does not use PrepareWhole: it must first find out which devices
// have usable inputs, and it holds only those device programs together with the inputs' ones.
cl_int ProgramService::LinkProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                                   const cl_device_id* deviceList, cl_uint numInputPrograms,
                                   SharedPtr<Program>* inputs, const char* options,
                                   ProgramNotifyFn notify, void* userData)
{
    Request request(program, BuildRequestKind::Link);
    cl_int result = request.Prepare(numDevices, deviceList);
    if (result != CL_SUCCESS)
        return result;

    const size_t count = request.devicePrograms.size();
    llvm::SmallVector<char, 40> selected(count, 0);
    // Selects the devices to link for. With no inputs the loop does not run, nothing is selected
    // and only the post-build task is launched.
    for (size_t j = 0; j < count && numInputPrograms > 0 && inputs != nullptr; ++j)
    {
        const cl_device_id device = request.devicePrograms[j]->GetDeviceHandle();
        cl_uint compiled = 0;
        for (cl_uint i = 0; i < numInputPrograms; ++i)
        {
            const cl_program_binary_type type = inputs[i]->GetBinaryTypeInternal(device);
            if (type == CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT ||
                type == CL_PROGRAM_BINARY_TYPE_LIBRARY ||
                type == CL_PROGRAM_BINARY_TYPE_INTERMEDIATE)
                ++compiled;
        }
        if (compiled == 0)
            break;
        // For a selected device every input must have something to link. With three inputs, three
        // usable ones select the device, while two usable ones fail the whole request.
        if (compiled != numInputPrograms)
            return CL_INVALID_OPERATION;
        selected[j] = 1;
    }

    // The link holds the device programs it writes and those of its inputs
    // that it reads, so no other request changes them meanwhile.
    for (size_t j = 0; j < count; ++j)
    {
        if (!selected[j])
            continue;
        if (!request.Acquire(request.devicePrograms[j]))
            return CL_INVALID_OPERATION;
        const cl_device_id device = request.devicePrograms[j]->GetDeviceHandle();
        for (cl_uint i = 0; i < numInputPrograms; ++i)
        {
            DeviceProgram* input = inputs[i]->GetDeviceProgram(device);
            // An input without a device program for this device has nothing to hold and is passed
            // over.
            if (input != nullptr && !request.Acquire(input))
                return CL_INVALID_OPERATION;
        }
    }
    const std::string optionText = OptionsOf(options);
    // Comes after the acquisitions because a refused option is written to the logs and states of
    // the device programs.
    result = request.CheckOptions(m_frontEnds, optionText);
    if (result != CL_SUCCESS)
        return result;

    SharedPtr<Context> context(&m_context);
    std::vector<SharedPtr<BuildTask>> linkTasks(count);
    std::vector<SharedPtr<BuildTask>> deviceBuildTasks(count);
    std::vector<SharedPtr<BuildTask>> firstTasks(count);
    for (size_t j = 0; j < count; ++j)
    {
        if (!selected[j])
            continue;
        DeviceProgram* deviceProgram = request.devicePrograms[j];
        // The state picks the chain: an unset one gets a link followed by a device build, a linked
        // one or a custom binary only the device build, and any other is left as it is.
        const EDeviceProgramState state = deviceProgram->GetStateInternal();
        if (state == DEVICE_PROGRAM_STATE_NOT_SET)
        {
            deviceProgram->SetStateInternal(DEVICE_PROGRAM_LINKING);
            linkTasks[j] = new LinkTask(context, program, request.frontEndList[j], deviceProgram,
                                        inputs, numInputPrograms, optionText.c_str(), m_launcher);
        }
        else if (state != DEVICE_PROGRAM_LINKED && state != DEVICE_PROGRAM_CUSTOM_BINARY)
        {
            continue;
        }
        deviceProgram->SetStateInternal(DEVICE_PROGRAM_BUILDING);
        deviceBuildTasks[j] =
            new DeviceBuildTask(context, program, deviceProgram, optionText.c_str(), m_launcher);
        // Makes the device build wait for the link, whose result it works on. Without a link task
        // it is the head of its chain.
        if (linkTasks[j])
            deviceBuildTasks[j]->AddDependentOn(SharedPtr<OclEvent>(linkTasks[j].GetPtr()));
        // The log is cleared before anything is launched, so messages from the new tasks are not
        // lost.
        deviceProgram->ClearBuildLogInternal();
        deviceProgram->SetBuildOptionsInternal(options);
        firstTasks[j] = linkTasks[j] ? linkTasks[j] : deviceBuildTasks[j];
    }
    SharedPtr<PostBuildTask> post(new PostBuildTask(
        context, program, BuildRequestKind::Link, request.devicePrograms,
        request.HandOverAcquired(), 0, nullptr, numInputPrograms, inputs, notify, userData,
        m_launcher));
    // The post-build task waits for the device builds only; each of them already waits for its own
    // link.
    return request.LaunchAndJudge(post, deviceBuildTasks, firstTasks, notify != nullptr,
                                  CL_LINK_PROGRAM_FAILURE);
}

// Gives each device program the part of the chain compile, link, device build that its state still
// calls for. Source input gets all three tasks, a compiled program the last two and a linked one
// only the device build.
cl_int ProgramService::BuildProgram(SharedPtr<Program>& program, cl_uint numDevices,
                                    const cl_device_id* deviceList, const char* options,
                                    ProgramNotifyFn notify, void* userData)
{
    Request request(program, BuildRequestKind::Build);
    const std::string optionText = OptionsOf(options);
    cl_int result = request.PrepareWhole(numDevices, deviceList, m_frontEnds, optionText);
    if (result != CL_SUCCESS)
        return result;

    // Decides whether a built or failed program can start over from its source.
    const bool hasSource = program->GetSourceInternal() != nullptr;
    SharedPtr<Context> context(&m_context);
    const size_t count = request.devicePrograms.size();
    std::vector<SharedPtr<BuildTask>> deviceBuildTasks(count);
    std::vector<SharedPtr<BuildTask>> firstTasks(count);
    for (size_t i = 0; i < count; ++i)
    {
        DeviceProgram* deviceProgram = request.devicePrograms[i];
        // Where a device program enters the chain. OptionsOnly records the new options without a
        // task, and None changes nothing.
        enum class Start
        {
            None,
            Compile,
            Link,
            DeviceBuild,
            OptionsOnly,
        };
        Start start = Start::None;
        // Read before the states are changed below; it tells what a device program without source
        // still holds after a failure.
        const cl_program_binary_type binaryType = deviceProgram->GetBinaryTypeInternal();
        switch (deviceProgram->GetStateInternal())
        {
        case DEVICE_PROGRAM_BUILT:
            // Building again with the same options is no work: the device program gets no task,
            // keeps its state and log, and the request can still succeed.
            if (!OptionsDiffer(*deviceProgram, optionText))
                break;
            program->ClearFinalizedFlag();
            start = hasSource ? Start::Compile : Start::OptionsOnly;
            break;
        case DEVICE_PROGRAM_BUILD_FAILED:
            start = hasSource ? Start::Compile : Start::OptionsOnly;
            break;
        case DEVICE_PROGRAM_COMPILE_FAILED:
        case DEVICE_PROGRAM_LINK_FAILED:
            // A failed program builds again from what it holds.
            if (hasSource || binaryType == CL_PROGRAM_BINARY_TYPE_INTERMEDIATE)
                start = Start::Compile;
            else if (binaryType == CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT ||
                     binaryType == CL_PROGRAM_BINARY_TYPE_LIBRARY)
                start = Start::Link;
            else
                start = Start::OptionsOnly;
            break;
        case DEVICE_PROGRAM_SOURCE:
        case DEVICE_PROGRAM_LOADED_IR:
        case DEVICE_PROGRAM_SPIRV:
            start = Start::Compile;
            break;
        case DEVICE_PROGRAM_COMPILED:
            start = Start::Link;
            break;
        case DEVICE_PROGRAM_LINKED:
        case DEVICE_PROGRAM_CUSTOM_BINARY:
            start = Start::DeviceBuild;
            break;
        default:
            break;
        }
        if (start == Start::None)
            continue;
        if (start == Start::OptionsOnly)
        {
            deviceProgram->SetBuildOptionsInternal(options);
            continue;
        }

        SharedPtr<BuildTask> compileTask;
        SharedPtr<BuildTask> linkTask;
        if (start == Start::Compile)
        {
            deviceProgram->SetStateInternal(DEVICE_PROGRAM_COMPILING);
            compileTask = new CompileTask(context, program, request.frontEndList[i], deviceProgram,
                                          0, nullptr, nullptr, optionText.c_str(), m_launcher);
        }
        // A compile is always followed by a link, so both starting points create a link task; only
        // the compile start has something for it to wait on.
        if (start == Start::Compile || start == Start::Link)
        {
            deviceProgram->SetStateInternal(DEVICE_PROGRAM_LINKING);
            // No input programs are passed, in contrast to LinkProgram: a build links what the
            // device program itself holds.
            linkTask = new LinkTask(context, program, request.frontEndList[i], deviceProgram,
                                    nullptr, 0, optionText.c_str(), m_launcher);
            if (compileTask)
                linkTask->AddDependentOn(SharedPtr<OclEvent>(compileTask.GetPtr()));
        }
        deviceProgram->SetStateInternal(DEVICE_PROGRAM_BUILDING);
        deviceBuildTasks[i] =
            new DeviceBuildTask(context, program, deviceProgram, optionText.c_str(), m_launcher);
        if (linkTask)
            deviceBuildTasks[i]->AddDependentOn(SharedPtr<OclEvent>(linkTask.GetPtr()));
        deviceProgram->ClearBuildLogInternal();
        deviceProgram->SetBuildOptionsInternal(options);
        // The earliest task that exists is the head of the chain: the compile, or else the link,
        // or else the device build.
        firstTasks[i] = compileTask ? compileTask : linkTask ? linkTask : deviceBuildTasks[i];
    }
    SharedPtr<PostBuildTask> post(new PostBuildTask(
        context, program, BuildRequestKind::Build, request.devicePrograms,
        request.HandOverAcquired(), 0, nullptr, 0, nullptr, notify, userData, m_launcher));
    return request.LaunchAndJudge(post, deviceBuildTasks, firstTasks, notify != nullptr,
                                  CL_BUILD_PROGRAM_FAILURE);
}

// Applies to programs made from IL only and creates no task. The descriptors are read on the first
// call and kept in the program, so later calls go straight to AddSpecConst.
cl_int ProgramService::SetSpecializationConstant(const SharedPtr<Program>& program,
                                                 cl_uint specId, size_t specSize,
                                                 const void* specValue)
{
    auto* il = dynamic_cast<ProgramWithIL*>(program.GetPtr());
    if (il == nullptr)
        return CL_INVALID_PROGRAM;
    if (!il->AreSpecConstDescriptorsLoaded())
    {
        if (il->GetDevicePrograms().empty())
            return CL_INVALID_PROGRAM;
        // Only the first device program's front end is asked, as the IL and the descriptors kept
        // for it belong to the program as a whole. The empty check above makes front() valid.
        ConstSharedPtr<FrontEndCompiler> frontEnd = m_frontEnds(*il->GetDevicePrograms().front());
        if (!frontEnd)
            return CL_COMPILER_NOT_AVAILABLE;
        std::vector<std::pair<uint32_t, uint32_t>> descriptors;
        frontEnd->GetSpecConstInfo(il->GetSourceInternal(), il->GetSize(), descriptors);
        il->SetSpecConstDescriptors(std::move(descriptors));
    }
    return il->AddSpecConst(specId, specSize, specValue);
}

} // namespace Zemyx::OpenCL::Framework
