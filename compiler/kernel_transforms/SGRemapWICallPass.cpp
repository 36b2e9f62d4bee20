//===- SGRemapWICallPass.cpp - Ids for the sub-group construction modes ---===//

#include "SGRemapWICallPass.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::CompilationUtils;

// Replaces work-item id queries with arithmetic, or with the same query in another dimension,
// according to a mode that comes from the constructor or, when given, from this option. Linear
// mode expands global ids into local and group ids, then derives those from their values in
// dimension 0; the Y and Z modes exchange dimension 0 with their own. The size queries are renamed
// after the rewrites, which look them up by their plain names, and the mode is then recorded on
// the kernels.
static cl::opt<SubGroupConstructionMode> SYCLRemapWIMode(
    "sycl-sg-construction-mode", cl::init(SubGroupConstructionMode::X), cl::Hidden,
    cl::desc("Sub-group construction mode"),
    cl::values(clEnumValN(SubGroupConstructionMode::Linear, "linear",
                          "Construct sub-groups in linearized work-group"),
               clEnumValN(SubGroupConstructionMode::X, "0",
                          "Construct sub-groups in 0th dimension"),
               clEnumValN(SubGroupConstructionMode::Y, "1",
                          "Construct sub-groups in 1st dimension"),
               clEnumValN(SubGroupConstructionMode::Z, "2",
                          "Construct sub-groups in 2nd dimension")));

namespace {

/// The calls of `F` (use-list order); others users stay.
SmallVector<CallInst *, 16> callsOf(Function *F) {
  // The calls are copied out first because callers erase them and insert new calls of the same
  // function, which would change the use list during the walk. A null function gives an empty
  // list, so callers need no check of their own.
  SmallVector<CallInst *, 16> Calls;
  if (F)
    for (User *U : F->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == F)
          Calls.push_back(Call);
  return Calls;
}

/// A call of the query `Name` (declared, not accessing memory, with the
/// type of `Like`) with dimension `Dim`.
CallInst *query(IRBuilder<> &Builder, Module &M, StringRef Name, FunctionType *Type,
                Value *Dim, const Twine &ValueName) {
  FunctionCallee Callee = M.getOrInsertFunction(Name, Type);
  // The name may already belong to something other than a function, hence the cast. Without memory
  // access, later passes can merge repeated queries of one dimension.
  if (auto *F = dyn_cast<Function>(Callee.getCallee()))
    F->setDoesNotAccessMemory();
  return Builder.CreateCall(Callee, {Dim}, ValueName);
}

// Nothing for a dimension known only at run time. Only the low 32 bits of the constant count.
std::optional<uint64_t> constantDim(CallInst *Call) {
  if (auto *Dim = dyn_cast<ConstantInt>(Call->getArgOperand(0)))
    return Dim->getZExtValue() & 0xffffffffu;
  return std::nullopt;
}

/// Global ids in user terms: group id × enqueued local size + local id +
/// offset, so that offsets and a smaller last group count.
bool translateGetGID(Module &M) {
  Function *GID = M.getFunction(mangledGetGID());
  SmallVector<CallInst *, 16> Calls = callsOf(GID);
  for (CallInst *Call : Calls) {
    IRBuilder<> Builder(Call);
    const std::string Name = Call->getName().str();
    FunctionType *Type = GID->getFunctionType();
    Value *Dim = Call->getArgOperand(0);
    Value *LID = query(Builder, M, mangledGetLID(), Type, Dim, "lid." + Name);
    Value *Group = query(Builder, M, mangledGetGroupID(), Type, Dim, "groupid." + Name);
    Value *Size = query(Builder, M, mangledGetEnqueuedLocalSize(), Type, Dim, "lsize." + Name);
    Value *Offset = query(Builder, M, mangledGetGlobalOffset(), Type, Dim, "offset." + Name);
    // Group 2 of enqueued size 8, local id 3 and offset 100 give 2 * 8 + 3 + 100 = 119.
    Value *GroupOffset = Builder.CreateNUWMul(Group, Size, "groupoffset." + Name);
    Value *Local = Builder.CreateNUWAdd(LID, GroupOffset, "translated." + Name);
    Value *Global = Builder.CreateNUWAdd(Local, Offset, "withoffset." + Name);
    Call->replaceAllUsesWith(Global);
    Call->eraseFromParent();
  }
  return !Calls.empty();
}

bool linearizeGetLIDOrGetGroupIDCalls(Module &M, bool IsLID) {
  Function *F = M.getFunction(IsLID ? mangledGetLID() : mangledGetGroupID());
  const std::string SizeName = IsLID ? mangledGetLocalSize() : mangledGetNumGroups();
  // Taken before any rewriting: the loop inserts calls of this same function for dimension 0, and
  // those must keep their linear meaning rather than be expanded again.
  SmallVector<CallInst *, 16> Calls = callsOf(F);
  for (CallInst *Call : Calls) {
    std::optional<uint64_t> D = constantDim(Call);
    if (!D)
      continue;
    IRBuilder<> Builder(Call);
    const std::string Name = Call->getName().str();
    FunctionType *Type = F->getFunctionType();
    Value *Linear = query(Builder, M, F->getName(), Type, Builder.getInt32(0), "linearized." + Name);
    Value *Product = nullptr;
    // Multiplies the sizes of the dimensions below D, which vary faster in the linear order. With
    // sizes 4, 3, 2 and linear id 17, dimension 2 divides by 4 * 3 to get 1, and 1 % 2 is 1;
    // dimension 1 gives 17 / 4 % 3 = 1.
    for (uint64_t I = 0; I < *D; ++I) {
      Value *Size = query(Builder, M, SizeName, Type, Builder.getInt32(I), "size." + Name);
      Product = Product ? Builder.CreateNUWMul(Product, Size, "leading.dim.size." + Name) : Size;
    }
    Value *Current =
        query(Builder, M, SizeName, Type, Call->getArgOperand(0), "current.dim.size." + Name);
    // Dimension 0 has nothing below it, so only the remainder is needed: 17 % 4 = 1 for the same
    // sizes.
    Value *Q = Product ? Builder.CreateUDiv(Linear, Product) : Linear;
    Value *Recovered = Builder.CreateURem(Q, Current, "recovered." + Name);
    Call->replaceAllUsesWith(Recovered);
    Call->eraseFromParent();
  }
  return !Calls.empty();
}

bool swapDimForGetIDCalls(Module &M, unsigned D) {
  // Exchanging dimension 0 with itself would change nothing.
  if (D == 0)
    return false;
  bool Changed = false;
  for (const std::string &Name : {mangledGetGID(), mangledGetLID(), mangledGetGroupID()}) {
    Function *F = M.getFunction(Name);
    // The calls to exchange are chosen before any is replaced, so a new call is not swapped back.
    // With D = 2, dimension 0 becomes 2, 2 becomes 0, and 1 stays.
    SmallVector<CallInst *, 16> Swap;
    for (CallInst *Call : callsOf(F)) {
      std::optional<uint64_t> Dim = constantDim(Call);
      if (Dim && (*Dim == 0 || *Dim == D))
        Swap.push_back(Call);
    }
    for (CallInst *Call : Swap) {
      IRBuilder<> Builder(Call);
      const uint64_t Dim = *constantDim(Call);
      CallInst *New = Builder.CreateCall(F, {Builder.getInt32(Dim == 0 ? D : 0)},
                                         "swapped." + Call->getName());
      // A new call starts without the attributes of the old one, so they are carried over.
      New->setAttributes(Call->getAttributes());
      Call->replaceAllUsesWith(New);
      Call->eraseFromParent();
      Changed = true;
    }
  }
  return Changed;
}

bool renameGetSizeFunctions(Module &M) {
  static const std::string Names[] = {mangledGetGlobalSize(), mangledGetLocalSize(),
                                      mangledGetEnqueuedLocalSize(), mangledGetNumGroups()};
  bool Renamed = false;
  for (const std::string &Name : Names)
    if (Function *F = M.getFunction(Name)) {
      // Calls refer to the function itself, not to its name, so one rename redirects the kernel's
      // own size queries and those inserted by the rewrites alike.
      F->setName(UserVariantPrefix + Name);
      Renamed = true;
    }
  return Renamed;
}

void updateKernelMetadata(Module &M, SubGroupConstructionMode Mode) {
  for (Function *Kernel : getAllKernels(M))
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI(Kernel).SubGroupConstructionMode.set(
        static_cast<int>(Mode));
}

} // namespace

PreservedAnalyses SGRemapWICallPass::run(Module &M, ModuleAnalysisManager &) {
  // Counting occurrences lets an explicit "0" override the constructor's mode too, which a
  // comparison with the default value would miss.
  if (SYCLRemapWIMode.getNumOccurrences())
    Mode = SYCLRemapWIMode;
  bool Changed = false;
  switch (Mode) {
  case SubGroupConstructionMode::X:
    return PreservedAnalyses::all();
  case SubGroupConstructionMode::Linear:
    // Must come first: it inserts local and group id queries in the user's dimensions, which the
    // next two steps then linearise.
    Changed = translateGetGID(M);
    Changed |= linearizeGetLIDOrGetGroupIDCalls(M, /*IsLID=*/true);
    Changed |= linearizeGetLIDOrGetGroupIDCalls(M, /*IsLID=*/false);
    break;
  case SubGroupConstructionMode::Y:
  case SubGroupConstructionMode::Z:
    Changed = swapDimForGetIDCalls(M, static_cast<unsigned>(Mode));
    break;
  // Reached when some other integer was cast to the mode; an error is reported and the module
  // stays as it was.
  default:
    M.getContext().diagnose(OptimizationErrorDiagInfo(
        "sub-group construction mode " + Twine(static_cast<int>(Mode)) +
        " is not supported: use -1, 0, 1 or 2"));
    return PreservedAnalyses::all();
  }
  // Done earlier, this would make the rewrites declare the size functions anew under their plain
  // names, and their queries would miss the prefix.
  const bool Prefixed = renameGetSizeFunctions(M);
  if (!Changed && !Prefixed)
    return PreservedAnalyses::all();
  updateKernelMetadata(M, Mode);
  return PreservedAnalyses::none();
}
