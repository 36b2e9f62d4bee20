/*
 * Exercises how OpenCL programs are created, queried, retained, released and torn down through a
 * ContextModule, using contexts that record the notifications sent to them. A program is
 * registered in two places, the module's program map and its context's own map, so most tests end
 * by checking that both are back to the expected count. Table-driven cases fix the error code, the
 * notification and the order of argument checks. Two stress tests run the same round of object
 * work from several TBB tasks, once with strict results and once while the module is being torn
 * down. The last test passes sizes and offsets whose sums wrap around, which have to be refused
 * rather than followed.
 */
#include "ProgramContextSupport.h"

#include "ClErrorCodes.h"
#include "TsanAnnotations.h"
#include "elf/ElfTypes.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <latch>
#include <thread>

using namespace ProgramContextTests;

namespace
{

/// A SPIR-V module header: magic, version 1.0, generator, bound, schema.
const std::vector<unsigned char>& SpirV()
{
    // A function-local static is initialised once even if several threads arrive together, which
    // matters because the stress tests call this from their tasks. The returned reference and its
    // data pointer stay valid between calls.
    static const std::vector<unsigned char> bytes = []
    {
        // Five words of four bytes make 20 bytes, the literal length the IL cases below pass. The
        // words are copied in host byte order, so on a little-endian host the module starts with
        // 03 02 23 07.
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
    // The static pointer holds a reference for the rest of the process, so the raw handle returned
    // here does not dangle while tests use it.
    static SharedPtr<ForwardingDevice> device(new ForwardingDevice);
    return device->GetHandle();
}

// Adds the entries in the module's map that belong to this context to those in the context's own
// map. A live program is in both and so counts as 2, and the sum is 0 only when neither map kept
// anything.
size_t ProgramsOf(NotifyingContext& context)
{
    return CountOf(context.module.GetProgramsMap(), context.handle) +
           context.context->GetProgramsMap().Count();
}

// The order of checks is proved by calls with two things wrong at once: the code that comes back
// tells which check ran first. For example, a bad context with IL of length 0 gives
// CL_INVALID_VALUE, while the same bad context with length 20 gives CL_INVALID_CONTEXT.
TEST(ProgramThroughContextTest, CreationChecksArgumentsInOrder)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_context valid = context.handle;
    int local = 0;
    // A non-null, readable address that was never handed out as a handle, so only a lookup among
    // the known contexts can reject it.
    cl_context bogus = reinterpret_cast<cl_context>(&local);
    cl_device_id cpu = CpuDevice()->GetHandle();
    cl_device_id foreign = ForeignDevice();
    // A live handle of the wrong kind. It has to be refused as a device even though it names a
    // real object.
    cl_device_id contextAsDevice = reinterpret_cast<cl_device_id>(valid);
    const char* source = "kernel void k() {}";
    const char* nullEntry[] = {source, nullptr};
    const unsigned char* bitcode = reinterpret_cast<const unsigned char*>(AcceptedBitcode().data());
    const size_t bitcodeLength = AcceptedBitcode().size();
    // The first four bytes of a little-endian SPIR-V module: the magic number is right, so it is
    // the length of 4 that gets this input refused.
    const unsigned char spirvShort[4] = {0x03, 0x02, 0x23, 0x07};

    using Create = std::function<cl_program(cl_int*)>;
    struct Case
    {
        const char* name;
        Create create;
        cl_int expected;
        // The cases with a bad context expect none, as there is no context to tell. A null IL
        // pointer also expects none although its context is valid, unlike the other failures in a
        // valid context.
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
             // Both the context and the device list are bad here. CL_INVALID_VALUE shows that the
             // list is checked before the context is looked up.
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
             // The counterpart of the four binary cases above: with the count and the three arrays
             // in order, the same bad context is now what gets reported.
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
        // OpenCL error codes are zero or negative, so 1 can only survive if the call never wrote
        // its error.
        cl_int error = 1;
        EXPECT_EQ(nullptr, c.create(&error));
        EXPECT_EQ(c.expected, error);
        // The error pointer is optional, so the same failing call is repeated without one. This
        // second call also sends its own notification, which is why two are expected below.
        EXPECT_EQ(nullptr, c.create(nullptr));
        const std::vector<Notifications::Entry> sent = context.notifications.Take();
        if (c.notification == nullptr)
        {
            EXPECT_TRUE(sent.empty());
        }
        else
        {
            // An ASSERT rather than an EXPECT, because the next lines index into the vector and
            // must not run if it is empty.
            ASSERT_EQ(2u, sent.size());
            EXPECT_EQ(c.notification, sent[0].text);
            EXPECT_EQ(c.expected, sent[0].code);
            // The data handed over with the notification is a single cl_int, holding the same code
            // the call returned.
            EXPECT_EQ(sizeof(cl_int), sent[0].size);
        }
        // A refused creation must leave no entry in either map, not even a half-made program.
        EXPECT_EQ(0u, ProgramsOf(context));
    }
}

// The expected status arrays describe two passes. First all entries are checked for null or zero
// length, and a bad one is marked while the others stay untouched. Only then are binaries given to
// their devices in order, writing a status for each and stopping at the first refusal. So {good,
// null} leaves entry 0 untouched, while {good, refused} marks entry 0 as CL_SUCCESS.
TEST(ProgramThroughContextTest, BinaryStatusIsWrittenUpToTheFirstBadEntry)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_device_id cpu = CpuDevice()->GetHandle();
    const std::string& good = AcceptedBitcode();
    const std::string& refused = RefusedBitcode();
    const std::string spirv(SpirV().begin(), SpirV().end());
    // A positive value that is no OpenCL status, so an entry the call skipped can be told from one
    // it wrote.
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
        // The same device is listed once per binary. Duplicates are not merged: the success case
        // below expects the program to report as many devices as were passed, here 2.
        std::vector<cl_device_id> devices(count, cpu);
        std::vector<const unsigned char*> binaries;
        std::vector<size_t> lengths;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string* binary = c.binaries[i];
            binaries.push_back(binary ? reinterpret_cast<const unsigned char*>(binary->data())
                                      : nullptr);
            const size_t override = i < c.lengthOverrides.size() ? c.lengthOverrides[i] : 0;
            // SIZE_MAX in the overrides is a marker for a length of 0, since 0 itself means no
            // override. The lengths {0, 0, SIZE_MAX} therefore become size, size, 0. A null binary
            // gets a length of 4, so that its null pointer and not an empty length is the reason
            // it is refused.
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
            // One failed call sends one notification, whichever entry was at fault and however
            // many were accepted before it.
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
    // Sized to exactly the module that was passed in; the comparison below then requires the IL to
    // come back byte for byte.
    std::vector<unsigned char> il(SpirV().size());
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS,
              context.module.GetProgramInfo(program, CL_PROGRAM_IL, il.size(), il.data(), &size));
    EXPECT_EQ(SpirV(), il);
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS, context.module.GetProgramInfo(program, CL_PROGRAM_CONTEXT, sizeof(owner),
                                                        &owner, nullptr));
    EXPECT_EQ(context.handle, owner);
    // The two maps are checked separately here, since a sum of 2 alone would not show that the
    // program is registered once in each.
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
    // Creation gives the program one reference and this adds a second, so the two releases below
    // are what it takes to remove it.
    EXPECT_EQ(CL_SUCCESS, module.RetainProgram(program));
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, module.GetProgramInfo(program, CL_PROGRAM_REFERENCE_COUNT, sizeof(count),
                                                &count, nullptr));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
    // One reference is still held, so the program stays in both maps, which ProgramsOf counts as
    // 2.
    EXPECT_EQ(2u, ProgramsOf(context));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
    EXPECT_EQ(0u, ProgramsOf(context));

    int local = 0;
    cl_int value = 0;
    // Four kinds of bad handle: one whose program was just released for the last time, a null one,
    // an address that was never a handle, and a live handle of another object type. All must be
    // refused by lookup, with the same code from all four entry points.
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

// Three threads release a program that has two references. Whatever the interleaving, just two may
// succeed and the removal from the maps must happen once; the rounds repeat this to vary the
// timing.
TEST(ProgramThroughContextTest, ConcurrentReleasesRemoveTheProgramOnce)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    for (int round = 0; round < 50; ++round)
    {
        cl_program program = SourceProgram(module, context.handle);
        ASSERT_NE(nullptr, program);
        ASSERT_EQ(CL_SUCCESS, module.RetainProgram(program));
        // Each thread writes its own element and the joins come before the array is read, so the
        // results need no lock. The initial 1 is no OpenCL code and would show a missing write.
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
    // The foreign device is a live one that this program was not made for. It has to be refused
    // just like a null handle or an address that is no device.
    for (cl_device_id device : {ForeignDevice(), static_cast<cl_device_id>(nullptr),
                                reinterpret_cast<cl_device_id>(&local)})
        EXPECT_EQ(CL_INVALID_DEVICE,
                  module.GetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_STATUS,
                                             sizeof(status), &status, nullptr));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
}

// A kernel keeps its program alive after the application's last release. From then on the program
// handle is refused by the API, but the kernel still reports it, still answers for its name and
// can still be cloned.
TEST(ProgramThroughContextTest, ReleasedProgramLivesOnInItsKernels)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_program program = BuiltProgram(module, context.handle, KernelsScript({{"k", {}}}));
    cl_int error = 1;
    cl_kernel kernel = module.CreateKernel(program, "k", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
    // The release above spent the only API reference. The kernel's hold on the program does not
    // count as one, so the handle can no longer be retained.
    EXPECT_EQ(CL_INVALID_PROGRAM, module.RetainProgram(program));

    cl_program owner = nullptr;
    EXPECT_EQ(CL_SUCCESS,
              module.GetKernelInfo(kernel, CL_KERNEL_PROGRAM, sizeof(owner), &owner, nullptr));
    // Only the handle's value is compared. It is the same one the API has just refused, so the
    // kernel's answer does not depend on the program still being registered.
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

// Once RemoveAllPrograms has run, the module takes no new programs. Each way of creating one must
// then fail without leaving an entry behind, even where the work of making the program was already
// done.
TEST(ProgramThroughContextTest, CreationAfterTeardownBeganLeavesNothing)
{
    RecordingModule recording;
    ContextModule& module = recording.module;
    // Built on the recording's module instead of one of its own. It is declared after the
    // recording, so it is destroyed first, while that module still exists.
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
    // Creation from a binary reports a different code to the caller than creation from source or
    // IL does. The notification still carries CL_ERR_FAILURE, as the loop below checks for all
    // three.
    EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, error);
    const std::vector<Notifications::Entry> sent = context.notifications.Take();
    ASSERT_EQ(3u, sent.size());
    for (const Notifications::Entry& entry : sent)
        EXPECT_EQ(CL_ERR_FAILURE, entry.code) << entry.text;
    EXPECT_EQ(0u, ProgramsOf(context));

    EXPECT_EQ(nullptr, module.CreateProgramWithBuiltInKernels(builtInContext, 1, &deviceHandle,
                                                              "alpha", &error));
    EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, error);
    // The agent was asked and did make its program, so the refusal came only afterwards, when the
    // program was to be added. The count of 0 below shows that this finished program was not left
    // in the context.
    EXPECT_EQ(1, device->agent.builtInPrograms.load());
    EXPECT_EQ(0u, module.GetContext(builtInContext)->GetProgramsMap().Count());
}

} // namespace

namespace
{

// Objects go in the order samplers, kernels, programs, and must leave not only the module's maps
// but also those of their owners: the context for samplers and programs, the program for kernels.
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
    // A direct reference to the object, so that its kernel count can be read without going through
    // the handle.
    SharedPtr<Program> programObject = module.GetProgram(program);
    // A copy of the kernel's record by value, taken while the kernel is alive, to compare with
    // what its storage holds after teardown.
    const _cl_kernel_int kernelRecord = *reinterpret_cast<_cl_kernel_int*>(kernel);

    module.RemoveAllSamplers(true);
    module.RemoveAllKernels(true);
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
    // Covers both the kernel and its clone, as the clone too belongs to this program.
    EXPECT_EQ(0u, programObject->GetNumKernels());
    // Dropped before the programs are removed, so that the test's own reference does not keep the
    // object alive beyond that call.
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

    // Teardown also closes the module to new samplers, with the same code that refused program
    // creation reports.
    EXPECT_EQ(nullptr, module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_CLAMP,
                                            CL_FILTER_NEAREST, &error));
    EXPECT_EQ(CL_ERR_FAILURE, error);
}

} // namespace

namespace
{

/// What one round of the stress tests below does with the objects of one
/// context: programs of every kind (one refused), kernels of a shared built
/// program with an argument, a clone and a sampler argument, a sampler with
/// a property list, and the bulk creation. Results are checked only while
/// `strict`: during a teardown any step may be refused.
struct ContextObjectRound
{
    ContextModule& module;
    cl_context context;
    cl_program built;
    // True only where nothing else removes objects during the round. It turns on the result checks
    // in Expect and the look into the clone's argument buffer.
    bool strict;

    void Expect(cl_int expected, cl_int actual) const
    {
        if (strict)
        {
            EXPECT_EQ(expected, actual);
        }
    }

    /// false when a creation was refused.
    bool Run(int round) const
    {
        const char* source = "kernel void k() {}";
        cl_device_id cpu = CpuDevice()->GetHandle();
        cl_int error = 1;
        // The source and IL programs are made in each round; the third slot starts null and is
        // filled from a binary below.
        cl_program programs[3] = {
            module.CreateProgramWithSource(context, 1, &source, nullptr, &error),
            module.CreateProgramWithIL(context, SpirV().data(), SpirV().size(), &error), nullptr};
        // The binary program is left out of this on purpose: in even rounds its refusal is the
        // expected outcome and must not count as an incomplete round.
        bool complete = programs[0] != nullptr && programs[1] != nullptr;
        // Odd rounds pass the accepted bitcode and even rounds the refused one, so half of an even
        // number of rounds should each send one notification. The first stress test counts on
        // this.
        const std::string& bitcode = round % 2 ? AcceptedBitcode() : RefusedBitcode();
        const unsigned char* binary = reinterpret_cast<const unsigned char*>(bitcode.data());
        const size_t length = bitcode.size();
        cl_int status = 1;
        programs[2] =
            module.CreateProgramWithBinary(context, 1, &cpu, &length, &binary, &status, &error);
        Expect(round % 2 ? CL_SUCCESS : CL_INVALID_BINARY, error);
        // The retain brings the count to 2 and the two releases bring it back to 0, so each
        // program is gone before the round continues. A refused program is null and skipped.
        for (cl_program program : programs)
            if (program != nullptr)
            {
                Expect(CL_SUCCESS, module.RetainProgram(program));
                cl_uint count = 0;
                Expect(CL_SUCCESS, module.GetProgramInfo(program, CL_PROGRAM_REFERENCE_COUNT,
                                                         sizeof(count), &count, nullptr));
                Expect(CL_SUCCESS, module.ReleaseProgram(program));
                Expect(CL_SUCCESS, module.ReleaseProgram(program));
            }

        cl_kernel kernel = module.CreateKernel(built, "a", &error);
        complete = complete && kernel != nullptr;
        if (kernel != nullptr)
        {
            const int32_t value = round;
            Expect(CL_SUCCESS, module.SetKernelArg(kernel, 0, sizeof(value), &value));
            // A list of name and value pairs ended by 0. The filter mode follows the round's
            // parity, so the value read back from the clone must change with it.
            const cl_sampler_properties properties[] = {
                CL_SAMPLER_FILTER_MODE,
                static_cast<cl_sampler_properties>(round % 2 ? CL_FILTER_LINEAR
                                                             : CL_FILTER_NEAREST),
                0};
            cl_sampler sampler = module.CreateSamplerWithProperties(context, properties, &error);
            complete = complete && sampler != nullptr;
            if (sampler != nullptr)
            {
                Expect(CL_SUCCESS, module.SetKernelArg(kernel, 1, sizeof(sampler), &sampler));
                // Released right after being set as an argument. The kernel and the clone made
                // from it must go on without the application's reference to the sampler.
                Expect(CL_SUCCESS, module.ReleaseSampler(sampler));
            }
            cl_kernel clone = module.CloneKernel(kernel, &error);
            complete = complete && clone != nullptr;
            // The original goes before the clone is examined, so the clone must have its own copy
            // of the arguments.
            Expect(CL_SUCCESS, module.ReleaseKernel(kernel));
            if (clone != nullptr)
            {
                // GetKernel's result is used without a check, which only holds while nobody else
                // can remove the clone. During a teardown the handle might already be gone.
                if (strict)
                {
                    // The records lie 8 bytes apart.
                    int32_t held[3] = {};
                    // Three int32 values cover offsets 0, 4 and 8. held[0] is the integer
                    // argument, held[2] the sampler argument and held[1] the gap, which is not
                    // checked. In round 3 this gives held[0] = 3 and held[2] = 0x25, the value
                    // expected for a linear filter; with the nearest filter it is 0x15.
                    std::memcpy(held, module.GetKernel(clone)->GetArgumentBuffer(), sizeof(held));
                    EXPECT_EQ(value, held[0]);
                    EXPECT_EQ(round % 2 ? 0x25 : 0x15, held[2]);
                }
                Expect(CL_SUCCESS, module.ReleaseKernel(clone));
            }
        }

        cl_kernel kernels[2] = {};
        cl_uint count = 0;
        const cl_int bulk = module.CreateKernelsInProgram(built, 2, kernels, &count);
        Expect(CL_SUCCESS, bulk);
        complete = complete && bulk == CL_SUCCESS;
        if (bulk == CL_SUCCESS)
        {
            // Checked even when not strict: the bulk creation may be refused as a whole during a
            // teardown, but if it succeeds it must deliver both kernels.
            EXPECT_EQ(2u, count);
            for (cl_kernel each : kernels)
                Expect(CL_SUCCESS, module.ReleaseKernel(each));
        }
        if (strict)
        {
            EXPECT_TRUE(complete);
        }
        return complete;
    }
};

/// Where the stress tests state TBB's hand-offs to ThreadSanitizer (a global,
/// so that no task reads a capture before the hand-off is stated).
int g_handOff = 0;
using Zemyx::OpenCL::TaskExecutor::tsan_handoff;
template <class F> using HandOff = tsan_handoff<F>;

// The layout has to match what ContextObjectRound does: kernel "a" takes a four-byte integer at
// index 0 and a sampler at index 1, and together with "b" there are two kernels for the bulk
// creation. Changing the number of kernels or the arguments here means changing Run as well.
BackendDouble::ScriptedProgram StressScript()
{
    return KernelsScript(
        {{"a", Layout({{llvm::KARG_INT, 4}, {llvm::KARG_SAMPLER_INT, 4}})}, {"b", {}}});
}

// Shares the rounds among tasks that work on one context and one built program at the same time,
// then checks that only the shared program is left and that no notification was lost or added.
TEST(ProgramThroughContextTest, ConcurrentObjectsOfOneContextOnWorkers)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_program built = BuiltProgram(module, context.handle, StressScript());
    ASSERT_NE(nullptr, built);
    constexpr int kRounds = 400;
    // Eight tasks share the rounds. TBB's hand-offs are invisible to
    // ThreadSanitizer: stated on g_handOff.
    constexpr int kTasks = 8;
    ZEMYX_TSAN_RELEASE(&g_handOff);
    tbb::task_arena arena(kTasks);
    tbb::task_group group;
    // Tasks are started from inside the arena so that they belong to it and run with its
    // concurrency limit.
    arena.execute(
        [&]
        {
            for (int t = 0; t < kTasks; ++t)
            {
                // The task number is captured by value because the loop variable changes and ends
                // before the tasks do. The rest is captured by reference and outlives the tasks,
                // since the group is waited for below.
                auto body = [&, t]
                {
                    const ContextObjectRound step{module, context.handle, built, true};
                    // Stepping by the number of tasks gives each its own rounds: task 3 runs 3,
                    // 11, 19 and so on up to 395. Together the eight tasks run each round from 0
                    // to 399 once, 50 apiece.
                    for (int round = t; round < kRounds; round += kTasks)
                        step.Run(round);
                    ZEMYX_TSAN_RELEASE(&g_handOff);
                };
                group.run(HandOff<decltype(body)>(std::move(body), &g_handOff));
            }
        });
    // Waiting inside the arena lets this thread help run the tasks instead of only blocking.
    arena.execute([&] { group.wait(); });
    // Pairs with the release at the end of each task, so that ThreadSanitizer sees the tasks'
    // writes as done before the checks below read the maps.
    ZEMYX_TSAN_ACQUIRE(&g_handOff);
    // Nothing but the shared program is left anywhere, and every refused
    // binary (and only those) told the context.
    EXPECT_EQ(1u, CountOf(module.GetProgramsMap(), context.handle));
    EXPECT_EQ(1u, context.context->GetProgramsMap().Count());
    EXPECT_EQ(0u, CountOf(module.GetKernelsMap(), context.handle));
    EXPECT_EQ(0u, module.GetProgram(built)->GetNumKernels());
    EXPECT_EQ(0u, CountOf(module.GetSamplersMap(), context.handle));
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
    const std::vector<Notifications::Entry> sent = context.notifications.Take();
    // Of the 400 rounds, the 200 even ones pass refused bitcode and each sends one notification.
    // The odd rounds must send none.
    EXPECT_EQ(size_t{kRounds / 2}, sent.size());
    for (const Notifications::Entry& entry : sent)
    {
        EXPECT_EQ("clCreateProgramWithBinary failed", entry.text);
        EXPECT_EQ(CL_INVALID_BINARY, entry.code);
    }
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(built));
}

// Removes all objects while tasks are still creating them. A creation that overlaps the removal
// may succeed or be refused, but nothing may slip into a map after it was emptied.
TEST(ProgramThroughContextTest, TeardownWhileWorkersCreateLeavesNothing)
{
    RecordingModule recording;
    ContextModule& module = recording.module;
    NotifyingContext context(module);
    cl_program built = BuiltProgram(module, context.handle, StressScript());
    ASSERT_NE(nullptr, built);
    // Keeps the program object reachable after its handle is removed, so that its kernel count can
    // be checked at the end.
    SharedPtr<Program> builtObject = module.GetProgram(built);
    // Teardown begins once some round went through whole; the workers go on
    // until a round of theirs was refused after it ended.
    std::latch oneRoundDone(1);
    std::atomic<bool> signalled{false};
    std::atomic<bool> tornDown{false};
    ZEMYX_TSAN_RELEASE(&g_handOff);
    // This thread waits outside the arena, so the rounds need workers of
    // their own: TBB gives a process on one processor none unless asked.
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, 7);
    // By default one slot of an arena is reserved for an application thread, so a task may stay
    // queued until this thread enters to wait. Such a task runs a round that is refused and then
    // ends.
    tbb::task_arena arena(6);
    tbb::task_group group;
    arena.execute(
        [&]
        {
            for (int w = 0; w < 6; ++w)
            {
                auto body = [&, w]
                {
                    const ContextObjectRound step{module, context.handle, built, false};
                    // The rounds of different tasks overlap, which does no harm: the number only
                    // selects the bitcode, the filter mode and the argument value. There is no
                    // upper limit, as the loop ends through the teardown.
                    for (int round = w;; ++round)
                    {
                        const bool complete = step.Run(round);
                        // The exchange lets one task alone count down. The latch starts at 1, and
                        // counting it below zero would be undefined behaviour.
                        if (complete && !signalled.exchange(true))
                            oneRoundDone.count_down();
                        // Both conditions are needed. A refused round while the teardown is still
                        // running does not end the task, so creations keep overlapping it to its
                        // end. Once the flag is set, creations are refused, so the next round is
                        // incomplete and the loop is left.
                        if (!complete && tornDown.load())
                            break;
                    }
                    ZEMYX_TSAN_RELEASE(&g_handOff);
                };
                group.run(HandOff<decltype(body)>(std::move(body), &g_handOff));
            }
        });
    // Without this wait the teardown could start before any round had succeeded, and the test
    // would then only see refusals.
    oneRoundDone.wait();
    module.RemoveAllSamplers(false);
    module.RemoveAllKernels(false);
    module.RemoveAllPrograms(false);
    // Set only after all three removals have returned. Setting it earlier would let tasks stop
    // before the last map was emptied.
    tornDown.store(true);
    arena.execute([&] { group.wait(); });
    ZEMYX_TSAN_ACQUIRE(&g_handOff);

    // Read only after the tasks have ended, so an object added behind the removal would still be
    // here. The shared program is gone too, hence 0 where the strict test expects 1.
    EXPECT_EQ(0u, context.context->GetProgramsMap().Count());
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
    EXPECT_EQ(0u, builtObject->GetNumKernels());
    EXPECT_EQ(0u, module.GetProgramsMap().Count());
    EXPECT_EQ(0u, module.GetKernelsMap().Count());
    EXPECT_EQ(0u, module.GetSamplersMap().Count());
}

} // namespace

namespace
{

/// A container header whose section table or name table lies past the end
/// of the address space, in an image of the given real size.
std::string WrappingContainer(bool wrapTable)
{
    // Zero-filled, with room for the file header and two section headers. Section 0 stays all zero
    // and section 1 describes the name table.
    std::string image(CLElfLib::ElfHeaderSize + 2 * CLElfLib::SectionHeaderSize, '\0');
    CLElfLib::SElf64Header header{};
    // The literal is split after the escape because E is itself a hexadecimal digit and would
    // otherwise be read as part of it. The seven bytes are the four of the ELF magic followed by
    // the marks for 64-bit, little-endian and version 1.
    std::memcpy(header.Identity,
                "\x7f"
                "ELF\x02\x01\x01",
                7);
    header.Type = CLElfLib::EH_TYPE_OPENCL_OBJECTS;
    header.ElfHeaderSize = CLElfLib::ElfHeaderSize;
    header.SectionHeaderEntrySize = CLElfLib::SectionHeaderSize;
    header.NumSectionHeaderEntries = 2;
    header.SectionNameTableIndex = 1;
    // With S as the size of a section header, the wrapping offset is 2^64 - S. Two headers from
    // there end at 2^64 + S, which wraps to S and looks as if it lay inside the image. The other
    // choice places the table right behind the file header, where it fits exactly, so that only
    // the name table is wrong.
    header.SectionHeadersOffset = wrapTable ? UINT64_MAX - CLElfLib::SectionHeaderSize + 1
                                            : uint64_t{CLElfLib::ElfHeaderSize};
    std::memcpy(image.data(), &header, sizeof(header));
    CLElfLib::SElf64SectionHeader names{};
    names.DataOffset = UINT64_MAX - 7; // offset + size wraps to 8
    names.DataSize = 16;
    // Written at index 1, the index the header gives for the name table.
    std::memcpy(image.data() + CLElfLib::ElfHeaderSize + CLElfLib::SectionHeaderSize, &names,
                sizeof(names));
    return image;
}

TEST(ProgramThroughContextTest, HugeAndWrappingSizesAreRefusedWithoutReading)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    const char* strings[] = {"kernel void a() {}", "kernel void b() {}"};
    // With a 64-bit size_t this is 2^63. Two of them add up to 2^64, which wraps to 0, and one
    // byte for a terminator makes it 1.
    constexpr size_t kHalf = SIZE_MAX / 2 + 1;
    // The largest value that does not wrap as a signed size, so this case has to fail by its sheer
    // size and not by an overflowing sum.
    constexpr size_t kHuge = size_t{PTRDIFF_MAX};

    struct SourceCase
    {
        const char* name;
        std::vector<size_t> lengths;
    };
    // The strings are only 18 characters long, so trusting any of the large lengths would read far
    // past them. In the first case SIZE_MAX + 2 wraps to 1, which would look like a tiny request.
    for (const SourceCase& c : {SourceCase{"lengths whose sum wraps", {SIZE_MAX, 2}},
                                SourceCase{"two halves that wrap to 1", {kHalf, kHalf}},
                                SourceCase{"one length no memory holds", {kHuge, 0}}})
    {
        SCOPED_TRACE(c.name);
        cl_int error = 1;
        EXPECT_EQ(nullptr, module.CreateProgramWithSource(context.handle, 2, strings,
                                                          c.lengths.data(), &error));
        EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, error);
    }
    // The sanitizers' allocators end the process on a request no memory
    // holds instead of throwing, so there only the length that fails before
    // allocating is tried.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr size_t kIlLengths[] = {SIZE_MAX};
#else
    constexpr size_t kIlLengths[] = {kHuge, SIZE_MAX};
#endif
    for (size_t length : kIlLengths)
    {
        SCOPED_TRACE(length);
        cl_int error = 1;
        EXPECT_EQ(nullptr,
                  module.CreateProgramWithIL(context.handle, SpirV().data(), length, &error));
        EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, error);
    }

    cl_device_id devices[2] = {CpuDevice()->GetHandle(), CpuDevice()->GetHandle()};
    for (bool wrapTable : {true, false})
    {
        SCOPED_TRACE(wrapTable ? "section table wraps" : "name table wraps");
        const std::string image = WrappingContainer(wrapTable);
        // The good binary comes first so that the status array shows where it stopped: entry 0 was
        // accepted and entry 1, the container, was refused.
        const unsigned char* binaries[2] = {
            reinterpret_cast<const unsigned char*>(AcceptedBitcode().data()),
            reinterpret_cast<const unsigned char*>(image.data())};
        const size_t lengths[2] = {AcceptedBitcode().size(), image.size()};
        cl_int status[2] = {1, 1};
        cl_int error = 1;
        EXPECT_EQ(nullptr, module.CreateProgramWithBinary(context.handle, 2, devices, lengths,
                                                          binaries, status, &error));
        EXPECT_EQ(CL_INVALID_BINARY, error);
        EXPECT_EQ(CL_SUCCESS, status[0]);
        EXPECT_EQ(CL_INVALID_BINARY, status[1]);
    }
    EXPECT_EQ(0u, ProgramsOf(context));
    // Three source cases and two containers make 5, plus one for each IL length tried: 7 normally
    // and 6 under the sanitizers.
    EXPECT_EQ(5u + std::size(kIlLengths), context.notifications.Take().size());

    // Queries given more room than any answer needs write the answer only.
    cl_program program = SourceProgram(module, context.handle);
    cl_int error = 1;
    cl_sampler sampler =
        module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, &error);
    ASSERT_NE(nullptr, sampler);
    // The queries below are told the buffer is SIZE_MAX bytes long although it has 64. The 'x'
    // filling shows whether anything was written beyond the answer.
    std::vector<char> room(64, 'x');
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS,
              module.GetProgramInfo(program, CL_PROGRAM_SOURCE, SIZE_MAX, room.data(), &size));
    // The answer is the 18 characters of the source and its terminator, 19 bytes, so room[19] must
    // still hold 'x'.
    EXPECT_EQ(std::strlen("kernel void k() {}") + 1, size);
    EXPECT_EQ('x', room[size]);
    // The source text has overwritten the first 19 bytes. Without refilling, the next check would
    // look at room[4] and find a letter of the source there instead of 'x'.
    std::fill(room.begin(), room.end(), 'x');
    EXPECT_EQ(CL_SUCCESS,
              module.GetSamplerInfo(sampler, CL_SAMPLER_FILTER_MODE, SIZE_MAX, room.data(), &size));
    EXPECT_EQ(sizeof(cl_filter_mode), size);
    EXPECT_EQ('x', room[size]);
    EXPECT_EQ(CL_SUCCESS, module.ReleaseSampler(sampler));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
}

} // namespace
