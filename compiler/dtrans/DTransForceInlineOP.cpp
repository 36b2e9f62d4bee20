//===- DTransForceInlineOP.cpp - Inlining hints for class shapes ----------===//

#include "DTransForceInlineOP.h"

#include "ClassShapeQueries.h"
#include "DTransLibraryInfo.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "DTransUtils.h"
#include "MemManageCandidateInfo.h"
#include "SOACandidateInfo.h"
#include "SOAToAOSOPLayoutInfo.h"
#include "TypeMetadataReader.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <set>

using namespace llvm;
using namespace dtransOP;

static cl::opt<bool> DTransMemManageTransInline("dtrans-memmanagetrans-inline", cl::init(false),
                                                cl::ReallyHidden);

namespace {

constexpr const char *NoInlineAttr = "noinline-dtrans";
constexpr const char *PreferInlineAttr = "prefer-inline-dtrans";

bool isPointerToInt8(DTransType *Ty) {
  DTransType *Pointee = getPointeeType(Ty);
  Type *LLVMTy = Pointee ? Pointee->getLLVMType() : nullptr;
  return LLVMTy && LLVMTy->isIntegerTy(8);
}

DTransFunctionType *getMetadataFunctionType(TypeMetadataReader &Reader, const Function *F) {
  return dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(F));
}

/// The DTrans structures of M's named identified structure types that the
/// safety rules do not skip, in the module's order.
template <typename CallbackT>
void forEachCandidateStruct(Module &M, DTransTypeManager &TM, CallbackT Callback) {
  for (StructType *Ty : M.getIdentifiedStructTypes()) {
    if (!Ty->hasName() || isDTransSkippableType(Ty))
      continue;
    if (DTransStructType *S = TM.getStructType(Ty->getName()))
      if (!Callback(S))
        return;
  }
}

/// Parameter A of a function: every use passes it to a callee expecting a
/// pointer there. Succeeds when the callees expect at least two different
/// pointee types and one of them, with a body, uses the parameter; those
/// calls go to Calls.
bool examineGenericPointerUses(Argument &A, TypeMetadataReader &Reader,
                               SmallPtrSetImpl<CallBase *> &Calls) {
  SmallPtrSet<Type *, 4> Pointees;
  for (Use &U : A.uses()) {
    auto *Call = dyn_cast<CallBase>(U.getUser());
    if (!Call || !Call->isArgOperand(&U))
      return false;
    auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
    if (!Callee || Callee->getFunctionType() != Call->getFunctionType())
      return false;
    DTransFunctionType *CalleeTy = getMetadataFunctionType(Reader, Callee);
    const unsigned Position = Call->getArgOperandNo(&U);
    if (!CalleeTy || Position >= CalleeTy->getNumArgs())
      return false;
    DTransType *Pointee = getPointeeType(CalleeTy->getArgType(Position));
    if (!Pointee)
      return false;
    Type *PointeeLLVMTy = Pointee->getLLVMType();
    if (PointeeLLVMTy && PointeeLLVMTy->isIntegerTy(8))
      continue;
    Pointees.insert(PointeeLLVMTy);
    if (!Callee->isDeclaration() && Position < Callee->arg_size() &&
        !Callee->getArg(Position)->use_empty())
      Calls.insert(Call);
  }
  return Pointees.size() >= 2 && !Calls.empty();
}

} // namespace

bool dtransOP::isEmptyFunction(Function *F) {
  if (!F || F->isDeclaration())
    return false;
  for (Instruction &I : F->getEntryBlock()) {
    if (isa<DbgInfoIntrinsic>(I))
      continue;
    return isa<ReturnInst>(I);
  }
  return false;
}

PreservedAnalyses DTransForceInlineOPPass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto GetTLI = [&FAM](const Function &F) -> const TargetLibraryInfo & {
    return FAM.getResult<TargetLibraryAnalysis>(const_cast<Function &>(F));
  };
  runImpl(M, GetTLI);
  return PreservedAnalyses::all();
}

bool DTransForceInlineOPPass::runImpl(Module &M, GetTLIFn GetTLI) {
  return DTransForceInlineOP().run(M, std::move(GetTLI));
}

void DTransForceInlineOP::forceMemManageTransInline(Module &M,
                                                    DTransForceInlineOPPass::GetTLIFn GetTLI,
                                                    TypeMetadataReader &Reader,
                                                    DTransTypeManager &TM) {
  DTransLibraryInfo LibraryInfo(TM, std::move(GetTLI));
  LibraryInfo.initialize(M);
  FunctionTypeResolver Resolver(Reader, LibraryInfo);

  std::set<Function *> Inline;
  SmallPtrSet<Function *, 16> NoInline;
  forEachCandidateStruct(M, TM, [&](DTransStructType *S) {
    MemManageCandidateInfo Candidate(M);
    if (!Candidate.isStringAllocatorType(S) ||
        !Candidate.collectMemberFunctions(Resolver, /*Strict=*/false))
      return true;
    // A second family, or one whose auxiliaries are too large: none.
    if (!Inline.empty() || !NoInline.empty() ||
        !Candidate.collectInlineNoInlineMethods(&Inline, &NoInline)) {
      Inline.clear();
      NoInline.clear();
      return false;
    }
    return true;
  });
  for (Function *F : NoInline)
    if (!isEmptyFunction(F))
      F->addFnAttr(NoInlineAttr);
  for (Function *F : Inline)
    F->addFnAttr(PreferInlineAttr);
}

bool DTransForceInlineOP::run(Module &M, DTransForceInlineOPPass::GetTLIFn GetTLI) {
  DTransTypeManager TM(M.getContext());
  TypeMetadataReader Reader(TM);
  if (!Reader.initialize(M, /*Strict=*/true, /*SkipSpecial=*/false))
    return false;

  // Structures of arrays: the functions of the one structure that passes
  // the layout and method checks. Two such structures: none.
  SmallPtrSet<DTransType *, 4> DerivedVectorClasses;
  SmallPtrSet<DTransStructType *, 4> SOACandidates;
  SmallPtrSet<Function *, 20> LayoutFunctions;
  forEachCandidateStruct(M, TM, [&](DTransStructType *S) {
    if (isDerivedTypeVectorClass(S)) {
      DerivedVectorClasses.insert(S);
      return true;
    }
    soatoaosOP::SOAToAOSOPCFGInfo Info;
    if (!Info.populateLayoutInformation(S) ||
        !Info.populateCFGInformation(M, Reader, /*RespectLimits=*/true,
                                     /*RequireDefinitions=*/false))
      return true;
    if (!LayoutFunctions.empty()) {
      LayoutFunctions.clear();
      return false;
    }
    SOACandidates.insert(S);
    Info.collectFuncs(&LayoutFunctions);
    return true;
  });
  for (Function *F : LayoutFunctions)
    if (!isEmptyFunction(F))
      F->addFnAttr(NoInlineAttr);

  // The class of vector-like members around a structure of arrays.
  SmallSetVector<Function *, 32> ClassFunctions;
  for (DTransStructType *S : SOACandidates) {
    SOACandidateInfo Info(Reader);
    if (!Info.isCandidateType(S) || !Info.collectMemberFunctions(M, /*Strict=*/false))
      continue;
    if (!ClassFunctions.empty()) {
      ClassFunctions.clear();
      break;
    }
    Info.collectFuncs(M, &ClassFunctions);
  }
  for (Function *F : ClassFunctions)
    if (!isEmptyFunction(F))
      F->addFnAttr(NoInlineAttr);

  // Calls made inside the methods of derived vector classes.
  SmallPtrSet<CallBase *, 32> MarkedCalls;
  if (!DerivedVectorClasses.empty())
    for (Function &F : M) {
      if (F.isDeclaration() || !DerivedVectorClasses.contains(getClassType(&F, Reader)))
        continue;
      for (Instruction &I : instructions(F))
        if (auto *Call = dyn_cast<CallBase>(&I))
          if (Function *Callee = dtrans::getCalledFunction(*Call);
              Callee && !Callee->isDeclaration() && !isEmptyFunction(Callee))
            MarkedCalls.insert(Call);
    }
  for (CallBase *Call : MarkedCalls)
    Call->addFnAttr(Attribute::get(M.getContext(), NoInlineAttr));

  if (DTransMemManageTransInline)
    forceMemManageTransInline(M, GetTLI, Reader, TM);

  // Generic pointers passed on to callees that expect different
  // structures.
  for (Function &F : M) {
    if (F.isDeclaration() || F.arg_empty())
      continue;
    DTransFunctionType *FnTy = getMetadataFunctionType(Reader, &F);
    if (!FnTy)
      continue;
    for (Argument &A : F.args()) {
      if (A.getArgNo() >= FnTy->getNumArgs() || !isPointerToInt8(FnTy->getArgType(A.getArgNo())))
        continue;
      if (A.hasNUsesOrMore(6))
        continue;
      SmallPtrSet<CallBase *, 4> Calls;
      if (!examineGenericPointerUses(A, Reader, Calls))
        continue;
      for (CallBase *Call : Calls)
        if (!Call->getCalledFunction()->hasFnAttribute(Attribute::AlwaysInline))
          Call->addFnAttr(Attribute::get(M.getContext(), NoInlineAttr));
    }
  }
  return true;
}
