//===- OptReportOptions.cpp - Report switches and ordered output ----------===//

#include "OptReportOptions.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Debug.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Threading.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>

using namespace llvm;

OptReportOptions::OptReportEmitterKind llvm::ZemyxOptReportEmitter = OptReportOptions::None;

namespace {

// The options come first in this file: the report object below flushes at
// exit, reading the file option, so they must be destroyed after it.

cl::opt<OptReportVerbosity::Level> OptReportVerbosityOption(
    "zemyx-opt-report", cl::ValueRequired, cl::init(OptReportVerbosity::None),
    cl::desc("Option for enabling the formation of optimization reports and controling its "
             "verbosity"),
    cl::values(clEnumValN(OptReportVerbosity::None, "none", "Optimization reports are disabled"),
               clEnumValN(OptReportVerbosity::Low, "low",
                          "Only generate positive remarks, e.g. when transformation is triggered"),
               clEnumValN(OptReportVerbosity::Medium, "medium",
                          "Low + generate negative remarks with a reason why transformation "
                          "did't happen"),
               clEnumValN(OptReportVerbosity::High, "high",
                          "Medium + all extra details about the transformations")));

cl::list<OptReportPhase> OptReportPhaseOption(
    "zemyx-opt-report-phases", cl::Hidden, cl::CommaSeparated, cl::ZeroOrMore,
    cl::list_init<OptReportPhase>({OptReportPhase::All}),
    cl::desc("Option for selectively generating optimization reports for some of the compiler "
             "phases"),
    cl::values(clEnumValN(OptReportPhase::All, "all", "Reports enabled for all phases"),
               clEnumValN(OptReportPhase::CG, "cg", "Only generates reports for cg phase"),
               clEnumValN(OptReportPhase::IPO, "ipo", "Only generates reports for ipo phase"),
               clEnumValN(OptReportPhase::Loop, "loop", "Only generates reports for loop phase"),
               clEnumValN(OptReportPhase::OpenMP, "openmp",
                          "Only generates reports for openmp phase"),
               clEnumValN(OptReportPhase::Par, "par", "Only generates reports for par phase"),
               clEnumValN(OptReportPhase::PGO, "pgo", "Only generates reports for pgo phase"),
               clEnumValN(OptReportPhase::TCollect, "tcollect",
                          "Only generates reports for tcollect phase"),
               clEnumValN(OptReportPhase::Vec, "vec", "Only generates reports for vec phase")));

cl::opt<OptReportOptions::OptReportEmitterKind, true> OptReportEmitter(
    "zemyx-opt-report-emitter", cl::location(ZemyxOptReportEmitter),
    cl::init(OptReportOptions::None),
    cl::desc("Option for choosing the way compiler outputs the optimization reports"),
    cl::values(clEnumValN(OptReportOptions::None, "none", "Optimization reports are not emitted"),
               clEnumValN(OptReportOptions::IR, "ir",
                          "Optimization reports are emitted right after HIR phase"),
               clEnumValN(OptReportOptions::HIR, "hir",
                          "Optimization reports are emitted before HIR Code Gen phase"),
               clEnumValN(OptReportOptions::MIR, "mir",
                          "Optimization reports are emitted at the end of MIR processing")));

cl::opt<std::string> OptReportFile(
    "zemyx-opt-report-file", cl::init("stderr"),
    cl::desc("What file to write opt-report, inlining report, and register allocation report "
             "output to. Special values include 'stdout' which writes opt-report to stdout and "
             "'stderr' which writes to stderr. Default is 'stderr'."));

// Counts only when given: without it the module decides.
cl::opt<bool> ForceAbsolutePaths(
    "zemyx-opt-report-use-absolute-paths",
    cl::desc("Whether to use absolute paths in optimization reports. If not set, this is "
             "determined automatically from the module."));

cl::opt<bool> MangledNames(
    "zemyx-opt-report-mangled-names", cl::init(false),
    cl::desc("Whether to use mangled function names in optimization reports."));

cl::opt<bool> DebugOpt("debug-optimization-report-options-pass", cl::init(false), cl::Hidden,
                       cl::desc("Enable debug output for optimization report creation"));

cl::opt<bool> ZemyxOptReportMetadataTree(
    "zemyx-opt-report-meta-tree", cl::init(false), cl::Hidden,
    cl::desc("Whether to use the new metadata tree format. This is currently off by default, "
             "but the option will be enabled by default and then removed when all of the "
             "changes to support this are available."));

/// The phase union, computed once. Two builds may ask first at the same time;
/// both compute the same value.
std::atomic<uint32_t> UserSpecifiedPhases{0};

/// One output chunk: text that sorts by `OrderingID` in the merged output.
/// Only the thread that created it writes to it.
struct InMemoryOStream {
  explicit InMemoryOStream(unsigned OrderingID) : OrderingID(OrderingID) {}
  unsigned OrderingID;
  std::string Buffer;
  raw_string_ostream OS{Buffer};
};

using StreamsVector = SmallVector<std::unique_ptr<InMemoryOStream>, 8>;

constexpr unsigned UnregisteredOrderingID = ~0u;

/// Every thread's chunks, one entry per thread in the order threads first
/// wrote or registered. A deque never moves its elements, so a thread keeps
/// a pointer to its entry. An entry per thread rather than per thread
/// identity: a new thread that reuses a finished thread's identity does not
/// write into that thread's last chunk.
std::deque<StreamsVector> OStreamMap;
/// Guards `OStreamMap`, every change of a chunk vector and the merge.
/// Recursive: registration looks up the thread's vector, which may lock.
std::recursive_mutex Mtx;
thread_local StreamsVector *OrderedStreamsPtr = nullptr;

StreamsVector &getStreamsVectorForCurrentThread() {
  if (OrderedStreamsPtr)
    return *OrderedStreamsPtr;
  std::lock_guard<std::recursive_mutex> Lock(Mtx);
  OrderedStreamsPtr = &OStreamMap.emplace_back();
  return *OrderedStreamsPtr;
}

/// Created during static initialisation, after the registry and its mutex,
/// so destroyed (and flushed) before them.
OptReportRAII OptReportRAIIObject;

} // namespace

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

OptReportVerbosity::Level OptReportOptions::getVerbosity() { return OptReportVerbosityOption; }

uint32_t OptReportOptions::getUserSpecifiedPhases() {
  if (getVerbosity() == OptReportVerbosity::None)
    return UserSpecifiedPhases.load(std::memory_order_relaxed);
  if (uint32_t Cached = UserSpecifiedPhases.load(std::memory_order_relaxed))
    return Cached;
  uint32_t Phases = 0;
  for (OptReportPhase P : OptReportPhaseOption)
    Phases |= static_cast<uint32_t>(P);
  if (Phases)
    UserSpecifiedPhases.store(Phases, std::memory_order_relaxed);
  return Phases;
}

bool OptReportOptions::isOptReportOn(OptReportPhase P) {
  if (getVerbosity() == OptReportVerbosity::None)
    return false;
  return (getUserSpecifiedPhases() & static_cast<uint32_t>(P)) != 0;
}

bool OptReportOptions::shouldUseMetadataTree() { return ZemyxOptReportMetadataTree; }

bool OptReportOptions::shouldPrintAbsolutePaths(const Module &M) {
  if (ForceAbsolutePaths.getNumOccurrences())
    return ForceAbsolutePaths;
  if (const NamedMDNode *Units = M.getNamedMetadata("llvm.dbg.cu"))
    for (const MDNode *Unit : Units->operands())
      if (const auto *CU = dyn_cast<DICompileUnit>(Unit))
        if (sys::path::is_absolute(CU->getFilename()))
          return true;
  return sys::path::is_absolute(M.getSourceFileName());
}

std::string OptReportOptions::formatFileName(const DIScope *S, bool Absolute) {
  if (!S)
    return "";
  SmallString<128> Name(S->getFilename());
  if (Absolute)
    sys::path::make_absolute(S->getDirectory(), Name);
  return std::string(Name);
}

std::string OptReportOptions::formatDebugLoc(const DebugLoc &DL, bool Absolute) {
  if (!DL)
    return "";
  std::string Text = formatFileName(DL->getScope(), Absolute);
  raw_string_ostream OS(Text);
  OS << " (" << DL.getLine() << ", " << DL.getCol() << ")";
  return Text;
}

std::string OptReportOptions::formatFunctionName(std::string_view Name) {
  if (MangledNames)
    return std::string(Name);
  return demangle(Name);
}

//===----------------------------------------------------------------------===//
// Ordered output
//===----------------------------------------------------------------------===//

raw_ostream &OptReportOptions::getOutputStream() {
  StreamsVector &Streams = getStreamsVectorForCurrentThread();
  if (Streams.empty()) {
    std::lock_guard<std::recursive_mutex> Lock(Mtx);
    Streams.push_back(std::make_unique<InMemoryOStream>(UnregisteredOrderingID));
  }
  return Streams.back()->OS;
}

OptReportMTTaskOrderingRegisterRAII::OptReportMTTaskOrderingRegisterRAII(unsigned First,
                                                                         unsigned Second) {
  std::lock_guard<std::recursive_mutex> Lock(Mtx);
  const unsigned ID = First + Second;
  if (DebugOpt)
    dbgs() << "Register ordering ID(" << ID << ") for thread " << get_threadid() << ".\n";
  StreamsVector &Streams = getStreamsVectorForCurrentThread();
  if (Streams.empty() || Streams.back()->OrderingID != ID)
    Streams.push_back(std::make_unique<InMemoryOStream>(ID));
}

OptReportMTTaskOrderingRegisterRAII::~OptReportMTTaskOrderingRegisterRAII() {
  // The chunk stays the thread's current one; the lock only orders this end
  // after the thread's registration.
  std::lock_guard<std::recursive_mutex> Lock(Mtx);
}

OptReportRAII::OptReportRAII() : OptReportMTTaskOrderingRegisterRAII(0, 0) {
  // LLVM's standard streams are function-local statics: made before this
  // object, they are destroyed after it, and the flush at exit (or at the
  // library's unload) can still write to them.
  outs();
  errs();
  dbgs();
}

OptReportRAII::~OptReportRAII() { flush(); }

std::string OptReportRAII::takeText() {
  std::lock_guard<std::recursive_mutex> Lock(Mtx);
  SmallVector<InMemoryOStream *, 16> Chunks;
  for (StreamsVector &Streams : OStreamMap)
    for (std::unique_ptr<InMemoryOStream> &Chunk : Streams)
      Chunks.push_back(Chunk.get());
  std::stable_sort(Chunks.begin(), Chunks.end(),
                   [](const InMemoryOStream *A, const InMemoryOStream *B) {
                     return A->OrderingID < B->OrderingID;
                   });
  if (DebugOpt)
    dbgs() << "Merge optimization reports from " << Chunks.size() << " chunks.\n";
  std::string Text;
  for (InMemoryOStream *Chunk : Chunks) {
    Text += Chunk->Buffer;
    Chunk->Buffer.clear();
  }
  return Text;
}

void OptReportRAII::flush() {
  std::lock_guard<std::recursive_mutex> Lock(Mtx);
  const std::string Text = takeText();
  raw_fd_ostream &OS = destination();
  OS << Text;
  if (OS.GetNumBytesInBuffer())
    OS.flush();
  // A write error left on an LLVM file stream is a fatal error when the
  // stream is destroyed, and this runs at exit: the report is lost, the
  // process's end is not.
  OS.clear_error();
}

raw_ostream &OptReportRAII::getOutputStream() { return destination(); }

raw_fd_ostream &OptReportRAII::destination() {
  std::lock_guard<std::recursive_mutex> Lock(Mtx);
  if (OptReportFile == "stdout")
    return outs();
  if (OptReportFile == "stderr")
    return errs();
  // Opened once, on the first call. The name may come from the
  // environment: a symbolic link is not followed, and a created file is
  // readable by its owner only.
  static std::unique_ptr<raw_fd_ostream> File = [] {
    const int FD = ::open(OptReportFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    return FD < 0 ? nullptr : std::make_unique<raw_fd_ostream>(FD, /*shouldClose=*/true);
  }();
  if (File)
    return *File;
  errs() << "warning #13022: could not open file '" << OptReportFile
         << "' for optimization report output, reverting to stdout\n";
  OptReportFile = "stdout";
  return outs();
}
