//===- DTransLibraryInfo.cpp - DTrans signatures of library calls ---------===//
//
// LLVM's library table knows some of these names (calloc, fwrite, ...):
// those rows apply only where the target has the function. The exception
// and parallel run-time entry points are not in LLVM's table and are
// recognised by name.
//
//===----------------------------------------------------------------------===//

#include "DTransLibraryInfo.h"

#include "DTransTypeManager.h"
#include "DTransUtils.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

/// The building blocks a signature is made of.
enum Block : uint8_t { V, I1, I8, I32, I64, SZ, MD, P8, P32, P64, IOFILE, IDENT, CRIT, EXITFN };

// One row per library function. Name is matched through isAvailableLibraryFunction, and the blocks
// become DTrans types only when a query reaches the row.
struct LibrarySignature {
  const char *Name;
  Block Ret;
  std::vector<Block> Params;
};

// The row for calloc reads as a function that takes two i64 values and returns a pointer to i8.
// Rows are tried from the top and the first match wins.
const LibrarySignature LibrarySignatures[] = {
    {"__clang_call_terminate", V, {P8}},
    {"__cxa_free_exception", V, {P8}},
    {"__cxa_allocate_exception", P8, {I64}},
    {"__cxa_atexit", I32, {EXITFN, P8, P8}},
    {"atexit", I32, {EXITFN}},
    {"__cxa_begin_catch", P8, {P8}},
    {"__cxa_get_exception_ptr", P8, {P8}},
    {"__cxa_throw", V, {P8, P8, P8}},
    {"__kmpc_barrier", V, {IDENT, I32}},
    {"__kmpc_end_masked", V, {IDENT, I32}},
    {"__kmpc_end_single", V, {IDENT, I32}},
    {"__kmpc_for_static_fini", V, {IDENT, I32}},
    {"__kmpc_critical", V, {IDENT, I32, CRIT}},
    {"__kmpc_end_critical", V, {IDENT, I32, CRIT}},
    {"__kmpc_for_static_init_8", V, {IDENT, I32, I32, P32, P64, P64, P64, I64, I64}},
    {"__kmpc_for_static_init_8u", V, {IDENT, I32, I32, P32, P64, P64, P64, I64, I64}},
    {"__kmpc_global_thread_num", I32, {IDENT}},
    {"__kmpc_masked", I32, {IDENT, I32, I32}},
    {"__kmpc_push_num_threads", V, {IDENT, I32, I32}},
    {"__kmpc_single", I32, {IDENT, I32}},
    {"bcmp", I32, {P8, P8, I64}},
    {"calloc", P8, {I64, I64}},
    {"fputc", I32, {I32, IOFILE}},
    {"free", V, {P8}},
    {"fwrite", I64, {P8, I64, I64, IOFILE}},
    {"malloc", P8, {SZ}},
    {"memchr", P8, {P8, I32, I64}},
    {"puts", I32, {P8}},
    {"stpcpy", P8, {P8, P8}},
};

// Rows are keyed by intrinsic ID rather than by name, so all overloads of one intrinsic, such as
// memcpy with different length types, share a single signature.
struct IntrinsicSignature {
  Intrinsic::ID ID;
  Block Ret;
  std::vector<Block> Params;
  bool IsVarArg = false;
};

// Blocks used here must also be handled in getIntrinsicType, whose switch covers fewer kinds than
// the library one; any other block makes the whole row yield null.
const IntrinsicSignature IntrinsicSignatures[] = {
    {Intrinsic::eh_typeid_for, I32, {P8}},
    {Intrinsic::icall_branch_funnel, V, {}, true},
    {Intrinsic::lifetime_start, V, {P8}},
    {Intrinsic::lifetime_end, V, {P8}},
    {Intrinsic::memcpy, V, {P8, P8, I64, I1}},
    {Intrinsic::memmove, V, {P8, P8, I64, I1}},
    {Intrinsic::memset, V, {P8, I8, I64, I1}},
    {Intrinsic::prefetch, V, {P8, I32, I32, I32}},
    {Intrinsic::stackrestore, V, {P8}},
    {Intrinsic::vastart, V, {P8}},
    {Intrinsic::vaend, V, {P8}},
    {Intrinsic::stacksave, P8, {}},
    {Intrinsic::type_test, I1, {P8, MD}},
    {Intrinsic::vacopy, V, {P8, P8}},
};

} // namespace

// Int8 doubles as the sign that this has run: getDTransFunctionTypeImpl answers null while it is
// unset. The pointer types build on the scalar ones, so those come first.
void DTransLibraryInfo::initialize(Module &M) {
  LLVMContext &Ctx = TM.getContext();
  Int1 = TM.getOrCreateAtomicType(Type::getInt1Ty(Ctx));
  Int8 = TM.getOrCreateAtomicType(Type::getInt8Ty(Ctx));
  Int32 = TM.getOrCreateAtomicType(Type::getInt32Ty(Ctx));
  Int64 = TM.getOrCreateAtomicType(Type::getInt64Ty(Ctx));
  // A size is taken as 64 bits whatever the module's data layout says.
  SizeT = Int64;
  MetadataTy = TM.getOrCreateAtomicType(Type::getMetadataTy(Ctx));
  VoidTy = TM.getOrCreateAtomicType(Type::getVoidTy(Ctx));
  Int8Ptr = TM.getOrCreatePointerType(Int8);
  Int32Ptr = TM.getOrCreatePointerType(Int32);
  Int64Ptr = TM.getOrCreatePointerType(Int64);
  // This and the next pointer may stay null when the manager lacks the struct. Rows that use them
  // then give no signature, while the other rows still work.
  IOPtr = findIOPtrType(M);
  IdentPtr = findIdentTStructType(M);
  CriticalName = TM.getOrCreateArrayType(Int32, 8);
  CriticalNamePtr = TM.getOrCreatePointerType(CriticalName);
}

// The two spellings are tried in order, and the first struct the manager knows is used.
DTransPointerType *DTransLibraryInfo::findIOPtrType(Module &) {
  for (const char *Name : {"struct._ZTS8_IO_FILE._IO_FILE", "struct..?AU_iobuf@@._iobuf"})
    if (DTransStructType *File = TM.getStructType(Name))
      return TM.getOrCreatePointerType(File);
  return nullptr;
}

DTransPointerType *DTransLibraryInfo::findIdentTStructType(Module &M) {
  for (GlobalVariable &G : M.globals()) {
    if (G.getName().size() <= 8 || !G.getName().starts_with(".kmpc_loc"))
      continue;
    auto *Struct = dyn_cast<StructType>(G.getValueType());
    if (!Struct || !Struct->hasName())
      continue;
    DTransStructType *Ident = TM.getStructType(Struct->getName());
    // The first matching global with a named struct type settles the answer. If the manager does
    // not know that struct, the result is null and later globals are not looked at.
    return Ident ? TM.getOrCreatePointerType(Ident) : nullptr;
  }
  return nullptr;
}

DTransFunctionType *DTransLibraryInfo::getDTransFunctionType(const Function *F) {
  if (!F)
    return nullptr;
  if (auto It = Cache.find(F); It != Cache.end())
    return It->second;
  DTransFunctionType *Found = getDTransFunctionTypeImpl(F);
  // Null answers are not stored, so a function without a call now can still be recognised by a
  // later query, once it has one.
  if (Found)
    Cache[F] = Found;
  return Found;
}

DTransType *DTransLibraryInfo::getFunctionReturnType(const Function *F) {
  DTransFunctionType *Signature = getDTransFunctionType(F);
  // Null means no signature was found; a function returning void gives the DTrans void type
  // instead.
  return Signature ? Signature->getReturnType() : nullptr;
}

DTransType *DTransLibraryInfo::getFunctionArgumentType(const Function *F, unsigned I) {
  DTransFunctionType *Signature = getDTransFunctionType(F);
  // An index past the fixed parameters gives null, which includes every argument of a variadic row
  // with no listed parameters.
  return Signature && I < Signature->getNumArgs() ? Signature->getArgType(I) : nullptr;
}

DTransFunctionType *DTransLibraryInfo::getDTransFunctionTypeImpl(const Function *F) {
  if (!Int8)
    return nullptr;
  // Intrinsics are settled by their own table alone and never fall through to the library names.
  if (F->isIntrinsic())
    return getIntrinsicType(F);
  return getLibraryFunctionType(F);
}

namespace {

/// Builds a signature from its blocks; null when a block is absent.
template <class Row>
DTransFunctionType *build(DTransTypeManager &TM, const Row &R, bool IsVarArg,
                          function_ref<DTransType *(Block)> BlockType) {
  DTransType *Ret = BlockType(R.Ret);
  // Void is a real type object here, so null can only mean that the block is unavailable.
  if (!Ret)
    return nullptr;
  // Nine inline slots hold the longest rows, the two static-init entry points, without a heap
  // allocation.
  SmallVector<DTransType *, 9> Params;
  for (Block B : R.Params) {
    DTransType *Param = BlockType(B);
    // One unknown parameter rejects the whole signature, so callers never see a partly typed
    // function. Without a known FILE struct, for example, fputc and fwrite both yield null.
    if (!Param)
      return nullptr;
    Params.push_back(Param);
  }
  return TM.getOrCreateFunctionType(Ret, Params, IsVarArg);
}

} // namespace

DTransFunctionType *DTransLibraryInfo::getIntrinsicType(const Function *F) {
  auto BlockType = [this](Block B) -> DTransType * {
    switch (B) {
    case V: return VoidTy;
    case I1: return Int1;
    case I8: return Int8;
    case I32: return Int32;
    case I64: return Int64;
    case MD: return MetadataTy;
    case P8: return Int8Ptr;
    default: return nullptr;
    }
  };
  for (const IntrinsicSignature &Row : IntrinsicSignatures)
    if (Row.ID == F->getIntrinsicID())
      return build(TM, Row, Row.IsVarArg, BlockType);
  return nullptr;
}

// Availability is judged with the library info of a function that contains a call using F, so a
// declaration with no such call gets no signature.
DTransFunctionType *DTransLibraryInfo::getLibraryFunctionType(const Function *F) {
  const CallBase *FirstCall = nullptr;
  // The assignment inside the condition leaves FirstCall null when the loop ends without a match,
  // since a failed cast stores null for each user tried.
  for (const User *U : F->users())
    if ((FirstCall = dyn_cast<CallBase>(U)))
      break;
  if (!FirstCall)
    return nullptr;
  const TargetLibraryInfo &TLI = GetTLI(*FirstCall->getFunction());
  const LibrarySignature *Row = nullptr;
  for (const LibrarySignature &Candidate : LibrarySignatures)
    if (dtrans::isAvailableLibraryFunction(*F, Candidate.Name, TLI)) {
      // The pointer stays valid after the loop because the table is a static array and the
      // candidate is bound by reference.
      Row = &Candidate;
      break;
    }
  if (!Row)
    return nullptr;
  auto BlockType = [this](Block B) -> DTransType * {
    switch (B) {
    case V: return VoidTy;
    case I1: return Int1;
    case I8: return Int8;
    case I32: return Int32;
    case I64: return Int64;
    case SZ: return SizeT;
    case MD: return MetadataTy;
    case P8: return Int8Ptr;
    case P32: return Int32Ptr;
    case P64: return Int64Ptr;
    case IOFILE: return IOPtr;
    case IDENT: return IdentPtr;
    case CRIT: return CriticalNamePtr;
    case EXITFN:
      // The exit callback is modelled as a pointer to a non-variadic function taking an i8 pointer
      // and returning void. It is requested from the manager on demand instead of being kept in a
      // member.
      return TM.getOrCreatePointerType(TM.getOrCreateFunctionType(VoidTy, {Int8Ptr}, false));
    }
    return nullptr;
  };
  // Library rows have no variadic flag, so each signature built here has a fixed parameter list.
  return build(TM, *Row, false, BlockType);
}
