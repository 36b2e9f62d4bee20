//===- OVLSConverter.cpp - Sequences of wide accesses as LLVM IR ----------===//

#include "OVLSConverter.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/ADT/bit.h"

using namespace llvm;

namespace OptVLS {

namespace {

// Turns a sequence of wide loads, shuffles and stores into LLVM IR in one forward walk. Results
// are kept by instruction id, and later instructions fetch their operands from there, so an
// operand's instruction must come before its users. Memory addresses are computed from one base
// pointer, while address operands of shuffles or stores stand for slices of the interleaving
// shuffle's inputs. An instruction whose operands have no value is skipped and leaves no entry in
// the returned map.
struct WideAccess {
  Value *Address;
  Align Alignment;
};

WideAccess addressOf(IRBuilder<> &Builder, Value *BasePtr, VectorType *VecTy,
                     const OVLSAddress &Address, MaybeAlign Given, Type *ElemTy) {
  Value *Base = BasePtr;
  if (Base->getType()->isVectorTy())
    Base = Builder.CreateExtractElement(Base, Builder.getInt32(0));
  unsigned AddressSpace = Base->getType()->getPointerAddressSpace();
  Value *Cast = Builder.CreateBitCast(Base, PointerType::get(Builder.getContext(), AddressSpace));
  uint64_t VectorBytes = VecTy->getPrimitiveSizeInBits().getFixedValue() / 8;
  // The GEP steps in whole vectors, so the byte offset is divided by the vector size: offset 48
  // with 16-byte vectors gives index 3. Types whose primitive size reads as 0 take index 0 instead
  // of dividing by zero.
  int64_t Index = VectorBytes == 0 ? 0 : Address.getOffset() / int64_t(VectorBytes);
  Value *Pointer = Builder.CreateInBoundsGEP(VecTy, Cast, {Builder.getInt32(int32_t(Index))});
  Align Alignment;
  if (Given) {
    Alignment = *Given;
    // The given alignment describes the base, not the later accesses. With 64 given and 16-byte
    // vectors, the access at offset 16 is aligned to just 16, so the vector size caps it; Align
    // accepts powers of two alone.
    if (VectorBytes < Given->value())
      Alignment = VectorBytes == 0 ? Align(1) : Align(llvm::bit_floor(VectorBytes));
  } else {
    const DataLayout &Layout = Builder.GetInsertBlock()->getModule()->getDataLayout();
    Alignment = Layout.getABITypeAlign(ElemTy);
  }
  return {Pointer, Alignment};
}

} // namespace

DenseMap<uint64_t, Value *> OVLSConverter::genLLVMIR(IRBuilder<> &Builder,
                                                     const OVLSVector<OVLSInstruction *> &Insts,
                                                     ShuffleVectorInst *Shuffle, Value *BasePtr,
                                                     Type *ElemTy, MaybeAlign Alignment) {
  DenseMap<uint64_t, Value *> Values;
  DenseMap<const OVLSMemref *, Value *> MemberValues;
  auto VectorOf = [&](OVLSType Type) {
    return FixedVectorType::get(ElemTy, Type.getNumElements());
  };
  auto ValueOf = [&](const OVLSOperand &Operand) -> Value * {
    switch (Operand.getKind()) {
    case OVLSOperand::OK_Instruction:
      return Values.lookup(uint64_t(Operand.getId()));
    case OVLSOperand::OK_Address: {
      const OVLSMemref &Base = static_cast<const OVLSAddress &>(Operand).getBase();
      // A member feeds several shuffles, so its slice is built once and reused. Without an
      // interleaving shuffle the value stays null.
      Value *&Cached = MemberValues[&Base];
      if (!Cached && Shuffle) {
        OVLSType Type = Base.getType();
        // The offset counts members here, not memory: for 8 x i32, offset 8 gives 8 * (8 * 8 / 32)
        // = 16, so lanes 16 to 23 of the concatenated operands.
        int64_t Start = int64_t(Type.getNumElements()) *
                        (static_cast<const OVLSAddress &>(Operand).getOffset() * 8 /
                         int64_t(Type.getElementSize()));
        SmallVector<int, 16> Lanes;
        for (uint32_t Lane = 0; Lane < Type.getNumElements(); ++Lane)
          Lanes.push_back(int(Start + Lane));
        Cached = Builder.CreateShuffleVector(Shuffle->getOperand(0), Shuffle->getOperand(1),
                                             Lanes);
      }
      return Cached;
    }
    default:
      return nullptr;
    }
  };
  for (const OVLSInstruction *Inst : Insts) {
    switch (Inst->getOperationCode()) {
    case OVLSInstruction::OC_Load: {
      const auto &Load = static_cast<const OVLSLoad &>(*Inst);
      VectorType *VecTy = VectorOf(Load.getType());
      WideAccess Access =
          addressOf(Builder, BasePtr, VecTy, Load.getAddress(), Alignment, ElemTy);
      Values[Load.getInstructionId()] =
          Builder.CreateAlignedLoad(VecTy, Access.Address, Access.Alignment);
      break;
    }
    case OVLSInstruction::OC_Shuffle: {
      const auto &Shuf = static_cast<const OVLSShuffle &>(*Inst);
      Value *First = ValueOf(Shuf.getFirst());
      Value *Second = ValueOf(Shuf.getSecond());
      // A shufflevector needs two operands of one type, so a single missing operand becomes undef
      // of the other's type.
      if (!First && Second)
        First = UndefValue::get(Second->getType());
      if (!Second && First)
        Second = UndefValue::get(First->getType());
      if (!First)
        break;
      SmallVector<int, 16> Lanes;
      Shuf.getShuffleMask(Lanes);
      Values[Shuf.getInstructionId()] = Builder.CreateShuffleVector(First, Second, Lanes);
      break;
    }
    case OVLSInstruction::OC_Store: {
      const auto &Store = static_cast<const OVLSStore &>(*Inst);
      Value *Stored = ValueOf(Store.getValue());
      if (!Stored)
        break;
      VectorType *VecTy = VectorOf(Store.getType());
      WideAccess Access =
          addressOf(Builder, BasePtr, VecTy, Store.getAddress(), Alignment, ElemTy);
      Values[Store.getInstructionId()] =
          Builder.CreateAlignedStore(Stored, Access.Address, Access.Alignment, false);
      break;
    }
    }
  }
  return Values;
}

} // namespace OptVLS
