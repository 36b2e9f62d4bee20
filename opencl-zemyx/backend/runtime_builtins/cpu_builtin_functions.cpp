#include "cpu_builtin_functions.h"
#include "RuntimeBuiltins.h"
#include "opencl_sort_impl.h"

#include "SystemInfo.h"
#include "ThreadUtils.h"

#include "llvm/ExecutionEngine/Orc/AbsoluteSymbols.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/Support/DynamicLibrary.h"
#include "llvm/Support/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <emmintrin.h>

#include <unistd.h>

// The compiler run time's emulated TLS lookup. Its control records are the
// ones LLVM emits for __emutls_v.* variables, so kernels must reach exactly
// this implementation.
extern "C" void* __emutls_get_address(void* control);

extern "C" void* __opencl_emutls_get_address(void* control)
{
    return __emutls_get_address(control);
}

namespace Zemyx::OpenCL::DeviceBackend
{

namespace
{

template <class Function> void* addressOf(Function* function)
{
    return reinterpret_cast<void*>(function);
}

/// Key-to-name map of the group-sort entry points: key C (a type's mangling
/// code) for keys alone, C + "_" + D for keys of C with values of D.
std::map<std::string, std::string> initSortBuiltinNames()
{
    std::vector<std::string> codes;
#define ZEMYX_SORT_KEY(token, storage, order, code) codes.emplace_back(code);
#define ZEMYX_SORT_PAIR(...)
#include "SortElementTypes.def"
#undef ZEMYX_SORT_KEY
#undef ZEMYX_SORT_PAIR

    auto mangledName = [](const std::string& key, const std::string* value)
    {
        std::string name = "_Z10__ocl_sortPU3AS4";
        name.append(key);
        if (value != nullptr)
        {
            // A repeated pointer type is the substitution S0_.
            if (*value == key)
                name.append("S0_");
            else
                name.append("PU3AS4").append(*value);
        }
        return name.append("jb");
    };
    std::map<std::string, std::string> names;
    for (const std::string& key : codes)
    {
        names[key] = mangledName(key, nullptr);
        for (const std::string& value : codes)
            names[std::string(key).append("_").append(value)] = mangledName(key, &value);
    }
    return names;
}

} // namespace

std::vector<CPUBuiltinEntry> GetCPUBuiltinEntries()
{
    std::vector<CPUBuiltinEntry> entries = {
        {"atexit", addressOf(__opencl_atexit)},
        {"__dbg_print", addressOf(__cpu_dbg_print)},
        {"__lprefetch", addressOf(__cpu_lprefetch)},
        {"__get_time_counter", addressOf(__cpu_get_time_counter)},
        {"__opencl_printf", addressOf(__opencl_printf)},
        {"__opencl_snprintf", addressOf(__opencl_snprintf)},
        {"__devicelib_assert_fail_opencl", addressOf(__devicelib_assert_fail_opencl)},
        {"__devicelib_assert_read_opencl", addressOf(__devicelib_assert_read_opencl)},
        {"__opencl_unreachable", addressOf(__opencl_unreachable)},
        {"__devicelib_exit", addressOf(__devicelib_exit)},
        {"__opencl_fail_work_group", addressOf(__opencl_fail_work_group)},
        {"__opencl_dbg_declare_local", addressOf(__opencl_dbg_declare_local)},
        {"__opencl_dbg_enter_function", addressOf(__opencl_dbg_enter_function)},
        {"__opencl_dbg_exit_function", addressOf(__opencl_dbg_exit_function)},
        {"__opencl_dbg_declare_global", addressOf(__opencl_dbg_declare_global)},
        {"__opencl_dbg_stoppoint", addressOf(__opencl_dbg_stoppoint)},
        {"__opencl_get_cpu_node_id", addressOf(__opencl_get_cpu_node_id)},
        {"__opencl_get_hw_thread_id", addressOf(__opencl_get_hw_thread_id)},
        {"__ocl20_get_default_queue", addressOf(__ocl20_get_default_queue)},
        {"__ocl20_enqueue_kernel_basic", addressOf(__ocl20_enqueue_kernel_basic)},
        {"__ocl20_enqueue_kernel_localmem", addressOf(__ocl20_enqueue_kernel_localmem)},
        {"__ocl20_enqueue_kernel_events", addressOf(__ocl20_enqueue_kernel_events)},
        {"__ocl20_enqueue_kernel_events_localmem",
         addressOf(__ocl20_enqueue_kernel_events_localmem)},
        {"__ocl20_enqueue_marker", addressOf(__ocl20_enqueue_marker)},
        {"__ocl20_retain_event", addressOf(__ocl20_retain_event)},
        {"__ocl20_release_event", addressOf(__ocl20_release_event)},
        {"__ocl20_create_user_event", addressOf(__ocl20_create_user_event)},
        {"__ocl20_set_user_event_status", addressOf(__ocl20_set_user_event_status)},
        {"__ocl20_capture_event_profiling_info", addressOf(__ocl20_capture_event_profiling_info)},
        {"__ocl20_get_kernel_wg_size", addressOf(__ocl20_get_kernel_wg_size)},
        {"__ocl20_get_kernel_preferred_wg_size_multiple",
         addressOf(__ocl20_get_kernel_preferred_wg_size_multiple)},
        {"__ocl20_is_valid_event", addressOf(__ocl20_is_valid_event)},
        {"__emutls_get_address", addressOf(__opencl_emutls_get_address)},
        {"__gnu_f2h_ieee", addressOf(__gnu_f2h_ieee)},
        {"__gnu_h2f_ieee", addressOf(__gnu_h2f_ieee)},
        {"__truncdfhf2", addressOf(__truncdfhf2)},
        {"__truncsfhf2", addressOf(__truncsfhf2)},
        {"__extendhfsf2", addressOf(__extendhfsf2)},
        {"__trunctfhf2", addressOf(__trunctfhf2)},
        {"__trunctfsf2", addressOf(__trunctfsf2)},
        {"__trunctfdf2", addressOf(__trunctfdf2)},
        {"__extendsftf2", addressOf(__extendsftf2)},
        {"__extenddftf2", addressOf(__extenddftf2)},
        {"__extendhftf2", addressOf(__extendhftf2)},
        {"_Z20zemyx_device_barrierj", addressOf(zemyx_device_barrier)},
        {"_Z29zemyx_is_device_barrier_validv", addressOf(zemyx_is_device_barrier_valid)},
    };

    const std::map<std::string, std::string> sortNames = initSortBuiltinNames();
#define ZEMYX_SORT_KEY(token, storage, order, code)                                                \
    entries.push_back({sortNames.at(code), addressOf(__ocl_sort_##token)});
#define ZEMYX_SORT_PAIR(ktoken, kstorage, korder, kcode, vtoken, vstorage, vorder, vcode)          \
    entries.push_back({sortNames.at(kcode "_" vcode), addressOf(__ocl_sort_##ktoken##_##vtoken)});
#include "SortElementTypes.def"
#undef ZEMYX_SORT_KEY
#undef ZEMYX_SORT_PAIR
    entries.push_back({"__libvhq_nontemporal_store", addressOf(__libvhq_nontemporal_store)});
    entries.push_back(
        {"__libvhq_nontemporal_store_256", addressOf(__libvhq_nontemporal_store_256)});
    for (CPUBuiltinEntry& entry : GetCPUDispatchEntries())
        entries.push_back(std::move(entry));
    return entries;
}

llvm::Error RegisterCPUBIFunctions(llvm::orc::LLJIT* J)
{
    // The table never changes: it is built once, not for every JIT, and
    // never destroyed (JITs other threads make while the process exits read
    // it after the exit destructors ran).
    static const std::vector<CPUBuiltinEntry>& entries =
        *new std::vector<CPUBuiltinEntry>(GetCPUBuiltinEntries());
    if (J == nullptr)
    {
        for (const CPUBuiltinEntry& entry : entries)
            llvm::sys::DynamicLibrary::AddSymbol(entry.name, entry.address);
        return llvm::Error::success();
    }

    llvm::orc::JITDylib& mainDylib = J->getMainJITDylib();
    // The platform defines its own atexit in every JITDylib; kernels get ours.
    if (llvm::Error error = mainDylib.remove({J->mangleAndIntern("atexit")}))
        return error;
    auto definition = [](const CPUBuiltinEntry& entry) {
        return llvm::orc::ExecutorSymbolDef(llvm::orc::ExecutorAddr::fromPtr(entry.address),
                                            llvm::JITSymbolFlags());
    };
    // C library functions the code generator calls, which only the JIT binds.
    // Kernels' bulk copies (a work-group's share of a copy loop becomes one
    // memcpy) go through the copy that lines up the destination first; the
    // process's own memcpy stays the C library's. On tiers without FMA
    // instructions fma and mad become calls of fma and fmaf, which round once.
    static const CPUBuiltinEntry libraryCalls[] = {
        {"memcpy", addressOf(CopyToAlignedDestination)},
        {"fma", addressOf(static_cast<double (*)(double, double, double)>(std::fma))},
        {"fmaf", addressOf(static_cast<float (*)(float, float, float)>(std::fma))},
    };
    // One unit for all names: a JIT is made for every program, also for every
    // reload of a cached one, and each unit costs microseconds to install.
    llvm::orc::SymbolMap all;
    for (const CPUBuiltinEntry& entry : entries)
        all[J->mangleAndIntern(entry.name)] = definition(entry);
    for (const CPUBuiltinEntry& entry : libraryCalls)
        all[J->mangleAndIntern(entry.name)] = definition(entry);
    llvm::Error error = mainDylib.define(llvm::orc::absoluteSymbols(std::move(all)));
    if (!error)
        return error;
    // A failed definition defines none of its names. One by one, the names
    // before the first one that fails stay defined and the error names it.
    llvm::consumeError(std::move(error));
    auto defineOne = [&](const CPUBuiltinEntry& entry) {
        llvm::orc::SymbolMap symbol;
        symbol[J->mangleAndIntern(entry.name)] = definition(entry);
        return mainDylib.define(llvm::orc::absoluteSymbols(std::move(symbol)));
    };
    for (const CPUBuiltinEntry& entry : entries)
        if (llvm::Error failure = defineOne(entry))
            return failure;
    for (const CPUBuiltinEntry& entry : libraryCalls)
        if (llvm::Error failure = defineOne(entry))
            return failure;
    return llvm::Error::success();
}

void* CopyToAlignedDestination(void* dst, const void* src, size_t size)
{
    // The C library's large-copy form runs at a fraction of memory speed on
    // some processors when the destination does not start a cache line (a
    // read of a buffer into the application's malloc'ed memory, cut into
    // work-groups): such a copy is made of the bytes up to the first line,
    // whole lines stored aligned, and the last partial line.
    constexpr size_t kLine = 64;
    constexpr size_t kBulkBytes = 2048;
    const size_t head = (kLine - reinterpret_cast<uintptr_t>(dst) % kLine) % kLine;
    if (size < kBulkBytes || head == 0)
        return std::memcpy(dst, src, size);
    const size_t bulk = (size - head) & ~(kLine - 1);
    char* to = static_cast<char*>(dst);
    const char* from = static_cast<const char*>(src);
    std::memcpy(to, from, head);
    for (size_t i = head; i < head + bulk; i += kLine)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
        _mm_store_si128(reinterpret_cast<__m128i*>(to + i), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
    }
    std::memcpy(to + head + bulk, from + head + bulk, size - head - bulk);
    return dst;
}

uint64_t GetMaxPrefetchLines()
{
    static const uint64_t lines = []
    {
        long bytes = sysconf(_SC_LEVEL3_CACHE_SIZE);
        if (bytes <= 0)
            bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
        if (bytes <= 0)
            bytes = 32L << 20;
        return std::max<uint64_t>(uint64_t(bytes) / 64, 1);
    }();
    return lines;
}

uint64_t GetPrefetchLineCount(uint64_t count, uint64_t size)
{
    uint64_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes))
        return GetMaxPrefetchLines();
    uint64_t lines = bytes / 64 + (bytes % 64 != 0 ? 1 : 0);
    return std::min(lines, GetMaxPrefetchLines());
}

} // namespace Zemyx::OpenCL::DeviceBackend

void __cpu_lprefetch(const char* start, uint64_t count, uint64_t size)
{
    uint64_t lines = Zemyx::OpenCL::DeviceBackend::GetPrefetchLineCount(count, size);
    // Integer arithmetic: the hints may run past the end of the address space
    // without undefined pointer overflow; a prefetch never faults.
    uintptr_t address = reinterpret_cast<uintptr_t>(start);
    for (uint64_t i = 0; i < lines; ++i)
        _mm_prefetch(reinterpret_cast<const char*>(address + i * 64), _MM_HINT_T0);
}

uint64_t __cpu_get_time_counter()
{
    return Zemyx::OpenCL::Utils::AccurateHostTime();
}

extern "C" uint32_t __opencl_get_cpu_node_id()
{
    return getCpuNodeId();
}

extern "C" uint32_t __opencl_get_hw_thread_id()
{
    return getHWThreadId();
}
