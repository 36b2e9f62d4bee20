/*
 * Rewrites a freshly generated module in place, after the compile job has checked its types and
 * before it writes the bitcode. Required sub-group sizes arrive either as entries of the global
 * annotation list or as function metadata under another key, and both end up as metadata under one
 * key. The kernel stub collapse runs last, on the module with its metadata already settled.
 */
#include "KernelModuleFixups.h"

#include "CollapseKernelStubsPass.h"

#include <llvm/ADT/SmallVector.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>

using namespace llvm;

namespace Zemyx::OpenCL::Krestfe {

namespace {

constexpr StringLiteral kSubGroupSizeKey = "zemyx_reqd_sub_group_size";
// Matches the end of a metadata name, whatever prefix comes before it.
constexpr StringLiteral kSubGroupSizeSuffix = "_reqd_sub_group_size";

/// The text of a constant C string global, or empty.
StringRef GlobalString(const Value* value)
{
  const auto* global = dyn_cast<GlobalVariable>(value->stripPointerCasts());
  if (!global || !global->hasInitializer())
    return {};
  const auto* data = dyn_cast<ConstantDataSequential>(global->getInitializer());
  // isCString requires one terminating null and no other, and the text returned leaves that null
  // out.
  if (!data || !data->isCString())
    return {};
  return data->getAsCString();
}

/// The first argument of an annotation's argument tuple, when it is an
/// integer.
const ConstantInt* FirstAnnotationArgument(const Value* value)
{
  const auto* global = dyn_cast<GlobalVariable>(value->stripPointerCasts());
  if (!global || !global->hasInitializer())
    return nullptr;
  // LLVM folds a struct whose members are all zero into ConstantAggregateZero, so a lone zero
  // argument gives null here, not a zero constant.
  const auto* tuple = dyn_cast<ConstantStruct>(global->getInitializer());
  if (!tuple || tuple->getNumOperands() < 1)
    return nullptr;
  return dyn_cast<ConstantInt>(tuple->getOperand(0));
}

// Attaches a one-operand node holding an i32; setMetadata replaces any node already under the key.
void SetSubGroupSize(Function& function, uint64_t size)
{
  LLVMContext& context = function.getContext();
  Metadata* value = ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(context), size));
  function.setMetadata(kSubGroupSizeKey, MDNode::get(context, value));
}

/// Turns our annotations into kernel metadata and drops them from
/// "llvm.global.annotations"; other annotations stay.
void ConvertSubGroupSizeAnnotations(Module& module)
{
  GlobalVariable* annotations = module.getGlobalVariable("llvm.global.annotations");
  if (!annotations || !annotations->hasInitializer())
    return;
  auto* entries = dyn_cast<ConstantArray>(annotations->getInitializer());
  if (!entries)
    return;

  SmallVector<Constant*, 8> kept;
  bool changed = false;
  for (Use& use : entries->operands()) {
    auto* entry = cast<Constant>(use.get());
    auto* tuple = dyn_cast<ConstantStruct>(entry);
    // Operand 1 is the annotation text and operand 4 its arguments, so entries with fewer than
    // five fields are kept untouched.
    if (!tuple || tuple->getNumOperands() < 5 || GlobalString(tuple->getOperand(1)) != kSubGroupSizeKey) {
      kept.push_back(entry);
      continue;
    }
    // Set before the checks below: an entry with our key is dropped even if it names no kernel or
    // carries no usable size.
    changed = true;
    auto* function = dyn_cast<Function>(tuple->getOperand(0)->stripPointerCasts());
    const ConstantInt* size = FirstAnnotationArgument(tuple->getOperand(4));
    if (function && size && function->getCallingConv() == CallingConv::SPIR_KERNEL)
      SetSubGroupSize(*function, size->getZExtValue());
  }
  if (!changed)
    return;

  // With no entries left the global goes away entirely, rather than staying as a zero-length
  // array.
  if (kept.empty()) {
    annotations->eraseFromParent();
    return;
  }
  // The length is part of an array's type, so a shorter list needs a new global: three entries
  // with one of ours become an array of two.
  auto* arrayType = ArrayType::get(entries->getType()->getElementType(), kept.size());
  auto* replacement = new GlobalVariable(module, arrayType, annotations->isConstant(),
                                         annotations->getLinkage(), ConstantArray::get(arrayType, kept),
                                         "", annotations, annotations->getThreadLocalMode(),
                                         annotations->getAddressSpace());
  replacement->setSection(annotations->getSection());
  // Two globals cannot share a name, so the replacement is created unnamed and takes the name over
  // before the old one is erased.
  replacement->takeName(annotations);
  annotations->eraseFromParent();
}

/// A required sub-group size Clang wrote under its own key moves to ours.
void RenameSubGroupSizeMetadata(Module& module)
{
  LLVMContext& context = module.getContext();
  SmallVector<StringRef, 16> kindNames;
  context.getMDKindNames(kindNames);
  for (Function& function : module) {
    // Works on a copied list, because the loop changes the function's metadata as it goes.
    SmallVector<std::pair<unsigned, MDNode*>, 8> attached;
    function.getAllMetadata(attached);
    for (auto& [kind, node] : attached) {
      if (kind >= kindNames.size())
        continue;
      // getMDKindNames fills the list so that a kind's ID is its index.
      StringRef name = kindNames[kind];
      if (name == kSubGroupSizeKey || !name.ends_with(kSubGroupSizeSuffix))
        continue;
      // The same node is attached under the new key before the old kind is removed, so its value
      // is carried over unchanged.
      function.setMetadata(kSubGroupSizeKey, node);
      function.setMetadata(kind, nullptr);
    }
  }
}

} // namespace

void FixupKernelModule(Module& module)
{
  // Annotations go first: if a function has both forms, the node moved by the rename replaces the
  // one made from the annotation.
  ConvertSubGroupSizeAnnotations(module);
  RenameSubGroupSizeMetadata(module);
  llvm::CollapseKernelStubsPass::collapse(module);
}

} // namespace Zemyx::OpenCL::Krestfe
