//===- ZemyxTBAA.cpp - Access tags compared and composed ------------------===//

#include "ZemyxTBAA.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"

#include <optional>
#include <utility>

using namespace llvm;

namespace {

/// Type graphs come from input bitcode: walks stop after this many steps,
/// so a cyclic or absurdly deep graph costs bounded time.
constexpr unsigned MaxTypeWalk = 64;

MDNode *nodeOperand(const MDNode *N, unsigned I) {
  return I < N->getNumOperands() ? dyn_cast_or_null<MDNode>(N->getOperand(I)) : nullptr;
}

ConstantInt *intOperand(const MDNode *N, unsigned I) {
  return I < N->getNumOperands() ? mdconst::dyn_extract_or_null<ConstantInt>(N->getOperand(I))
                                 : nullptr;
}

bool isRootNode(const MDNode *N) { return N->getNumOperands() < 2 || !nodeOperand(N, 1); }

/// The type node one step up: a scalar node's parent (and, as the old
/// format cannot tell them apart, a structure's first field).
MDNode *parentType(const MDNode *N) { return isRootNode(N) ? nullptr : nodeOperand(N, 1); }

MDNode *leastCommonType(MDNode *A, MDNode *B) {
  SmallPtrSet<MDNode *, 8> Path;
  for (unsigned Step = 0; A && Step < MaxTypeWalk; ++Step, A = parentType(A))
    Path.insert(A);
  for (unsigned Step = 0; B && Step < MaxTypeWalk; ++Step, B = parentType(B))
    if (Path.contains(B))
      return B;
  return nullptr;
}

/// The field of the structure (or scalar) type `Type` that holds `Offset`,
/// and the offset within it.
std::optional<std::pair<MDNode *, uint64_t>> fieldAt(const MDNode *Type, uint64_t Offset) {
  const unsigned Operands = Type->getNumOperands();
  if (Operands < 3)
    return std::nullopt;
  std::optional<std::pair<MDNode *, uint64_t>> Found;
  for (unsigned I = 1; I + 1 < Operands; I += 2) {
    MDNode *Field = nodeOperand(Type, I);
    ConstantInt *FieldOffset = intOperand(Type, I + 1);
    if (!Field || !FieldOffset)
      return std::nullopt;
    const uint64_t At = FieldOffset->getZExtValue();
    if (At > Offset)
      break;
    Found = std::make_pair(Field, Offset - At);
  }
  return Found;
}

/// Whether the access `Sub` may be to a part of the object the access
/// `Base` reads or writes: `Base` accesses a whole object of the common
/// type, or `Sub`'s base type lies on the path from `Base`'s base type down
/// to the field it accesses.
bool mayBeAccessToSubobjectOf(const MDNode *Base, const MDNode *Sub, const MDNode *Common) {
  MDNode *BaseType = nodeOperand(Base, 0);
  MDNode *AccessType = nodeOperand(Base, 1);
  if (AccessType == BaseType && AccessType == Common)
    return true;
  const MDNode *SubBase = nodeOperand(Sub, 0);
  MDNode *Type = BaseType;
  uint64_t Offset = intOperand(Base, 2)->getZExtValue();
  for (unsigned Step = 0; Type && Step < MaxTypeWalk; ++Step) {
    if (Type == SubBase)
      return true;
    std::optional<std::pair<MDNode *, uint64_t>> Field = fieldAt(Type, Offset);
    if (!Field)
      break;
    std::tie(Type, Offset) = *Field;
  }
  return false;
}

/// The newer type-node format (type nodes led by their parent node) is not
/// what these helpers read.
bool isOldFormatTag(const MDNode *Tag) {
  const MDNode *BaseType = nodeOperand(Tag, 0);
  return BaseType && BaseType->getNumOperands() != 0 &&
         isa<MDString>(BaseType->getOperand(0));
}

} // namespace

bool llvm::isTBAAAccessTag(const MDNode *Tag) {
  return Tag && Tag->getNumOperands() >= 3 && nodeOperand(Tag, 0) && nodeOperand(Tag, 1) &&
         intOperand(Tag, 2);
}

MDNode *llvm::getMostSpecificTBAA(MDNode *A, MDNode *B) {
  if (!A)
    return B;
  if (!B)
    return nullptr;
  if (A == B || !isTBAAAccessTag(A) || !isTBAAAccessTag(B) || !isOldFormatTag(A) ||
      !isOldFormatTag(B))
    return B;
  const MDNode *Common = leastCommonType(nodeOperand(A, 1), nodeOperand(B, 1));
  if (!Common)
    return B;
  return mayBeAccessToSubobjectOf(B, A, Common) ? A : B;
}

MDNode *llvm::mergeZemyxTBAA(MDNode *Outer, MDNode *Inner) {
  if (!Outer)
    return Inner;
  if (!Inner || !isTBAAAccessTag(Outer) || !isTBAAAccessTag(Inner))
    return nullptr;
  MDNode *OuterBase = nodeOperand(Outer, 0);
  MDNode *InnerBase = nodeOperand(Inner, 0);
  MDNode *InnerAccess = nodeOperand(Inner, 1);
  if (nodeOperand(Outer, 1) != InnerBase)
    return nullptr;
  if (InnerBase == InnerAccess) {
    ConstantInt *Third = intOperand(OuterBase, 2);
    const bool OuterBaseIsScalar = OuterBase->getNumOperands() == 3 && Third && Third->isZero();
    if (!OuterBaseIsScalar)
      return Inner;
  }
  ConstantInt *OuterOffset = intOperand(Outer, 2);
  ConstantInt *InnerOffset = intOperand(Inner, 2);
  const unsigned Bits = std::max(OuterOffset->getBitWidth(), InnerOffset->getBitWidth());
  const APInt Sum = OuterOffset->getValue().zext(Bits) + InnerOffset->getValue().zext(Bits);
  LLVMContext &C = Outer->getContext();
  return MDNode::get(C, {OuterBase, InnerAccess,
                         ConstantAsMetadata::get(ConstantInt::get(C, Sum))});
}

bool llvm::isValidScalarTBAANode(const MDNode *N) {
  SmallPtrSet<const MDNode *, 8> Visited;
  for (unsigned Step = 0; N && Step < MaxTypeWalk; ++Step) {
    const unsigned Operands = N->getNumOperands();
    if ((Operands != 2 && Operands != 3) || !isa_and_nonnull<MDString>(N->getOperand(0)))
      return false;
    if (Operands == 3) {
      ConstantInt *Offset = intOperand(N, 2);
      if (!Offset || !Offset->isZero())
        return false;
    }
    const MDNode *Parent = nodeOperand(N, 1);
    if (!Parent || !Visited.insert(Parent).second)
      return false;
    if (isRootNode(Parent))
      return true;
    N = Parent;
  }
  return false;
}
