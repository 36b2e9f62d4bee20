// Programs, kernels and samplers through the exported functions: programs
// made from source and built over the back-end double, their kernels made,
// set, queried and run, samplers, the option string a build hands on, and the
// rows that trace nothing.

#include "KernelRunSupport.h"

#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace EntryPointTests
{
namespace
{

using Zemyx::OpenCL::Framework::FrameworkProxy;

// Query helpers for the tests below. They check with EXPECT, so a failed query is recorded and the
// test runs on with a zeroed value.
class ProgramEntryPointTest : public KernelRunFixture
{
protected:
    // The size of T goes to the query as the buffer size, so T has to be the type the queried name
    // answers with: cl_uint for a count, cl_context for the context. On failure the caller gets
    // T's zero value, 0 or null.
    template <class T> T ProgramInfo(cl_program program, cl_program_info name) {
        T value{};
        EXPECT_EQ(CL_SUCCESS, clGetProgramInfo(program, name, sizeof(value), &value, nullptr));
        return value;
    }
    template <class T> T KernelInfo(cl_kernel kernel, cl_kernel_info name) {
        T value{};
        EXPECT_EQ(CL_SUCCESS, clGetKernelInfo(kernel, name, sizeof(value), &value, nullptr));
        return value;
    }
    // Reads the name into a zeroed buffer, so the string ends even when the query fails. The size
    // answered has to count the terminator: "empty" answers 6. A name has to fit in 63 characters
    // plus the terminator.
    std::string KernelName(cl_kernel kernel) {
        char name[64] = {};
        size_t size = 0;
        EXPECT_EQ(CL_SUCCESS,
                  clGetKernelInfo(kernel, CL_KERNEL_FUNCTION_NAME, sizeof(name), name, &size));
        EXPECT_EQ(std::strlen(name) + 1, size);
        return name;
    }
};

// The text given with lengths is what the program holds: a length cuts its
// string, a length of 0 takes the string to its end. References count up and
// down, and the last release leaves an unknown handle.
TEST_F(ProgramEntryPointTest, SourceProgramsHoldTheirTextAndCountReferences)
{
    // Length 11 keeps "kernel void" and drops " XXXX"; length 0 takes the second string whole,
    // with its leading blank. Joined, they read "kernel void k(global int* p) { *p = 1; }".
    const char* strings[] = {"kernel void XXXX", " k(global int* p) { *p = 1; }"};
    const size_t lengths[] = {11, 0};
    // Starts as an error code, so a creation that succeeds without writing errcode_ret fails the
    // next check.
    cl_int error = CL_INVALID_VALUE;
    cl_program program = clCreateProgramWithSource(context, 2, strings, lengths, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, program);

    // The first query asks only for the size, the second fills a string of that size. The size
    // includes the terminating null, which is why the expected text has '\0' appended.
    size_t size = 0;
    ASSERT_EQ(CL_SUCCESS, clGetProgramInfo(program, CL_PROGRAM_SOURCE, 0, nullptr, &size));
    std::string text(size, '\0');
    ASSERT_EQ(CL_SUCCESS, clGetProgramInfo(program, CL_PROGRAM_SOURCE, size, text.data(), nullptr));
    EXPECT_EQ(std::string("kernel void k(global int* p) { *p = 1; }") + '\0', text);
    EXPECT_EQ(context, ProgramInfo<cl_context>(program, CL_PROGRAM_CONTEXT));
    EXPECT_EQ(1u, ProgramInfo<cl_uint>(program, CL_PROGRAM_NUM_DEVICES));
    // This query writes an array of devices. One cl_device_id is room enough because the program
    // has exactly one device, as the check before it shows.
    EXPECT_EQ(device, ProgramInfo<cl_device_id>(program, CL_PROGRAM_DEVICES));
    // Starts as a value other than the expected one, so a query that writes nothing is noticed.
    cl_build_status status = CL_BUILD_SUCCESS;
    EXPECT_EQ(CL_SUCCESS, clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_STATUS,
                                                sizeof(status), &status, nullptr));
    EXPECT_EQ(CL_BUILD_NONE, status);

    // The count goes from 1 to 2 and back to 1; the release after that takes it to 0 and ends the
    // program.
    EXPECT_EQ(CL_SUCCESS, clRetainProgram(program));
    EXPECT_EQ(2u, ProgramInfo<cl_uint>(program, CL_PROGRAM_REFERENCE_COUNT));
    EXPECT_EQ(CL_SUCCESS, clReleaseProgram(program));
    EXPECT_EQ(1u, ProgramInfo<cl_uint>(program, CL_PROGRAM_REFERENCE_COUNT));
    EXPECT_EQ(CL_SUCCESS, clReleaseProgram(program));
    // The same pointer value again, now with no program behind it. Nothing is created in between,
    // so no new object can have taken its address and made the handle valid again.
    EXPECT_EQ(CL_INVALID_PROGRAM, clReleaseProgram(program));
    EXPECT_EQ(CL_INVALID_PROGRAM, clGetProgramInfo(program, CL_PROGRAM_SOURCE, 0, nullptr, &size));
}

// A program built over the double: its kernels made one by one and all at
// once, queried, given arguments through clSetKernelArg and run.
TEST_F(ProgramEntryPointTest, KernelsOfABuiltProgramAreMadeSetQueriedAndRun)
{
    cl_program program = NewBuiltProgram({VectorAddScript(), KernelScript("empty")});
    ASSERT_NE(nullptr, program);

    // A null array with room for 0 kernels asks only how many there are.
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clCreateKernelsInProgram(program, 0, nullptr, &count));
    EXPECT_EQ(2u, count);
    // Room for one where two are needed: the call has to refuse as a whole and not fill the slot
    // it was given.
    cl_kernel few[1] = {};
    count = 0;
    EXPECT_EQ(CL_INVALID_VALUE, clCreateKernelsInProgram(program, 1, few, &count));
    EXPECT_EQ(nullptr, few[0]);
    // One slot more than there are kernels. The last holds a marker value that is only compared,
    // never used as a handle.
    cl_kernel all[3] = {nullptr, nullptr, reinterpret_cast<cl_kernel>(0x1)};
    count = 0;
    ASSERT_EQ(CL_SUCCESS, clCreateKernelsInProgram(program, 3, all, &count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(reinterpret_cast<cl_kernel>(0x1), all[2]) << "only the kernels made are written";
    // Sorted, because the test does not depend on the order in which the program's kernels come
    // back.
    std::vector<std::string> names = {KernelName(all[0]), KernelName(all[1])};
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"empty", "vector_add"}), names);

    cl_int error = CL_INVALID_VALUE;
    cl_kernel kernel = clCreateKernel(program, "vector_add", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, kernel);
    EXPECT_EQ("vector_add", KernelName(kernel));
    // Indices 0 to 3: two inputs, the output and the element count, as they are set further down.
    EXPECT_EQ(4u, KernelInfo<cl_uint>(kernel, CL_KERNEL_NUM_ARGS));
    EXPECT_EQ(program, KernelInfo<cl_program>(kernel, CL_KERNEL_PROGRAM));
    EXPECT_EQ(context, KernelInfo<cl_context>(kernel, CL_KERNEL_CONTEXT));
    // The retain is paired with a release here, so the kernel is back at one reference for its
    // last release at the end of the test.
    EXPECT_EQ(CL_SUCCESS, clRetainKernel(kernel));
    EXPECT_EQ(2u, KernelInfo<cl_uint>(kernel, CL_KERNEL_REFERENCE_COUNT));
    EXPECT_EQ(CL_SUCCESS, clReleaseKernel(kernel));
    // Starts at 0, so a positive size proves that the query wrote it.
    size_t groupSize = 0;
    EXPECT_EQ(CL_SUCCESS, clGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE,
                                                   sizeof(groupSize), &groupSize, nullptr));
    EXPECT_LT(0u, groupSize);
    // A null device is accepted here because the kernel's program has just one device to choose
    // from.
    EXPECT_EQ(CL_SUCCESS, clGetKernelWorkGroupInfo(kernel, nullptr, CL_KERNEL_WORK_GROUP_SIZE,
                                                   sizeof(groupSize), &groupSize, nullptr));
    // A live object of the wrong kind: the context's address passed as a device has to be refused
    // although it points at a real object.
    EXPECT_EQ(CL_INVALID_DEVICE,
              clGetKernelWorkGroupInfo(kernel, reinterpret_cast<cl_device_id>(context),
                                       CL_KERNEL_WORK_GROUP_SIZE, sizeof(groupSize), &groupSize,
                                       nullptr));
    // The error variable still holds CL_SUCCESS from the creation above, so the refusal has to
    // write its own code.
    EXPECT_EQ(nullptr, clCreateKernel(program, "absent", &error));
    EXPECT_EQ(CL_INVALID_KERNEL_NAME, error);

    // 517 is odd, so no even work-group size divides it; the launch below passes no local size and
    // leaves the split to the implementation.
    constexpr int kCount = 517;
    std::vector<int> a(kCount), b(kCount), c(kCount, -1);
    // Each sum is 3 * i + 1000 - i = 1000 + 2 * i, from 1000 at element 0 to 2032 at element 516.
    // No sum is -1, the value c starts with, so an element the read leaves out shows up.
    for (int i = 0; i < kCount; ++i)
    {
        a[i] = 3 * i;
        b[i] = 1000 - i;
    }
    // The two inputs are copied when the buffers are created, so a and b stay as the reference for
    // the sums.
    cl_mem buffers[3] = {
        NewBuffer(sizeof(int) * kCount, CL_MEM_COPY_HOST_PTR | CL_MEM_READ_ONLY, a.data()),
        NewBuffer(sizeof(int) * kCount, CL_MEM_COPY_HOST_PTR | CL_MEM_READ_ONLY, b.data()),
        NewBuffer(sizeof(int) * kCount)};
    // A buffer argument is passed as the address of its handle with the handle's size, not the
    // buffer's size.
    for (cl_uint i = 0; i < 3; ++i)
        ASSERT_EQ(CL_SUCCESS, clSetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]));
    // Index 4 is one past the last argument, and 2 bytes are too few for the int at index 3.
    EXPECT_EQ(CL_INVALID_ARG_INDEX, clSetKernelArg(kernel, 4, sizeof(int), &kCount));
    EXPECT_EQ(CL_INVALID_ARG_SIZE, clSetKernelArg(kernel, 3, 2, &kCount));
    const size_t global = kCount;
    // Arguments 0 to 2 are set, and the refused 2-byte value must not count as setting argument 3,
    // so the launch is refused. Setting index 3 earlier would make this check fail.
    EXPECT_EQ(CL_INVALID_KERNEL_ARGS, clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global,
                                                             nullptr, 0, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, clSetKernelArg(kernel, 3, sizeof(int), &kCount));
    ASSERT_EQ(CL_SUCCESS, clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, nullptr, 0,
                                                 nullptr, nullptr));
    // A blocking read, so c is complete on return. It needs no event from the launch, because this
    // queue runs its commands in order.
    ASSERT_EQ(CL_SUCCESS, clEnqueueReadBuffer(queue, buffers[2], CL_TRUE, 0, sizeof(int) * kCount,
                                              c.data(), 0, nullptr, nullptr));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(a[i] + b[i], c[i]) << "element " << i;

    // The kernels' last releases leave unknown handles.
    for (cl_kernel made : {kernel, all[0], all[1]})
    {
        // All three kernels hold one reference by now. A retain after the last release has to be
        // refused; it cannot bring the kernel back.
        EXPECT_EQ(CL_SUCCESS, clReleaseKernel(made));
        EXPECT_EQ(CL_INVALID_KERNEL, clRetainKernel(made));
    }
    for (cl_mem buffer : buffers)
        EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
}

// Handles the module does not hold and arguments it refuses: its codes come
// back unchanged, creations give null with the code in errcode_ret (and null
// without errcode_ret).
TEST_F(ProgramEntryPointTest, CallsTheModuleRefusesGetItsCodes)
{
    // Memory the test owns, aligned as an object might be, that was never handed out as a handle.
    // A check that looks at the address therefore reads valid storage and still has to refuse it.
    alignas(64) static char foreign[256] = {};
    auto* badContext = reinterpret_cast<cl_context>(foreign);
    auto* badProgram = reinterpret_cast<cl_program>(foreign);
    auto* badKernel = reinterpret_cast<cl_kernel>(foreign);
    auto* badSampler = reinterpret_cast<cl_sampler>(foreign);
    char bytes[64] = {};
    const char* source = "kernel void k() {}";
    // The null entry is the second of two strings, so the call has to look past the first to find
    // it.
    const char* nullEntry[] = {"kernel void k", nullptr};
    // The length covers the four characters of the binary without the terminator. The binary calls
    // below are all refused over their device or binary arguments.
    const size_t length = 4;
    const unsigned char* binary = reinterpret_cast<const unsigned char*>("BCxx");
    cl_int binaryStatus = 1;
    cl_int error = CL_SUCCESS;
    // A live program that is never built, so the calls that use it are refused for its state or
    // for other arguments and not for an unknown handle.
    cl_program unbuilt = clCreateProgramWithSource(context, 1, &source, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);

    // One call that answers with its code directly. The name is printed on a mismatch, since the
    // table's checks share one line.
    struct Case
    {
        const char* call;
        cl_int result;
        cl_int expected;
    };
    // The calls run in order while this array is initialised; the loop afterwards only compares. A
    // wrong code in one row does not keep the others from being checked.
    const Case cases[] = {
        {"clRetainProgram", clRetainProgram(badProgram), CL_INVALID_PROGRAM},
        {"clReleaseProgram", clReleaseProgram(nullptr), CL_INVALID_PROGRAM},
        {"clGetProgramInfo",
         clGetProgramInfo(badProgram, CL_PROGRAM_SOURCE, sizeof(bytes), bytes, nullptr),
         CL_INVALID_PROGRAM},
        {"clGetProgramBuildInfo",
         clGetProgramBuildInfo(badProgram, device, CL_PROGRAM_BUILD_LOG, sizeof(bytes), bytes,
                               nullptr),
         CL_INVALID_PROGRAM},
        {"clBuildProgram", clBuildProgram(badProgram, 0, nullptr, nullptr, nullptr, nullptr),
         CL_INVALID_PROGRAM},
        {"clBuildProgram with user data and no callback",
         clBuildProgram(unbuilt, 0, nullptr, nullptr, nullptr, bytes), CL_INVALID_VALUE},
        {"clCreateKernelsInProgram", clCreateKernelsInProgram(badProgram, 0, nullptr, nullptr),
         CL_INVALID_PROGRAM},
        {"clCreateKernelsInProgram of a program never built",
         clCreateKernelsInProgram(unbuilt, 0, nullptr, nullptr), CL_INVALID_PROGRAM_EXECUTABLE},
        {"clRetainKernel", clRetainKernel(badKernel), CL_INVALID_KERNEL},
        {"clReleaseKernel", clReleaseKernel(nullptr), CL_INVALID_KERNEL},
        {"clSetKernelArg", clSetKernelArg(badKernel, 0, 4, bytes), CL_INVALID_KERNEL},
        {"clGetKernelInfo",
         clGetKernelInfo(badKernel, CL_KERNEL_NUM_ARGS, sizeof(bytes), bytes, nullptr),
         CL_INVALID_KERNEL},
        {"clGetKernelWorkGroupInfo",
         clGetKernelWorkGroupInfo(badKernel, device, CL_KERNEL_WORK_GROUP_SIZE, sizeof(bytes),
                                  bytes, nullptr),
         CL_INVALID_KERNEL},
        {"clRetainSampler", clRetainSampler(badSampler), CL_INVALID_SAMPLER},
        {"clReleaseSampler", clReleaseSampler(nullptr), CL_INVALID_SAMPLER},
        {"clGetSamplerInfo",
         clGetSamplerInfo(badSampler, CL_SAMPLER_CONTEXT, sizeof(bytes), bytes, nullptr),
         CL_INVALID_SAMPLER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.call;

    // A creation is kept as a function, because it runs twice: once with errcode_ret and once
    // without. Returning void* lets programs, kernels and samplers share one table.
    struct Creation
    {
        const char* call;
        std::function<void*(cl_int*)> make;
        cl_int expected;
    };
    const Creation creations[] = {
        {"clCreateProgramWithSource of an unknown context",
         [&](cl_int* e) { return clCreateProgramWithSource(badContext, 1, &source, nullptr, e); },
         CL_INVALID_CONTEXT},
        {"clCreateProgramWithSource without strings",
         [&](cl_int* e) { return clCreateProgramWithSource(context, 1, nullptr, nullptr, e); },
         CL_INVALID_VALUE},
        {"clCreateProgramWithSource of no strings",
         [&](cl_int* e) { return clCreateProgramWithSource(context, 0, &source, nullptr, e); },
         CL_INVALID_VALUE},
        {"clCreateProgramWithSource with a null string",
         [&](cl_int* e) { return clCreateProgramWithSource(context, 2, nullEntry, nullptr, e); },
         CL_INVALID_VALUE},
        {"clCreateProgramWithBinary without devices",
         [&](cl_int* e) {
             // One device is announced but the list is null; the length and the binary are valid,
             // so only the list can be the cause.
             return clCreateProgramWithBinary(context, 1, nullptr, &length, &binary, nullptr, e);
         },
         CL_INVALID_VALUE},
        {"clCreateProgramWithBinary of no devices",
         [&](cl_int* e) {
             // The reverse case: the list is there, but the count says 0.
             return clCreateProgramWithBinary(context, 0, &device, &length, &binary, nullptr, e);
         },
         CL_INVALID_VALUE},
        {"clCreateProgramWithBinary without binaries",
         [&](cl_int* e) {
             // Devices and lengths are given and only the array of binaries is null.
             return clCreateProgramWithBinary(context, 1, &device, &length, nullptr, &binaryStatus,
                                              e);
         },
         CL_INVALID_VALUE},
        {"clCreateProgramWithBuiltInKernels without names",
         [&](cl_int* e) {
             return clCreateProgramWithBuiltInKernels(context, 1, &device, nullptr, e);
         },
         CL_INVALID_VALUE},
        {"clCreateProgramWithBuiltInKernels of an unknown context",
         [&](cl_int* e) {
             // The name and the device list are filled in here, which leaves the context as the
             // argument to refuse.
             return clCreateProgramWithBuiltInKernels(badContext, 1, &device, "k", e);
         },
         CL_INVALID_CONTEXT},
        {"clCreateProgramWithIL without IL",
         [&](cl_int* e) { return clCreateProgramWithIL(context, nullptr, sizeof(bytes), e); },
         CL_INVALID_VALUE},
        {"clCreateProgramWithIL of no bytes, before the context is looked at",
         [&](cl_int* e) { return clCreateProgramWithIL(badContext, bytes, 0, e); },
         CL_INVALID_VALUE},
        {"clCreateProgramWithIL of an unknown context",
         [&](cl_int* e) { return clCreateProgramWithIL(badContext, bytes, sizeof(bytes), e); },
         CL_INVALID_CONTEXT},
        {"clCreateProgramWithIL of bytes that are no SPIR-V module",
         [&](cl_int* e) { return clCreateProgramWithIL(context, bytes, sizeof(bytes), e); },
         CL_INVALID_VALUE},
        {"clCreateProgramWithILKHR by its address, of an unknown context",
         [&](cl_int* e) {
             // If the function cannot be found by name, the lambda returns the address of bytes.
             // That is not null, so a failed look-up fails the check instead of passing for a
             // refused creation.
             auto create = reinterpret_cast<decltype(&clCreateProgramWithILKHR)>(
                 clGetExtensionFunctionAddress("clCreateProgramWithILKHR"));
             return create ? static_cast<void*>(create(badContext, bytes, sizeof(bytes), e))
                           : static_cast<void*>(bytes);
         },
         CL_INVALID_CONTEXT},
        {"clCreateKernel of an unknown program",
         [&](cl_int* e) { return clCreateKernel(badProgram, "k", e); }, CL_INVALID_PROGRAM},
        {"clCreateKernel of a program never built",
         [&](cl_int* e) { return clCreateKernel(unbuilt, "k", e); }, CL_INVALID_PROGRAM_EXECUTABLE},
        {"clCreateSampler of an unknown context",
         [&](cl_int* e) {
             // The modes are valid ones, so the refusal has to come from the context.
             return clCreateSampler(badContext, CL_TRUE, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, e);
         },
         CL_INVALID_CONTEXT},
        {"clCreateSampler with an unknown addressing mode",
         [&](cl_int* e) { return clCreateSampler(context, CL_TRUE, 0x7777, CL_FILTER_NEAREST, e); },
         CL_INVALID_VALUE},
        {"clCreateSamplerWithProperties with an unknown key",
         [&](cl_int* e) {
             // Key and value pairs ended by a 0 key; the first key is the unknown one.
             const cl_sampler_properties list[] = {0x7777, 1, 0};
             return clCreateSamplerWithProperties(context, list, e);
         },
         CL_INVALID_VALUE},
    };
    for (const Creation& c : creations)
    {
        // Set back to success for each row, so a code left over from the row before cannot satisfy
        // the check.
        error = CL_SUCCESS;
        EXPECT_EQ(nullptr, c.make(&error)) << c.call;
        EXPECT_EQ(c.expected, error) << c.call;
        // The same refusal with nowhere to put the code: the call has to return null without
        // writing through the null pointer.
        EXPECT_EQ(nullptr, c.make(nullptr)) << c.call << " without errcode_ret";
    }
    // The refused calls must have left the program alive with its one reference.
    EXPECT_EQ(CL_SUCCESS, clReleaseProgram(unbuilt));
}

// Samplers keep what they were made with, as arguments or as a property list
// (which they also answer), and count their references.
TEST_F(ProgramEntryPointTest, SamplersKeepTheirModesAndProperties)
{
    cl_int error = CL_INVALID_VALUE;
    cl_sampler sampler =
        clCreateSampler(context, CL_FALSE, CL_ADDRESS_REPEAT, CL_FILTER_LINEAR, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, sampler);
    // One 8-byte value serves all the queries. It starts at 0, so an answer narrower than 8 bytes,
    // such as a cl_uint, leaves the upper bytes zero and compares correctly on a little-endian
    // host.
    auto info = [](cl_sampler s, cl_sampler_info name) {
        cl_ulong value = 0;
        EXPECT_EQ(CL_SUCCESS, clGetSamplerInfo(s, name, sizeof(value), &value, nullptr));
        return value;
    };
    // CL_FALSE is 0, the value the helper starts from, so here it is the success check in the
    // helper that carries the weight.
    EXPECT_EQ(static_cast<cl_ulong>(CL_FALSE), info(sampler, CL_SAMPLER_NORMALIZED_COORDS));
    EXPECT_EQ(static_cast<cl_ulong>(CL_ADDRESS_REPEAT), info(sampler, CL_SAMPLER_ADDRESSING_MODE));
    EXPECT_EQ(static_cast<cl_ulong>(CL_FILTER_LINEAR), info(sampler, CL_SAMPLER_FILTER_MODE));
    EXPECT_EQ(reinterpret_cast<cl_ulong>(context), info(sampler, CL_SAMPLER_CONTEXT));
    // The retain makes two references, so two releases succeed and the third finds no sampler.
    EXPECT_EQ(CL_SUCCESS, clRetainSampler(sampler));
    EXPECT_EQ(2u, info(sampler, CL_SAMPLER_REFERENCE_COUNT));
    EXPECT_EQ(CL_SUCCESS, clReleaseSampler(sampler));
    EXPECT_EQ(CL_SUCCESS, clReleaseSampler(sampler));
    EXPECT_EQ(CL_INVALID_SAMPLER, clReleaseSampler(sampler));

    // The addressing mode is left out on purpose: the sampler has to fill in CL_ADDRESS_CLAMP,
    // while the listed filter mode is kept.
    const cl_sampler_properties list[] = {CL_SAMPLER_FILTER_MODE, CL_FILTER_LINEAR,
                                          CL_SAMPLER_NORMALIZED_COORDS, CL_FALSE, 0};
    cl_sampler listed = clCreateSamplerWithProperties(context, list, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(static_cast<cl_ulong>(CL_FILTER_LINEAR), info(listed, CL_SAMPLER_FILTER_MODE));
    EXPECT_EQ(static_cast<cl_ulong>(CL_ADDRESS_CLAMP), info(listed, CL_SAMPLER_ADDRESSING_MODE));
    size_t size = 0;
    // Asks for the size first. The list has five entries of 8 bytes with its closing 0, so 40
    // bytes are expected.
    ASSERT_EQ(CL_SUCCESS, clGetSamplerInfo(listed, CL_SAMPLER_PROPERTIES, 0, nullptr, &size));
    std::vector<cl_sampler_properties> answered(size / sizeof(cl_sampler_properties));
    ASSERT_EQ(CL_SUCCESS,
              clGetSamplerInfo(listed, CL_SAMPLER_PROPERTIES, size, answered.data(), nullptr));
    // The list comes back as it was given: same order, closing 0 included, and no entry added for
    // the addressing mode that took its default.
    EXPECT_EQ(std::vector<cl_sampler_properties>(std::begin(list), std::end(list)), answered);
    EXPECT_EQ(CL_SUCCESS, clReleaseSampler(listed));

    // A repeated key is refused.
    const cl_sampler_properties twice[] = {CL_SAMPLER_FILTER_MODE, CL_FILTER_LINEAR,
                                           CL_SAMPLER_FILTER_MODE, CL_FILTER_NEAREST, 0};
    // The two values for the key differ, so neither could be picked without ignoring the other.
    // The error variable holds CL_SUCCESS before the call and has to be overwritten.
    EXPECT_EQ(nullptr, clCreateSamplerWithProperties(context, twice, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
}

// The options a build hands on are the caller's, then the environment
// variable's after one blank; the variable is read on every call. The enter
// callback sees the argument the operation then reads.
TEST_F(ProgramEntryPointTest, BuildHandsOnTheCallersOptionsThenTheEnvironments)
{
    // Filled by the callback during the build call and read after the call has returned.
    std::vector<std::string> seen;
    TracingClient client({TracingId::clBuildProgram},
                         [&](cl_uint, Tracing::TracingCallRecord& record) {
                             // The exit callback is skipped, so one build call adds exactly one
                             // entry.
                             if (record.site == Tracing::TRACING_SITE_ENTER)
                             {
                                 // Arguments count from 0: program, device count, device list,
                                 // then the options at index 3.
                                 const char* options = Argument<const char*>(record, 3);
                                 seen.push_back(options != nullptr ? options : "(null)");
                             }
                         });
    // The null program makes each build fail with CL_INVALID_PROGRAM, yet the enter callback has
    // seen the options by then, so the cases need no real build. The log is emptied for each case,
    // and its size is checked before the first entry is read.
    ForEachBuildOptionCase(BuildOptionCases(), [&](const BuildOptionCase& c) {
        seen.clear();
        EXPECT_EQ(CL_INVALID_PROGRAM,
                  clBuildProgram(nullptr, 0, nullptr, c.options, nullptr, nullptr));
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(c.expected, seen[0]);
    });
}

// Three rows trace nothing: a client enabled on every point is never called
// and the caller count never moves, while a traced row on the same client is.
TEST_F(ProgramEntryPointTest, RowsWithoutTracingNeverCountThemselvesIn)
{
    // Program and kernel are made before the client exists, so their creation is not among the
    // callbacks counted later.
    cl_program program = NewBuiltProgram({KernelScript("k")});
    ASSERT_NE(nullptr, program);
    cl_int error = CL_INVALID_VALUE;
    cl_kernel kernel = clCreateKernel(program, "k", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    auto suggest = reinterpret_cast<decltype(&clGetKernelSuggestedLocalWorkSizeKHR)>(
        clGetExtensionFunctionAddressForPlatform(platform, "clGetKernelSuggestedLocalWorkSizeKHR"));
    ASSERT_NE(nullptr, suggest);
    // The look-up by name has to give the exported function itself, not a wrapper around it.
    auto specialise = reinterpret_cast<decltype(&clSetProgramSpecializationConstant)>(
        clGetExtensionFunctionAddress("clSetProgramSpecializationConstant"));
    ASSERT_EQ(&clSetProgramSpecializationConstant, specialise);

    // Counts enter and exit separately, so one traced call adds 2.
    std::atomic<int> callbacks{0};
    TracingClient client([&](cl_uint, Tracing::TracingCallRecord&) { ++callbacks; });
    // Taken with the client already enabled, so the later comparison is between two values with
    // tracing on.
    const std::uint32_t before = Tracing::tracingState.load();
    const size_t global[1] = {64};
    size_t local[1] = {0};
    // The suggested size has to divide the 64 work items evenly: 16 would pass, 24 would not.
    EXPECT_EQ(CL_SUCCESS, suggest(queue, kernel, 1, nullptr, global, local));
    EXPECT_LT(0u, local[0]);
    EXPECT_EQ(0u, global[0] % local[0]);
    size_t groups = 0;
    // Uses the local size suggested just above, so the two queries have to stay in this order.
    EXPECT_EQ(CL_SUCCESS, clGetKernelMaxConcurrentWorkGroupCountZEMYX(queue, kernel, 1, nullptr,
                                                                      local, &groups));
    EXPECT_LT(0u, groups);
    const int value = 1;
    // The refusal is expected; what matters here is that a refused call reaches no callback
    // either.
    EXPECT_EQ(CL_INVALID_PROGRAM, specialise(program, 0, sizeof(value), &value));
    cl_int ilError = CL_SUCCESS;
    EXPECT_EQ(nullptr, clCreateProgramWithILKHR(context, nullptr, 0, &ilError));
    EXPECT_EQ(CL_INVALID_VALUE, ilError);
    // Has to come before the kernel's release, which is traced and would move the count.
    EXPECT_EQ(0, callbacks.load());
    EXPECT_EQ(before, Tracing::tracingState.load());
    EXPECT_EQ(CL_SUCCESS, clReleaseKernel(kernel));
    // The release is one traced call: enter and exit make 2, which proves that the client was
    // listening all along.
    EXPECT_EQ(2, callbacks.load());
    // The core form is traced.
    EXPECT_EQ(nullptr, clCreateProgramWithIL(context, nullptr, 0, &ilError));
    // Two more for the core function, although it refused its arguments: a refused call still
    // reports enter and exit.
    EXPECT_EQ(4, callbacks.load());
}

// Application threads share one context, one program and two queues (in order
// and out of order). Each makes its own kernels and buffers, sets arguments,
// launches vector adds chained through its previous launch, reads the sums
// back and releases everything while the others do the same; each also puts
// a handle it released in a marker's wait list, which is refused or (when a
// live event took its storage) waits for that event. Every thread gets its
// own sums, and nothing hangs.
TEST_F(ProgramEntryPointTest, ApplicationThreadsShareAContextItsProgramAndQueues)
{
    // Built once before the threads start; the threads only make kernels from it.
    cl_program program = NewBuiltProgram({VectorAddScript()});
    ASSERT_NE(nullptr, program);
    cl_int error = CL_INVALID_VALUE;
    const cl_queue_properties outOfOrder[] = {CL_QUEUE_PROPERTIES,
                                              CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0};
    cl_command_queue other =
        clCreateCommandQueueWithProperties(context, device, outOfOrder, &error);
    ASSERT_EQ(CL_SUCCESS, error);

    constexpr int kThreads = 8;
    constexpr int kRounds = 12;
    constexpr int kCount = 301;
    // Threads add their failures under this lock, and the main thread reports them after the
    // joins.
    std::mutex failuresLock;
    std::vector<std::string> failures;
    auto fail = [&](int thread, int round, const std::string& what) {
        std::lock_guard<std::mutex> lock(failuresLock);
        failures.push_back("thread " + std::to_string(thread) + " round " +
                           std::to_string(round) + ": " + what);
    };
    // Captures everything by reference, which holds because all threads are joined before the
    // test's locals go away.
    auto work = [&](int thread) {
        // Threads with an even number use the in-order queue, the others the out-of-order one:
        // four threads on each.
        cl_command_queue target = thread % 2 == 0 ? queue : other;
        // The thread owns a reference to the previous launch's event. The released handle is only
        // a leftover pointer value that owns nothing.
        cl_event previous = nullptr;
        cl_event released = nullptr;
        for (int round = 0; round < kRounds; ++round)
        {
            cl_int code = CL_INVALID_VALUE;
            cl_kernel kernel = clCreateKernel(program, "vector_add", &code);
            if (code != CL_SUCCESS)
                return fail(thread, round, "clCreateKernel " + std::to_string(code));
            std::vector<int> a(kCount), b(kCount), c(kCount, -1);
            // Each element's sum is thread * 100000 + round * 1000: thread 3 in round 5 expects
            // 305000 throughout. Rounds add at most 11000, so no two threads or rounds share a
            // sum, and data from another one is noticed.
            for (int i = 0; i < kCount; ++i)
            {
                a[i] = thread * 100000 + i;
                b[i] = round * 1000 - i;
            }
            const size_t bytes = sizeof(int) * kCount;
            // The three creations share one code variable, so success is judged by the handles and
            // not by the code.
            cl_mem buffers[3] = {
                clCreateBuffer(context, CL_MEM_COPY_HOST_PTR | CL_MEM_READ_ONLY, bytes, a.data(),
                               &code),
                clCreateBuffer(context, CL_MEM_COPY_HOST_PTR | CL_MEM_READ_ONLY, bytes, b.data(),
                               &code),
                clCreateBuffer(context, CL_MEM_WRITE_ONLY, bytes, nullptr, &code)};
            bool ok = buffers[0] && buffers[1] && buffers[2];
            // The first refusal clears the flag and skips the remaining steps, but the clean-up
            // further down still runs.
            for (cl_uint i = 0; ok && i < 3; ++i)
                ok = clSetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]) == CL_SUCCESS;
            ok = ok && clSetKernelArg(kernel, 3, sizeof(int), &kCount) == CL_SUCCESS;
            const size_t global = kCount;
            cl_event launched = nullptr;
            // The first round has no previous launch, and an empty wait list has to be a count of
            // 0 with a null pointer.
            if (ok)
                ok = clEnqueueNDRangeKernel(target, kernel, 1, nullptr, &global, nullptr,
                                            previous ? 1 : 0, previous ? &previous : nullptr,
                                            &launched) == CL_SUCCESS;
            // The read waits for the launch's event, because the out-of-order queue could
            // otherwise run it before the sums are written. It blocks, so c is complete when it
            // returns.
            if (ok)
                ok = clEnqueueReadBuffer(target, buffers[2], CL_TRUE, 0, bytes, c.data(), 1,
                                         &launched, nullptr) == CL_SUCCESS;
            if (!ok)
                fail(thread, round, "set-up, launch or read refused");
            // Stops at the first wrong element, so a bad round adds one entry and not 301.
            for (int i = 0; ok && i < kCount; ++i)
                if (c[i] != a[i] + b[i])
                {
                    fail(thread, round, "element " + std::to_string(i));
                    break;
                }
            // First taken in round 2: round 0 launches, round 1 releases that event, and round 2
            // uses its old handle.
            if (released != nullptr)
            {
                cl_event marker = nullptr;
                code = clEnqueueMarkerWithWaitList(target, 1, &released, &marker);
                // The marker was accepted, so the old address now belongs to a live event. Waiting
                // for the marker shows that this event completes too.
                if (code == CL_SUCCESS)
                    code = clWaitForEvents(1, &marker);
                else if (code != CL_INVALID_EVENT_WAIT_LIST)
                    fail(thread, round, "marker over a released handle " + std::to_string(code));
                if (marker != nullptr)
                    clReleaseEvent(marker);
            }
            // Reached after a failed round as well, so buffers that were never created are
            // skipped.
            for (cl_mem buffer : buffers)
                if (buffer != nullptr)
                    clReleaseMemObject(buffer);
            clReleaseKernel(kernel);
            // Released only after this round's launch, which had it in its wait list, has been
            // read back. The pointer value is kept for the marker in the next round.
            if (previous != nullptr)
            {
                clReleaseEvent(previous);
                released = previous;
            }
            // The reference from this round's launch passes on to the next round, or to the
            // release after the loop.
            previous = launched;
            // Leaves only after the clean-up, so a failed round still gives back its kernel and
            // buffers.
            if (!ok)
                break;
        }
        if (previous != nullptr)
            clReleaseEvent(previous);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    // After the joins no thread can add a failure, so the list is read without the lock.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
    // Markers may still be pending on this queue, so it is drained before it is released. The
    // in-order queue is not made here and is left alone.
    EXPECT_EQ(CL_SUCCESS, clFinish(other));
    EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(other));
}

} // namespace
} // namespace EntryPointTests
