//===- CGVisitor.h - Lowering of HIR regions back to IR ---------*- C++ -*-===//
//
// Turns the node tree of one HLRegion back into LLVM IR. Every HIR temp and
// loop IV lives in a stack slot of the function's entry block, loaded and
// stored around each use; the new code is placed in fresh blocks in front of
// the region's old code, which stays in the function, unreachable, and the
// phis of the blocks after the region learn the new edges. The new code
// keeps the source locations of the HIR constructs it comes from, and a
// temp's slot is declared to hold the source variables the temp held.
//
// A region holding a construct the lowering does not handle yet is left
// untouched: `lower` then says no, and every block, slot and instruction it
// made for the region is gone again. Calls are made again with their
// callee (a pointer too), their variable arguments, calling convention,
// tail-call kind, attributes and metadata, and the inline reports follow
// them; volatile and atomic accesses keep their kind.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_CODEGEN_CGVISITOR_H
#define ZEMYX_LOOPOPT_CODEGEN_CGVISITOR_H

#include <memory>

namespace llvm {

class Function;
class Instruction;

namespace loopopt {

class HIRFramework;
class HLRegion;
class ScopeDbgLoc;

class CGVisitor {
public:
  /// With `ForceBasePtrSplat`, a reference with a vector index starts its
  /// address from its base pointer splat to the reference's lanes; with
  /// `PreserveRegionOptReport`, a lowered region's report stays a level of
  /// its own in the report tree.
  CGVisitor(Function &F, HIRFramework &HIR, bool ForceBasePtrSplat = false,
            bool PreserveRegionOptReport = false);
  ~CGVisitor();
  CGVisitor(const CGVisitor &) = delete;
  CGVisitor &operator=(const CGVisitor &) = delete;

  /// Lowers `Region`; false (and the function as it was) when the region
  /// holds something the lowering cannot handle.
  bool lower(HLRegion *Region);
  /// After `lower` said no: the instruction of a kind that has no lowering
  /// that it met, if that was the reason.
  const Instruction *getUnloweredInstruction() const;

private:
  friend class ScopeDbgLoc;
  struct Impl;
  std::unique_ptr<Impl> P;
};

} // namespace loopopt
} // namespace llvm

#endif
