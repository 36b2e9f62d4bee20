//===- InlineReportEmitterPass.cpp - Printing the inline report -----------===//

#include "InlineReportEmitterPass.h"

#include "InlineReport.h"
#include "InlineReportHooks.h"
#include "InlineReportBuilder.h"
#include "InlineReportTypes.h"
#include "MDInliningReport.h"
#include "OptReportOptions.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>

using namespace llvm;
using namespace llvm::InlineReportTypes;

namespace {

/// Report trees read from application bitcode may be cyclic or deep.
constexpr unsigned MaxPrintDepth = 4096;

int64_t csVal(const MDNode *R, unsigned Op, int64_t Default) {
  return getCallSiteReportVal(R, Op, Default);
}

// Both conditions matter: a verbosity other than None and the IPO bit among the phases the user
// chose. With verbosity None the result is false even if the bit is set, and runImpl depends on
// this to tell "no optimisation report" from "report without IPO".
bool optReportIPOIsOn() {
  return OptReportOptions::getVerbosity() != OptReportVerbosity::None &&
         (OptReportOptions::getUserSpecifiedPhases() & static_cast<uint32_t>(OptReportPhase::IPO));
}

// Level 0 stands for "no object form", so a caller needs no separate null test.
unsigned objectFormLevel() {
  InlineReport *Report = getInlineReport();
  return Report ? Report->getLevel() : 0;
}

unsigned metadataFormLevel() {
  InlineReportBuilder *Builder = getMDInlineReport();
  return Builder->isMDIREnabled() ? Builder->getLevel() : 0;
}

void printObjectFormFunction(Function &F, raw_ostream &OS, unsigned Level) {
  if (InlineReport *Report = getInlineReport())
    Report->printFunction(&F, OS, Level);
}

void printMetadataFormFunction(Module &M, MDNode *Report, raw_ostream &OS) {
  IREmitterInfo &Emitter = getMDInlineReportFunctionEmitter(&M);
  Emitter.setStream(OS);
  Emitter.printFunctionInlineReportFromMetadata(Report);
}

// Each form keeps its own link from call to report, so a replaced call must be announced to both.
// The object form may be absent and is tested; the metadata builder is used without a test.
void replaceCallInBothForms(CallBase *Old, CallBase *New) {
  if (InlineReport *Report = getInlineReport())
    Report->replaceCallBaseWithCallBase(Old, New, false);
  getMDInlineReport()->replaceCallBaseWithCallBase(Old, New, false);
}

void addCallToBothForms(CallBase *Call) {
  if (InlineReport *Report = getInlineReport())
    Report->addCallSite(Call, true);
  getMDInlineReport()->addCallSite(Call);
}

/// The object form learns the new call; the metadata form moves the reports
/// of the calls that went along into the outlined function's own report.
void outlineInBothForms(Function &F, Function &Outlined, CallBase &Call) {
  if (InlineReport *Report = getInlineReport())
    Report->addCallSite(&Call, true);
  getMDInlineReport()->doOutlining(&F, &Outlined, &Call);
}

// The initialiser is positional: the entries must stay in the field order of
// InlineReportHooks::Table. The table has static storage, so the pointer registered below stays
// valid for the whole run.
constexpr InlineReportHooks::Table HooksTable = {
    objectFormLevel,           metadataFormLevel,      printObjectFormFunction,
    printMetadataFormFunction, replaceCallInBothForms, addCallToBothForms,
    outlineInBothForms,
};

/// The optimisation report below reaches the inline report through these.
const struct HooksRegistration {
  // Runs during static initialisation, as a side effect of constructing Registration.
  HooksRegistration() { InlineReportHooks::registerTable(&HooksTable); }
} Registration;

} // namespace

IREmitterInfo::IREmitterInfo(Module *M, uint32_t Level, unsigned OptLevel, unsigned SizeLevel,
                             bool PrepareForLTO, bool OptReportIPO, raw_ostream &OS)
    : M(M), Level(Level), OptLevel(OptLevel), SizeLevel(SizeLevel), PrepareForLTO(PrepareForLTO),
      OptReportIPO(OptReportIPO), OS(&OS) {}

// The flag lives in the report's metadata and not in the emitter, because two emitters share it:
// the per-thread one that prints single functions and the one InlineReportEmitterPass::run creates
// for the whole module. A missing field counts as not printed.
bool IREmitterInfo::getIsPrinted(const MDNode *Report) {
  return getFunctionReportVal(Report, FMDIR_IsPrinted, 0) != 0;
}

void IREmitterInfo::setIsPrinted(MDNode *Report, bool Value) {
  setFunctionReportField(Report, FMDIR_IsPrinted, Value ? "1" : "0");
}

// The optimisation report's own name format wins over DemangleNames. Without it, only names with
// the letter "C" are demangled, so a Fortran name comes out as it is in the module.
std::string IREmitterInfo::getPrintableFuncName(StringRef Name, StringRef LanguageLetter) const {
  if (OptReportIPO)
    return OptReportOptions::formatFunctionName(std::string_view(Name.data(), Name.size()));
  if ((Level & DemangleNames) && LanguageLetter == "C")
    return demangle(Name);
  return Name.str();
}

// A function still in the module answers for itself. For one that is gone, the set filled by
// findDeadFunctionInfo decides, and a name not found there counts as "C".
StringRef IREmitterInfo::getFunctionLanguageChar(MDTuple *Report) const {
  const StringRef Name = FunctionInliningReport(Report).getName();
  if (const Function *F = M ? M->getFunction(Name) : nullptr)
    return getLanguageStr(F);
  return FortranDeadFunctions.count(Name.str()) ? "F" : "C";
}

// Collects linkage and language of deleted functions from their reports, since the module can no
// longer be asked once they are gone. Call sites that name such a callee look them up here. M is
// dereferenced without a test: runImpl has checked it before the call.
void IREmitterInfo::findDeadFunctionInfo() {
  if (!(Level & (ShowLinkage | ShowLanguage)))
    return;
  const NamedMDNode *List = M->getNamedMetadata(ModuleInliningReportName);
  if (!List)
    return;
  for (const MDNode *Report : List->operands()) {
    if (!isFunctionReport(Report) || getFunctionReportVal(Report, FMDIR_IsDead, 0) == 0)
      continue;
    const std::string Name = FunctionInliningReport(cast<MDTuple>(const_cast<MDNode *>(Report)))
                                 .getName()
                                 .str();
    DeadFunctionLinkage[Name] = getFunctionReportStr(Report, FMDIR_Linkage).str();
    if (getFunctionReportStr(Report, FMDIR_Language) == "F")
      FortranDeadFunctions.insert(Name);
  }
}

// The sign between the numbers comes from IsInlined, not from comparing them. An inlined call with
// cost 30 and threshold 225 prints " (30<=225)"; a refused one with 300, 225 and early exit values
// 120 and 100 prints " (300>225 [EE:120>100])" when ShowEarlyExitCost is set. Absent cost or
// threshold fields print as -1.
void IREmitterInfo::printCostAndThreshold(MDTuple *Report, bool IsInlined) {
  (*OS) << " (" << csVal(Report, CSMDIR_InlineCost, -1) << (IsInlined ? "<=" : ">")
     << csVal(Report, CSMDIR_InlineThreshold, -1);
  // INT_MAX marks "no early exit recorded", so the bracket is left out for such reports.
  const int64_t EarlyCost = csVal(Report, CSMDIR_EarlyExitCost, INT_MAX);
  if ((Level & ShowEarlyExitCost) && !IsInlined && EarlyCost != INT_MAX)
    (*OS) << " [EE:" << EarlyCost << ">" << csVal(Report, CSMDIR_EarlyExitThreshold, INT_MAX)
       << "]";
  (*OS) << ")";
}

void IREmitterInfo::printCostAndBenefit(MDTuple *Report, bool IsInlined) {
  (*OS) << " (" << csVal(Report, CSMDIR_CBPairCost, -1) << (IsInlined ? "<=" : ">")
     << csVal(Report, CSMDIR_CBPairBenefit, -1) << ")";
}

// Prints three numbers in falling order: outer cost, the call's own cost, threshold. Values 50, 30
// and 25 give " (50>30>25)".
void IREmitterInfo::printOuterCostAndThreshold(MDTuple *Report) {
  (*OS) << " (" << csVal(Report, CSMDIR_OuterInlineCost, -1) << ">"
     << csVal(Report, CSMDIR_InlineCost, -1) << ">" << csVal(Report, CSMDIR_InlineThreshold, -1)
     << ")";
}

// Prints the callee part shared by all kinds of call-site line: method tag, linkage, language,
// name, file, position, the optional ones subject to Level. The callee is looked up by name, so it
// may be a live function, a dead one known from findDeadFunctionInfo, or neither.
void IREmitterInfo::printCalleeNameModuleLineCol(MDTuple *Report) {
  CallSiteInliningReport CS(Report);
  const StringRef Name = CS.getName();
  // An indirect call has an empty name; it is not looked up and F stays null.
  const Function *F = (M && !Name.empty()) ? M->getFunction(Name) : nullptr;
  if (Level & ShowIndirectCalls) {
    static const char *const Tags[] = {"", "(GPT) ", "(SFA) ", "(PGO) "};
    const int64_t Method = csVal(Report, CSMDIR_ICSMethod, 0);
    // Guards the index into Tags. Method 2 prints "(SFA) "; 0, and any value outside 1 to 3,
    // prints no tag.
    if (Method > 0 && Method < 4)
      (*OS) << Tags[Method];
  }
  // The separating space is printed even when no linkage is known.
  if (Level & ShowLinkage) {
    if (F)
      (*OS) << getLinkageStr(F);
    else if (auto It = DeadFunctionLinkage.find(Name); It != DeadFunctionLinkage.end())
      (*OS) << It->second;
    (*OS) << " ";
  }
  StringRef Language = "C";
  if (F)
    Language = getLanguageStr(F);
  else if (FortranDeadFunctions.count(Name.str()))
    Language = "F";
  if (Level & ShowLanguage)
    (*OS) << Language << " ";
  (*OS) << getPrintableFuncName(Name, Language);
  const StringRef File = CS.getFileName();
  if (!File.empty())
    (*OS) << " " << File;
  unsigned Line = 0, Col = 0;
  CS.getLineAndCol(&Line, &Col);
  // A space always stands before the place, as in the object form.
  if ((Level & ShowLineColumn) && (Line || Col))
    (*OS) << " (" << Line << "," << Col << ")";
}

// Prints one line for one call site, without its nested calls; the walk in
// printCallSiteInlineReports goes down to those whether or not a line was printed here. The
// branches are tried in order: inlined, deleted, special reasons, then ordinary refusals.
void IREmitterInfo::printCallSiteInlineReport(MDTuple *Report, unsigned Indent) {
  if (csVal(Report, CSMDIR_SuppressPrint, 0) != 0)
    return;
  const bool IsInlined = csVal(Report, CSMDIR_IsInlined, 0) != 0;
  int64_t ReasonVal = csVal(Report, CSMDIR_Reason, 0);
  // The number is read from metadata and may be anything. A negative value or one above NinlrLast
  // becomes NinlrNoReason before it indexes InlineReasonText.
  if (ReasonVal < 0 || ReasonVal > NinlrLast)
    ReasonVal = NinlrNoReason;
  const auto Reason = static_cast<InlineReason>(ReasonVal);
  const InlinePrtType Kind = InlineReasonText[Reason].Type;
  // Numbers are printed only for reasons of the cost kind; for other kinds the cost fields did not
  // decide the outcome. CSMDIR_IsCostBenefit then picks which pair is shown.
  auto costPart = [&] {
    if (!(Level & ShowCost) || Kind != InlPrtCost)
      return;
    if (csVal(Report, CSMDIR_IsCostBenefit, 0) != 0)
      printCostAndBenefit(Report, IsInlined);
    else
      printCostAndThreshold(Report, IsInlined);
  };
  if (IsInlined) {
    printIndentCount(*OS, Indent);
    (*OS) << (csVal(Report, CSMDIR_IsCompact, 0) ? "-> <C> INLINE: " : "-> INLINE: ");
    if ((Level & ShowCrossFile) && csVal(Report, CSMDIR_IsCrossFile, 0))
      (*OS) << "(XF) ";
    printCalleeNameModuleLineCol(Report);
    costPart();
    (*OS) << "\n";
    return;
  }
  if (Kind == InlPrtDeleted) {
    printIndentCount(*OS, Indent);
    (*OS) << "-> DELETE: ";
    printCalleeNameModuleLineCol(Report);
    (*OS) << "\n";
    return;
  }
  if (Kind == InlPrtSpecial) {
    switch (Reason) {
    // Extern and indirect calls are silent unless their Level flag is set. The cases that break
    // share the callee print after the switch; those that return have written their whole line.
    case NinlrExtern:
      if (!(Level & ShowExternCalls))
        return;
      printIndentCount(*OS, Indent);
      (*OS) << "-> EXTERN: ";
      break;
    case NinlrIndirect:
      if (!(Level & ShowIndirectCalls))
        return;
      printIndentCount(*OS, Indent);
      (*OS) << "-> INDIRECT:";
      break;
    case NinlrIndirectConverted:
      if (!(Level & ShowIndirectCalls))
        return;
      printIndentCount(*OS, Indent);
      (*OS) << "-> INDIRECT: DELETE:";
      break;
    case NinlrOuterInlining:
      printIndentCount(*OS, Indent);
      (*OS) << "-> ";
      printCalleeNameModuleLineCol(Report);
      printOuterCostAndThreshold(Report);
      (*OS) << "\n";
      return;
    case NinlrBrokerFunction: {
      printIndentCount(*OS, Indent);
      (*OS) << "-> BROKER: ";
      printCalleeNameModuleLineCol(Report);
      // The target has no language of its own in the report, so it is treated as "C" and is
      // demangled under DemangleNames.
      const StringRef Target = getCallSiteReportStr(Report, CSMDIR_BrokerTargetName);
      (*OS) << "(" << getPrintableFuncName(Target, "C") << ")\n";
      return;
    }
    default:
      printIndentCount(*OS, Indent);
      (*OS) << "-> ";
      break;
    }
    printCalleeNameModuleLineCol(Report);
    (*OS) << "\n";
    return;
  }
  printIndentCount(*OS, Indent);
  (*OS) << "-> ";
  if ((Level & ShowManual) && csVal(Report, CSMDIR_HasInlineAttr, 0))
    (*OS) << "(MANUAL) ";
  printCalleeNameModuleLineCol(Report);
  costPart();
  (*OS) << "\n";
}

void IREmitterInfo::printCallSiteInlineReports(const Metadata *List, unsigned Indent) {
  // The lists nest through operand 2 of each report; a cycle or an absurd
  // depth ends the walk.
  SmallPtrSet<const Metadata *, 16> Path;
  // Path holds only the lists and reports between the root and the current node; entries are
  // erased on the way back up. A tuple reached twice through different branches is therefore
  // printed twice, and only one that contains itself stops the walk.
  std::function<void(const Metadata *, unsigned)> Walk = [&](const Metadata *L, unsigned Ind) {
    // A list's first operand is its tag, so fewer than two operands means no reports. Path.insert
    // stands last in the condition: it runs only when the other tests pass, which keeps it paired
    // with the erase at the end of Walk.
    const auto *Tuple = dyn_cast_or_null<MDTuple>(L);
    if (!Tuple || Tuple->getNumOperands() < 2 || !isCallSiteList(Tuple) ||
        Ind > MaxPrintDepth || !Path.insert(Tuple).second)
      return;
    std::vector<MDTuple *> Reports = getCallSiteListReports(Tuple);
    // Orders siblings only; nesting is untouched. File names are compared first, then line and
    // column as a pair, so (12,9) comes before (13,1). A key takes part only if Level prints it;
    // with neither, every comparison is false and the stable sort keeps the list order.
    if (Level & SortCallSites) {
      const bool ByFile = Level & (ShowFileName | FileFromDebugInfo | AbsolutePaths);
      const bool ByLine = Level & ShowLineColumn;
      std::stable_sort(Reports.begin(), Reports.end(), [&](MDTuple *A, MDTuple *B) {
        CallSiteInliningReport RA(A), RB(B);
        if (ByFile) {
          const int C = RA.getFileName().compare(RB.getFileName());
          if (C != 0)
            return C < 0;
        }
        if (!ByLine)
          return false;
        unsigned LA = 0, CA = 0, LB = 0, CB = 0;
        RA.getLineAndCol(&LA, &CA);
        RB.getLineAndCol(&LB, &CB);
        return std::make_pair(LA, CA) < std::make_pair(LB, CB);
      });
    }
    for (MDTuple *Report : Reports) {
      // A suppressed report hides its whole subtree, since the walk does not go below it.
      if (Path.count(Report) || csVal(Report, CSMDIR_SuppressPrint, 0) != 0)
        continue;
      printCallSiteInlineReport(Report, Ind);
      Path.insert(Report);
      Walk(Report->getOperand(CSMDIR_CSs).get(), Ind + 1);
      Path.erase(Report);
    }
    Path.erase(Tuple);
  };
  Walk(List, Indent);
}

// Prints a live function's section or a dead function's short entry. Anything that is not a
// function report, is suppressed or is a declaration prints nothing. Reached from runImpl, and
// through the hook when the optimisation report prints a single function.
void IREmitterInfo::printFunctionInlineReportFromMetadata(MDNode *Node) {
  if (!isFunctionReport(Node) || getFunctionReportVal(Node, FMDIR_SuppressPrint, 0) != 0)
    return;
  auto *Report = cast<MDTuple>(Node);
  const StringRef Name = FunctionInliningReport(Report).getName();
  const StringRef CloneInfo = getFunctionReportStr(Report, FMDIR_CloneInfo);
  if (getFunctionReportVal(Report, FMDIR_IsDead, 0) != 0) {
    if (!(Level & ShowDeadStatics))
      return;
    (*OS) << "DEAD STATIC FUNC: ";
    // A dead function has no IR left, so language, linkage and module name all come from the
    // fields stored in its report.
    const StringRef Language = getFunctionReportStr(Report, FMDIR_Language);
    if (Level & ShowLinkage)
      (*OS) << getFunctionReportStr(Report, FMDIR_Linkage) << " ";
    if (Level & ShowLanguage)
      (*OS) << Language << " ";
    (*OS) << getPrintableFuncName(Name, Language);
    if (Level & ShowFileName)
      (*OS) << " " << getFunctionReportStr(Report, FMDIR_ModuleName);
    if ((Level & ShowCloneOrigin) && !CloneInfo.empty()) {
      (*OS) << "\n";
      printIndentCount(*OS, 1);
      (*OS) << "CLONED FROM: " << CloneInfo;
    }
    (*OS) << "\n\n";
    return;
  }
  if (getFunctionReportVal(Report, FMDIR_IsDeclaration, 0) != 0)
    return;
  (*OS) << "COMPILE FUNC: ";
  // Linkage and language may have changed since the report was made. They are refreshed from the
  // live function first, because the prints below read them back from the report.
  if (const Function *F = M ? M->getFunction(Name) : nullptr) {
    setFunctionReportField(Report, FMDIR_Linkage, getLinkageStr(F));
    setFunctionReportField(Report, FMDIR_Language, getLanguageStr(F));
  }
  const StringRef Language = getFunctionReportStr(Report, FMDIR_Language);
  if (Level & ShowLinkage)
    (*OS) << getFunctionReportStr(Report, FMDIR_Linkage) << " ";
  if (Level & ShowLanguage)
    (*OS) << Language << " ";
  (*OS) << getPrintableFuncName(Name, Language) << "\n";
  if ((Level & ShowCloneOrigin) && !CloneInfo.empty()) {
    printIndentCount(*OS, 1);
    (*OS) << "CLONED FROM: " << CloneInfo << "\n";
  }
  // Calls made directly by the function start at indent 1; each level of inlining adds one.
  printCallSiteInlineReports(Report->getOperand(FMDIR_CSs).get(), 1);
  if (const auto *Indices = dyn_cast_or_null<MDTuple>(Report->getOperand(FMDIR_SummaryIndices).get())) {
    const auto *Counts = dyn_cast_or_null<MDTuple>(Report->getOperand(FMDIR_SummaryCounts).get());
    const NamedMDNode *List = M ? M->getNamedMetadata(ModuleInliningReportName) : nullptr;
    (*OS) << "  SUMMARIZED INLINED CALL SITE COUNTS\n";
    // The two tuples run in parallel, so only positions present in both are used. Missing counts
    // give N = 0, and only the heading is printed.
    const unsigned N = Counts ? std::min(Indices->getNumOperands(), Counts->getNumOperands()) : 0;
    for (unsigned I = 0; I < N; ++I) {
      auto read = [](const Metadata *MD, StringRef Key) -> uint64_t {
        uint64_t Value = 0;
        if (getOpStr(MD, Key).getAsInteger(10, Value) || Value > UINT32_MAX)
          return 0;
        return Value;
      };
      // An index is a position in the module's report list. Index 3 with count 7 prints "7" and
      // the name held by the fourth list entry.
      const uint64_t K = read(Indices->getOperand(I).get(), "Index: ");
      const uint64_t C = read(Counts->getOperand(I).get(), "Count: ");
      // An index past the list names no function: nothing to print.
      if (!List || K >= List->getNumOperands() || !isFunctionReport(List->getOperand(K)))
        continue;
      const StringRef Callee =
          FunctionInliningReport(cast<MDTuple>(List->getOperand(K))).getName();
      (*OS) << "    " << format("%5s", " ") << C << " " << getPrintableFuncName(Callee, Language)
         << "\n";
    }
  }
  (*OS) << "\n";
  // Set last, so that a later runImpl leaves this function out of the whole-module print.
  setIsPrinted(Report, true);
}

// Prints the report for all functions not yet printed: first the entries of the module list, then
// reports attached to defined functions the list does not name. Everything goes through take,
// which prints at once or collects for sorting.
bool IREmitterInfo::runImpl() {
  if (!(Level & MetadataForm) || !M)
    return false;
  // Here the reports are kept in the module, so nothing is printed at this stage.
  if (PrepareForLTO && (Level & KeepModuleReports))
    return false;
  // If an optimisation report is requested but without the IPO phase, the inline report stays
  // silent too. With verbosity None, OptReportIPO is false as well, yet printing goes on.
  if (OptReportOptions::getVerbosity() != OptReportVerbosity::None && !OptReportIPO)
    return false;
  const bool Remaining = Level & RemainingFunctions;
  (*OS) << (Remaining ? "---- Begin Inlining Report: Remaining Functions ----"
                   : "---- Begin Inlining Report ----")
     << " (via metadata)\n";
  if (Remaining)
    (*OS) << "\n";
  if ((Level & ShowOptionValues) && !Remaining)
    printOptionValues(*OS, OptLevel != 0, SizeLevel, 0);
  NamedMDNode *List = getOrInsertModuleReportList(*M);
  findDeadFunctionInfo();
  const bool Sort = Level & SortFunctions;
  std::vector<MDTuple *> Sorted;
  SmallPtrSet<const Function *, 32> Remembered;
  SmallPtrSet<const MDNode *, 32> Seen;
  // Seen is needed beside the printed flag: when sorting, nothing is printed until later, so a
  // report listed twice would not carry the flag yet. The flag catches those already printed
  // inside a function's own section.
  auto take = [&](MDTuple *Report) {
    if (!Seen.insert(Report).second || getIsPrinted(Report))
      return;
    if (Sort)
      Sorted.push_back(Report);
    else
      printFunctionInlineReportFromMetadata(Report);
  };
  for (unsigned I = 0, E = List->getNumOperands(); I < E; ++I) {
    MDNode *Node = List->getOperand(I);
    if (!isFunctionReport(Node))
      continue;
    auto *Report = cast<MDTuple>(Node);
    // Remembered is keyed by the function found under the report's name. The second loop then
    // skips that function even if a different tuple is attached to it.
    if (const Function *F = M->getFunction(FunctionInliningReport(Report).getName()))
      Remembered.insert(F);
    take(Report);
  }
  for (Function &F : *M)
    if (!Remembered.count(&F) && !F.isDeclaration())
      if (MDTuple *Report = getFunctionReport(&F))
        take(Report);
  if (Sort) {
    // Sorts by the name as it will be printed, so demangling or report formatting affects the
    // order.
    auto key = [this](MDTuple *R) {
      return getPrintableFuncName(FunctionInliningReport(R).getName(), getFunctionLanguageChar(R));
    };
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [&](MDTuple *A, MDTuple *B) { return key(A) < key(B); });
    for (MDTuple *Report : Sorted)
      printFunctionInlineReportFromMetadata(Report);
  }
  (*OS) << (Remaining ? "---- End Inlining Report: Remaining Functions ----"
                   : "---- End Inlining Report ----")
     << " (via metadata)\n";
  return true;
}

IREmitterInfo &llvm::getMDInlineReportFunctionEmitter(Module *M) {
  // Per thread, with the level of the thread's builder for the module being
  // compiled: builds on other threads keep their own.
  thread_local std::optional<IREmitterInfo> Emitter;
  const uint32_t Level = getMDInlineReport()->getLevel();
  // The level is fixed at construction, so a changed level needs a new emitter. The zero and false
  // arguments for optimisation level, size level and LTO matter only to runImpl.
  if (!Emitter || Emitter->getLevel() != Level)
    Emitter.emplace(M, Level, 0, 0, false, false, OptReportOptions::getOutputStream());
  // The emitter outlives the module it last printed for, so module and stream are set again on
  // each call.
  Emitter->setModule(M);
  Emitter->setStream(OptReportOptions::getOutputStream());
  return *Emitter;
}

PreservedAnalyses InlineReportEmitterPass::run(Module &M, ModuleAnalysisManager &) {
  raw_ostream &OS = OptReportOptions::getOutputStream();
  // The object form is printed and reset first, whether or not the metadata form is enabled.
  printAndResetInlineReport(OS);
  InlineReportBuilder *Builder = getMDInlineReport();
  if (Builder->isMDIREnabled()) {
    Builder->splitSharedCallSiteReports(M);
    // Must be declared before Info, which keeps a pointer to it: destruction runs in reverse
    // order, so the stream outlives its user.
    BufferedReportStream Buffered(OS);
    IREmitterInfo Info(&M, Builder->getLevel(), OptLevel, SizeLevel, PrepareForLTO,
                       optReportIPOIsOn(), Buffered);
    Info.runImpl();
  }
  // Nothing of this module's report may outlive its pipeline.
  resetMDInlineReport();
  // The pass changes report metadata and no instructions, so all analyses stay valid.
  return PreservedAnalyses::all();
}
