//===- ModuleLimits.h - What a module from outside must keep to -*- C++ -*-===//
//
// Checks run on a module an application handed over (through its source,
// SPIR, bitcode or a container) before any pass sees it: inputs the OpenCL
// rules do not allow, and that would make the optimiser or the code
// generator grow or spin without end, are refused with a message for the
// build log.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_COMMON_MODULELIMITS_H
#define ZEMYX_COMMON_MODULELIMITS_H

#include <cstdint>
#include <string>

namespace llvm {

class Module;

namespace ModuleLimits {

/// Unroll counts above it are refused: a pragma that asks for a hundred
/// million copies of a loop body grows the unroller's output without end,
/// and no real kernel asks for more.
constexpr uint64_t MaxUnrollCount = 4096;

/// The widest integer and the longest vector of the OpenCL C and SPIR
/// roads: OpenCL vectors have at most 16 components, and the front end
/// makes no integer wider than 128 bits.
constexpr unsigned MaxIntegerBits = 128;
constexpr unsigned MaxVectorComponents = 16;

/// False, with `Error`, when a symbol name starts with byte 1 (which LLVM
/// takes to mean "use the rest as it is": the kernel would have no symbol
/// of its own name) or a kernel has no name; when a loop asks to be
/// unrolled (or unrolled and jammed) more than MaxUnrollCount times; or
/// when the program-scope constant data exceeds `MaxConstantBytes`
/// (CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE).
bool checkModuleLimits(const Module &M, uint64_t MaxConstantBytes,
                       std::string &Error);

/// False, with `Error`, when a type the module uses (by a global, a
/// function or an instruction) is an integer wider than MaxIntegerBits or
/// a vector of more than MaxVectorComponents components.
bool checkTypeLimits(const Module &M, std::string &Error);

} // namespace ModuleLimits
} // namespace llvm

#endif // ZEMYX_COMMON_MODULELIMITS_H
