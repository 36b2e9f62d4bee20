//===- ModuleLimits.cpp - What a module from outside must keep to ---------===//

#include "ModuleLimits.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace ModuleLimits {

namespace {

// SPIR gives the constant address space the number 2.
constexpr unsigned ConstantAddressSpace = 2;

/// A name as a log may show it: other bytes than printable ones escaped,
/// and cut after 64 of them.
std::string printable(StringRef Name) {
  std::string Text;
  raw_string_ostream Stream(Text);
  printEscapedString(Name.take_front(64), Stream);
  if (Name.size() > 64)
    Stream << "...";
  return Text;
}

// Stops at the first bad name. Refuse fills Error and returns false, so its result can be returned
// directly.
bool checkNames(const Module &M, std::string &Error) {
  auto Refuse = [&](const char *Kind, StringRef Name) {
    Error = std::string("the ") + Kind + " \"" + printable(Name) +
            "\" has a name that starts with byte 1, which is no symbol name";
    return false;
  };
  for (const Function &F : M) {
    if (F.getName().starts_with("\1"))
      return Refuse("function", F.getName());
    // Only kernels with a body need a name here: an unnamed kernel declaration or ordinary
    // function passes.
    if (F.getCallingConv() == CallingConv::SPIR_KERNEL && !F.isDeclaration() &&
        !F.hasName()) {
      Error = "a kernel of the program has no name";
      return false;
    }
  }
  for (const GlobalVariable &GV : M.globals())
    if (GV.getName().starts_with("\1"))
      return Refuse("variable", GV.getName());
  return true;
}

/// The count a loop's metadata asks its unroller for under `Key`, 0 when
/// none.
uint64_t unrollCount(const MDNode *Loop, StringRef Key) {
  // A loop node's first operand is the node itself. With one hint that node also has two operands,
  // and the MDString test then skips it.
  for (const MDOperand &Operand : Loop->operands()) {
    const auto *Hint = dyn_cast_or_null<MDNode>(Operand.get());
    if (!Hint || Hint->getNumOperands() != 2)
      continue;
    const auto *Name = dyn_cast_or_null<MDString>(Hint->getOperand(0).get());
    if (!Name || Name->getString() != Key)
      continue;
    // The first constant under Key decides. Counts of more than 64 bits become UINT64_MAX, because
    // getZExtValue cannot return them, and so still exceed the limit.
    if (const auto *Count =
            mdconst::dyn_extract_or_null<ConstantInt>(Hint->getOperand(1)))
      return Count->getValue().getActiveBits() > 64 ? UINT64_MAX
                                                    : Count->getZExtValue();
  }
  return 0;
}

bool checkUnrollCounts(const Module &M, std::string &Error) {
  for (const Function &F : M)
    for (const Instruction &I : instructions(F)) {
      const MDNode *Loop = I.getMetadata(LLVMContext::MD_loop);
      if (!Loop)
        continue;
      for (const char *Key :
           {"llvm.loop.unroll.count", "llvm.loop.unroll_and_jam.count"}) {
        const uint64_t Count = unrollCount(Loop, Key);
        if (Count > MaxUnrollCount) {
          Error = "a loop of \"" + printable(F.getName()) +
                  "\" asks to be unrolled " + std::to_string(Count) +
                  " times, more than the limit of " +
                  std::to_string(MaxUnrollCount);
          return false;
        }
      }
    }
  return true;
}

bool checkConstantData(const Module &M, uint64_t MaxConstantBytes,
                       std::string &Error) {
  const DataLayout &Layout = M.getDataLayout();
  uint64_t Total = 0;
  for (const GlobalVariable &GV : M.globals()) {
    if (GV.isDeclaration() || GV.getAddressSpace() != ConstantAddressSpace)
      continue;
    Type *T = GV.getValueType();
    // getTypeAllocSize needs a sized type, so opaque ones are left out of the sum.
    if (!T->isSized())
      continue;
    const uint64_t Size = Layout.getTypeAllocSize(T).getKnownMinValue();
    // The sum saturates. With Total at UINT64_MAX - 3 and Size 8, 8 > 3 gives UINT64_MAX; a plain
    // addition would wrap to 4 and get under the limit.
    Total = Size > UINT64_MAX - Total ? UINT64_MAX : Total + Size;
  }
  if (Total <= MaxConstantBytes)
    return true;
  Error = "the program's constant data takes " + std::to_string(Total) +
          " bytes, more than CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE (" +
          std::to_string(MaxConstantBytes) + " bytes)";
  return false;
}

/// Walks types and the types they hold, each once.
class TypeWalk {
public:
  explicit TypeWalk(std::string &Error) : Error(Error) {}

  // Uses a work list instead of recursion, so deeply nested types cost no call stack.
  bool visit(Type *T) {
    SmallVector<Type *, 8> Work{T};
    while (!Work.empty()) {
      Type *Next = Work.pop_back_val();
      // Seen lasts across visits, which saves repeated work and ends the walk on types that
      // contain themselves. A refused type is already in it and a second visit would return true,
      // so callers must stop at the first false.
      if (!Seen.insert(Next).second)
        continue;
      if (auto *Integer = dyn_cast<IntegerType>(Next);
          Integer && Integer->getBitWidth() > MaxIntegerBits) {
        Error = "the program uses a " + std::to_string(Integer->getBitWidth()) +
                "-bit integer, wider than the " +
                std::to_string(MaxIntegerBits) + " bits OpenCL C allows";
        return false;
      }
      if (auto *Vector = dyn_cast<VectorType>(Next);
          Vector && Vector->getElementCount().getKnownMinValue() >
                        MaxVectorComponents) {
        Error = "the program uses a vector of " +
                std::to_string(Vector->getElementCount().getKnownMinValue()) +
                " components, more than the " +
                std::to_string(MaxVectorComponents) + " OpenCL C allows";
        return false;
      }
      // Adds struct members, array and vector elements, and a function's result and parameters: a
      // vector of four i256 passes the vector test and is refused when its i256 comes up.
      Work.append(Next->subtype_begin(), Next->subtype_end());
    }
    return true;
  }

private:
  std::string &Error;
  SmallPtrSet<Type *, 32> Seen;
};

} // namespace

bool checkModuleLimits(const Module &M, uint64_t MaxConstantBytes,
                       std::string &Error) {
  return checkNames(M, Error) && checkUnrollCounts(M, Error) &&
         checkConstantData(M, MaxConstantBytes, Error);
}

bool checkTypeLimits(const Module &M, std::string &Error) {
  // One walk serves the whole module, so a type shared by many instructions is expanded once.
  TypeWalk Walk(Error);
  for (const GlobalVariable &GV : M.globals())
    if (!Walk.visit(GV.getValueType()))
      return false;
  for (const Function &F : M) {
    // The function type covers result and parameters, for declarations too, which have no
    // instructions to walk.
    if (!Walk.visit(F.getFunctionType()))
      return false;
    for (const Instruction &I : instructions(F)) {
      if (!Walk.visit(I.getType()))
        return false;
      // A store has type void, so the type of the stored value shows only among its operands.
      for (const Value *Operand : I.operands())
        if (!Walk.visit(Operand->getType()))
          return false;
      // An alloca yields a pointer, whose type does not tell what is allocated; the GEP source
      // type below is asked for by name for the same reason.
      if (const auto *Alloca = dyn_cast<AllocaInst>(&I);
          Alloca && !Walk.visit(Alloca->getAllocatedType()))
        return false;
      if (const auto *GEP = dyn_cast<GetElementPtrInst>(&I);
          GEP && !Walk.visit(GEP->getSourceElementType()))
        return false;
    }
  }
  return true;
}

} // namespace ModuleLimits
} // namespace llvm
