#pragma once

#include "KernelPrototype.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zemyx::OpenCL::Framework::ProgramIR
{

/// The target triple of LLVM bitcode; false for bytes that are not bitcode,
/// or whose header does not read.
bool ReadBitcodeTriple(const char* bytes, size_t size, std::string& triple);

/// Whether a triple names the SPIR target for x86-64 ("spir64_x86_64" or
/// "spir_x86_64" as its architecture).
bool IsSpirX86_64Triple(const std::string& triple);

/// Parses the bitcode in a context of its own and adds, for every kernel
/// (a definition with the SPIR kernel calling convention), one record per
/// argument from the kernel's argument metadata. A kernel whose address
/// space is not one of OpenCL's four gets no entry; a name already present
/// keeps its records. False when the bitcode does not parse.
bool ReadKernelArgumentInfo(const char* bitcode, size_t size,
                            std::unordered_map<std::string, std::vector<SKernelArgumentInfo>>& out);

} // namespace Zemyx::OpenCL::Framework::ProgramIR
