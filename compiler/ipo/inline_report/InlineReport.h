//===- InlineReport.h - The object form of the inline report ----*- C++ -*-===//
//
// One report per thread, beside the IR: a node per function, under it the
// function's call sites, and under each inlined call site the calls that
// inlining copied into the caller. The inliners record every decision; the
// report tracks the calls and functions it names through value handles, so
// that calls and functions deleted later are reported as such.
//
// The report covers one module: at the end of each module's pipeline the
// emitter prints it and resets the thread's report, detaching every handle,
// so that nothing of a module survives into the next one or outlives the
// module (which may be freed on another thread). The level is read again
// when the next module asks for the report.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_REPORT_INLINEREPORT_H
#define ZEMYX_IPO_INLINE_REPORT_INLINEREPORT_H

#include "InlineReportTypes.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/InlineCost.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Support/Allocator.h"
#include "llvm/Support/raw_ostream.h"

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace llvm {

class CallBase;
class DIScope;
class Function;
class InlineReport;
class LLVMContext;
class Module;
class raw_ostream;
struct InlineReportFunction;
class InlineReportCallSite;

/// The call sites of a function or below an inlined call, in order, linked
/// through the sites themselves.
class InlineReportSiteList {
public:
  class iterator {
  public:
    explicit iterator(InlineReportCallSite *S) : S(S) {}
    InlineReportCallSite &operator*() const { return *S; }
    iterator &operator++();
    bool operator!=(const iterator &O) const { return S != O.S; }

  private:
    InlineReportCallSite *S;
  };

  bool empty() const { return !First; }
  void push_back(InlineReportCallSite &S);
  iterator begin() const { return iterator(First); }
  iterator end() const { return iterator(nullptr); }

private:
  InlineReportCallSite *First = nullptr;
  InlineReportCallSite *Last = nullptr;
};

/// Watches the call of one site for deletion. Each site holds its own, so
/// a deletion reaches the site without a lookup.
class InlineReportCallSiteWatch final : public CallbackVH {
public:
  InlineReportCallSiteWatch(InlineReport &Report, InlineReportCallSite &Site)
      : Report(&Report), Site(&Site) {}
  void watch(CallBase *CB);

private:
  void deleted() override;

  InlineReport *Report;
  InlineReportCallSite *Site;
};

/// One call site of the report. Sites live in the report's arena and are
/// never destroyed one by one, so that a site may be pointed at for as long
/// as the report lives.
class InlineReportCallSite {
public:
  InlineReportFunction *Callee = nullptr;
  InlineReportFunction *Caller = nullptr;
  InlineReportCallSite *Parent = nullptr;
  InlineReportFunction *BrokerTarget = nullptr;
  /// The calls inlining copied below this one.
  InlineReportSiteList Children;
  bool IsInlined = false;
  bool IsCompact = false;
  bool IsCrossFile = false;
  bool Suppress = false;
  /// The cost-benefit pair, clamped to what prints.
  bool HasCostBenefit = false;
  InlineReportTypes::InlineReason Reason = InlineReportTypes::NinlrNoReason;
  int InlineCost = -1;
  int OuterInlineCost = -1;
  int InlineThreshold = -1;
  int EarlyExitCost = INT_MAX;
  int EarlyExitThreshold = INT_MAX;
  uint64_t CostBenefitCost = 0;
  uint64_t CostBenefitBenefit = 0;
  InlineReportTypes::InlICSType ICSMethod = InlineReportTypes::InlICSNone;
  unsigned Line = 0;
  unsigned Column = 0;
  unsigned FileIndex = 0;

  InlineReportCallSite(const InlineReportCallSite &) = delete;
  InlineReportCallSite &operator=(const InlineReportCallSite &) = delete;

  /// The call the site stands for; none once inlined, deleted or vanished.
  CallBase *getCall() const { return Call; }

  void print(const InlineReport &Report, raw_ostream &OS, unsigned Indent, uint32_t Level) const;

private:
  friend class InlineReport;
  friend class InlineReportSiteList;
  explicit InlineReportCallSite(InlineReport &Report) : Watch(Report, *this) {}

  InlineReportCallSite *Next = nullptr;
  CallBase *Call = nullptr;
  /// Watches Call while there is one.
  InlineReportCallSiteWatch Watch;
};

/// One function of the report.
struct InlineReportFunction {
  bool Dead = false;
  bool Current = false;
  bool Declaration = false;
  char LinkageChar = ' ';
  char LanguageChar = ' ';
  std::string Name;
  bool Suppress = false;
  bool Compact = false;
  bool Printed = false;
  InlineReportSiteList CallSites;
  unsigned InlineCount = 0;
  MapVector<InlineReportFunction *, unsigned> SummaryCounts;
  MapVector<InlineReportFunction *, unsigned> CompactCounts;

  void compact();
  void print(const InlineReport &Report, raw_ostream &OS, uint32_t Level) const;
};

class InlineReport {
public:
  InlineReport(uint32_t Level, bool FromOptReport);
  ~InlineReport();
  InlineReport(const InlineReport &) = delete;
  InlineReport &operator=(const InlineReport &) = delete;

  uint32_t getLevel() const { return Level; }
  bool isFromOptReport() const { return FromOptReport; }
  /// The object form is on: a level without the metadata form.
  bool isActive() const;
  bool shouldSkipCallBase(const CallBase *CB) const { return llvm::shouldSkipCallBase(CB, Level); }

  InlineReportFunction *addFunction(Function *F);
  InlineReportFunction *getOrAddFunction(Function *F);
  InlineReportFunction *initFunction(Function *F);
  /// Every call of F gets a node; true when a node was added.
  bool makeCurrent(Function *F);
  void removeFunctionReference(Function *F, bool FromCallback);

  InlineReportCallSite *addCallSite(CallBase *CB, bool AddToCaller);
  InlineReportCallSite *getCallSite(CallBase *CB) const;
  InlineReportCallSite *getOrAddCallSite(CallBase *CB);
  void setReasonIsInlined(CallBase *CB, InlineReportTypes::InlineReason Reason);
  void setReasonIsInlined(CallBase *CB, InlineReportTypes::InlineReason Reason,
                          const InlineCost &IC);
  void setReasonNotInlined(CallBase *CB, InlineReportTypes::InlineReason Reason);
  void setReasonNotInlined(CallBase *CB, InlineReportTypes::InlineReason Reason,
                           const InlineCost &IC,
                           std::optional<std::pair<int, int>> EarlyExit = std::nullopt);
  void removeCallBaseReference(CallBase *CB, InlineReportTypes::InlineReason Reason,
                               bool FromCallback);
  void replaceCallBaseWithCallBase(CallBase *Old, CallBase *New, bool UpdateReason);

  /// An inliner run over the functions `SCC` starts: each gets its calls.
  void beginSCC(ArrayRef<Function *> SCC);
  /// An inliner run ends: functions may get new calls before the next.
  void endSCC();

  /// Around one inlining: the call, then each copied call with its copy,
  /// then whether it was inlined.
  void beginUpdate(CallBase *CB);
  void addActiveCallSitePair(CallBase *Old, CallBase *New);
  void inlineCallSite();
  void endUpdate();

  /// The whole report, on `OS`.
  void print(raw_ostream &OS);
  /// F's report alone; F is left out of the whole report afterwards.
  void printFunction(Function *F, raw_ostream &OS, uint32_t PrintLevel);

  /// The file text of index `I` (1-based).
  StringRef fileText(unsigned I) const;

private:
  class Callback;
  friend class InlineReportCallSite;
  friend class InlineReportCallSiteWatch;
  void addCallback(Function *F);
  void removeCallback(Function *F);
  /// Site S stands for CB from now on (none: for no call), watched for
  /// deletion while it does.
  void setCall(InlineReportCallSite &S, CallBase *CB);
  /// CB, which S stood for, is being deleted.
  void callDeleted(InlineReportCallSite &S, CallBase *CB);
  InlineReportCallSite *newSite();
  unsigned fileIndexFor(const CallBase *CB);
  InlineReportTypes::InlineReason initReason(const Function *Callee) const;
  InlineReportCallSite *copyBase(const InlineReportCallSite &S, InlineReportFunction *Callee);
  InlineReportCallSite *cloneBase(const InlineReportCallSite &S,
                                  const MapVector<CallBase *, CallBase *> &Map);
  void cloneChildren(const InlineReportSiteList &Sites, InlineReportCallSite &Parent,
                     const MapVector<CallBase *, CallBase *> &Map);
  void cloneChildrenCompact(InlineReportFunction &CallerNode, InlineReportFunction &CalleeNode,
                            InlineReportCallSite &Current,
                            const MapVector<CallBase *, CallBase *> &Map);
  void enter(InlineReportCallSite &Node, CallBase *CB);
  InlineReportFunction *findFunction(const Function *F) const;
  void markCurrent(InlineReportFunction &Node);
  bool hasSuppressMark(const Value &V);
  void printDead(raw_ostream &OS, const InlineReportFunction &F) const;
  /// Drops every handle the report holds on values, and the sites with
  /// them: the report's last step.
  void detachAll();

  const uint32_t Level;
  const bool FromOptReport;

  CallBase *CurrentCall = nullptr;
  Function *CurrentCaller = nullptr;
  Function *CurrentCallee = nullptr;
  InlineReportCallSite *CurrentNode = nullptr;
  SmallVector<CallBase *, 16> OldCalls;
  SmallVector<CallBase *, 16> NewCalls;
  /// Each copied call by the call it copies, for the inlining at hand.
  MapVector<CallBase *, CallBase *> CopyMap;

  StringMap<unsigned> FileIndices;
  std::vector<std::string> FileTexts;
  /// File index by module and debug scope: the text depends on nothing else.
  DenseMap<std::pair<const Module *, const DIScope *>, unsigned> FileIndexOfScope;
  /// The last key looked up there: the calls of a function mostly share it.
  std::pair<const Module *, const DIScope *> LastFileKey{nullptr, nullptr};
  unsigned LastFileIndex = 0;

  /// The call sites, all of them, for the report's whole life.
  SpecificBumpPtrAllocator<InlineReportCallSite> Sites;
  /// The functions in the order they joined the report; a function that
  /// died leaves an empty slot, so that removal does not move the others.
  std::vector<std::pair<Function *, std::unique_ptr<InlineReportFunction>>> Functions;
  DenseMap<Function *, unsigned> FunctionSlots;
  /// The nodes made current since the last end of an inliner run.
  SmallVector<InlineReportFunction *, 16> CurrentNodes;
  DenseMap<CallBase *, InlineReportCallSite *> CallSites;
  std::map<std::string, std::unique_ptr<InlineReportFunction>> Dead;
  /// Nodes of dead functions whose name was already in the dead set: call
  /// sites may still point at them.
  std::vector<std::unique_ptr<InlineReportFunction>> Unlisted;
  /// Handles on functions, one each.
  DenseMap<Function *, std::unique_ptr<Callback>> Callbacks;
  /// "InlRpt.Suppress" as a kind of the context the report last looked it
  /// up in.
  const LLVMContext *SuppressKindContext = nullptr;
  unsigned SuppressKind = 0;
};

/// Collects a report's many short writes in a buffer and passes them on in
/// large pieces: the report streams are often unbuffered.
class BufferedReportStream final : public raw_ostream {
public:
  explicit BufferedReportStream(raw_ostream &Out);
  ~BufferedReportStream() override;

private:
  void write_impl(const char *Ptr, size_t Size) override;
  uint64_t current_pos() const override { return Written; }

  raw_ostream &Out;
  uint64_t Written = 0;
  char Buffer[4096];
};

/// The calling thread's report while the object form is on; null otherwise
/// (nothing is made then).
InlineReport *getInlineReport();
/// The calling thread's report, printed whole when on, then reset.
void printAndResetInlineReport(raw_ostream &OS);
/// Forgets the calling thread's report; the level is read again on next use.
void resetInlineReport();

/// Makes every call of each function known to the report.
class InlineReportMakeCurrentPass : public PassInfoMixin<InlineReportMakeCurrentPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_REPORT_INLINEREPORT_H
