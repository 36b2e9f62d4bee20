//===- DTransTypeUtils.cpp - Queries on DTrans types ----------------------===//

#include "DTransTypeUtils.h"

#include "DTransTypes.h"
#include "DTransUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"

using namespace llvm;
using namespace llvm::dtransOP;

bool dtransOP::hasPointerType(DTransType *Ty) {
  while (Ty && isa<DTransSequentialType>(Ty))
    Ty = cast<DTransSequentialType>(Ty)->getElementType();
  if (!Ty)
    return false;
  if (Ty->isPointerTy())
    return true;
  if (auto *Struct = dyn_cast<DTransStructType>(Ty)) {
    if (!Struct->isLiteralStruct())
      return false;
    for (unsigned I = 0, E = Struct->getNumFields(); I != E; ++I)
      if (hasPointerType(Struct->getField(I).getType()))
        return true;
    return false;
  }
  if (auto *Function = dyn_cast<DTransFunctionType>(Ty)) {
    if (hasPointerType(Function->getReturnType()))
      return true;
    return any_of(Function->args(), [](DTransType *Arg) { return hasPointerType(Arg); });
  }
  return false;
}

bool dtransOP::analyzePartialStructUse(const DataLayout &DL, DTransStructType *S,
                                       uint64_t First, uint64_t PrePad, const Value *Size,
                                       bool AllowNested, MemfuncRegionList &Regions) {
  uint64_t Bytes = 0;
  if (!S || !dtrans::isValueConstant(Size, &Bytes))
    return false;
  return analyzeStructFieldAccess(DL, S, First, PrePad, Bytes, AllowNested, Regions);
}

bool dtransOP::analyzeStructFieldAccess(const DataLayout &DL, DTransStructType *S,
                                        uint64_t First, uint64_t PrePad, uint64_t Size,
                                        bool AllowNested, MemfuncRegionList &Regions) {
  // A nested struct is walked in turn, not by recursion: the nesting may be
  // as deep as the module's types. Each level's record waits here until the
  // innermost one is made, and all are appended only when every level fits.
  MemfuncRegionList Levels;
  while (true) {
    auto *L = S ? dyn_cast_or_null<StructType>(S->getLLVMType()) : nullptr;
    if (!L || L->isOpaque() || !L->isSized() || First >= L->getNumElements() || Size == 0)
      return false;
    const StructLayout *Layout = DL.getStructLayout(L);
    const uint64_t StructSize = DL.getTypeAllocSize(L);
    const uint64_t FirstOffset = Layout->getElementOffset(First);
    if (Size > StructSize || PrePad > FirstOffset)
      return false;
    const uint64_t Start = FirstOffset - PrePad;
    const uint64_t LastByte = Start + Size - 1;
    const uint64_t End = Start + Size;
    // The last byte must lie inside the struct, at or after field First.
    if (LastByte >= StructSize || LastByte < FirstOffset)
      return false;
    const unsigned Last = Layout->getElementContainingOffset(LastByte);
    const uint64_t LastOffset = Layout->getElementOffset(Last);
    const uint64_t LastEnd = LastOffset + DL.getTypeStoreSize(L->getElementType(Last));
    if (First > Last)
      return false;
    dtrans::MemfuncRegion Region;
    Region.IsCompleteAggregate = First == 0 && Last + 1 == L->getNumElements();
    Region.PrePadBytes = static_cast<uint32_t>(PrePad);
    Region.FirstField = static_cast<uint32_t>(First);
    Region.LastField = Last;
    Region.PostPadBytes = static_cast<uint32_t>(End - LastEnd);
    Levels.emplace_back(S, Region);
    if (LastByte + 1 >= LastEnd)
      break;
    // The access ends inside field Last: it must be a struct whose fields
    // the rest covers from its start.
    if (!AllowNested)
      return false;
    S = dyn_cast_or_null<DTransStructType>(S->getFieldType(Last));
    First = 0;
    PrePad = 0;
    Size = End - LastOffset;
    AllowNested = true;
  }
  // The innermost record first, then each enclosing struct's.
  Regions.append(Levels.rbegin(), Levels.rend());
  return true;
}
