//===- DTransFieldModRefResult.h - May a call touch a field -----*- C++ -*-===//
//
// For the fields of structure types the field mod/ref analyzer has proved
// complete, which functions read or write the field and the memory it points
// to. A query unions these sets over every function a call can reach; a
// field the analyzer has not proved has no entry and answers ModRef.
//
// Function sets hold value handles, so a function deleted after the table
// was filled drops out of it instead of dangling; the holder itself is
// invalidated by any pass that does not preserve it, since a transformed
// module may reach accessors the table does not list.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSFIELDMODREFRESULT_H
#define ZEMYX_DTRANS_DTRANSFIELDMODREFRESULT_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Support/ModRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace llvm {

class CallBase;
class Function;
class MemoryLocation;
class StructType;
class raw_ostream;

/// A small set of functions that forgets a function when it is deleted.
template <unsigned N> class FunctionHandleSet {
public:
  bool insert(Function *F);
  bool contains(const Function *F) const;
  /// The live functions, in insertion order.
  SmallVector<Function *, N> functions() const;

private:
  SmallVector<WeakVH, N> Handles;
};

struct FieldModRefCandidateInfo {
  FunctionHandleSet<2> Readers;
  FunctionHandleSet<2> Writers;
  FunctionHandleSet<2> ValueReaders;
  FunctionHandleSet<2> ValueWriters;
};

class FieldModRefResult {
public:
  using FieldKey = std::pair<StructType *, uint64_t>;

  FieldModRefResult();
  ~FieldModRefResult();
  /// A copy has the tables; it builds its own summary.
  FieldModRefResult(const FieldModRefResult &Other);
  FieldModRefResult &operator=(const FieldModRefResult &Other);
  FieldModRefResult(FieldModRefResult &&Other) noexcept;
  FieldModRefResult &operator=(FieldModRefResult &&Other) noexcept;

  /// What Call may do to the structure field Loc addresses.
  ModRefInfo getModRefInfo(const CallBase *Call, const MemoryLocation &Loc) const;

  bool isReader(StructType *ST, uint64_t Field, Function *F) const;
  bool isWriter(StructType *ST, uint64_t Field, Function *F) const;
  bool isValueReader(StructType *ST, uint64_t Field, Function *F) const;
  bool isValueWriter(StructType *ST, uint64_t Field, Function *F) const;

  /// Records that Receiver calls Passed through a function-pointer
  /// parameter it does not capture.
  void addFunctionParamBasedCallee(Function *Receiver, Function *Passed);

  /// OR into Acc what Call, or F, may do to field Field of ST; with
  /// WithValueAccess also to the memory the field points to.
  void unionModRefInfo(ModRefInfo &Acc, const CallBase *Call, StructType *ST, unsigned Field,
                       bool WithValueAccess, SmallPtrSetImpl<Function *> &Visited) const;
  void unionModRefInfo(ModRefInfo &Acc, Function *F, StructType *ST, unsigned Field,
                       bool WithValueAccess, SmallPtrSetImpl<Function *> &Visited) const;

  /// The entry of a field, created when absent (for the analyzer).
  FieldModRefCandidateInfo &getOrCreateEntry(StructType *ST, uint64_t Field) {
    dropSummary();
    return Candidates[{ST, Field}];
  }
  /// The entry of a field, or null; never creates one.
  FieldModRefCandidateInfo *findEntry(StructType *ST, uint64_t Field) {
    dropSummary();
    auto It = Candidates.find({ST, Field});
    return It == Candidates.end() ? nullptr : &It->second;
  }
  /// Calls Fn on every live function recorded for Receiver.
  template <typename FnT> void forEachParamCallee(const Function *Receiver, FnT Fn) const {
    if (const FunctionHandleSet<4> *Callees = getParamCallees(Receiver))
      for (Function *F : Callees->functions())
        Fn(F);
  }
  /// Empties both tables.
  void clear();

  void print(raw_ostream &OS) const;

private:
  /// What the functions each function reaches do to a field, from the
  /// call graph the query walk follows; built at the first query and
  /// dropped whenever the tables change, so that a query is a look-up.
  class ReachSummary;

  void dropSummary();
  /// The summary's answer, for the field of Slot, for a direct call or a
  /// call through a recorded parameter; none when a target is a function
  /// the summary has not met.
  std::optional<ModRefInfo> getModRefInfoFromSummary(const CallBase *Call, unsigned Slot) const;
  const FieldModRefCandidateInfo *getEntry(StructType *ST, uint64_t Field) const;
  /// The live parameter callees of Receiver; null when it has none.
  const FunctionHandleSet<4> *getParamCallees(const Function *Receiver) const;
  void unionParamCallees(ModRefInfo &Acc, const Function *Receiver, StructType *ST,
                         unsigned Field, bool WithValueAccess,
                         SmallPtrSetImpl<Function *> &Visited) const;
  /// Adds the functions Call names to Work, or sets Acc to ModRef when
  /// they cannot be named.
  void addCallTargets(ModRefInfo &Acc, const CallBase *Call, SmallVectorImpl<Function *> &Work) const;
  /// ORs in what the functions in Work, and everything they reach, do.
  void unionReachable(ModRefInfo &Acc, SmallVectorImpl<Function *> &Work, StructType *ST,
                      unsigned Field, bool WithValueAccess,
                      SmallPtrSetImpl<Function *> &Visited) const;

  struct ParamCallees {
    /// The receiver itself: an entry whose receiver was deleted is stale,
    /// even if a new function takes its address.
    WeakVH Receiver;
    FunctionHandleSet<4> Callees;
  };

  DenseMap<FieldKey, FieldModRefCandidateInfo> Candidates;
  DenseMap<const Function *, ParamCallees> ParamBasedCallees;
  /// Filled by the const queries; the pass managers query one holder from
  /// one thread.
  mutable std::unique_ptr<ReachSummary> Summary;
};

/// Registered as "dtrans-module-fieldmodref-result": the holder the field
/// mod/ref analyzer fills, empty until it runs.
class DTransFieldModRefResult : public AnalysisInfoMixin<DTransFieldModRefResult> {
  friend AnalysisInfoMixin<DTransFieldModRefResult>;
  static AnalysisKey Key;

public:
  using Result = FieldModRefResult;
  Result run(Module &M, ModuleAnalysisManager &);
};

} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSFIELDMODREFRESULT_H
