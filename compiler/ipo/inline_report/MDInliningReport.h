//===- MDInliningReport.h - Inline report tuples in the module --*- C++ -*-===//
//
// The metadata form of the inline report keeps the report inside the module:
// the named list "zemyx.module.inlining.report" of function reports, a
// function report attached to each function and a call-site report attached
// to each call. Every report is a distinct tuple; its fields are uniqued
// one-string tuples "key: value", so that reports with equal texts share
// them, and a field changes only by replacing the owner's operand.
//
// The tuples travel with the module, also through application bitcode, so
// every reader here checks arity, tags and kinds before it trusts a tuple.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_REPORT_MDINLININGREPORT_H
#define ZEMYX_IPO_INLINE_REPORT_MDINLININGREPORT_H

#include "InlineReportTypes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace llvm {

class CallBase;
class Function;
class LLVMContext;
class MDNode;
class MDString;
class MDTuple;
class Metadata;
class Module;
class NamedMDNode;

namespace InlineReportTypes {

inline constexpr const char *ModuleInliningReportName = "zemyx.module.inlining.report";
inline constexpr const char *FunctionInliningReportName = "zemyx.function.inlining.report";
inline constexpr const char *CallSiteInliningReportName = "zemyx.callsite.inlining.report";
inline constexpr const char *CallSitesInliningReportName = "zemyx.callsites.inlining.report";
inline constexpr const char *SuppressInlineReportName = "InlRpt.Suppress";

/// Operands of a function report.
enum FunctionReportOperand : unsigned {
  FMDIR_Tag = 0,
  FMDIR_Name = 1,
  FMDIR_CSs = 2,
  FMDIR_ModuleName = 3,
  FMDIR_IsDead = 4,
  FMDIR_IsDeclaration = 5,
  FMDIR_Linkage = 6,
  FMDIR_Language = 7,
  FMDIR_SuppressPrint = 8,
  FMDIR_IsCompact = 9,
  FMDIR_SummaryIndices = 10,
  FMDIR_SummaryCounts = 11,
  FMDIR_IsPrinted = 12,
  FMDIR_CloneInfo = 13,
  FMDIR_Size = 14,
};

/// Operands of a call-site report.
enum CallSiteReportOperand : unsigned {
  CSMDIR_Tag = 0,
  CSMDIR_CalleeName = 1,
  CSMDIR_CSs = 2,
  CSMDIR_IsInlined = 3,
  CSMDIR_Reason = 4,
  CSMDIR_InlineCost = 5,
  CSMDIR_OuterInlineCost = 6,
  CSMDIR_InlineThreshold = 7,
  CSMDIR_EarlyExitCost = 8,
  CSMDIR_EarlyExitThreshold = 9,
  CSMDIR_LineAndCol = 10,
  CSMDIR_ModuleName = 11,
  CSMDIR_SuppressPrint = 12,
  CSMDIR_IsCostBenefit = 13,
  CSMDIR_CBPairCost = 14,
  CSMDIR_CBPairBenefit = 15,
  CSMDIR_ICSMethod = 16,
  CSMDIR_IsCompact = 17,
  CSMDIR_BrokerTargetName = 18,
  CSMDIR_FileName = 19,
  CSMDIR_HasInlineAttr = 20,
  CSMDIR_IsCrossFile = 21,
  CSMDIR_Size = 22,
};

/// The key of each function report operand; empty for the operands that are
/// not field tuples.
extern const char *const FunctionReportKeys[FMDIR_Size];
/// The key of each call-site report operand; empty for the operands that
/// are not field tuples. Operand 10 is a bare string "line: L col: C".
extern const char *const CallSiteReportKeys[CSMDIR_Size];

} // namespace InlineReportTypes

/// Metadata kind IDs of the report attachments in `C`.
unsigned getFunctionReportKind(LLVMContext &C);
unsigned getCallSiteReportKind(LLVMContext &C);
unsigned getSuppressKind(LLVMContext &C);

/// The uniqued field tuple !{!"Key Value"}.
MDTuple *makeReportField(LLVMContext &C, StringRef Key, const Twine &Value);
/// The same for a decimal value, without going through a Twine.
MDTuple *makeReportField(LLVMContext &C, StringRef Key, int64_t Value);
/// The same for a key that is a constant string (one of the key tables, a
/// literal): within a field scope the field is found again by the key's
/// address and the value.
MDTuple *makeReportField(LLVMContext &C, const char *Key, int64_t Value);
MDTuple *makeReportField(LLVMContext &C, const char *Key, StringRef Value);
/// The line-and-column operand of a call-site report, "line: L col: C".
MDString *makeLineAndColumn(LLVMContext &C, unsigned Line, unsigned Col);

/// While alive, the fields made on this thread in context `C` are kept by
/// text and handed out again: equal texts give the same uniqued tuple, and
/// the context outlives the scope. Scopes nest; the innermost is used.
class ReportFieldScope {
public:
  explicit ReportFieldScope(LLVMContext &C);
  ~ReportFieldScope();
  ReportFieldScope(const ReportFieldScope &) = delete;
  ReportFieldScope &operator=(const ReportFieldScope &) = delete;

  /// The field of text `Text` in `C`, from the innermost scope of `C`'s
  /// when there is one.
  static MDTuple *field(LLVMContext &C, StringRef Text);
  /// The field "Key Value" in `C`. Within a scope of `C`'s the field is
  /// found again by the key's address and the value, without its text.
  static MDTuple *field(LLVMContext &C, const char *Key, int64_t Value);
  static MDTuple *field(LLVMContext &C, const char *Key, StringRef Value);

private:
  static ReportFieldScope *innermostOf(LLVMContext &C);

  LLVMContext &Context;
  ReportFieldScope *const Outer;
  StringMap<MDTuple *> Fields;
  DenseMap<std::pair<const char *, int64_t>, MDTuple *> Numbers;
  /// The last text field made for each key: a run of reports mostly
  /// repeats a key's value.
  DenseMap<const char *, std::pair<std::string, MDTuple *>> LastTexts;
};
/// Replaces operand `Op` of `Report` with the field "Key Value".
void setReportField(MDNode *Report, unsigned Op, StringRef Key, const Twine &Value);
/// Function and call-site field setters by operand (the key from the table).
void setFunctionReportField(MDNode *Report, unsigned Op, const Twine &Value);
void setCallSiteReportField(MDNode *Report, unsigned Op, const Twine &Value);
void setCallSiteReportField(MDNode *Report, unsigned Op, int64_t Value);

/// A distinct tuple of `NumOps` operands whose operand 0 is the string `Tag`.
bool isReportTuple(const Metadata *MD, StringRef Tag, unsigned NumOps);
/// A function report: 14 operands, tagged.
bool isFunctionReport(const Metadata *MD);
/// A call-site report: 22 operands in large storage, tagged.
bool isCallSiteReport(const Metadata *MD);
/// A call-site list: a tuple whose operand 0 is the list tag.
bool isCallSiteList(const Metadata *MD);

/// The report attached to F, when it is a function report.
MDTuple *getFunctionReport(const Function *F);
/// The report attached to CB, when it is a call-site report.
MDTuple *getCallSiteReport(const CallBase *CB);
/// The module list, created when missing.
NamedMDNode *getOrInsertModuleReportList(Module &M);

/// The string of operand `Op` of `Report` with `Key` stripped (empty for a
/// missing operand or one that is not a string or field tuple).
StringRef getReportStr(const MDNode *Report, unsigned Op, StringRef Key);
/// Operand `Op` parsed as a signed decimal; `Default` when it does not parse.
int64_t getReportVal(const MDNode *Report, unsigned Op, StringRef Key, int64_t Default);
/// Function and call-site readers by operand (the key from the table).
StringRef getFunctionReportStr(const MDNode *Report, unsigned Op);
int64_t getFunctionReportVal(const MDNode *Report, unsigned Op, int64_t Default = 0);
StringRef getCallSiteReportStr(const MDNode *Report, unsigned Op);
int64_t getCallSiteReportVal(const MDNode *Report, unsigned Op, int64_t Default = 0);

/// The call-site reports of a list, in order; the reports only.
std::vector<MDTuple *> getCallSiteListReports(const Metadata *List);
/// A new list: the tag, then `Reports` in order; null for no reports.
MDTuple *makeCallSiteList(LLVMContext &C, const std::vector<MDTuple *> &Reports);

/// "L" internal or private, "O" linkonce_odr, "X" available_externally, "A"
/// every other linkage.
StringRef getLinkageStr(const Function *F);
/// "F" for a Fortran function, otherwise "C".
StringRef getLanguageStr(const Function *F);

/// Base of the report wrappers: the tuple and whether it was made suppressed.
class InliningReport {
public:
  explicit InliningReport(MDTuple *Report = nullptr, bool IsSuppressed = false)
      : Report(Report), IsSuppressed(IsSuppressed) {}

  MDTuple *get() const { return Report; }
  bool isSuppressed() const { return IsSuppressed; }
  /// Operand 1 without its key; empty for a tuple of fewer than two operands.
  StringRef getName() const;

protected:
  MDTuple *Report;
  bool IsSuppressed;
};

/// A function report tuple.
class FunctionInliningReport : public InliningReport {
public:
  explicit FunctionInliningReport(MDTuple *Report) : InliningReport(Report) {}
  FunctionInliningReport(LLVMContext *C, StringRef Name,
                         const std::vector<MDTuple *> *CallSiteReports, StringRef ModuleName,
                         bool IsDead, bool IsDeclaration, bool IsSuppressPrint, bool IsCompact,
                         StringRef Linkage, StringRef Language, bool IsPrinted);
  /// From F: its name, module source name, declaration flag, linkage letter,
  /// language from "zemyx-lang" and suppression mark.
  FunctionInliningReport(Function *F, const std::vector<MDTuple *> *CallSiteReports, bool IsDead,
                         bool IsCompact, bool IsPrinted);
};

/// A call-site report tuple.
class CallSiteInliningReport : public InliningReport {
public:
  explicit CallSiteInliningReport(MDTuple *Report) : InliningReport(Report) {}
  CallSiteInliningReport(LLVMContext *C, StringRef Name,
                         const std::vector<MDTuple *> *CallSiteReports,
                         InlineReportTypes::InlineReason Reason, bool IsInlined,
                         bool IsSuppressPrint, int64_t InlineCost, int64_t OuterInlineCost,
                         int64_t InlineThreshold, int64_t EarlyExitCost,
                         int64_t EarlyExitThreshold, bool IsCostBenefit, int64_t CBPairCost,
                         int64_t CBPairBenefit, InlineReportTypes::InlICSType ICSMethod,
                         bool IsCompact, unsigned Line, unsigned Col, StringRef FileName,
                         StringRef ModuleName, bool HasInlineAttr, bool IsCrossFile,
                         uint32_t Level, bool OptReportFlag);
  /// From CB: the direct callee's name, the module's source name, the file
  /// text, the inline attribute, and (when CB has any metadata or a debug
  /// location) the suppression mark and the debug line and column.
  CallSiteInliningReport(CallBase *CB, const std::vector<MDTuple *> *CallSiteReports,
                         InlineReportTypes::InlineReason Reason, uint32_t Level,
                         bool OptReportFlag, bool IsInlined = false, bool Ignored = false,
                         int64_t InlineCost = -1, int64_t OuterInlineCost = -1,
                         int64_t InlineThreshold = -1, int64_t EarlyExitCost = INT32_MAX,
                         int64_t EarlyExitThreshold = INT32_MAX, bool IsCostBenefit = false,
                         int64_t CBPairCost = -1, int64_t CBPairBenefit = -1,
                         InlineReportTypes::InlICSType ICSMethod = InlineReportTypes::InlICSNone,
                         bool IsCompact = false);

  void initCallSite(LLVMContext *C, StringRef Name, const std::vector<MDTuple *> *CallSiteReports,
                    InlineReportTypes::InlineReason Reason, bool IsInlined, bool IsSuppressPrint,
                    int64_t InlineCost, int64_t OuterInlineCost, int64_t InlineThreshold,
                    int64_t EarlyExitCost, int64_t EarlyExitThreshold, bool IsCostBenefit,
                    int64_t CBPairCost, int64_t CBPairBenefit,
                    InlineReportTypes::InlICSType ICSMethod, bool IsCompact, unsigned Line,
                    unsigned Col, StringRef FileName, StringRef ModuleName, bool HasInlineAttr,
                    bool IsCrossFile, uint32_t Level, bool OptReportFlag);

  /// The starting reason of a call that joined the report late: 54 not
  /// direct, 76 a callee with a body, 60 a declared intrinsic, 53 another
  /// declaration. The report must be attached to CB already.
  static void initReason(CallBase *CB);

  /// Line and column of operand 10; false (outputs unchanged) unless the
  /// tuple is a call-site report whose operand 10 has exactly four pieces.
  bool getLineAndCol(unsigned *Line, unsigned *Col) const;
  StringRef getFileName() const;
  StringRef getModuleName() const;
  bool getHasInlineAttr() const;
  bool getIsCrossFile() const;
};

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_REPORT_MDINLININGREPORT_H
