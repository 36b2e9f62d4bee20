//===- X86PreISelIntrinsicLowering.cpp - Core-type query before ISel ------===//

#include "X86PreISelIntrinsicLowering.h"

#include "codegen/CodeGenCallError.h"

#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/ModuleUtils.h"

#include <optional>

using namespace llvm;

namespace {

// Replaces calls of the core-type query with inline IR that reads a byte table and falls back to a
// detection call. The module walk picks declarations by name and signature and hands them to
// lowerFastCpuIdCoreType, which gathers the calls, checks that the runtime names can be used, adds
// the runtime symbols and only then rewrites. That order leaves the module's code unchanged when
// there is nothing to rewrite or a name clashes. The new and the legacy pass are thin wrappers
// around the same walk.
constexpr StringLiteral CoreTypeQueryName = "llvm.x86.zemyx.fast.cpuid.coretype";
/// Bytes 0 .. 1023: the core type by the low 10 bits of the processor
/// number (0: no entry); byte 1024: 255 once the table is filled.
constexpr unsigned CoreTypeTableEntries = 1024;
// Sits just past the last entry, so an index masked to 0 .. 1023 cannot reach it; the table type
// is therefore 1025 bytes long.
constexpr unsigned CoreTypeReadyByte = 1024;

constexpr StringLiteral CoreTypeInitName = "__init_cpu_core_type";
constexpr StringLiteral CoreTypeTableName = "__cpu_core_type";
constexpr StringLiteral CoreTypeDetectName = "__detect_cpu_core_type";

/// The name of a global of `M` the lowering would use but that is already
/// something else: a value other than a function of type `Type`.
std::optional<StringRef> conflictingFunction(const Module &M, StringRef Name, FunctionType *Type) {
  // An absent name is no conflict, since the lowering then declares it; an existing function of
  // the same type is reused.
  const GlobalValue *Existing = M.getNamedValue(Name);
  if (Existing && (!isa<Function>(Existing) || Existing->getValueType() != Type))
    return Name;
  return std::nullopt;
}

} // namespace

bool llvm::lowerFastCpuIdCoreType(Function &F) {
  // Gathered up front because the rewriting erases calls, which would change the user list during
  // the walk. Users that merely take the address of `F` are left out.
  SmallVector<CallInst *, 4> Calls;
  for (User *U : F.users())
    if (auto *CI = dyn_cast<CallInst>(U); CI && CI->getCalledOperand() == &F)
      Calls.push_back(CI);
  if (Calls.empty())
    return false;

  Module &M = *F.getParent();
  LLVMContext &Ctx = M.getContext();
  Type *I8 = Type::getInt8Ty(Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Type *I64 = Type::getInt64Ty(Ctx);
  FunctionType *InitType = FunctionType::get(Type::getVoidTy(Ctx), false);
  FunctionType *DetectType = FunctionType::get(I8, false);
  auto *TableType = ArrayType::get(I8, CoreTypeTableEntries + 1);
  // The program's own globals of these names would be run, read or called
  // in the runtime's place.
  std::optional<StringRef> Conflict = conflictingFunction(M, CoreTypeInitName, InitType);
  if (!Conflict)
    Conflict = conflictingFunction(M, CoreTypeDetectName, DetectType);
  const GlobalValue *ExistingTable = M.getNamedValue(CoreTypeTableName);
  if (!Conflict && ExistingTable &&
      (!isa<GlobalVariable>(ExistingTable) || ExistingTable->getValueType() != TableType))
    Conflict = CoreTypeTableName;
  if (Conflict) {
    for (CallInst *C : Calls)
      reportCodeGenCallError(*C, "the core-type query needs the name " + *Conflict +
                                     ", which the module gives to another global");
    return false;
  }
  // The constructor fills the table and sets its readiness byte.
  FunctionCallee Init = M.getOrInsertFunction(CoreTypeInitName, InitType);
  // The casts here rely on the conflict checks above: whatever already holds these names has the
  // expected kind and type. Constructors with a priority below 65535 run earlier.
  appendToGlobalCtors(M, cast<Function>(Init.getCallee()), 65535);
  auto *Table = cast<GlobalVariable>(M.getOrInsertGlobal(CoreTypeTableName, TableType));
  Table->setUnnamedAddr(GlobalValue::UnnamedAddr::Local);
  FunctionCallee Detect = M.getOrInsertFunction(CoreTypeDetectName, DetectType);
  MDNode *TableHitLikely = MDBuilder(Ctx).createBranchWeights(2000, 1);
  // Marked as having side effects so that two reads are not merged: the thread may move to another
  // processor between them. The q modifier prints the 64-bit register name, which rdpid takes in
  // 64-bit mode, while the IR uses the low 32 bits.
  InlineAsm *ReadProcessorId =
      InlineAsm::get(FunctionType::get(I32, false), "rdpid ${0:q}", "=r", /*hasSideEffects=*/true,
                     /*isAlignStack=*/false, InlineAsm::AD_ATT, /*canThrow=*/false);

  for (CallInst *C : Calls) {
    // Read afresh for each call, because the split for an earlier call in the same block may have
    // moved this one into a new block.
    BasicBlock *B = C->getParent();
    Function *Fn = B->getParent();
    BasicBlock *T = B->splitBasicBlock(C->getIterator());
    BasicBlock *S = BasicBlock::Create(Ctx, "", Fn);
    // The split leaves `B` ending in a plain branch to `T`; it has to go before the conditional
    // branch on readiness can end the block.
    B->getTerminator()->eraseFromParent();
    IRBuilder<> Builder(B);
    Value *ReadyAddress = Builder.CreateInBoundsGEP(
        TableType, Table, {ConstantInt::get(I64, 0), ConstantInt::get(I64, CoreTypeReadyByte)});
    Value *Ready = Builder.CreateICmpEQ(Builder.CreateLoad(I8, ReadyAddress), ConstantInt::get(I8, 255));
    BasicBlock *R = BasicBlock::Create(Ctx, "", Fn, T);
    // While the byte is anything but 255, control goes straight to `T` and the query yields 0,
    // without reading an entry or calling the detection function.
    Builder.CreateCondBr(Ready, R, T);
    Builder.SetInsertPoint(R);
    // Keeps the index within the table: processor number 1030 becomes 1030 & 1023 = 6 and shares
    // entry 6.
    Value *Processor = Builder.CreateAnd(Builder.CreateCall(ReadProcessorId), CoreTypeTableEntries - 1);
    Value *EntryAddress = Builder.CreateInBoundsGEP(TableType, Table, {ConstantInt::get(I64, 0), Processor});
    Value *Entry = Builder.CreateLoad(I8, EntryAddress);
    Builder.CreateCondBr(Builder.CreateICmpNE(Entry, ConstantInt::get(I8, 0)), T, S, TableHitLikely);
    Builder.SetInsertPoint(S);
    Value *Detected = Builder.CreateCall(Detect);
    Builder.CreateBr(T);

    Builder.SetInsertPoint(T, T->getFirstInsertionPt());
    // Needs one incoming value for each predecessor of `T`: 0 from `B` when the table is not
    // ready, the nonzero entry from `R`, and the detected type from `S`. A new path into `T` needs
    // its own entry here.
    PHINode *CoreType = Builder.CreatePHI(I8, 3);
    CoreType->addIncoming(ConstantInt::get(I8, 0), B);
    CoreType->addIncoming(Entry, R);
    CoreType->addIncoming(Detected, S);
    C->replaceAllUsesWith(CoreType);
    C->eraseFromParent();
  }
  return true;
}

bool X86PreISelIntrinsicLoweringImpl::lowerIntrinsics(Module &M) {
  bool Changed = false;
  // Lowering may add the runtime's declarations to the function list during this walk; their names
  // differ from the query's, so they are skipped if reached.
  for (Function &F : make_early_inc_range(M)) {
    // A declaration of another type is no query this lowering knows; its
    // calls stay for the check before selection.
    if (!F.isDeclaration() || F.getName() != CoreTypeQueryName || !F.getReturnType()->isIntegerTy(8) ||
        F.arg_size() != 0 || F.isVarArg())
      continue;
    Changed |= lowerFastCpuIdCoreType(F);
  }
  return Changed;
}

// A rewrite splits blocks and adds globals, so no analysis is kept after one.
PreservedAnalyses X86PreISelIntrinsicLoweringPass::run(Module &M, ModuleAnalysisManager &) {
  return X86PreISelIntrinsicLoweringImpl().lowerIntrinsics(M) ? PreservedAnalyses::none()
                                                                 : PreservedAnalyses::all();
}

namespace {

class X86PreISelIntrinsicLoweringLegacy : public ModulePass {
public:
  static char ID;
  X86PreISelIntrinsicLoweringLegacy() : ModulePass(ID) {
    initializeX86PreISelIntrinsicLoweringLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "X86 Pre-ISel Intrinsic Lowering"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override { AU.addRequired<TargetPassConfig>(); }

  bool runOnModule(Module &M) override { return X86PreISelIntrinsicLoweringImpl().lowerIntrinsics(M); }
};

} // namespace

char X86PreISelIntrinsicLoweringLegacy::ID = 0;

// The dependency entry has TargetPassConfig registered before this pass, whose getAnalysisUsage
// requires it.
INITIALIZE_PASS_BEGIN(X86PreISelIntrinsicLoweringLegacy, "x86-pre-isel-intrinsic-lowering",
                      "X86 Pre-ISel Intrinsic Lowering", false, false)
INITIALIZE_PASS_DEPENDENCY(TargetPassConfig)
INITIALIZE_PASS_END(X86PreISelIntrinsicLoweringLegacy, "x86-pre-isel-intrinsic-lowering",
                    "X86 Pre-ISel Intrinsic Lowering", false, false)

ModulePass *llvm::createX86PreISelIntrinsicLoweringLegacyPass() {
  return new X86PreISelIntrinsicLoweringLegacy();
}
