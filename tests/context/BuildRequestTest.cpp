/*
 * Drives a module's build, compile, link and specialization calls against a recording build
 * service, checking which calls are refused up front and what reaches the service for the rest. A
 * test sets the code the service will answer with, makes the call, then takes the recorded
 * requests out of the log. Taking them empties the log, so one loop pass does not see the requests
 * of the pass before. An empty log after a call is the proof that the module refused it by itself.
 */
#include "ProgramContextSupport.h"

#include "ClErrorCodes.h"

using namespace ProgramContextTests;

namespace
{

// Does nothing when called; the tests compare its address to see that the callback pointer reaches
// the service as given.
void CL_CALLBACK Notify(cl_program, void*) {}

/// Two contexts of a recording module over the CPU device, each with a
/// source program; the second context's program is the foreign one.
struct BuildRequestTest : ::testing::Test
{
    cl_program MakeProgram(cl_context context) { return SourceProgram(recording.module, context); }
    // Sums two maps: the module's programs that belong to this context, and the context's own
    // programs. A registered program therefore counts twice, which is why a successful link raises
    // the result by 2 and not by 1.
    size_t ProgramsOf(NotifyingContext& context)
    {
        return CountOf(module.GetProgramsMap(), context.handle) +
               context.context->GetProgramsMap().Count();
    }

    // Must stay the first member. Members are initialized in declaration order, and the module
    // reference, both contexts and the programs below are built from it; it is also destroyed
    // after them.
    RecordingModule recording;
    ContextModule& module = recording.module;
    NotifyingContext context{module};
    NotifyingContext other{module};
    cl_program program = MakeProgram(context.handle);
    cl_program header = MakeProgram(context.handle);
    cl_program foreign = MakeProgram(other.handle);
    // Its address serves twice: as user data in the calls, and as a non-null pointer that belongs
    // to no program.
    int local = 0;
    cl_program bogus = reinterpret_cast<cl_program>(&local);
};

// The cases with a wrong count, list or user data pass a bogus target and still expect
// CL_INVALID_VALUE, so these checks must run before the program lookup. The same bogus target with
// well-formed arguments gives CL_INVALID_PROGRAM.
TEST_F(BuildRequestTest, CompileChecksHeadersBeforeTheProgram)
{
    const char* names[] = {"a.h", "b.h"};
    // The program being compiled is also listed among its own headers, which the module is
    // expected to accept.
    cl_program headers[] = {header, program};
    cl_program withForeign[] = {header, foreign};
    // Releasing the one reference leaves a handle that was valid a moment ago. It is used below
    // both as the target and as a header.
    cl_program released = MakeProgram(context.handle);
    ASSERT_EQ(CL_SUCCESS, module.ReleaseProgram(released));
    cl_program withReleased[] = {released, header};

    struct Case
    {
        const char* name;
        cl_program target;
        cl_uint count;
        const cl_program* headers;
        const char** names;
        void* userData;
        cl_int expected;
    };
    const Case cases[] = {
        {"count 0 with names", bogus, 0, nullptr, names, nullptr, CL_INVALID_VALUE},
        {"count 0 with headers", bogus, 0, headers, nullptr, nullptr, CL_INVALID_VALUE},
        {"headers without names", bogus, 2, headers, nullptr, nullptr, CL_INVALID_VALUE},
        {"names without headers", bogus, 2, nullptr, names, nullptr, CL_INVALID_VALUE},
        {"user data without callback", bogus, 0, nullptr, nullptr, &local, CL_INVALID_VALUE},
        {"no program", bogus, 0, nullptr, nullptr, nullptr, CL_INVALID_PROGRAM},
        {"released program", released, 0, nullptr, nullptr, nullptr, CL_INVALID_PROGRAM},
        {"a header of another context", program, 2, withForeign, names, nullptr,
         CL_INVALID_PROGRAM},
        {"a released header", program, 2, withReleased, names, nullptr, CL_INVALID_PROGRAM},
        {"a header that is no program", program, 1, &bogus, names, nullptr, CL_INVALID_PROGRAM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, module.CompileProgram(c.target, 0, nullptr, "-w", c.count, c.headers,
                                                    c.names, nullptr, c.userData));
        // Shows that the refusal came before the service was asked, and leaves the log empty for
        // the next case.
        EXPECT_TRUE(recording.log.Take().empty());
    }

    // Everything handed to the service as the application gave it, the
    // headers resolved in order.
    cl_device_id device = CpuDevice()->GetHandle();
    const char* options = "-cl-std=CL3.0";
    // A failure code is used here because a plain CL_SUCCESS could also come from a module that
    // ignored the service's answer.
    recording.log.answer = CL_COMPILE_PROGRAM_FAILURE;
    EXPECT_EQ(CL_COMPILE_PROGRAM_FAILURE, module.CompileProgram(program, 1, &device, options, 2,
                                                                headers, names, Notify, &local));
    const std::vector<BuildRequest> requests = recording.log.Take();
    ASSERT_EQ(1u, requests.size());
    const BuildRequest& request = requests[0];
    EXPECT_EQ("compile", request.operation);
    EXPECT_EQ(program, request.program);
    EXPECT_EQ(1u, request.numDevices);
    // Compares the address of the list and not its contents, so a module that handed on a copy
    // would fail here. The include names and the options below are compared by address as well.
    EXPECT_EQ(&device, request.deviceList);
    EXPECT_EQ((std::vector<cl_program>{header, program}), request.programs);
    EXPECT_EQ(names, request.includeNames);
    EXPECT_EQ(options, request.options);
    EXPECT_EQ(Notify, request.notify);
    EXPECT_EQ(&local, request.userData);
}

// The module must neither translate nor replace a service answer. The list goes through all three
// calls, so codes that do not fit an operation are covered too, such as CL_BUILD_PROGRAM_FAILURE
// coming back from a compile.
TEST_F(BuildRequestTest, ServiceAnswersPassUnchanged)
{
    const cl_int answers[] = {CL_SUCCESS,
                              CL_INVALID_OPERATION,
                              CL_INVALID_BUILD_OPTIONS,
                              CL_INVALID_COMPILER_OPTIONS,
                              CL_BUILD_PROGRAM_FAILURE,
                              CL_COMPILE_PROGRAM_FAILURE,
                              CL_INVALID_DEVICE,
                              CL_OUT_OF_HOST_MEMORY,
                              CL_ERR_KEY_NOT_FOUND};
    for (cl_int answer : answers)
    {
        SCOPED_TRACE(answer);
        recording.log.answer = answer;
        EXPECT_EQ(answer, module.BuildProgram(program, 0, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(answer, module.CompileProgram(program, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                                nullptr, nullptr));
        const cl_uint value = 7;
        EXPECT_EQ(answer,
                  module.clSetProgramSpecializationConstant(program, 3, sizeof(value), &value));
        // The three calls above are recorded in call order, so index 0 is the build, 1 the compile
        // and 2 the specialization.
        const std::vector<BuildRequest> requests = recording.log.Take();
        ASSERT_EQ(3u, requests.size());
        EXPECT_EQ("build", requests[0].operation);
        EXPECT_EQ(nullptr, requests[0].options);
        EXPECT_EQ("compile", requests[1].operation);
        // A null header list with count 0 arrives as an empty vector.
        EXPECT_TRUE(requests[1].programs.empty());
        EXPECT_EQ("spec", requests[2].operation);
        EXPECT_EQ(3u, requests[2].specId);
        EXPECT_EQ(sizeof(value), requests[2].specSize);
        EXPECT_EQ(&value, requests[2].specValue);
    }
    // Failed answers from the service must not set off the context's error callback either.
    EXPECT_TRUE(context.notifications.Take().empty());
}

TEST_F(BuildRequestTest, BuildAndSpecializationChecksComeBeforeTheLookup)
{
    // User data without a callback gives the same error for a bogus and for a valid program, so
    // the result does not depend on the lookup. Once the user data is gone, the bogus handle is
    // what fails.
    EXPECT_EQ(CL_INVALID_VALUE, module.BuildProgram(bogus, 0, nullptr, nullptr, nullptr, &local));
    EXPECT_EQ(CL_INVALID_VALUE, module.BuildProgram(program, 0, nullptr, nullptr, nullptr, &local));
    EXPECT_EQ(CL_INVALID_PROGRAM,
              module.BuildProgram(bogus, 0, nullptr, nullptr, nullptr, nullptr));
    const cl_uint value = 1;
    EXPECT_EQ(CL_INVALID_PROGRAM,
              module.clSetProgramSpecializationConstant(bogus, 1, sizeof(value), &value));
    EXPECT_TRUE(recording.log.Take().empty());

    cl_device_id device = CpuDevice()->GetHandle();
    // The accepted counterpart: user data together with a callback passes, and one request
    // arrives.
    EXPECT_EQ(CL_SUCCESS, module.BuildProgram(program, 1, &device, "-w", Notify, &local));
    const std::vector<BuildRequest> requests = recording.log.Take();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(program, requests[0].program);
    EXPECT_EQ(&device, requests[0].deviceList);
    EXPECT_STREQ("-w", requests[0].options);
    EXPECT_EQ(&local, requests[0].userData);
}

TEST_F(BuildRequestTest, LinkChecksInOrderAndLeavesNothingWhenItNeverBegan)
{
    cl_program inputs[] = {program, header};
    cl_program withForeign[] = {program, foreign};
    cl_device_id cpu = CpuDevice()->GetHandle();
    // Hides the fixture's member of the same name for the rest of this test. Its address stands in
    // for a device and a context that were not created by the module.
    int other = 0;
    cl_device_id unknownDevice = reinterpret_cast<cl_device_id>(&other);
    cl_context bogusContext = reinterpret_cast<cl_context>(&other);

    struct Case
    {
        const char* name;
        cl_context context;
        cl_uint numDevices;
        const cl_device_id* devices;
        cl_uint numInputs;
        const cl_program* inputs;
        void* userData;
        // Cases refused before the service leave this at 0, since it is not read for them.
        cl_int answer; // the build service's
        cl_int expected;
        // Kept apart from reachesService because the two differ: refused options reach the service
        // but must leave no program behind, while a link that fails in its tasks returns both a
        // program and an error.
        bool returnsProgram;
        bool reachesService;
    };
    // The first five cases use the bogus context and still expect CL_INVALID_VALUE, so argument
    // checks come before the context lookup. The sixth has well-formed arguments and falls through
    // to CL_INVALID_CONTEXT.
    const Case cases[] = {
        {"user data without callback", bogusContext, 0, nullptr, 2, inputs, &local, 0,
         CL_INVALID_VALUE, false, false},
        {"no inputs", bogusContext, 0, nullptr, 0, inputs, nullptr, 0, CL_INVALID_VALUE, false,
         false},
        {"null inputs", bogusContext, 0, nullptr, 2, nullptr, nullptr, 0, CL_INVALID_VALUE, false,
         false},
        {"device count without list", bogusContext, 1, nullptr, 2, inputs, nullptr, 0,
         CL_INVALID_VALUE, false, false},
        {"device list without count", bogusContext, 0, &cpu, 2, inputs, nullptr, 0,
         CL_INVALID_VALUE, false, false},
        {"no context", bogusContext, 0, nullptr, 2, inputs, nullptr, 0, CL_INVALID_CONTEXT, false,
         false},
        {"a device of no context", context.handle, 1, &unknownDevice, 2, inputs, nullptr, 0,
         CL_INVALID_DEVICE, false, false},
        {"an input of another context", context.handle, 0, nullptr, 2, withForeign, nullptr, 0,
         CL_INVALID_PROGRAM, false, false},
        {"linked", context.handle, 1, &cpu, 2, inputs, nullptr, CL_SUCCESS, CL_SUCCESS, true, true},
        {"link failed in its tasks", context.handle, 0, nullptr, 2, inputs, nullptr,
         CL_LINK_PROGRAM_FAILURE, CL_LINK_PROGRAM_FAILURE, true, true},
        {"options refused", context.handle, 0, nullptr, 2, inputs, nullptr,
         CL_INVALID_LINKER_OPTIONS, CL_INVALID_LINKER_OPTIONS, false, true},
        {"inputs not all compiled", context.handle, 0, nullptr, 2, inputs, nullptr,
         CL_INVALID_OPERATION, CL_INVALID_OPERATION, false, true},
        {"out of memory", context.handle, 0, nullptr, 2, inputs, nullptr, CL_OUT_OF_HOST_MEMORY,
         CL_OUT_OF_HOST_MEMORY, false, true},
        {"framework code", context.handle, 0, nullptr, 2, inputs, nullptr, CL_ERR_FAILURE,
         CL_ERR_FAILURE, false, true},
    };
    // The baseline that each case must return to; a program left behind by a failed link would
    // show up as a higher count.
    const size_t programsBefore = ProgramsOf(context);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        recording.log.answer = c.answer;
        // OpenCL codes are zero or negative, so a 1 that is still here afterwards means the call
        // did not write its error.
        cl_int error = 1;
        cl_program linked = module.LinkProgram(c.context, c.numDevices, c.devices, "-x",
                                               c.numInputs, c.inputs, nullptr, c.userData, &error);
        EXPECT_EQ(c.expected, error);
        const std::vector<BuildRequest> requests = recording.log.Take();
        EXPECT_EQ(c.reachesService ? 1u : 0u, requests.size());
        if (!c.returnsProgram)
        {
            EXPECT_EQ(nullptr, linked);
            EXPECT_EQ(programsBefore, ProgramsOf(context));
            continue;
        }
        ASSERT_NE(nullptr, linked);
        ASSERT_EQ(1u, requests.size());
        // The program named in the request is the new one that the caller gets back, while the
        // inputs travel in the programs list.
        EXPECT_EQ(linked, requests[0].program);
        EXPECT_EQ(c.numDevices, requests[0].numDevices);
        EXPECT_EQ(c.devices, requests[0].deviceList);
        EXPECT_EQ((std::vector<cl_program>{program, header}), requests[0].programs);
        // The linked program is registered once in the module's map and once in its context's.
        EXPECT_EQ(programsBefore + 2, ProgramsOf(context));
        // Released inside the loop so that the baseline also holds for the next case.
        EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(linked));
        EXPECT_EQ(programsBefore, ProgramsOf(context));
    }
    // The error pointer may be null even when the link is refused, here for having no inputs.
    EXPECT_EQ(nullptr, module.LinkProgram(context.handle, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                          nullptr, nullptr));
    EXPECT_TRUE(context.notifications.Take().empty());
}

TEST_F(BuildRequestTest, LinkWithoutDevicesCoversEveryDeviceOfTheContext)
{
    SharedPtr<ForwardingDevice> first(new ForwardingDevice);
    SharedPtr<ForwardingDevice> second(new ForwardingDevice);
    cl_context twoDevices = recording.AddContext(
        {SharedPtr<FissionableDevice>(first), SharedPtr<FissionableDevice>(second)});
    ASSERT_NE(nullptr, twoDevices);
    cl_program input = MakeProgram(twoDevices);

    cl_int error = 1;
    cl_program linked =
        module.LinkProgram(twoDevices, 0, nullptr, nullptr, 1, &input, Notify, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // One slot more than the two devices expected, so a surplus entry would fit and be seen in the
    // returned size.
    cl_device_id devices[3] = {};
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS,
              module.GetProgramInfo(linked, CL_PROGRAM_DEVICES, sizeof(devices), devices, &size));
    EXPECT_EQ(2 * sizeof(cl_device_id), size);
    EXPECT_EQ(first->GetHandle(), devices[0]);
    EXPECT_EQ(second->GetHandle(), devices[1]);
    const std::vector<BuildRequest> requests = recording.log.Take();
    ASSERT_EQ(1u, requests.size());
    // The service still gets count 0 and a null list. That the link covers both devices shows in
    // the program's info, not in the request.
    EXPECT_EQ(0u, requests[0].numDevices);
    EXPECT_EQ(nullptr, requests[0].deviceList);
    EXPECT_EQ(Notify, requests[0].notify);

    // The second device is chosen on purpose: devices[0] still holds the first one from the
    // earlier query, so the comparison below passes only if the new query overwrites it.
    cl_device_id one = second->GetHandle();
    cl_program linkedForOne =
        module.LinkProgram(twoDevices, 1, &one, nullptr, 1, &input, nullptr, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(CL_SUCCESS, module.GetProgramInfo(linkedForOne, CL_PROGRAM_DEVICES, sizeof(devices),
                                                devices, &size));
    EXPECT_EQ(sizeof(cl_device_id), size);
    EXPECT_EQ(one, devices[0]);
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(linkedForOne));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(linked));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(input));
}

} // namespace
