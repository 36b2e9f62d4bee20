//===- MangledTypeStr.cpp - Short type strings of built-in names ----------===//

#include "Utils/CompilationUtils.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Type.h"

namespace llvm {
namespace CompilationUtils {

std::string getMangledTypeStr(Type *Ty, bool &HasUnnamedType) {
  std::string result;
  if (auto *pointer = dyn_cast<llvm::PointerType>(Ty)) {
    result += "p" + utostr(pointer->getAddressSpace());
  } else if (auto *array = dyn_cast<ArrayType>(Ty)) {
    result += "a" + utostr(array->getNumElements()) +
              getMangledTypeStr(array->getElementType(), HasUnnamedType);
  } else if (auto *structType = dyn_cast<StructType>(Ty)) {
    if (structType->isLiteral()) {
      result += "sl_";
      for (Type *element : structType->elements())
        result += getMangledTypeStr(element, HasUnnamedType);
    } else {
      result += "s_";
      if (structType->hasName())
        result += structType->getName();
      else
        HasUnnamedType = true;
    }
    result += "s";
  } else if (auto *function = dyn_cast<FunctionType>(Ty)) {
    result += "f_" + getMangledTypeStr(function->getReturnType(), HasUnnamedType);
    for (Type *param : function->params())
      result += getMangledTypeStr(param, HasUnnamedType);
    if (function->isVarArg())
      result += "vararg";
    result += "f";
  } else if (auto *vector = dyn_cast<VectorType>(Ty)) {
    ElementCount count = vector->getElementCount();
    if (count.isScalable())
      result += "nx";
    result += "v" + utostr(count.getKnownMinValue()) +
              getMangledTypeStr(vector->getElementType(), HasUnnamedType);
  } else if (Ty->isIntegerTy()) {
    result += "i" + utostr(Ty->getIntegerBitWidth());
  } else {
    switch (Ty->getTypeID()) {
    case Type::HalfTyID:
      result += "f16";
      break;
    case Type::BFloatTyID:
      result += "bf16";
      break;
    case Type::FloatTyID:
      result += "f32";
      break;
    case Type::DoubleTyID:
      result += "f64";
      break;
    case Type::X86_FP80TyID:
      result += "f80";
      break;
    case Type::FP128TyID:
      result += "f128";
      break;
    case Type::PPC_FP128TyID:
      result += "ppcf128";
      break;
    case Type::VoidTyID:
      result += "isVoid";
      break;
    case Type::MetadataTyID:
      result += "Metadata";
      break;
    case Type::X86_AMXTyID:
      result += "x86amx";
      break;
    default:
      // Label, token and target extension types never reach the row-slice
      // builders; they give no code.
      break;
    }
  }
  return result;
}

} // namespace CompilationUtils
} // namespace llvm
