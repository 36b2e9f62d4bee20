#include "ProgramContextSupport.h"

#include "ClErrorCodes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <thread>

using namespace ProgramContextTests;

namespace
{

/// A SPIR-V module header: magic, version 1.0, generator, bound, schema.
const std::vector<unsigned char>& SpirV()
{
    static const std::vector<unsigned char> bytes = []
    {
        const uint32_t words[] = {0x07230203, 0x00010000, 0, 1, 0};
        std::vector<unsigned char> out(sizeof(words));
        std::memcpy(out.data(), words, sizeof(words));
        return out;
    }();
    return bytes;
}

/// Bitcode the device takes, and well-formed bitcode its check refuses (no
/// target).
const std::string& AcceptedBitcode()
{
    static const std::string bitcode = Bitcode("target triple = \"x86_64-unknown-linux-gnu\"\n");
    return bitcode;
}
const std::string& RefusedBitcode()
{
    static const std::string bitcode = Bitcode("define void @f() {\n  ret void\n}\n");
    return bitcode;
}

/// A device of no context of the test: a framework device over the CPU agent
/// that the platform does not hold.
cl_device_id ForeignDevice()
{
    static SharedPtr<ForwardingDevice> device(new ForwardingDevice);
    return device->GetHandle();
}

size_t ProgramsOf(NotifyingContext& context)
{
    return CountOf(context.module.GetProgramsMap(), context.handle) +
           context.context->GetProgramsMap().Count();
}

TEST(ProgramThroughContextTest, CreationChecksArgumentsInOrder)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_context valid = context.handle;
    int local = 0;
    cl_context bogus = reinterpret_cast<cl_context>(&local);
    cl_device_id cpu = CpuDevice()->GetHandle();
    cl_device_id foreign = ForeignDevice();
    cl_device_id contextAsDevice = reinterpret_cast<cl_device_id>(valid);
    const char* source = "kernel void k() {}";
    const char* nullEntry[] = {source, nullptr};
    const unsigned char* bitcode = reinterpret_cast<const unsigned char*>(AcceptedBitcode().data());
    const size_t bitcodeLength = AcceptedBitcode().size();
    const unsigned char spirvShort[4] = {0x03, 0x02, 0x23, 0x07};

    using Create = std::function<cl_program(cl_int*)>;
    struct Case
    {
        const char* name;
        Create create;
        cl_int expected;
        const char* notification; // null: none
    };
    const Case cases[] = {
        {"IL of length 0 before the context",
         [&](cl_int* e) { return module.CreateProgramWithIL(bogus, SpirV().data(), 0, e); },
         CL_INVALID_VALUE, nullptr},
        {"null IL", [&](cl_int* e) { return module.CreateProgramWithIL(valid, nullptr, 20, e); },
         CL_INVALID_VALUE, nullptr},
        {"IL in no context",
         [&](cl_int* e) { return module.CreateProgramWithIL(bogus, SpirV().data(), 20, e); },
         CL_INVALID_CONTEXT, nullptr},
        {"IL shorter than 5 bytes",
         [&](cl_int* e) { return module.CreateProgramWithIL(valid, spirvShort, 4, e); },
         CL_INVALID_VALUE, "clCreateProgramWithIL failed"},
        {"IL that is bitcode",
         [&](cl_int* e) { return module.CreateProgramWithIL(valid, bitcode, bitcodeLength, e); },
         CL_INVALID_VALUE, "clCreateProgramWithIL failed"},
        {"source in no context",
         [&](cl_int* e) { return module.CreateProgramWithSource(bogus, 0, nullptr, nullptr, e); },
         CL_INVALID_CONTEXT, nullptr},
        {"source count 0 after the context",
         [&](cl_int* e) { return module.CreateProgramWithSource(valid, 0, &source, nullptr, e); },
         CL_INVALID_VALUE, "clCreateProgramWithSource failed"},
        {"null strings",
         [&](cl_int* e) { return module.CreateProgramWithSource(valid, 1, nullptr, nullptr, e); },
         CL_INVALID_VALUE, "clCreateProgramWithSource failed"},
        {"a null string",
         [&](cl_int* e) { return module.CreateProgramWithSource(valid, 2, nullEntry, nullptr, e); },
         CL_INVALID_VALUE, "clCreateProgramWithSource failed"},
        {"binary device list null before the context",
         [&](cl_int* e) {
             return module.CreateProgramWithBinary(bogus, 1, nullptr, &bitcodeLength, &bitcode,
                                                   nullptr, e);
         },
         CL_INVALID_VALUE, nullptr},
        {"binary count 0",
         [&](cl_int* e) {
             return module.CreateProgramWithBinary(bogus, 0, &cpu, &bitcodeLength, &bitcode,
                                                   nullptr, e);
         },
         CL_INVALID_VALUE, nullptr},
        {"binary lengths null",
         [&](cl_int* e)
         { return module.CreateProgramWithBinary(bogus, 1, &cpu, nullptr, &bitcode, nullptr, e); },
         CL_INVALID_VALUE, nullptr},
        {"binaries null",
         [&](cl_int* e) {
             return module.CreateProgramWithBinary(bogus, 1, &cpu, &bitcodeLength, nullptr, nullptr,
                                                   e);
         },
         CL_INVALID_VALUE, nullptr},
        {"binary in no context",
         [&](cl_int* e) {
             return module.CreateProgramWithBinary(bogus, 1, &cpu, &bitcodeLength, &bitcode,
                                                   nullptr, e);
         },
         CL_INVALID_CONTEXT, nullptr},
        {"binary for a device of no context",
         [&](cl_int* e)
         {
             return module.CreateProgramWithBinary(valid, 1, &foreign, &bitcodeLength, &bitcode,
                                                   nullptr, e);
         },
         CL_INVALID_DEVICE, "clCreateProgramWithBinary failed"},
        {"binary for a context handle as device",
         [&](cl_int* e)
         {
             return module.CreateProgramWithBinary(valid, 1, &contextAsDevice, &bitcodeLength,
                                                   &bitcode, nullptr, e);
         },
         CL_INVALID_DEVICE, "clCreateProgramWithBinary failed"},
        {"built-in names null before the context",
         [&](cl_int* e)
         { return module.CreateProgramWithBuiltInKernels(bogus, 1, &cpu, nullptr, e); },
         CL_INVALID_VALUE, nullptr},
        {"built-in device list null",
         [&](cl_int* e)
         { return module.CreateProgramWithBuiltInKernels(bogus, 1, nullptr, "foo", e); },
         CL_INVALID_VALUE, nullptr},
        {"built-in count 0",
         [&](cl_int* e)
         { return module.CreateProgramWithBuiltInKernels(bogus, 0, &cpu, "foo", e); },
         CL_INVALID_VALUE, nullptr},
        {"built-in in no context",
         [&](cl_int* e)
         { return module.CreateProgramWithBuiltInKernels(bogus, 1, &cpu, "foo", e); },
         CL_INVALID_CONTEXT, nullptr},
        {"built-in for a device of no context",
         [&](cl_int* e)
         { return module.CreateProgramWithBuiltInKernels(valid, 1, &foreign, "foo", e); },
         CL_INVALID_DEVICE, "CreateProgramWithBuiltInKernels failed"},
        {"built-in name the CPU device does not have",
         [&](cl_int* e)
         { return module.CreateProgramWithBuiltInKernels(valid, 1, &cpu, "foo", e); },
         CL_INVALID_VALUE, "CreateProgramWithBuiltInKernels failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cl_int error = 1;
        EXPECT_EQ(nullptr, c.create(&error));
        EXPECT_EQ(c.expected, error);
        EXPECT_EQ(nullptr, c.create(nullptr));
        const std::vector<Notifications::Entry> sent = context.notifications.Take();
        if (c.notification == nullptr)
        {
            EXPECT_TRUE(sent.empty());
        }
        else
        {
            ASSERT_EQ(2u, sent.size());
            EXPECT_EQ(c.notification, sent[0].text);
            EXPECT_EQ(c.expected, sent[0].code);
            EXPECT_EQ(sizeof(cl_int), sent[0].size);
        }
        EXPECT_EQ(0u, ProgramsOf(context));
    }
}

TEST(ProgramThroughContextTest, BinaryStatusIsWrittenUpToTheFirstBadEntry)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_device_id cpu = CpuDevice()->GetHandle();
    const std::string& good = AcceptedBitcode();
    const std::string& refused = RefusedBitcode();
    const std::string spirv(SpirV().begin(), SpirV().end());
    constexpr cl_int kUntouched = 77;

    struct Case
    {
        const char* name;
        std::vector<const std::string*> binaries; // null: a null binary
        std::vector<size_t> lengthOverrides;      // non-zero: the length given
        cl_int expected;
        std::vector<cl_int> status;
    };
    const Case cases[] = {
        {"two accepted", {&good, &good}, {}, CL_SUCCESS, {CL_SUCCESS, CL_SUCCESS}},
        {"third of length 0",
         {&good, &good, &good},
         {0, 0, SIZE_MAX},
         CL_INVALID_VALUE,
         {kUntouched, kUntouched, CL_INVALID_VALUE}},
        {"second null", {&good, nullptr}, {}, CL_INVALID_VALUE, {kUntouched, CL_INVALID_VALUE}},
        {"first refused by its device",
         {&refused, &good},
         {},
         CL_INVALID_BINARY,
         {CL_INVALID_BINARY, kUntouched}},
        {"SPIR-V is no binary",
         {&spirv, &good},
         {},
         CL_INVALID_BINARY,
         {CL_INVALID_BINARY, kUntouched}},
        {"second refused",
         {&good, &refused},
         {},
         CL_INVALID_BINARY,
         {CL_SUCCESS, CL_INVALID_BINARY}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t count = c.binaries.size();
        std::vector<cl_device_id> devices(count, cpu);
        std::vector<const unsigned char*> binaries;
        std::vector<size_t> lengths;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string* binary = c.binaries[i];
            binaries.push_back(binary ? reinterpret_cast<const unsigned char*>(binary->data())
                                      : nullptr);
            const size_t override = i < c.lengthOverrides.size() ? c.lengthOverrides[i] : 0;
            lengths.push_back(override == SIZE_MAX ? 0 : binary ? binary->size() : 4);
        }
        std::vector<cl_int> status(count, kUntouched);
        cl_int error = 1;
        cl_program program = module.CreateProgramWithBinary(
            context.handle, static_cast<cl_uint>(count), devices.data(), lengths.data(),
            binaries.data(), status.data(), &error);
        EXPECT_EQ(c.expected, error);
        EXPECT_EQ(c.status, status);
        const std::vector<Notifications::Entry> sent = context.notifications.Take();
        if (c.expected == CL_SUCCESS)
        {
            ASSERT_NE(nullptr, program);
            EXPECT_TRUE(sent.empty());
            cl_uint devicesOfProgram = 0;
            EXPECT_EQ(CL_SUCCESS,
                      module.GetProgramInfo(program, CL_PROGRAM_NUM_DEVICES,
                                            sizeof(devicesOfProgram), &devicesOfProgram, nullptr));
            EXPECT_EQ(count, devicesOfProgram);
            EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
        }
        else
        {
            EXPECT_EQ(nullptr, program);
            ASSERT_EQ(1u, sent.size());
            EXPECT_EQ("clCreateProgramWithBinary failed", sent[0].text);
            EXPECT_EQ(c.expected, sent[0].code);
        }
        EXPECT_EQ(0u, ProgramsOf(context));
    }
}

TEST(ProgramThroughContextTest, SpirVIsAcceptedAsIL)
{
    NotifyingContext context;
    cl_int error = 1;
    cl_program program =
        context.module.CreateProgramWithIL(context.handle, SpirV().data(), SpirV().size(), &error);
    ASSERT_EQ(CL_SUCCESS, error);
    std::vector<unsigned char> il(SpirV().size());
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS,
              context.module.GetProgramInfo(program, CL_PROGRAM_IL, il.size(), il.data(), &size));
    EXPECT_EQ(SpirV(), il);
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS, context.module.GetProgramInfo(program, CL_PROGRAM_CONTEXT, sizeof(owner),
                                                        &owner, nullptr));
    EXPECT_EQ(context.handle, owner);
    EXPECT_EQ(1u, CountOf(context.module.GetProgramsMap(), context.handle));
    EXPECT_EQ(1u, context.context->GetProgramsMap().Count());
    EXPECT_EQ(CL_SUCCESS, context.module.ReleaseProgram(program));
    EXPECT_EQ(0u, ProgramsOf(context));
    EXPECT_TRUE(context.notifications.Take().empty());
}

TEST(ProgramThroughContextTest, RetainAndReleaseFollowTheApiCount)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_program program = SourceProgram(module, context.handle);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(CL_SUCCESS, module.RetainProgram(program));
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, module.GetProgramInfo(program, CL_PROGRAM_REFERENCE_COUNT, sizeof(count),
                                                &count, nullptr));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
    EXPECT_EQ(2u, ProgramsOf(context));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
    EXPECT_EQ(0u, ProgramsOf(context));

    int local = 0;
    cl_int value = 0;
    for (cl_program handle :
         {program, static_cast<cl_program>(nullptr), reinterpret_cast<cl_program>(&local),
          reinterpret_cast<cl_program>(context.handle)})
    {
        EXPECT_EQ(CL_INVALID_PROGRAM, module.RetainProgram(handle));
        EXPECT_EQ(CL_INVALID_PROGRAM, module.ReleaseProgram(handle));
        EXPECT_EQ(CL_INVALID_PROGRAM, module.GetProgramInfo(handle, CL_PROGRAM_REFERENCE_COUNT,
                                                            sizeof(value), &value, nullptr));
        EXPECT_EQ(CL_INVALID_PROGRAM, module.GetProgramBuildInfo(handle, CpuDevice()->GetHandle(),
                                                                 CL_PROGRAM_BUILD_STATUS,
                                                                 sizeof(value), &value, nullptr));
    }
}

TEST(ProgramThroughContextTest, ConcurrentReleasesRemoveTheProgramOnce)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    for (int round = 0; round < 50; ++round)
    {
        cl_program program = SourceProgram(module, context.handle);
        ASSERT_NE(nullptr, program);
        ASSERT_EQ(CL_SUCCESS, module.RetainProgram(program));
        std::array<cl_int, 3> results{1, 1, 1};
        std::thread first([&] { results[0] = module.ReleaseProgram(program); });
        std::thread second([&] { results[1] = module.ReleaseProgram(program); });
        std::thread third([&] { results[2] = module.ReleaseProgram(program); });
        first.join();
        second.join();
        third.join();
        // Two references: two releases succeed, the third finds the handle
        // gone or the count spent.
        std::sort(results.begin(), results.end());
        EXPECT_EQ((std::array<cl_int, 3>{CL_INVALID_PROGRAM, CL_SUCCESS, CL_SUCCESS}), results);
        EXPECT_EQ(0u, ProgramsOf(context));
    }
}

TEST(ProgramThroughContextTest, BuildInfoNamesOnlyTheProgramsDevices)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_program program = BuiltProgram(module, context.handle, KernelsScript({{"k", {}}}));
    cl_build_status status = CL_BUILD_NONE;
    EXPECT_EQ(CL_SUCCESS,
              module.GetProgramBuildInfo(program, CpuDevice()->GetHandle(), CL_PROGRAM_BUILD_STATUS,
                                         sizeof(status), &status, nullptr));
    EXPECT_EQ(CL_BUILD_SUCCESS, status);
    int local = 0;
    for (cl_device_id device : {ForeignDevice(), static_cast<cl_device_id>(nullptr),
                                reinterpret_cast<cl_device_id>(&local)})
        EXPECT_EQ(CL_INVALID_DEVICE,
                  module.GetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_STATUS,
                                             sizeof(status), &status, nullptr));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
}

TEST(ProgramThroughContextTest, ReleasedProgramLivesOnInItsKernels)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_program program = BuiltProgram(module, context.handle, KernelsScript({{"k", {}}}));
    cl_int error = 1;
    cl_kernel kernel = module.CreateKernel(program, "k", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
    EXPECT_EQ(CL_INVALID_PROGRAM, module.RetainProgram(program));

    cl_program owner = nullptr;
    EXPECT_EQ(CL_SUCCESS,
              module.GetKernelInfo(kernel, CL_KERNEL_PROGRAM, sizeof(owner), &owner, nullptr));
    EXPECT_EQ(program, owner);
    char name[8] = {};
    EXPECT_EQ(CL_SUCCESS,
              module.GetKernelInfo(kernel, CL_KERNEL_FUNCTION_NAME, sizeof(name), name, nullptr));
    EXPECT_STREQ("k", name);
    cl_kernel clone = module.CloneKernel(kernel, &error);
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(clone));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
}

TEST(ProgramThroughContextTest, CreationAfterTeardownBeganLeavesNothing)
{
    RecordingModule recording;
    ContextModule& module = recording.module;
    NotifyingContext context(module);
    // A device whose agent makes built-in programs, in a second context.
    SharedPtr<ForwardingDevice> device(new ForwardingDevice);
    cl_device_id deviceHandle = device->GetHandle();
    cl_context builtInContext = recording.AddContext({SharedPtr<FissionableDevice>(device)});
    module.RemoveAllPrograms(false);

    const char* source = "kernel void k() {}";
    cl_device_id cpu = CpuDevice()->GetHandle();
    const unsigned char* bitcode = reinterpret_cast<const unsigned char*>(AcceptedBitcode().data());
    const size_t length = AcceptedBitcode().size();
    cl_int error = 1;
    EXPECT_EQ(nullptr, module.CreateProgramWithSource(context.handle, 1, &source, nullptr, &error));
    EXPECT_EQ(CL_ERR_FAILURE, error);
    EXPECT_EQ(nullptr,
              module.CreateProgramWithIL(context.handle, SpirV().data(), SpirV().size(), &error));
    EXPECT_EQ(CL_ERR_FAILURE, error);
    EXPECT_EQ(nullptr, module.CreateProgramWithBinary(context.handle, 1, &cpu, &length, &bitcode,
                                                      nullptr, &error));
    EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, error);
    const std::vector<Notifications::Entry> sent = context.notifications.Take();
    ASSERT_EQ(3u, sent.size());
    for (const Notifications::Entry& entry : sent)
        EXPECT_EQ(CL_ERR_FAILURE, entry.code) << entry.text;
    EXPECT_EQ(0u, ProgramsOf(context));

    EXPECT_EQ(nullptr, module.CreateProgramWithBuiltInKernels(builtInContext, 1, &deviceHandle,
                                                              "alpha", &error));
    EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, error);
    EXPECT_EQ(1, device->agent.builtInPrograms.load());
    EXPECT_EQ(0u, module.GetContext(builtInContext)->GetProgramsMap().Count());
}

} // namespace

namespace
{

TEST(ProgramThroughContextTest, TeardownTakesEveryObjectOutThroughItsOwner)
{
    RecordingModule recording;
    ContextModule& module = recording.module;
    NotifyingContext context(module);
    cl_program program = BuiltProgram(module, context.handle, KernelsScript({{"k", {}}}));
    cl_int error = 1;
    cl_kernel kernel = module.CreateKernel(program, "k", &error);
    cl_kernel clone = module.CloneKernel(kernel, &error);
    cl_sampler sampler = module.CreateSamplerWithProperties(context.handle, nullptr, &error);
    ASSERT_NE(nullptr, sampler);
    SharedPtr<Program> programObject = module.GetProgram(program);
    const _cl_kernel_int kernelRecord = *reinterpret_cast<_cl_kernel_int*>(kernel);

    module.RemoveAllSamplers(true);
    module.RemoveAllKernels(true);
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
    EXPECT_EQ(0u, programObject->GetNumKernels());
    programObject.Reset();
    module.RemoveAllPrograms(true);
    EXPECT_EQ(0u, context.context->GetProgramsMap().Count());

    EXPECT_EQ(CL_INVALID_SAMPLER, module.RetainSampler(sampler));
    EXPECT_EQ(CL_INVALID_KERNEL, module.RetainKernel(kernel));
    EXPECT_EQ(CL_INVALID_KERNEL, module.RetainKernel(clone));
    EXPECT_EQ(CL_INVALID_PROGRAM, module.RetainProgram(program));
    // The objects are destroyed but keep their storage: a handle the
    // application still holds stays readable.
    const _cl_kernel_int* record = reinterpret_cast<_cl_kernel_int*>(kernel);
    EXPECT_EQ(kernelRecord.entryPoints.icdDispatch, record->entryPoints.icdDispatch);
    EXPECT_EQ(kernelRecord.object, record->object);

    EXPECT_EQ(nullptr, module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_CLAMP,
                                            CL_FILTER_NEAREST, &error));
    EXPECT_EQ(CL_ERR_FAILURE, error);
}

} // namespace
