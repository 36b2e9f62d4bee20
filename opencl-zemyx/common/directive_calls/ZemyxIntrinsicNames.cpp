//===- ZemyxIntrinsicNames.cpp - Families of llvm.zemyx calls -------------===//

#include "ZemyxIntrinsicNames.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"

using namespace llvm;

namespace {

/// `Name` is `Family` or `Family` followed by "." and suffixes.
bool isOfFamily(StringRef Name, StringRef Family) {
  return Name.consume_front(Family) && (Name.empty() || Name.front() == '.');
}

} // namespace

ZemyxIntrinsic llvm::getZemyxIntrinsic(StringRef Name) {
  if (!Name.starts_with("llvm.zemyx."))
    return ZemyxIntrinsic::None;
  // The longer names first: each shorter one is also their prefix.
  if (isOfFamily(Name, ZemyxSubscriptNonExactName))
    return ZemyxIntrinsic::SubscriptNonExact;
  if (isOfFamily(Name, ZemyxSubscriptName))
    return ZemyxIntrinsic::Subscript;
  if (isOfFamily(Name, ZemyxFakeLoadName))
    return ZemyxIntrinsic::FakeLoad;
  if (isOfFamily(Name, ZemyxStdContainerPtrIterName))
    return ZemyxIntrinsic::StdContainerPtrIter;
  if (isOfFamily(Name, ZemyxStdContainerPtrName))
    return ZemyxIntrinsic::StdContainerPtr;
  return ZemyxIntrinsic::None;
}

ZemyxIntrinsic llvm::getCalledZemyxIntrinsic(const CallBase &Call) {
  const auto *Callee = dyn_cast<Function>(Call.getCalledOperand());
  return Callee ? getZemyxIntrinsic(Callee->getName()) : ZemyxIntrinsic::None;
}
