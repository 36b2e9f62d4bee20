//===- KernelTargetExtTypeLowerPass.cpp - Target extension types lowered --===//

#include "KernelTargetExtTypeLowerPass.h"
#include "metadata/KernelMetadataAPI.h"
#include "metadata/MetadataAPI.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/AttributeMask.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueMap.h"

using namespace llvm;

namespace {

// Replaces target extension types throughout a module by their layout types, a pointer layout
// taking an address space from kernel metadata or from the type's name. Lowering::run first fills
// the type map from signatures, globals and named structures, then creates replacement globals and
// functions, and then remaps bodies and initialisers in one sweep. The type map and the map from
// old to new values are shared by these steps. The old globals and functions stay until the end,
// because initialisers, attachments and the original argument types are still read from them.
unsigned addressSpaceForName(StringRef Name) {
  if (Name == "spirv.Event" || Name == "spirv.Queue" || Name == "spirv.DeviceEvent")
    return 0;
  if (Name == "spirv.Sampler")
    return 2;
  return 1;
}

/// The type an argument stands for: the type of its byval, sret, byref,
/// inalloca or preallocated attribute, else its own.
Type *memoryOrOwnType(const Argument &A) {
  if (Type *inMemory = A.getPointeeInMemoryValueType())
    return inMemory;
  return A.getType();
}

// Tells rewriteFunction that the mapped type sits in an attribute: the parameter itself remains a
// pointer and just the attribute's type is exchanged.
std::optional<Attribute::AttrKind> inMemoryAttribute(const Argument &A) {
  for (Attribute::AttrKind kind :
       {Attribute::ByVal, Attribute::StructRet, Attribute::ByRef, Attribute::InAlloca,
        Attribute::Preallocated})
    if (A.hasAttribute(kind))
      return kind;
  return std::nullopt;
}

/// "spirv.Image_1_0_0_0_0_0_0": the name, then each integer parameter.
std::string encodedName(Type *T) {
  auto *target = dyn_cast<TargetExtType>(T);
  // Other types give an empty name, so the list written by writeArgumentTypes keeps one entry per
  // argument and positions match argument numbers.
  if (!target)
    return "";
  std::string name = target->getName().str();
  for (unsigned value : target->int_params())
    name += ("_" + Twine(value)).str();
  return name;
}

// Source and Target differ for a rewritten function: the names come from the old arguments, which
// still have their target types, so this must run before the old function is erased.
void writeArgumentTypes(Function *Source, Function *Target) {
  SmallVector<std::string, 8> names;
  for (Argument &arg : Source->args())
    names.push_back(encodedName(memoryOrOwnType(arg)));
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI(Target).ArgTypeNullValList.set(names);
}

class Lowering {
public:
  explicit Lowering(Module &M) : m_module(M) {}
  bool run();

private:
  void mapSignatureTypes();
  void replaceGlobals();
  Function *rewriteFunction(Function *F);

  Module &m_module;
  TargetExtTypeMapTy m_types;
  ValueToValueMapTy m_values;
  // Replaced globals and functions, erased at the end of run once nothing reads them any more.
  SmallVector<GlobalVariable *, 8> m_oldGlobals;
  SmallVector<Function *, 8> m_oldFunctions;
};

void Lowering::mapSignatureTypes() {
  // Kernels with address-space metadata first: a type they show keeps their
  // address space in every other signature too, whatever the module order.
  SmallVector<Function *, 16> order;
  for (Function &F : m_module)
    if (F.getMetadata("kernel_arg_addr_space"))
      order.push_back(&F);
  for (Function &F : m_module)
    if (!F.getMetadata("kernel_arg_addr_space"))
      order.push_back(&F);
  for (Function *function : order) {
    Function &F = *function;
    MDNode *spaces = F.getMetadata("kernel_arg_addr_space");
    for (Argument &arg : F.args()) {
      auto *target = dyn_cast<TargetExtType>(memoryOrOwnType(arg));
      if (!target) {
        // An aggregate holding a target type (a literal structure returned
        // or passed by value) rewrites the signature as well.
        m_types.get(memoryOrOwnType(arg));
        continue;
      }
      // The metadata may have fewer operands than the function has arguments; an argument beyond
      // them falls through to the choice by name below.
      if (spaces && arg.getArgNo() < spaces->getNumOperands()) {
        auto *space = mdconst::dyn_extract_or_null<ConstantInt>(
            spaces->getOperand(arg.getArgNo()));
        // The first mapping of a type stands. If a kernel gives 3 for an argument whose layout is
        // a pointer, the type becomes a pointer in address space 3, and a later signature showing
        // 1 does not change that.
        if (space && !m_types.hasMapping(target)) {
          Type *layout = target->getLayoutType();
          m_types.addMapping(target, layout->isPointerTy()
                                         ? PointerType::get(F.getContext(),
                                                            space->getZExtValue())
                                         : layout);
          continue;
        }
      }
      m_types.get(target);
    }
    m_types.get(F.getReturnType());
  }
}

void Lowering::replaceGlobals() {
  const DataLayout &DL = m_module.getDataLayout();
  // Collected first, because each replacement is inserted into the list of globals that would
  // otherwise be walked.
  SmallVector<GlobalVariable *, 8> globals;
  for (GlobalVariable &global : m_module.globals())
    globals.push_back(&global);
  for (GlobalVariable *old : globals) {
    Type *lowered = m_types.get(old->getValueType());
    if (lowered == old->getValueType())
      continue;
    // The initialiser stays null for now: it may refer to functions or globals not yet replaced,
    // so run sets it once the value map is filled.
    auto *replacement = new GlobalVariable(
        m_module, lowered, old->isConstant(), old->getLinkage(), nullptr, "", old,
        old->getThreadLocalMode(), old->getAddressSpace(),
        old->isExternallyInitialized());
    replacement->setAttributes(old->getAttributes());
    replacement->setComdat(old->getComdat());
    replacement->setVisibility(old->getVisibility());
    replacement->setDSOLocal(old->isDSOLocal());
    replacement->setAlignment(DL.getPreferredAlign(replacement));
    replacement->takeName(old);
    m_values[old] = replacement;
    m_oldGlobals.push_back(old);
  }
}

Function *Lowering::rewriteFunction(Function *F) {
  SmallVector<Type *, 8> params;
  for (Argument &arg : F->args()) {
    Type *type = memoryOrOwnType(arg);
    // With byval(T) the parameter is a pointer already and keeps its type; a parameter of type T
    // itself takes the lowered type.
    if (m_types.hasMapping(type) && !inMemoryAttribute(arg))
      params.push_back(m_types.lookup(type));
    else
      params.push_back(arg.getType());
  }
  Type *result = m_types.lookup(F->getReturnType());
  auto *type = FunctionType::get(result, params, F->isVarArg());
  Function *NF = Function::Create(type, F->getLinkage(), F->getAddressSpace(), "",
                                  &m_module);
  NF->setCallingConv(F->getCallingConv());
  NF->copyMetadata(F, 0);
  NF->setDSOLocal(F->isDSOLocal());
  NF->setVisibility(F->getVisibility());
  NF->setComdat(F->getComdat());
  NF->setAttributes(F->getAttributes());
  // Moves the blocks instead of cloning them. The old function is a declaration from here on,
  // which is why hasBody asks the new one and why run can tell old functions by their missing
  // body.
  NF->splice(NF->end(), F);
  NF->takeName(F);
  const bool hasBody = !NF->isDeclaration();
  for (auto [old, arg] : zip(F->args(), NF->args())) {
    arg.takeName(&old);
    Type *oldType = memoryOrOwnType(old);
    // Unchanged arguments are replaced at once. One whose type changes cannot be, as
    // replaceAllUsesWith demands equal types, so it goes into the value map for the remapping in
    // run.
    if (!m_types.hasMapping(oldType)) {
      if (hasBody)
        old.replaceAllUsesWith(&arg);
      continue;
    }
    if (hasBody)
      m_values[&old] = &arg;
    if (std::optional<Attribute::AttrKind> kind = inMemoryAttribute(old)) {
      NF->removeParamAttr(arg.getArgNo(), *kind);
      NF->addParamAttr(arg.getArgNo(),
                       Attribute::get(NF->getContext(), *kind, m_types.lookup(oldType)));
    }
  }
  // Attributes that no longer fit the lowered types go (noundef stays).
  for (Argument &arg : NF->args())
    if (arg.getType() != F->getArg(arg.getArgNo())->getType())
      arg.removeAttrs(AttributeFuncs::typeIncompatible(
          arg.getType(), NF->getAttributes().getParamAttrs(arg.getArgNo())));
  m_values[F] = NF;
  m_oldFunctions.push_back(F);
  return NF;
}

bool Lowering::run() {
  // Must precede the rewriting, which empties the old kernels and would make them fail the test
  // for a body. The list therefore holds old functions, and their replacements are found through
  // the value map.
  SmallVector<Function *, 8> kernels;
  for (Function &F : m_module)
    if (!F.isDeclaration() && F.getCallingConv() == CallingConv::SPIR_KERNEL)
      kernels.push_back(&F);

  mapSignatureTypes();
  replaceGlobals();
  // Covers named structures that no signature or global shows, such as one used just by an
  // allocation. The call returns a vector of its own, so creating lowered structures meanwhile is
  // harmless.
  for (StructType *structure : m_module.getIdentifiedStructTypes())
    m_types.get(structure);

  // With no type to lower, the kernels still get their argument lists, and that alone counts as a
  // change.
  if (m_types.empty()) {
    for (Function *kernel : kernels)
      writeArgumentTypes(kernel, kernel);
    return !kernels.empty();
  }

  // Gathered before rewriting, since rewriteFunction adds functions to the list being walked.
  SmallVector<Function *, 8> toRewrite;
  for (Function &F : m_module) {
    bool mapped = m_types.hasMapping(F.getReturnType());
    for (Argument &arg : F.args())
      mapped |= m_types.hasMapping(memoryOrOwnType(arg));
    if (mapped)
      toRewrite.push_back(&F);
  }
  for (Function *F : toRewrite)
    rewriteFunction(F);

  // Locals absent from the value map, such as instructions and arguments already replaced, are
  // left as they are instead of raising an error.
  ValueMapper mapper(m_values, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals,
                     &m_types);
  for (GlobalVariable *old : m_oldGlobals) {
    auto *replacement = cast<GlobalVariable>(m_values[old]);
    if (old->hasInitializer())
      replacement->setInitializer(mapper.mapConstant(*old->getInitializer()));
    SmallVector<std::pair<unsigned, MDNode *>, 4> attachments;
    old->getAllMetadata(attachments);
    for (auto [kind, node] : attachments)
      replacement->addMetadata(kind, *mapper.mapMDNode(*node));
  }

  // Every instruction of every body is remapped once: operands that were
  // replaced, and the types of values, allocations, element addresses and
  // calls that held a target type.
  SmallVector<Function *, 8> listed;
  for (Function &F : m_module) {
    if (F.isDeclaration()) {
      // An old function whose replacement has a body is listed for its argument types too; kernels
      // are left out here because they are appended after the loop.
      auto image = m_values.find(&F);
      if (image != m_values.end() && !is_contained(kernels, &F) &&
          !cast<Function>(image->second)->isDeclaration())
        listed.push_back(&F);
      continue;
    }
    for (Instruction &I : instructions(F)) {
      mapper.remapInstruction(I);
      mapper.remapDbgRecordRange(&m_module, I.getDbgRecordRange());
    }
  }
  listed.append(kernels.begin(), kernels.end());
  for (Function *F : listed) {
    auto image = m_values.find(F);
    writeArgumentTypes(F, image != m_values.end() ? cast<Function>(image->second) : F);
  }

  // Uses can remain outside the remapped bodies, for instance in the initialiser of a global that
  // kept its type. Dead constant expressions are dropped first so that they do not count as uses.
  for (GlobalVariable *old : m_oldGlobals) {
    old->removeDeadConstantUsers();
    if (!old->use_empty())
      old->replaceAllUsesWith(m_values[old]);
    old->eraseFromParent();
  }
  for (Function *old : m_oldFunctions) {
    old->removeDeadConstantUsers();
    if (!old->use_empty())
      old->replaceAllUsesWith(m_values[old]);
    old->eraseFromParent();
  }
  return true;
}

} // namespace

Type *TargetExtTypeMapTy::get(Type *T, SmallPtrSetImpl<Type *> &Visited) {
  // Within one walk a repeated type is answered from the map: for a structure {T, T}, the first T
  // adds the mapping and the second reads it.
  if (!Visited.insert(T).second)
    return lookup(T);
  auto found = m_map.find(T);
  if (found != m_map.end())
    return found->second;
  if (m_unchanged.contains(T))
    return T;
  LLVMContext &ctx = T->getContext();
  if (auto *target = dyn_cast<TargetExtType>(T)) {
    Type *layout = target->getLayoutType();
    Type *lowered = layout->isPointerTy()
                        ? PointerType::get(ctx, addressSpaceForName(target->getName()))
                        : layout;
    addMapping(T, lowered);
    return lowered;
  }
  if (isa<FunctionType>(T) || T->getNumContainedTypes() == 0)
    return T;
  SmallVector<Type *, 8> elements;
  bool changed = false;
  for (Type *element : T->subtypes()) {
    elements.push_back(get(element, Visited));
    changed |= elements.back() != element;
  }
  // Remembering aggregates without target types spares later calls the walk through their
  // elements.
  if (!changed) {
    m_unchanged.insert(T);
    return T;
  }
  Type *lowered = T;
  // The container is rebuilt around the lowered elements, so [4 x T] becomes an array of four
  // lowered T. A literal structure is uniqued by its contents, whereas a named one is created
  // anew, and LLVM adds a suffix to its name because the old structure still owns it.
  if (auto *vector = dyn_cast<VectorType>(T))
    lowered = VectorType::get(elements.front(), vector->getElementCount());
  else if (auto *array = dyn_cast<ArrayType>(T))
    lowered = ArrayType::get(elements.front(), array->getNumElements());
  else if (auto *structure = dyn_cast<StructType>(T))
    lowered = structure->isLiteral()
                  ? StructType::get(ctx, elements, structure->isPacked())
                  : StructType::create(ctx, elements, structure->getName(),
                                       structure->isPacked());
  else
    return T;
  addMapping(T, lowered);
  return lowered;
}

bool KernelTargetExtTypeLowerPass::runImpl(Module &M) { return Lowering(M).run(); }

PreservedAnalyses KernelTargetExtTypeLowerPass::run(Module &M, ModuleAnalysisManager &) {
  // Functions and globals may have been replaced, so analyses cached for the old ones cannot be
  // kept.
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
