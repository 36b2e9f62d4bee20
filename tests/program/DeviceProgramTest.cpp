/*
 * Checks how a DeviceProgram takes in a binary, what it answers about it, and when it lets go of
 * device handles. Bytes are made by assembling IR text and, where needed, wrapping it in a
 * container; they enter through SetBinary, which classifies and may refuse them, or through
 * SetBinaryInternal, which is told the type. The answers of GetBinary and GetBuildInfo then depend
 * on the state as well as on the stored data. The second half feeds one module of differently
 * annotated kernels to queryKernelArgsInfo. Tests that need a particular device behaviour script
 * the shared backend double first.
 */
#include "ProgramOverDouble.h"

#include "DeviceProgram.h"
#include "ProgramIR.h"
#include "ProgramContainer.h"
#include "ProgramForLink.h"
#include "NoFreeDescriptors.h"

#include <CL/cl_ext.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ProgramOverDouble;
using namespace Zemyx::OpenCL::Framework;

// Assembles one empty kernel under the given triple, so that modules made here differ in nothing
// but the triple by which bitcode is classified.
std::string ModuleWithTriple(const char* triple)
{
    return Bitcode((std::string("target triple = \"") + triple +
                    "\"\n"
                    "define spir_kernel void @k() { ret void }\n")
                       .c_str());
}

/// A program container of the given type holding `ir` as its IR section, by
/// default a module of one kernel.
std::string Container(CLElfLib::E_EH_TYPE type,
                      const std::string& ir = ModuleWithTriple("spir64-unknown-unknown"))
{
    return ProgramContainer(type, ir);
}

/// Makes the double accept binaries with this prefix for the scope.
struct AcceptedPrefix
{
    explicit AcceptedPrefix(std::string prefix) : m_prefix(std::move(prefix))
    {
        // The prefix list is state shared through the double, so both adding and removing an entry
        // take scriptsMutex.
        BackendDouble::State* state = BackendDoubleGetState();
        std::lock_guard<std::mutex> lock(state->scriptsMutex);
        state->acceptedBinaryPrefixes.push_back(m_prefix);
    }
    ~AcceptedPrefix()
    {
        BackendDouble::State* state = BackendDoubleGetState();
        std::lock_guard<std::mutex> lock(state->scriptsMutex);
        auto& list = state->acceptedBinaryPrefixes;
        // Removes one matching entry, so an enclosing scope with the same prefix keeps its own.
        // The entry must still be in the list, since erasing end() is undefined.
        list.erase(std::find(list.begin(), list.end(), m_prefix));
    }
    std::string m_prefix;
};

// Gives each caller a program of its own, already bound to the CPU device, so one case cannot see
// the binary of the case before it.
std::unique_ptr<DeviceProgram> OnCpu()
{
    auto program = std::make_unique<DeviceProgram>();
    program->SetDevice(SharedPtr<FissionableDevice>(CpuDevice()));
    return program;
}

TEST(DeviceProgramTest, EveryStateReportsItsBuildStatus)
{
    // Indexed by the numeric value of the state, so the order must follow the enum: state 3 is
    // expected to answer CL_BUILD_IN_PROGRESS. A new state needs an entry here and a higher loop
    // bound below.
    const cl_build_status expected[] = {
        CL_BUILD_ERROR,   CL_BUILD_SUCCESS, CL_BUILD_NONE,        CL_BUILD_IN_PROGRESS,
        CL_BUILD_SUCCESS, CL_BUILD_ERROR,   CL_BUILD_IN_PROGRESS, CL_BUILD_SUCCESS,
        CL_BUILD_ERROR,   CL_BUILD_NONE,    CL_BUILD_NONE,        CL_BUILD_IN_PROGRESS,
        CL_BUILD_SUCCESS, CL_BUILD_NONE,    CL_BUILD_ERROR,       CL_BUILD_SUCCESS,
        CL_BUILD_ERROR};
    DeviceProgram program;
    for (int state = 0; state <= 16; ++state)
    {
        SCOPED_TRACE(state);
        program.SetStateInternal(static_cast<EDeviceProgramState>(state));
        EXPECT_EQ(expected[state], program.GetBuildStatus());
        // Starts at a value that is no build status, so an answer that was never written does not
        // pass for a right one.
        cl_build_status answered = 99;
        EXPECT_EQ(CL_SUCCESS, program.GetBuildInfo(CL_PROGRAM_BUILD_STATUS, sizeof(answered),
                                                   &answered, nullptr));
        EXPECT_EQ(expected[state], answered);
    }
}

// Sends each sample through CheckProgramBinary and then through SetBinary, as the two may
// disagree: SPIR-V is recognised and given a kind, yet SetBinary refuses to store it.
TEST(DeviceProgramTest, BinariesAreClassifiedAndStored)
{
    // The byte list keeps the trailing zero, which construction from a C string would drop. The
    // fifth byte matters: the same first four bytes alone are refused in the table below.
    const std::string spirv = {0x03, 0x02, 0x23, 0x07, 0x00};
    const std::string spirvSwapped = {0x07, 0x23, 0x02, 0x03, 0x00};
    const std::string badBitcode = "BCnot bitcode at all";
    const std::string spirBitcode = ModuleWithTriple("spir64_x86_64-unknown-unknown");
    const std::string spir32Bitcode = ModuleWithTriple("spir_x86_64-unknown-unknown");
    const std::string otherBitcode = ModuleWithTriple("x86_64-pc-linux-gnu");
    const std::string noTripleBitcode = Bitcode("define void @f() { ret void }");

    const struct
    {
        const char* what;
        std::string bytes;
        bool accepted;
        // CL_PROG_BIN_NONE here means that the reported kind is not compared. The cached
        // executable which the device refuses does name a kind, so the kind has to be written even
        // when the answer is false.
        cl_prog_binary_type kind;
        cl_int setResult;
        // The type that must be stored afterwards; 0 stands in the rows whose binary is refused,
        // because a new program has no type yet.
        cl_program_binary_type stored;
    } cases[] = {
        {"two bytes BC", "BC", false, CL_PROG_BIN_NONE, CL_INVALID_BINARY, 0},
        {"four bytes of the SPIR-V magic", spirv.substr(0, 4), false, CL_PROG_BIN_NONE,
         CL_INVALID_BINARY, 0},
        {"SPIR-V", spirv, true, CL_PROG_BIN_SPIRV, CL_INVALID_BINARY, 0},
        {"SPIR-V of the other byte order", spirvSwapped, true, CL_PROG_BIN_SPIRV, CL_INVALID_BINARY,
         0},
        {"bitcode of SPIR for x86-64", spirBitcode, true, CL_PROG_BIN_SPIR_X86_64, CL_SUCCESS,
         CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT},
        {"bitcode of 32-bit SPIR for x86-64", spir32Bitcode, true, CL_PROG_BIN_SPIR_X86_64,
         CL_SUCCESS, CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT},
        {"bitcode of another target", otherBitcode, true, CL_PROG_BIN_LLVM, CL_SUCCESS,
         CL_PROGRAM_BINARY_TYPE_INTERMEDIATE},
        {"bitcode without a triple", noTripleBitcode, false, CL_PROG_BIN_NONE, CL_INVALID_BINARY,
         0},
        {"bytes after BC that are no bitcode", badBitcode, false, CL_PROG_BIN_NONE,
         CL_INVALID_BINARY, 0},
        {"compiled-object container", Container(CLElfLib::EH_TYPE_OPENCL_OBJECTS), true,
         CL_PROG_BIN_COMPILED_CONTAINER, CL_SUCCESS, CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT},
        {"library container", Container(CLElfLib::EH_TYPE_OPENCL_LIBRARY), true,
         CL_PROG_BIN_LIBRARY_CONTAINER, CL_SUCCESS, CL_PROGRAM_BINARY_TYPE_LIBRARY},
        {"linked container", Container(CLElfLib::EH_TYPE_OPENCL_LINKED_OBJECTS), true,
         CL_PROG_BIN_EXECUTABLE_CONTAINER, CL_SUCCESS, CL_PROGRAM_BINARY_TYPE_EXECUTABLE},
        // A checksum does not vouch for the bitcode: a bounded child must
        // read it first.
        {"container whose IR is no bitcode", Container(CLElfLib::EH_TYPE_OPENCL_OBJECTS, "IR"),
         true, CL_PROG_BIN_COMPILED_CONTAINER, CL_INVALID_BINARY, 0},
        {"container whose bitcode is cut short",
         Container(CLElfLib::EH_TYPE_OPENCL_LINKED_OBJECTS,
                   ModuleWithTriple("spir64-unknown-unknown").substr(0, 40)),
         true, CL_PROG_BIN_EXECUTABLE_CONTAINER, CL_INVALID_BINARY, 0},
        {"cached executable the device refuses", Container(CLElfLib::EH_TYPE_OPENCL_EXECUTABLE),
         false, CL_PROG_BIN_EXECUTABLE_CONTAINER, CL_INVALID_BINARY, 0},
        {"container of another type", Container(CLElfLib::EH_TYPE_NONE), false, CL_PROG_BIN_NONE,
         CL_INVALID_BINARY, 0},
        {"empty", "", false, CL_PROG_BIN_NONE, CL_INVALID_BINARY, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<DeviceProgram> program = OnCpu();
        cl_prog_binary_type kind = CL_PROG_BIN_NONE;
        EXPECT_EQ(c.accepted, program->CheckProgramBinary(c.bytes.size(), c.bytes.data(), &kind));
        if (c.kind != CL_PROG_BIN_NONE)
        {
            EXPECT_EQ(c.kind, kind);
        }
        // Starts at 1, a value that no row expects, so the later comparison also proves that
        // SetBinary wrote the status and that it equals the return value.
        cl_int status = 1;
        EXPECT_EQ(c.setResult, program->SetBinary(c.bytes.size(), c.bytes.data(), &status));
        EXPECT_EQ(c.setResult, status);
        EXPECT_EQ(c.stored, program->GetBinaryTypeInternal());
        // A refused binary must leave nothing behind: the program is new in each round, so its
        // size has to stay 0.
        EXPECT_EQ(c.setResult == CL_SUCCESS ? c.bytes.size() : 0u,
                  program->GetBinarySizeInternal());
    }
}

TEST(DeviceProgramTest, BitcodeLengthsPastAnyAllocationAreNotRead)
{
    // The copy for the reader cannot be made; nothing is read past the bytes.
    const char bytes[] = "BC\xc0\xde";
    // The array holds five bytes with its terminator, while the length passed is SIZE_MAX - 8.
    // Both readers have to answer false instead of throwing or trusting that length.
    std::string triple;
    EXPECT_FALSE(ProgramIR::ReadBitcodeTriple(bytes, SIZE_MAX - 8, triple));
    std::unordered_map<std::string, std::vector<SKernelArgumentInfo>> records;
    EXPECT_FALSE(ProgramIR::ReadKernelArgumentInfo(bytes, SIZE_MAX - 8, records));
}

TEST(DeviceProgramTest, CachedExecutableCountsOnlyWhenTheDeviceAcceptsIt)
{
    const std::string executable = Container(CLElfLib::EH_TYPE_OPENCL_EXECUTABLE);
    // The literal is split because E and F are hexadecimal digits: written in one piece, the
    // escape would swallow the E that follows 7f.
    AcceptedPrefix elf("\x7f"
                       "ELF");
    std::unique_ptr<DeviceProgram> program = OnCpu();
    cl_prog_binary_type kind = CL_PROG_BIN_NONE;
    // The same kind of container is refused in the classification table. What differs here is that
    // the double now accepts its prefix, so for a cached executable the device has the last word.
    EXPECT_TRUE(program->CheckProgramBinary(executable.size(), executable.data(), &kind));
    EXPECT_EQ(CL_PROG_BIN_EXECUTABLE_CONTAINER, kind);
    EXPECT_EQ(CL_SUCCESS, program->SetBinary(executable.size(), executable.data(), nullptr));
    EXPECT_EQ(CL_PROGRAM_BINARY_TYPE_EXECUTABLE, program->GetBinaryTypeInternal());
}

TEST(DeviceProgramTest, CorruptContainersAreRefused)
{
    std::string container = Container(CLElfLib::EH_TYPE_OPENCL_OBJECTS, "some IR bytes");
    std::unique_ptr<DeviceProgram> program = OnCpu();
    for (size_t at : {size_t{20}, container.size() - 3})
    {
        SCOPED_TRACE(at);
        std::string corrupt = container;
        // XOR with a nonzero constant always changes the byte, and each round starts from an
        // untouched copy, so exactly one byte differs from the container.
        corrupt[at] ^= 0x5A;
        EXPECT_EQ(CL_INVALID_BINARY, program->SetBinary(corrupt.size(), corrupt.data(), nullptr));
    }
    for (size_t size : {size_t{64}, container.size() - 1})
        EXPECT_EQ(CL_INVALID_BINARY, program->SetBinary(size, container.data(), nullptr));
}

// A sound binary whose bitcode no child could check (here: no descriptor
// left for the child's output, as on a host out of them) is not called
// invalid: creation fails for want of resources, and succeeds once they are
// back. Broken bitcode is refused as invalid as before.
TEST(DeviceProgramTest, ABinaryTheHostGaveNoMeansToCheckIsNotInvalid)
{
    const std::string bitcode = ModuleWithTriple("spir64_x86_64-unknown-unknown");
    const std::string container = Container(CLElfLib::EH_TYPE_OPENCL_LINKED_OBJECTS);
    const std::string broken = Container(CLElfLib::EH_TYPE_OPENCL_OBJECTS, "IR");
    for (const std::string* binary : {&bitcode, &container})
    {
        std::unique_ptr<DeviceProgram> program = OnCpu();
        // Declared after the program, so the program and its device are set up while descriptors
        // can still be opened.
        NoFreeDescriptors noDescriptors;
        ASSERT_TRUE(noDescriptors.Lowered());
        cl_int status = 1;
        // The result is kept and compared after Restore, so the descriptor limit is already lifted
        // when an expectation has something to report.
        const cl_int starved = program->SetBinary(binary->size(), binary->data(), &status);
        ASSERT_TRUE(noDescriptors.Restore());
        EXPECT_EQ(CL_OUT_OF_RESOURCES, starved);
        EXPECT_EQ(CL_OUT_OF_RESOURCES, status);
        EXPECT_EQ(0u, program->GetBinarySizeInternal());
        // The same object is used again: running out of resources must not leave it in a condition
        // that blocks a second attempt with the same bytes.
        EXPECT_EQ(CL_SUCCESS, program->SetBinary(binary->size(), binary->data(), &status));
        EXPECT_EQ(CL_SUCCESS, status);
    }
    EXPECT_EQ(CL_INVALID_BINARY, OnCpu()->SetBinary(broken.size(), broken.data(), nullptr));
}

TEST(DeviceProgramTest, BinaryAnswersFollowTheState)
{
    DeviceProgram program;
    const char bytes[] = "BINARY";
    // Stores the six letters without the terminator, which is why the size expected below is 6 and
    // not 7.
    program.SetBinaryInternal(6, bytes, CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT);

    size_t size = 99;
    char buffer[16] = {};
    // With no buffer and no size pointer there is nothing to answer, so the call is an error. The
    // next one fails because it claims eight bytes of room behind a null buffer.
    EXPECT_EQ(CL_INVALID_VALUE, program.GetBinary(0, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, program.GetBinary(8, nullptr, &size));

    // In these four states the stored bytes are the answer. Five bytes of room for six are
    // refused, a larger buffer is fine, and the size pointer may be left out when a buffer is
    // given.
    for (EDeviceProgramState state : {DEVICE_PROGRAM_COMPILED, DEVICE_PROGRAM_LINKED,
                                      DEVICE_PROGRAM_LOADED_IR, DEVICE_PROGRAM_CUSTOM_BINARY})
    {
        SCOPED_TRACE(state);
        program.SetStateInternal(state);
        EXPECT_EQ(CL_SUCCESS, program.GetBinary(0, nullptr, &size));
        EXPECT_EQ(6u, size);
        EXPECT_EQ(CL_INVALID_VALUE, program.GetBinary(5, buffer, &size));
        EXPECT_EQ(CL_SUCCESS, program.GetBinary(sizeof(buffer), buffer, nullptr));
        EXPECT_EQ(0, std::memcmp(bytes, buffer, 6));
    }

    // The six bytes were stored earlier and have not been replaced, yet a program in the source
    // state reports size 0: the state decides before the data does.
    program.SetStateInternal(DEVICE_PROGRAM_SOURCE);
    size = 99;
    EXPECT_EQ(CL_SUCCESS, program.GetBinary(0, nullptr, &size));
    EXPECT_EQ(0u, size);

    // These states have no binary to give. Asking for the size still succeeds and says 0, while
    // asking for the bytes fails with CL_INVALID_PROGRAM, so a caller cannot take the untouched
    // buffer for an answer.
    for (EDeviceProgramState state : {DEVICE_PROGRAM_STATE_NOT_SET, DEVICE_PROGRAM_SPIRV,
                                      DEVICE_PROGRAM_COMPILING, DEVICE_PROGRAM_BUILD_FAILED})
    {
        SCOPED_TRACE(state);
        program.SetStateInternal(state);
        size = 99;
        EXPECT_EQ(CL_SUCCESS, program.GetBinary(0, nullptr, &size));
        EXPECT_EQ(0u, size);
        EXPECT_EQ(CL_INVALID_PROGRAM, program.GetBinary(sizeof(buffer), buffer, &size));
    }
}

TEST(DeviceProgramTest, BuildLogJoinsTheFrameworkAndDeviceLogs)
{
    DeviceProgram program;
    size_t size = 0;
    char text[32] = {};
    // Never compiled, no options: empty texts of one byte.
    program.SetStateInternal(DEVICE_PROGRAM_SOURCE);
    // The source state hides a log text that has been set: the query below still returns just the
    // terminator.
    program.SetBuildLogInternal("ignored");
    EXPECT_EQ(CL_SUCCESS, program.GetBuildInfo(CL_PROGRAM_BUILD_LOG, sizeof(text), text, &size));
    EXPECT_EQ(1u, size);
    EXPECT_STREQ("", text);
    EXPECT_EQ(CL_SUCCESS, program.GetBuildInfo(CL_PROGRAM_BUILD_OPTIONS, 0, nullptr, &size));
    EXPECT_EQ(1u, size);
    program.SetBuildOptionsInternal("-cl-opt-disable");
    EXPECT_EQ(CL_SUCCESS,
              program.GetBuildInfo(CL_PROGRAM_BUILD_OPTIONS, sizeof(text), text, &size));
    EXPECT_STREQ("-cl-opt-disable", text);
    // The options are 15 characters, so 16 bytes are needed with the terminator; room for 3 is an
    // error and not a shortened copy.
    EXPECT_EQ(CL_INVALID_VALUE, program.GetBuildInfo(CL_PROGRAM_BUILD_OPTIONS, 3, text, &size));

    // SetBuildLogInternal appends, so the log is emptied before the next part. Then "a" and "b"
    // read back as "ab", three bytes with the terminator.
    program.ClearBuildLogInternal();
    program.SetBuildLogInternal("a");
    program.SetBuildLogInternal("b");
    program.SetStateInternal(DEVICE_PROGRAM_COMPILE_FAILED);
    EXPECT_EQ(CL_SUCCESS, program.GetBuildInfo(CL_PROGRAM_BUILD_LOG, sizeof(text), text, &size));
    EXPECT_EQ(3u, size);
    EXPECT_STREQ("ab", text);
    // CL_PROGRAM_SOURCE belongs to the program queries and not to the build queries, so it is an
    // invalid value here.
    EXPECT_EQ(CL_INVALID_VALUE, program.GetBuildInfo(CL_PROGRAM_SOURCE, 0, nullptr, &size));

    // Built: the framework's "ab" then the device's "xyz" with its NUL.
    BackendDouble::ScriptedProgram script;
    script.buildLog = "xyz";
    std::unique_ptr<DeviceProgram> built = OnCpu();
    built->SetBuildLogInternal("ab");
    BuildDeviceProgram(*built, Script(script));
    EXPECT_EQ(CL_SUCCESS, built->GetBuildInfo(CL_PROGRAM_BUILD_LOG, 0, nullptr, &size));
    // Two bytes from the framework, three from the device and one shared terminator make 6;
    // counting a terminator for each log would give 7.
    EXPECT_EQ(6u, size);
    // Filled with a nonzero byte so that the comparison of six bytes below also proves that the
    // terminator was written.
    std::memset(text, 0x7F, sizeof(text));
    EXPECT_EQ(CL_INVALID_VALUE, built->GetBuildInfo(CL_PROGRAM_BUILD_LOG, 5, text, nullptr));
    EXPECT_EQ(CL_SUCCESS, built->GetBuildInfo(CL_PROGRAM_BUILD_LOG, 6, text, nullptr));
    EXPECT_EQ(0, std::memcmp("abxyz", text, 6));

    size_t total = 0;
    EXPECT_EQ(CL_SUCCESS, built->GetBuildInfo(CL_PROGRAM_BUILD_GLOBAL_VARIABLE_TOTAL_SIZE,
                                              sizeof(total), &total, &size));
    EXPECT_EQ(96u, total);
    EXPECT_EQ(8u, size);
    // The value is a size_t of eight bytes, so room for four must be refused.
    EXPECT_EQ(CL_INVALID_VALUE,
              built->GetBuildInfo(CL_PROGRAM_BUILD_GLOBAL_VARIABLE_TOTAL_SIZE, 4, &total, nullptr));
    // The device's binary answers for a built program.
    char binary[16] = {};
    EXPECT_EQ(CL_SUCCESS, built->GetBinary(0, nullptr, &size));
    // Eight bytes is the length of the text compared below; a built program hands out what its
    // device holds.
    EXPECT_EQ(8u, size);
    EXPECT_EQ(CL_SUCCESS, built->GetBinary(sizeof(binary), binary, &size));
    EXPECT_EQ(0, std::memcmp("ZEMYXBIN", binary, 8));
}

TEST(DeviceProgramTest, AcquireIsATryLock)
{
    DeviceProgram program;
    EXPECT_TRUE(program.Acquire());
    // The second attempt comes from the same thread, so a lock that waited would hang here and a
    // recursive one would answer true.
    EXPECT_FALSE(program.Acquire());
    program.Unacquire();
    EXPECT_TRUE(program.Acquire());
    program.Unacquire();
}

// The forwarding device counts the releases that reach it. A program owns the handle it was given,
// so each handle must be released once, whether it is replaced or still held at destruction.
TEST(DeviceProgramTest, ReplacedAndDestroyedHandlesAreReleasedOnTheDevice)
{
    SharedPtr<ForwardingDevice> device(new ForwardingDevice());
    IOCLDeviceAgent* agent = device->GetDeviceAgent();
    const std::string binary = Script(BackendDouble::ScriptedProgram());
    cl_dev_program first = nullptr;
    cl_dev_program second = nullptr;
    ASSERT_EQ(CL_DEV_SUCCESS, agent->clDevCreateProgram(binary.size(), binary.data(), 1, &first));
    ASSERT_EQ(CL_DEV_SUCCESS, agent->clDevCreateProgram(binary.size(), binary.data(), 1, &second));
    {
        DeviceProgram program;
        program.SetDevice(SharedPtr<FissionableDevice>(device));
        // Taking the first handle replaces nothing, so the count stays 0. The second pushes out
        // the first and makes it 1, and the end of the inner scope destroys the program and makes
        // it 2.
        program.SetDeviceHandleInternal(first);
        EXPECT_EQ(0, device->agent.releasedPrograms.load());
        program.SetDeviceHandleInternal(second);
        EXPECT_EQ(1, device->agent.releasedPrograms.load());
    }
    EXPECT_EQ(2, device->agent.releasedPrograms.load());
}

TEST(DeviceProgramTest, GlobalVariablesAreFoundUnderBothNames)
{
    // The storage supplies distinct addresses: comparing the pointer found with &storage[1] shows
    // that a lookup reached the right variable and not just some entry.
    static int storage[2];
    BackendDouble::ScriptedProgram script;
    script.globals = {{"plain", "", 0, 0, 4, &storage[0]},
                      {"counter", "host_counter", 1, 0, 4, &storage[1]}};
    std::unique_ptr<DeviceProgram> program = OnCpu();
    BuildDeviceProgram(*program, Script(script));
    // Runs after the build, when the device program exists, and before the lookups that search
    // what it collected.
    program->CollectGlobalVariablePointers();
    cl_prog_gv found{};
    ASSERT_TRUE(program->FindGlobalVariable("counter", &found));
    EXPECT_EQ(&storage[1], found.pointer);
    ASSERT_TRUE(program->FindGlobalVariable("host_counter", &found));
    EXPECT_EQ(&storage[1], found.pointer);
    // The output pointer may be null when a caller just wants to know whether the name exists.
    EXPECT_TRUE(program->FindGlobalVariable("plain", nullptr));
    EXPECT_FALSE(program->FindGlobalVariable("", nullptr));
    EXPECT_FALSE(program->FindGlobalVariable("missing", nullptr));
    // Two variables give three entries: "counter" is listed under both of its names, while the
    // empty second name of "plain" adds none. That is also why looking up an empty name fails.
    EXPECT_EQ(3u, program->GetGlobalVariables().size());
}

// ---- argument information from IR --------------------------------------------

const char* const kArgInfoModule = R"(
target triple = "spir64-unknown-unknown"

define spir_kernel void @full(ptr addrspace(1) %a, ptr addrspace(2) %b, ptr addrspace(3) %c, i32 %d)
    !kernel_arg_addr_space !0 !kernel_arg_access_qual !1 !kernel_arg_type !2
    !kernel_arg_type_qual !3 !kernel_arg_name !4 !kernel_arg_host_accessible !5
    !local_mem_size !6 {
  ret void
}

define spir_kernel void @generic(ptr addrspace(1) %a, ptr addrspace(4) %b)
    !kernel_arg_addr_space !7 {
  ret void
}

define spir_kernel void @bare(ptr addrspace(3) %a, i32 %b) {
  ret void
}

define spir_kernel void @short(ptr addrspace(1) %a, i64 %b)
    !kernel_arg_addr_space !8 !kernel_arg_name !9 !kernel_arg_type !10 {
  ret void
}

define void @helper(i32 %x) {
  ret void
}

declare spir_kernel void @elsewhere(i32)

!0 = !{i32 1, i32 2, i32 3, i32 0}
!1 = !{!"read_only", !"write_only", !"read_write", !"readonly"}
!2 = !{!"float*", !"int*", !"char*", !"uint"}
!3 = !{!"constant", !"restrict volatile", !"", !"pipe const"}
!4 = !{!"a", !"b", !"c", !"d"}
!5 = !{i1 false, i32 0, i32 0, i32 1}
!6 = !{i32 0, i32 0, i64 4294967424, i32 0}
!7 = !{i32 1, i32 4}
!8 = !{i32 1}
!9 = !{!"first", i32 5}
!10 = !{i32 7, !"long"}
)";

// Starts each test with the module above already stored. Its kernels cover one case each: "full"
// has complete metadata, "bare" has none, "short" has a list that is too short and entries of the
// wrong type, and "generic" uses address space 4. "helper" is no kernel and "elsewhere" has no
// body.
class ArgInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = OnCpu();
        const std::string bitcode = Bitcode(kArgInfoModule);
        program->SetBinaryInternal(bitcode.size(), bitcode.data(),
                                   CL_PROGRAM_BINARY_TYPE_INTERMEDIATE);
    }
    std::unique_ptr<DeviceProgram> program;
};

TEST_F(ArgInfoTest, MetadataGivesEveryField)
{
    std::vector<SKernelArgumentInfo> records;
    ASSERT_EQ(CL_SUCCESS, program->queryKernelArgsInfo("full", records));
    ASSERT_EQ(4u, records.size());
    // One row for each argument of "full", in order. Address spaces 1, 2, 3 and 0 become global,
    // constant, local and private. Type qualifiers are split at spaces and combined as bits, so
    // "pipe const" sets two. The access text "readonly" lacks the underscore, matches nothing and
    // gives CL_KERNEL_ARG_ACCESS_NONE.
    const struct
    {
        cl_kernel_arg_address_qualifier address;
        cl_kernel_arg_access_qualifier access;
        cl_kernel_arg_type_qualifier type;
        const char* typeName;
        const char* name;
        uint32_t hostAccessible;
        // The record holds 32 bits while metadata may be wider: the third argument's entry is
        // 4294967424, which is 2^32 + 128, and comes out as 128.
        uint32_t localMemSize;
    } expected[] = {
        {CL_KERNEL_ARG_ADDRESS_GLOBAL, CL_KERNEL_ARG_ACCESS_READ_ONLY, CL_KERNEL_ARG_TYPE_CONST,
         "float*", "a", 0, 0},
        {CL_KERNEL_ARG_ADDRESS_CONSTANT, CL_KERNEL_ARG_ACCESS_WRITE_ONLY,
         CL_KERNEL_ARG_TYPE_RESTRICT | CL_KERNEL_ARG_TYPE_VOLATILE, "int*", "b", 0, 0},
        {CL_KERNEL_ARG_ADDRESS_LOCAL, CL_KERNEL_ARG_ACCESS_READ_WRITE, 0, "char*", "c", 0, 128},
        {CL_KERNEL_ARG_ADDRESS_PRIVATE, CL_KERNEL_ARG_ACCESS_NONE,
         CL_KERNEL_ARG_TYPE_PIPE | CL_KERNEL_ARG_TYPE_CONST, "uint", "d", 1, 0},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].address, records[i].addressQualifier);
        EXPECT_EQ(expected[i].access, records[i].accessQualifier);
        EXPECT_EQ(expected[i].type, records[i].typeQualifier);
        EXPECT_EQ(expected[i].typeName, records[i].typeName);
        EXPECT_EQ(expected[i].name, records[i].name);
        EXPECT_EQ(expected[i].hostAccessible, records[i].hostAccessible);
        EXPECT_EQ(expected[i].localMemSize, records[i].localMemSize);
    }
}

TEST_F(ArgInfoTest, MissingShortAndMistypedMetadataCountAsAbsent)
{
    std::vector<SKernelArgumentInfo> records;
    ASSERT_EQ(CL_SUCCESS, program->queryKernelArgsInfo("bare", records));
    ASSERT_EQ(2u, records.size());
    // Without metadata the address qualifier comes from the pointer type and the type name is the
    // IR type as text. An argument that is no pointer counts as private, and its name stays empty.
    EXPECT_EQ(CL_KERNEL_ARG_ADDRESS_LOCAL, records[0].addressQualifier);
    EXPECT_EQ("ptr addrspace(3)", records[0].typeName);
    EXPECT_EQ(CL_KERNEL_ARG_ADDRESS_PRIVATE, records[1].addressQualifier);
    EXPECT_EQ("i32", records[1].typeName);
    EXPECT_EQ("", records[1].name);

    // Here the fallback works entry by entry. The type list starts with a number, so the first
    // argument falls back to its IR type while the second still gets "long"; the name list has the
    // number second, so just that name is empty.
    ASSERT_EQ(CL_SUCCESS, program->queryKernelArgsInfo("short", records));
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(CL_KERNEL_ARG_ADDRESS_GLOBAL, records[0].addressQualifier);
    EXPECT_EQ("first", records[0].name);
    EXPECT_EQ("ptr addrspace(1)", records[0].typeName);
    EXPECT_EQ(CL_KERNEL_ARG_ADDRESS_PRIVATE, records[1].addressQualifier);
    EXPECT_EQ("", records[1].name);
    EXPECT_EQ("long", records[1].typeName);
}

TEST_F(ArgInfoTest, OnlyKernelsWithOpenCLAddressSpacesHaveRecords)
{
    std::vector<SKernelArgumentInfo> records;
    // One argument in address space 4 costs the whole kernel its records, even though its first
    // argument is an ordinary global pointer. The query for "full" at the end shows that the other
    // kernels of the module are not affected.
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE, program->queryKernelArgsInfo("generic", records));
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE, program->queryKernelArgsInfo("helper", records));
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE, program->queryKernelArgsInfo("elsewhere", records));
    EXPECT_EQ(CL_SUCCESS, program->queryKernelArgsInfo("full", records));
}

TEST_F(ArgInfoTest, ANewBinaryIsReadOnTheNextQuery)
{
    std::vector<SKernelArgumentInfo> records;
    // This query makes the program read the first module, so records kept from it would show up
    // below as "full" still being found after the binary was replaced.
    ASSERT_EQ(CL_SUCCESS, program->queryKernelArgsInfo("full", records));
    const std::string other = Bitcode("target triple = \"spir64-unknown-unknown\"\n"
                                      "define spir_kernel void @other(i32 %x) { ret void }\n");
    program->SetBinaryInternal(other.size(), other.data(), CL_PROGRAM_BINARY_TYPE_INTERMEDIATE);
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE, program->queryKernelArgsInfo("full", records));
    EXPECT_EQ(CL_SUCCESS, program->queryKernelArgsInfo("other", records));
    EXPECT_EQ(1u, records.size());

    // A container's IR section is read the same way.
    const std::string container =
        Container(CLElfLib::EH_TYPE_OPENCL_LIBRARY, Bitcode(kArgInfoModule));
    program->SetBinaryInternal(container.size(), container.data(), CL_PROGRAM_BINARY_TYPE_LIBRARY);
    EXPECT_EQ(CL_SUCCESS, program->queryKernelArgsInfo("full", records));
    EXPECT_EQ(4u, records.size());
}

TEST_F(ArgInfoTest, UnreadableIRGivesNoRecords)
{
    // The new length is half of the old one rounded down to a multiple of four: 1004 bytes would
    // become 500.
    std::string bitcode = Bitcode(kArgInfoModule);
    // The header and triple still read; the body ends early.
    bitcode.resize(bitcode.size() / 8 * 4);
    std::vector<SKernelArgumentInfo> records;
    program->SetBinaryInternal(bitcode.size(), bitcode.data(), CL_PROGRAM_BINARY_TYPE_INTERMEDIATE);
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE, program->queryKernelArgsInfo("full", records));

    const std::string container = Container(CLElfLib::EH_TYPE_OPENCL_OBJECTS, "not bitcode");
    program->SetBinaryInternal(container.size(), container.data(),
                               CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT);
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE, program->queryKernelArgsInfo("full", records));

    // Storing an empty binary with a null pointer is allowed and leaves the program with no IR to
    // read, so a query has no records to give.
    program->SetBinaryInternal(0, nullptr, 0);
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE, program->queryKernelArgsInfo("full", records));
}

} // namespace
