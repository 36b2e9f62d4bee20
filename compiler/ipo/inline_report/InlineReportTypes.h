//===- InlineReportTypes.h - Inlining reasons and report levels -*- C++ -*-===//
//
// The vocabulary both forms of the inline report share: the inlining
// reasons with their print kinds, the bits of the report level, the report
// options and the small helpers both forms call.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_REPORT_INLINEREPORTTYPES_H
#define ZEMYX_IPO_INLINE_REPORT_INLINEREPORTTYPES_H

#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstdint>
#include <string>

namespace llvm {

class CallBase;
class DILocation;
class Function;
class Metadata;
class Module;
class raw_ostream;

namespace InlineReportTypes {

/// Why a call was, or was not, inlined. 2 to 41 are reasons for inlining,
/// 44 to 105 reasons against; 1, 42, 43 and 106 bound the two groups.
enum InlineReason : unsigned {
  NinlrNoReason = 0,
  InlrFirst = 1,
  InlrAlwaysInlineRecursive = 2,
  InlrAlwaysInline = 3,
  InlrCalleeAlwaysInlineRecursive = 4,
  InlrCalleeAlwaysInline = 5,
  InlrInlineList = 6,
  InlrInlineRecursiveList = 7,
  InlrHotProfile = 8,
  InlrHotCallsite = 9,
  InlrHotCallee = 10,
  InlrSingleLocalCall = 14,
  InlrEmptyFunction = 18,
  InlrProfitable = 41,
  InlrLast = 42,
  NinlrFirst = 43,
  NinlrNotTested = 44,
  NinlrNoinlineList = 45,
  NinlrColdCC = 46,
  NinlrColdProfile = 47,
  NinlrColdCallsite = 48,
  NinlrCalleeCold = 49,
  NinlrDeleted = 50,
  NinlrDynamicAlloca = 52,
  NinlrExtern = 53,
  NinlrIndirect = 54,
  NinlrIndirectBranch = 55,
  NinlrBlockAddress = 56,
  NinlrNeverInline = 59,
  NinlrIntrinsic = 60,
  NinlrOuterInlining = 61,
  NinlrRecursive = 62,
  NinlrReturnsTwice = 63,
  NinlrTooMuchStack = 64,
  NinlrVarargs = 65,
  NinlrMismatchedAttributes = 66,
  NinlrMismatchedGC = 67,
  NinlrMismatchedPersonality = 68,
  NinlrNoinlineAttribute = 69,
  NinlrNoinlineCallsite = 70,
  NinlrNoReturn = 71,
  NinlrOptNone = 72,
  NinlrMayBeOverriden = 73,
  NinlrNotLegal = 74,
  NinlrNotAlwaysInline = 75,
  NinlrNewlyCreated = 76,
  NinlrCallsCaller = 80,
  NinlrNotProfitable = 81,
  NinlrOpBundles = 82,
  NinlrNullPtrMismatch = 86,
  NinlrByvalNotAlloca = 98,
  NinlrMemFuncZeroLength = 101,
  NinlrZeroLengthWrite = 102,
  NinlrIndirectConverted = 103,
  NinlrDeadCode = 104,
  NinlrBrokerFunction = 105,
  NinlrLast = 106,
};

/// How a reason's call-site line is printed.
enum InlinePrtType : int32_t {
  InlPrtNone = 0,
  InlPrtSimple = 1,
  InlPrtCost = 2,
  InlPrtDeleted = 3,
  InlPrtSpecial = 4,
};

/// One row of the reason table: the print kind and the description (null for
/// the rows that carry none).
struct InlineReasonRow {
  InlinePrtType Type;
  const char *Message;
};

/// How an indirect call got the direct target recorded below it.
enum InlICSType : unsigned { InlICSNone = 0, InlICSGPT = 1, InlICSSFA = 2, InlICSPGO = 3 };

/// Bits of the report level.
enum InlineReportOptions : uint32_t {
  ReportOn = 0x1,
  ShowLineColumn = 0x8,
  ShowFileName = 0x10,
  ShowLinkage = 0x20,
  ShowCost = 0x40,
  MetadataForm = 0x80,
  KeepModuleReports = 0x100,
  KeepIntrinsicCalls = 0x200,
  ShowLanguage = 0x400,
  ShowOptionValues = 0x800,
  ShowEarlyExitCost = 0x1000,
  ShowDeadStatics = 0x2000,
  ShowExternCalls = 0x4000,
  ShowIndirectCalls = 0x8000,
  DemangleNames = 0x10000,
  AlwaysCompact = 0x20000,
  RemainingFunctions = 0x40000,
  FileFromDebugInfo = 0x80000,
  AbsolutePaths = 0x100000,
  SkipAllIntrinsics = 0x200000,
  ShowManual = 0x400000,
  SortCallSites = 0x800000,
  ShowCrossFile = 0x1000000,
  SortFunctions = 0x2000000,
  ShowCloneOrigin = 0x4000000,
};

/// The levels the optimisation-report verbosities 1 to 3 stand for.
constexpr uint32_t LowLevel = 0x200019;
constexpr uint32_t MediumLevel = 0x602819;
constexpr uint32_t HighLevel = 0x40F859;

} // namespace InlineReportTypes

/// The 107 rows of the reason table, indexed by reason.
extern const std::array<InlineReportTypes::InlineReasonRow, InlineReportTypes::NinlrLast + 1>
    InlineReasonText;

/// True for the reasons against inlining (44 to 105).
inline bool IsNotInlinedReason(InlineReportTypes::InlineReason R) {
  return R > InlineReportTypes::NinlrFirst && R < InlineReportTypes::NinlrLast;
}
inline bool IsInlinedReason(InlineReportTypes::InlineReason R) {
  return R > InlineReportTypes::InlrFirst && R < InlineReportTypes::InlrLast;
}

/// The value of "inline-report".
unsigned getInlineReportOption();
/// The value of "force-metadata-inline-report".
bool getForceMetadataInlineReport();
/// The value of "inline-report-compact-threshold".
unsigned getInlineReportCompactThreshold();

/// What a form's report object starts from: the option, the optimisation
/// report's preset when the option is 0 and the report is on for ipo, the
/// metadata form when forced.
struct InlineReportLevel {
  uint32_t Level = 0;
  /// The optimisation report is on for the ipo phase.
  bool FromOptReport = false;
};
/// The effective level from explicit inputs (the option values and the
/// optimisation report's verbosity and phases).
InlineReportLevel computeInlineReportLevel(unsigned Option, bool ForceMetadata, unsigned Verbosity,
                                           uint32_t Phases);
/// The effective level from the current option values.
InlineReportLevel computeInlineReportLevel();

/// Level with the object-form bits replaced by the metadata form.
inline uint32_t switchToMetadataForm(uint32_t Level) {
  return (Level & ~(InlineReportTypes::ReportOn | InlineReportTypes::MetadataForm)) |
         InlineReportTypes::MetadataForm;
}

/// Writes 3 x N spaces.
void printIndentCount(raw_ostream &OS, unsigned N);

/// The inlining option values block; the default inline parameters when both
/// levels are 0.
void printOptionValues(raw_ostream &OS, bool Banner, unsigned OptLevel = 0,
                       unsigned SizeOptLevel = 0);

/// The file text printed for a call site at `DL` (empty when there is none).
/// `FromOptReport`: the answer of the optimisation report on absolute paths
/// for `M` is used instead of the level's bit.
std::string getInlineFileAndDirectoryName(uint32_t Level, const Module *M, const DILocation *DL,
                                          bool FromOptReport);

/// The call site or its called function carries an inline attribute.
bool callHasInlineAttr(const CallBase &CB);

/// Caller and callee come from source modules with different IDs.
bool callIsCrossFile(const Function *Caller, const Function *Callee);

/// The call is left out of a report at `Level`.
bool shouldSkipCallBase(const CallBase *CB, uint32_t Level);

/// The text after `Prefix` of MD (or of MD's first operand when MD is a
/// node); the whole string when it lacks the prefix; empty for no string.
StringRef getOpStr(const Metadata *MD, StringRef Prefix);
/// `getOpStr` parsed as a signed decimal; `Value` keeps its value when the
/// text is not a number.
void getOpVal(const Metadata *MD, StringRef Prefix, int64_t &Value);

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_REPORT_INLINEREPORTTYPES_H
