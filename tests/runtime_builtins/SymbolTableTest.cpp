/*
 * Checks that the runtime's builtin functions are bound under the names compiled kernels call, and
 * that those bindings work. Three routes are covered: the table of names and addresses read
 * directly, registration into a JIT, and registration for a search of the whole process. The JIT
 * tests register the table first and look names up afterwards, in a JIT made anew for each test,
 * because a second registration in one JIT fails. A module of IR then calls through the bound
 * names, and the last test makes sure that the shared library does not export them.
 */
#include "ChildProcess.h"
#include "JitSupport.h"
#include "PrintfArgs.h"
#include "RuntimeBuiltins.h"
#include "cpu_builtin_functions.h"
#include "opencl_sort_impl.h"

#include "llvm/ExecutionEngine/Orc/Core.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/Support/DynamicLibrary.h"
#include "llvm/Support/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <thread>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace
{

template <class Function> void* addressOf(Function* function)
{
    return reinterpret_cast<void*>(function);
}

// The indexes are part of the check: an entry added or moved ahead of another shifts the ones
// after it, and both the total and the positions below must follow.
TEST(SymbolTable, HoldsFixedNamesThenSortNames)
{
    std::vector<CPUBuiltinEntry> entries = GetCPUBuiltinEntries();
    ASSERT_EQ(entries.size(), 185u);
    std::set<std::string> names;
    for (const CPUBuiltinEntry& entry : entries)
    {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_NE(entry.address, nullptr) << entry.name;
    }
    EXPECT_EQ(entries[0].name, "atexit");
    EXPECT_EQ(entries[45].name, "_Z29zemyx_is_device_barrier_validv");
    // These are Itanium-mangled names: 10 is the length of __ocl_sort, PU3AS4c a pointer to char
    // in address space 4, j and b an unsigned int and a bool. When the value type equals the key
    // type, S0_ stands for the pointer already spelled out; otherwise both pointers are written in
    // full.
    EXPECT_EQ(entries[46].name, "_Z10__ocl_sortPU3AS4cjb");
    EXPECT_EQ(entries[46].address, addressOf(__ocl_sort_char));
    EXPECT_EQ(entries[47].name, "_Z10__ocl_sortPU3AS4cS0_jb");
    EXPECT_EQ(entries[47].address, addressOf(__ocl_sort_char_char));
    EXPECT_EQ(entries[177].name, "_Z10__ocl_sortPU3AS4dS0_jb");
    EXPECT_EQ(entries[177].address, addressOf(__ocl_sort_double_double));
    // Processor dispatch's run-time support closes the table.
    EXPECT_EQ(entries[180].name, "__zemyx_cpu_features_init");
    EXPECT_EQ(entries[183].name, "__zemyx_cpu_feature_indicator_x");
    EXPECT_EQ(entries[184].name, "__zemyx_new_feature_proc_init");
}

class SymbolTableJit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_jit = createDefaultJit();
        ASSERT_TRUE(m_jit);
    }
    std::unique_ptr<llvm::orc::LLJIT> m_jit;
};

TEST_F(SymbolTableJit, EveryNameResolvesToItsFunction)
{
    // errorToBool consumes the error. An llvm::Error that is dropped unchecked aborts the program
    // when LLVM's own checks are enabled.
    ASSERT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions(m_jit.get())));
    for (const CPUBuiltinEntry& entry : GetCPUBuiltinEntries())
        EXPECT_EQ(lookupAddress(*m_jit, entry.name), entry.address) << entry.name;

    // The loop above compares the JIT with the table it was filled from, which a wrong address in
    // the table would pass. These rows name the expected function independently.
    const std::pair<const char*, void*> named[] = {
        {"atexit", addressOf(__opencl_atexit)},
        {"__dbg_print", addressOf(__cpu_dbg_print)},
        {"__emutls_get_address", addressOf(__opencl_emutls_get_address)},
        {"_Z20zemyx_device_barrierj", addressOf(zemyx_device_barrier)},
        {"_Z10__ocl_sortPU3AS4Dhjb", addressOf(__ocl_sort_half)},
        {"_Z10__ocl_sortPU3AS4DhS0_jb", addressOf(__ocl_sort_half_half)},
        {"_Z10__ocl_sortPU3AS4fS0_jb", addressOf(__ocl_sort_float_float)},
        {"_Z10__ocl_sortPU3AS4fPU3AS4ijb", addressOf(__ocl_sort_float_int)},
        {"_Z10__ocl_sortPU3AS4DhPU3AS4sjb", addressOf(__ocl_sort_half_short)},
        {"_Z10__ocl_sortPU3AS4sPU3AS4Dhjb", addressOf(__ocl_sort_short_half)},
        {"__libvhq_nontemporal_store", addressOf(__libvhq_nontemporal_store)},
        {"__libvhq_nontemporal_store_256", addressOf(__libvhq_nontemporal_store_256)},
    };
    for (const auto& [name, address] : named)
        EXPECT_EQ(lookupAddress(*m_jit, name), address) << name;
}

TEST_F(SymbolTableJit, SecondRegistrationFailsOnDuplicateDefinition)
{
    ASSERT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions(m_jit.get())));
    llvm::Error error = RegisterCPUBIFunctions(m_jit.get());
    ASSERT_TRUE(error.isA<llvm::orc::DuplicateDefinition>());
    std::string text = llvm::toString(std::move(error));
    EXPECT_NE(text.find("__dbg_print"), std::string::npos) << text;
    // atexit was removed and bound again before the failure.
    EXPECT_EQ(lookupAddress(*m_jit, "atexit"), addressOf(__opencl_atexit));
}

TEST_F(SymbolTableJit, JitWithoutAtexitFailsAndDefinesNothing)
{
    // mangleAndIntern adds the target's symbol prefix, if any, so the name matches the one the JIT
    // holds. Registration replaces an existing atexit, so with it gone the call must fail before
    // it defines anything else.
    ASSERT_FALSE(
        llvm::errorToBool(m_jit->getMainJITDylib().remove({m_jit->mangleAndIntern("atexit")})));
    llvm::Error error = RegisterCPUBIFunctions(m_jit.get());
    EXPECT_TRUE(error.isA<llvm::orc::SymbolsNotFound>());
    llvm::consumeError(std::move(error));
    std::string lookupError;
    EXPECT_EQ(lookupAddress(*m_jit, "__dbg_print", &lookupError), nullptr);
    EXPECT_EQ(lookupAddress(*m_jit, "_Z10__ocl_sortPU3AS4cjb", &lookupError), nullptr);
}

// The names and signatures must agree with the lookupFunction types in the test, as nothing checks
// them at run time. The array length counts the terminator: "jit: " is 5 bytes, %d is 2, the
// newline and the zero 1 each, 9 in all. call_sort passes true, which asks for descending order.
const char* const CALLER_IR = R"(
@tlsvar = thread_local global i32 42
@fmt = private constant [9 x i8] c"jit: %d\0A\00"

declare i32 @__opencl_printf(ptr, ptr)
declare void @_Z10__ocl_sortPU3AS4fPU3AS4ijb(ptr, ptr, i32, i1 zeroext)
declare float @__gnu_h2f_ieee(half)
declare half @__truncsfhf2(float)

define i32 @call_printf(ptr %args) {
  %r = call i32 @__opencl_printf(ptr @fmt, ptr %args)
  ret i32 %r
}

define void @call_sort(ptr %keys, ptr %values, i32 %n) {
  call void @_Z10__ocl_sortPU3AS4fPU3AS4ijb(ptr %keys, ptr %values, i32 %n, i1 zeroext true)
  ret void
}

define float @half_round_trip(float %x) {
  %h = call half @__truncsfhf2(float %x)
  %f = call float @__gnu_h2f_ieee(half %h)
  ret float %f
}

define i32 @tls_increment() {
  %v = load i32, ptr @tlsvar
  %n = add i32 %v, 1
  store i32 %n, ptr @tlsvar
  ret i32 %n
}

define ptr @tls_address() {
  ret ptr @tlsvar
}
)";

TEST_F(SymbolTableJit, CompiledCodeCallsTheBuiltins)
{
    ASSERT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions(m_jit.get())));
    // Registration comes first so that the module's external declarations have definitions when a
    // lookup links it.
    ASSERT_EQ(addModule(*m_jit, CALLER_IR), "");

    auto* callPrintf = lookupFunction<int(char*)>(*m_jit, "call_printf");
    ASSERT_NE(callPrintf, nullptr);
    ChildResult child = runInChild(
        [callPrintf]
        {
            PrintfArgs args;
            args.add<int32_t>(12);
            printf("%d\n", callPrintf(args.data()));
        });
    // The text, then printf's answer: 0, success.
    EXPECT_EQ(child.out, "jit: 12\n0\n");

    auto* callSort = lookupFunction<void(float*, int32_t*, uint32_t)>(*m_jit, "call_sort");
    ASSERT_NE(callSort, nullptr);
    float keys[] = {1.0f, 3.0f, 2.0f};
    int32_t values[] = {10, 30, 20};
    callSort(keys, values, 3);
    EXPECT_EQ(std::vector<float>(keys, keys + 3), (std::vector<float>{3.0f, 2.0f, 1.0f}));
    EXPECT_EQ(std::vector<int32_t>(values, values + 3), (std::vector<int32_t>{30, 20, 10}));

    auto* roundTrip = lookupFunction<float(float)>(*m_jit, "half_round_trip");
    ASSERT_NE(roundTrip, nullptr);
    // 1.5 and 65504, the largest finite half, survive exactly. Halves just above 1 are 1/1024
    // apart, so 1 + 1/4096 lies less than half a step from 1 and rounds down to it.
    EXPECT_EQ(roundTrip(1.5f), 1.5f);
    EXPECT_EQ(roundTrip(65504.0f), 65504.0f);
    EXPECT_EQ(roundTrip(1.0f + 1.0f / 4096), 1.0f); // below half precision

    auto* increment = lookupFunction<int32_t()>(*m_jit, "tls_increment");
    auto* address = lookupFunction<void*()>(*m_jit, "tls_address");
    ASSERT_NE(increment, nullptr);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(increment(), 43);
    EXPECT_EQ(increment(), 44);
    int32_t otherThreadValue = 0;
    void* otherThreadAddress = nullptr;
    // The new thread starts from the initial 42 although this thread's copy already holds 44.
    // Joining at once finishes the writes to the captured locals before they are read. This
    // thread's copy is alive throughout, so the other one cannot share its address.
    std::thread(
        [&]
        {
            otherThreadValue = increment();
            otherThreadAddress = address();
        })
        .join();
    EXPECT_EQ(otherThreadValue, 43);
    EXPECT_NE(otherThreadAddress, address());
}

TEST_F(SymbolTableJit, KernelsMemcpyIsTheCopyThatAlignsTheDestination)
{
    ASSERT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions(m_jit.get())));
    EXPECT_EQ(lookupAddress(*m_jit, "memcpy"), addressOf(CopyToAlignedDestination));
}

// Tiers without FMA instructions compute fma and mad by calls of fma and fmaf,
// which resolve in a JIT that sees none of the process's symbols (the C
// library the device library loads is not global in an application that does
// not link it).
TEST(SymbolTableJitAlone, KernelsFmaCallsResolveWithoutTheProcessSymbols)
{
    ASSERT_TRUE(createDefaultJit()); // initialises the native target
    // An empty dylib stands in for the process symbols, so a name resolves only if registration
    // defined it.
    auto jit = llvm::orc::LLJITBuilder()
                   .setProcessSymbolsJITDylibSetup(
                       [](llvm::orc::LLJIT& j) -> llvm::Expected<llvm::orc::JITDylibSP> {
                           return &j.getExecutionSession().createBareJITDylib("<no process symbols>");
                       })
                   .create();
    ASSERT_TRUE(bool(jit)) << llvm::toString(jit.takeError());
    ASSERT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions(jit->get())));
    EXPECT_EQ(lookupAddress(**jit, "fma"), addressOf(static_cast<double (*)(double, double, double)>(std::fma)));
    EXPECT_EQ(lookupAddress(**jit, "fmaf"), addressOf(static_cast<float (*)(float, float, float)>(std::fma)));
}

// Destination offsets on both sides of a line, source offsets that differ
// from them, and sizes below, at and past the bulk threshold with and without
// a partial last line: every byte arrives, the guard bytes around stay.
TEST(SymbolTableProcess, CopyToAlignedDestinationKeepsEveryByteAndNoOther)
{
    const size_t dstOffsets[] = {0, 1, 16, 63, 64, 65};
    const size_t srcOffsets[] = {0, 3, 48};
    const size_t sizes[] = {0, 1, 63, 2047, 2048, 2049, 4096, 4096 + 17, 65536 + 5};
    // The largest case reads up to byte 48 + 65541 = 65589 and writes up to byte 64 + 65 + 65541 =
    // 65670, so both stay inside their vectors and leave guard bytes after the copy.
    std::vector<unsigned char> from(70000 + 128), to(70000 + 256);
    // 131 is odd, so any 256 consecutive bytes all differ and a copy taken from a slightly wrong
    // offset shows.
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = static_cast<unsigned char>(i * 131 + 7);
    for (size_t dstOffset : dstOffsets)
        for (size_t srcOffset : srcOffsets)
            for (size_t size : sizes)
            {
                std::fill(to.begin(), to.end(), 0xA5);
                // Moves to the next 64-byte boundary and then adds the offset. If to.data() is 16
                // past a boundary it advances 48; if it is on one it advances a full 64, so at
                // least one guard byte lies in front.
                unsigned char* dst = to.data() + 64 - reinterpret_cast<uintptr_t>(to.data()) % 64 +
                                     dstOffset;
                EXPECT_EQ(CopyToAlignedDestination(dst, from.data() + srcOffset, size), dst);
                const size_t at = static_cast<size_t>(dst - to.data());
                size_t wrong = 0;
                for (size_t i = 0; i < to.size(); ++i)
                {
                    const bool inside = i >= at && i < at + size;
                    wrong += to[i] != (inside ? from[srcOffset + i - at] : 0xA5);
                }
                EXPECT_EQ(wrong, 0u) << "dst +" << dstOffset << ", src +" << srcOffset
                                     << ", " << size << " bytes";
            }
}

// Process-wide registration may be repeated, unlike registration in one JIT, and the addresses
// must still be the table's afterwards.
TEST(SymbolTableProcess, RegistersRepeatedlyAndProcessSearchFindsNames)
{
    EXPECT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions()));
    EXPECT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions()));
    for (const CPUBuiltinEntry& entry : GetCPUBuiltinEntries())
        EXPECT_EQ(llvm::sys::DynamicLibrary::SearchForAddressOfSymbol(entry.name), entry.address)
            << entry.name;
}

TEST(SymbolTableProcess, SharedLibraryExportsNone)
{
    const char* path = ZEMYX_SHARED_LIBRARY_PATH;
    if (!std::ifstream(path).good())
        GTEST_SKIP() << path << " has not been built";
    std::string command = std::string("nm -D --defined-only '") + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[4096];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        std::string text(line);
        // The name is what follows the last space, without the line end and any version suffix:
        // "0000 T foo@@V1" gives foo. With no space, npos + 1 wraps to 0 and the whole line is
        // taken.
        size_t space = text.find_last_of(' ');
        std::string name = text.substr(space + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        exported.insert(name.substr(0, name.find('@')));
    }
    // If nm failed the set could be empty and the checks below would pass, so its exit status has
    // to be 0.
    ASSERT_EQ(pclose(pipe), 0);
    std::vector<std::string> names = {"__emutls_get_address", "__opencl_emutls_get_address",
                                      "__ocl_sort_int", "__cpu_lprefetch"};
    for (const CPUBuiltinEntry& entry : GetCPUBuiltinEntries())
        names.push_back(entry.name);
    for (const std::string& name : names)
        EXPECT_EQ(exported.count(name), 0u) << name << " is exported";
}

} // namespace
