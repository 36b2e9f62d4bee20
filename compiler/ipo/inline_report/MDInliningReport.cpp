//===- MDInliningReport.cpp - Inline report tuples in the module ----------===//

#include "MDInliningReport.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::InlineReportTypes;

// Builds inline reports as metadata tuples and reads them back. A report is a distinct tuple with
// a tag in operand 0 and fixed positions after it; most operands are small uniqued tuples holding
// one "key: value" string, and a nested list tuple links a report to the reports of its calls. The
// constructors write the operands, the setters swap single ones, and the getters strip the key
// using the same key tables, so tables, operand order and index enums must agree. While a
// ReportFieldScope is alive on the thread, field creation goes through its caches; scopes nest and
// must end in reverse order.
const char *const InlineReportTypes::FunctionReportKeys[FMDIR_Size] = {
    "",           "name: ",     "",         "moduleName: ",      "isDead: ",
    "isDeclaration: ", "linkage: ", "language: ", "isSuppressPrint: ", "isCompact: ",
    "",           "",           "isPrinted: ", "cloneInfo: ",
};

// The empty keys at 0, 2 and 10 belong to operands that are not keyed fields: the tag, the list of
// nested reports and the combined line and column string. "name: " stands twice, for the callee
// and for the broker target, so a key alone does not identify an operand.
const char *const InlineReportTypes::CallSiteReportKeys[CSMDIR_Size] = {
    "",
    "name: ",
    "",
    "isInlined: ",
    "reason: ",
    "inlineCost: ",
    "outerInlineCost: ",
    "inlineThreshold: ",
    "earlyExitCost: ",
    "earlyExitThreshold: ",
    "",
    "moduleName: ",
    "isSuppressPrint: ",
    "isCostBenefit: ",
    "CBPairCost: ",
    "CBPairBenefit: ",
    "icsMethod: ",
    "isCompact: ",
    "name: ",
    "fileName: ",
    "hasInlineAttr: ",
    "isCrossFile: ",
};

// Kind IDs belong to one context, so the ID is looked up by name on each call; one kept from
// another context could denote a different kind.
unsigned llvm::getFunctionReportKind(LLVMContext &C) {
  return C.getMDKindID(FunctionInliningReportName);
}
unsigned llvm::getCallSiteReportKind(LLVMContext &C) {
  return C.getMDKindID(CallSiteInliningReportName);
}
unsigned llvm::getSuppressKind(LLVMContext &C) { return C.getMDKindID(SuppressInlineReportName); }

namespace {
// Head of the chain of live scopes on this thread, linked through Outer. Being per thread, it
// needs no lock, but a scope has to be destroyed on the thread that created it.
thread_local ReportFieldScope *InnermostFieldScope = nullptr;
} // namespace

ReportFieldScope::ReportFieldScope(LLVMContext &C) : Context(C), Outer(InnermostFieldScope) {
  InnermostFieldScope = this;
}

// Restores the scope that was current at construction. Destroying scopes out of order would leave
// the head pointing at a dead one.
ReportFieldScope::~ReportFieldScope() { InnermostFieldScope = Outer; }

// Looks at the innermost scope only. If that one serves another context, the answer is null even
// when an outer scope would match, and fields are then made uncached. The context test matters
// because metadata of one context must not be used in another.
ReportFieldScope *ReportFieldScope::innermostOf(LLVMContext &C) {
  ReportFieldScope *Scope = InnermostFieldScope;
  return Scope && &Scope->Context == &C ? Scope : nullptr;
}

// Looks the number up first, so a hit avoids formatting the text. Key "reason: " with value 14
// yields the field "reason: 14".
MDTuple *ReportFieldScope::field(LLVMContext &C, const char *Key, int64_t Value) {
  ReportFieldScope *Scope = innermostOf(C);
  auto textField = [&] {
    SmallString<64> Text(Key);
    Text += itostr(Value);
    return field(C, Text);
  };
  if (!Scope)
    return textField();
  // It stays valid across textField because that call inserts into Fields, not into Numbers; a
  // change that made it touch Numbers could invalidate the iterator.
  auto [It, Inserted] = Scope->Numbers.try_emplace({Key, Value}, nullptr);
  if (Inserted)
    It->second = textField();
  return It->second;
}

// Remembers just the latest value for a key, which pays off for text that repeats from report to
// report, such as a module name. A different value replaces the remembered one, and the older
// tuple can still be found through Fields.
MDTuple *ReportFieldScope::field(LLVMContext &C, const char *Key, StringRef Value) {
  ReportFieldScope *Scope = innermostOf(C);
  auto textField = [&] {
    SmallString<64> Text(Key);
    Text += Value;
    return field(C, Text);
  };
  if (!Scope)
    return textField();
  auto [It, Inserted] = Scope->LastTexts.try_emplace(Key);
  std::pair<std::string, MDTuple *> &Last = It->second;
  // Inserted has to be tested as well: a fresh entry holds an empty string, so an empty first
  // Value would compare equal and return a tuple that was never made.
  if (Inserted || Last.first != Value) {
    // The text is copied because Value may point into a buffer that the caller frees after the
    // call.
    Last.first.assign(Value.data(), Value.size());
    Last.second = textField();
  }
  return Last.second;
}

// Both paths give the same tuple, since MDTuple::get uniques by content; the cache only saves
// repeated lookups in the context. As equal fields are shared between reports, a field is changed
// by replacing the report's operand, not by editing the field tuple.
MDTuple *ReportFieldScope::field(LLVMContext &C, StringRef Text) {
  ReportFieldScope *Scope = innermostOf(C);
  if (!Scope)
    return MDTuple::get(C, {MDString::get(C, Text)});
  auto [It, Inserted] = Scope->Fields.try_emplace(Text, nullptr);
  if (Inserted)
    It->second = MDTuple::get(C, {MDString::get(C, Text)});
  return It->second;
}

// Every report makes some twenty fields: the common shapes (a key and one
// string, a key and a number) are written without a Twine.
MDTuple *llvm::makeReportField(LLVMContext &C, StringRef Key, const Twine &Value) {
  SmallString<64> Text(Key);
  // Both branches append after the key already in Text; toVector does not clear the buffer.
  if (Value.isSingleStringRef())
    Text += Value.getSingleStringRef();
  else
    Value.toVector(Text);
  return ReportFieldScope::field(C, Text);
}

MDTuple *llvm::makeReportField(LLVMContext &C, const char *Key, StringRef Value) {
  return ReportFieldScope::field(C, Key, Value);
}

// Gives a bare string such as "line: 12 col: 5", not wrapped in a tuple. getLineAndCol splits it
// at single spaces and expects four pieces, so the two must change together.
MDString *llvm::makeLineAndColumn(LLVMContext &C, unsigned Line, unsigned Col) {
  SmallString<32> Text("line: ");
  Text += utostr(Line);
  Text += " col: ";
  Text += utostr(Col);
  return MDString::get(C, Text);
}

MDTuple *llvm::makeReportField(LLVMContext &C, StringRef Key, int64_t Value) {
  SmallString<64> Text(Key);
  Text += itostr(Value);
  return ReportFieldScope::field(C, Text);
}

// A key passed as a C string reaches the number cache before any text is formatted; the StringRef
// overload formats first and uses only the text cache.
MDTuple *llvm::makeReportField(LLVMContext &C, const char *Key, int64_t Value) {
  return ReportFieldScope::field(C, Key, Value);
}

// Does nothing for a null report or an operand out of range. The report keeps its identity, so
// attachments and lists that refer to it see the new field.
void llvm::setReportField(MDNode *Report, unsigned Op, StringRef Key, const Twine &Value) {
  if (!Report || Op >= Report->getNumOperands())
    return;
  Report->replaceOperandWith(Op, makeReportField(Report->getContext(), Key, Value));
}

void llvm::setFunctionReportField(MDNode *Report, unsigned Op, const Twine &Value) {
  // Op is checked before it indexes the key table, and isFunctionReport also rejects null. A tuple
  // of any other shape is left untouched without an error.
  if (Op < FMDIR_Size && isFunctionReport(Report))
    setReportField(Report, Op, FunctionReportKeys[Op], Value);
}

void llvm::setCallSiteReportField(MDNode *Report, unsigned Op, const Twine &Value) {
  if (Op < CSMDIR_Size && isCallSiteReport(Report))
    setReportField(Report, Op, CallSiteReportKeys[Op], Value);
}

void llvm::setCallSiteReportField(MDNode *Report, unsigned Op, int64_t Value) {
  // No separate operand check is needed: isCallSiteReport accepts only tuples with exactly
  // CSMDIR_Size operands.
  if (Op < CSMDIR_Size && isCallSiteReport(Report))
    Report->replaceOperandWith(
        Op, makeReportField(Report->getContext(), CallSiteReportKeys[Op], Value));
}

// The gate for metadata that may have come from bitcode: the tuple must be distinct and have the
// exact operand count and the right tag. It does not look at the other operands, so readers still
// have to cope with null or odd fields.
bool llvm::isReportTuple(const Metadata *MD, StringRef Tag, unsigned NumOps) {
  const auto *Tuple = dyn_cast_or_null<MDTuple>(MD);
  if (!Tuple || !Tuple->isDistinct() || Tuple->getNumOperands() != NumOps)
    return false;
  const auto *Name = dyn_cast_or_null<MDString>(Tuple->getOperand(0).get());
  return Name && Name->getString() == Tag;
}

bool llvm::isFunctionReport(const Metadata *MD) {
  return isReportTuple(MD, FunctionInliningReportName, FMDIR_Size);
}

bool llvm::isCallSiteReport(const Metadata *MD) {
  // 22 operands are always stored out of line.
  return isReportTuple(MD, CallSiteInliningReportName, CSMDIR_Size);
}

// Looser than the report test: the list may be uniqued and may have any length from 1 up. Its
// entries are not checked here; getCallSiteListReports does that.
bool llvm::isCallSiteList(const Metadata *MD) {
  const auto *Tuple = dyn_cast_or_null<MDTuple>(MD);
  if (!Tuple || Tuple->getNumOperands() == 0)
    return false;
  const auto *Name = dyn_cast_or_null<MDString>(Tuple->getOperand(0).get());
  return Name && Name->getString() == CallSitesInliningReportName;
}

// A malformed attachment gives null just as a missing one does, so callers cannot tell the two
// apart.
MDTuple *llvm::getFunctionReport(const Function *F) {
  if (!F)
    return nullptr;
  MDNode *MD = F->getMetadata(getFunctionReportKind(F->getContext()));
  return isFunctionReport(MD) ? cast<MDTuple>(MD) : nullptr;
}

MDTuple *llvm::getCallSiteReport(const CallBase *CB) {
  // The test for other metadata spares the kind lookup by name for calls that carry nothing but a
  // debug location.
  if (!CB || !CB->hasMetadataOtherThanDebugLoc())
    return nullptr;
  MDNode *MD = CB->getMetadata(getCallSiteReportKind(CB->getContext()));
  return isCallSiteReport(MD) ? cast<MDTuple>(MD) : nullptr;
}

NamedMDNode *llvm::getOrInsertModuleReportList(Module &M) {
  return M.getOrInsertNamedMetadata(ModuleInliningReportName);
}

StringRef llvm::getReportStr(const MDNode *Report, unsigned Op, StringRef Key) {
  if (!Report || Op >= Report->getNumOperands())
    return StringRef();
  return getOpStr(Report->getOperand(Op).get(), Key);
}

// Default comes back for a null report, an operand out of range or text that is not a number,
// because getOpVal writes only on success.
int64_t llvm::getReportVal(const MDNode *Report, unsigned Op, StringRef Key, int64_t Default) {
  int64_t Value = Default;
  if (Report && Op < Report->getNumOperands())
    getOpVal(Report->getOperand(Op).get(), Key, Value);
  return Value;
}

StringRef llvm::getFunctionReportStr(const MDNode *Report, unsigned Op) {
  return Op < FMDIR_Size ? getReportStr(Report, Op, FunctionReportKeys[Op]) : StringRef();
}
int64_t llvm::getFunctionReportVal(const MDNode *Report, unsigned Op, int64_t Default) {
  // An index out of range gives Default without reading the key table.
  return Op < FMDIR_Size ? getReportVal(Report, Op, FunctionReportKeys[Op], Default) : Default;
}
StringRef llvm::getCallSiteReportStr(const MDNode *Report, unsigned Op) {
  return Op < CSMDIR_Size ? getReportStr(Report, Op, CallSiteReportKeys[Op]) : StringRef();
}
int64_t llvm::getCallSiteReportVal(const MDNode *Report, unsigned Op, int64_t Default) {
  return Op < CSMDIR_Size ? getReportVal(Report, Op, CallSiteReportKeys[Op], Default) : Default;
}

// Starts at operand 1, after the tag. Null and malformed entries are dropped, so the result can be
// shorter than the list and its indices need not match the operand numbers.
std::vector<MDTuple *> llvm::getCallSiteListReports(const Metadata *List) {
  std::vector<MDTuple *> Reports;
  if (!isCallSiteList(List))
    return Reports;
  const auto *Tuple = cast<MDTuple>(List);
  for (unsigned I = 1, E = Tuple->getNumOperands(); I < E; ++I)
    if (isCallSiteReport(Tuple->getOperand(I).get()))
      Reports.push_back(cast<MDTuple>(Tuple->getOperand(I).get()));
  return Reports;
}

// No reports means a null operand instead of a list with only its tag; getCallSiteListReports
// reads that null back as an empty vector. Reports must not contain null, since entries go in as
// given and a null would be lost on reading.
MDTuple *llvm::makeCallSiteList(LLVMContext &C, const std::vector<MDTuple *> &Reports) {
  if (Reports.empty())
    return nullptr;
  SmallVector<Metadata *, 8> Ops;
  Ops.push_back(MDString::get(C, CallSitesInliningReportName));
  Ops.append(Reports.begin(), Reports.end());
  return MDTuple::getDistinct(C, Ops);
}

namespace {

// A function without the attribute yields an empty value and so counts as not Fortran, which makes
// its language "C".
bool isFortranFunction(const Function &F) {
  return F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran";
}

StringRef boolText(bool B) { return B ? "1" : "0"; }

} // namespace

// "L" covers internal and private functions. "A" is the rest, which takes in plain external
// functions as well as weak ones and linkonce ones that are not ODR.
StringRef llvm::getLinkageStr(const Function *F) {
  if (F->hasLocalLinkage())
    return "L";
  if (F->hasLinkOnceODRLinkage())
    return "O";
  if (F->hasAvailableExternallyLinkage())
    return "X";
  return "A";
}

StringRef llvm::getLanguageStr(const Function *F) { return isFortranFunction(*F) ? "F" : "C"; }

// Serves both kinds of report, because operand 1 holds a "name: " field in each.
StringRef InliningReport::getName() const {
  if (!Report || Report->getNumOperands() < 2)
    return StringRef();
  return getOpStr(Report->getOperand(1).get(), "name: ");
}

//===----------------------------------------------------------------------===//
// Function reports
//===----------------------------------------------------------------------===//

FunctionInliningReport::FunctionInliningReport(LLVMContext *C, StringRef Name,
                                               const std::vector<MDTuple *> *CallSiteReports,
                                               StringRef ModuleName, bool IsDead,
                                               bool IsDeclaration, bool IsSuppressPrint,
                                               bool IsCompact, StringRef Linkage,
                                               StringRef Language, bool IsPrinted)
    : InliningReport(nullptr, IsSuppressPrint) {
  // The base class starts with a null Report, which is set once the operands exist. The key comes
  // from the same index that names the field, but the position in Ops is given by order alone, so
  // an entry moved here would be read back under the wrong key.
  auto Field = [&](unsigned Op, const Twine &Value) -> Metadata * {
    return makeReportField(*C, FunctionReportKeys[Op], Value);
  };
  Metadata *Ops[FMDIR_Size] = {
      MDString::get(*C, FunctionInliningReportName),
      Field(FMDIR_Name, Name),
      CallSiteReports ? makeCallSiteList(*C, *CallSiteReports) : nullptr,
      Field(FMDIR_ModuleName, ModuleName),
      Field(FMDIR_IsDead, boolText(IsDead)),
      Field(FMDIR_IsDeclaration, boolText(IsDeclaration)),
      Field(FMDIR_Linkage, Linkage),
      Field(FMDIR_Language, Language),
      Field(FMDIR_SuppressPrint, boolText(IsSuppressPrint)),
      Field(FMDIR_IsCompact, boolText(IsCompact)),
      nullptr,
      nullptr,
      Field(FMDIR_IsPrinted, boolText(IsPrinted)),
      Field(FMDIR_CloneInfo, ""),
  };
  // Distinct, so that two functions with equal fields keep separate reports and a later operand
  // change affects only one of them.
  Report = MDTuple::getDistinct(*C, Ops);
}

// Takes name, linkage, language and declaration state from F as it is now; later changes to F do
// not reach the report. Suppression depends only on whether the metadata is present, not on its
// content. A function outside a module gets an empty module name.
FunctionInliningReport::FunctionInliningReport(Function *F,
                                               const std::vector<MDTuple *> *CallSiteReports,
                                               bool IsDead, bool IsCompact, bool IsPrinted)
    : FunctionInliningReport(&F->getContext(), F->getName(), CallSiteReports,
                             F->getParent() ? StringRef(F->getParent()->getSourceFileName())
                                            : StringRef(),
                             IsDead, F->isDeclaration(),
                             F->getMetadata(getSuppressKind(F->getContext())) != nullptr,
                             IsCompact, getLinkageStr(F), isFortranFunction(*F) ? "F" : "C",
                             IsPrinted) {}

//===----------------------------------------------------------------------===//
// Call-site reports
//===----------------------------------------------------------------------===//

CallSiteInliningReport::CallSiteInliningReport(
    LLVMContext *C, StringRef Name, const std::vector<MDTuple *> *CallSiteReports,
    InlineReason Reason, bool IsInlined, bool IsSuppressPrint, int64_t InlineCost,
    int64_t OuterInlineCost, int64_t InlineThreshold, int64_t EarlyExitCost,
    int64_t EarlyExitThreshold, bool IsCostBenefit, int64_t CBPairCost, int64_t CBPairBenefit,
    InlICSType ICSMethod, bool IsCompact, unsigned Line, unsigned Col, StringRef FileName,
    StringRef ModuleName, bool HasInlineAttr, bool IsCrossFile, uint32_t Level,
    bool OptReportFlag)
    : InliningReport() {
  // The work sits in initCallSite because the constructor taking a call must compute its arguments
  // in its body first, too late to delegate to this one.
  initCallSite(C, Name, CallSiteReports, Reason, IsInlined, IsSuppressPrint, InlineCost,
               OuterInlineCost, InlineThreshold, EarlyExitCost, EarlyExitThreshold, IsCostBenefit,
               CBPairCost, CBPairBenefit, ICSMethod, IsCompact, Line, Col, FileName, ModuleName,
               HasInlineAttr, IsCrossFile, Level, OptReportFlag);
}

void CallSiteInliningReport::initCallSite(
    LLVMContext *C, StringRef Name, const std::vector<MDTuple *> *CallSiteReports,
    InlineReason Reason, bool IsInlined, bool IsSuppressPrint, int64_t InlineCost,
    int64_t OuterInlineCost, int64_t InlineThreshold, int64_t EarlyExitCost,
    int64_t EarlyExitThreshold, bool IsCostBenefit, int64_t CBPairCost, int64_t CBPairBenefit,
    InlICSType ICSMethod, bool IsCompact, unsigned Line, unsigned Col, StringRef FileName,
    StringRef ModuleName, bool HasInlineAttr, bool IsCrossFile, uint32_t /*Level*/,
    bool /*OptReportFlag*/) {
  auto Field = [&](unsigned Op, StringRef Value) -> Metadata * {
    return makeReportField(*C, CallSiteReportKeys[Op], Value);
  };
  // Flags and enums are stored as decimals too, so getCallSiteReportVal can read them: Reason 14
  // becomes "reason: 14" and a set flag ends in "1".
  auto Number = [&](unsigned Op, int64_t Value) -> Metadata * {
    return makeReportField(*C, CallSiteReportKeys[Op], Value);
  };

  Metadata *Ops[CSMDIR_Size] = {
      MDString::get(*C, CallSiteInliningReportName),
      Field(CSMDIR_CalleeName, Name),
      CallSiteReports ? makeCallSiteList(*C, *CallSiteReports) : nullptr,
      Number(CSMDIR_IsInlined, IsInlined ? 1 : 0),
      Number(CSMDIR_Reason, static_cast<unsigned>(Reason)),
      Number(CSMDIR_InlineCost, InlineCost),
      Number(CSMDIR_OuterInlineCost, OuterInlineCost),
      Number(CSMDIR_InlineThreshold, InlineThreshold),
      Number(CSMDIR_EarlyExitCost, EarlyExitCost),
      Number(CSMDIR_EarlyExitThreshold, EarlyExitThreshold),
      makeLineAndColumn(*C, Line, Col),
      Field(CSMDIR_ModuleName, ModuleName),
      Number(CSMDIR_SuppressPrint, IsSuppressPrint ? 1 : 0),
      Number(CSMDIR_IsCostBenefit, IsCostBenefit ? 1 : 0),
      Number(CSMDIR_CBPairCost, CBPairCost),
      Number(CSMDIR_CBPairBenefit, CBPairBenefit),
      Number(CSMDIR_ICSMethod, static_cast<unsigned>(ICSMethod)),
      Number(CSMDIR_IsCompact, IsCompact ? 1 : 0),
      // The broker target carries no key until one is recorded.
      makeReportField(*C, "", ""),
      Field(CSMDIR_FileName, FileName),
      Number(CSMDIR_HasInlineAttr, HasInlineAttr ? 1 : 0),
      Number(CSMDIR_IsCrossFile, IsCrossFile ? 1 : 0),
  };
  Report = MDTuple::getDistinct(*C, Ops);
  // Set here because the call-site constructors use the default base constructor, which is not
  // given the flag.
  IsSuppressed = IsSuppressPrint;
}

CallSiteInliningReport::CallSiteInliningReport(
    CallBase *CB, const std::vector<MDTuple *> *CallSiteReports, InlineReason Reason,
    uint32_t Level, bool OptReportFlag, bool IsInlined, bool /*Ignored*/, int64_t InlineCost,
    int64_t OuterInlineCost, int64_t InlineThreshold, int64_t EarlyExitCost,
    int64_t EarlyExitThreshold, bool IsCostBenefit, int64_t CBPairCost, int64_t CBPairBenefit,
    InlICSType ICSMethod, bool IsCompact)
    : InliningReport() {
  // The unnamed bool parameter has no effect: suppression is read from the call's own metadata. An
  // indirect call gets an empty callee name.
  LLVMContext &C = CB->getContext();
  const Function *Callee = CB->getCalledFunction();
  const StringRef Name = Callee ? Callee->getName() : StringRef();
  // CB must already sit in a basic block, since getFunction goes through it. A block outside any
  // function leaves M null and the module name empty.
  const Function *Caller = CB->getFunction();
  const Module *M = Caller ? Caller->getParent() : nullptr;
  const DILocation *DL = CB->getDebugLoc().get();
  bool Suppress = false;
  unsigned Line = 0;
  unsigned Col = 0;
  // hasMetadata is also true for a call with just a debug location, so the line and column are not
  // missed. Without a location the report says "line: 0 col: 0".
  if (CB->hasMetadata()) {
    Suppress = CB->getMetadata(getSuppressKind(C)) != nullptr;
    if (DL) {
      Line = DL->getLine();
      Col = DL->getColumn();
    }
  }
  // Held in a local so that the StringRef passed on stays valid until initCallSite has copied the
  // text into metadata.
  const std::string FileName = getInlineFileAndDirectoryName(Level, M, DL, OptReportFlag);
  initCallSite(&C, Name, CallSiteReports, Reason, IsInlined, Suppress, InlineCost,
               OuterInlineCost, InlineThreshold, EarlyExitCost, EarlyExitThreshold, IsCostBenefit,
               CBPairCost, CBPairBenefit, ICSMethod, IsCompact, Line, Col, FileName,
               M ? StringRef(M->getSourceFileName()) : StringRef(), callHasInlineAttr(*CB),
               /*IsCrossFile=*/false, Level, OptReportFlag);
}

// Splits "line: 12 col: 5" into "line:", "12", "col:" and "5" and takes pieces 1 and 3. The result
// tells only whether the text had four pieces, so callers should set Line and Col beforehand: a
// piece that is not a number leaves its output unchanged while true is still returned.
bool CallSiteInliningReport::getLineAndCol(unsigned *Line, unsigned *Col) const {
  if (!Report || Report->getNumOperands() < CSMDIR_Size)
    return false;
  const auto *Text = dyn_cast_or_null<MDString>(Report->getOperand(CSMDIR_LineAndCol).get());
  if (!Text)
    return false;
  SmallVector<StringRef, 4> Pieces;
  // Empty pieces are kept, so a doubled space gives five pieces and the text is rejected instead
  // of being read from shifted positions.
  Text->getString().split(Pieces, ' ', /*MaxSplit=*/-1, /*KeepEmpty=*/true);
  if (Pieces.size() != 4)
    return false;
  auto Store = [](StringRef Piece, unsigned *Out) {
    uint64_t Value = 0;
    // Either output pointer may be null when the caller does not want that value. Numbers above 32
    // bits are ignored instead of being cut down to a wrong line.
    if (Out && !Piece.getAsInteger(10, Value) && Value <= UINT32_MAX)
      *Out = static_cast<unsigned>(Value);
  };
  Store(Pieces[1], Line);
  Store(Pieces[3], Col);
  return true;
}

// The text belongs to the context's string, not to this object, so it remains usable after the
// wrapper is gone. A null report gives an empty string.
StringRef CallSiteInliningReport::getFileName() const {
  return getCallSiteReportStr(Report, CSMDIR_FileName);
}
StringRef CallSiteInliningReport::getModuleName() const {
  return getCallSiteReportStr(Report, CSMDIR_ModuleName);
}
// A null report or an unreadable field counts as false if the declared default is 0.
bool CallSiteInliningReport::getHasInlineAttr() const {
  return getCallSiteReportVal(Report, CSMDIR_HasInlineAttr) != 0;
}
bool CallSiteInliningReport::getIsCrossFile() const {
  return getCallSiteReportVal(Report, CSMDIR_IsCrossFile) != 0;
}
