//===- DTransTypeMDArgPromoPropagator.cpp - Metadata of promoted arguments ===//

#include "DTransTypeMDArgPromoPropagator.h"

#include "DTransMetadataNames.h"
#include "DTransTypeMetadataBuilder.h"
#include "TypeMetadataReader.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::dtransOP;

// Carries the pointer type metadata of a function over to its replacement, in which parts loaded
// through pointer parameters became parameters of their own. The retriever maps the struct
// descriptors of one module at a time and looks up field references in them. The propagator reads
// the old function's node in initialize, resolves each promoted part to a field reference in
// addArg, and merges these with what the new function already carries in setMDAttributes. OldNode
// and Promoted hold the state between the calls, so initialize has to come first.
void DTransMDFieldNodeRetriever::ParseAllTypesTag(Module *M) {
  if (M == Mapped)
    return;
  Mapped = M;
  Descriptors.clear();
  if (M)
    TypeMetadataReader::mapStructsToMDNodes(*M, Descriptors, false);
}

// Operand 2 of a descriptor is the field count and the field references start at operand 3, so
// field 1 is operand 4. A level 0 reference to a struct means that the struct lies in the field
// itself; the walk then goes on with its field 0, which starts at the same byte.
MDNode *DTransMDFieldNodeRetriever::GetNodeForField(Function *F, StructType *S,
                                                    unsigned Field) {
  ParseAllTypesTag(F ? F->getParent() : nullptr);
  // Descriptors are input: a struct "held by value" inside itself ends the
  // walk.
  SmallPtrSet<StructType *, 4> Seen;
  while (S && Seen.insert(S).second) {
    auto It = Descriptors.find(S);
    MDNode *D = It == Descriptors.end() ? nullptr : It->second;
    if (!D || D->getNumOperands() < 3)
      return nullptr;
    auto *Count = mdconst::dyn_extract_or_null<ConstantInt>(D->getOperand(2));
    if (!Count || Count->isNegative() || Count->getValue().ule(Field) ||
        uint64_t(Field) + 3 >= D->getNumOperands())
      return nullptr;
    auto *Ref = dyn_cast_or_null<MDNode>(D->getOperand(Field + 3).get());
    if (!Ref || Ref->getNumOperands() != 2)
      return Ref;
    auto *Level = mdconst::dyn_extract_or_null<ConstantInt>(Ref->getOperand(1));
    auto *Held = dyn_cast_or_null<ConstantAsMetadata>(Ref->getOperand(0).get());
    auto *Inner = Held ? dyn_cast<StructType>(Held->getType()) : nullptr;
    if (!Level || !Level->isZero() || !Inner)
      return Ref;
    S = Inner;
    Field = 0;
  }
  return nullptr;
}

void DTransTypeMDArgPromoPropagator::initialize(Function *F) {
  OldF = F;
  OldNode = F ? TypeMetadataReader::getDTransMDNode(*F) : nullptr;
  Promoted.clear();
}

void DTransTypeMDArgPromoPropagator::addArg(Type *PartType, unsigned OldArgNo, unsigned NewArgNo,
                                            unsigned Offset) {
  if (!PartType || !PartType->isPointerTy() || !OldNode || OldArgNo >= OldF->arg_size())
    return;
  const unsigned Index = DTransTypeAttributeUtil::GetMetadataIndex(
      OldF->getAttributes().getParamAttrs(OldArgNo));
  // Indices count from 1 and 0 means that the parameter has none: index 2 names operand 1.
  if (Index == 0 || Index > OldNode->getNumOperands())
    return;
  auto *Ref = dyn_cast_or_null<MDNode>(OldNode->getOperand(Index - 1).get());
  if (!Ref || Ref->getNumOperands() != 2)
    return;
  auto *Level = mdconst::dyn_extract_or_null<ConstantInt>(Ref->getOperand(1));
  auto *Pointee = dyn_cast_or_null<ConstantAsMetadata>(Ref->getOperand(0).get());
  auto *S = Pointee ? dyn_cast<StructType>(Pointee->getType()) : nullptr;
  // Level 1 is a pointer straight to the struct. The layout queries below need a sized struct with
  // at least one element.
  if (!Level || !Level->isOne() || !S || S->isOpaque() || !S->isSized() ||
      S->getNumElements() == 0)
    return;
  const StructLayout *Layout = OldF->getDataLayout().getStructLayout(S);
  if (Offset >= Layout->getSizeInBytes())
    return;
  const unsigned Field = Layout->getElementContainingOffset(Offset);
  // Only the exact start of a field counts. In { i32, ptr } with 8-byte aligned pointers, offset 8
  // gives field 1, while offset 4 is padding that maps to field 0 and is dropped.
  if (Layout->getElementOffset(Field) != Offset)
    return;
  if (MDNode *Node = GetNodeForField(OldF, S, Field))
    Promoted.emplace_back(NewArgNo, Node);
}

void DTransTypeMDArgPromoPropagator::setMDAttributes(Function *NewF) {
  if (!OldNode || Promoted.empty() || !NewF)
    return;
  MDNode *NewNode = TypeMetadataReader::getDTransMDNode(*NewF);
  const unsigned Count = NewNode ? NewNode->getNumOperands() : 0;
  SmallVector<std::pair<unsigned, Metadata *>, 8> Pairs;
  // Collects the references while the old indices can still be read; the loop further down removes
  // them.
  auto Carried = [&](const AttributeSet &Attrs, unsigned AttrIndex) {
    const unsigned K = DTransTypeAttributeUtil::GetMetadataIndex(Attrs);
    if (K >= 1 && K <= Count)
      Pairs.emplace_back(AttrIndex, NewNode->getOperand(K - 1).get());
  };
  const AttributeList Attrs = NewF->getAttributes();
  Carried(Attrs.getRetAttrs(), AttributeList::ReturnIndex);
  for (unsigned I = 0, E = std::min<size_t>(OldF->arg_size(), NewF->arg_size()); I != E; ++I)
    Carried(Attrs.getParamAttrs(I), I + AttributeList::FirstArgIndex);
  for (auto &[ArgNo, Node] : Promoted)
    Pairs.emplace_back(ArgNo + AttributeList::FirstArgIndex, Node);

  // Every index is renumbered: none of the old numbers may stay behind.
  for (unsigned Index = AttributeList::ReturnIndex; Index <= NewF->arg_size(); ++Index)
    DTransTypeAttributeUtil::RemoveDTransFuncIndexAttribute(NewF, Index);
  SmallVector<Metadata *, 8> List;
  // Index 0 is the return value and parameter N has index N + 1, so the last valid index equals
  // arg_size().
  for (auto &[Index, Ref] : Pairs)
    if (Index <= NewF->arg_size())
      DTransTypeAttributeUtil::AddDTransFuncIndexAttribute(NewF, Ref, Index, List);
  LLVMContext &Ctx = NewF->getContext();
  const unsigned Kind = Ctx.getMDKindID(DTransFuncTypeMDKind);
  NewF->setMetadata(Kind, nullptr);
  if (!List.empty())
    NewF->setMetadata(Kind, MDTuple::getDistinct(Ctx, List));
}
