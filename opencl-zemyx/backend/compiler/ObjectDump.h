#pragma once

#include <llvm/Support/Error.h>

namespace llvm {
class MemoryBuffer;
class raw_ostream;
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

/// Writes a listing of an x86-64 object: file format, section headers,
/// symbol table, then every allocated section disassembled (addresses,
/// hexadecimal immediates, no raw bytes) with its relocations. One dump at a
/// time in the process.
class ObjectDump {
public:
  ObjectDump();
  /// An object-file error for bytes that are no object (nothing is written
  /// then); "out of memory" (code 12) when memory runs out during the dump.
  llvm::Error dumpObject(const llvm::MemoryBuffer* buffer, llvm::raw_ostream& out);
};

} // namespace Zemyx::OpenCL::DeviceBackend
