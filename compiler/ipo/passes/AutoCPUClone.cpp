//===- AutoCPUClone.cpp - Processor-dispatch multiversioning --------------===//

#include "AutoCPUClone.h"

#include "X86DispatchHelpers.h"
#include "analyses/TargetSettings.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportBuilder.h"

#include "OptReportBuilder.h"
#include "OptReportOptions.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ProfileSummaryInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/OptBisect.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/TargetParser/Triple.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/Local.h"
#include "llvm/Transforms/Utils/ModuleUtils.h"

#include <map>
#include <set>

using namespace llvm;

static cl::opt<bool> ACDEnableAll("acd-enable-all", cl::init(false), cl::Hidden,
                                  cl::desc("Enable multi-versioning for all functions"));
static cl::opt<bool> ACDDisableAll("acd-disable-all", cl::init(false), cl::Hidden,
                                   cl::desc("Disable multi-versioning for all functions"));
static cl::list<std::string>
    ForceACDFunctions("acd-force-funcs", cl::CommaSeparated, cl::Hidden,
                      cl::value_desc("func1,func2,func3,..."),
                      cl::desc("Functions to always consider for auto cpu multi-versioning"));
static cl::list<std::string>
    ForceNoACDFunctions("acd-force-no-funcs", cl::CommaSeparated, cl::Hidden,
                        cl::value_desc("func1,func2,func3,..."),
                        cl::desc("Functions to always disable for auto cpu multi-versioning"));
static cl::opt<bool> EnableWeak("acd-enable-weak", cl::init(true), cl::Hidden,
                                cl::desc("Enable multi-versioning for weak functions"));
static cl::opt<bool> ClGenerateVectorVariants("generate-vector-variants", cl::init(false),
                                              cl::Hidden, cl::desc("Generate vector variants"));

namespace {

using Mask = X86::CpuFeatureBitmap;

/// Feature name to enabled, in name order.
class Features {
public:
  Features() = default;
  explicit Features(StringRef List) {
    SmallVector<StringRef, 32> Items;
    List.split(Items, ',', -1, /*KeepEmpty=*/false);
    for (StringRef Item : Items) {
      Item = Item.trim();
      const bool Enabled = Item.consume_front("+");
      if (!Enabled)
        Item.consume_front("-");
      if (!Item.empty())
        Map[Item.str()] = Enabled;
    }
  }

  static Features getForCPUName(StringRef CPU) {
    Features Result;
    for (const std::string &Name : X86::getCPUDispatchFeatures(CPU))
      Result.Map[Name] = true;
    return Result;
  }

  static Features fromFunctionAttributes(const Function *F) {
    const Attribute A = F->getFnAttribute("target-features");
    return A.isStringAttribute() ? Features(A.getValueAsString()) : Features();
  }

  void append(const Features &Other) {
    for (const auto &[Name, Enabled] : Other.Map)
      if (Enabled)
        Map[Name] = true;
  }

  std::vector<std::string> getEnabled() const {
    std::vector<std::string> Names;
    for (const auto &[Name, Enabled] : Map)
      if (Enabled)
        Names.push_back(Name);
    return Names;
  }

  std::string getEnabledAsString() const {
    std::string Text;
    for (const std::string &Name : getEnabled()) {
      if (!Text.empty())
        Text += ',';
      Text += '+';
      Text += Name;
    }
    return Text;
  }

  Mask toMask() const {
    const std::vector<std::string> Names = getEnabled();
    SmallVector<StringRef, 32> Refs(Names.begin(), Names.end());
    return X86::getCpuFeatureBitmap(Refs, /*OnlyDispatchable=*/true);
  }

private:
  std::map<std::string, bool> Map;
};

struct CPUDesc {
  std::string Name;
  Mask FeatureMask;
  Features CPUFeatures;
};

/// Larger mask first; the last descriptor is the fallback.
struct CPUDescPtrLess {
  bool operator()(const CPUDesc *A, const CPUDesc *B) const {
    return A->FeatureMask > B->FeatureMask;
  }
};

using CloneMap = std::map<const CPUDesc *, Function *, CPUDescPtrLess>;

struct MultiVersionsDesc {
  unsigned ResolverType = 1;
  GlobalValue *Dispatcher = nullptr;
  GlobalVariable *DispatchPtr = nullptr;
  bool Flag = false;
  CloneMap Clones;
};

constexpr StringRef AutoCPUDispatchMD = "llvm.auto.cpu.dispatch";
constexpr StringRef AutoArchMD = "llvm.auto.arch";
constexpr StringRef VecAutoCPUDispatchMD = "llvm.vec.auto.cpu.dispatch";

bool isWeakForLinker(const Function &F) {
  return GlobalValue::isWeakForLinker(F.getLinkage());
}

bool hasTrampolineUse(Function &F) {
  for (User *U : F.users())
    if (auto *II = dyn_cast<IntrinsicInst>(U))
      if (II->getIntrinsicID() == Intrinsic::init_trampoline && II->getArgOperand(1) == &F)
        return true;
  return false;
}

std::set<std::string> getTargetsForFunction(Function *F, bool VectorVariants) {
  MDNode *MD = nullptr;
  if (VectorVariants) {
    MD = F->getMetadata(VecAutoCPUDispatchMD);
  } else {
    MD = F->getMetadata(AutoCPUDispatchMD);
    if (!MD)
      MD = F->getMetadata(AutoArchMD);
  }
  std::set<std::string> Names;
  if (!MD)
    return Names;
  for (const MDOperand &Op : MD->operands())
    if (auto *S = dyn_cast_or_null<MDString>(Op.get()))
      if (X86::getCPUDispatchSupported(S->getString()))
        Names.insert(S->getString().str());
  if (!Names.empty())
    Names.insert("generic");
  return Names;
}

void clearFunctionMetadata(Function *F, bool VectorVariants) {
  if (VectorVariants) {
    F->setMetadata(VecAutoCPUDispatchMD, nullptr);
    return;
  }
  F->setMetadata(AutoCPUDispatchMD, nullptr);
  F->setMetadata(AutoArchMD, nullptr);
}

void CollectCalledFunctions(SetVector<Function *> &Worklist, unsigned Start) {
  for (unsigned I = Start; I < Worklist.size(); ++I) {
    Function *F = Worklist[I];
    for (Instruction &Inst : instructions(*F))
      if (auto *CB = dyn_cast<CallBase>(&Inst))
        if (Function *Callee = CB->getCalledFunction(); Callee && !Callee->isDeclaration())
          Worklist.insert(Callee);
  }
}

bool reportsInUse() {
  return OptReportOptions::shouldUseMetadataTree() && OptReportOptions::getVerbosity() != 0;
}

bool listed(const cl::list<std::string> &List, const Function &F) {
  return F.hasName() && is_contained(List, F.getName().str());
}

class AutoCPUDispatchPassImpl {
public:
  AutoCPUDispatchPassImpl(Module &M, ModuleAnalysisManager &MAM, bool VectorVariants,
                          bool DispatchPointerOnly)
      : M(M), FAM(MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager()),
        PSI(MAM.getResult<ProfileSummaryAnalysis>(M)),
        Settings(MAM.isPassRegistered<TargetSettingsAnalysis>()
                     ? &MAM.getResult<TargetSettingsAnalysis>(M)
                     : nullptr),
        VectorVariants(VectorVariants), DispatchPointerOnly(DispatchPointerOnly) {}

  bool run();

private:
  SetVector<Function *> collectCandidates();
  bool shouldMultiVersion(Function &F);
  unsigned getResolverType(Function *F);
  std::set<const CPUDesc *, CPUDescPtrLess> getTargets(const std::set<std::string> &Names);
  const CPUDesc *tryEmplace(Features &&Feats, StringRef Name);
  Function *cloneSpecializedFunction(Function *F, const CPUDesc *Target, bool FullOpt);
  void multiVersion(Function *F);
  void propagateTargetSpecificClones();

  Function *generateIFuncResolver(Function *F, const CloneMap &Clones, bool Flag);
  GlobalIFunc *generateIFuncDispatcher(Function *F, Function *Resolver);
  GlobalVariable *generateWBDispatchPtr(Function *F);
  Function *generateWBDispatcher(Function *F, GlobalVariable *Ptr);
  void generateWBResolvers();
  void generateSpecificWBResolvers(bool Flag);
  Value *emitTest(IRBuilder<> &B, const CPUDesc &D, bool Flag);

  Module &M;
  FunctionAnalysisManager &FAM;
  ProfileSummaryInfo &PSI;
  /// The build's target settings; none outside the kernel pipelines.
  const TargetSettings *Settings;
  const bool VectorVariants;
  const bool DispatchPointerOnly;
  /// Descriptors by mask, shared by every function of the run.
  std::map<Mask, std::unique_ptr<CPUDesc>> CPULookupTable;
  std::map<std::string, MultiVersionsDesc> Records;
};

bool AutoCPUDispatchPassImpl::shouldMultiVersion(Function &F) {
  if (F.isDeclaration())
    return false;
  if (VectorVariants) {
    if (!F.hasMetadata(VecAutoCPUDispatchMD))
      return false;
  } else if (!F.hasMetadata(AutoArchMD) && !F.hasMetadata(AutoCPUDispatchMD)) {
    return false;
  }
  if (!EnableWeak && isWeakForLinker(F))
    return false;
  if (F.hasAvailableExternallyLinkage())
    return false;
  // Block addresses refer to the blocks, not to the function.
  for (BasicBlock &BB : F)
    if (BB.hasAddressTaken())
      return false;
  for (Instruction &I : instructions(F))
    if (auto *CB = dyn_cast<CallBase>(&I); CB && CB->isInlineAsm())
      return false;
  for (GlobalIFunc &IF : M.ifuncs())
    if (IF.getResolverFunction() == &F)
      return false;
  LibFunc LF;
  if (F.hasExternalLinkage() && FAM.getResult<TargetLibraryAnalysis>(F).getLibFunc(F, LF))
    return false;
  return true;
}

SetVector<Function *> AutoCPUDispatchPassImpl::collectCandidates() {
  SetVector<Function *> Candidates;
  SetVector<Function *> Closure;
  for (Function &F : M) {
    if (F.isDeclaration() || !shouldMultiVersion(F) || Closure.contains(&F))
      continue;
    if (!ForceNoACDFunctions.empty() && listed(ForceNoACDFunctions, F))
      continue;
    if (!ForceACDFunctions.empty() && listed(ForceACDFunctions, F)) {
      Candidates.insert(&F);
      continue;
    }
    if (ACDDisableAll)
      continue;
    if (ACDEnableAll) {
      Candidates.insert(&F);
      continue;
    }
    bool Hot = F.hasFnAttribute(Attribute::Hot) ||
               PSI.isFunctionHotInCallGraph(&F, FAM.getResult<BlockFrequencyAnalysis>(F));
    if (!Hot)
      for (Instruction &I : instructions(F))
        if (auto *II = dyn_cast<IntrinsicInst>(&I); II && !II->isAssumeLikeIntrinsic()) {
          Hot = true;
          break;
        }
    if (Hot)
      Candidates.insert(&F);
    LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
    if (LI.empty())
      continue;
    Candidates.insert(&F);
    const unsigned Start = Closure.size();
    for (Instruction &I : instructions(F)) {
      auto *CB = dyn_cast<CallBase>(&I);
      if (!CB || !LI.getLoopFor(I.getParent()))
        continue;
      Function *Callee = CB->getCalledFunction();
      if (Callee && !Callee->isDeclaration() &&
          Callee->getFunctionType() == CB->getFunctionType())
        Closure.insert(Callee);
    }
    CollectCalledFunctions(Closure, Start);
  }
  for (Function *F : Closure)
    Candidates.insert(F);
  return Candidates;
}

unsigned AutoCPUDispatchPassImpl::getResolverType(Function *F) {
  if (DispatchPointerOnly || Triple(M.getTargetTriple()).isOSWindows() ||
      M.getPICLevel() != PICLevel::NotPIC || isWeakForLinker(*F) || hasTrampolineUse(*F))
    return 2;
  return 1;
}

const CPUDesc *AutoCPUDispatchPassImpl::tryEmplace(Features &&Feats, StringRef Name) {
  const Mask Key = Feats.toMask();
  auto [It, Inserted] = CPULookupTable.try_emplace(Key);
  if (Inserted)
    It->second.reset(new CPUDesc{Name.str(), Key, std::move(Feats)});
  return It->second.get();
}

std::set<const CPUDesc *, CPUDescPtrLess>
AutoCPUDispatchPassImpl::getTargets(const std::set<std::string> &Names) {
  // "generic" takes its mask first: a processor with no dispatchable feature
  // beyond the baseline shares the fallback, which keeps the function's own
  // attributes, and never gets a clone of its own that the fallback would
  // run untested.
  tryEmplace(Features::getForCPUName("generic"), "generic");
  std::set<const CPUDesc *, CPUDescPtrLess> Targets;
  for (const std::string &Name : Names)
    Targets.insert(tryEmplace(Features::getForCPUName(Name), Name));
  return Targets;
}

Function *AutoCPUDispatchPassImpl::cloneSpecializedFunction(Function *F, const CPUDesc *Target,
                                                            bool FullOpt) {
  std::string Name = F->getName().str();
  Name += '.';
  Name += X86::getCPUDispatchMangling(Target->Name);
  Function *Clone = Function::Create(F->getFunctionType(), F->getLinkage(),
                                     F->getAddressSpace(), Name, &M);
  Clone->copyAttributesFrom(F);
  ValueToValueMapTy VMap;
  auto NewArg = Clone->arg_begin();
  for (Argument &Arg : F->args()) {
    NewArg->setName(Arg.getName());
    VMap[&Arg] = &*NewArg++;
  }
  SmallVector<ReturnInst *, 8> Returns;
  CloneFunctionInto(Clone, F, VMap, CloneFunctionChangeType::LocalChangesOnly, Returns);
  Clone->setVisibility(F->getVisibility());
  if (F->hasComdat())
    Clone->setComdat(M.getOrInsertComdat(Clone->getName()));

  OptReportTraits<Function>::eraseOptReport(*Clone);
  if (reportsInUse())
    if (OptReport R = OptReportTraits<Function>::getOptReport(*F)) {
      OptReport Copy = R.copyDeep(VMap);
      Copy.setName(Clone->getName());
      OptReportTraits<Function>::setOptReport(*Clone, Copy);
    }

  if (Target->Name != "generic") {
    Features Feats = Features::fromFunctionAttributes(F);
    Feats.append(Target->CPUFeatures);
    Clone->addFnAttr("target-features", Feats.getEnabledAsString());
    const StringRef CPU = X86::getCPUDispatchLLVMCPU(Target->Name);
    Clone->removeFnAttr("target-cpu");
    Clone->removeFnAttr("tune-cpu");
    Clone->addFnAttr("target-cpu", CPU);
    Clone->addFnAttr("tune-cpu", CPU);
    if (X86::getCPUDispatchPrefers512(Target->Name))
      Clone->addFnAttr("prefer-vector-width", "512");
    if (FullOpt) {
      Clone->addFnAttr("loopopt-pipeline", "full");
      Clone->addFnAttr("advanced-optim", "true");
    }
  }
  Clone->setMetadata("llvm.acd.clone", MDNode::get(M.getContext(), {}));
  if (InlineReport *IR = getInlineReport(); IR && IR->isActive())
    IR->getOrAddFunction(Clone);
  if (InlineReportBuilder *IRB = getMDInlineReport())
    IRB->updateName(Clone);
  return Clone;
}

Value *AutoCPUDispatchPassImpl::emitTest(IRBuilder<> &B, const CPUDesc &D, bool Flag) {
  MultiVersionResolverOption Option;
  for (const std::string &Name : D.CPUFeatures.getEnabled())
    Option.Features.push_back(Name);
  Value *Test = formResolverCondition(B, Option, /*UseFeatureBitmap=*/true, Flag);
  Test->setName(Twine(D.Name) + ".cond");
  return Test;
}

Function *AutoCPUDispatchPassImpl::generateIFuncResolver(Function *F, const CloneMap &Clones,
                                                         bool Flag) {
  LLVMContext &C = M.getContext();
  FunctionType *Ty = FunctionType::get(F->getType(), /*isVarArg=*/false);
  std::string Name = F->getName().str();
  Name += ".resolver";
  Function *Resolver = Function::Create(Ty, F->getLinkage(), Name, &M);
  Resolver->setVisibility(F->getVisibility());
  Resolver->setDSOLocal(F->isDSOLocal());
  BasicBlock *Current = BasicBlock::Create(C, "entry", Resolver);
  IRBuilder<> B(Current);
  X86::emitCpuFeaturesInit(B, /*Call=*/true, Flag);
  auto Last = std::prev(Clones.end());
  for (auto It = Clones.begin(); It != Last; ++It) {
    const CPUDesc &D = *It->first;
    B.SetInsertPoint(Current);
    Value *Test = emitTest(B, D, Flag);
    BasicBlock *Taken = BasicBlock::Create(C, D.Name, Resolver);
    BasicBlock *Other = BasicBlock::Create(C, Twine("not.") + D.Name, Resolver);
    B.CreateCondBr(Test, Taken, Other);
    B.SetInsertPoint(Taken);
    B.CreateRet(It->second);
    Current = Other;
  }
  // The fallback returns its clone in both modes: a processor that matches
  // no listed one still runs the function.
  Current->setName(Last->first->Name);
  B.SetInsertPoint(Current);
  B.CreateRet(Last->second);
  return Resolver;
}

GlobalIFunc *AutoCPUDispatchPassImpl::generateIFuncDispatcher(Function *F, Function *Resolver) {
  const std::string Name = F->getName().str();
  const GlobalValue::VisibilityTypes Visibility = F->getVisibility();
  const bool DSOLocal = F->isDSOLocal();
  GlobalIFunc *IFunc = GlobalIFunc::create(F->getValueType(), 0, F->getLinkage(), "", Resolver, &M);
  F->replaceAllUsesWith(IFunc);
  F->eraseFromParent();
  IFunc->setName(Name);
  IFunc->setVisibility(Visibility);
  IFunc->setDSOLocal(DSOLocal);
  return IFunc;
}

GlobalVariable *AutoCPUDispatchPassImpl::generateWBDispatchPtr(Function *F) {
  PointerType *PtrTy = PointerType::get(M.getContext(), 0);
  std::string Name = F->getName().str();
  Name += ".ptr";
  auto *Ptr = new GlobalVariable(M, PtrTy, /*isConstant=*/false, GlobalValue::InternalLinkage,
                                 ConstantPointerNull::get(PtrTy), Name);
  Ptr->setDSOLocal(true);
  Ptr->setMetadata("llvm.acd.dispatcher", MDNode::get(M.getContext(), {}));
  return Ptr;
}

Function *AutoCPUDispatchPassImpl::generateWBDispatcher(Function *F, GlobalVariable *Ptr) {
  LLVMContext &C = M.getContext();
  F->setMetadata("llvm.acd.dispatcher", MDNode::get(C, {}));
  BasicBlock *OldEntry = &F->getEntryBlock();
  BasicBlock *Entry = BasicBlock::Create(C, "", F, OldEntry);
  IRBuilder<> B(Entry);
  LoadInst *Target = B.CreateAlignedLoad(Ptr->getValueType(), Ptr, Align(8));
  SmallVector<Value *, 8> Args;
  for (Argument &Arg : F->args())
    Args.push_back(&Arg);
  CallInst *Call = B.CreateCall(F->getFunctionType(), Target, Args);
  Call->setCallingConv(F->getCallingConv());
  Call->setAttributes(F->getAttributes());
  if (F->getReturnType()->isVoidTy())
    B.CreateRetVoid();
  else
    B.CreateRet(Call);
  removeUnreachableBlocks(*F);
  return F;
}

void AutoCPUDispatchPassImpl::generateSpecificWBResolvers(bool Flag) {
  // Descriptor, then dispatch-pointer name, to the clone it receives.
  std::map<const CPUDesc *, std::map<std::string, std::pair<GlobalVariable *, Function *>>,
           CPUDescPtrLess>
      Groups;
  for (auto &[Name, Record] : Records) {
    if (Record.ResolverType != 2 || Record.Flag != Flag)
      continue;
    for (auto &[D, Clone] : Record.Clones)
      Groups[D][Record.DispatchPtr->getName().str()] = {Record.DispatchPtr, Clone};
  }
  if (Groups.empty())
    return;
  LLVMContext &C = M.getContext();
  Function *Resolver = Function::Create(FunctionType::get(Type::getVoidTy(C), false),
                                        GlobalValue::InternalLinkage, "__zemyx.acd.resolver", &M);
  Resolver->setDSOLocal(true);
  appendToGlobalCtors(M, Resolver, /*Priority=*/500);
  BasicBlock *Current = BasicBlock::Create(C, "entry", Resolver);
  IRBuilder<> B(Current);
  X86::emitCpuFeaturesInit(B, /*Call=*/false, Flag);
  auto storeAll = [&B](const std::map<std::string, std::pair<GlobalVariable *, Function *>> &G) {
    for (const auto &Entry : G)
      B.CreateAlignedStore(Entry.second.second, Entry.second.first, Align(8));
  };
  auto Last = std::prev(Groups.end());
  for (auto It = Groups.begin(); It != Last; ++It) {
    const CPUDesc &D = *It->first;
    B.SetInsertPoint(Current);
    Value *Test = emitTest(B, D, Flag);
    BasicBlock *Taken = BasicBlock::Create(C, D.Name, Resolver);
    BasicBlock *Other = BasicBlock::Create(C, Twine("not.") + D.Name, Resolver);
    B.CreateCondBr(Test, Taken, Other);
    B.SetInsertPoint(Taken);
    storeAll(It->second);
    B.CreateRetVoid();
    Current = Other;
  }
  Current->setName(Last->first->Name);
  B.SetInsertPoint(Current);
  if (!VectorVariants)
    storeAll(Last->second);
  B.CreateRetVoid();
}

void AutoCPUDispatchPassImpl::generateWBResolvers() {
  generateSpecificWBResolvers(false);
  generateSpecificWBResolvers(true);
}

void AutoCPUDispatchPassImpl::multiVersion(Function *F) {
  const unsigned ResolverType = getResolverType(F);
  if (ResolverType == 2 && F->isVarArg())
    return;
  if (!shouldMultiVersion(*F))
    return;
  const std::set<std::string> Names = getTargetsForFunction(F, VectorVariants);
  if (Names.size() < 2)
    return;
  const std::set<const CPUDesc *, CPUDescPtrLess> Targets = getTargets(Names);
  // Every requested processor may share the fallback's mask.
  if (Targets.size() < 2)
    return;
  const bool FullOpt = F->hasMetadata(AutoCPUDispatchMD);
  clearFunctionMetadata(F, VectorVariants);
  const bool Reports = reportsInUse();
  OptReport Previous = Reports ? OptReportTraits<Function>::getOptReport(*F) : OptReport();

  MultiVersionsDesc Record;
  Record.ResolverType = ResolverType;
  Record.Flag = FullOpt || VectorVariants;
  for (const CPUDesc *Target : Targets) {
    Function *Clone = cloneSpecializedFunction(F, Target, FullOpt);
    Record.Clones[Target] = Clone;
    if (Reports)
      if (OptReport R = OptReportTraits<Function>::getOptReport(*Clone)) {
        if (Previous)
          R.moveAfterDeep(Previous);
        Previous = R;
      }
  }
  Function *Fallback = std::prev(Record.Clones.end())->second;
  if (ResolverType == 2) {
    Record.DispatchPtr = generateWBDispatchPtr(F);
    Record.DispatchPtr->setInitializer(Fallback);
    Record.Dispatcher = generateWBDispatcher(F, Record.DispatchPtr);
  } else {
    Function *Resolver = generateIFuncResolver(F, Record.Clones, Record.Flag);
    if (Reports && Previous) {
      OptReport R = OptReportThunk<Function>(*Resolver, OptReportBuilder(M.getContext(),
                                                                         OptReportPhase::All))
                        .getOrCreateOptReport();
      R.moveAfterDeep(Previous);
    }
    Record.Dispatcher = generateIFuncDispatcher(F, Resolver);
  }
  Records[Record.Dispatcher->getName().str()] = std::move(Record);
}

void AutoCPUDispatchPassImpl::propagateTargetSpecificClones() {
  DenseMap<const Function *, const CPUDesc *> CloneDesc;
  SmallPtrSet<const GlobalValue *, 8> Dispatchers;
  for (auto &[Name, Record] : Records) {
    Dispatchers.insert(Record.Dispatcher);
    for (auto &[D, Clone] : Record.Clones)
      CloneDesc[Clone] = D;
  }
  DenseMap<const GlobalValue *, SmallVector<GlobalAlias *, 2>> Aliases;
  for (GlobalAlias &A : M.aliases())
    if (!A.isInterposable())
      if (auto *Object = dyn_cast<GlobalValue>(A.getAliaseeObject());
          Object && Dispatchers.contains(Object))
        Aliases[Object].push_back(&A);

  OptPassGate &Gate = M.getContext().getOptPassGate();
  for (auto &[Name, Record] : Records) {
    GlobalValue *Dispatcher = Record.Dispatcher;
    if (Dispatcher->isInterposable())
      continue;
    if (Gate.isEnabled()) {
      std::string Description = "(Replace ";
      Description += Name;
      Description += ")";
      if (!Gate.shouldRunPass("AutoCPUClone", Description))
        continue;
    }
    for (auto &[D, Clone] : Record.Clones) {
      auto Redirect = [&, D = D, Clone = Clone](GlobalValue *From) {
        From->replaceUsesWithIf(Clone, [&](Use &U) {
          auto *CB = dyn_cast<CallBase>(U.getUser());
          if (!CB)
            return false;
          const bool IsCallee = CB->isCallee(&U);
          const bool IsTrampoline = CB->getIntrinsicID() == Intrinsic::init_trampoline &&
                                    CB->isArgOperand(&U) && CB->getArgOperandNo(&U) == 1;
          if (!IsCallee && !IsTrampoline)
            return false;
          auto It = CloneDesc.find(CB->getFunction());
          return It != CloneDesc.end() && It->second == D;
        });
      };
      Redirect(Dispatcher);
      for (GlobalAlias *A : Aliases.lookup(Dispatcher))
        Redirect(A);
    }
  }
}

bool AutoCPUDispatchPassImpl::run() {
  bool Changed = false;
  const Triple T(M.getTargetTriple());
  if (T.getArch() == Triple::x86 || T.getArch() == Triple::x86_64) {
    for (Function *F : collectCandidates())
      multiVersion(F);
    if (!Records.empty()) {
      generateWBResolvers();
      propagateTargetSpecificClones();
      Changed = true;
    }
  }
  const bool AdvancedOptim = Changed && Settings && Settings->isZemyxAdvancedOptimEnabled();
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    clearFunctionMetadata(&F, VectorVariants);
    if (Changed && !F.hasFnAttribute("advanced-optim"))
      F.addFnAttr("advanced-optim", AdvancedOptim ? "true" : "false");
  }
  return Changed;
}

} // namespace

bool llvm::isTargetSpecificClone(const Function &F) {
  const StringRef Name = F.getName();
  return F.hasMetadata("llvm.acd.clone") && Name.size() > 2 && Name[Name.size() - 2] == '.' &&
         Name.back() != X86::getCPUDispatchMangling("generic");
}

AutoCPUClonePass::AutoCPUClonePass(bool GenerateVectorVariants, bool DispatchPointerOnly)
    : GenerateVectorVariants(ClGenerateVectorVariants.getNumOccurrences()
                                 ? bool(ClGenerateVectorVariants)
                                 : GenerateVectorVariants),
      DispatchPointerOnly(DispatchPointerOnly) {}

PreservedAnalyses AutoCPUClonePass::run(Module &M, ModuleAnalysisManager &MAM) {
  AutoCPUDispatchPassImpl Impl(M, MAM, GenerateVectorVariants, DispatchPointerOnly);
  return Impl.run() ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
