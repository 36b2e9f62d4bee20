//===- SampleProfileFile.h - Reading a sample profile named by an option -*- C++ -*-===//
//
// The profile loaders read files given on the command line, in the text or
// the plain binary sample-profile form. A file that cannot be opened, is not
// in one of them or does not read to its end gives one warning through the module's context and no reader: a profile
// read only in part is not trusted. The reader reports its own findings
// (errors, for a malformed text profile) to a context of its own, so they
// cannot fail the build; the first of them joins the warning.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_SAMPLEPROFILEFILE_H
#define ZEMYX_IPO_PASSES_SAMPLEPROFILEFILE_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/ProfileData/SampleProfReader.h"

#include <memory>
#include <optional>

namespace llvm {

/// The context a loader's readers are created in; it outlives them.
std::unique_ptr<LLVMContext> createSampleProfileReaderContext();

/// The reader of `Path`, created in `ReaderCtx` and read; null, with the
/// warning in `DiagCtx`, when that fails.
std::unique_ptr<sampleprof::SampleProfileReader>
readSampleProfileFile(StringRef Path, LLVMContext &ReaderCtx, LLVMContext &DiagCtx);

/// The body sample count of `FS` at `Loc` (mapped through the profile's
/// IR-to-profile location map when it has one); nothing without a record.
std::optional<uint64_t> getBodySampleCount(const sampleprof::FunctionSamples &FS,
                                           sampleprof::LineLocation Loc);

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_SAMPLEPROFILEFILE_H
