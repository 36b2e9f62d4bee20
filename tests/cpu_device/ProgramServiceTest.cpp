/*
 * Checks the device's calls for programs, kernels, binaries and image formats against a scripted
 * back end. The fixture opens a device for each test, and on closing it checks that no program is
 * left alive, so a test has to release what it creates. The text of the binary picks the outcome:
 * "ok" builds, "fail" is created but does not build, and "reject" is refused at creation. The back
 * end's state is shared by the tests, so it is reset before the device opens, and a test scripts
 * it before building.
 */
#include "CPUDevice.h"
#include "ProgramService.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace Zemyx::OpenCL::CPUDevice;
using namespace CPUDeviceTests;

namespace
{

class ProgramServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the reset, kernel properties scripted by one test would still be set in the
        // next.
        ResetBackendDouble();
        ASSERT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, nullptr, &m_device), CL_DEV_SUCCESS);
    }
    void TearDown() override
    {
        m_device->clDevCloseDevice();
        // Counted after the device has closed; a program that a test forgot to release and that
        // outlives the device fails here.
        EXPECT_EQ(BackendDoubleGetState()->livePrograms.load(), 0);
    }

    // The length passed leaves out the terminating null. If creation fails, the test carries on
    // with the value left in `program`, since EXPECT does not stop it.
    cl_dev_program Create(const char* binary)
    {
        cl_dev_program program = nullptr;
        EXPECT_EQ(m_device->clDevCreateProgram(std::strlen(binary), binary, 1, &program), CL_DEV_SUCCESS);
        return program;
    }
    // Checks that the build call was accepted, not that the program built: a failed build also
    // returns success and reports itself in the status. Pass a binary that builds.
    cl_dev_program Built(const char* binary = "ok")
    {
        cl_dev_program program = Create(binary);
        cl_build_status status = 1;
        EXPECT_EQ(m_device->clDevBuildProgram(program, "", &status), CL_DEV_SUCCESS);
        return program;
    }

    FakeCallbacks m_callbacks;
    IOCLDeviceAgent* m_device = nullptr;
};

TEST_F(ProgramServiceTest, BuildStatusAndRebuilds)
{
    cl_dev_program good = Create("ok");
    // The opaque program handle is the address of the service's own entry, so the test can read
    // and set the build status directly. The values seen here are -1 before a build, 0 for built,
    // -2 for failed and -3 while a build is running.
    auto* entry = static_cast<ProgramService::ProgramEntry*>(good);
    EXPECT_EQ(entry->buildStatus, -1);
    // Starts at a value that none of the build states use, so a status the call did not write
    // would show.
    cl_build_status status = 1;
    EXPECT_EQ(m_device->clDevBuildProgram(good, "", &status), CL_DEV_SUCCESS);
    EXPECT_EQ(status, 0);
    // A second build is refused whether the first succeeded or failed, but with different codes:
    // already complete for a built program, invalid operation for a failed one.
    EXPECT_EQ(m_device->clDevBuildProgram(good, "", &status), CL_DEV_BUILD_ALREADY_COMPLETE);

    cl_dev_program bad = Create("fail");
    // The call succeeds although the build fails; the failure is visible only in the status and
    // the log.
    EXPECT_EQ(m_device->clDevBuildProgram(bad, "", &status), CL_DEV_SUCCESS);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(m_device->clDevBuildProgram(bad, "", &status), CL_DEV_INVALID_OPERATION);
    char log[64];
    size_t size = 0;
    EXPECT_EQ(m_device->clDevGetBuildLog(bad, sizeof(log), log, &size), CL_DEV_SUCCESS);
    EXPECT_STREQ(log, "scripted build failure");
    // The size includes the terminating null: 22 characters make 23. A buffer of 4 is therefore
    // refused, not filled with a shortened log.
    EXPECT_EQ(size, std::strlen(log) + 1);
    EXPECT_EQ(m_device->clDevGetBuildLog(bad, 4, log, &size), CL_DEV_INVALID_VALUE);
    // With neither a buffer nor a size to write there is nothing to answer, which counts as an
    // error. A null buffer with a size pointer is a plain size query.
    EXPECT_EQ(m_device->clDevGetBuildLog(bad, 0, nullptr, nullptr), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevGetBuildLog(good, 0, nullptr, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, 1u) << "a program without a log answers the empty log";

    // A build in progress refuses another.
    entry->buildStatus = -3;
    EXPECT_EQ(m_device->clDevBuildProgram(good, "", nullptr), CL_DEV_BUILD_IN_PROGRESS);
    // Puts the built state back, because the checks below use this program as a finished one.
    entry->buildStatus = 0;

    cl_dev_kernel kernel = nullptr;
    // A program that failed to build has no kernels or variables to ask for. Finalizing it is
    // refused too, with a code of its own.
    EXPECT_EQ(m_device->clDevGetKernelId(bad, "alpha", &kernel), CL_DEV_INVALID_PROGRAM_EXECUTABLE);
    size_t total = 0;
    EXPECT_EQ(m_device->clDevGetGlobalVariableTotalSize(bad, &total), CL_DEV_INVALID_PROGRAM_EXECUTABLE);
    EXPECT_EQ(m_device->clDevFinalizeProgram(bad), CL_DEV_PROGRAM_NOT_BUILT);
    EXPECT_EQ(m_device->clDevGetGlobalVariableTotalSize(good, &total), CL_DEV_SUCCESS);
    EXPECT_EQ(total, 96u);
    EXPECT_EQ(m_device->clDevFinalizeProgram(good), CL_DEV_SUCCESS);
    m_device->clDevReleaseProgram(good);
    m_device->clDevReleaseProgram(bad);
}

TEST_F(ProgramServiceTest, CreationRefusals)
{
    cl_dev_program program = nullptr;
    // One argument is wrong at a time: a zero length, a null binary, then a null output pointer.
    EXPECT_EQ(m_device->clDevCreateProgram(0, "ok", 1, &program), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevCreateProgram(2, nullptr, 1, &program), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevCreateProgram(2, "ok", 1, nullptr), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevCreateProgram(6, "reject", 1, &program), CL_DEV_INVALID_BINARY);
    // The same binary is refused under the other binary type as well, so the user-checked type
    // does not get round the back end's refusal.
    EXPECT_EQ(m_device->clDevCreateProgram(6, "reject", CL_DEV_BINARY_USER_CHECKED, &program),
              CL_DEV_INVALID_BINARY);
    EXPECT_EQ(m_device->clDevCheckProgramBinary(2, "ok"), CL_DEV_SUCCESS);
    // Still null after the refusals above: a failed creation leaves the output as it was.
    EXPECT_EQ(program, nullptr);

    // A list with unknown names and a missing list are told apart by their codes.
    EXPECT_EQ(m_device->clDevCreateBuiltInKernelProgram("a;b", &program), CL_DEV_INVALID_KERNEL_NAME);
    EXPECT_EQ(m_device->clDevCreateBuiltInKernelProgram("", &program), CL_DEV_INVALID_OPERATION);
    EXPECT_EQ(m_device->clDevCreateBuiltInKernelProgram(nullptr, &program), CL_DEV_INVALID_OPERATION);
    EXPECT_EQ(program, nullptr);

    const char* names = nullptr;
    ASSERT_EQ(m_device->clDevCreateLibraryKernelProgram(&program, &names), CL_DEV_SUCCESS);
    // The names come back as one string separated by semicolons, and the program returned with
    // them is released like one made from a binary.
    EXPECT_STREQ(names, "alpha;beta");
    EXPECT_EQ(static_cast<ProgramService::ProgramEntry*>(program)->kind, 2);
    m_device->clDevReleaseProgram(program);
}

TEST_F(ProgramServiceTest, KernelIdsAreStableAndBlockKernelsHidden)
{
    cl_dev_program program = Built();
    cl_dev_kernel first = nullptr, again = nullptr;
    ASSERT_EQ(m_device->clDevGetKernelId(program, "alpha", &first), CL_DEV_SUCCESS);
    ASSERT_EQ(m_device->clDevGetKernelId(program, "alpha", &again), CL_DEV_SUCCESS);
    // Asking twice for one name yields the same handle, so callers may compare kernels by id.
    EXPECT_EQ(first, again);
    EXPECT_EQ(m_device->clDevGetKernelId(program, "gamma", &again), CL_DEV_INVALID_KERNEL_NAME);
    EXPECT_EQ(m_device->clDevGetKernelId(program, nullptr, &again), CL_DEV_INVALID_VALUE);

    cl_uint count = 0;
    EXPECT_EQ(m_device->clDevGetProgramKernels(program, 0, nullptr, &count), CL_DEV_SUCCESS);
    EXPECT_EQ(count, 2u);
    // One slot more than the two kernels listed, so that a block kernel written by mistake would
    // show up in the third.
    cl_dev_kernel ids[3] = {};
    // Room for one of two kernels is an error, not a partial list.
    EXPECT_EQ(m_device->clDevGetProgramKernels(program, 1, ids, &count), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevGetProgramKernels(program, 0, nullptr, nullptr), CL_DEV_INVALID_VALUE);
    ASSERT_EQ(m_device->clDevGetProgramKernels(program, 3, ids, &count), CL_DEV_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[0], first);
    EXPECT_NE(ids[1], nullptr);
    EXPECT_EQ(ids[2], nullptr) << "the block kernel is not listed";
    // ... but it counts: it entered the map and has an id of its own.
    EXPECT_EQ(static_cast<ProgramService::ProgramEntry*>(program)->kernelMap.size(), 3u);

    char binary[16];
    // The binary is 8 bytes long. The size answered is that length even when the buffer has 16,
    // and a buffer of 4 is refused. The bytes carry no terminating null, hence the memcmp.
    size_t size = 0;
    EXPECT_EQ(m_device->clDevGetProgramBinary(program, 0, nullptr, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(m_device->clDevGetProgramBinary(program, 4, binary, &size), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevGetProgramBinary(program, sizeof(binary), binary, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(std::memcmp(binary, "ZEMYXBIN", 8), 0);
    uint32_t types[4];
    EXPECT_EQ(m_device->clDevGetSupportedBinaries(sizeof(types), types, &size), CL_DEV_SUCCESS);
    // Sizes are in bytes here: four 32-bit types make 16, so the 8 bytes offered below hold half
    // of them and are refused.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(types[0], 4u);
    EXPECT_EQ(types[2], 3u);
    EXPECT_EQ(m_device->clDevGetSupportedBinaries(8, types, &size), CL_DEV_INVALID_VALUE);
    m_device->clDevReleaseProgram(program);
}

TEST_F(ProgramServiceTest, KernelQueries)
{
    // The properties are scripted before the program is built, so that they are in place when its
    // kernels are made and queried.
    BackendDouble::State* state = BackendDoubleGetState();
    state->properties.packCount = 8;
    state->properties.requiredWG[0] = 4;
    state->properties.requiredWG[1] = 2;
    state->properties.requiredWG[2] = 1;
    state->properties.privateMemory = 320;
    state->properties.attributes = "reqd_work_group_size(4,2,1)";
    state->properties.isTask = true;
    state->properties.needSerializeWGs = true;
    cl_dev_program program = Built();
    cl_dev_kernel kernel = nullptr;
    ASSERT_EQ(m_device->clDevGetKernelId(program, "alpha", &kernel), CL_DEV_SUCCESS);

    // Takes the raw query number and cuts the buffer to the size the device reports, so a caller
    // can check the length as well as the value. The 64 bytes are enough for the queries made
    // through it.
    auto query = [&](cl_uint id, size_t inputSize = 0, const void* input = nullptr) {
        std::vector<unsigned char> value(64, 0);
        size_t size = 0;
        EXPECT_EQ(m_device->clDevGetKernelInfo(kernel, static_cast<cl_dev_kernel_info>(id), inputSize,
                                               input, value.size(), value.data(), &size),
                  CL_DEV_SUCCESS)
            << id;
        value.resize(size);
        return value;
    };
    // Reads the value at an index, counting in 8 byte steps, so it expects a 64-bit size_t.
    // Copying the bytes avoids reading a size_t through a pointer to unsigned char.
    auto asSize = [](const std::vector<unsigned char>& v, size_t index = 0) {
        size_t out = 0;
        std::memcpy(&out, v.data() + index * 8, 8);
        return out;
    };
    auto asUint = [](const std::vector<unsigned char>& v) {
        cl_uint out = 0;
        std::memcpy(&out, v.data(), 4);
        return out;
    };

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(query(1).data())), "alpha");
    // 4 * 2 * 1 = 8, from the required size set above.
    EXPECT_EQ(asSize(query(3)), 8u) << "the required size's product";
    EXPECT_EQ(asSize(query(4)), 8u);
    const auto required = query(5);
    // Three 8 byte sizes, one per dimension. An assertion, because reading index 1 from a shorter
    // answer would run past the vector.
    ASSERT_EQ(required.size(), 24u);
    EXPECT_EQ(asSize(required, 1), 2u);
    EXPECT_EQ(asSize(query(7)), 320u);
    const auto layout = query(12);
    ASSERT_EQ(layout.size(), 24u);
    EXPECT_EQ(asSize(layout, 0), 304u);
    EXPECT_EQ(asSize(layout, 1), 64u);
    EXPECT_EQ(asSize(layout, 2), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(query(13).data())), "reqd_work_group_size(4,2,1)");
    EXPECT_EQ(asUint(query(14)), 1u);
    // This query needs an input, a local size given as an array with its length in bytes: two
    // dimensions are 16 bytes.
    const size_t local[2] = {32, 2};
    EXPECT_EQ(asSize(query(16, sizeof(local), local)), 4u);
    EXPECT_EQ(asUint(query(18)), 1u);
    EXPECT_EQ(asUint(query(19)), 1u);
    EXPECT_EQ(asUint(query(20)), 1u);
    EXPECT_EQ(asSize(query(21)), 0u);

    // Query 17 without an output buffer has size 0 and succeeds.
    size_t size = 99;
    const size_t groups = 2;
    EXPECT_EQ(m_device->clDevGetKernelInfo(kernel, static_cast<cl_dev_kernel_info>(17), sizeof(groups),
                                           &groups, 0, nullptr, &size),
              CL_DEV_SUCCESS);
    EXPECT_EQ(size, 0u);
    size_t localOut[3] = {};
    EXPECT_EQ(m_device->clDevGetKernelInfo(kernel, static_cast<cl_dev_kernel_info>(17), sizeof(groups),
                                           &groups, 20, localOut, &size),
              CL_DEV_SUCCESS);
    // 20 bytes hold two whole 8 byte sizes with 4 left over, and the size answered covers the
    // whole ones: 2 * 8 = 16.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(localOut[0], 32u);

    // Too small an output, and queries outside 1 to 22.
    size_t small = 0;
    // Query 5 answers 24 bytes, three sizes, and the buffer offers 8.
    EXPECT_EQ(m_device->clDevGetKernelInfo(kernel, static_cast<cl_dev_kernel_info>(5), 0, nullptr, 8,
                                           &small, &size),
              CL_DEV_INVALID_VALUE);
    // The numbers just outside either end of the range, and one far beyond it.
    for (cl_uint id : {0u, 23u, 100u})
        EXPECT_EQ(m_device->clDevGetKernelInfo(kernel, static_cast<cl_dev_kernel_info>(id), 0, nullptr, 8,
                                               &small, &size),
                  CL_DEV_INVALID_VALUE)
            << id;

    size_t global[2] = {10, 3}, suggested[2] = {};
    EXPECT_EQ(m_device->clDevGetKernelSuggestedLocalWorkSizeKHR(kernel, 2, nullptr, global, suggested),
              CL_DEV_SUCCESS);
    // The suggestion is made per dimension and need not divide the global size: 10 items get 4,
    // while 3 items get 3. A null global offset is accepted.
    EXPECT_EQ(suggested[0], 4u);
    EXPECT_EQ(suggested[1], 3u);
    m_device->clDevReleaseProgram(program);
}

TEST_F(ProgramServiceTest, DumpKeysDriveTheCodeDumps)
{
    BackendDouble::State* state = BackendDoubleGetState();
    // The expected number of dumps is taken relative to this count, so calls made earlier do not
    // matter.
    const int asmBefore = state->dumpAsmCalls.load();
    setenv("CL_CONFIG_DUMP_ASM", "1", 1);
    cl_dev_program program = Built();
    // Cleared as soon as the program is built, so the setting does not carry over to later tests
    // in the same process.
    unsetenv("CL_CONFIG_DUMP_ASM");
    EXPECT_EQ(state->dumpAsmCalls.load(), asmBefore + 1);
    m_device->clDevReleaseProgram(program);
}

TEST_F(ProgramServiceTest, ImageFormats)
{
    cl_image_format formats[8];
    cl_uint count = 0;
    EXPECT_EQ(m_device->clDevGetSupportedImageFormats(0, CL_MEM_OBJECT_IMAGE2D, 8, formats, &count),
              CL_DEV_SUCCESS);
    // Eight slots are offered and three formats exist; the count is the number available, not the
    // size of the array.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(formats[0].image_channel_order, static_cast<cl_channel_order>(CL_RGBA));
    // Two written, all three counted; the array past them is untouched.
    formats[2] = {0, 0};
    // A short array is filled as far as it goes and the call succeeds, unlike the kernel and
    // binary lists, which refuse one. Callers have to compare the count with their capacity to
    // notice that formats are missing.
    EXPECT_EQ(m_device->clDevGetSupportedImageFormats(0, CL_MEM_OBJECT_IMAGE2D, 2, formats, &count),
              CL_DEV_SUCCESS);
    EXPECT_EQ(count, 3u);
    // The slot cleared before the call is still zero, so nothing was written past the two entries
    // offered.
    EXPECT_EQ(formats[2].image_channel_order, 0u);
    // No array and no capacity asks for the count alone.
    EXPECT_EQ(m_device->clDevGetSupportedImageFormats(0, CL_MEM_OBJECT_IMAGE2D, 0, nullptr, &count),
              CL_DEV_SUCCESS);
    EXPECT_EQ(count, 3u);
    // Buffers and pipes have no image formats, and asking for them is an error instead of a count
    // of 0.
    EXPECT_EQ(m_device->clDevGetSupportedImageFormats(0, CL_MEM_OBJECT_BUFFER, 8, formats, &count),
              CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevGetSupportedImageFormats(0, CL_MEM_OBJECT_PIPE, 8, formats, &count),
              CL_DEV_INVALID_VALUE);
    // An array with a capacity of 0 contradicts itself and is refused; a pure count query has to
    // pass null.
    EXPECT_EQ(m_device->clDevGetSupportedImageFormats(0, CL_MEM_OBJECT_IMAGE2D, 0, formats, &count),
              CL_DEV_INVALID_VALUE);
}

} // namespace
