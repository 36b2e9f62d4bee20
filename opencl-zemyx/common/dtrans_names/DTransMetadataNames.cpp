//===- DTransMetadataNames.cpp - Names of the DTrans type metadata --------===//

#include "DTransMetadataNames.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// Removes the index attribute from the return value and parameters of L.
bool withoutIndexAttribute(AttributeList &L, LLVMContext &Ctx, unsigned NumParams) {
  bool Changed = false;
  for (unsigned Index = AttributeList::ReturnIndex; Index <= NumParams; ++Index)
    if (L.hasAttributeAtIndex(Index, dtransOP::DTransFuncIndexAttr)) {
      L = L.removeAttributeAtIndex(Ctx, Index, dtransOP::DTransFuncIndexAttr);
      Changed = true;
    }
  return Changed;
}

} // namespace

bool dtransOP::stripDTransTypeMetadata(Module &M) {
  LLVMContext &Ctx = M.getContext();
  bool Changed = false;
  if (NamedMDNode *Types = M.getNamedMetadata(DTransTypesMDName)) {
    M.eraseNamedMetadata(Types);
    Changed = true;
  }
  const unsigned TypeKind = Ctx.getMDKindID(DTransTypeMDKind);
  const unsigned FuncKind = Ctx.getMDKindID(DTransFuncTypeMDKind);
  const unsigned AnnotationKind = Ctx.getMDKindID(DTransTypeAnnotationMDKind);
  for (GlobalObject &G : M.global_objects())
    for (unsigned Kind : {TypeKind, FuncKind})
      if (G.hasMetadata(Kind)) {
        G.eraseMetadata(Kind);
        Changed = true;
      }
  for (GlobalIFunc &IFunc : M.ifuncs())
    if (IFunc.hasMetadata(TypeKind)) {
      IFunc.eraseMetadata(TypeKind);
      Changed = true;
    }
  for (Function &F : M) {
    AttributeList Attributes = F.getAttributes();
    if (withoutIndexAttribute(Attributes, Ctx, F.arg_size())) {
      F.setAttributes(Attributes);
      Changed = true;
    }
    for (Instruction &I : instructions(F)) {
      for (unsigned Kind : {TypeKind, AnnotationKind})
        if (I.hasMetadata(Kind)) {
          I.setMetadata(Kind, nullptr);
          Changed = true;
        }
      if (auto *Call = dyn_cast<CallBase>(&I)) {
        AttributeList CallAttributes = Call->getAttributes();
        if (withoutIndexAttribute(CallAttributes, Ctx, Call->arg_size())) {
          Call->setAttributes(CallAttributes);
          Changed = true;
        }
      }
    }
  }
  return Changed;
}
