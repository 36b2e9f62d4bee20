//===- InlineReportTypes.cpp - Inlining reasons and report levels ---------===//

#include "InlineReportTypes.h"

#include "inline_heuristics/InlineHeuristicsUtils.h"
#include "inline_heuristics/ZemyxInlineParams.h"
#include "OptReportOptions.h"

#include "llvm/Analysis/InlineCost.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <array>
#include <iterator>
#include <utility>

using namespace llvm;
using namespace llvm::InlineReportTypes;

// Turns the report options into one level word and answers the small questions about reasons, file
// names, attributes and calls that a report at that level raises. computeInlineReportLevel folds
// the option values with the optimisation report's settings; no level is cached, and the helpers
// that depend on it take it as an argument. The reason table is put together at compile time from
// a message list and a list of ranges, both keyed by the reason number. getOpStr and getOpVal read
// "key: value" metadata text, and callIsCrossFile relies on them for the module IDs.
static cl::opt<unsigned> InlineReportLevelOption("inline-report", cl::init(0), cl::Hidden,
                                                 cl::desc("Print inline report"));
static cl::opt<bool> ForceMetadataInlineReport("force-metadata-inline-report", cl::init(false),
                                               cl::Hidden,
                                               cl::desc("Force metadata form of inline report"));
static cl::opt<unsigned> InlineReportCompactThreshold(
    "inline-report-compact-threshold", cl::init(100), cl::Hidden,
    cl::desc("Switch to compact form if more than this many inlines"));

unsigned llvm::getInlineReportOption() { return InlineReportLevelOption; }
bool llvm::getForceMetadataInlineReport() { return ForceMetadataInlineReport; }
unsigned llvm::getInlineReportCompactThreshold() { return InlineReportCompactThreshold; }

namespace {

// The position in this array is the reason number, so a message inserted in the middle shifts the
// later ones and the enum has to move with it. Too many entries fail to compile, but too few leave
// null messages at the end. Besides 0 and the bounds 1, 42, 43 and 106, the reasons 50 and 53 have
// no text either, so a reader of Message must handle null.
constexpr const char *ReasonMessages[NinlrLast + 1] = {
    nullptr,
    nullptr,
    "Callsite is always inline (recursive)",
    "Callsite is always inline",
    "Callee is always inline (recursive)",
    "Callee is always inline",
    "Callsite on inline list",
    "Callsite on inline-recursive list",
    "Callsite has hot profile",
    "Callsite is hot",
    "Callee is hot",
    "Callsite eliminates recursion",
    "Callee is recursive progression clone",
    "Callee has extracted recursive call",
    "Callee has single callsite and local linkage",
    "Callee is single basic block",
    "Callee is single basic block with test",
    "Callee is single basic block with structure test",
    "Callee is empty",
    "Callee has double callsite and local linkage",
    "Callee has double callsite without local linkage",
    "Callee has vector instructions",
    "Aggressive inline to expose uses of global ptrs",
    "inline to enable DTrans",
    "Callee has multiple callsites with loops that could be fused",
    "Callee was inlined due to deeply nested ifs",
    "Inlining for complicated address computations",
    "Callee has key stack computations",
    "Preferred for partial inlining",
    "Callee has callsites with dummy args",
    "Callee has callsites with array struct args",
    "Callsite inlined to enable tiling",
    "Callsite inlined for many recursive calls splitting",
    "Has inline budget for small application",
    "Exposes local arrays",
    "Under TBB parallel for",
    "Callee has assumed shape arguments",
    "Callee has many pass-through arguments",
    "CS-sample-based inlining is beneficial",
    "Sample-based inlining is beneficial",
    "Inlining is beneficial",
    "Inlining is profitable",
    nullptr,
    nullptr,
    "Not tested for inlining",
    "Callsite on noinline list",
    "Callee has cold calling convention",
    "Callsite has cold profile",
    "Callsite is cold",
    "Callee is cold",
    nullptr,
    "Callee cannot be called more than once",
    "Callee has dynamic alloca",
    nullptr,
    "Call site is indirect",
    "Callee has indirect branch",
    "Callee has block address",
    "Callee calls localescape",
    "Callee calls branch funnel",
    "Callee is never inline",
    "Callee is intrinsic",
    "High outer inlining cost",
    "Callee has recursion",
    "Callee has returns twice instruction",
    "Callee uses too much stack space",
    "Callee is varargs",
    "Caller/Callee mismatched attributes",
    "Caller/Callee garbage collector mismatch",
    "Caller/Callee personality mismatch",
    "Callee has noinline attribute",
    "Callsite is noinline",
    "Callee is noreturn",
    "Callee is opt none",
    "Callee may be overriden",
    "Not legal to inline",
    "Callee is not always_inline",
    "Newly created callsite",
    "CS-sample-based inlining is not beneficial",
    "Sample-based inlining is not beneficial",
    "Inlining is not beneficial",
    "Callee has a call to caller",
    "Inlining is not profitable",
    "Cannot inline call with operand bundle",
    "Microsoft EH prevents inlining",
    "Structured EH prevents inlining",
    "Callsite preferred for cloning",
    "Caller/callee null pointer mismatch",
    "Callsite preferred for multiversioning",
    "Callsite preferred for IPPredOpt",
    "Callsite preferred for SOA-to-AOS",
    "Callsite has key stack computations",
    "Callsite has key switch computations",
    "Inline decision is delayed until link time",
    "Outlined function from partial inlining",
    "Callee has exception handling",
    "Caller and Callee have different source languages",
    "Inlining is not mandatory",
    "Unsplit coroutine call",
    "Call has byval argument without alloca address space",
    "Multiversioned callsite",
    "Inline decision is delayed",
    "Zero length memory function",
    "Zero length write",
    "Indirect call conversion",
    "Dead code",
    "Broker function",
    nullptr,
};

/// The print kind of each reason, by ranges of the table.
constexpr InlinePrtType printKindOf(unsigned R) {
  struct Range {
    unsigned Last;
    InlinePrtType Type;
  };
  // A row covers the reasons after the previous row's Last up to its own, so the rows must stay in
  // ascending order: the first match wins. Reason 14 passes 1 and 7 and stops at 35, giving
  // InlPrtCost; 50 has a row to itself and gives InlPrtDeleted. Renumbering reasons means changing
  // these bounds as well as ReasonMessages.
  constexpr Range Ranges[] = {
      {1, InlPrtNone},     {7, InlPrtSimple},    {35, InlPrtCost},    {38, InlPrtSimple},
      {41, InlPrtCost},    {43, InlPrtNone},     {45, InlPrtSimple},  {49, InlPrtCost},
      {50, InlPrtDeleted}, {51, InlPrtSimple},   {52, InlPrtCost},    {54, InlPrtSpecial},
      {58, InlPrtCost},    {60, InlPrtSimple},   {61, InlPrtSpecial}, {63, InlPrtSimple},
      {64, InlPrtCost},    {77, InlPrtSimple},   {79, InlPrtCost},    {80, InlPrtSimple},
      {81, InlPrtCost},    {100, InlPrtSimple},  {102, InlPrtDeleted}, {103, InlPrtSpecial},
      {104, InlPrtDeleted}, {105, InlPrtSpecial}, {106, InlPrtNone}};
  for (const Range &Rg : Ranges)
    if (R <= Rg.Last)
      return Rg.Type;
  // Reached only for a number above 106, which makeReasonTable does not ask for.
  return InlPrtNone;
}

// Expands the index pack into one row per index, so row R pairs printKindOf(R) with
// ReasonMessages[R].
template <size_t... I>
constexpr auto makeReasonTable(std::index_sequence<I...>) {
  return std::array<InlineReasonRow, sizeof...(I)>{
      InlineReasonRow{printKindOf(I), ReasonMessages[I]}...};
}

} // namespace

// The initializer is a constant expression, so the table is filled before any dynamic initializer
// runs and static constructors elsewhere can read it.
const std::array<InlineReasonRow, NinlrLast + 1> llvm::InlineReasonText =
    makeReasonTable(std::make_index_sequence<NinlrLast + 1>());

// Starts from the explicit option and lets the optimisation report supply a level only when that
// option is 0. With Option 0, Verbosity 2 and the IPO phase on, the level becomes MediumLevel,
// 0x602819; forcing metadata then clears ReportOn and sets MetadataForm, which gives 0x602898.
InlineReportLevel llvm::computeInlineReportLevel(unsigned Option, bool ForceMetadata,
                                                 unsigned Verbosity, uint32_t Phases) {
  InlineReportLevel Result;
  Result.Level = Option;
  if (Verbosity != 0) {
    // Set even when an explicit option keeps its own level: Option 1 with the IPO phase on gives
    // Level 1 and FromOptReport true.
    Result.FromOptReport = (Phases & static_cast<uint32_t>(OptReportPhase::IPO)) != 0;
    if (Result.FromOptReport && Result.Level == 0) {
      constexpr uint32_t Presets[] = {0, LowLevel, MediumLevel, HighLevel};
      // The bound check keeps a verbosity of 4 or more from reading past the presets; the level
      // then stays 0.
      Result.Level = Verbosity < std::size(Presets) ? Presets[Verbosity] : 0;
    }
  }
  // Comes last so that it applies to a preset as well as to an explicit option. With neither, the
  // level becomes 0x80, so forcing alone selects the metadata form.
  if (ForceMetadata)
    Result.Level = switchToMetadataForm(Result.Level);
  return Result;
}

// The phases are fetched only for a nonzero verbosity. The other overload ignores them when it is
// 0, so the 0 passed instead has no effect.
InlineReportLevel llvm::computeInlineReportLevel() {
  const unsigned Verbosity = OptReportOptions::getVerbosity();
  return computeInlineReportLevel(InlineReportLevelOption, ForceMetadataInlineReport, Verbosity,
                                  Verbosity ? OptReportOptions::getUserSpecifiedPhases() : 0);
}

void llvm::printIndentCount(raw_ostream &OS, unsigned N) { OS.indent(3 * N); }

void llvm::printOptionValues(raw_ostream &OS, bool Banner, unsigned OptLevel,
                             unsigned SizeOptLevel) {
  const InlineParams Params = OptLevel == 0 && SizeOptLevel == 0
                                  ? getZemyxInlineParams()
                                  : getZemyxInlineParams(OptLevel, SizeOptLevel);
  if (Banner)
    OS << "---- Begin Inlining Option Values ----\n";
  OS << "Option Values:\n";
  OS << "  inline-threshold: " << Params.DefaultThreshold << "\n";
  // The optional thresholds print as 0 when unset, so a 0 in the output can mean no value as well
  // as a real 0.
  OS << "  inlinehint-threshold: " << Params.HintThreshold.value_or(0) << "\n";
  OS << "  inlinecold-threshold: " << Params.ColdThreshold.value_or(0) << "\n";
  OS << "  inlineoptsize-threshold: " << Params.OptSizeThreshold.value_or(0) << "\n";
  OS << "\n";
  if (Banner)
    OS << "---- End Inlining Option Values ----\n\n";
}

// Tries the debug location first and the module's source name second. An answer taken from a
// location is final, even when it is empty. With FromOptReport there is no fallback to the module
// name, so a call without a location gets an empty string.
std::string llvm::getInlineFileAndDirectoryName(uint32_t Level, const Module *M,
                                                const DILocation *DL, bool FromOptReport) {
  if (DL && (FromOptReport || (Level & FileFromDebugInfo))) {
    const DIScope *Scope = DL->getScope();
    StringRef File = Scope ? Scope->getFilename() : StringRef();
    StringRef Directory = Scope ? Scope->getDirectory() : StringRef();
    const bool Absolute = FromOptReport ? (M && OptReportOptions::shouldPrintAbsolutePaths(*M))
                                        : (Level & AbsolutePaths) != 0;
    SmallString<256> Path;
    if (Absolute) {
      // Directory "/src" and file "./a/b.c" give "/src/a/b.c". Parts that are ".." stay in the
      // path, because dropping them can name a different file when a directory is a symbolic link.
      File.consume_front("./");
      if (!Directory.empty())
        Path = Directory;
      sys::path::append(Path, File);
      sys::path::native(Path);
      sys::path::remove_dots(Path, /*remove_dot_dot=*/false);
      return std::string(Path);
    }
    // Only the last component is returned, so "lib/a.c" gives "a.c".
    Path = File;
    sys::path::native(Path);
    return std::string(sys::path::filename(Path));
  }
  if ((Level & ShowFileName) && !FromOptReport && M)
    return M->getSourceFileName();
  return std::string();
}

// An indirect call, or one whose function type differs from the callee's, has no called function,
// so only the attributes on the call itself count for it.
bool llvm::callHasInlineAttr(const CallBase &CB) {
  auto Has = [](const AttributeList &Attrs) {
    return Attrs.hasFnAttr(Attribute::InlineHint) || Attrs.hasFnAttr(Attribute::AlwaysInline) ||
           Attrs.hasFnAttr("inlinehint_recursive") || Attrs.hasFnAttr("alwaysinline_recursive");
  };
  if (Has(CB.getAttributes()))
    return true;
  const Function *Callee = CB.getCalledFunction();
  return Callee && Has(Callee->getAttributes());
}

// A missing function or a missing "srcmodule" node gives false. An ID that cannot be read stays 0,
// so two unreadable nodes compare as the same module, while an unreadable one next to ID 3 counts
// as cross-file.
bool llvm::callIsCrossFile(const Function *Caller, const Function *Callee) {
  if (!Caller || !Callee)
    return false;
  const MDNode *CallerModule = Caller->getMetadata("srcmodule");
  const MDNode *CalleeModule = Callee->getMetadata("srcmodule");
  if (!CallerModule || !CalleeModule)
    return false;
  int64_t CallerID = 0;
  int64_t CalleeID = 0;
  getOpVal(CallerModule, "SourceModuleID: ", CallerID);
  getOpVal(CalleeModule, "SourceModuleID: ", CalleeID);
  return CallerID != CalleeID;
}

// Only direct calls of intrinsics with a matching function type can be left out; a null, indirect
// or ordinary call gives false at any level.
bool llvm::shouldSkipCallBase(const CallBase *CB, uint32_t Level) {
  if (!CB)
    return false;
  const auto *Callee = dyn_cast<Function>(CB->getCalledOperand());
  if (!Callee || Callee->getFunctionType() != CB->getFunctionType() || !Callee->isIntrinsic())
    return false;
  // Tested before SkipAllIntrinsics, so keeping wins when both bits are set. Of the presets,
  // LowLevel and MediumLevel carry the skip bit; HighLevel carries neither and goes on to the
  // switch.
  if (Level & KeepIntrinsicCalls)
    return false;
  if (Level & SkipAllIntrinsics)
    return true;
  switch (Callee->getIntrinsicID()) {
  case Intrinsic::assume:
  case Intrinsic::dbg_declare:
  case Intrinsic::dbg_value:
  case Intrinsic::lifetime_start:
  case Intrinsic::lifetime_end:
  case Intrinsic::ptr_annotation:
  case Intrinsic::var_annotation:
  case Intrinsic::type_test:
    return true;
  default:
    return isSubscriptCall(CB);
  }
}

// Unwraps at most one node, so a bare string and a one-field tuple holding "reason: 14" read
// alike. The result points into the MDString, which the context owns, so it must not outlive the
// context. A wrong prefix raises no error; it only shows as text that still has its key.
StringRef llvm::getOpStr(const Metadata *MD, StringRef Prefix) {
  if (const auto *Node = dyn_cast_or_null<MDNode>(MD))
    MD = Node->getNumOperands() ? Node->getOperand(0).get() : nullptr;
  const auto *String = dyn_cast_or_null<MDString>(MD);
  if (!String)
    return StringRef();
  StringRef Text = String->getString();
  Text.consume_front(Prefix);
  return Text;
}

// getAsInteger returns true on failure, hence the negation, and it wants the whole text to be a
// number. With prefix "reason: ", "reason: 14" stores 14, while "14x", empty text or a number too
// large for 64 bits leaves Value alone. That lets a caller preload its default.
void llvm::getOpVal(const Metadata *MD, StringRef Prefix, int64_t &Value) {
  int64_t Parsed = 0;
  if (!getOpStr(MD, Prefix).getAsInteger(10, Parsed))
    Value = Parsed;
}
