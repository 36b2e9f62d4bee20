//===- OptReportOptions.h - Report switches and ordered output --*- C++ -*-===//
//
// The process-wide switches of the optimisation report (verbosity, phases,
// metadata form, output) and the output machinery: report text goes into
// per-thread chunks tagged with an ordering ID, merged in ID order into the
// destination when the process ends.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORTOPTIONS_H
#define ZEMYX_OPTREPORT_OPTREPORTOPTIONS_H


#include <cstdint>
#include <string>
#include <string_view>

namespace llvm {

class DIScope;
class DebugLoc;
class Module;
class raw_fd_ostream;
class raw_ostream;

struct OptReportVerbosity {
  enum Level : unsigned { None = 0, Low = 1, Medium = 2, High = 3 };
};

/// The compiler phases a report can be asked for, as bits.
enum class OptReportPhase : uint32_t {
  All = ~0u,
  CG = 1,
  IPO = 2,
  Loop = 4,
  OpenMP = 8,
  Par = 16,
  PGO = 32,
  TCollect = 64,
  Vec = 128,
};

class OptReportOptions {
public:
  enum OptReportEmitterKind : unsigned { None = 0, IR = 1, HIR = 2, MIR = 3 };

  /// The value of "zemyx-opt-report".
  static OptReportVerbosity::Level getVerbosity();
  /// The union of the phases asked for, computed once; 0 while the report
  /// is off and nothing was computed.
  static uint32_t getUserSpecifiedPhases();
  /// True when the report is on and `P` shares a bit with the phases asked
  /// for.
  static bool isOptReportOn(OptReportPhase P);
  /// True for the tree form of the report metadata, false for the legacy
  /// linked form.
  static bool shouldUseMetadataTree();

  /// The absolute-paths option when given, else whether `M`'s compile units
  /// or source file name are absolute.
  static bool shouldPrintAbsolutePaths(const Module &M);
  /// The scope's file name, made absolute against the scope's directory when
  /// `Absolute`.
  static std::string formatFileName(const DIScope *S, bool Absolute);
  /// "file (line, column)"; empty for an unset location.
  static std::string formatDebugLoc(const DebugLoc &DL, bool Absolute);
  /// `Name` demangled, unless mangled names were asked for.
  static std::string formatFunctionName(std::string_view Name);

  /// The calling thread's current output chunk; every report printer writes
  /// here.
  static raw_ostream &getOutputStream();
};

/// The emitter "zemyx-opt-report-emitter" asks for; the pipeline assembly
/// reads it to choose the emitter pass.
extern OptReportOptions::OptReportEmitterKind ZemyxOptReportEmitter;

/// While it lives, report text the calling thread writes sorts by
/// `First + Second` (unsigned, wrapping) in the merged output. Registering the
/// ID the thread's current chunk has reuses that chunk. The chunk stays the
/// thread's current one after destruction, until it registers another ID.
class OptReportMTTaskOrderingRegisterRAII {
public:
  OptReportMTTaskOrderingRegisterRAII(unsigned First, unsigned Second);
  ~OptReportMTTaskOrderingRegisterRAII();
  OptReportMTTaskOrderingRegisterRAII(const OptReportMTTaskOrderingRegisterRAII &) = delete;
  OptReportMTTaskOrderingRegisterRAII &
  operator=(const OptReportMTTaskOrderingRegisterRAII &) = delete;
};

/// The process's one instance registers ordering ID 0 for the loading
/// thread when the library loads, and merges every chunk into the
/// destination when it is destroyed.
class OptReportRAII : public OptReportMTTaskOrderingRegisterRAII {
public:
  OptReportRAII();
  ~OptReportRAII();

  /// Writes every chunk's text, in ordering-ID order, to the destination,
  /// and empties the chunks.
  static void flush();
  /// Every chunk's text in ordering-ID order, taken out of the chunks: what
  /// a process that does not reach its end hands to one that does.
  static std::string takeText();
  /// The destination: standard output, standard error or the report file
  /// (standard output, after one warning, when the file cannot be opened).
  static raw_ostream &getOutputStream();

private:
  static raw_fd_ostream &destination();
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORTOPTIONS_H
