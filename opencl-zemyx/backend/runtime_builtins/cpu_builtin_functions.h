#pragma once

// The symbol table that binds the names compiled kernels call to the
// run-time built-ins inside the library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace llvm
{
class Error;
namespace orc
{
class LLJIT;
} // namespace orc
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend
{

struct CPUBuiltinEntry
{
    std::string name; ///< the name compiled code calls
    void* address;    ///< the function it is bound to
};

/// The bound names in registration order: the fixed names, the group-sort
/// names, the non-temporal stores, then GetCPUDispatchEntries.
std::vector<CPUBuiltinEntry> GetCPUBuiltinEntries();

/// Processor dispatch's run-time support: the two feature initialisation
/// routines, their two-word feature indicators, and the processor-feature
/// set-up that link-time builds declare.
std::vector<CPUBuiltinEntry> GetCPUDispatchEntries();

/// With a JIT: replaces the JIT platform's "atexit" and defines every name as
/// an absolute symbol of its main JITDylib, one definition per name, and binds
/// "memcpy" to CopyToAlignedDestination; returns
/// the first error (names defined before it stay defined). Without a JIT: adds
/// every name to LLVM's process symbol table; always succeeds.
llvm::Error RegisterCPUBIFunctions(llvm::orc::LLJIT* J = nullptr);

/// memcpy for compiled kernels (bound to "memcpy" in every JIT): the same
/// copy, with the bytes before the destination's first cache line copied
/// apart from a large copy's bulk.
void* CopyToAlignedDestination(void* dst, const void* src, size_t size);

/// Number of cache-line prefetch hints for count elements of size bytes: one
/// per started 64-byte line, at most GetMaxPrefetchLines().
uint64_t GetPrefetchLineCount(uint64_t count, uint64_t size);

/// Lines of the last-level cache: prefetching more would evict the first
/// lines again, and a kernel argument must not stall a worker.
uint64_t GetMaxPrefetchLines();

} // namespace Zemyx::OpenCL::DeviceBackend
