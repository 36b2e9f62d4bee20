//===- DTransTypeMetadataBuilder.cpp - Writing DTrans type metadata -------===//

#include "DTransTypeMetadataBuilder.h"

#include "DTransMetadataNames.h"
#include "DTransTypeUtils.h"
#include "DTransTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;
using namespace llvm::dtransOP;

// A Function is also a GlobalObject, so it has to be tested first: its signature node goes under a
// metadata kind of its own, while instructions and other global objects share the type kind.
// Values outside these three groups, such as arguments and constants, are left untouched without
// notice.
void DTransTypeMetadataBuilder::addDTransMDNode(Value &V, MDNode *MD) {
  LLVMContext &Ctx = V.getContext();
  if (auto *F = dyn_cast<Function>(&V)) {
    F->setMetadata(Ctx.getMDKindID(DTransFuncTypeMDKind), MD);
    return;
  }
  if (auto *I = dyn_cast<Instruction>(&V)) {
    I->setMetadata(Ctx.getMDKindID(DTransTypeMDKind), MD);
    return;
  }
  if (auto *G = dyn_cast<GlobalObject>(&V))
    G->setMetadata(Ctx.getMDKindID(DTransTypeMDKind), MD);
}

// Old state is cleared before anything is written, so a null T or a signature without pointers
// ends with neither node nor attributes. For i32 (i8*, i64, i8**) the first parameter gets index
// "1" and the third "2"; the other positions get none.
void DTransTypeMetadataBuilder::setDTransFuncMetadata(Function *F, DTransFunctionType *T) {
  LLVMContext &Ctx = F->getContext();
  F->setMetadata(Ctx.getMDKindID(DTransFuncTypeMDKind), nullptr);
  // The return value has attribute index 0 and parameter i has i + 1, hence the inclusive bound:
  // two parameters mean indices 0, 1 and 2.
  for (unsigned Index = AttributeList::ReturnIndex; Index <= F->arg_size(); ++Index)
    DTransTypeAttributeUtil::RemoveDTransFuncIndexAttribute(F, Index);
  if (!T)
    return;
  SmallVector<Metadata *, 8> List;
  auto Position = [&](DTransType *Ty, unsigned AttrIndex) {
    if (!hasPointerType(Ty))
      return;
    // A type that cannot be expressed as metadata adds nothing to List, so the numbering stays
    // without gaps.
    if (MDNode *Ref = Ty->createMetadataReference())
      DTransTypeAttributeUtil::AddDTransFuncIndexAttribute(F, Ref, AttrIndex, List);
  };
  Position(T->getReturnType(), AttributeList::ReturnIndex);
  for (unsigned I = 0, E = F->arg_size(); I != E && I < T->getNumArgs(); ++I)
    Position(T->getArgType(I), I + AttributeList::FirstArgIndex);
  // A distinct node is not merged with that of another function whose list is equal.
  if (!List.empty())
    F->setMetadata(Ctx.getMDKindID(DTransFuncTypeMDKind), MDTuple::getDistinct(Ctx, List));
}

MDNode *DTransTypeMetadataBuilder::createLiteralStructMetadata(LLVMContext &Ctx,
                                                               ArrayRef<Metadata *> FieldRefs) {
  SmallVector<Metadata *, 16> Ops;
  Ops.push_back(MDString::get(Ctx, "L"));
  Ops.push_back(ConstantAsMetadata::get(
      ConstantInt::get(Type::getInt32Ty(Ctx), static_cast<uint64_t>(FieldRefs.size()))));
  Ops.append(FieldRefs.begin(), FieldRefs.end());
  return MDNode::get(Ctx, Ops);
}

void DTransTypeAttributeUtil::AddDTransFuncIndexAttribute(Function *F, Metadata *Ref,
                                                          unsigned AttrIndex,
                                                          SmallVectorImpl<Metadata *> &List) {
  List.push_back(Ref);
  // List already holds Ref here, so indices start at 1 and 0 stays free to mean "no attribute".
  F->addAttributeAtIndex(
      AttrIndex, Attribute::get(F->getContext(), DTransFuncIndexAttr, std::to_string(List.size())));
}

void DTransTypeAttributeUtil::RemoveDTransFuncIndexAttribute(Function *F, unsigned AttrIndex) {
  F->removeAttributeAtIndex(AttrIndex, DTransFuncIndexAttr);
}

unsigned DTransTypeAttributeUtil::GetMetadataIndex(const AttributeSet &Attrs) {
  Attribute Index = Attrs.getAttribute(DTransFuncIndexAttr);
  unsigned Value = 0;
  // getAsInteger returns true on failure, so text such as "abc" or "4294967296" ends in 0, just
  // like a missing attribute.
  if (!Index.isValid() || !Index.isStringAttribute() ||
      Index.getValueAsString().getAsInteger(10, Value))
    return 0;
  return Value;
}
