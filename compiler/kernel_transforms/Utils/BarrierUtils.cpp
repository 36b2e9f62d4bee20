//===- BarrierUtils.cpp - Synchronisation points of a kernel module -------===//

#include "Utils/BarrierUtils.h"
#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <array>
#include <string>

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

/// Before `I`, or nowhere when it is null.
static InsertPosition positionBefore(Instruction *I) {
  return I ? InsertPosition(I->getIterator()) : InsertPosition(nullptr);
}

void BarrierUtils::init(Module *M) {
  m_module = M;
  LLVMContext &ctx = M->getContext();
  m_sizeTBits = M->getDataLayout().getPointerSizeInBits(0);
  m_i32Ty = Type::getInt32Ty(ctx);
  m_sizeTTy = IntegerType::get(ctx, m_sizeTBits);
  m_i8Ty = Type::getInt8Ty(ctx);

  m_barrierFunc = m_dummyBarrierFunc = m_specialBufferFunc = nullptr;
  m_localSizeFunc = m_globalIdFunc = m_deviceBarrierFunc = nullptr;
  m_localIdFunc = m_baseGlobalIdFunc = nullptr;

  m_barriers.clear();
  m_dummyBarriers.clear();
  m_syncComputed = false;
  m_localIdCalls.clear();
  m_localIdComputed = false;
  m_globalIdCalls.clear();
  m_globalIdComputed = false;
}

//===----------------------------------------------------------------------===//
// Synchronisation sets
//===----------------------------------------------------------------------===//

void BarrierUtils::computeSyncSets() {
  if (m_syncComputed)
    return;
  m_barriers.clear();
  m_dummyBarriers.clear();
  findAllUsesOfFunc(CompilationUtils::mangledBarrier(), m_barriers);
  findAllUsesOfFunc(
      CompilationUtils::mangledWGBarrier(CompilationUtils::BarrierType::NoScope),
      m_barriers);
  findAllUsesOfFunc(CompilationUtils::mangledWGBarrier(
                        CompilationUtils::BarrierType::WithScope),
                    m_barriers);
  findAllUsesOfFunc(DummyBarrierName, m_dummyBarriers);
  m_syncComputed = true;
}

void BarrierUtils::findAllUsesOfFunc(StringRef Name, InstSet &Set) {
  Function *F = m_module->getFunction(Name);
  if (!F)
    return;
  for (User *user : F->users())
    if (auto *I = dyn_cast<Instruction>(user))
      Set.insert(I);
}

SyncType BarrierUtils::getSyncType(Instruction *I) {
  if (!isa<CallInst>(I))
    return SyncType::None;
  computeSyncSets();
  if (m_barriers.contains(I))
    return SyncType::Barrier;
  if (m_dummyBarriers.contains(I))
    return SyncType::DummyBarrier;
  return SyncType::None;
}

bool BarrierUtils::isBarrierCall(Instruction *I) {
  computeSyncSets();
  return m_barriers.contains(I);
}

bool BarrierUtils::isDummyBarrierCall(Instruction *I) {
  computeSyncSets();
  return m_dummyBarriers.contains(I);
}

BarrierUtils::InstVector BarrierUtils::getAllSynchronizeInstructions() {
  computeSyncSets();
  InstVector all(m_barriers.begin(), m_barriers.end());
  all.append(m_dummyBarriers.begin(), m_dummyBarriers.end());
  return all;
}

BarrierUtils::FuncSet BarrierUtils::getAllFunctionsWithSynchronization() {
  FuncSet functions;
  for (Instruction *I : getAllSynchronizeInstructions())
    functions.insert(I->getFunction());
  return functions;
}

BarrierUtils::FuncSet BarrierUtils::getRecursiveFunctionsWithSync() {
  FuncSet recursive;
  for (Function *F : getAllFunctionsWithSynchronization()) {
    NamedMDValueAccessor<bool> mark(F, "recursive_call");
    if (mark.hasValue() && mark.get())
      recursive.insert(F);
  }
  return recursive;
}

BarrierUtils::FuncSet BarrierUtils::getSyncFunctionsOnCallCycles() {
  FuncSet sync = getAllFunctionsWithSynchronization();
  // Callees among the synchronising functions, by direct call.
  DenseMap<Function *, SmallVector<Function *, 4>> callees;
  for (Function *F : sync)
    for (User *user : F->users())
      if (auto *call = dyn_cast<CallBase>(user);
          call && call->getCalledOperand() == F &&
          sync.contains(call->getFunction()))
        callees[call->getFunction()].push_back(F);

  FuncSet onCycle;
  for (Function *F : sync) {
    SmallVector<Function *, 8> work(callees.lookup(F));
    SmallPtrSet<Function *, 8> seen;
    while (!work.empty()) {
      Function *G = work.pop_back_val();
      if (G == F) {
        onCycle.insert(F);
        break;
      }
      if (seen.insert(G).second)
        append_range(work, callees.lookup(G));
    }
  }
  return onCycle;
}

BarrierUtils::CallVector BarrierUtils::getDeviceBarrierCallInsts() {
  CallVector calls;
  for (const std::string &name :
       {CompilationUtils::mangledDeviceBarrier(),
        CompilationUtils::mangledDeviceBarrierWithScope()})
    append_range(calls, CompilationUtils::getCallInstUsersOfFunc(*m_module, name));
  return calls;
}

BarrierUtils::CallVector BarrierUtils::getWGCallInstructions(CALL_BI_TYPE Type) {
  CallVector calls;
  for (Function &F : *m_module) {
    if (!F.isDeclaration())
      continue;
    StringRef name = F.getName();
    bool selected = false;
    switch (Type) {
    case CALL_BI_TYPE_WG:
      selected = CompilationUtils::isWorkGroupBuiltin(name) &&
                 !CompilationUtils::isWorkGroupSort(name);
      break;
    case CALL_BI_TYPE_WG_ASYNC_OR_PIPE:
      selected = CompilationUtils::isWorkGroupAsyncOrPipeBuiltin(name, *m_module);
      break;
    case CALL_BI_TYPE_WG_SORT:
      selected = CompilationUtils::isWorkGroupSort(name);
      break;
    }
    if (!selected)
      continue;
    for (User *user : F.users())
      if (auto *call = dyn_cast<CallInst>(user))
        calls.push_back(call);
  }
  return calls;
}

//===----------------------------------------------------------------------===//
// Kernels and vector widths
//===----------------------------------------------------------------------===//

SmallVector<Function *, 8> BarrierUtils::getAllKernelsAndVectorizedCounterparts(
    ArrayRef<Function *> Kernels) {
  SmallVector<Function *, 8> result;
  for (Function *kernel : Kernels) {
    if (!kernel)
      continue;
    result.push_back(kernel);
    if (Function *vector =
            KernelInternalMetadataAPI(kernel).VectorizedKernel.get())
      result.push_back(vector);
  }
  return result;
}

SmallVector<Function *, 8> BarrierUtils::getAllKernelsWithBarrier() {
  SmallVector<Function *, 8> all = KernelList(m_module).getList();
  if (all.empty())
    return {};
  SmallVector<Function *, 8> withBarrier;
  for (Function *kernel : all) {
    if (!kernel)
      continue;
    KernelInternalMetadataAPI internal(kernel);
    if (!internal.NoBarrierPath.hasValue() || !internal.NoBarrierPath.get())
      withBarrier.push_back(kernel);
  }
  for (Function *F : getAllKernelsAndVectorizedCounterparts(all)) {
    KernelInternalMetadataAPI internal(F);
    m_vectorizationWidths[F] =
        internal.VectorizedWidth.hasValue()
            ? static_cast<unsigned>(internal.VectorizedWidth.get())
            : 1;
  }
  return getAllKernelsAndVectorizedCounterparts(withBarrier);
}

unsigned BarrierUtils::getFunctionVectorizationWidth(const Function *F) const {
  auto recorded = m_vectorizationWidths.find(F);
  if (recorded != m_vectorizationWidths.end())
    return recorded->second;
  if (F->hasFnAttribute("widened-size")) {
    unsigned width = 0;
    if (F->getFnAttribute("widened-size").getValueAsString().getAsInteger(10, width))
      return 0;
    return width;
  }
  KernelInternalMetadataAPI internal(const_cast<Function *>(F));
  return internal.VectorizedWidth.hasValue()
             ? static_cast<unsigned>(internal.VectorizedWidth.get())
             : 1;
}

//===----------------------------------------------------------------------===//
// Building calls
//===----------------------------------------------------------------------===//

Function *BarrierUtils::getOrCreateDeclaration(Function *&Cache, StringRef Name,
                                               Type *Ret,
                                               ArrayRef<Type *> Params,
                                               bool ReadNone) {
  if (Cache)
    return Cache;
  Cache = m_module->getFunction(Name);
  if (!Cache) {
    Cache = CompilationUtils::createFunctionDeclaration(Name, Ret, Params,
                                                        m_module);
    if (ReadNone)
      CompilationUtils::SetFunctionAttributeReadNone(Cache);
  }
  return Cache;
}

CallInst *BarrierUtils::createBarrier(Instruction *InsertBefore) {
  bool created = !m_barrierFunc && !m_module->getFunction(
      CompilationUtils::mangledWGBarrier(CompilationUtils::BarrierType::NoScope));
  Function *barrier = getOrCreateDeclaration(
      m_barrierFunc,
      CompilationUtils::mangledWGBarrier(CompilationUtils::BarrierType::NoScope),
      Type::getVoidTy(m_module->getContext()), {m_i32Ty}, false);
  if (created)
    barrier->addFnAttr(Attribute::Convergent);
  // The local-memory fence of OpenCL, in the declaration's parameter type.
  FunctionType *type = barrier->getFunctionType();
  Type *flagsTy = type->getNumParams() > 0 ? type->getParamType(0) : m_i32Ty;
  SmallVector<Value *, 1> args;
  if (type->getNumParams() > 0)
    args.push_back(ConstantInt::get(flagsTy, 1));
  return CallInst::Create(type, barrier, args, "",
                          positionBefore(InsertBefore));
}

CallInst *BarrierUtils::createDummyBarrier(Instruction *InsertBefore) {
  Function *dummy =
      getOrCreateDeclaration(m_dummyBarrierFunc, DummyBarrierName,
                             Type::getVoidTy(m_module->getContext()), {}, false);
  return CallInst::Create(
      FunctionType::get(Type::getVoidTy(m_module->getContext()), false), dummy,
      {}, "", positionBefore(InsertBefore));
}

CallInst *BarrierUtils::createGetSpecialBuffer(Instruction *InsertBefore) {
  LLVMContext &ctx = m_module->getContext();
  PointerType *ptrTy = PointerType::get(ctx, 0);
  bool created = !m_specialBufferFunc &&
                 !m_module->getFunction(CompilationUtils::nameSpecialBuffer());
  Function *F = getOrCreateDeclaration(m_specialBufferFunc,
                                       CompilationUtils::nameSpecialBuffer(),
                                       ptrTy, {}, true);
  if (created)
    F->addRetAttr(Attribute::NoAlias);
  CallInst *call = CallInst::Create(FunctionType::get(ptrTy, false), F, {},
                                    "pSB", InsertBefore->getIterator());
  call->addRetAttr(Attribute::NoAlias);
  return call;
}

CallInst *BarrierUtils::createGetBaseGlobalId(Value *Dim,
                                              Instruction *InsertBefore) {
  Function *F = getOrCreateDeclaration(m_baseGlobalIdFunc,
                                       CompilationUtils::nameGetBaseGID(),
                                       m_sizeTTy, {m_i32Ty}, true);
  return CallInst::Create(FunctionType::get(m_sizeTTy, {m_i32Ty}, false), F,
                          {Dim},
                          CompilationUtils::AppendWithDimension("BaseGlobalId_", Dim),
                          InsertBefore->getIterator());
}

Value *BarrierUtils::createGetLocalId(unsigned Dim, IRBuilderBase &Builder) {
  Function *F = getOrCreateDeclaration(m_localIdFunc,
                                       CompilationUtils::mangledGetLID(),
                                       m_sizeTTy, {m_i32Ty}, true);
  return Builder.CreateCall(FunctionType::get(m_sizeTTy, {m_i32Ty}, false), F,
                            {Builder.getInt32(Dim)},
                            CompilationUtils::AppendWithDimension("LocalID_",
                                                                  int(Dim)));
}

Value *BarrierUtils::createGetGlobalId(unsigned Dim, IRBuilderBase &Builder) {
  Function *F = getOrCreateDeclaration(m_globalIdFunc,
                                       CompilationUtils::mangledGetGID(),
                                       m_sizeTTy, {m_i32Ty}, true);
  return Builder.CreateCall(FunctionType::get(m_sizeTTy, {m_i32Ty}, false), F,
                            {Builder.getInt32(Dim)},
                            CompilationUtils::AppendWithDimension("GlobalID_",
                                                                  int(Dim)));
}

Value *BarrierUtils::createGetLocalSize(unsigned Dim, Instruction *InsertBefore) {
  return createLocalSizeAt(Dim, InsertBefore, nullptr);
}

Value *BarrierUtils::createLocalSizeAt(unsigned Dim, Instruction *InsertBefore,
                                       IRBuilderBase *Builder) {
  Function *F = getOrCreateDeclaration(m_localSizeFunc,
                                       CompilationUtils::mangledGetLocalSize(),
                                       m_sizeTTy, {m_i32Ty}, true);
  FunctionType *type = FunctionType::get(m_sizeTTy, {m_i32Ty}, false);
  Value *dim = ConstantInt::get(m_i32Ty, Dim);
  std::string name = CompilationUtils::AppendWithDimension("LocalSize_", int(Dim));
  if (Builder)
    return Builder->CreateCall(type, F, {dim}, name);
  return CallInst::Create(type, F, {dim}, name, InsertBefore->getIterator());
}

Value *BarrierUtils::createGetLocalIdLinearResult(IRBuilderBase &Builder) {
  Value *id0 = createGetLocalId(0, Builder);
  Value *id1 = createGetLocalId(1, Builder);
  Value *id2 = createGetLocalId(2, Builder);
  Value *size1 = createLocalSizeAt(1, nullptr, &Builder);
  Value *size0 = createLocalSizeAt(0, nullptr, &Builder);
  return CompilationUtils::createLinearIndex(Builder, {id0, id1, id2}, {}, size0,
                                             size1, "llid.p", "llid.res",
                                             /*NoWrap=*/true);
}

Value *BarrierUtils::createGetLocalSizeLinearResult(IRBuilderBase &Builder) {
  Value *size2 = createLocalSizeAt(2, nullptr, &Builder);
  Value *size1 = createLocalSizeAt(1, nullptr, &Builder);
  Value *size0 = createLocalSizeAt(0, nullptr, &Builder);
  Value *p0 = Builder.CreateMul(size2, size1, "llsize.p0", true, true);
  return Builder.CreateMul(p0, size0, "llsize.p1", true, true);
}

CallInst *BarrierUtils::createWorkGroupSortCopyBuiltin(
    Module &M, IRBuilderBase &Builder, CallInst *SortCall, bool Direction,
    Value *LinearId, Value *TotalSize) {
  std::string name = CompilationUtils::getWorkGroupSortCopyName(
      SortCall->getCalledFunction()->getName(), Direction);
  SmallVector<Value *, 8> args;
  for (Value *arg : SortCall->args()) {
    auto *vector = dyn_cast<VectorType>(arg->getType());
    if (!vector || !vector->getElementType()->isIntegerTy())
      args.push_back(arg);
  }
  SmallVector<Type *, 8> params;
  for (Value *arg : args)
    params.push_back(arg->getType());
  params.append({Builder.getInt64Ty(), Builder.getInt64Ty(), Builder.getInt1Ty()});
  FunctionType *type =
      FunctionType::get(Builder.getVoidTy(), params, /*isVarArg=*/false);
  Function *copy = M.getFunction(name);
  if (!copy)
    copy = Function::Create(type, GlobalValue::ExternalLinkage, name, M);
  args.append({LinearId, TotalSize, Builder.getInt1(Direction)});
  return Builder.CreateCall(type, copy, args);
}

void BarrierUtils::replaceSortSizeWithTotalSize(IRBuilderBase &Builder,
                                                CallInst *SortCall,
                                                unsigned ArgIndex,
                                                Value *TotalSize) {
  Value *size = SortCall->getArgOperand(ArgIndex);
  Value *total = Builder.CreateTrunc(TotalSize, size->getType(), "llsize32");
  SortCall->setArgOperand(
      ArgIndex, Builder.CreateMul(size, total, "sort.size", true, true));
}

CallInst *BarrierUtils::createDeviceBarrierWithWGCount(Value *GroupCount,
                                                       IRBuilderBase &Builder) {
  Function *F = getOrCreateDeclaration(
      m_deviceBarrierFunc, CompilationUtils::mangledDeviceBarrier(),
      Type::getVoidTy(m_module->getContext()), {m_i32Ty}, true);
  Value *count = Builder.CreateTrunc(GroupCount, m_i32Ty, "nums32");
  return Builder.CreateCall(
      FunctionType::get(Type::getVoidTy(m_module->getContext()), {m_i32Ty}, false),
      F, {count});
}

//===----------------------------------------------------------------------===//
// Queries over the module
//===----------------------------------------------------------------------===//

BarrierUtils::CallVector BarrierUtils::getAllGetLocalId() {
  if (!m_localIdComputed) {
    m_localIdCalls = CompilationUtils::getCallInstUsersOfFunc(
        *m_module, CompilationUtils::mangledGetLID());
    m_localIdComputed = true;
  }
  return m_localIdCalls;
}

BarrierUtils::CallVector BarrierUtils::getAllGetGlobalId() {
  if (!m_globalIdComputed) {
    m_globalIdCalls = CompilationUtils::getCallInstUsersOfFunc(
        *m_module, CompilationUtils::mangledGetGID());
    m_globalIdComputed = true;
  }
  return m_globalIdCalls;
}

SmallVector<BasicBlock *, 4> BarrierUtils::findBasicBlocksOfPhiNode(Value *V,
                                                                    PHINode *Phi) {
  SmallVector<BasicBlock *, 4> blocks;
  SmallPtrSet<BasicBlock *, 4> seen;
  for (User *user : Phi->getParent()->users()) {
    auto *terminator = dyn_cast<Instruction>(user);
    if (!terminator || !terminator->isTerminator())
      continue;
    BasicBlock *block = terminator->getParent();
    int index = Phi->getBasicBlockIndex(block);
    if (index >= 0 && Phi->getIncomingValue(index) == V &&
        seen.insert(block).second)
      blocks.push_back(block);
  }
  return blocks;
}

bool BarrierUtils::isBarrierOrDummyBarrierCall(Value *V) {
  static const std::array<std::string, 4> names = {
      CompilationUtils::mangledBarrier(),
      CompilationUtils::mangledWGBarrier(CompilationUtils::BarrierType::NoScope),
      CompilationUtils::mangledWGBarrier(CompilationUtils::BarrierType::WithScope),
      DummyBarrierName.str()};
  auto *call = dyn_cast<CallInst>(V);
  if (!call)
    return false;
  auto *callee = dyn_cast<Function>(call->getCalledOperand());
  if (!callee || callee->getFunctionType() != call->getFunctionType())
    return false;
  return is_contained(names, callee->getName());
}

bool BarrierUtils::isCrossedByBarrier(const InstSet &Barriers,
                                      BasicBlock *UseBlock,
                                      BasicBlock *DefBlock) {
  if (UseBlock == DefBlock)
    return false;
  SmallVector<BasicBlock *, 8> work{UseBlock};
  SmallPtrSet<BasicBlock *, 16> visited;
  while (!work.empty()) {
    BasicBlock *block = work.pop_back_val();
    if (!block->empty() && Barriers.contains(&block->front()))
      return true;
    for (User *user : block->users()) {
      auto *terminator = dyn_cast<Instruction>(user);
      if (!terminator || !terminator->isTerminator())
        continue;
      BasicBlock *pred = terminator->getParent();
      if (pred == DefBlock || !visited.insert(pred).second)
        continue;
      work.push_back(pred);
    }
  }
  return false;
}

BarrierUtils::InstRange BarrierUtils::findDummyRegion(Function &F) {
  computeSyncSets();
  inst_iterator end = inst_end(F);
  InstRange empty{end, end};
  inst_iterator first = end;
  for (inst_iterator it = inst_begin(F); it != end; ++it) {
    Instruction *I = &*it;
    if (m_barriers.contains(I))
      return empty;
    if (!m_dummyBarriers.contains(I))
      continue;
    if (first == end) {
      first = it;
      continue;
    }
    return {first, std::next(it)};
  }
  return empty;
}
