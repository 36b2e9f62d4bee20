//===- InlineReportBuilder.h - Keeps the metadata report current -*- C++ -*-===//
//
// One builder per thread keeps the metadata form of the inline report
// (MDInliningReport.h) current while passes add, change and delete calls
// and functions. It holds the function index table of the module being
// compiled and watches reported values through callbacks.
//
// The builder serves one module at a time: at the end of each module's
// pipeline the thread's builder is reset, which detaches every callback, so
// that a module freed later, on any thread, fires nothing into it; the level
// is read again when the next module asks for the builder.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_REPORT_INLINEREPORTBUILDER_H
#define ZEMYX_IPO_INLINE_REPORT_INLINEREPORTBUILDER_H

#include "InlineReportTypes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace llvm {

class BasicBlock;
class CallBase;
class Function;
class InlineCost;
class LLVMContext;
class MDNode;
class MDTuple;
class Metadata;
class Module;
class Use;

class InlineReportBuilder {
public:
  InlineReportBuilder(uint32_t Level, bool OptReportIPO);
  virtual ~InlineReportBuilder();
  InlineReportBuilder(const InlineReportBuilder &) = delete;
  InlineReportBuilder &operator=(const InlineReportBuilder &) = delete;

  uint32_t getLevel() const { return Level; }
  unsigned getOptReportIPO() const { return OptReportIPO; }
  /// The metadata form is on.
  bool isMDIREnabled() const { return (Level & InlineReportTypes::MetadataForm) != 0; }
  bool shouldSkipCallBase(const CallBase *CB) const { return llvm::shouldSkipCallBase(CB, Level); }

  /// Reports for a function or a call a pass created.
  void addFunction(Function *F);
  void addCallSite(CallBase *CB);

  /// The function index table.
  void initFunctionTemps(Function *F, Module *M = nullptr);
  void initFunctionTempsAtIndex(Function *F, unsigned Index);
  void ensureModuleTableIsInitialized(Module *M);
  unsigned getFunctionIndex(Function *F);
  unsigned getFunctionIndexByName(Module *M, StringRef Name);
  unsigned searchForFunctionName(Module *M, StringRef Name);
  bool hasFunctionMetadata(const Function *F, const Function *G) const;
  void deleteAllFunctionTemps();

  /// Watching values for deletion.
  void addCallback(Value *V);
  void removeCallback(Value *V);
  bool isWatched(const Value *V) const { return Callbacks.count(V) != 0; }
  /// Drops every callback.
  void detachAll();

  /// Deletions: a pass about to erase a call or a function, or a callback.
  void removeCallBaseReference(CallBase *CB, InlineReportTypes::InlineReason Reason,
                               bool FromCallback = false);
  void removeCallBasesInBasicBlocks(const SmallSetVector<BasicBlock *, 8> &Blocks);
  void removeFunctionReference(Function *F, bool FromCallback = false);

  /// The call being inlined, and the pairs of calls copied by inlining.
  CallBase *getActiveCallBase() const { return ActiveCallBase; }
  void setActiveCallBase(CallBase *CB) { ActiveCallBase = CB; }
  SmallVectorImpl<CallBase *> &getActiveSourceCalls() { return ActiveSourceCalls; }
  SmallVectorImpl<CallBase *> &getActiveInlinedCalls() { return ActiveInlinedCalls; }

  /// One inlining step. The bookkeeping (beginUpdate, the pairs, endUpdate)
  /// runs at every level; the report changes only in the metadata form.
  void beginSCC(ArrayRef<Function *> SCC);
  void beginFunction(Function *F);
  void beginUpdate(CallBase *CB);
  void addActiveCallSitePair(CallBase *Source, CallBase *Clone);
  void updateActiveCallSiteTarget(CallBase *Old, CallBase *New);
  /// The call being inlined is marked inlined and gets a copy of the
  /// callee's call sites, attached to the copied calls.
  void inlineCallSite();
  void endUpdate();
  /// F was deleted as dead by an inliner.
  void setDead(Function *F);

  /// The compact form.
  bool shouldCompactCallBase(Function *Caller, Function *Callee, bool Force);
  void compact(Function *F);
  bool getIsCompact(Function *F) const;
  bool getIsSummarized(Function *F);
  void setIsCompact(Function *F, bool Value);
  void addCompactInlinedCallBase(unsigned Index, unsigned CalleeIndex, unsigned Count);
  void addForCompactInlinedCallBase(unsigned Index, unsigned CalleeIndex, unsigned Count);
  unsigned getInlineCount(unsigned Index) const;

  /// IR changes other passes announce.
  void replaceCallBaseWithCallBase(CallBase *Old, CallBase *New, bool UpdateReason = false);
  void cloneCallBaseToCallBase(CallBase *Old, CallBase *New);
  void copyAndUpdateIRBuilder(CallBase *Old, CallBase *New);
  void setCalledFunction(CallBase *CB, Function *F);
  void setBrokerTarget(CallBase *CB, Function *F);
  void addIndirectCallBaseTarget(InlineReportTypes::InlICSType Method, CallBase *CB,
                                 CallBase *NewCB);
  void replaceFunctionWithFunction(Function *Old, Function *New);
  void cloneFunction(Function *Old, Function *New, ValueToValueMapTy &VMap);
  void doOutlining(Function *F, Function *Outlined, CallBase *CB);
  void replaceAllUsesWith(Function *Old, Function *New);
  void replaceUsesWithIf(Function *Old, Function *New,
                         function_ref<bool(Use &)> ShouldReplace);
  void updateName(Function *F);
  /// Calls that share one call-site report (passes that duplicate calls copy
  /// the attachment): every call after the first gets a copy of its own, as
  /// cloneCallBaseToCallBase would give it. Over F, or the whole module.
  void splitSharedCallSiteReports(Function &F);
  void splitSharedCallSiteReports(Module &M);

  /// A deep copy of report metadata: tuples keep their storage kind, strings
  /// are shared, anything else becomes null (so does a cycle).
  static Metadata *copyMD(LLVMContext &C, Metadata *MD);

  Module *getModule() const { return M; }

private:
  class InliningReportCallback;

  MDTuple *cloneInliningReport(Function *Callee, const MapVector<CallBase *, CallBase *> &VMap);
  MDTuple *cloneInliningReportCompact(Function *Caller, Function *Callee,
                                      const MapVector<CallBase *, CallBase *> &VMap);
  MDTuple *cloneCompactCS(LLVMContext &C, const MapVector<CallBase *, CallBase *> &VMap);
  void dumpFunctionNameIndexMap(Function *F);
  void compactChildren(unsigned Index, MDTuple *Report, SmallPtrSetImpl<const MDNode *> &Seen);
  void inheritCompactCallBases(Function *Caller, Function *Callee);
  void splitSharedCallSiteReports(Function &F, DenseMap<const MDNode *, CallBase *> &Owners);

  SmallVector<CallBase *, 20> ActiveSourceCalls;
  SmallVector<CallBase *, 20> ActiveInlinedCalls;
  MapVector<Function *, unsigned> FunctionIndexMap;
  std::map<std::string, unsigned> FunctionNameIndexMap;
  MapVector<unsigned, std::unique_ptr<MapVector<unsigned, unsigned>>> ForCompactInlinedCallBases;
  MapVector<unsigned, std::unique_ptr<MapVector<unsigned, unsigned>>> CompactInlinedCallBases;
  MapVector<unsigned, unsigned> InlineCounts;
  const uint32_t Level;
  const unsigned OptReportIPO;
  bool ModuleTableInitialized = false;
  CallBase *ActiveCallBase = nullptr;
  MDTuple *ActiveCallSiteMD = nullptr;
  Function *ActiveCaller = nullptr;
  Function *ActiveCallee = nullptr;
  Module *M = nullptr;
  SmallDenseMap<Value *, std::unique_ptr<InliningReportCallback>, 16> Callbacks;
};

/// The calling thread's builder, made on first use with the current level.
InlineReportBuilder *getMDInlineReport();
/// Forgets the calling thread's builder (detaching its callbacks); the level
/// is read again on next use.
void resetMDInlineReport();

/// Recording decisions. Each does nothing when CB carries no call-site
/// report. Reason 75 never replaces a reason against inlining.
void setMDReasonIsInlined(CallBase *CB, InlineReportTypes::InlineReason Reason);
void setMDReasonNotInlined(CallBase *CB, InlineReportTypes::InlineReason Reason);
/// With the cost analysis's result: a cost-benefit pair, otherwise cost and
/// threshold (not for the always-inline cost).
void setMDReasonIsInlined(CallBase *CB, InlineReportTypes::InlineReason Reason,
                          const InlineCost &IC);
/// With the cost analysis's result: a cost-benefit pair, otherwise cost,
/// threshold and the early-exit pair (not for the never-inline cost).
void setMDReasonNotInlined(CallBase *CB, InlineReportTypes::InlineReason Reason,
                           const InlineCost &IC,
                           std::optional<std::pair<int, int>> EarlyExit = std::nullopt);

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_REPORT_INLINEREPORTBUILDER_H
