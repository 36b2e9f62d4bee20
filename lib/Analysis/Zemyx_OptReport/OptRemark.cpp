//===- OptRemark.cpp - One remark of an optimisation report ---------------===//

#include "OptRemark.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Type.h"

using namespace llvm;

// Builds remark tuples and reads them back. The argument overloads turn values into metadata, and
// getWithArguments puts the tag and the ID ahead of them. The readers hide the tag by shifting
// indexes by one.
Metadata *OptRemark::argument(LLVMContext &Context, StringRef Text) {
  return MDString::get(Context, Text);
}

Metadata *OptRemark::argument(LLVMContext &Context, AuxRemarkID ID) {
  const char *Text = OptReportAuxDiag::getMsg(ID);
  return MDString::get(Context, Text ? Text : "");
}

Metadata *OptRemark::integerArgument(LLVMContext &Context, uint32_t Value) {
  return ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Context), Value));
}

OptRemark OptRemark::getWithArguments(LLVMContext &Context, OptRemarkID ID,
                                      ArrayRef<Metadata *> Arguments) {
  SmallVector<Metadata *, 6> Operands;
  Operands.push_back(MDString::get(Context, Tag));
  Operands.push_back(integerArgument(Context, static_cast<uint32_t>(ID)));
  Operands.append(Arguments.begin(), Arguments.end());
  return OptRemark(MDTuple::get(Context, Operands));
}

unsigned OptRemark::getNumOperands() const {
  // A tag, an ID and two arguments count as 3. The test for an empty tuple keeps the subtraction
  // from wrapping around.
  return Node && Node->getNumOperands() > 0 ? Node->getNumOperands() - 1 : 0;
}

const MDOperand &OptRemark::getOperand(unsigned I) const {
  assert(I < getNumOperands() && "remark operand out of range");
  return Node->getOperand(I + 1);
}

unsigned OptRemark::getRemarkID() const {
  if (getNumOperands() == 0)
    return 0;
  const auto *ID = mdconst::dyn_extract_or_null<ConstantInt>(getOperand(0).get());
  if (!ID)
    return 0;
  // The width is capped because an ID narrower than 32 bits has fewer bits to extract; a 64-bit
  // 0x100000005 gives 5.
  return static_cast<uint32_t>(ID->getValue().extractBitsAsZExtValue(
      std::min(ID->getBitWidth(), 32u), 0));
}
