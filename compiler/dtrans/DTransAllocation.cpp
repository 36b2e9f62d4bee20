//===- DTransAllocation.cpp - Allocation and free call kinds --------------===//
//
// LLVM answers operator-new-likeness, freed and reallocated operands. It has
// no public query for "malloc-like but not calloc-like" nor for the size
// argument pair of a library allocator, so those come from the table below
// (by the target's library-function table), else from the callee's
// allockind and allocsize attributes.
//
//===----------------------------------------------------------------------===//

#include "DTransAllocation.h"

#include "DTransUtils.h"

#include "llvm/Analysis/MemoryBuiltins.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

#include <optional>

using namespace llvm;
using namespace llvm::dtrans;

namespace {

struct LibraryAllocator {
  LibFunc Func;
  AllocKind Kind;
  unsigned First;
  unsigned Second;
};

constexpr LibraryAllocator LibraryAllocators[] = {
    {LibFunc_malloc, Malloc, 0, NoArgument},
    {LibFunc_vec_malloc, Malloc, 0, NoArgument},
    {LibFunc_valloc, Malloc, 0, NoArgument},
    {LibFunc_pvalloc, Malloc, 0, NoArgument},
    {LibFunc___kmpc_alloc_shared, Malloc, 0, NoArgument},
    {LibFunc_calloc, Calloc, 0, 1},
    {LibFunc_vec_calloc, Calloc, 0, 1},
    {LibFunc_realloc, Realloc, 1, NoArgument},
    {LibFunc_vec_realloc, Realloc, 1, NoArgument},
    {LibFunc_reallocf, Realloc, 1, NoArgument},
};

constexpr LibFunc OperatorDeletes[] = {
    LibFunc_ZdlPv,
    LibFunc_ZdlPvRKSt9nothrow_t,
    LibFunc_ZdlPvSt11align_val_t,
    LibFunc_ZdlPvSt11align_val_tRKSt9nothrow_t,
    LibFunc_ZdlPvj,
    LibFunc_ZdlPvjSt11align_val_t,
    LibFunc_ZdlPvm,
    LibFunc_ZdlPvmSt11align_val_t,
    LibFunc_ZdaPv,
    LibFunc_ZdaPvRKSt9nothrow_t,
    LibFunc_ZdaPvSt11align_val_t,
    LibFunc_ZdaPvSt11align_val_tRKSt9nothrow_t,
    LibFunc_ZdaPvj,
    LibFunc_ZdaPvjSt11align_val_t,
    LibFunc_ZdaPvm,
    LibFunc_ZdaPvmSt11align_val_t,
    LibFunc_msvc_delete_ptr32,
    LibFunc_msvc_delete_ptr32_nothrow,
    LibFunc_msvc_delete_ptr32_int,
    LibFunc_msvc_delete_ptr64,
    LibFunc_msvc_delete_ptr64_nothrow,
    LibFunc_msvc_delete_ptr64_longlong,
    LibFunc_msvc_delete_array_ptr32,
    LibFunc_msvc_delete_array_ptr32_nothrow,
    LibFunc_msvc_delete_array_ptr32_int,
    LibFunc_msvc_delete_array_ptr64,
    LibFunc_msvc_delete_array_ptr64_nothrow,
    LibFunc_msvc_delete_array_ptr64_longlong,
};

/// The available library function the call's callee is, by its prototype.
/// A call marked nobuiltin (at the call site, or through its callee without a
/// builtin call site, as C++ new expressions are) is not the library function.
std::optional<LibFunc> libraryFunctionOf(const CallBase &Call, const TargetLibraryInfo &TLI) {
  Function *Callee = getCalledFunction(Call);
  LibFunc Func;
  if (!Callee || Call.isNoBuiltin() || !TLI.getLibFunc(*Callee, Func) ||
      !TLI.has(Func))
    return std::nullopt;
  return Func;
}

const LibraryAllocator *libraryAllocatorOf(const CallBase &Call, const TargetLibraryInfo &TLI) {
  std::optional<LibFunc> Func = libraryFunctionOf(Call, TLI);
  if (!Func)
    return nullptr;
  for (const LibraryAllocator &Allocator : LibraryAllocators)
    if (Allocator.Func == *Func)
      return &Allocator;
  return nullptr;
}

AllocFnKind allocKindAttributeOf(const CallBase &Call) {
  Attribute Kind = Call.getFnAttr(Attribute::AllocKind);
  if (!Kind.isValid())
    if (Function *Callee = getCalledFunction(Call))
      Kind = Callee->getFnAttribute(Attribute::AllocKind);
  return Kind.isValid() ? Kind.getAllocKind() : AllocFnKind::Unknown;
}

bool hasKind(AllocFnKind Kinds, AllocFnKind Kind) {
  return (Kinds & Kind) != AllocFnKind::Unknown;
}

/// The callee's allocation-size argument pair: the table, else allocsize.
std::optional<std::pair<unsigned, unsigned>> allocSizeArgsOf(const CallBase &Call,
                                                             const TargetLibraryInfo &TLI) {
  if (const LibraryAllocator *Allocator = libraryAllocatorOf(Call, TLI))
    return std::make_pair(Allocator->First, Allocator->Second);
  Attribute Size = Call.getFnAttr(Attribute::AllocSize);
  if (!Size.isValid())
    if (Function *Callee = getCalledFunction(Call))
      Size = Callee->getFnAttribute(Attribute::AllocSize);
  if (!Size.isValid())
    return std::nullopt;
  auto [First, Second] = Size.getAllocSizeArgs();
  return std::make_pair(First, Second.value_or(NoArgument));
}

/// A constant integer as a signed 64-bit value.
std::optional<int64_t> signedConstant(const Value *V) {
  auto *Constant = dyn_cast<ConstantInt>(V);
  if (!Constant || !Constant->getValue().isSignedIntN(64))
    return std::nullopt;
  return Constant->getSExtValue();
}

/// A GEP over i8 (the step is in bytes).
bool indexesBytes(const GetElementPtrInst *G) {
  return G->getSourceElementType()->isIntegerTy(8) && G->getNumIndices() >= 1;
}

} // namespace

const char *dtrans::getAllocKindName(AllocKind Kind) {
  switch (Kind) {
  case NotAllocation:
    return "NotAllocation";
  case Malloc:
    return "Malloc";
  case Calloc:
    return "Calloc";
  case Realloc:
    return "Realloc";
  case UserAlloc:
    return "UserAlloc";
  case UserAllocMemManager:
    return "UserAllocMemManager";
  case UserAllocThisSize:
    return "UserAllocThisSize";
  case NewLike:
    return "NewLike";
  }
  return "NotAllocation";
}

const char *dtrans::getFreeKindName(FreeKind Kind) {
  switch (Kind) {
  case NotFree:
    return "NotFree";
  case Free:
    return "Free";
  case UserFree:
    return "UserFree";
  case UserFreeMemManager:
    return "UserFreeMemManager";
  case UserFreeThisPtr:
    return "UserFreeThisPtr";
  case Delete:
    return "Delete";
  }
  return "NotFree";
}

AllocKind dtrans::getAllocFnKind(const CallBase *Call, const TargetLibraryInfo &TLI) {
  if (isNewLikeFn(Call, &TLI))
    return NewLike;
  const LibraryAllocator *Allocator = libraryAllocatorOf(*Call, TLI);
  const AllocFnKind Attribute = allocKindAttributeOf(*Call);
  const bool Resizes = hasKind(Attribute, AllocFnKind::Realloc);
  if ((Allocator && Allocator->Kind == Malloc) ||
      (!Resizes && hasKind(Attribute, AllocFnKind::Uninitialized)))
    return Call->arg_size() == 1 ? Malloc : NewLike;
  if ((Allocator && Allocator->Kind == Calloc) ||
      (!Resizes && hasKind(Attribute, AllocFnKind::Zeroed)))
    return Calloc;
  if ((Allocator && Allocator->Kind == Realloc) || getReallocatedOperand(Call))
    return Realloc;
  return NotAllocation;
}

void dtrans::getAllocSizeArgs(AllocKind Kind, const CallBase *Call, unsigned &SizeArg,
                              unsigned &CountArg, const TargetLibraryInfo &TLI) {
  SizeArg = NoArgument;
  CountArg = NoArgument;
  switch (Kind) {
  case UserAlloc:
  case UserAllocMemManager:
  case NewLike:
    SizeArg = 0;
    return;
  case UserAllocThisSize:
    SizeArg = 1;
    return;
  case Malloc:
  case Calloc:
  case Realloc:
    if (auto Args = allocSizeArgsOf(*Call, TLI)) {
      if (Args->second == NoArgument) {
        SizeArg = Args->first;
      } else {
        SizeArg = Args->second;
        CountArg = Args->first;
      }
    }
    return;
  case NotAllocation:
    return;
  }
}

void dtrans::collectSpecialAllocArgs(AllocKind Kind, const CallBase *Call,
                                     SmallPtrSet<const Value *, 3> &Args,
                                     const TargetLibraryInfo &TLI) {
  unsigned SizeArg = NoArgument;
  unsigned CountArg = NoArgument;
  getAllocSizeArgs(Kind, Call, SizeArg, CountArg, TLI);
  collectSpecialAllocArgs(Kind, Call, SizeArg, CountArg, Args);
}

void dtrans::collectSpecialAllocArgs(AllocKind Kind, const CallBase *Call, unsigned SizeArg,
                                     unsigned CountArg, SmallPtrSetImpl<const Value *> &Args) {
  const unsigned Count = Call->arg_size();
  if (SizeArg < Count)
    Args.insert(Call->getArgOperand(SizeArg));
  if (CountArg < Count)
    Args.insert(Call->getArgOperand(CountArg));
  if (Kind == Realloc && Count > 0)
    Args.insert(Call->getArgOperand(0));
}

bool dtrans::isFreeFn(const CallBase *Call, const TargetLibraryInfo &TLI) {
  if (getFreedOperand(Call, &TLI))
    return true;
  // LLVM knows the C library's free only by its allockind attribute.
  std::optional<LibFunc> Func = libraryFunctionOf(*Call, TLI);
  return Func && (*Func == LibFunc_free || *Func == LibFunc_vec_free);
}

bool dtrans::isDeleteFn(const CallBase *Call, const TargetLibraryInfo &TLI) {
  if (!isa<CallInst>(Call))
    return false;
  std::optional<LibFunc> Func = libraryFunctionOf(*Call, TLI);
  return Func && is_contained(OperatorDeletes, *Func);
}

void dtrans::getFreePtrArg(FreeKind Kind, const CallBase *Call, unsigned &PtrArg,
                           const TargetLibraryInfo &) {
  PtrArg = (Kind == UserFreeThisPtr || !getCalledFunction(*Call)) ? 1 : 0;
}

void dtrans::collectSpecialFreeArgs(FreeKind Kind, const CallBase *Call,
                                    SmallPtrSetImpl<const Value *> &Args,
                                    const TargetLibraryInfo &TLI) {
  unsigned PtrArg = NoArgument;
  getFreePtrArg(Kind, Call, PtrArg, TLI);
  if (PtrArg < Call->arg_size())
    Args.insert(Call->getArgOperand(PtrArg));
}

bool dtrans::analyzeGEPAsAllocationResult(GetElementPtrInst *G, const TargetLibraryInfo &TLI,
                                          CallBase **Call, AllocKind *Kind) {
  // The base: the innermost of a chain of byte GEPs, taken of the call.
  GetElementPtrInst *Base = G;
  while (auto *Inner = dyn_cast<GetElementPtrInst>(Base->getPointerOperand())) {
    if (!indexesBytes(Base))
      return false;
    Base = Inner;
  }
  if (!indexesBytes(Base))
    return false;
  auto *Allocation = dyn_cast<CallBase>(Base->getPointerOperand());
  if (!Allocation)
    return false;
  const AllocKind Found = getAllocFnKind(Allocation, TLI);
  if (Kind)
    *Kind = Found;
  if (Found != Malloc && Found != NewLike)
    return false;
  if (Call)
    *Call = Allocation;

  // The header: the size is an argument plus constants.
  if (Allocation->arg_size() == 0)
    return false;
  int64_t Offset = 0;
  for (Value *Size = Allocation->getArgOperand(0); !isa<Argument>(Size);) {
    if (auto *Add = dyn_cast<BinaryOperator>(Size); Add && Add->getOpcode() == Instruction::Add) {
      unsigned ConstantOp = 0;
      std::optional<int64_t> Step = signedConstant(Add->getOperand(0));
      if (!Step) {
        ConstantOp = 1;
        Step = signedConstant(Add->getOperand(1));
      }
      if (!Step || __builtin_add_overflow(Offset, *Step, &Offset))
        return false;
      Size = Add->getOperand(1 - ConstantOp);
      continue;
    }
    if (auto *Extend = dyn_cast<SExtInst>(Size)) {
      Size = Extend->getOperand(0);
      continue;
    }
    return false;
  }

  // The step back: a negative constant, or 0 - (ptrtoint(Q) & (2^k - 1)).
  int64_t Limit = 0;
  Value *Start = nullptr;
  Value *Index = G->getOperand(1);
  if (std::optional<int64_t> Step = signedConstant(Index)) {
    if (*Step >= 0 || *Step == INT64_MIN)
      return false;
    Limit = -*Step;
    Start = G->getPointerOperand();
  } else {
    auto *Sub = dyn_cast<BinaryOperator>(Index);
    auto *Zero = Sub && Sub->getOpcode() == Instruction::Sub
                     ? dyn_cast<ConstantInt>(Sub->getOperand(0))
                     : nullptr;
    if (!Zero || !Zero->isZero())
      return false;
    auto *And = dyn_cast<BinaryOperator>(Sub->getOperand(1));
    if (!And || And->getOpcode() != Instruction::And)
      return false;
    for (unsigned MaskOp : {1u, 0u}) {
      auto *Mask = dyn_cast<ConstantInt>(And->getOperand(MaskOp));
      auto *Cast = dyn_cast<PtrToIntInst>(And->getOperand(1 - MaskOp));
      if (!Mask || !Cast || !(Mask->isZero() || Mask->getValue().isMask()) ||
          !Mask->getValue().isSignedIntN(64) || Mask->getValue().isNegative())
        continue;
      Limit = Mask->getSExtValue();
      Start = Cast->getOperand(0);
      break;
    }
    if (!Start)
      return false;
  }

  // The move forward: byte GEPs with constant steps summing to the header,
  // ending at the base.
  auto *Step = dyn_cast<GetElementPtrInst>(Start);
  if (!Step)
    return false;
  int64_t Moved = 0;
  while (true) {
    std::optional<int64_t> Bytes =
        indexesBytes(Step) ? signedConstant(Step->getOperand(1)) : std::nullopt;
    if (!Bytes || __builtin_add_overflow(Moved, *Bytes, &Moved))
      return false;
    auto *Next = dyn_cast<GetElementPtrInst>(Step->getPointerOperand());
    if (!Next)
      break;
    Step = Next;
  }
  return Step == Base && Moved == Offset && Offset >= Limit;
}
