//===- Zemyx_StdContainerOpt.h - Alias cliques of container pointers -*- C++ -*-===//
//
// The front end passes every load of a standard container's data pointer
// (of an iterator's pointer) through llvm.zemyx.std.container.ptr
// (llvm.zemyx.std.container.ptr.iter). StdContainerOptPass
// ("std-container-opt") removes the markers and numbers alias cliques of the
// marked loads, by kind: each marked load, and each access made through its
// value, carries "std.container.ptr" ("std.container.ptr.iter"), the tuple
// of its clique numbers. Accesses whose tags share no number do not alias;
// the same facts go out as !alias.scope and !noalias (one domain per
// function and kind) so that LLVM's scoped alias analysis answers them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_STDCONTAINEROPT_H
#define ZEMYX_SCALAR_ZEMYX_STDCONTAINEROPT_H

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Support/Error.h"

#include <vector>

namespace llvm {

class AAResults;
class CallBase;
class DataLayout;
class Instruction;
class MDNode;
class PHINode;
class Value;

class StdContainerOptPass : public PassInfoMixin<StdContainerOptPass> {
public:
  /// Without `AddAliasMetadata` the pass only removes the markers (the
  /// pipelines where the clique analysis is off).
  explicit StdContainerOptPass(bool AddAliasMetadata = true)
      : AddAliasMetadata(AddAliasMetadata) {}

  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);

private:
  bool AddAliasMetadata;
};

/// The pipeline-text parameters of "std-container-opt": "markers-only"
/// removes the markers and writes no metadata.
Expected<bool> parseStdContainerOptOptions(StringRef Params);

namespace zemyx_std_container_opt {

/// The two kinds of marked loads.
enum class MarkerKind { ContainerPtr, IteratorPtr };

/// An n x n bit matrix of pairs (i, j), i < j, at bit i + n * j.
class BitMatrix {
public:
  explicit BitMatrix(unsigned N = 0) : N(N), Bits(N * N) {}
  bool test(unsigned I, unsigned J) const { return Bits.test(index(I, J)); }
  void set(unsigned I, unsigned J) { Bits.set(index(I, J)); }

private:
  unsigned index(unsigned I, unsigned J) const {
    return I < J ? I + N * J : J + N * I;
  }
  unsigned N;
  BitVector Bits;
};

class StdContainerOpt {
public:
  /// `GetAA` (which must outlive this object) gives the function's alias
  /// analysis; it is asked only when two loads of a kind are compared.
  StdContainerOpt(function_ref<AAResults &()> GetAA, const DataLayout &DL, bool AddAliasMetadata)
      : GetAA(GetAA), DL(DL), AddAliasMetadata(AddAliasMetadata) {}

  /// True when the function changed; `CFGChanged` when a refused
  /// malformed marker ended its block.
  bool run(Function &F, bool &CFGChanged);

  /// Handles one call of a marker: its load joins its kind's list, and the
  /// call's uses get its operand.
  bool visitIntrinsicInst(CallBase &Call);

private:
  void initAliasMatrix(std::vector<Instruction *> &List, MarkerKind Kind);
  void calculateClique(std::vector<Instruction *> &List, MarkerKind Kind);
  void formClique(BitVector &Clique, int M, int E, BitMatrix &Visited);
  void genMDForCliques(std::vector<BitVector> &Cliques, std::vector<Instruction *> &List,
                       MarkerKind Kind);
  void propMD(std::vector<Instruction *> &List, MarkerKind Kind);
  /// The PHIs reached from the values of `List` that also merge in a value
  /// not derived from any of them, into MixedPHIs.
  void findMixedPHIs(ArrayRef<Instruction *> List);
  void propMDForInsn(Value *V, MarkerKind Kind, MDNode *Node, SmallPtrSetImpl<PHINode *> &Visited);
  void propagateMDForMoreInstructions(Function &F);
  /// The !alias.scope and !noalias form of the cliques of `Kind`.
  void emitScopes(Function &F, MarkerKind Kind);

  /// The clique numbers an instruction carries, split by where they came
  /// from: its own marker, or the marked values its address derives from.
  struct Numbers {
    SmallVector<unsigned, 2> Own;
    SmallVector<unsigned, 2> Derived;
  };
  /// Adds `Add` to `I`'s numbers of `Kind` and writes its tag.
  void tag(Instruction *I, MarkerKind Kind, const Numbers &Add);
  static SmallVector<unsigned, 2> numbersOf(MDNode *Node);

  function_ref<AAResults &()> GetAA;
  const DataLayout &DL;
  const bool AddAliasMetadata;
  std::vector<Instruction *> IteratorLoads;
  std::vector<Instruction *> ContainerLoads;
  BitMatrix AliasMatrix;
  /// Clique numbers handed out per kind.
  unsigned NumberCount[2] = {};
  MapVector<Instruction *, Numbers> Tagged[2];
  /// PHIs the tags do not pass: what they give may be another pointer.
  SmallPtrSet<const PHINode *, 8> MixedPHIs;
};

} // namespace zemyx_std_container_opt
} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_STDCONTAINEROPT_H
