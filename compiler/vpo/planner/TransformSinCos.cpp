//===- TransformSinCos.cpp - One sincos call for sin and cos of one value -===//
//
// A loop that computes the sine and the cosine of the same argument with
// library calls that have vector variants pays for two calls where the
// combined function computes both: the group of calls becomes one call of
// it writing through two private cells, followed by two loads.
//
//===----------------------------------------------------------------------===//

#include "planner/TransformAll.h"

#include "Utils/VFABIDemangle.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanTransformLibraryCalls.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

static cl::opt<bool> EnableSinCosTransform(
    "vplan-enable-sincos-transform", cl::init(true), cl::Hidden,
    cl::desc("Replace sin and cos calls of one argument by one sincos call"));

namespace {

enum class TrigFamily { None, Sine, Cosine };

struct TrigCall {
  TrigFamily Family = TrigFamily::None;
  bool IsPi = false;
};

/// The library's sine and cosine functions. LLVM's library information
/// knows only the plain ones and the "__"-prefixed pi forms: the pi names
/// are this table's.
struct TrigName {
  StringLiteral Name;
  TrigFamily Family;
  bool IsPi;
};
constexpr TrigName TrigNames[] = {
    {"sin", TrigFamily::Sine, false},      {"sinf", TrigFamily::Sine, false},
    {"sinpi", TrigFamily::Sine, true},     {"sinpif", TrigFamily::Sine, true},
    {"__sinpi", TrigFamily::Sine, true},   {"__sinpif", TrigFamily::Sine, true},
    {"cos", TrigFamily::Cosine, false},    {"cosf", TrigFamily::Cosine, false},
    {"cospi", TrigFamily::Cosine, true},   {"cospif", TrigFamily::Cosine, true},
    {"__cospi", TrigFamily::Cosine, true}, {"__cospif", TrigFamily::Cosine, true},
};

/// OpenCL C's built-ins of the families, by mangled name, and the library
/// function each stands for: a kernel's sin(x) of a float is "_Z3sinf".
struct BuiltinTrigName {
  StringLiteral Mangled;
  StringLiteral Library;
};
constexpr BuiltinTrigName BuiltinTrigNames[] = {
    {"_Z3sinf", "sinf"},     {"_Z3sind", "sin"},     {"_Z3cosf", "cosf"},
    {"_Z3cosd", "cos"},      {"_Z5sinpif", "sinpif"}, {"_Z5sinpid", "sinpi"},
    {"_Z5cospif", "cospif"}, {"_Z5cospid", "cospi"},
};

/// Whether the call has a variant of four lanes without a mask. A
/// built-in's call lists its own SIMD variants ("vector-variants"), those
/// of the kernel's width alone: any unmasked one of them whose parameters
/// are all vectors stands for the built-in's vector forms.
bool hasVF4Variant(const VPCallInstruction &Call, bool IsBuiltin) {
  const CallInst *CI = Call.getUnderlyingCallInst();
  if (!CI)
    return false;
  VFShape Shape = VFShape::get(Call.getFunctionType(), ElementCount::getFixed(4), false);
  if (any_of(VFDatabase::getMappings(*CI),
             [&](const VFInfo &Info) { return Info.Shape == Shape; }))
    return true;
  if (!IsBuiltin || !CI->hasFnAttr("vector-variants"))
    return false;
  SmallVector<StringRef, 4> Variants;
  CI->getFnAttr("vector-variants").getValueAsString().split(Variants, ',');
  return any_of(Variants, [&](StringRef Variant) {
    std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Variant);
    return Info && !Info->isMasked() && !Info->Shape.VF.isScalable() &&
           Info->Shape.Parameters.size() == Call.getFunctionType()->getNumParams() &&
           all_of(Info->Shape.Parameters, [](const VFParameter &P) {
             return P.ParamKind == VFParamKind::Vector;
           });
  });
}

/// The library name of the call's callee: its own, or the one an OpenCL C
/// built-in stands for.
StringRef getLibraryName(const Function &F, bool &IsBuiltin) {
  IsBuiltin = false;
  for (const BuiltinTrigName &B : BuiltinTrigNames)
    if (F.getName() == B.Mangled) {
      IsBuiltin = true;
      return B.Library;
    }
  return F.getName();
}

TrigCall classify(const VPInstruction &I, const TargetLibraryInfo *TLI) {
  auto *Call = dyn_cast<VPCallInstruction>(&I);
  if (!Call || !Call->getCalledFunction() || Call->getNumArgOperands() != 1)
    return {};
  Type *Ty = I.getType();
  if (!Ty->isFloatTy() && !Ty->isDoubleTy())
    return {};
  const Function *F = Call->getCalledFunction();
  bool IsBuiltin = false;
  StringRef Name = getLibraryName(*F, IsBuiltin);
  if (!hasVF4Variant(*Call, IsBuiltin))
    return {};
  switch (Call->getIntrinsicID()) {
  case Intrinsic::sin:
    return {TrigFamily::Sine, false};
  case Intrinsic::cos:
    return {TrigFamily::Cosine, false};
  default:
    break;
  }
  for (const TrigName &T : TrigNames) {
    if (Name != T.Name)
      continue;
    // The plain names must be the library's functions on this target.
    LibFunc LF;
    if (!IsBuiltin && TLI && TLI->getLibFunc(*F, LF) && !TLI->has(LF))
      return {};
    bool NameIsDouble = !Name.ends_with("f");
    if (NameIsDouble != Ty->isDoubleTy())
      return {};
    return {T.Family, T.IsPi};
  }
  return {};
}

/// The attributes that decide what the call computes: its underlying
/// call's, without the vector-variant lists.
AttributeList getReducedAttributes(const VPCallInstruction &Call) {
  const CallInst *CI = Call.getUnderlyingCallInst();
  if (!CI)
    return {};
  LLVMContext &Ctx = CI->getContext();
  return CI->getAttributes()
      .removeFnAttribute(Ctx, "vector-variants")
      .removeFnAttribute(Ctx, VFABI::MappingsAttrName);
}

/// Instruction-level dominance in the plan.
bool dominates(const VPDominatorTree &DT, const VPInstruction &A, const VPInstruction &B) {
  if (A.getParent() != B.getParent())
    return DT.dominates(A.getParent(), B.getParent());
  for (const VPInstruction &I : *A.getParent()) {
    if (&I == &A)
      return true;
    if (&I == &B)
      return false;
  }
  return false;
}

StringRef getCombinedName(Type *Ty, bool IsPi) {
  if (Ty->isFloatTy())
    return IsPi ? "sincospif" : "sincosf";
  return IsPi ? "sincospi" : "sincos";
}

/// Declarations of the combined function's vector forms, from one lane up
/// to the widest the library knows, unmasked before masked. The forms
/// return the sines and the cosines as a pair of vectors, whatever the
/// scalar function's result pointers.
void declareVectorForms(Module &M, StringRef Name, Type *T, const TargetLibraryInfo *TLI) {
  if (!TLI)
    return;
  ElementCount FixedVF = ElementCount::getFixed(1), ScalableVF = ElementCount::getScalable(0);
  TLI->getWidestVF(Name, FixedVF, ScalableVF);
  for (unsigned VF = 1; VF <= FixedVF.getFixedValue(); VF *= 2)
    for (bool Masked : {false, true}) {
      const VecDesc *D =
          TLI->getVectorMappingInfo(Name, ElementCount::getFixed(VF), Masked);
      if (!D || D->getVectorFnName().empty() || M.getFunction(D->getVectorFnName()))
        continue;
      Function *F = Function::Create(
          VPlanTransformLibraryCalls::getSincosVectorFunctionType(T, VF, Masked),
          GlobalValue::ExternalLinkage, D->getVectorFnName(), M);
      if (std::optional<CallingConv::ID> CC = D->getCallingConv())
        F->setCallingConv(*CC);
    }
}

bool transformSinCosInPlan(VPlanVector &Plan, const TargetLibraryInfo *TLI) {
  if (Plan.empty() || !Plan.getModule())
    return false;
  Plan.computeDT();
  const VPDominatorTree &DT = *Plan.getDT();
  MapVector<VPCallInstruction *, SmallVector<VPCallInstruction *, 4>> Groups;
  for (VPBasicBlock *BB : ReversePostOrderTraversal<VPBasicBlock *>(&Plan.front()))
    for (VPInstruction &I : *BB) {
      TrigCall CT = classify(I, TLI);
      if (CT.Family == TrigFamily::None)
        continue;
      auto *C = cast<VPCallInstruction>(&I);
      VPValue *A = C->getArgOperand(0);
      AttributeList Attrs = getReducedAttributes(*C);
      SmallVector<VPCallInstruction *, 4> Candidates;
      bool OtherFamily = false, Preceded = false;
      for (VPUser *U : A->users()) {
        auto *UI = dyn_cast<VPInstruction>(U);
        if (!UI)
          continue;
        TrigCall UT = classify(*UI, TLI);
        if (UT.Family == TrigFamily::None || UT.IsPi != CT.IsPi ||
            cast<VPCallInstruction>(UI)->getArgOperand(0) != A ||
            getReducedAttributes(*cast<VPCallInstruction>(UI)) != Attrs)
          continue;
        bool CFirst = dominates(DT, *C, *UI);
        if (!CFirst && !dominates(DT, *UI, *C))
          continue;
        if (is_contained(Candidates, UI))
          continue;
        Candidates.push_back(cast<VPCallInstruction>(UI));
        OtherFamily |= UT.Family != CT.Family;
        Preceded |= UI != C && !CFirst;
      }
      if (Candidates.size() > 1 && OtherFamily && !Preceded)
        Groups[C] = std::move(Candidates);
    }
  if (Groups.empty())
    return false;

  Module &M = *Plan.getModule();
  LLVMContext &Ctx = M.getContext();
  const DataLayout &DL = M.getDataLayout();
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA());
  VPBuilder Builder;
  for (auto &[Leader, Members] : Groups) {
    VPValue *A = Leader->getArgOperand(0);
    Type *T = A->getType();
    bool IsPi = classify(*Leader, TLI).IsPi;
    StringRef Name = getCombinedName(T, IsPi);
    auto *Ptr = PointerType::get(Ctx, 0);
    auto *FTy = FunctionType::get(Type::getVoidTy(Ctx), {T, Ptr, Ptr}, false);
    auto *Combined = cast<Function>(M.getOrInsertFunction(Name, FTy).getCallee());

    VPBasicBlock &Entry = Plan.front();
    Builder.setInsertPoint(&Entry, Entry.terminator());
    Align Alignment = DL.getPrefTypeAlign(T);
    auto MakeCell = [&](StringRef CellName) {
      auto *Cell = Builder.insert(
          new VPAllocatePrivate(Ptr, T, Alignment, /*EntityKind=*/7));
      Cell->setName(CellName);
      Cell->setSOASafe();
      Cell->setSOAProfitable();
      return Cell;
    };
    VPAllocatePrivate *SinVal = MakeCell("sin.val");
    VPAllocatePrivate *CosVal = MakeCell("cos.val");

    Builder.setInsertPoint(Leader);
    Builder.setCurrentDebugLocation(Leader->getDebugLocation());
    Builder.createCall(Combined, {A, SinVal, CosVal});
    VPLoadStoreInst *SinLoad = Builder.createLoad(T, SinVal, nullptr, "load");
    VPLoadStoreInst *CosLoad = Builder.createLoad(T, CosVal, nullptr, "load");
    SinLoad->setAlignment(Alignment);
    CosLoad->setAlignment(Alignment);
    if (DA) {
      SmallPtrSet<VPInstruction *, 2> Seeds{SinVal, CosVal};
      DA->recomputeShapes(Seeds);
    }
    declareVectorForms(M, Name, T, TLI);
    for (VPCallInstruction *Member : Members) {
      bool IsSine = classify(*Member, TLI).Family == TrigFamily::Sine;
      Member->replaceAllUsesWith(IsSine ? SinLoad : CosLoad);
      Member->getParent()->eraseInstruction(Member);
    }
  }
  return true;
}

} // namespace

bool TransformAll::transformSinCos(VPlanMap &Plans, const TargetLibraryInfo *TLI,
                                   const TargetTransformInfo *) {
  if (!EnableSinCosTransform)
    return false;
  bool Changed = false;
  transformAllVPlans(Plans,
                     [&](VPlanVector &Plan) { Changed |= transformSinCosInPlan(Plan, TLI); });
  return Changed;
}

} // namespace vpo
} // namespace llvm
