//===- RelaxedMathPass.cpp - Faster forms of the math built-ins -----------===//

#include "RelaxedMathPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/StringSet.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

StringSet<> makeSet(StringRef names) {
  SmallVector<StringRef, 48> list;
  names.split(list, ' ');
  StringSet<> set;
  for (StringRef name : list)
    set.insert(name);
  return set;
}

/// Built-ins of modules before OpenCL 2.0 that have a "native_" form.
const StringSet<> &NativeBuiltins() {
  static const StringSet<> set = makeSet(
      "cos exp exp10 exp2 fdim fmax fmin fmod fract hypot ilogb log log10 "
      "log2 logb powr rsqrt sin sqrt tan acos acosh acospi asin asinh asinpi "
      "atan atanh atanpi atan2 atan2pi cbrt cospi erfc erf expm1 log1p pow "
      "sinpi tanpi");
  return set;
}

/// Built-ins of OpenCL 2.0 modules that have an "_rm" twin.
const StringSet<> &RelaxedBuiltins() {
  static const StringSet<> set =
      makeSet("cos exp exp2 exp10 log log2 pow sincos sin tan divide");
  return set;
}

} // namespace

PreservedAnalyses RelaxedMathPass::run(Module &M, ModuleAnalysisManager &) {
  const bool ocl20 = CompilationUtils::hasOcl20Support(M);
  const StringSet<> &builtins = ocl20 ? RelaxedBuiltins() : NativeBuiltins();

  SmallVector<Function *, 16> collected;
  for (Function &F : M)
    if (F.isDeclaration() && NameMangleAPI::isMangledName(F.getName()) &&
        builtins.contains(NameMangleAPI::stripName(F.getName())))
      collected.push_back(&F);

  bool changed = false;
  for (Function *F : collected) {
    reflection::FunctionDescriptor descriptor = NameMangleAPI::demangle(F->getName());
    if (descriptor.isNull())
      continue;
    descriptor.name = ocl20 ? descriptor.name + "_rm" : "native_" + descriptor.name;
    const std::string name = NameMangleAPI::mangle(descriptor);
    // A function of that name with another type is not the relaxed form.
    if (Function *existing = M.getFunction(name);
        existing && existing->getFunctionType() != F->getFunctionType())
      continue;
    FunctionCallee target =
        M.getOrInsertFunction(name, F->getFunctionType(), F->getAttributes());
    F->replaceAllUsesWith(target.getCallee());
    F->eraseFromParent();
    changed = true;
  }
  return changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
