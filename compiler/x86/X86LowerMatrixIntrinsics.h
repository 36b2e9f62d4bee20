//===- X86LowerMatrixIntrinsics.h - Matrix intrinsics to AMX tiles -*- C++ -*-===//
//
// Joint-matrix kernels reach code generation holding calls of the
// "llvm.experimental.matrix." intrinsics, whose operands give the shape as
// constants and the role and layout as metadata strings. LLVM 22 has no
// such intrinsics, so they are matched by name. Each call is rewritten in
// place into LLVM's shape-explicit AMX tile intrinsics (the ".internal"
// forms), converting between the function's vector values and tiles with
// llvm.x86.cast.vector.to.tile and llvm.x86.cast.tile.to.vector; LLVM's AMX
// passes, which follow, take them from there. What cannot be lowered fails
// the build with an error naming the call and its function.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86LOWERMATRIXINTRINSICS_H
#define ZEMYX_X86_X86LOWERMATRIXINTRINSICS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class AllocaInst;
class BasicBlock;
class FunctionPass;
class IntrinsicInst;
class Metadata;
class PassRegistry;
class TargetMachine;
class Type;

/// Role and layout classification; each takes (use, memory layout, matrix
/// layout) as metadata strings, the matrix layout possibly null.
bool isMatBPacked(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout);
bool isMatBRowmajor(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout);
bool isMatARowmajor(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout);
bool isMatCRowmajor(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout);

class X86LowerMatrixIntrinsicsImpl {
public:
  /// Rewrites the matrix calls of the blocks reachable from the entry; true
  /// when it rewrote any.
  bool runImpl(Function &F);
  /// Dispatches one call; true when it was rewritten.
  bool ProcessMatrixIntrinsics(IntrinsicInst *II);

  bool ProcessMatrixLoad(IntrinsicInst *II);
  bool ProcessMatrixLoadPair(IntrinsicInst *II);
  bool ProcessMatrixStore(IntrinsicInst *II);
  bool ProcessMatrixFill(IntrinsicInst *II);
  bool ProcessMatrixMad(IntrinsicInst *II);
  bool ProcessMatrixTranspose(IntrinsicInst *II);
  bool ProcessMatrixExtractRowSlice(IntrinsicInst *II);
  bool ProcessMatrixInsertRowSlice(IntrinsicInst *II);
  bool ProcessMatrixPrefetch(IntrinsicInst *II);

  /// A slot of `Ty` at the start of `Entry`, aligned as an AMX tile.
  static AllocaInst *createAllocaInstAtEntry(BasicBlock *Entry, Type *Ty);
};

class X86LowerMatrixIntrinsicsPass : public PassInfoMixin<X86LowerMatrixIntrinsicsPass> {
public:
  explicit X86LowerMatrixIntrinsicsPass(const TargetMachine *) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
  static bool isRequired() { return true; }
};

/// The legacy pass; the machine is not needed, as no subtarget of LLVM 22
/// has the one feature the rewrites would consult ("amx-transpose").
FunctionPass *createX86LowerMatrixIntrinsicsLegacyPass(const TargetMachine &TM);
void initializeX86LowerMatrixIntrinsicsLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86LOWERMATRIXINTRINSICS_H
