#pragma once

#include <memory>
#include <string>

namespace llvm {
class MCAsmInfo;
class MCContext;
class MCInstrInfo;
class MCStreamer;
class MCSubtargetInfo;
class MCTargetOptions;
class MemoryBuffer;
class SourceMgr;
class Target;
class raw_fd_ostream;
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

/// Assembles x86 assembly text into an object file with LLVM's MC layer.
class AsmCompiler {
public:
  /// The registered target of `triple`; throws CompilerException "Unable to
  /// get Target" for a triple no registered target serves.
  static const llvm::Target* getTarget(const std::string& triple);

  /// Assembles `assembly` (consumed) for `triple` into `out`: 0 when the
  /// object was written, non-zero when the assembler reported an error (its
  /// diagnostics go to LLVM's error stream).
  static int compileAsmToObjectFile(std::unique_ptr<llvm::MemoryBuffer> assembly,
                                    llvm::raw_fd_ostream* out, const std::string& triple);

  /// Runs the target's assembly parser over the whole source; true on error.
  /// Throws CompilerException when the target has no assembly parser.
  static int assembleInput(const llvm::Target* target, llvm::SourceMgr& sources,
                           llvm::MCContext& context, llvm::MCStreamer& streamer,
                           llvm::MCAsmInfo& asmInfo, llvm::MCSubtargetInfo& subtarget,
                           llvm::MCInstrInfo& instrInfo, llvm::MCTargetOptions& options);
};

} // namespace Zemyx::OpenCL::DeviceBackend
