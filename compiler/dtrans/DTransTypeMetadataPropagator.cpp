//===- DTransTypeMetadataPropagator.cpp - Metadata through rewrites -------===//

#include "DTransTypeMetadataPropagator.h"

#include "DTransMetadataNames.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransUtils.h"
#include "TypeMetadataReader.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

/// !{i8 0, i32 1}: a pointer to i8, the element of used lists.
MDNode *pointerToInt8Reference(LLVMContext &Ctx) {
  // The i8 constant only carries the type; the i32 is the number of pointer levels.
  Type *Int32 = Type::getInt32Ty(Ctx);
  return MDNode::get(Ctx, {ConstantAsMetadata::get(ConstantInt::get(Type::getInt8Ty(Ctx), 0)),
                           ConstantAsMetadata::get(ConstantInt::get(Int32, 1))});
}

MDNode *arrayReference(LLVMContext &Ctx, uint64_t N, Metadata *Element) {
  return MDNode::get(Ctx, {MDString::get(Ctx, "A"),
                           ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), N)),
                           Element});
}

// True for every non-literal struct, even one that has no name.
bool isNamedStruct(Type *Ty) {
  auto *Struct = dyn_cast<StructType>(Ty);
  return Struct && !Struct->isLiteral();
}

} // namespace

// A pure lookup: it finds nothing until updateDTransMetadata has filled the map, and null also
// means that the struct has no descriptor.
MDNode *DTransTypeMetadataPropagator::getDTransMDNode(StructType *Ty) const {
  auto It = Descriptors.find(Ty);
  return It == Descriptors.end() ? nullptr : It->second;
}

// The byte range is turned into a field range of the old slot's struct, and the references of
// those fields are taken from its descriptor. A new slot without pointers needs no metadata, and
// only an identified struct can have a descriptor to read from.
void DTransTypeMetadataPropagator::updateDTransMetadata(AllocaInst *NewAI, AllocaInst &OldAI,
                                                        uint64_t Offset, uint64_t Size) {
  if (!NewAI || !dtrans::hasPointerType(NewAI->getAllocatedType()) ||
      !isNamedStruct(OldAI.getAllocatedType()))
    return;
  Module &M = *OldAI.getModule();
  // The map is built once, for the module of the first slot that gets this far, and later calls
  // reuse it. One propagator therefore serves one module, and descriptors added afterwards are not
  // picked up.
  if (!MapBuilt) {
    MapBuilt = true;
    HasDTransTypes = TypeMetadataReader::mapStructsToMDNodes(M, Descriptors, false) != nullptr;
  }
  // Passed by address below, because the search may move into a nested struct; First and Last then
  // count that struct's fields, and Descriptor must be the matching one.
  MDNode *Descriptor = getDTransMDNode(cast<StructType>(OldAI.getAllocatedType()));
  unsigned First = 0;
  unsigned Last = 0;
  if (!Descriptor || !identifyFieldRange(M.getDataLayout(), OldAI.getAllocatedType(), &Descriptor,
                                         Offset, Size, First, Last))
    return;
  // Three operands come before the field references in a descriptor, so field 1 is operand 4. The
  // bound guards against a descriptor with fewer fields than the LLVM struct.
  if (Last - First == 1) {
    if (uint64_t(First) + 3 < Descriptor->getNumOperands())
      DTransTypeMetadataBuilder::addDTransMDNode(
          *NewAI, dyn_cast_or_null<MDNode>(Descriptor->getOperand(First + 3).get()));
    return;
  }
  // Several fields can only be described by a literal struct. The last operand read is Last + 2,
  // so fields [1, 3) use operands 4 and 5 and need at least 6 operands.
  auto *Slice = dyn_cast<StructType>(NewAI->getAllocatedType());
  if (!Slice || !Slice->isLiteral() || Descriptor->getNumOperands() < uint64_t(Last) + 3)
    return;
  SmallVector<Metadata *, 8> Refs;
  for (unsigned I = First; I != Last; ++I)
    Refs.push_back(Descriptor->getOperand(I + 3));
  DTransTypeMetadataBuilder::addDTransMDNode(
      *NewAI, DTransTypeMetadataBuilder::createLiteralStructMetadata(NewAI->getContext(), Refs));
}

// Each round either settles the range in the current struct or steps into one nested struct with
// the offset rebased. With %Outer = {i64, %Inner} and %Inner = {ptr, i64}, bytes [8, 16) fall in
// field 1 of %Outer and become bytes [0, 8) of %Inner, giving First = 0 and Last = 1. First and
// Last are written only on success, but *Descriptor may have changed, even to null, when the
// result is false.
bool DTransTypeMetadataPropagator::identifyFieldRange(const DataLayout &DL, Type *Ty,
                                                      MDNode **Descriptor, uint64_t Offset,
                                                      uint64_t Size, unsigned &First,
                                                      unsigned &Last) {
  while (true) {
    auto *Struct = dyn_cast<StructType>(Ty);
    if (!*Descriptor || !Struct || Struct->isOpaque() || !Struct->isSized() ||
        Struct->getNumElements() == 0)
      return false;
    const StructLayout *Layout = DL.getStructLayout(Struct);
    const uint64_t StructSize = Layout->getSizeInBytes();
    // Comparing with the remaining size, once Offset is known to be inside, avoids the wraparound
    // that Offset + Size could have.
    if (Offset >= StructSize || Size > StructSize - Offset)
      return false;
    const unsigned I = Layout->getElementContainingOffset(Offset);
    Type *Field = Struct->getElementType(I);
    const uint64_t Relative = Offset - Layout->getElementOffset(I);
    const uint64_t FieldSize = DL.getTypeAllocSize(Field);
    // The layout attributes padding to the field before it. In {i8, i32}, offset 2 yields field 0
    // with Relative 2, past its single byte, and is rejected.
    if (Relative >= FieldSize)
      return false;
    // The range starts or ends within this field, so it must lie wholly inside it, and only a
    // named struct can be entered. Part of an array or of a literal struct has no descriptor to
    // consult.
    if (Relative != 0 || Size < FieldSize) {
      if (Relative + Size > FieldSize || !isNamedStruct(Field))
        return false;
      *Descriptor = getDTransMDNode(cast<StructType>(Field));
      Ty = Field;
      Offset = Relative;
      continue;
    }
    // An exact match ends the search unless the field is an aggregate. A named struct is entered
    // so that the range is expressed in its own fields; arrays and literal structs fail.
    if (Size == FieldSize) {
      if (!Field->isStructTy() && !Field->isArrayTy()) {
        First = I;
        Last = I + 1;
        return true;
      }
      if (!isNamedStruct(Field))
        return false;
      *Descriptor = getDTransMDNode(cast<StructType>(Field));
      Ty = Field;
      Offset = 0;
      continue;
    }
    // The range goes beyond field I, so it must stop where another field starts or at the end of
    // the struct, tail padding included. In {i64, ptr, i32, i32}, bytes [8, 20) stop at field 3
    // and give [1, 3), while [8, 18) cuts field 2 and fails. EndField == I + 1 means one field
    // plus the padding behind it, which is refused.
    const uint64_t End = Offset + Size;
    unsigned EndField = Struct->getNumElements();
    if (End != StructSize) {
      EndField = Layout->getElementContainingOffset(End);
      if (EndField == I + 1 || Layout->getElementOffset(EndField) != End)
        return false;
    }
    First = I;
    Last = EndField;
    return true;
  }
}

// A source without a node leaves whatever To already carries. The kind of the attachment follows
// from To, not from From.
void DTransTypeMetadataPropagator::copyDTransMetadata(Value *To, const Value *From) {
  if (!To || !From)
    return;
  if (MDNode *Node = TypeMetadataReader::getDTransMDNode(*From))
    DTransTypeMetadataBuilder::addDTransMDNode(*To, Node);
}

// When a second source is given it must carry a node too, or Dst is left alone. The element
// reference is operand 2 of Src's {"A", count, element}; OtherSrc is only tested for having a
// node.
void DTransTypeMetadataPropagator::setGlobAppendingVarDTransMetadata(const GlobalVariable *Src,
                                                                     GlobalVariable *OtherSrc,
                                                                     GlobalVariable *Dst,
                                                                     uint64_t N) {
  MDNode *Ref = Src ? TypeMetadataReader::getDTransMDNode(*Src) : nullptr;
  if (!Ref || !Dst || (OtherSrc && !TypeMetadataReader::getDTransMDNode(*OtherSrc)))
    return;
  Metadata *Element =
      Ref->getNumOperands() > 2 ? dyn_cast_or_null<MDNode>(Ref->getOperand(2).get()) : nullptr;
  DTransTypeMetadataBuilder::addDTransMDNode(*Dst, arrayReference(Dst->getContext(), N, Element));
}

// Writes only in a module that already has DTrans type metadata. The length comes from G's own
// array type, and a global that is not an array is skipped.
void DTransTypeMetadataPropagator::setNewGlobVarArrayDTransMetadata(GlobalVariable *G) {
  if (!G || !G->getParent() || !TypeMetadataReader::getDTransTypesMetadata(*G->getParent()))
    return;
  auto *Array = dyn_cast<ArrayType>(G->getValueType());
  if (!Array)
    return;
  LLVMContext &Ctx = G->getContext();
  DTransTypeMetadataBuilder::addDTransMDNode(
      *G, arrayReference(Ctx, Array->getNumElements(), pointerToInt8Reference(Ctx)));
}

// Old only decides whether New gets a node: its contents are not copied, since the element is
// fixed and N is the new length.
void DTransTypeMetadataPropagator::setGlobUsedVarDTransMetadata(GlobalVariable *Old,
                                                                GlobalVariable *New, uint64_t N) {
  if (!Old || !New || !TypeMetadataReader::getDTransMDNode(*Old))
    return;
  LLVMContext &Ctx = New->getContext();
  DTransTypeMetadataBuilder::addDTransMDNode(*New,
                                             arrayReference(Ctx, N, pointerToInt8Reference(Ctx)));
}
