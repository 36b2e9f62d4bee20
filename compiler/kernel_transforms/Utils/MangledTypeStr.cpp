//===- MangledTypeStr.cpp - Short type strings of built-in names ----------===//

#include "Utils/CompilationUtils.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Type.h"

#include <charconv>

namespace llvm {
namespace CompilationUtils {

namespace {

// Spells an LLVM type as a compact string by recursive descent, appending each part to one output
// string. The two public functions differ only in whether they extend the caller's string or
// return a new one. HasUnnamedType is set but never cleared here, so the caller initialises it and
// can collect the answer over several types.
void appendNumber(std::string &out, uint64_t value) {
  char digits[20];
  auto [end, error] = std::to_chars(digits, digits + sizeof(digits), value);
  (void)error; // 20 digits hold every uint64_t.
  out.append(digits, end);
}

void appendTypeStr(std::string &out, Type *Ty, bool &HasUnnamedType) {
  if (auto *pointer = dyn_cast<llvm::PointerType>(Ty)) {
    out += 'p';
    // Only the address space is spelled, as in "p1"; pointers carry no pointee type to descend
    // into.
    appendNumber(out, pointer->getAddressSpace());
  } else if (auto *array = dyn_cast<ArrayType>(Ty)) {
    out += 'a';
    // The count precedes the element, so [2 x [4 x i32]] becomes "a2a4i32".
    appendNumber(out, array->getNumElements());
    appendTypeStr(out, array->getElementType(), HasUnnamedType);
  } else if (auto *structType = dyn_cast<StructType>(Ty)) {
    if (structType->isLiteral()) {
      // A literal struct has no name, so its elements identify it: { i32, float } gives
      // "sl_i32f32s".
      out += "sl_";
      for (Type *element : structType->elements())
        appendTypeStr(out, element, HasUnnamedType);
    } else {
      out += "s_";
      if (structType->hasName())
        out += structType->getName();
      else
        HasUnnamedType = true;
    }
    // The closing letter marks where the elements end; without it, a struct of one i32 followed by
    // an i32 would read like a struct of two.
    out += 's';
  } else if (auto *function = dyn_cast<FunctionType>(Ty)) {
    out += "f_";
    // The return type comes first: void (i32, ...) gives "f_isVoidi32varargf".
    appendTypeStr(out, function->getReturnType(), HasUnnamedType);
    for (Type *param : function->params())
      appendTypeStr(out, param, HasUnnamedType);
    if (function->isVarArg())
      out += "vararg";
    out += 'f';
  } else if (auto *vector = dyn_cast<VectorType>(Ty)) {
    ElementCount count = vector->getElementCount();
    // The number is a minimum for scalable vectors, hence the extra mark: <vscale x 4 x i32> is
    // "nxv4i32" and <4 x i32> is "v4i32".
    if (count.isScalable())
      out += "nx";
    out += 'v';
    appendNumber(out, count.getKnownMinValue());
    appendTypeStr(out, vector->getElementType(), HasUnnamedType);
  } else if (Ty->isIntegerTy()) {
    out += 'i';
    appendNumber(out, Ty->getIntegerBitWidth());
  } else {
    switch (Ty->getTypeID()) {
    case Type::HalfTyID:
      out += "f16";
      break;
    case Type::BFloatTyID:
      out += "bf16";
      break;
    case Type::FloatTyID:
      out += "f32";
      break;
    case Type::DoubleTyID:
      out += "f64";
      break;
    case Type::X86_FP80TyID:
      out += "f80";
      break;
    case Type::FP128TyID:
      out += "f128";
      break;
    case Type::PPC_FP128TyID:
      out += "ppcf128";
      break;
    case Type::VoidTyID:
      out += "isVoid";
      break;
    case Type::MetadataTyID:
      out += "Metadata";
      break;
    case Type::X86_AMXTyID:
      out += "x86amx";
      break;
    default:
      // Label, token and target extension types never reach the row-slice
      // builders; they give no code.
      break;
    }
  }
}

} // namespace

void appendMangledTypeStr(std::string &Out, Type *Ty, bool &HasUnnamedType) {
  appendTypeStr(Out, Ty, HasUnnamedType);
}

std::string getMangledTypeStr(Type *Ty, bool &HasUnnamedType) {
  std::string result;
  appendTypeStr(result, Ty, HasUnnamedType);
  return result;
}

} // namespace CompilationUtils
} // namespace llvm
