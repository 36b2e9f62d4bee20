//===- RecursiveFunctionMemoize.cpp - Caches for tree recursion -----------===//

#include "RecursiveFunctionMemoize.h"

#include "analyses/WholeProgramAnalysis.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportBuilder.h"
#include "inline_report/MDInliningReport.h"

#include "OptReportBuilder.h"
#include "OptReportOptions.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;

namespace {

/// The cache size: a slot count and the slot divisor, 1 to 65535.
struct CacheSizeParser : cl::parser<unsigned> {
  explicit CacheSizeParser(cl::Option &O) : cl::parser<unsigned>(O) {}
  // Returns true on failure, as cl parsers do. The range matters twice: the value becomes the
  // divisor of the emitted remainder, where 0 is not allowed, and Transformer narrows it to 16
  // bits, where 65536 would wrap to 0.
  bool parse(cl::Option &O, StringRef ArgName, StringRef Arg, unsigned &Value) {
    if (cl::parser<unsigned>::parse(O, ArgName, Arg, Value))
      return true;
    if (Value == 0 || Value > 65535)
      return O.error("'" + Arg + "' is not a cache size from 1 to 65535");
    return false;
  }
};

} // namespace

static cl::opt<bool> EnableRecursiveFuncMemoization("enable-recursive-function-memoization",
                                                    cl::init(true), cl::Hidden);
static cl::opt<unsigned, false, CacheSizeParser>
    FuncMemoizationCacheSize("function-memoization-cache-size", cl::init(8), cl::Hidden);
// Counted in IR instructions: at the default, a function of exactly 1000 is still taken and a
// 1001st refuses it.
static cl::opt<unsigned> FuncMemoizationFuncSizeLimit("function-memoization-func-size-limit",
                                                      cl::init(1000), cl::Hidden);

namespace {

// For an indirect call Callee is null, so it differs from F and is never dereferenced. The type
// check is needed because pointers are opaque: a call may name F yet use another signature.
bool isSelfCall(const CallBase &CB, const Function *F) {
  const Function *Callee = dyn_cast<Function>(CB.getCalledOperand());
  return Callee == F && Callee->getFunctionType() == CB.getFunctionType();
}

// Accepts functions whose result depends on one integer alone, so that this argument can be the
// whole cache key. Once rewritten, F calls its helpers instead of itself, so a later run refuses
// it.
bool isCandidate(const Function *F) {
  if (F->isDeclaration() || F->isVarArg() || F->hasFnAttribute("vector-variants"))
    return false;
  if (!F->getReturnType()->isIntegerTy() || F->arg_size() != 1 ||
      !F->getArg(0)->getType()->isIntegerTy())
    return false;
  unsigned Count = 0;
  unsigned SelfCalls = 0;
  for (const Instruction &I : instructions(F)) {
    if (++Count > FuncMemoizationFuncSizeLimit)
      return false;
    // A call that is not a direct self-call, intrinsics included, ends the check. Self-calls skip
    // the memory test below, since a call without memory attributes counts as touching memory.
    if (const auto *CB = dyn_cast<CallBase>(&I)) {
      // An invoke or call-branch self-call would need its control flow kept
      // in the rewrite: such functions are refused.
      if (!isa<CallInst>(CB) || !isSelfCall(*CB, F))
        return false;
      ++SelfCalls;
      continue;
    }
    if (I.mayReadFromMemory() || I.mayWriteToMemory())
      return false;
  }
  // Two call sites let arguments recur: in f(n - 1) + f(n - 2), f(5) reaches f(3) twice, whereas n
  // * f(n - 1) meets each argument once and would gain nothing.
  return SelfCalls >= 2;
}

bool reportsInUse() {
  return OptReportOptions::shouldUseMetadataTree() && OptReportOptions::getVerbosity() != 0;
}

// Rewrites one function per object. The class is itself the IRBuilder, so the insertion point is
// shared state, and each method that emits instructions has to set it first.
class Transformer : public IRBuilder<> {
public:
  Transformer(Function *F, unsigned CacheSize)
      : IRBuilder<>(F->getContext()), F(F), M(F->getParent()),
        CacheSize(static_cast<uint16_t>(CacheSize)), CacheSizeValue(getInt32(this->CacheSize)),
        KeyTy(cast<IntegerType>(F->getArg(0)->getType())),
        ValueTy(cast<IntegerType>(F->getReturnType())) {}

  void transform();

private:
  Function *createFunction(FunctionType *Ty, StringRef Suffix, ArrayRef<StringRef> ArgNames);
  void noteCall(CallBase *CB);
  Function *createGetCacheIDFunc();
  Function *createGetCacheEntryPtrFunc();
  Function *createCacheUpdateFunc();
  Function *createCacheInitFunc();
  Function *createCachedFunc();

  Function *F;
  Module *M;
  // Must stay declared before CacheSizeValue: members are initialised in declaration order, and
  // that constant is built from this one.
  const uint16_t CacheSize;
  ConstantInt *CacheSizeValue;
  IntegerType *KeyTy;
  IntegerType *ValueTy;
  // Slot layout {key, value, engaged}. The emitted GEPs address the fields as 0, 1 and 2, so a
  // reordering has to reach all the helpers.
  StructType *EntryTy = nullptr;
  Function *GetCacheID = nullptr;
  Function *GetCacheEntryPtr = nullptr;
  Function *CacheUpdate = nullptr;
  Function *CacheInit = nullptr;
  Function *Cached = nullptr;
};

// The helper comes back with an empty entry block, which the caller must fill and terminate. The
// inlining reports learn of the function here, before a call site inside it is noted.
Function *Transformer::createFunction(FunctionType *Ty, StringRef Suffix,
                                      ArrayRef<StringRef> ArgNames) {
  Function *New = Function::Create(Ty, GlobalValue::PrivateLinkage, F->getName() + Suffix, M);
  for (auto [Arg, Name] : zip(New->args(), ArgNames))
    Arg.setName(Name);
  BasicBlock::Create(getContext(), "entry", New);
  if (InlineReport *IR = getInlineReport(); IR && IR->isActive())
    IR->addFunction(New);
  if (InlineReportBuilder *IRB = getMDInlineReport())
    IRB->addFunction(New);
  return New;
}

void Transformer::noteCall(CallBase *CB) {
  if (InlineReport *IR = getInlineReport(); IR && IR->isActive())
    IR->addCallSite(CB, /*AddToCaller=*/true);
  if (InlineReportBuilder *IRB = getMDInlineReport())
    IRB->addCallSite(CB);
}

// Slot is key mod CacheSize, and different keys may share one: with 8 slots an i64 key of 2^32 + 3
// is cut to 3 and lands in slot 3, as 11 does. The cached copy therefore compares the whole key.
// Zero extension makes an i8 key of -1 255, hence slot 7.
Function *Transformer::createGetCacheIDFunc() {
  Function *New = createFunction(FunctionType::get(getInt32Ty(), {KeyTy}, false),
                                 ".get_cache_id", {"key"});
  SetInsertPoint(&New->getEntryBlock());
  Value *Key32 = CreateZExtOrTrunc(New->getArg(0), getInt32Ty(), "key.32");
  CreateRet(CreateURem(Key32, CacheSizeValue, "idx"));
  return New;
}

Function *Transformer::createGetCacheEntryPtrFunc() {
  Function *New = createFunction(FunctionType::get(getPtrTy(), {KeyTy, getPtrTy()}, false),
                                 ".get_cache_entry_ptr", {"key", "cache"});
  SetInsertPoint(&New->getEntryBlock());
  CallInst *Idx = CreateCall(GetCacheID, {New->getArg(0)}, "idx");
  noteCall(Idx);
  Value *Idx64 = CreateZExt(Idx, getInt64Ty(), "idx.64");
  CreateRet(CreateGEP(EntryTy, New->getArg(1), {Idx64}, "cache.entry"));
  return New;
}

// Writes without looking at what the slot holds, so the newest result evicts an older key's.
Function *Transformer::createCacheUpdateFunc() {
  Function *New = createFunction(
      FunctionType::get(getVoidTy(), {KeyTy, ValueTy, getPtrTy()}, false), ".cache_update",
      {"key", "value", "cache"});
  SetInsertPoint(&New->getEntryBlock());
  const DataLayout &DL = M->getDataLayout();
  CallInst *Entry = CreateCall(GetCacheEntryPtr, {New->getArg(0), New->getArg(2)}, "entry.ptr");
  noteCall(Entry);
  CreateAlignedStore(New->getArg(0), CreateStructGEP(EntryTy, Entry, 0, "key.ptr"),
                     DL.getABITypeAlign(KeyTy));
  CreateAlignedStore(New->getArg(1), CreateStructGEP(EntryTy, Entry, 1, "value.ptr"),
                     DL.getABITypeAlign(ValueTy));
  CreateAlignedStore(getTrue(), CreateStructGEP(EntryTy, Entry, 2, "engaged.ptr"),
                     DL.getABITypeAlign(getInt1Ty()));
  CreateRetVoid();
  return New;
}

// Clears the engaged flags alone, for slots 0 to CacheSize - 1. Keys and values stay uninitialised
// and must not be read until the flag is seen set.
Function *Transformer::createCacheInitFunc() {
  Function *New = createFunction(FunctionType::get(getVoidTy(), {getPtrTy()}, false),
                                 ".cache_init", {"cache"});
  LLVMContext &C = getContext();
  BasicBlock *Entry = &New->getEntryBlock();
  BasicBlock *Exit = BasicBlock::Create(C, "exit", New);
  BasicBlock *Cond = BasicBlock::Create(C, "loop.cond", New);
  BasicBlock *Body = BasicBlock::Create(C, "loop.body", New);
  SetInsertPoint(Entry);
  CreateBr(Cond);
  SetInsertPoint(Cond);
  PHINode *I = CreatePHI(getInt64Ty(), 2, "loop.i");
  Value *Cmp = CreateICmpULT(I, getInt64(CacheSize), "cmp");
  CreateCondBr(Cmp, Body, Exit);
  SetInsertPoint(Body);
  Value *Engaged = CreateGEP(EntryTy, New->getArg(0), {I, getInt32(2)}, "engaged.ptr");
  CreateAlignedStore(getFalse(), Engaged, M->getDataLayout().getABITypeAlign(getInt1Ty()));
  Value *Next = CreateAdd(I, getInt64(1), "loop.i.next");
  CreateBr(Cond);
  // The phi gets its inputs last, because Next exists only once the body is built.
  I->addIncoming(getInt64(0), Entry);
  I->addIncoming(Next, Body);
  SetInsertPoint(Exit);
  CreateRetVoid();
  return New;
}

// The entry block loads the flag of the key's slot, check.2 compares the stored key, and a match
// returns the stored value. Either failure goes to calc.val and on into a clone of F's body, which
// recurses into this function with the same cache pointer, so the whole call tree shares its
// results.
Function *Transformer::createCachedFunc() {
  Function *New = createFunction(FunctionType::get(ValueTy, {KeyTy, getPtrTy()}, false),
                                 ".cached", {F->getArg(0)->getName(), "cache"});
  LLVMContext &C = getContext();
  const DataLayout &DL = M->getDataLayout();
  Argument *Key = New->getArg(0);
  Argument *Cache = New->getArg(1);
  BasicBlock *Entry = &New->getEntryBlock();
  BasicBlock *Check = BasicBlock::Create(C, "check.2", New);
  BasicBlock *Hit = BasicBlock::Create(C, "get.cache.val", New);
  BasicBlock *Calc = BasicBlock::Create(C, "calc.val", New);

  SetInsertPoint(Entry);
  CallInst *EntryPtr = CreateCall(GetCacheEntryPtr, {Key, Cache}, "entry.ptr");
  noteCall(EntryPtr);
  Value *EngagedPtr = CreateStructGEP(EntryTy, EntryPtr, 2, "engaged.ptr");
  Value *Engaged =
      CreateAlignedLoad(getInt1Ty(), EngagedPtr, DL.getABITypeAlign(getInt1Ty()), "engaged");
  // The flag is tested before the key because an unengaged slot's key is uninitialised, and
  // branching on it would be undefined.
  CreateCondBr(CreateICmpEQ(Engaged, getTrue(), "is.engaged"), Check, Calc);

  SetInsertPoint(Check);
  Value *KeyPtr = CreateStructGEP(EntryTy, EntryPtr, 0, "key.ptr");
  Value *StoredKey = CreateAlignedLoad(KeyTy, KeyPtr, DL.getABITypeAlign(KeyTy), "key.val");
  CreateCondBr(CreateICmpEQ(StoredKey, Key, "cache.entry.found"), Hit, Calc);

  SetInsertPoint(Hit);
  Value *ValPtr = CreateStructGEP(EntryTy, EntryPtr, 1, "val.ptr");
  CreateRet(CreateAlignedLoad(ValueTy, ValPtr, DL.getABITypeAlign(ValueTy), "cached.val"));

  // The copy of F's body follows; its blocks are the ones after "calc.val".
  ValueToValueMapTy VMap;
  VMap[F->getArg(0)] = Key;
  SmallVector<ReturnInst *, 8> Returns;
  // Four blocks so far, so the clone's blocks are those from index 4 on.
  const size_t BlocksBefore = New->size();
  // Cloning also copies F's metadata attachments. The new function's own report is set aside here
  // and put back afterwards; if it is null, that removes the copied one.
  MDNode *OwnInliningReport = New->getMetadata(InlineReportTypes::FunctionInliningReportName);
  CloneFunctionInto(New, F, VMap, CloneFunctionChangeType::LocalChangesOnly, Returns);
  // The copy has a signature of its own: it keeps F's function attributes
  // only, and its own reports. It reads and writes the cache, so what F says
  // of its memory effects (or of being speculatable) is not true of it.
  New->setAttributes(AttributeList::get(getContext(), F->getAttributes().getFnAttrs(),
                                        AttributeSet(), {}));
  New->removeFnAttr(Attribute::Memory);
  New->removeFnAttr(Attribute::Speculatable);
  // Cloning copied F's visibility and locality too: a private function is
  // local with the default visibility.
  New->setVisibility(GlobalValue::DefaultVisibility);
  New->setDSOLocal(true);
  OptReportTraits<Function>::eraseOptReport(*New);
  New->setMetadata(InlineReportTypes::FunctionInliningReportName, OwnInliningReport);

  if (reportsInUse())
    if (OptReport R = OptReportTraits<Function>::getOptReport(*F)) {
      OptReport Copy = R.copyDeep(VMap);
      Copy.setName(New->getName());
      OptReportTraits<Function>::setOptReport(*New, Copy);
      // F keeps its report but gives up the children, whose code now lives in the copy. The
      // early-increment range steps on before a child is unlinked.
      for (OptReport Child : make_early_inc_range(R.children()))
        Child.removeDeep();
    }

  // Gathered first, since replacing a call erases it from the block being walked. The cloned calls
  // still target F; left so, each would start a fresh cache.
  SmallVector<CallInst *, 8> SelfCalls;
  size_t Index = 0;
  BasicBlock *ClonedEntry = nullptr;
  for (BasicBlock &BB : *New) {
    if (Index++ < BlocksBefore)
      continue;
    if (!ClonedEntry)
      ClonedEntry = &BB;
    for (Instruction &I : BB)
      if (auto *CI = dyn_cast<CallInst>(&I); CI && CI->getCalledOperand() == F)
        SelfCalls.push_back(CI);
  }
  for (CallInst *Old : SelfCalls) {
    SetInsertPoint(Old);
    SmallVector<Value *, 2> Args(Old->args());
    Args.push_back(Cache);
    CallInst *NewCall = CreateCall(New, Args);
    if (Old->hasName())
      NewCall->setName(Old->getName() + ".cached");
    if (InlineReport *IR = getInlineReport(); IR && IR->isActive())
      IR->replaceCallBaseWithCallBase(Old, NewCall, /*UpdateReason=*/false);
    if (InlineReportBuilder *IRB = getMDInlineReport())
      IRB->replaceCallBaseWithCallBase(Old, NewCall, /*UpdateReason=*/false);
    Old->replaceAllUsesWith(NewCall);
    Old->eraseFromParent();
  }
  ClonedEntry->setName("entry." + F->getName());
  SetInsertPoint(Calc);
  CreateBr(ClonedEntry);
  // The result is stored just before each return, with the slot looked up afresh. It may have
  // changed hands meanwhile: with 8 slots, computing key 11 may leave key 3 in slot 3, and the
  // return for 11 then overwrites it.
  for (ReturnInst *Ret : Returns) {
    SetInsertPoint(Ret);
    CallInst *Update = CreateCall(CacheUpdate, {Key, Ret->getReturnValue(), Cache});
    noteCall(Update);
  }
  return New;
}

// Order matters: the helpers need EntryTy, get_cache_entry_ptr calls get_cache_id, cache_update
// calls get_cache_entry_ptr, and the cached copy calls the last two and clones F's body while it
// still exists. F is then refilled as a wrapper, so its callers need no change.
void Transformer::transform() {
  EntryTy = StructType::create(getContext(), {KeyTy, ValueTy, getInt1Ty()}, "struct.cache");
  GetCacheID = createGetCacheIDFunc();
  GetCacheEntryPtr = createGetCacheEntryPtrFunc();
  CacheUpdate = createCacheUpdateFunc();
  CacheInit = createCacheInitFunc();
  Cached = createCachedFunc();

  if (reportsInUse())
    if (OptReport Previous = OptReportTraits<Function>::getOptReport(*F)) {
      const OptReportBuilder Builder(getContext(), OptReportPhase::All);
      for (Function *New : {GetCacheID, GetCacheEntryPtr, CacheUpdate, CacheInit, Cached}) {
        OptReport R = OptReportThunk<Function>(*New, Builder).getOrCreateOptReport();
        R.moveAfterDeep(Previous);
        // Advancing Previous chains the reports in creation order instead of placing each directly
        // after F's.
        Previous = R;
      }
    }

  // deleteBody also makes the linkage external and drops attached metadata, so what must survive
  // is read first.
  const GlobalValue::LinkageTypes Linkage = F->getLinkage();
  MDNode *InliningReport = F->getMetadata(InlineReportTypes::FunctionInliningReportName);
  OptReport FunctionReport = OptReportTraits<Function>::getOptReport(*F);
  F->deleteBody();
  if (InliningReport)
    F->setMetadata(InlineReportTypes::FunctionInliningReportName, InliningReport);
  // The function's optimisation report stays its report.
  if (FunctionReport)
    OptReportTraits<Function>::setOptReport(*F, FunctionReport);

  BasicBlock *Entry = BasicBlock::Create(getContext(), "entry", F);
  SetInsertPoint(Entry);
  // The cache lives in F's frame, so threads do not share it. With i32 key and value an entry
  // usually takes 12 bytes: 96 for 8 slots, 786420 for 65535.
  AllocaInst *Cache = CreateAlloca(EntryTy, CacheSizeValue);
  CallInst *Init = CreateCall(CacheInit, {Cache});
  noteCall(Init);
  CallInst *Result = CreateCall(Cached, {F->getArg(0), Cache}, "res");
  noteCall(Result);
  CreateRet(Result);
  F->setLinkage(Linkage);
}

} // namespace

PreservedAnalyses RecursiveFunctionMemoizePass::run(Module &M, ModuleAnalysisManager &) {
  if (!EnableRecursiveFuncMemoization)
    return PreservedAnalyses::all();
  // Collected before rewriting, because transform() adds functions to the module being walked.
  SmallVector<Function *, 4> Candidates;
  for (Function &F : M)
    if (isCandidate(&F))
      Candidates.push_back(&F);
  for (Function *F : Candidates)
    Transformer(F, FuncMemoizationCacheSize).transform();
  if (Candidates.empty())
    return PreservedAnalyses::all();
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<WholeProgramAnalysis>();
  return PA;
}
