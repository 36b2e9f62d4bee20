//===- OVLSConverter.h - Sequences of wide accesses as LLVM IR --*- C++ -*-===//

#ifndef ZEMYX_VPO_OPTVLS_OVLSCONVERTER_H
#define ZEMYX_VPO_OPTVLS_OVLSCONVERTER_H

#include "OptVLS.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/Support/Alignment.h"

namespace llvm {
class ShuffleVectorInst;
class Value;
} // namespace llvm

namespace OptVLS {

class OVLSConverter {
public:
  /// Writes `Insts` at the builder's insertion point and returns the value
  /// made for each instruction, by instruction id. `BasePtr` is the first
  /// member's address in the first lane (a pointer, or a vector of pointers
  /// whose first lane is used); `ElemTy` the scalar element type of the wide
  /// accesses. For store sequences `Shuffle` is the interleaving shuffle
  /// whose two operands, concatenated, hold the members' values one member
  /// after another. Without `Alignment` the wide accesses are aligned as one
  /// element of `ElemTy`.
  static llvm::DenseMap<uint64_t, llvm::Value *>
  genLLVMIR(llvm::IRBuilder<> &Builder, const OVLSVector<OVLSInstruction *> &Insts,
            llvm::ShuffleVectorInst *Shuffle, llvm::Value *BasePtr, llvm::Type *ElemTy,
            llvm::MaybeAlign Alignment);
};

} // namespace OptVLS

#endif // ZEMYX_VPO_OPTVLS_OVLSCONVERTER_H
