//===- MathFuncSelectPass.cpp - Math built-ins chosen by accuracy ---------===//

#include "MathFuncSelectPass.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cmath>
#include <limits>
#include <string>

using namespace llvm;

namespace {

/// Tolerance at or above which the native and low-precision forms do; also
/// the error of a built-in missing from the table. The double one is the
/// single-precision constant 67108896, not 2^26.
constexpr float kFloatThreshold = 4096.0f;
constexpr float kDoubleThreshold = 67108896.0f;

/// Error in ulps of the most precise implementation of a base name: float,
/// then double.
const StringMap<std::pair<float, float>> &HighPrecisionMap() {
  static const StringMap<std::pair<float, float>> map = [] {
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
      float single, twice;
      const char *names;
    };
    const Row rows[] = {
        {0, 0,
         "clamp copysign fabs fmax fmin fmod frexp ilogb logb max maxmag min "
         "minmag modf nan nextafter remainder remquo sign step"},
        {0.5, 0.5, "ceil fdim floor fma fract ldexp rint round trunc"},
        {0.5, inf, "mad"},
        {2, 2, "cbrt degrees log1p radians rsqrt"},
        {2.5, 0.5, "divide"},
        {3, 3, "exp exp2 exp10 expm1 log log2 log10 sqrt"},
        {4, 4,
         "acos asin acosh asinh cos cosh cospi hypot sin sincos sinh sinpi"},
        {5, 5, "acospi asinpi atan atanpi atanh tan tanh"},
        {6, 6, "atan2 atan2pi tanpi"},
        {16, 16, "erfc erf pow pown powr rootn tgamma"},
    };
    StringMap<std::pair<float, float>> result;
    for (const Row &row : rows) {
      SmallVector<StringRef, 24> names;
      StringRef(row.names).split(names, ' ');
      for (StringRef name : names)
        result[name] = {row.single, row.twice};
    }
    return result;
  }();
  return map;
}

/// Base names that have a "native_" form.
const StringSet<> &NativeSupportedFuncs() {
  static const StringSet<> set = [] {
    SmallVector<StringRef, 64> names;
    StringRef("acos acosh acospi asin asinh asinpi atan atan2 atan2pi atanh "
              "atanpi cbrt cos cosh cospi divide erf erfc exp exp10 exp2 expm1 "
              "fdim fmax fmin fmod fract hypot ilogb log log10 log1p log2 logb "
              "pow pown powr rcbrt recip rootn rsqrt sin sincos sinh sinpi "
              "sqrt tan tanh tanpi")
        .split(names, ' ');
    StringSet<> result;
    for (StringRef name : names)
      result.insert(name);
    return result;
  }();
  return set;
}

/// The name without one low-precision annotation: a "half_" or "native_"
/// prefix, else an "_rm" suffix.
StringRef stripLowPrecisionAnnotation(StringRef S) {
  if (S.size() > 4 && S.starts_with("half_"))
    return S.drop_front(5);
  if (S.size() > 6 && S.starts_with("native_"))
    return S.drop_front(7);
  S.consume_back("_rm");
  return S;
}

/// The accepted error of "fpbuiltin-max-error"; NaN when the attribute is
/// absent or is not a number.
double getUlpsFromAttribute(Attribute A) {
  double value = std::numeric_limits<double>::quiet_NaN();
  if (!A.isValid() || !A.isStringAttribute() ||
      A.getValueAsString().getAsDouble(value, /*AllowInexact=*/true))
    return std::numeric_limits<double>::quiet_NaN();
  return value;
}

double getUlpsFromAttribute(const Function *F) {
  return getUlpsFromAttribute(F->getFnAttribute("fpbuiltin-max-error"));
}

/// The call site's own attribute only, not its callee's.
double getUlpsFromAttribute(const CallInst *C) {
  return getUlpsFromAttribute(
      C->getAttributes().getFnAttr("fpbuiltin-max-error"));
}

void warn(const CallInst *C, const Twine &Message) {
  const Function &caller = *C->getFunction();
  caller.getContext().diagnose(RequiredAccuracyDiagInfo(caller, Message));
}

/// Kind 0 is float, 1 double.
template <int Kind>
std::string selectFuncForRequiredAccuracy(const CallInst *C, StringRef Name,
                                          float U) {
  const float threshold = Kind == 0 ? kFloatThreshold : kDoubleThreshold;
  const StringRef base = stripLowPrecisionAnnotation(Name);
  const bool low = base.size() != Name.size();
  const auto &map = HighPrecisionMap();
  auto found = map.find(base);
  const float error = found == map.end()
                          ? threshold
                          : (Kind == 0 ? found->second.first : found->second.second);
  if (error > U) {
    warn(C, "The highest precision version of " + Name +
                " provided by the implementation has a max error of " +
                std::to_string(error) + ", while fpbuiltin-max-error requires " +
                std::to_string(U) + " ulps.");
    return base.str();
  }
  if (low)
    return (U < threshold ? base : Name).str();
  if (U >= threshold && NativeSupportedFuncs().contains(base))
    return ("native_" + Name).str();
  return Name.str();
}

/// The scalar type of F's last floating-point parameter, vectors by their
/// element; null when it has none.
Type *lastFloatingPointParameter(const Function *F) {
  const FunctionType *type = F->getFunctionType();
  for (unsigned i = type->getNumParams(); i-- > 0;) {
    Type *param = type->getParamType(i)->getScalarType();
    if (param->isFloatingPointTy())
      return param;
  }
  return nullptr;
}

/// The calls of F as their callee.
SmallVector<CallInst *, 8> callsOf(Function *F) {
  SmallVector<CallInst *, 8> calls;
  for (Use &U : F->uses())
    if (auto *C = dyn_cast<CallInst>(U.getUser()); C && C->isCallee(&U))
      calls.push_back(C);
  return calls;
}

/// Redirects the calls `Calls` of the built-in F.
bool runOnFunction(Function *F, ArrayRef<CallInst *> Calls) {
  reflection::FunctionDescriptor descriptor = NameMangleAPI::demangle(F->getName());
  if (descriptor.isNull())
    return false;
  const std::string name = descriptor.name;
  const StringRef base = stripLowPrecisionAnnotation(name);
  const double declared = getUlpsFromAttribute(F);
  Type *floatType = lastFloatingPointParameter(F);
  Module &M = *F->getParent();

  bool changed = false;
  for (CallInst *C : Calls) {
    double U = getUlpsFromAttribute(C);
    if (std::isnan(U))
      U = declared;
    if (std::isnan(U))
      continue;
    if (!HighPrecisionMap().contains(base)) {
      warn(C, "The implementation ulps for " + name +
                  " is not well defined, so the fpbuiltin-max-error requirement (" +
                  std::to_string(U) + " ulps) may not apply.");
      return false;
    }
    std::string selected;
    if (floatType && floatType->isFloatTy())
      selected = selectFuncForRequiredAccuracy<0>(C, name, static_cast<float>(U));
    else if (floatType && floatType->isDoubleTy())
      selected = selectFuncForRequiredAccuracy<1>(C, name, static_cast<float>(U));
    else
      continue;
    if (selected == name)
      continue;

    reflection::FunctionDescriptor target = descriptor;
    target.name = selected;
    const std::string mangled = NameMangleAPI::mangle(target);
    // A function of that name with another type is not the variant.
    if (Function *existing = M.getFunction(mangled);
        existing && existing->getFunctionType() != F->getFunctionType())
      continue;
    FunctionCallee callee =
        M.getOrInsertFunction(mangled, F->getFunctionType(), F->getAttributes());
    C->setCalledFunction(callee);
    changed = true;
  }
  return changed;
}

} // namespace

RequiredAccuracyDiagInfo::RequiredAccuracyDiagInfo(const Function &F,
                                                   const Twine &Message)
    : OptimizationMessageDiagInfo(
          getKindID(), DS_Warning,
          "FP builtin error requirement not met in function \"" + F.getName() +
              "\": " + Message) {}

int RequiredAccuracyDiagInfo::getKindID() {
  static const int kind = getNextAvailablePluginDiagnosticKind();
  return kind;
}

PreservedAnalyses MathFuncSelectPass::run(Module &M, ModuleAnalysisManager &) {
  // The calls are taken before any is redirected: a call moved to another
  // built-in of the list is not judged twice.
  SmallVector<std::pair<Function *, SmallVector<CallInst *, 8>>, 32> builtins;
  for (Function &F : M)
    if (F.isDeclaration() && NameMangleAPI::isMangledName(F.getName()))
      builtins.emplace_back(&F, callsOf(&F));
  bool changed = false;
  for (auto &[F, calls] : builtins)
    changed |= runOnFunction(F, calls);
  return changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
