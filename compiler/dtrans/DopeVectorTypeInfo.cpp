//===- DopeVectorTypeInfo.cpp - Element types of array descriptors --------===//

#include "DopeVectorTypeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <cstdint>

using namespace llvm;

AnalysisKey DopeVectorTypeAnalysis::Key;

/// The type of the constant that operand I of Entry holds; null when the
/// operand is missing or holds no constant.
static Type *typeOfOperand(const MDNode &Entry, unsigned I) {
  if (Entry.getNumOperands() <= I)
    return nullptr;
  auto *AsMetadata = dyn_cast_or_null<ConstantAsMetadata>(Entry.getOperand(I).get());
  if (!AsMetadata || !AsMetadata->getValue())
    return nullptr;
  return AsMetadata->getValue()->getType();
}

void DopeVectorTypeInfo::markInvalid() {
  Map.clear();
  Valid = false;
}

void DopeVectorTypeInfo::loadDopeVectorTypeMap(Module &M) {
  NamedMDNode *Table = M.getNamedMetadata("xqj.types.dv");
  if (!Table)
    return;
  for (const MDNode *Entry : Table->operands()) {
    Type *DV = Entry ? typeOfOperand(*Entry, 0) : nullptr;
    Type *Elem = Entry ? typeOfOperand(*Entry, 1) : nullptr;
    if (!DV || !Elem) {
      markInvalid();
      return;
    }
    auto [It, Inserted] = Map.insert({DV, Elem});
    if (!Inserted && It->second != Elem) {
      markInvalid();
      return;
    }
  }
}

bool DopeVectorTypeInfo::isDopeVectorType(Type *Ty) const { return Valid && Map.count(Ty); }

Type *DopeVectorTypeInfo::getDopeVectorElementType(Type *Ty) const {
  if (!Valid)
    return nullptr;
  auto It = Map.find(Ty);
  return It == Map.end() ? nullptr : It->second;
}

unsigned DopeVectorTypeInfo::getDopeVectorArrayRank(Type *Ty) const {
  if (!isDopeVectorType(Ty))
    return 0;
  auto *ST = dyn_cast<StructType>(Ty);
  if (!ST || ST->getNumElements() != 7)
    return 0;
  auto *Dims = dyn_cast<ArrayType>(ST->getElementType(6));
  return Dims && Dims->getNumElements() <= UINT32_MAX ? unsigned(Dims->getNumElements()) : 0;
}

void DopeVectorTypeInfo::updateDopeVectorElementType(Type *DV, Type *Elem) { Map[DV] = Elem; }

DopeVectorTypeAnalysis::Result DopeVectorTypeAnalysis::run(Module &M, ModuleAnalysisManager &) {
  DopeVectorTypeQueryInfo Info;
  Info.loadDopeVectorTypeMap(M);
  return Info;
}
