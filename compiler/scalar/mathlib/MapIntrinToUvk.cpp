//===- MapIntrinToUvk.cpp - Math calls bound to the math libraries --------===//
//
// The driver of the mapping: the division phase, the collection of math
// calls, the scalar calls and the cube-root rewrite. The vector-math calls
// are legalised in MapIntrinToUvkLegalize.cpp.
//
//===----------------------------------------------------------------------===//

#include "MapIntrinToUvk.h"
#include "MapIntrinToUvkImpl.h"
#include "Zemyx_UVKUtils.h"

#include "Vectorizer/VPOTargetQueries.h"


#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;
using namespace llvm::vpo;
using namespace libuvk_attr;

namespace {

enum ForceISASetForStaticDispatch { ForceNone = 0, ForceSSE2 = 1, ForceAVX2 = 2, ForceAVX512 = 3 };

} // namespace

// Off by default, unlike the vector-math switch below. While it is off, getISASetForLibrary gives
// no ISA set for libm calls, so their selection runs without an "isa-set" entry.
static cl::opt<bool> StaticDispatchLibm(
    "static-dispatch-libm", cl::init(false), cl::Hidden,
    cl::desc("Statically dispatch call of libm (libzor) functions to implementations for "
             "different ISAs"));
static cl::opt<bool> StaticDispatchKVLM(
    "static-dispatch-kvlm", cl::init(true), cl::Hidden,
    cl::desc("Statically dispatch call of KVLM functions to implementations for different ISAs"));
// Serves both libraries, but is read only after the library's own dispatch switch: forcing AVX2
// changes nothing for libm calls unless static-dispatch-libm is on too.
static cl::opt<ForceISASetForStaticDispatch> ForceDispatchMathlibTo(
    "force-dispatch-mathlib-to", cl::init(ForceNone), cl::Hidden,
    cl::desc("Preferred ISA for statically dispatched Zemyx math library functions"),
    cl::values(clEnumValN(ForceSSE2, "SSE2", "SSE2"), clEnumValN(ForceAVX2, "AVX2", "AVX2"),
               clEnumValN(ForceAVX512, "AVX512", "AVX512")));

std::optional<StringRef> llvm::getISASetForUVKFunctions(const TargetMachine *TM,
                                                        const Function &F,
                                                        const TargetTransformInfo &TTI) {
  // Without a target machine, or off x86, there is no ISA set to name, and callers go on without
  // one.
  if (!TM || !TM->getTargetTriple().isX86())
    return std::nullopt;
  return vpo::VPOTargetQueries(F, TTI, nullptr, TM).getISASetForUVKFunctions();
}

// Nodes hold raw pointers to the strings and to the next node. Both containers must therefore keep
// the addresses of their elements when they grow; one that relocates them would leave the list
// dangling.
void ZorAttributeList::add(std::string Name, std::string Value) {
  m_Strings.emplace_back(std::move(Name), std::move(Value));
  m_Nodes.push_back({m_Strings.back().first.c_str(), m_Strings.back().second.c_str(), nullptr});
  if (m_Nodes.size() > 1)
    m_Nodes[m_Nodes.size() - 2].next = &m_Nodes.back();
}

MapIntrinToUvkImpl::MapIntrinToUvkImpl(Function &F, const TargetTransformInfo &TTI,
                                       const TargetMachine *TM, const ZemyxCodeGenOptions &Options,
                                       const MathLibraryCatalogue &Catalogue)
    : m_F(F), m_M(*F.getParent()), m_TTI(TTI), m_TM(TM), m_Options(Options),
      m_Catalogue(Catalogue), m_DL(F.getParent()->getDataLayout()),
      m_Triple(F.getParent()->getTargetTriple()),
      m_VectorMathCC(Options.vectorMathCallingConv(TM, F)), m_Builder(F.getContext()) {}

// The ISA set to ask of a library, settled in this order: the dispatch switch, the forced ISA,
// then the target's own answer. A forced ISA skips the narrowing to AVX2 at the end, so it holds
// whatever the width or PreferAvx2 say.
std::optional<std::string> MapIntrinToUvkImpl::getISASetForLibrary(MathLibrary Lib,
                                                                   unsigned WidthBits,
                                                                   bool PreferAvx2) const {
  if (!(Lib == MathLibrary::KVLM ? StaticDispatchKVLM : StaticDispatchLibm))
    return std::nullopt;
  switch (ForceDispatchMathlibTo) {
  case ForceAVX512:
    return std::string("mainavx512");
  case ForceAVX2:
    return std::string("avx2");
  case ForceSSE2:
    return std::string("sse2");
  case ForceNone:
    break;
  }
  std::optional<StringRef> Name = getISASetForUVKFunctions(m_TM, m_F, m_TTI);
  if (!Name)
    return std::nullopt;
  // On an AVX-512 target a 256-bit call that prefers AVX2 gets "avx2", while a 512-bit one keeps
  // "mainavx512" because it would not fit an AVX2 register.
  if (*Name == "mainavx512" && PreferAvx2 && WidthBits <= 256)
    return std::string("avx2");
  return Name->str();
}

ZorAttributeList
MapIntrinToUvkImpl::createZorAttributeList(const Instruction &I,
                                           const std::optional<std::string> &IsaSet) const {
  ZorAttributeList List;
  // An instruction that is no floating-point operation, such as an integer division or a call
  // returning void, counts as medium. A floating-point one must carry the approximate-function
  // flag, or it asks for high.
  const bool Medium = !isa<FPMathOperator>(I) || I.hasApproxFunc();
  List.add("precision", Medium ? "medium" : "high");
  const auto *CI = dyn_cast<CallInst>(&I);
  if (IsaSet && CI)
    List.add("isa-set", *IsaSet);
  // Only calls carry function attributes, so a division's list ends with its precision, even if an
  // ISA set was passed.
  if (!CI)
    return List;
  for (const Attribute &Attr : CI->getAttributes().getFnAttrs()) {
    if (!Attr.isStringAttribute())
      continue;
    StringRef Kind = Attr.getKindAsString();
    // consume_front also strips the prefix from Kind, so "zor-max-error" is checked and listed as
    // "max-error". These entries follow the defaults: an accepted "zor-precision" adds a second
    // "precision" entry and does not replace the first.
    if (!Kind.consume_front("zor-") || !isValidZORAttributeName(Kind))
      continue;
    List.add(Kind.str(), Attr.getValueAsString().str());
  }
  return List;
}

//===-- Division phase ----------------------------------------------------===//

namespace {

/// The library stem of a vector division or remainder, or of frem.
std::optional<std::string> divisionBaseName(const BinaryOperator &BO) {
  // Scalable vectors and lane counts such as 3 or 6 are refused. A power of two lets
  // processDivision split the vector into equal parts with no remainder.
  auto *VTy = dyn_cast<FixedVectorType>(BO.getType());
  if (!VTy || !isPowerOf2_32(VTy->getNumElements()))
    return std::nullopt;
  const unsigned N = VTy->getNumElements();
  Type *Elt = VTy->getElementType();
  switch (BO.getOpcode()) {
  // Both limits mean at least 128 bits: four floats or two doubles. Shorter vectors keep their
  // frem.
  case Instruction::FRem:
    if (Elt->isFloatTy() && N >= 4)
      return std::string("fmodf");
    if (Elt->isDoubleTy() && N >= 2)
      return std::string("fmod");
    return std::nullopt;
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::URem:
  case Instruction::SRem: {
    // Integer divisions need a standard element width and more than two lanes. A constant divisor
    // is left alone, since code generation can usually turn it into multiplies and shifts, which
    // cost less than a library call.
    const unsigned Bits = Elt->getIntegerBitWidth();
    if ((Bits != 8 && Bits != 16 && Bits != 32 && Bits != 64) || N <= 2 ||
        isa<Constant>(BO.getOperand(1)))
      return std::nullopt;
    const unsigned Op = BO.getOpcode();
    // The stem is signedness, width unless it is 32, then operation: udiv on i32 gives "udiv",
    // srem on i64 gives "i64rem" and urem on i8 gives "u8rem".
    std::string Name = (Op == Instruction::UDiv || Op == Instruction::URem) ? "u" : "i";
    if (Bits != 32)
      Name += std::to_string(Bits);
    Name += (Op == Instruction::UDiv || Op == Instruction::SDiv) ? "div" : "rem";
    return Name;
  }
  default:
    return std::nullopt;
  }
}

} // namespace

// Replaces a vector division by calls of a library variant. The variant's lane count NewVL need
// not equal the operation's VL, and every value built below depends on which is larger. False
// means that BO was left untouched.
bool MapIntrinToUvkImpl::processDivision(BinaryOperator *BO) {
  std::optional<std::string> Base = divisionBaseName(*BO);
  if (!Base)
    return false;
  auto *VTy = cast<FixedVectorType>(BO->getType());
  const unsigned VL = VTy->getNumElements();
  const unsigned LaneBits = VTy->getScalarSizeInBits();
  KVLMFuncDesc Desc{*Base, VL, false};
  std::optional<std::pair<std::string, unsigned>> Variant =
      searchX86KVLMVariantWithMinVL(Desc, LaneBits, *BO);
  if (!Variant)
    return false;
  const unsigned NewVL = Variant->second;
  auto *PartTy = FixedVectorType::get(VTy->getElementType(), NewVL);
  FunctionCallee Callee =
      getKVLMDeclaration(Variant->first, FunctionType::get(PartTy, {PartTy, PartTy}, false));
  m_Builder.SetInsertPoint(BO);
  Value *Args[] = {BO->getOperand(0), BO->getOperand(1)};
  Value *Result;
  // With 16 lanes and an 8-lane variant, the operands are split, two calls are made and their
  // results joined. With 4 lanes and an 8-lane variant, the operands are widened, one call is made
  // and the lower 4 lanes are taken.
  if (NewVL < VL) {
    SmallVector<Value *, 4> Parts;
    splitMathLibCalls(VL / NewVL, Callee, Args, Parts, nullptr);
    // Only frem yields floating-point parts. Integer results have no fast-math flags, and copying
    // flags onto them would assert.
    for (Value *Part : Parts)
      if (isa<FPMathOperator>(Part))
        cast<Instruction>(Part)->copyFastMathFlags(BO);
    Result = joinSplitCallResults(Parts, VTy, nullptr, nullptr);
  } else {
    SmallVector<Value *, 2> Wide;
    generateNewArgsFromPartialVectors(Args, {PartTy, PartTy}, Wide);
    CallInst *Call = createKVLMCall(Callee, Wide, "vcall");
    if (isa<FPMathOperator>(Call))
      Call->copyFastMathFlags(BO);
    Result = NewVL > VL ? extractLowerPart(Call, VL, NewVL) : Call;
  }
  BO->replaceAllUsesWith(Result);
  // BO now has no uses but stays in the function until runImpl erases it, so pointers already
  // collected remain valid.
  m_ToErase.push_back(BO);
  return true;
}

//===-- Scalar calls --------------------------------------------------------===//

namespace {

// Such calls carry rounding-mode or exception requirements that a plain library call would lose,
// so collectAndMap passes over them.
bool isConstrainedOrStrict(const CallInst &CI) {
  return CI.isStrictFP() || isa<ConstrainedFPIntrinsic>(CI);
}

/// Intrinsics whose scalar calls the libm list takes.
bool isMappedIntrinsic(Intrinsic::ID ID) {
  switch (ID) {
  case Intrinsic::acos:
  case Intrinsic::asin:
  case Intrinsic::atan:
  case Intrinsic::atan2:
  case Intrinsic::ceil:
  case Intrinsic::copysign:
  case Intrinsic::cos:
  case Intrinsic::cosh:
  case Intrinsic::exp:
  case Intrinsic::exp2:
  case Intrinsic::fabs:
  case Intrinsic::floor:
  case Intrinsic::ldexp:
  case Intrinsic::llrint:
  case Intrinsic::llround:
  case Intrinsic::log:
  case Intrinsic::log10:
  case Intrinsic::log2:
  case Intrinsic::lrint:
  case Intrinsic::lround:
  case Intrinsic::nearbyint:
  case Intrinsic::pow:
  case Intrinsic::powi:
  case Intrinsic::rint:
  case Intrinsic::round:
  case Intrinsic::sin:
  case Intrinsic::sincos:
  case Intrinsic::sinh:
  case Intrinsic::sqrt:
  case Intrinsic::tan:
  case Intrinsic::tanh:
  case Intrinsic::trunc:
    return true;
  default:
    return false;
  }
}

/// The C name of a scalar math call: an intrinsic's base name with "f" for
/// float and "f16" for half, else the callee's name.
std::string scalarCallName(const CallInst &CI) {
  const Function *Callee = CI.getCalledFunction();
  if (!Callee->isIntrinsic())
    return Callee->getName().str();
  // "llvm.sin" -> "sin".
  std::string Name = Intrinsic::getBaseName(Callee->getIntrinsicID()).drop_front(5).str();
  // The suffix follows the first argument, not the result, which may be an integer or a pair:
  // llvm.lrint on a float gives "lrintf". Double takes no suffix.
  Type *Ty = CI.getArgOperand(0)->getType();
  if (Ty->isFloatTy())
    Name += "f";
  else if (Ty->isHalfTy())
    Name += "f16";
  return Name;
}

// getFnAttr looks at the call first and then at the called function, so an attribute on the
// declaration counts too. A missing attribute gives false.
bool hasStringFnAttr(const CallInst &CI, StringRef Kind, StringRef Value) {
  Attribute Attr = CI.getFnAttr(Kind);
  return Attr.isStringAttribute() && Attr.getValueAsString() == Value;
}

} // namespace

// Asks the catalogue for the best entry point for a scalar call. The call then stays as it is, has
// its callee swapped in place, or is replaced by a one-lane vector-math call queued for erasure.
// collectAndMap tells these cases apart by the callee and the length of m_ToErase.
void MapIntrinToUvkImpl::processLibmCall(CallInst *CI) {
  m_Builder.SetInsertPoint(CI);
  const std::string Name = scalarCallName(*CI);
  const bool UseKVLM = hasStringFnAttr(*CI, "zor-use-kvlm", "true");
  // A void call, such as the pointer form of sincos, has no result to measure, so its first
  // argument gives the width.
  Type *WidthTy = CI->getType()->isVoidTy() ? CI->getArgOperand(0)->getType() : CI->getType();
  const bool PreferAvx2 = StringRef(Name).contains("sincos") || CI->hasApproxFunc();
  // The width is that of one scalar, well within 256 bits, so here PreferAvx2 alone decides
  // whether "mainavx512" becomes "avx2".
  std::optional<std::string> IsaSet = getISASetForLibrary(
      UseKVLM ? MathLibrary::KVLM : MathLibrary::LIBM, WidthTy->getScalarSizeInBits(), PreferAvx2);
  ZorAttributeList Attributes = createZorAttributeList(*CI, IsaSet);
  std::optional<ZorFuncSelectionResult> Result =
      get_library_function(Name.c_str(), Attributes.head(), m_Triple.getArch(), m_Triple.getOS(),
                           &m_Catalogue);
  // No selection counts as keeping the present name, which ends the work below.
  const std::string NewName = Result ? Result->name : Name;
  if (NewName == Name)
    return;
  FunctionType *FTy = CI->getFunctionType();
  if (!StringRef(NewName).starts_with("__kvlm")) {
    // The new function has the same type, so arguments, attributes and uses of the call stay as
    // they are, and nothing needs erasing.
    CI->setCalledFunction(m_M.getOrInsertFunction(NewName, FTy));
    return;
  }
  // A vector-math entry point of one lane: arguments and result travel in
  // 1-element vectors. A call whose result cannot be such an element (the
  // pointer form of sincos) is left: its entry point returns a pair.
  Type *RetTy = CI->getType();
  if (!m_Options.KVLMEnabled || !VectorType::isValidElementType(RetTy))
    return;
  SmallVector<Type *, 4> Params;
  SmallVector<Value *, 4> Args;
  for (Value *Arg : CI->args()) {
    Type *Ty = Arg->getType();
    if (Ty->isMetadataTy() || !VectorType::isValidElementType(Ty))
      return;
    auto *VTy = FixedVectorType::get(Ty, 1);
    Params.push_back(VTy);
    Args.push_back(m_Builder.CreateInsertElement(PoisonValue::get(VTy), Arg, uint64_t(0)));
  }
  // For a call float f(float) the declaration becomes <1 x float>(<1 x float>): the argument was
  // inserted in lane 0 above, and the result is read from lane 0 below.
  FunctionCallee Callee = getKVLMDeclaration(
      NewName, FunctionType::get(FixedVectorType::get(RetTy, 1), Params, false));
  CallInst *Call = m_Builder.CreateCall(Callee, Args);
  // The convention must match that of the library's entry point; a mismatch between call and
  // callee is undefined behaviour.
  Call->setCallingConv(m_VectorMathCC);
  if (isa<FPMathOperator>(Call))
    Call->copyFastMathFlags(CI);
  Value *Scalar = m_Builder.CreateExtractElement(Call, uint64_t(0));
  Scalar->takeName(CI);
  CI->replaceAllUsesWith(Scalar);
  m_ToErase.push_back(CI);
}

//===-- Cube root -----------------------------------------------------------===//

CallInst *MapIntrinToUvkImpl::tryGenerateCbrtForPow(CallInst *CI) {
  // pow and cbrt differ for negative bases (NaN against the real root), for
  // -0 and for -inf: only the approximate-function and no-signed-zeros flags
  // allow the rewrite. The permission to use the vector-math library, which
  // every vector-math call of an OpenCL module carries, is no such licence.
  const bool Safe = isa<FPMathOperator>(CI) && CI->hasNoSignedZeros() && CI->hasApproxFunc();
  if (!Safe)
    return nullptr;
  Function *Callee = CI->getCalledFunction();
  // The name is parsed rather than compared, so the lane count and suffixes do not matter: only
  // the base name must be pow or powf.
  VectorType *VTy = getVectorTypeForCKVLMFunction(Callee->getFunctionType());
  std::optional<KVLMFuncDesc> Desc = getKVLMFunctionProperties(Callee->getName(), VTy);
  if (!Desc || (Desc->BaseName != "pow" && Desc->BaseName != "powf"))
    return nullptr;
  // The exponent: the last floating-point vector argument, from the end
  // down to the second.
  int Exponent = -1;
  // Scanning from the end passes over a trailing integer mask: in (x, y, mask) it stops at y.
  // Index 0 is never tried, because a pow needs a base before its exponent.
  for (int I = static_cast<int>(CI->arg_size()) - 1; I >= 1; --I) {
    Type *Ty = CI->getArgOperand(I)->getType();
    if (Ty->isVectorTy() && Ty->getScalarType()->isFloatingPointTy()) {
      Exponent = I;
      break;
    }
  }
  if (Exponent < 0)
    return nullptr;
  auto *Constant = dyn_cast<llvm::Constant>(CI->getArgOperand(Exponent));
  // Every lane must hold the same constant; an exponent that varies by lane gives no splat value
  // and the pow stays.
  auto *Splat = Constant ? dyn_cast_or_null<ConstantFP>(Constant->getSplatValue()) : nullptr;
  if (!Splat)
    return nullptr;
  Type *EltTy = Splat->getType();
  // The match is exact at the element's own precision: a float must equal 1/3 rounded to float, a
  // double 1/3 rounded to double. An exponent of 0.3333 stays a pow, as does any other element
  // type.
  const bool IsThird = EltTy->isFloatTy()
                           ? Splat->getValueAPF().convertToFloat() == static_cast<float>(1.0 / 3.0)
                           : EltTy->isDoubleTy() && Splat->getValueAPF().convertToDouble() == 1.0 / 3.0;
  if (!IsThird)
    return nullptr;

  // "__kvlm_pow" is 10 characters long, so what follows is kept: "__kvlm_powf8" becomes
  // "__kvlm_cbrtf8", and "__kvlm_pow4_mask" becomes "__kvlm_cbrt4_mask".
  const std::string Name = "__kvlm_cbrt" + Callee->getName().substr(10).str();
  SmallVector<Type *, 4> Params;
  SmallVector<Value *, 4> Args;
  SmallVector<AttributeSet, 4> ParamAttrs;
  AttributeList Attrs = CI->getAttributes();
  // The exponent is skipped in types, values and attributes alike. The three lists must stay in
  // step, or an attribute would land on the wrong argument.
  for (unsigned I = 0; I < CI->arg_size(); ++I) {
    if (static_cast<int>(I) == Exponent)
      continue;
    Params.push_back(CI->getArgOperand(I)->getType());
    Args.push_back(CI->getArgOperand(I));
    ParamAttrs.push_back(Attrs.getParamAttrs(I));
  }
  FunctionCallee Cbrt =
      getKVLMDeclaration(Name, FunctionType::get(CI->getType(), Params, false));
  m_Builder.SetInsertPoint(CI);
  CallInst *Call = m_Builder.CreateCall(Cbrt, Args, "cbrt." + CI->getName());
  Call->setCallingConv(m_VectorMathCC);
  if (isa<FPMathOperator>(Call))
    Call->copyFastMathFlags(CI);
  Call->setAttributes(AttributeList::get(CI->getContext(), Attrs.getFnAttrs(),
                                         Attrs.getRetAttrs(), ParamAttrs));
  // The pow is still in place here; the caller redirects its uses and queues it for erasure.
  return Call;
}

//===-- Driver --------------------------------------------------------------===//

bool MapIntrinToUvkImpl::collectAndMap() {
  bool Changed = false;
  // The walk mostly sorts calls into two lists, and the mapping comes after it, so that the
  // instructions the mapping inserts and the callees it changes are not met by the walk.
  for (Instruction &I : instructions(m_F)) {
    auto *CI = dyn_cast<CallInst>(&I);
    if (!CI || isConstrainedOrStrict(*CI))
      continue;
    Function *Callee = CI->getCalledFunction();
    // Only calls of the callee's own type: a callee declared unlike its
    // call is not ours to rewrite.
    if (!Callee || Callee->getFunctionType() != CI->getFunctionType())
      continue;
    StringRef Name = Callee->getName();
    if (Name.starts_with("__kvlm")) {
      VectorType *VTy = getVectorTypeForCKVLMFunction(Callee->getFunctionType());
      // The continue matters even when the library is disabled: a vector-math name never reaches
      // the libm tests below.
      if (!m_Options.KVLMEnabled || !isa_and_nonnull<FixedVectorType>(VTy))
        continue;
      if (CallInst *Cbrt = tryGenerateCbrtForPow(CI)) {
        CI->replaceAllUsesWith(Cbrt);
        m_ToErase.push_back(CI);
        // The cube root was inserted before CI, behind the walk, which will not reach it. It must
        // be queued here to be legalised like the other vector-math calls.
        m_KVLMCalls.push_back(Cbrt);
      } else {
        m_KVLMCalls.push_back(CI);
      }
      continue;
    }
    if (is_libm_function(Name.str().c_str(), &m_Catalogue)) {
      m_LibmCalls.push_back(CI);
      continue;
    }
    if (Callee->isIntrinsic() && isMappedIntrinsic(Callee->getIntrinsicID()) &&
        CI->arg_size() > 0) {
      // Only scalar half, float and double are taken; a vector intrinsic is left for later
      // lowering.
      Type *Ty = CI->getArgOperand(0)->getType();
      if (Ty->isHalfTy() || Ty->isFloatTy() || Ty->isDoubleTy())
        m_LibmCalls.push_back(CI);
    }
  }
  // Pow calls replaced by cube roots.
  Changed |= !m_ToErase.empty();
  // This list is complete before the libm loop starts: processLibmCall adds nothing to it, so the
  // one-lane calls made there do not come through processKVLMCall.
  for (CallInst *CI : m_KVLMCalls)
    Changed |= processKVLMCall(CI);
  for (CallInst *CI : m_LibmCalls) {
    Function *Before = CI->getCalledFunction();
    // processLibmCall returns nothing, so a change shows either as a longer erase list (call
    // replaced) or as a different callee (call retargeted in place).
    const size_t Erased = m_ToErase.size();
    processLibmCall(CI);
    Changed |= m_ToErase.size() != Erased || CI->getCalledFunction() != Before;
  }
  return Changed;
}

bool MapIntrinToUvkImpl::runImpl() {
  if (!m_Triple.isX86())
    return false;
  bool Changed = false;
  // Modules marked as OpenCL or SPIR-V keep their divisions as instructions; their math calls are
  // still mapped below.
  if (!m_M.getNamedMetadata("opencl.ocl.version") && !m_M.getNamedMetadata("spirv.Source") &&
      m_Options.KVLMEnabled) {
    // Collected before any is processed, because processDivision inserts instructions into the
    // blocks being walked.
    SmallVector<BinaryOperator *, 8> Divisions;
    for (Instruction &I : instructions(m_F))
      if (auto *BO = dyn_cast<BinaryOperator>(&I))
        Divisions.push_back(BO);
    for (BinaryOperator *BO : Divisions)
      Changed |= processDivision(BO);
  }
  Changed |= collectAndMap();
  // Erasure comes last, since the work lists hold plain pointers to these instructions. Those
  // queued in this file have had their uses replaced, so one can go before another that once used
  // it.
  for (Instruction *I : m_ToErase)
    I->eraseFromParent();
  return Changed;
}

//===-- Passes --------------------------------------------------------------===//

PreservedAnalyses MapIntrinToUvkPass::run(Function &F, FunctionAnalysisManager &AM) {
  const TargetTransformInfo &TTI = AM.getResult<TargetIRAnalysis>(F);
  const ZemyxCodeGenOptions Options = ZemyxCodeGenOptions::forMachine(m_TM);
  // A catalogue given to the pass takes precedence over the generated one; the legacy pass below
  // uses the generated one.
  MapIntrinToUvkImpl Impl(F, TTI, m_TM, Options,
                          m_Catalogue ? *m_Catalogue : MathLibraryCatalogue::generated());
  // Any change drops all cached analyses of the function; an unchanged function keeps them.
  return Impl.runImpl() ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

namespace {

class MapIntrinToUvk : public FunctionPass {
public:
  // The legacy pass manager identifies the pass by this variable's address; its value has no
  // meaning.
  static char ID;
  MapIntrinToUvk() : FunctionPass(ID) {
    initializeMapIntrinToUvkPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "MapIntrinToUvk"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<TargetTransformInfoWrapperPass>();
  }

  bool runOnFunction(Function &F) override {
    // Honours optnone and pass bisection, so a skipped function keeps its calls as written.
    if (skipFunction(F))
      return false;
    // TargetPassConfig exists only in a code-generation pipeline. Elsewhere the machine is null,
    // and getISASetForUVKFunctions then names no ISA set.
    auto *TPC = getAnalysisIfAvailable<TargetPassConfig>();
    const TargetMachine *TM = TPC ? &TPC->getTM<TargetMachine>() : nullptr;
    const ZemyxCodeGenOptions Options = ZemyxCodeGenOptions::forMachine(TM);
    const TargetTransformInfo &TTI = getAnalysis<TargetTransformInfoWrapperPass>().getTTI(F);
    MapIntrinToUvkImpl Impl(F, TTI, TM, Options, MathLibraryCatalogue::generated());
    return Impl.runImpl();
  }
};

} // namespace

char MapIntrinToUvk::ID = 0;

// Registers the pass as "uvk-trans" and makes sure the analysis wrapper it requires is registered
// first.
INITIALIZE_PASS_BEGIN(MapIntrinToUvk, "uvk-trans", "MapIntrinToUvk", false, false)
INITIALIZE_PASS_DEPENDENCY(TargetTransformInfoWrapperPass)
INITIALIZE_PASS_END(MapIntrinToUvk, "uvk-trans", "MapIntrinToUvk", false, false)

FunctionPass *llvm::createMapIntrinToUvkPass() { return new MapIntrinToUvk(); }
