//===- BuiltinImportPass.cpp - Import of used built-in bodies -------------===//

#include "BuiltinImportPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "ImplicitArgsAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/BuiltinLibInfo.h"
#include "Utils/CompilationUtils.h"
#include "passes/AutoCPUClone.h"

#include "llvm/ADT/EquivalenceClasses.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <limits>

using namespace llvm;

// Brings the library functions and tables that a program uses into its module. Starting from the
// program's used declarations, it follows calls and references through the library bodies and
// collects what it reaches. Each library module is then copied with just that selection, and the
// linker consumes the copies rather than the library modules. After linking, the imported
// functions get the program's conventions and local linkage, mismatched calls are repaired or
// refused, and vector-math entry points are renamed for the processor tier. The set of functions
// the program defined before the import tells its own code from imported code in these later
// steps.
static cl::opt<std::string>
    CPUPrefixOpt("sycl-kernel-cpu-prefix", cl::Hidden, cl::init(""),
                 cl::desc("Set CPU prefix for BuiltinImport Pass"));

namespace {

/// Tier-independent vector-math entry points; characters 11 to 16
/// ("shared") are replaced by the tier's prefix.
constexpr StringLiteral KvlmSharedPrefix = "__ocl_kvlm_shared";
// Offset and length describe the literal above and must change with it: `__ocl_kvlm_` has 11
// characters and `shared` has 6.
constexpr size_t KvlmTierOffset = 11;
constexpr size_t KvlmTierLength = 6;

bool isSpirCallingConv(unsigned CC) {
  return CC == CallingConv::SPIR_FUNC || CC == CallingConv::SPIR_KERNEL;
}

/// Whether a call of type `Call` and a function of type `Callee` differ only
/// in the address spaces of pointer parameters or of a pointer result.
bool differOnlyInAddressSpaces(FunctionType *Call, FunctionType *Callee) {
  // Equal types answer false, so a true result means that the call really needs casts.
  if (Call == Callee || Call->getNumParams() != Callee->getNumParams() ||
      Call->isVarArg() != Callee->isVarArg())
    return false;
  // Pointers are opaque, so two different pointer types can differ in nothing but their address
  // space.
  auto agree = [](Type *A, Type *B) {
    return A == B || (A->isPointerTy() && B->isPointerTy());
  };
  if (!agree(Call->getReturnType(), Callee->getReturnType()))
    return false;
  for (unsigned i = 0, e = Call->getNumParams(); i != e; ++i)
    if (!agree(Call->getParamType(i), Callee->getParamType(i)))
      return false;
  return true;
}

/// Declares, in the copy under construction, what a cloned body refers to
/// but the import did not select, so that no copy ever points into a
/// library module.
class DeclareMissingGlobals : public ValueMaterializer {
public:
  explicit DeclareMissingGlobals(Module &Copy) : m_copy(Copy) {}

  // The value mapper asks here for values it has no mapping for; a null answer leaves them to its
  // default handling.
  Value *materialize(Value *V) override {
    auto *global = dyn_cast<GlobalValue>(V);
    if (!global || global->getParent() == &m_copy)
      return nullptr;
    if (auto *F = dyn_cast<Function>(global)) {
      // A function of that name and type already in the copy is reused, so references from several
      // bodies meet in one symbol.
      Function *decl = m_copy.getFunction(F->getName());
      if (!decl || decl->getFunctionType() != F->getFunctionType()) {
        decl = Function::Create(F->getFunctionType(),
                                GlobalValue::ExternalLinkage, F->getName(),
                                m_copy);
        decl->copyAttributesFrom(F);
      }
      return decl;
    }
    if (auto *GV = dyn_cast<GlobalVariable>(global)) {
      auto *decl = new GlobalVariable(
          m_copy, GV->getValueType(), GV->isConstant(),
          GlobalValue::ExternalLinkage, nullptr, GV->getName(), nullptr,
          GV->getThreadLocalMode(), GV->getAddressSpace());
      decl->copyAttributesFrom(GV);
      // A variable without an initialiser has to be external, whatever linkage the library's
      // definition has.
      decl->setLinkage(GlobalValue::ExternalLinkage);
      return decl;
    }
    return nullptr;
  }

private:
  Module &m_copy;
};

// Holds the state of one import and is meant for a single `run()`. Exploration fills the used sets
// and `m_kvlmCallees`; cloning reads the sets and fills `m_valueMap`; linking takes the modules
// out of `m_copies`.
class BuiltinImporter {
public:
  BuiltinImporter(Module &M, ArrayRef<Module *> Builtins, StringRef CPUPrefix)
      : m_module(M), m_builtins(Builtins), m_cpuPrefix(CPUPrefix) {}

  bool run();

private:
  void exploreUses(Function *F);
  void exploreOperand(Value *V);
  Function *findDefinition(StringRef Name) const;
  GlobalVariable *findGlobalDefinition(StringRef Name) const;
  std::unique_ptr<Module> cloneModuleOnlyRequired(Module &Source);
  void normaliseImported();
  void recastAddressSpaceMismatches();
  void refuseCoercedCallsOfByValBuiltins();
  void updateKvlmBuiltins();
  void unifyMinLegalVectorWidthAttr();
  void reportError(const Twine &Message);

  Module &m_module;
  ArrayRef<Module *> m_builtins;
  StringRef m_cpuPrefix;
  bool m_failed = false;

  // Filled before linking, while a function with a body can only be the program's own.
  SmallPtrSet<Function *, 32> m_ownDefinitions;
  // Mixes the program's declarations with functions of all library modules, so cloning filters by
  // parent module. Insertion order keeps the output deterministic.
  SetVector<GlobalValue *> m_usedFunctions;
  SetVector<GlobalVariable *> m_usedGlobals;
  // These point into the library modules, not the program; the linked function is found again by
  // name.
  SmallVector<Function *, 8> m_kvlmCallees;
  ValueToValueMapTy m_valueMap;
  SmallVector<std::unique_ptr<Module>, 2> m_copies;
  SmallVector<std::pair<StructType *, std::string>, 16> m_structNames;
};

// Only the first error reaches the user; later ones just keep the failed state.
void BuiltinImporter::reportError(const Twine &Message) {
  if (!m_failed)
    m_module.getContext().diagnose(OptimizationErrorDiagInfo(Message));
  m_failed = true;
}

// The order of the library modules is their priority: the first one with a body for the name wins.
Function *BuiltinImporter::findDefinition(StringRef Name) const {
  for (Module *builtins : m_builtins)
    if (Function *F = builtins->getFunction(Name); F && !F->isDeclaration())
      return F;
  return nullptr;
}

// The `true` argument admits globals with local linkage, which the lookup would otherwise skip.
GlobalVariable *BuiltinImporter::findGlobalDefinition(StringRef Name) const {
  for (Module *builtins : m_builtins)
    if (GlobalVariable *GV = builtins->getGlobalVariable(Name, true);
        GV && !GV->isDeclaration())
      return GV;
  return nullptr;
}

// Finds globals however deeply they are nested in constant expressions. Functions met on the way
// are not recorded here, nor are initialisers followed; `run()` looks through those of the
// collected globals.
void BuiltinImporter::exploreOperand(Value *V) {
  SmallVector<Value *, 8> work{V};
  SmallPtrSet<Value *, 8> seen;
  while (!work.empty()) {
    Value *value = work.pop_back_val();
    if (!seen.insert(value).second)
      continue;
    if (auto *expr = dyn_cast<ConstantExpr>(value)) {
      work.append(expr->op_begin(), expr->op_end());
      continue;
    }
    if (auto *GV = dyn_cast<GlobalVariable>(value)) {
      m_usedGlobals.insert(GV);
      // The reference may be to a mere declaration, so the library's definition of the same name
      // is selected as well.
      if (GlobalVariable *definition = findGlobalDefinition(GV->getName()))
        m_usedGlobals.insert(definition);
    }
  }
}

// Walks the call graph with an explicit stack. A declaration is recorded and then replaced by the
// library's definition; a name without one, such as an intrinsic, simply stays declared.
void BuiltinImporter::exploreUses(Function *Root) {
  SmallVector<Function *, 16> work{Root};
  while (!work.empty() && !m_failed) {
    Function *F = work.pop_back_val();
    if (F->isDeclaration()) {
      m_usedFunctions.insert(F);
      F = findDefinition(F->getName());
      if (!F)
        continue;
    }
    // A function already in the set has been walked before, which ends recursive call chains and
    // avoids repeated work.
    if (!m_usedFunctions.insert(F))
      continue;
    // Library modules can be loaded lazily; the body has to be read in before its instructions can
    // be walked.
    if (F->isMaterializable()) {
      if (Error error = F->materialize()) {
        consumeError(std::move(error));
        reportError("Error materializing function: " + F->getName());
        return;
      }
    }
    SetVector<Function *> callees;
    for (Instruction &I : instructions(*F)) {
      for (Value *operand : I.operands())
        if (isa<ConstantExpr>(operand) || isa<GlobalVariable>(operand))
          exploreOperand(operand);
      auto *call = dyn_cast<CallInst>(&I);
      if (!call)
        continue;
      Value *callee = call->getCalledOperand();
      Function *target = nullptr;
      if (auto *direct = dyn_cast<Function>(callee)) {
        if (direct->getFunctionType() == call->getFunctionType())
          target = direct;
      } else if (auto *expr = dyn_cast<ConstantExpr>(callee)) {
        if (expr->getOpcode() == Instruction::BitCast)
          target = dyn_cast<Function>(expr->getOperand(0));
      }
      if (!target || !callees.insert(target))
        continue;
      // Only noted here, because the renaming waits until the function has been linked into the
      // program.
      if (target->getName().size() > KvlmSharedPrefix.size() - 1 &&
          target->getName().starts_with(KvlmSharedPrefix) &&
          !is_contained(m_kvlmCallees, target))
        m_kvlmCallees.push_back(target);
    }
    // Callees are explored in call order.
    for (Function *callee : reverse(callees))
      work.push_back(callee);
  }
}

// Works in two rounds. All selected globals and functions are first created empty and entered in
// `m_valueMap`; only then are initialisers and bodies filled in, because they can refer to one
// another in any order.
std::unique_ptr<Module> BuiltinImporter::cloneModuleOnlyRequired(Module &Source) {
  auto copy = std::make_unique<Module>(Source.getModuleIdentifier(),
                                       Source.getContext());
  copy->setDataLayout(Source.getDataLayout());
  copy->setTargetTriple(Source.getTargetTriple());
  copy->setModuleInlineAsm(Source.getModuleInlineAsm());

  // The used sets span several modules; what belongs to another library goes into that library's
  // own copy.
  for (GlobalVariable *GV : m_usedGlobals) {
    if (GV->getParent() != &Source)
      continue;
    auto *clone = new GlobalVariable(
        *copy, GV->getValueType(), GV->isConstant(), GV->getLinkage(), nullptr,
        GV->getName(), nullptr, GV->getThreadLocalMode(),
        GV->getAddressSpace());
    clone->copyAttributesFrom(GV);
    m_valueMap[GV] = clone;
  }
  for (GlobalValue *used : m_usedFunctions) {
    auto *F = cast<Function>(used);
    if (F->getParent() != &Source)
      continue;
    Function *clone = Function::Create(F->getFunctionType(), F->getLinkage(),
                                       F->getName(), copy.get());
    clone->copyAttributesFrom(F);
    m_valueMap[F] = clone;
  }

  // A reference that has no entry in the map turns into a declaration in the copy, which the
  // linker can then resolve by name.
  DeclareMissingGlobals materializer(*copy);
  for (GlobalVariable *GV : m_usedGlobals) {
    if (GV->getParent() != &Source || !GV->hasInitializer())
      continue;
    auto *clone = cast<GlobalVariable>(m_valueMap[GV]);
    clone->setInitializer(MapValue(GV->getInitializer(), m_valueMap, RF_None,
                                   nullptr, &materializer));
  }
  for (GlobalValue *used : m_usedFunctions) {
    auto *F = cast<Function>(used);
    if (F->getParent() != &Source || F->isDeclaration())
      continue;
    auto *clone = cast<Function>(m_valueMap[F]);
    auto cloneArg = clone->arg_begin();
    // `CloneFunctionInto` expects every argument of the source to be mapped before it starts.
    for (Argument &arg : F->args()) {
      cloneArg->setName(arg.getName());
      m_valueMap[&arg] = &*cloneArg++;
    }
    SmallVector<ReturnInst *, 8> returns;
    CloneFunctionInto(clone, F, m_valueMap,
                      CloneFunctionChangeType::DifferentModule, returns, "",
                      nullptr, nullptr, &materializer);
    if (F->hasPersonalityFn())
      clone->setPersonalityFn(MapValue(F->getPersonalityFn(), m_valueMap,
                                       RF_None, nullptr, &materializer));
  }
  // Cloning into another module lists the compile units it meets; a list
  // without any would only add an empty node to the program.
  if (NamedMDNode *units = copy->getNamedMetadata("llvm.dbg.cu");
      units && units->getNumOperands() == 0)
    copy->eraseNamedMetadata(units);
  return copy;
}

void BuiltinImporter::normaliseImported() {
  for (Function &F : m_module) {
    if (m_ownDefinitions.contains(&F))
      continue;
    // Library bodies come in SPIR conventions; the program's calls were
    // made C, and a C call of a SPIR definition is undefined behaviour.
    if (isSpirCallingConv(F.getCallingConv()))
      F.setCallingConv(CallingConv::C);
    if (F.isDeclaration())
      continue;
    // A local symbol cannot clash with the same built-in in another object, and an imported body
    // whose last call is inlined can be deleted. Declarations were skipped above, since they
    // cannot have local linkage.
    F.setLinkage(GlobalValue::InternalLinkage);
    F.setDSOLocal(true);
    for (Instruction &I : instructions(F))
      if (auto *call = dyn_cast<CallBase>(&I);
          call && isSpirCallingConv(call->getCallingConv()))
        call->setCallingConv(CallingConv::C);
  }
  // Processor-dispatch clones keep their tier: the dispatcher runs them
  // only where the processor has it.
  for (Function &F : m_module) {
    if (isTargetSpecificClone(F))
      continue;
    // This loop covers the program's own functions as well, so callers and imported callees no
    // longer differ in these attributes.
    F.removeFnAttr("target-cpu");
    F.removeFnAttr("target-features");
  }
}

void BuiltinImporter::recastAddressSpaceMismatches() {
  // The program and the library may lower one opaque type (a sampler, a
  // reserve id) to pointers in different address spaces; the linker then
  // leaves the program's calls with the declaration's type, which no later
  // pass sees as a direct call. Such a call becomes a call of the
  // definition's type, its pointers cast to the definition's spaces.
  SmallSetVector<CallInst *, 8> mismatched;
  for (Function &F : m_module) {
    if (F.isDeclaration() || m_ownDefinitions.contains(&F))
      continue;
    // Calls are gathered first because rewriting them changes the user list being walked. The test
    // of the called operand leaves out calls that merely pass the function as an argument.
    for (User *user : F.users())
      if (auto *call = dyn_cast<CallInst>(user);
          call && call->getCalledOperand() == &F &&
          differOnlyInAddressSpaces(call->getFunctionType(), F.getFunctionType()))
        mismatched.insert(call);
  }
  for (CallInst *call : mismatched) {
    auto *callee = cast<Function>(call->getCalledOperand());
    FunctionType *type = callee->getFunctionType();
    IRBuilder<> builder(call);
    SmallVector<Value *, 8> args;
    for (unsigned i = 0, e = call->arg_size(); i != e; ++i) {
      Value *arg = call->getArgOperand(i);
      // Arguments past the fixed parameters belong to a variadic call and have no declared type to
      // be cast to.
      if (i < type->getNumParams() && arg->getType() != type->getParamType(i))
        arg = builder.CreateAddrSpaceCast(arg, type->getParamType(i));
      args.push_back(arg);
    }
    SmallVector<OperandBundleDef, 2> bundles;
    call->getOperandBundlesAsDefs(bundles);
    CallInst *recast = builder.CreateCall(type, callee, args, bundles);
    recast->setCallingConv(call->getCallingConv());
    recast->setAttributes(call->getAttributes());
    recast->setTailCallKind(call->getTailCallKind());
    recast->copyMetadata(*call);
    Value *result = recast;
    // The definition may return its pointer in another address space; casting it back gives the
    // existing users the type they were built with.
    if (!call->getType()->isVoidTy() && call->getType() != type->getReturnType())
      result = builder.CreateAddrSpaceCast(recast, call->getType());
    result->takeName(call);
    call->replaceAllUsesWith(result);
    call->eraseFromParent();
  }
}

void BuiltinImporter::refuseCoercedCallsOfByValBuiltins() {
  // The program's non-kernel declarations take structures by value in the
  // C convention (its type coercion ran before the import); a library
  // definition still taking one `byval` would read the pieces as a pointer.
  for (Function &F : m_module) {
    if (F.isDeclaration() || m_ownDefinitions.contains(&F) ||
        none_of(F.args(), [](const Argument &A) { return A.hasByValAttr(); }))
      continue;
    // A call of the definition's own function type is accepted; one of any other type is reported
    // and makes the import fail.
    for (User *user : F.users())
      if (auto *call = dyn_cast<CallBase>(user);
          call && call->getCalledOperand() == &F &&
          call->getFunctionType() != F.getFunctionType())
        reportError("Function \"" + call->getFunction()->getName() + "\": built-in \"" +
                    F.getName() +
                    "\" takes a structure by value, and its call passes it in another form");
  }
}

// Without a prefix the entry points keep their shared names and conventions.
void BuiltinImporter::updateKvlmBuiltins() {
  if (m_cpuPrefix.empty())
    return;
  unsigned callingConv = BuiltinImportPass::getKvlmCallingConv(m_cpuPrefix);
  for (Function *shared : m_kvlmCallees) {
    if (!is_contained(m_builtins, shared->getParent()))
      continue;
    Function *F = m_module.getFunction(shared->getName());
    // Two library modules can contribute the same name; once the first entry has renamed the
    // function, the second finds nothing and is passed over.
    if (!F)
      continue;
    std::string name = F->getName().str();
    // With the prefix `b2`, `__ocl_kvlm_shared_x` becomes `__ocl_kvlm_b2_x`. The prefix need not
    // have the length of the text it replaces.
    name.replace(KvlmTierOffset, KvlmTierLength, m_cpuPrefix.str());
    F->setName(name);
    F->setCallingConv(callingConv);
    // A call whose convention differs from its callee's is undefined behaviour, so the calls
    // change together with the function.
    for (User *user : F->users())
      if (auto *call = dyn_cast<CallBase>(user))
        call->setCallingConv(callingConv);
  }
}

// Functions connected by direct calls, in either direction and over any number of steps, form one
// group, and the whole group takes the widest value found in it. A caller without the attribute
// and a callee with 512 both end with 512. Differing values could make the two sides of a call
// treat wide vector arguments differently.
void BuiltinImporter::unifyMinLegalVectorWidthAttr() {
  constexpr StringLiteral Attr = "min-legal-vector-width";
  CallGraph graph(m_module);
  EquivalenceClasses<Function *> classes;
  for (Function &F : m_module) {
    if (F.isDeclaration())
      continue;
    classes.insert(&F);
    // The call graph has nodes that stand for no particular function, as for indirect calls; their
    // `getFunction()` is null and they join nothing.
    for (const CallGraphNode::CallRecord &record : *graph[&F])
      if (Function *callee = record.second->getFunction())
        classes.unionSets(&F, callee);
  }
  for (auto it = classes.begin(), end = classes.end(); it != end; ++it) {
    if (!(*it)->isLeader())
      continue;
    uint64_t widest = 0;
    for (auto member = classes.member_begin(**it); member != classes.member_end();
         ++member) {
      uint64_t width = 0;
      StringRef text = (*member)->getFnAttribute(Attr).getValueAsString();
      // `getAsInteger` returns true on failure, which includes the empty text of a missing
      // attribute; such a function counts as 0.
      if (text.getAsInteger(10, width) ||
          width > std::numeric_limits<uint32_t>::max())
        width = 0;
      widest = std::max(widest, width);
    }
    // A group in which no function states a width is left without the attribute.
    if (widest == 0)
      continue;
    for (auto member = classes.member_begin(**it); member != classes.member_end();
         ++member)
      (*member)->addFnAttr(Attr, utostr(widest));
  }
}

bool BuiltinImporter::run() {
  for (Function &F : m_module) {
    if (F.isDeclaration()) {
      if (!F.use_empty())
        exploreUses(&F);
    } else {
      m_ownDefinitions.insert(&F);
    }
    if (m_failed)
      return false;
  }

  // Functions named in the initialisers of used tables.
  for (size_t known = 0; known != m_usedGlobals.size() && !m_failed;) {
    size_t end = m_usedGlobals.size();
    for (size_t i = known; i < end; ++i) {
      GlobalVariable *GV = m_usedGlobals[i];
      if (!GV->hasInitializer())
        continue;
      for (Value *operand : GV->getInitializer()->operands())
        if (auto *F = dyn_cast<Function>(operand))
          exploreUses(F);
    }
    known = end;
  }
  if (m_failed)
    return false;

  for (Module *builtins : m_builtins)
    m_copies.push_back(cloneModuleOnlyRequired(*builtins));

  for (std::unique_ptr<Module> &copy : m_copies) {
    if (Error error = copy->materializeAll()) {
      consumeError(std::move(error));
      reportError("Error matializing module: " + copy->getModuleIdentifier());
      return false;
    }
    // Names are recorded before linking, which may rename types.
    for (StructType *type : copy->getIdentifiedStructTypes())
      if (type->hasName())
        m_structNames.emplace_back(type, type->getName().str());
  }

  Linker linker(m_module);
  for (std::unique_ptr<Module> &copy : m_copies) {
    if (Error error = copy->materializeAll()) {
      consumeError(std::move(error));
      reportError("Error matializing module: " + copy->getModuleIdentifier());
      return false;
    }
    // Taking over the program's triple and layout keeps the linker from warning that the modules
    // differ.
    copy->setTargetTriple(m_module.getTargetTriple());
    copy->setDataLayout(m_module.getDataLayout());
    // The linker reports its own errors to the context.
    if (linker.linkInModule(std::move(copy), Linker::Flags::OverrideFromSrc)) {
      m_failed = true;
      return false;
    }
  }

  // LLVM keeps struct names unique within a context by adding a number. It does so again here if
  // the shortened name is still taken.
  for (auto &[type, name] : m_structNames)
    type->setName(CompilationUtils::stripStructNameTrailingDigits(name));

  // The order matters: calls that differ only in address spaces are rewritten first, so the check
  // for structures passed by value does not report them.
  normaliseImported();
  recastAddressSpaceMismatches();
  refuseCoercedCallsOfByValBuiltins();
  if (m_failed)
    return false;
  updateKvlmBuiltins();
  unifyMinLegalVectorWidthAttr();
  return true;
}

} // namespace

// The letters `a` and `b` make no difference, only the digit does: `a2` and `b2` both give 216.
// Any other prefix, including one that is not two characters long, gets the C convention.
unsigned BuiltinImportPass::getKvlmCallingConv(StringRef CPUPrefix) {
  if (CPUPrefix.size() != 2)
    return CallingConv::C;
  if (CPUPrefix == "a1" || CPUPrefix == "b1")
    return CallingConv::Intel_OCL_BI;
  if (CPUPrefix == "a2" || CPUPrefix == "b2" || CPUPrefix == "a3" ||
      CPUPrefix == "b3")
    return 216;
  if (CPUPrefix == "a4" || CPUPrefix == "b4" || CPUPrefix == "a5" ||
      CPUPrefix == "b5")
    return 217;
  return CallingConv::C;
}

bool BuiltinImportPass::runImpl(Module &M, BuiltinLibInfo *Info) {
  // A prefix set on the pass itself takes precedence over the command-line option.
  StringRef prefix = m_cpuPrefix.empty() ? StringRef(CPUPrefixOpt) : m_cpuPrefix;
  // A library that could not be loaded was reported when it was loaded;
  // importing from the rest would hide the failure behind missing symbols.
  if (!Info->getLoadErrors().empty())
    return false;
  BuiltinImporter importer(M, Info->getBuiltinModules(), prefix);
  return importer.run();
}

PreservedAnalyses BuiltinImportPass::run(Module &M, ModuleAnalysisManager &MAM) {
  BuiltinLibInfo &info = MAM.getResult<BuiltinLibInfoAnalysis>(M);
  if (!runImpl(M, &info))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<ImplicitArgsAnalysis>();
  // Calls are replaced within their blocks and new functions are added, but no branch of an
  // existing function changes.
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
