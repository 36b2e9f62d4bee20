//===- InlineReportEmitterPass.h - Printing the inline report ---*- C++ -*-===//
//
// At the end of a module's pipeline the emitter prints the inline report on
// the optimisation-report stream: the object form, or the metadata form
// read back from the module. The optimisation report's own emitter prints a
// function's metadata report inside that function's section through the
// function emitter; the printed flag of the report keeps it out of the
// whole-module print that follows.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_REPORT_INLINEREPORTEMITTERPASS_H
#define ZEMYX_IPO_INLINE_REPORT_INLINEREPORTEMITTERPASS_H

#include "llvm/ADT/SmallSet.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/IR/PassManager.h"

#include <set>
#include <string>

namespace llvm {

class MDNode;
class MDTuple;
class Metadata;
class Module;
class raw_ostream;

/// Prints the metadata form of one module's inline report.
class IREmitterInfo {
public:
  IREmitterInfo(Module *M, uint32_t Level, unsigned OptLevel, unsigned SizeLevel,
                bool PrepareForLTO, bool OptReportIPO, raw_ostream &OS);

  /// The whole report; false when nothing was printed.
  bool runImpl();
  /// One function report.
  void printFunctionInlineReportFromMetadata(MDNode *Report);

  void setModule(Module *NewM) { M = NewM; }
  void setStream(raw_ostream &NewOS) { OS = &NewOS; }
  uint32_t getLevel() const { return Level; }

private:
  void printCallSiteInlineReports(const Metadata *List, unsigned Indent);
  void printCallSiteInlineReport(MDTuple *Report, unsigned Indent);
  void printCalleeNameModuleLineCol(MDTuple *Report);
  void printCostAndThreshold(MDTuple *Report, bool IsInlined);
  void printCostAndBenefit(MDTuple *Report, bool IsInlined);
  void printOuterCostAndThreshold(MDTuple *Report);
  void findDeadFunctionInfo();
  StringRef getFunctionLanguageChar(MDTuple *Report) const;
  std::string getPrintableFuncName(StringRef Name, StringRef LanguageLetter) const;
  static bool getIsPrinted(const MDNode *Report);
  static void setIsPrinted(MDNode *Report, bool Value);

  Module *M;
  uint32_t Level;
  unsigned OptLevel;
  unsigned SizeLevel;
  bool PrepareForLTO;
  bool OptReportIPO;
  std::set<std::string> FortranDeadFunctions;
  StringMap<std::string> DeadFunctionLinkage;
  raw_ostream *OS;
  /// The language letter of the function being printed (summary names).
  StringRef CurrentLanguage = "C";
};

/// The calling thread's function emitter, printing for `M` with the level of
/// the thread's metadata-form builder.
IREmitterInfo &getMDInlineReportFunctionEmitter(Module *M);

/// Prints the inline report at the end of a module's pipeline, then resets
/// the thread's report state for the next module.
class InlineReportEmitterPass : public PassInfoMixin<InlineReportEmitterPass> {
public:
  explicit InlineReportEmitterPass(unsigned OptLevel = 0, unsigned SizeLevel = 0,
                                   bool PrepareForLTO = false)
      : OptLevel(OptLevel), SizeLevel(SizeLevel), PrepareForLTO(PrepareForLTO) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  unsigned OptLevel;
  unsigned SizeLevel;
  bool PrepareForLTO;
};

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_REPORT_INLINEREPORTEMITTERPASS_H
