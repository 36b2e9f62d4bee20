//===- DTransPaddedMalloc.cpp - Padding known for pointer values ----------===//

#include "DTransPaddedMalloc.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <climits>
#include <cstdint>

using namespace llvm;

static cl::opt<unsigned> PaddedMallocLimit("dtrans-paddedmalloc-limit", cl::init(250),
                                           cl::ReallyHidden,
                                           cl::desc("Bound of the padded-allocation counter"));
// Accepted for the allocation code, which this build does not have.
static cl::opt<unsigned> PaddedMallocSize("dtrans-paddedmalloc-size", cl::init(32),
                                          cl::ReallyHidden,
                                          cl::desc("Padding of a padded allocation"));
static cl::opt<bool> TestPaddedMalloc("dtrans-test-paddedmalloc", cl::init(false),
                                      cl::ReallyHidden,
                                      cl::desc("Treat every allocation as padded"));

unsigned llvm::getPaddedMallocLimit() { return PaddedMallocLimit; }

bool llvm::hasPaddedMallocMark(const Module &M) {
  auto *Flag = mdconst::dyn_extract_or_null<ConstantInt>(M.getModuleFlag(PaddedMallocModuleFlag));
  return Flag && !Flag->isZero();
}

bool llvm::stripPaddedMallocMark(Module &M) {
  NamedMDNode *Flags = M.getModuleFlagsMetadata();
  if (!Flags || !M.getModuleFlag(PaddedMallocModuleFlag))
    return false;
  SmallVector<MDNode *, 8> Kept;
  for (MDNode *Entry : Flags->operands()) {
    auto *Key = Entry->getNumOperands() >= 2 ? dyn_cast<MDString>(Entry->getOperand(1)) : nullptr;
    if (!Key || Key->getString() != PaddedMallocModuleFlag)
      Kept.push_back(Entry);
  }
  Flags->clearOperands();
  for (MDNode *Entry : Kept)
    Flags->addOperand(Entry);
  return true;
}

/// S is "padded <N> bytes" exactly, N a signed integer in C notation
/// (0x hexadecimal, leading 0 octal, otherwise decimal) that fits in 32 bits.
static bool parsePaddedAnnotationStr(StringRef S, int &Padding) {
  Padding = 0;
  if (S.size() <= 6 || !S.consume_front("padded "))
    return false;
  bool Negative = false;
  if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
    Negative = S.front() == '-';
    S = S.drop_front();
  }
  unsigned Radix = 10;
  if (S.size() > 2 && (S.starts_with("0x") || S.starts_with("0X")) && isHexDigit(S[2])) {
    Radix = 16;
    S = S.drop_front(2);
  } else if (S.starts_with("0")) {
    Radix = 8;
  }
  uint64_t Magnitude = 0;
  size_t Digits = 0;
  for (; Digits < S.size(); ++Digits) {
    char C = S[Digits];
    unsigned Digit;
    if (C >= '0' && C <= '9')
      Digit = C - '0';
    else if (C >= 'a' && C <= 'f')
      Digit = C - 'a' + 10;
    else if (C >= 'A' && C <= 'F')
      Digit = C - 'A' + 10;
    else
      break;
    if (Digit >= Radix)
      break;
    Magnitude = Magnitude * Radix + Digit;
    // Past any 32-bit value: stop before the product can wrap.
    if (Magnitude > uint64_t(INT_MAX) + 1)
      return false;
  }
  if (Digits == 0)
    return false;
  if (Magnitude > (Negative ? uint64_t(INT_MAX) + 1 : uint64_t(INT_MAX)))
    return false;
  if (S.drop_front(Digits) != " bytes")
    return false;
  Padding = Negative ? int(-int64_t(Magnitude)) : int(Magnitude);
  return true;
}

/// V is an llvm.ptr.annotation call whose string is a padded annotation.
static bool isPaddedMarkUpAnnotation(Value *V, int &Padding) {
  Padding = 0;
  auto *Call = dyn_cast<CallInst>(V);
  if (!Call)
    return false;
  auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
  if (!Callee || Callee->getIntrinsicID() != Intrinsic::ptr_annotation ||
      Callee->getFunctionType() != Call->getFunctionType() || Call->arg_size() < 2)
    return false;
  Value *Str = Call->getArgOperand(1);
  if (auto *CE = dyn_cast<ConstantExpr>(Str))
    Str = CE->getOperand(0);
  auto *GV = dyn_cast<GlobalVariable>(Str);
  if (!GV || !GV->hasDefinitiveInitializer())
    return false;
  auto *Data = dyn_cast<ConstantDataArray>(GV->getInitializer());
  if (!Data || !Data->getElementType()->isIntegerTy(8))
    return false;
  StringRef Raw = Data->getRawDataValues();
  if (Raw.empty() || Raw.back() != '\0')
    return false;
  return parsePaddedAnnotationStr(Raw.drop_back(), Padding);
}

namespace {

/// Resolves the padding of one value for one query. Chains of GEPs and phis
/// can be thousands deep, so the walk keeps its own stack instead of
/// recursing on a worker thread's.
class InFunctionPaddingResolver {
public:
  int resolve(Value *Root);

private:
  struct Frame {
    Instruction *I;
    unsigned Next = 0;
    int Acc = INT_MAX;
  };

  /// Answers V at once when it needs no walk; otherwise pushes its frame.
  bool answerOrPush(Value *V, int &Result);
  /// The frame's next operand to resolve, or null when its result is known
  /// from Acc and the last result (which is folded in first).
  Value *advance(Frame &F, int Last, bool HaveLast);

  SmallDenseMap<Value *, int, 4> Cache;
  SmallPtrSet<Value *, 4> InProgress;
  SmallVector<Frame, 16> Stack;
};

} // namespace

bool InFunctionPaddingResolver::answerOrPush(Value *V, int &Result) {
  auto *I = dyn_cast<Instruction>(V);
  if (!I || InProgress.contains(V)) {
    Result = 0;
    return true;
  }
  auto Cached = Cache.find(V);
  if (Cached != Cache.end()) {
    Result = Cached->second;
    return true;
  }
  if (isPaddedMarkUpAnnotation(V, Result))
    return true;
  if (!isa<GetElementPtrInst>(I) && !isa<BitCastInst>(I) && !isa<PHINode>(I) &&
      !isa<SelectInst>(I)) {
    Result = 0;
    Cache[V] = 0;
    return true;
  }
  InProgress.insert(V);
  Stack.push_back(Frame{I});
  return false;
}

Value *InFunctionPaddingResolver::advance(Frame &F, int Last, bool HaveLast) {
  if (auto *Phi = dyn_cast<PHINode>(F.I)) {
    // A phi without incoming values (in a block nothing reaches) knows of
    // no padding.
    if (Phi->getNumIncomingValues() == 0) {
      F.Acc = 0;
      return nullptr;
    }
    if (HaveLast) {
      F.Acc = std::min(F.Acc, Last);
      if (Last < 1)
        return nullptr;
    }
    if (F.Next == Phi->getNumIncomingValues())
      return nullptr;
    return Phi->getIncomingValue(F.Next++);
  }
  if (auto *Select = dyn_cast<SelectInst>(F.I)) {
    if (HaveLast) {
      F.Acc = std::min(F.Acc, Last);
      if (Last < 1 || F.Next == 2)
        return nullptr;
    }
    return F.Next++ == 0 ? Select->getTrueValue() : Select->getFalseValue();
  }
  // A GEP (whatever its offset) or a bitcast: its pointer operand's padding.
  if (HaveLast) {
    F.Acc = Last;
    return nullptr;
  }
  F.Next = 1;
  return F.I->getOperand(0);
}

int InFunctionPaddingResolver::resolve(Value *Root) {
  int Result;
  if (answerOrPush(Root, Result))
    return Result;
  bool HaveLast = false;
  int Last = 0;
  while (!Stack.empty()) {
    Value *Operand = advance(Stack.back(), Last, HaveLast);
    if (Operand) {
      HaveLast = answerOrPush(Operand, Last);
      continue;
    }
    Frame Done = Stack.pop_back_val();
    Cache[Done.I] = Done.Acc;
    InProgress.erase(Done.I);
    Last = Done.Acc;
    HaveLast = true;
  }
  return Last;
}

int llvm::getPaddingForValue(Value *V) {
  auto *I = dyn_cast_or_null<Instruction>(V);
  if (!I || !I->getFunction() || !I->getFunction()->getParent() ||
      !hasPaddedMallocMark(*I->getModule()))
    return 0;
  return InFunctionPaddingResolver().resolve(V);
}
