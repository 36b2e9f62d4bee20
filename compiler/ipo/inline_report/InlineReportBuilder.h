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
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/ValueHandle.h"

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
class MDNode;
class Module;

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

  Module *getModule() const { return M; }

private:
  class InliningReportCallback;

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
