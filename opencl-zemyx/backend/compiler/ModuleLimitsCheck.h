#pragma once

#include <cstdint>
#include <string>

namespace llvm {
class Module;
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

/// Unroll counts above it are refused: an unroll pragma of a hundred million
/// makes the unroller grow a loop without end, and no real kernel asks for
/// more.
constexpr uint64_t kMaxUnrollCount = 4096;

/// What a module must keep to before any pass sees it; false with a message
/// for the build log when it does not:
///  - no symbol name starts with byte 1, which LLVM takes to mean "use the
///    rest as it is" (the kernel would have no symbol of its own name), and
///    every kernel has a name;
///  - no loop asks to be unrolled (or unrolled and jammed) more than
///    kMaxUnrollCount times;
///  - its program-scope constant data fits `maxConstantBytes`
///    (CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE).
bool CheckModuleLimits(const llvm::Module& module, uint64_t maxConstantBytes, std::string& error);

} // namespace Zemyx::OpenCL::DeviceBackend
