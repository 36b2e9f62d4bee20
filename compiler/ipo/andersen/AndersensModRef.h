//===- AndersensModRef.h - Per-function global mod/ref sets -----*- C++ -*-===//
//
// After solving, every defined function gets the set of global values it
// may read or write, directly or through the functions it calls, read off
// the points-to sets of the pointers it dereferences and merged bottom-up
// over the call graph. A call is then answered from its callee's set, or,
// for a library function, from a model of what the function touches.
//
// Every doubt answers ModRef: a callee without a record or with an "all"
// record, an unmodelled library function, a location that is not a global
// value, a callee (or a function it calls) changed since solving.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANDERSEN_ANDERSENSMODREF_H
#define ZEMYX_IPO_ANDERSEN_ANDERSENSMODREF_H

#include "AndersensAA.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Support/ModRef.h"

#include <deque>

namespace llvm {

class Module;

/// Global values and what a function may do to each, in insertion order.
/// An entry never holds NoModRef once `removeNoMod` ran.
class ModRefMap {
public:
  /// Ors `Info` into V's entry (made if absent); whether the entry changed.
  bool addModRef(Value *V, ModRefInfo Info);
  /// Rebuilds the map without its NoModRef entries, keeping the order.
  void removeNoMod();
  /// Keeps only `Mask` of every entry (entries may become NoModRef).
  void restrictAll(ModRefInfo Mask);
  void erase(Value *V) { Map.remove_if([V](const auto &E) { return E.first == V; }); }
  void clear() { Map.clear(); }

  std::optional<ModRefInfo> lookup(const Value *V) const;
  bool empty() const { return Map.empty(); }
  size_t size() const { return Map.size(); }
  auto begin() const { return Map.begin(); }
  auto end() const { return Map.end(); }
  auto begin() { return Map.begin(); }
  auto end() { return Map.end(); }

private:
  MapVector<Value *, ModRefInfo> Map;
};

/// What one defined function may touch.
struct FunctionRecord {
  enum FlagBits : unsigned {
    ReadsListed = 1,
    WritesListed = 2,
    ReadsNonLocal = 4,
    WritesNonLocal = 8,
    ReadsAll = 16,
    WritesAll = 32,
  };

  Function *Func = nullptr;
  unsigned Flags = 0;
  ModRefMap Locations;
  /// The functions with records whose sets were merged into this one: a
  /// change to any of them since solving makes this record untrustworthy.
  SmallVector<Function *, 4> MergedFrom;
  /// Stale-set size at the last currency check, and its outcome.
  size_t CheckedAtStaleCount = ~size_t(0);
  bool Current = true;

  bool has(unsigned Bits) const { return (Flags & Bits) == Bits; }
  bool hasAny(unsigned Bits) const { return Flags & Bits; }
  /// Both "all" bits; the listed locations are then meaningless.
  void setAll() {
    Flags = (Flags | ReadsAll | WritesAll) & ~(ReadsNonLocal | WritesNonLocal);
    Locations.clear();
  }
};

/// The component behind `AndersensAAResult::ZemyxModRef`.
class ZemyxModRefImpl {
public:
  using TargetLibraryInfoGetter = AndersensAAResult::TargetLibraryInfoGetter;

  ZemyxModRefImpl(AndersensAAResult &Result, TargetLibraryInfoGetter GetTLI)
      : Result(&Result), GetTLI(std::move(GetTLI)) {}
  ZemyxModRefImpl(const ZemyxModRefImpl &) = delete;
  ZemyxModRefImpl &operator=(const ZemyxModRefImpl &) = delete;

  void setDataLayout(const DataLayout &Layout) { DL = &Layout; }
  void setResult(AndersensAAResult &R) { Result = &R; }

  void collectFunction(Function *F);
  void propagate(Module &M);
  void registerHandlers();

  ModRefInfo getModRefInfo(const CallBase *CB, const MemoryLocation &Loc, AAQueryInfo &AAQI);
  const FunctionRecord *getFunctionInfo(const Function *F) const;
  bool isDefinedLibFunction(const Function *F) const { return DefinedLibFuncs.contains(F); }

  void valueDeleted(Value *V);

  /// Watches one value; deleting it calls `valueDeleted`.
  class DeletionCallbackHandle final : public CallbackVH {
  public:
    DeletionCallbackHandle(Value *V, ZemyxModRefImpl &Owner) : CallbackVH(V), Owner(&Owner) {}

  private:
    void deleted() override;
    ZemyxModRefImpl *Owner;
  };

private:
  bool isDefinedLibFunc(Function *F, const TargetLibraryInfo &TLI);
  bool isResolvable(Function *F) const;
  void collectInstruction(Instruction &I, ModRefMap &Direct);
  void collectValue(Value *V, ModRefInfo Info, ModRefMap &Direct);
  void expandModRefSets(FunctionRecord &R, ModRefMap &Direct);
  bool mergeModRefSets(FunctionRecord &R, const FunctionRecord &C);
  void applyNonLocalLocClosure(FunctionRecord &R);
  ModRefInfo getLibFuncModRefInfo(LibFunc LF, const CallBase *CB, const Function &Callee,
                                  const MemoryLocation &Loc, AAQueryInfo &AAQI);
  unsigned findFormatCheckReadOnlyStart(const CallBase *CB, LibFunc LF) const;
  /// Whether G may be reached by code outside the module.
  bool isVisibleOutside(const GlobalValue *G) const;
  /// Whether R and every record merged into it describe functions no pass
  /// has changed since solving.
  bool isCurrent(FunctionRecord &R);

  AndersensAAResult *Result;
  TargetLibraryInfoGetter GetTLI;
  const DataLayout *DL = nullptr;
  MapVector<Function *, FunctionRecord> FunctionRecords;
  SmallPtrSet<const Function *, 16> DefinedLibFuncs;
  std::deque<DeletionCallbackHandle> DeletionHandles;
};

/// Owns the component for one analysis result.
class AndersensAAResult::ZemyxModRef {
public:
  ZemyxModRef(AndersensAAResult *Result, TargetLibraryInfoGetter GetTLI)
      : Impl(std::make_unique<ZemyxModRefImpl>(*Result, std::move(GetTLI))) {}
  ZemyxModRefImpl &impl() { return *Impl; }
  const ZemyxModRefImpl &impl() const { return *Impl; }

private:
  std::unique_ptr<ZemyxModRefImpl> Impl;
};

namespace andersens {

/// The attribute bits of the library model for `LF`, 0 for an unmodelled
/// function. Built once per process from the first caller's `TLI`.
unsigned getLibFuncModelAttrs(LibFunc LF, const TargetLibraryInfo &TLI);

/// A call of the runtime's stream accessor asking for standard output.
bool isMSVCStdoutCall(const Value *V);

/// Whether a format string holds a conversion that writes through its
/// argument (`%n` with any flags, width, precision or length).
bool formatMayWrite(StringRef Format);

} // namespace andersens

} // namespace llvm

#endif // ZEMYX_IPO_ANDERSEN_ANDERSENSMODREF_H
