//===- ZemyxMathLibrariesDeclaration.cpp - C math names for intrinsics ----===//

#include "ZemyxMathLibrariesDeclaration.h"

#include "analyses/TargetSettings.h"

#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/TargetParser/Triple.h"
#include "llvm/Transforms/Utils/ModuleUtils.h"

using namespace llvm;

// Adds C math-library declarations beside the scalar math intrinsics a module already declares; no
// call is rewritten here. The walk looks up each function present at the start in the family
// table, declares the C name of its precision, and remembers sine and cosine on the way. Only
// after the walk can sincos and fmod be decided, since they need both to have been seen. Function
// definitions met on the same walk decide whether the feature initialisation routine is declared.
// A function name the module already has is not declared again.
static cl::opt<bool> EnableMathLibsDecls("enable-math-libs-decls", cl::init(true),
                                         cl::ReallyHidden);

namespace {

struct MathFamily {
  Intrinsic::ID ID;
  const char *Float;
  const char *Double;
  const char *Long;
};

constexpr MathFamily kFamilies[] = {
    {Intrinsic::ceil, "ceilf", "ceil", "ceill"},
    {Intrinsic::copysign, "copysignf", "copysign", "copysignl"},
    {Intrinsic::cos, "cosf", "cos", "cosl"},
    {Intrinsic::exp, "expf", "exp", "expl"},
    {Intrinsic::exp2, "exp2f", "exp2", "exp2l"},
    {Intrinsic::floor, "floorf", "floor", "floorl"},
    {Intrinsic::log, "logf", "log", "logl"},
    {Intrinsic::log2, "log2f", "log2", "log2l"},
    {Intrinsic::pow, "powf", "pow", "powl"},
    {Intrinsic::round, "roundf", "round", "roundl"},
    {Intrinsic::sin, "sinf", "sin", "sinl"},
    {Intrinsic::sqrt, "sqrtf", "sqrt", "sqrtl"},
    {Intrinsic::trunc, "truncf", "trunc", "truncl"},
};

/// The name of the precision of `T` among three; null for other types.
const char *namePerPrecision(Type *T, const char *Float, const char *Double, const char *Long) {
  if (T->isFloatTy())
    return Float;
  if (T->isDoubleTy())
    return Double;
  // Both the x87 80-bit and the 128-bit format take the long double name. Half and vector types
  // fall through to null, so llvm.sin.v4f32 gets no declaration.
  if (T->isX86_FP80Ty() || T->isFP128Ty())
    return Long;
  return nullptr;
}

class MathLibrariesDeclImpl {
public:
  MathLibrariesDeclImpl(Module &M, const TargetSettings &Settings) : M(M), Settings(Settings) {}

  bool run();

private:
  bool isSimpleTypesMathIntrinsic(Function &F);
  bool generateFuncPrototype(Function &Model, const char *Name);
  bool generateFuncPrototype(StringRef Name, FunctionType *Type);
  bool generateSinCos();
  bool generateZemyxNewFeatureProcInit(Function &F);

  Module &M;
  /// The build's settings stand for every function's target information.
  const TargetSettings &Settings;
  Function *Sin = nullptr;
  Function *Cos = nullptr;
  bool FeatureProcInitDeclared = false;
};

bool MathLibrariesDeclImpl::generateFuncPrototype(Function &Model, const char *Name) {
  // A null name means namePerPrecision found no match. The lookup matters because creating a
  // second function called sinf would make LLVM rename it, say to sinf.1, which no math library
  // defines.
  if (!Name || M.getFunction(Name))
    return false;
  Function *Declaration = Function::Create(Model.getFunctionType(), Model.getLinkage(), Name, M);
  Declaration->setAttributes(Model.getAttributes());
  return true;
}

bool MathLibrariesDeclImpl::generateFuncPrototype(StringRef Name, FunctionType *Type) {
  if (!Type || M.getFunction(Name))
    return false;
  Function::Create(Type, GlobalValue::ExternalLinkage, Name, M);
  return true;
}

bool MathLibrariesDeclImpl::isSimpleTypesMathIntrinsic(Function &F) {
  const Intrinsic::ID ID = F.getIntrinsicID();
  const MathFamily *Family = nullptr;
  for (const MathFamily &Candidate : kFamilies)
    if (Candidate.ID == ID)
      Family = &Candidate;
  if (!Family)
    return false;
  if (ID == Intrinsic::sin)
    Sin = &F;
  if (ID == Intrinsic::cos)
    Cos = &F;
  if (F.arg_empty())
    return false;
  Type *T = F.getArg(0)->getType();
  // One type must serve all operands and the result, because it alone picks the C name: pow on two
  // floats returning float gives powf.
  for (const Argument &Arg : F.args())
    if (Arg.getType() != T)
      return false;
  if (F.getReturnType() != T)
    return false;
  return generateFuncPrototype(F, namePerPrecision(T, Family->Float, Family->Double,
                                                   Family->Long));
}

bool MathLibrariesDeclImpl::generateSinCos() {
  if (!Sin || !Cos || Sin->getReturnType() != Cos->getReturnType())
    return false;
  Type *T = Sin->getReturnType();
  const char *SinCos = namePerPrecision(T, "sincosf", "sincos", "sincosl");
  const char *FMod = namePerPrecision(T, "fmodf", "fmod", "fmodl");
  // FMod needs no check of its own: both names come from the same type, so they are null together.
  if (!SinCos)
    return false;
  PointerType *Ptr = PointerType::get(M.getContext(), 0);
  const bool Declared =
      generateFuncPrototype(SinCos, FunctionType::get(Type::getVoidTy(M.getContext()),
                                                      {T, Ptr, Ptr}, false));
  // The call stands left of the || so that fmod is declared even when sincos has just been added;
  // the other order would skip it.
  return generateFuncPrototype(FMod, FunctionType::get(T, {T, T}, false)) || Declared;
}

bool MathLibrariesDeclImpl::generateZemyxNewFeatureProcInit(Function &F) {
  if (FeatureProcInitDeclared)
    return false;
  if (!Settings.isLibVHQAllowed() ||
      !(Settings.isZemyxAdvancedOptimEnabled() || F.hasMetadata("llvm.auto.cpu.dispatch")))
    return false;
  LLVMContext &C = M.getContext();
  FunctionCallee Init = M.getOrInsertFunction(
      "__zemyx_new_feature_proc_init",
      FunctionType::get(Type::getVoidTy(C), {Type::getInt32Ty(C), Type::getInt64Ty(C)}, false));
  // Nothing here calls the routine, so without this entry in llvm.compiler.used a later cleanup
  // could drop the unused declaration.
  appendToCompilerUsed(M, {cast<GlobalValue>(Init.getCallee())});
  FeatureProcInitDeclared = true;
  return true;
}

bool MathLibrariesDeclImpl::run() {
  if (!EnableMathLibsDecls)
    return false;
  const Triple T(M.getTargetTriple());
  bool Changed = false;
  bool LibMAllowed = false;
  // Declarations made here are appended: the walk ends at the last function
  // that was there before.
  SmallVector<Function *, 32> Functions;
  for (Function &F : M)
    Functions.push_back(&F);
  for (Function *F : Functions) {
    Changed |= isSimpleTypesMathIntrinsic(*F);
    if (!F->isDeclaration()) {
      Changed |= generateZemyxNewFeatureProcInit(*F);
      LibMAllowed |= Settings.isZemyxLibMAllowed();
    }
  }
  // Outside Windows this runs regardless of LibMAllowed. On Windows at least one function
  // definition must have been met with the setting on, so a module of declarations only gets
  // neither sincos nor fmod.
  if (LibMAllowed || !T.isOSWindows())
    Changed |= generateSinCos();
  return Changed;
}

} // namespace

PreservedAnalyses ZemyxMathLibrariesDeclarationPass::run(Module &M, ModuleAnalysisManager &MAM) {
  const TargetSettings Defaults;
  // The analysis is queried only if registered, as the manager cannot compute it otherwise;
  // default settings then stand in.
  const TargetSettings &Settings = MAM.isPassRegistered<TargetSettingsAnalysis>()
                                       ? MAM.getResult<TargetSettingsAnalysis>(M)
                                       : Defaults;
  MathLibrariesDeclImpl(M, Settings).run();
  return PreservedAnalyses::all();
}
