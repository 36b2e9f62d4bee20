/*
 * Turns assembly text into an object by building LLVM's MC objects one on another: the target
 * found for the triple makes the register, assembler and subtarget descriptions, these feed a
 * context, and the context feeds an object streamer. The parser then reads the text and drives
 * that streamer, which writes to the caller's stream. Failure is reported in two ways: an
 * exception when the target or its parser is absent, and a non-zero result when the text does not
 * assemble.
 */
#include "compiler/AsmCompiler.h"

#include "exceptions/Exceptions.h"

#include <llvm/MC/MCAsmBackend.h>
#include <llvm/MC/MCAsmInfo.h>
#include <llvm/MC/MCCodeEmitter.h>
#include <llvm/MC/MCContext.h>
#include <llvm/MC/MCInstrInfo.h>
#include <llvm/MC/MCObjectFileInfo.h>
#include <llvm/MC/MCObjectWriter.h>
#include <llvm/MC/MCParser/MCAsmParser.h>
#include <llvm/MC/MCParser/MCTargetAsmParser.h>
#include <llvm/MC/MCRegisterInfo.h>
#include <llvm/MC/MCStreamer.h>
#include <llvm/MC/MCSubtargetInfo.h>
#include <llvm/MC/MCTargetOptions.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/TargetParser/Triple.h>

#include <mutex>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;

const llvm::Target* AsmCompiler::getTarget(const std::string& triple) {
  // One lock for the whole process, so lookups made through this function run one at a time.
  static std::recursive_mutex lookupMutex;
  std::lock_guard<std::recursive_mutex> lock(lookupMutex);
  std::string error;
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(llvm::Triple(triple), error);
  if (!target)
    throw CompilerException("Unable to get Target", CL_DEV_ERROR_FAIL);
  return target;
}

int AsmCompiler::compileAsmToObjectFile(std::unique_ptr<llvm::MemoryBuffer> assembly,
                                        llvm::raw_fd_ostream* out, const std::string& tripleName) {
  llvm::MCTargetOptions options;
  const llvm::Target* target = getTarget(tripleName);
  const llvm::Triple triple(tripleName);
  // Gives the X86 target its parser constructor. It has to run before assembleInput, where
  // createMCAsmParser returns null for a target that has none registered.
  LLVMInitializeX86AsmParser();

  llvm::SourceMgr sources;
  sources.AddNewSourceBuffer(std::move(assembly), llvm::SMLoc());

  std::unique_ptr<llvm::MCRegisterInfo> registers(target->createMCRegInfo(triple));
  std::unique_ptr<llvm::MCAsmInfo> asmInfo(target->createMCAsmInfo(*registers, triple, options));
  asmInfo->setPreserveAsmComments(false);
  std::unique_ptr<llvm::MCSubtargetInfo> subtarget(target->createMCSubtargetInfo(triple, "", ""));

  llvm::MCContext context(triple, asmInfo.get(), registers.get(), subtarget.get(), &sources,
                          &options);
  std::unique_ptr<llvm::MCObjectFileInfo> fileInfo(
      target->createMCObjectFileInfo(context, /*PIC=*/true, /*LargeCodeModel=*/false));
  context.setObjectFileInfo(fileInfo.get());
  llvm::SmallString<256> directory;
  // current_path returns an error code, so false means success; on failure the compilation
  // directory is simply not set.
  if (!llvm::sys::fs::current_path(directory))
    context.setCompilationDir(directory);

  // The emitter refers to this object and ends up owned by the streamer. Being declared first, it
  // is destroyed after the streamer.
  std::unique_ptr<llvm::MCInstrInfo> instrInfo(target->createMCInstrInfo());
  std::unique_ptr<llvm::MCCodeEmitter> emitter(target->createMCCodeEmitter(*instrInfo, context));
  std::unique_ptr<llvm::MCAsmBackend> backend(
      target->createMCAsmBackend(*subtarget, *registers, options));
  // Made while the backend is still held here: the next statement moves it into the streamer.
  std::unique_ptr<llvm::MCObjectWriter> writer = backend->createObjectWriter(*out);
  std::unique_ptr<llvm::MCStreamer> streamer(
      target->createMCObjectStreamer(triple, context, std::move(backend), std::move(writer),
                                     std::move(emitter), *subtarget));

  return assembleInput(target, sources, context, *streamer, *asmInfo, *subtarget, *instrInfo,
                       options);
}

int AsmCompiler::assembleInput(const llvm::Target* target, llvm::SourceMgr& sources,
                               llvm::MCContext& context, llvm::MCStreamer& streamer,
                               llvm::MCAsmInfo& asmInfo, llvm::MCSubtargetInfo& subtarget,
                               llvm::MCInstrInfo& instrInfo, llvm::MCTargetOptions& options) {
  std::unique_ptr<llvm::MCAsmParser> parser(
      llvm::createMCAsmParser(sources, context, streamer, asmInfo));
  std::unique_ptr<llvm::MCTargetAsmParser> targetParser(
      target->createMCAsmParser(subtarget, *parser, instrInfo, options));
  if (!targetParser)
    throw CompilerException("This target does not support assembly parsing", CL_DEV_ERROR_FAIL);
  parser->setTargetParser(*targetParser);
  // Run starts in the text section and finishes the streamer at the end, which is when the object
  // is laid out and written. Its bool result becomes 0 or 1.
  return parser->Run(/*NoInitialTextSection=*/false, /*NoFinalize=*/false);
}

} // namespace Zemyx::OpenCL::DeviceBackend
