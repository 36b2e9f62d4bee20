//===- SampleProfileFile.cpp - Reading a sample profile named by an option -===//

#include "SampleProfileFile.h"

#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/Support/LEB128.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/VirtualFileSystem.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

/// Keeps the first message a reader reports.
class FirstMessageHandler : public DiagnosticHandler {
public:
  bool handleDiagnostics(const DiagnosticInfo &Info) override {
    if (First.empty()) {
      raw_string_ostream OS(First);
      DiagnosticPrinterRawOStream Printer(OS);
      Info.print(Printer);
    }
    return true;
  }
  /// Cleared and read through the context, which hands out const pointers.
  mutable std::string First;
};

/// Whether the name table of a plain binary profile has no more entries
/// than the file has bytes left: its reader reserves the count the file
/// gives, so a forged count would be an allocation of any size.
bool plainBinaryNameTableFits(const MemoryBuffer &Buffer) {
  const auto *Pos = reinterpret_cast<const uint8_t *>(Buffer.getBufferStart());
  const auto *End = reinterpret_cast<const uint8_t *>(Buffer.getBufferEnd());
  auto next = [&]() -> std::optional<uint64_t> {
    unsigned Length = 0;
    const char *Error = nullptr;
    const uint64_t Value = decodeULEB128(Pos, &Length, End, &Error);
    if (Error)
      return std::nullopt;
    Pos += Length;
    return Value;
  };
  // Magic, version and the summary's five counts.
  for (unsigned I = 0; I < 7; ++I)
    if (!next())
      return true; // Cut short: the reader reports it.
  const std::optional<uint64_t> SummaryEntries = next();
  if (!SummaryEntries)
    return true;
  // Three numbers an entry, one byte each at least.
  if (*SummaryEntries > uint64_t(End - Pos) / 3)
    return true;
  for (uint64_t I = 0; I < *SummaryEntries * 3; ++I)
    if (!next())
      return true;
  const std::optional<uint64_t> Names = next();
  // A name takes one byte at least, its terminating zero.
  return !Names || *Names <= uint64_t(End - Pos);
}

} // namespace

std::unique_ptr<LLVMContext> llvm::createSampleProfileReaderContext() {
  auto Ctx = std::make_unique<LLVMContext>();
  Ctx->setDiagnosticHandler(std::make_unique<FirstMessageHandler>());
  return Ctx;
}

std::unique_ptr<sampleprof::SampleProfileReader>
llvm::readSampleProfileFile(StringRef Path, LLVMContext &ReaderCtx, LLVMContext &DiagCtx) {
  const auto *Handler = static_cast<const FirstMessageHandler *>(ReaderCtx.getDiagHandlerPtr());
  Handler->First.clear();
  auto warn = [&](StringRef Prefix, StringRef Reason) {
    std::string Message = Prefix.str();
    Message += Reason;
    if (!Handler->First.empty()) {
      Message += " (";
      Message += Handler->First;
      Message += ")";
    }
    DiagCtx.diagnose(DiagnosticInfoSampleProfile(Path, Message, DS_Warning));
  };
  ErrorOr<std::unique_ptr<MemoryBuffer>> Buffer =
      MemoryBuffer::getFile(Path, /*IsText=*/false, /*RequiresNullTerminator=*/false);
  if (std::error_code EC = Buffer.getError()) {
    warn("Could not open profile: ", EC.message());
    return nullptr;
  }
  // The readers of the sectioned binary and of the other compiler's form
  // follow offsets and sizes from the file without bounding them; only the
  // text and the plain binary forms are read.
  if (sampleprof::SampleProfileReaderExtBinary::hasFormat(**Buffer) ||
      sampleprof::SampleProfileReaderGCC::hasFormat(**Buffer)) {
    warn("Could not open profile: ", "only text and plain binary sample profiles are read");
    return nullptr;
  }
  if (sampleprof::SampleProfileReaderRawBinary::hasFormat(**Buffer) &&
      !plainBinaryNameTableFits(**Buffer)) {
    warn("Could not open profile: ", "the name table is larger than the file");
    return nullptr;
  }
  IntrusiveRefCntPtr<vfs::FileSystem> FS = vfs::getRealFileSystem();
  ErrorOr<std::unique_ptr<sampleprof::SampleProfileReader>> Reader =
      sampleprof::SampleProfileReader::create(*Buffer, ReaderCtx, *FS);
  if (std::error_code EC = Reader.getError()) {
    warn("Could not open profile: ", EC.message());
    return nullptr;
  }
  if (std::error_code EC = (*Reader)->read()) {
    warn("Could not read profile: ", EC.message());
    return nullptr;
  }
  return std::move(*Reader);
}

std::optional<uint64_t> llvm::getBodySampleCount(const sampleprof::FunctionSamples &FS,
                                                 sampleprof::LineLocation Loc) {
  ErrorOr<uint64_t> Count = FS.findSamplesAt(Loc.LineOffset, Loc.Discriminator);
  if (!Count)
    return std::nullopt;
  return *Count;
}
