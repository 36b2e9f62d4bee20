/*
 * Constructs programs from source strings, IL, device binaries, built-in kernels, library kernels
 * and as link targets, and checks the error and the state their device programs start in. A
 * constructor cannot return a code, so it writes one through its error pointer, and the tests
 * preset that variable to 1 to tell an untouched value from CL_SUCCESS. A refused program is still
 * an object that can be queried and released, and several tests do so. Where a device has to
 * refuse, a ForwardingDevice is used and the result fields of its agent are set before the program
 * is constructed.
 */
#include "ProgramOverDouble.h"

#include "ProgramContainer.h"
#include "ProgramForLink.h"
#include "ProgramWithBinary.h"
#include "ProgramWithBuiltInKernels.h"
#include "ProgramWithIL.h"
#include "ProgramWithLibraryKernels.h"

#include <CL/cl_ext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ProgramOverDouble;
using namespace Zemyx::OpenCL::Framework;

// The IL tests pass the whole array as accepted IL and its first 4 bytes alone as refused IL, so
// its length matters as much as its content. The binary test reuses it as a binary that must be
// refused.
const unsigned char kSpirv[] = {0x03, 0x02, 0x23, 0x07, 0x00, 0x00, 0x01, 0x00};

// Asks for the size first and then for exactly that many bytes. The result keeps the terminating
// NUL that the query counts, so callers must compare it with strings built from an explicit
// length.
std::string SourceText(const Program& program)
{
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, program.GetInfo(CL_PROGRAM_SOURCE, 0, nullptr, &size));
    // The filler is not zero, so a terminator found at the end was written by GetInfo and not left
    // over from the allocation.
    std::string text(size, '\x7f');
    EXPECT_EQ(CL_SUCCESS, program.GetInfo(CL_PROGRAM_SOURCE, size, text.data(), nullptr));
    return text;
}

TEST(ProgramKindsTest, SourceStringsAreJoinedByTheirLengths)
{
    CpuContext context;
    const char* strings[] = {"ab", "cd"};
    // A length of 1 takes only "a" from "ab", while 0 means that "cd" runs up to its own NUL.
    // Joined, that is "acd" plus one terminator, 4 bytes.
    const size_t lengths[] = {1, 0};
    cl_int error = 1;
    SharedPtr<Program> program(new ProgramWithSource(context.context, 2, strings, lengths, &error));
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(std::string("acd\0", 4), SourceText(*program));
    EXPECT_STREQ("ProgramWithSource", program->GetTypeName());
    ASSERT_EQ(1u, program->GetNumDevices());
    EXPECT_EQ(DEVICE_PROGRAM_SOURCE, program->GetDevicePrograms()[0]->GetStateInternal());

    const char* one[] = {"kernel"};
    // With no length array at all, the string is measured by its NUL: 6 characters and the
    // terminator make 7.
    SharedPtr<Program> plain(new ProgramWithSource(context.context, 1, one, nullptr, &error));
    EXPECT_EQ(std::string("kernel\0", 7), SourceText(*plain));
    char shortBuffer[3];
    // Three bytes cannot hold the 7 needed, and the query fails instead of returning a truncated
    // text.
    EXPECT_EQ(CL_INVALID_VALUE,
              plain->GetInfo(CL_PROGRAM_SOURCE, sizeof(shortBuffer), shortBuffer, nullptr));
}

TEST(ProgramKindsTest, SourceArgumentsAreChecked)
{
    CpuContext context;
    const char* withNull[] = {"a", nullptr};
    const char* strings[] = {"a", "b"};
    // SIZE_MAX + 1 wraps around to 0, so a sum taken without a check would look like an empty
    // source. The error must come before any copying, since the strings really hold one character
    // each.
    const size_t wrapping[] = {SIZE_MAX, 1};
    const struct
    {
        const char* what;
        cl_uint count;
        const char** strings;
        const size_t* lengths;
        cl_int expected;
    } cases[] = {
        {"no strings", 0, strings, nullptr, CL_INVALID_VALUE},
        {"null array", 1, nullptr, nullptr, CL_INVALID_VALUE},
        {"a null string", 2, withNull, nullptr, CL_INVALID_VALUE},
        {"lengths adding up past SIZE_MAX", 2, strings, wrapping, CL_OUT_OF_HOST_MEMORY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cl_int error = 1;
        SharedPtr<Program> program(
            new ProgramWithSource(context.context, c.count, c.strings, c.lengths, &error));
        EXPECT_EQ(c.expected, error);
        // After a refusal the source may be absent or empty, and both are accepted here. What must
        // not remain is text from a partly joined source, such as the "a" in front of the null
        // string.
        const char* text = program->GetSourceInternal();
        EXPECT_TRUE(text == nullptr || text[0] == '\0');
    }
}

TEST(ProgramKindsTest, ContextWithoutDevicesGivesProgramsWithoutDevicePrograms)
{
    // The context has an empty device list, so both programs below succeed with zero device
    // programs.
    DeviceContext context({});
    const char* source = "kernel void k() {}";
    cl_int error = 1;
    SharedPtr<Program> fromSource(
        new ProgramWithSource(context.context, 1, &source, nullptr, &error));
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(0u, fromSource->GetNumDevices());
    // Bytes that are not SPIR-V pass here because there is no device program to load them. On a
    // context with a device, other bytes of that kind give CL_INVALID_VALUE, as the next test
    // shows.
    SharedPtr<Program> fromIL(new ProgramWithIL(context.context, "junk", 4, &error));
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(0u, fromIL->GetNumDevices());
}

TEST(ProgramKindsTest, ILProgramsHoldSpirVOnly)
{
    CpuContext context;
    cl_int error = 1;
    SharedPtr<ProgramWithIL> program(
        new ProgramWithIL(context.context, kSpirv, sizeof(kSpirv), &error));
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(DEVICE_PROGRAM_SPIRV, program->GetDevicePrograms()[0]->GetStateInternal());
    EXPECT_EQ(sizeof(kSpirv), program->GetSize());
    unsigned char il[sizeof(kSpirv)] = {};
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_IL, sizeof(il), il, &size));
    EXPECT_EQ(sizeof(kSpirv), size);
    EXPECT_EQ(0, std::memcmp(kSpirv, il, sizeof(il)));
    // Asking an IL program for its source is not an error; it reports a size of 0.
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_SOURCE, 0, nullptr, &size));
    EXPECT_EQ(0u, size);

    SharedPtr<Program> notSpirv(new ProgramWithIL(context.context, "BCxyz", 5, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    // The same leading bytes as the accepted IL, cut to 4, so the length alone causes the refusal.
    SharedPtr<Program> tooShort(new ProgramWithIL(context.context, kSpirv, 4, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
}

TEST(ProgramKindsTest, SpecializationConstants)
{
    CpuContext context;
    cl_int error = 1;
    SharedPtr<ProgramWithIL> program(
        new ProgramWithIL(context.context, kSpirv, sizeof(kSpirv), &error));
    // No descriptors are set yet, so even id 1, which is accepted further down, is unknown at this
    // point.
    EXPECT_EQ(CL_INVALID_SPEC_ID, program->AddSpecConst(1, 4, "\1\0\0\0"));
    // Each pair is an id and the size in bytes its value must have. Id 4 gets the size 3 on
    // purpose, to reach the case of a value that fits no integer type.
    program->SetSpecConstDescriptors({{1, 4}, {2, 1}, {3, 8}, {4, 3}});

    const unsigned char one[] = {0x01, 0x00, 0x00, 0x00};
    const uint64_t wide = 0x1122334455667788ull;
    const struct
    {
        const char* what;
        cl_uint id;
        size_t size;
        const void* value;
        // The rows run in order on one program, so the accepted ones build up the state that is
        // read back after the loop. Id 1 is refused twice before it is set, which shows that a
        // refusal does not block a later valid call.
        cl_int expected;
    } cases[] = {
        {"unknown id", 9, 4, one, CL_INVALID_SPEC_ID},
        {"size differs", 1, 8, one, CL_INVALID_VALUE},
        {"null value", 1, 4, nullptr, CL_INVALID_VALUE},
        {"four bytes 01 00 00 00", 1, 4, one, CL_SUCCESS},
        {"one byte", 2, 1, "\xff", CL_SUCCESS},
        {"eight bytes", 3, 8, &wide, CL_SUCCESS},
        {"a size no integer has", 4, 3, one, CL_SUCCESS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, program->AddSpecConst(c.id, c.size, c.value));
    }
    std::vector<uint32_t> ids;
    std::vector<uint64_t> values;
    program->GetSpecConsts(ids, values);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), ids);
    // Values are widened to 64 bits without sign extension, so the byte ff becomes 0xff. The bytes
    // 01 00 00 00 read as 1 in little-endian order. The 3-byte constant was accepted, yet it reads
    // back as 0.
    EXPECT_EQ((std::vector<uint64_t>{1, 0xff, wide, 0}), values);

    // A second set replaces the value and keeps one entry.
    const uint32_t seven = 7;
    EXPECT_EQ(CL_SUCCESS, program->AddSpecConst(1, 4, &seven));
    // The vectors still hold the four entries of the first call. A size of 4 and not 8 afterwards
    // shows that GetSpecConsts replaces their contents instead of appending.
    program->GetSpecConsts(ids, values);
    EXPECT_EQ(4u, ids.size());
    EXPECT_EQ(7u, values[0]);
}

TEST(ProgramKindsTest, BinaryProgramsStartByTheirBinaryType)
{
    CpuContext context;
    // Both entries come from CpuDevice(), which gives two binaries and two statuses to check
    // without needing a second device.
    SharedPtr<FissionableDevice> devices[2] = {SharedPtr<FissionableDevice>(CpuDevice()),
                                               SharedPtr<FissionableDevice>(CpuDevice())};
    // The two bitcode strings differ only in their target triple. Both load as IR, but the spir64
    // triple is reported as a compiled object and the x86_64 one as intermediate.
    const std::string bitcode = Bitcode("target triple = \"x86_64-pc-linux-gnu\"\n");
    const std::string spir = Bitcode("target triple = \"spir64_x86_64-unknown-unknown\"\n");
    const std::string linked = ProgramContainer(CLElfLib::EH_TYPE_OPENCL_LINKED_OBJECTS, "");

    const struct
    {
        const char* what;
        // A reference, so the strings above must outlive the table; the binary pointers taken in
        // the loop point into them as well.
        const std::string& bytes;
        EDeviceProgramState state;
        cl_program_binary_type type;
    } cases[] = {
        {"bitcode", bitcode, DEVICE_PROGRAM_LOADED_IR, CL_PROGRAM_BINARY_TYPE_INTERMEDIATE},
        {"SPIR bitcode", spir, DEVICE_PROGRAM_LOADED_IR, CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT},
        {"linked container", linked, DEVICE_PROGRAM_LINKED, CL_PROGRAM_BINARY_TYPE_EXECUTABLE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t lengths[2] = {c.bytes.size(), c.bytes.size()};
        const unsigned char* binaries[2] = {reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                            reinterpret_cast<const unsigned char*>(c.bytes.data())};
        // Preset to a value other than CL_SUCCESS, so a status that the constructor never wrote
        // would fail the checks.
        cl_int status[2] = {1, 1};
        cl_int error = 1;
        SharedPtr<Program> program(
            new ProgramWithBinary(context.context, 2, devices, lengths, binaries, status, &error));
        EXPECT_EQ(CL_SUCCESS, error);
        EXPECT_EQ(CL_SUCCESS, status[0]);
        EXPECT_EQ(CL_SUCCESS, status[1]);
        for (const auto& deviceProgram : program->GetDevicePrograms())
        {
            EXPECT_EQ(c.state, deviceProgram->GetStateInternal());
            EXPECT_EQ(c.type, deviceProgram->GetBinaryTypeInternal());
        }
    }

    // The second binary refused: the first status is 0, the second -42.
    const std::string spirv(reinterpret_cast<const char*>(kSpirv), sizeof(kSpirv));
    // One bad binary fails the whole program, yet the status array still tells the caller which
    // entry was at fault.
    const size_t lengths[2] = {bitcode.size(), spirv.size()};
    const unsigned char* binaries[2] = {reinterpret_cast<const unsigned char*>(bitcode.data()),
                                        reinterpret_cast<const unsigned char*>(spirv.data())};
    cl_int status[2] = {1, 1};
    cl_int error = 1;
    SharedPtr<Program> refused(
        new ProgramWithBinary(context.context, 2, devices, lengths, binaries, status, &error));
    EXPECT_EQ(CL_INVALID_BINARY, error);
    EXPECT_EQ(CL_SUCCESS, status[0]);
    EXPECT_EQ(CL_INVALID_BINARY, status[1]);

    // Missing binaries or lengths are refused binaries, not crashes.
    const unsigned char* nulls[2] = {nullptr, nullptr};
    // The lengths are still those of real binaries, so the null pointers are what is refused. The
    // status array is null too, which leaves error as the only report.
    SharedPtr<Program> missing(
        new ProgramWithBinary(context.context, 2, devices, lengths, nulls, nullptr, &error));
    EXPECT_EQ(CL_INVALID_BINARY, error);
}

TEST(ProgramKindsTest, BuiltInKernelsRefuseNamesTheDeviceDoesNotKnow)
{
    cl_int error = 1;
    SharedPtr<FissionableDevice> cpu(CpuDevice());
    CpuContext context;
    SharedPtr<Program> unknown(
        new ProgramWithBuiltInKernels(context.context, 1, &cpu, "foo", &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    // An empty device list is refused before the kernel name can matter.
    SharedPtr<Program> none(
        new ProgramWithBuiltInKernels(context.context, 0, nullptr, "foo", &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);

    // Two devices: the second refuses, the first one's record is released.
    SharedPtr<ForwardingDevice> first(new ForwardingDevice());
    SharedPtr<ForwardingDevice> second(new ForwardingDevice());
    // Only the second agent refuses, so the first device already has a program when the
    // construction fails and has to give it back.
    second->agent.builtInProgramResult = CL_DEV_INVALID_KERNEL_NAME;
    SharedPtr<FissionableDevice> pair[2] = {SharedPtr<FissionableDevice>(first),
                                            SharedPtr<FissionableDevice>(second)};
    DeviceContext twoDevices({pair[0], pair[1]});
    SharedPtr<Program> refused(
        new ProgramWithBuiltInKernels(twoDevices.context, 2, pair, "alpha", &error));
    // The CPU device refusing on its own gave CL_INVALID_VALUE above; a refusal after another
    // device has accepted gives CL_OUT_OF_RESOURCES.
    EXPECT_EQ(CL_OUT_OF_RESOURCES, error);
    // The release happens inside the failed constructor, and the handle is cleared with it. That
    // is why destroying the program below leaves the count at 1 and does not release the same
    // record twice.
    EXPECT_EQ(1, first->agent.releasedPrograms.load());
    EXPECT_EQ(nullptr, refused->GetDevicePrograms()[0]->GetDeviceHandleInternal());
    refused.Reset();
    EXPECT_EQ(1, first->agent.releasedPrograms.load());

    // Both accept: usable at once.
    second->agent.builtInProgramResult = CL_DEV_SUCCESS;
    SharedPtr<Program> program(
        new ProgramWithBuiltInKernels(twoDevices.context, 2, pair, "alpha", &error));
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_STREQ("ProgramWithBuiltInKernels", program->GetTypeName());
    for (const auto& deviceProgram : program->GetDevicePrograms())
        EXPECT_EQ(DEVICE_PROGRAM_BUILTIN_KERNELS, deviceProgram->GetStateInternal());
    // No build step comes first: the built-in state is enough for a kernel to be made, with one
    // device kernel for each of the two devices.
    SharedPtr<Kernel> kernel = MakeKernel(*program, "alpha");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(2u, kernel->GetDeviceKernels().size());
    ReleaseKernel(kernel);
}

TEST(ProgramKindsTest, LibraryKernelsComeFromTheDevice)
{
    CpuContext context;
    SharedPtr<FissionableDevice> cpu(CpuDevice());
    std::string names;
    cl_int error = 1;
    SharedPtr<Program> program(
        new ProgramWithLibraryKernels(context.context, 1, &cpu, &names, &error));
    ASSERT_EQ(CL_SUCCESS, error);
    // The constructor fills the string with the kernel names of the device, separated by
    // semicolons.
    EXPECT_EQ("alpha;beta", names);
    EXPECT_EQ(DEVICE_PROGRAM_LIBRARY_KERNELS, program->GetDevicePrograms()[0]->GetStateInternal());
    SharedPtr<Kernel> kernel = MakeKernel(*program, "beta");
    ASSERT_TRUE(kernel);
    ReleaseKernel(kernel);

    SharedPtr<ForwardingDevice> refusing(new ForwardingDevice());
    // This device refuses both times below, and only its place in the list differs. Second after
    // the CPU it gives CL_OUT_OF_RESOURCES; alone, and so first, it gives CL_INVALID_VALUE.
    refusing->agent.libraryProgramResult = CL_DEV_ERROR_FAIL;
    SharedPtr<FissionableDevice> pair[2] = {cpu, SharedPtr<FissionableDevice>(refusing)};
    SharedPtr<Program> refused(
        new ProgramWithLibraryKernels(context.context, 2, pair, &names, &error));
    EXPECT_EQ(CL_OUT_OF_RESOURCES, error);
    SharedPtr<Program> first(
        new ProgramWithLibraryKernels(context.context, 1, &pair[1], &names, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
}

TEST(ProgramKindsTest, LinkResultsStartUnset)
{
    CpuContext context;
    SharedPtr<FissionableDevice> cpu(CpuDevice());
    cl_int error = 1;
    SharedPtr<Program> program(new ProgramForLink(context.context, 1, &cpu, &error));
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_STREQ("ProgramForLink", program->GetTypeName());
    EXPECT_EQ(DEVICE_PROGRAM_STATE_NOT_SET, program->GetDevicePrograms()[0]->GetStateInternal());
    // Before anything is linked, the build status already reads as an error and not as
    // CL_BUILD_NONE, so an unfinished link target cannot be mistaken for a built program.
    EXPECT_EQ(CL_BUILD_ERROR, program->GetDevicePrograms()[0]->GetBuildStatus());
    EXPECT_EQ(nullptr, program->GetSourceInternal());
}

} // namespace
