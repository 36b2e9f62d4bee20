//===- FunctionResigning.cpp - Re-signing and implicit-argument access ----===//
//
// Passes that add parameters replace a function by one of the same name with
// the longer signature and move the body there; the old function stays as a
// renamed declaration until its callers are rebuilt and its other uses
// redirected. Kernel metadata that names functions follows the live one.
//
//===----------------------------------------------------------------------===//

#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"
#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

using namespace llvm::SYCLKernelMetadataAPI;

namespace llvm {
namespace CompilationUtils {

namespace {

/// "__" + name + "_before." + suffix.
void addSuffixInFunctionName(Function *F, StringRef Suffix) {
  F->setName("__" + F->getName() + "_before." + Suffix);
}

/// In `Scalar`'s metadata, the vectorised-variant link that names `Old` now
/// names `New`.
void replaceVectorizedKernelInScalarMetadata(Function *Scalar, Function *Old,
                                             Function *New) {
  // Only one link is updated: the masked link is looked at when VectorizedKernel is unset or names
  // a function other than Old. If neither names Old, the metadata stays as it is, so a link that
  // already points elsewhere is not overwritten.
  KernelInternalMetadataAPI scalar(Scalar);
  if (scalar.VectorizedKernel.hasValue() &&
      scalar.VectorizedKernel.get() == Old)
    scalar.VectorizedKernel.set(New);
  else if (scalar.VectorizedMaskedKernel.hasValue() &&
           scalar.VectorizedMaskedKernel.get() == Old)
    scalar.VectorizedMaskedKernel.set(New);
}

// The reverse direction of the helper above: the variant's ScalarKernel link moves to New only if
// it currently names Old. Plain and masked variants both go through here.
void replaceScalarKernelInVectorizerMetadata(Function *Variant, Function *Old,
                                             Function *New) {
  KernelInternalMetadataAPI variant(Variant);
  if (variant.ScalarKernel.hasValue() && variant.ScalarKernel.get() == Old)
    variant.ScalarKernel.set(New);
}

void fixKernelMetadataLinks(Function *Old, Function *New) {
  // The links are read from New, so its metadata must already have been copied from Old. Each
  // function linked from New holds a link back that may still name Old, and that back link is what
  // gets rewritten; the links stored on New itself are left alone.
  KernelInternalMetadataAPI links(New);
  if (Function *scalar = links.ScalarKernel.get())
    replaceVectorizedKernelInScalarMetadata(scalar, Old, New);
  if (Function *variant = links.VectorizedKernel.get())
    replaceScalarKernelInVectorizerMetadata(variant, Old, New);
  if (Function *variant = links.VectorizedMaskedKernel.get())
    replaceScalarKernelInVectorizerMetadata(variant, Old, New);
}

} // namespace

Function *importFunctionDecl(Module *Dst, const Function *Orig,
                             bool DuplicateIfExists) {
  // Without duplication, a function of this name already in Dst is returned as it stands, and
  // Orig's attributes are applied only when a declaration is inserted. The cast requires that the
  // name does not belong to another kind of global.
  if (!DuplicateIfExists) {
    FunctionCallee callee = Dst->getOrInsertFunction(
        Orig->getName(), Orig->getFunctionType(), Orig->getAttributes());
    return cast<Function>(callee.getCallee());
  }
  // Create adds a new function even if the name is taken in Dst; LLVM then makes the name unique,
  // so callers must use the returned pointer and not look the function up by Orig's name.
  Function *F = Function::Create(Orig->getFunctionType(),
                                 GlobalValue::ExternalLinkage,
                                 Orig->getAddressSpace(), Orig->getName(), Dst);
  F->setAttributes(Orig->getAttributes());
  return F;
}

// Returns the new function, which owns the body and the original name. F survives as a declaration
// whose callers still pass the old argument list; they can be rebuilt with AddMoreArgsToCall and
// other uses redirected with replaceFunctionUses.
Function *AddMoreArgsToFunc(Function *F, ArrayRef<Type *> NewTypes,
                            ArrayRef<const char *> NewNames,
                            ArrayRef<AttributeSet> NewAttrs,
                            StringRef Suffix) {
  assert(NewNames.size() == NewTypes.size() &&
         "one name per added parameter");
  assert((NewAttrs.empty() || NewAttrs.size() == NewTypes.size()) &&
         "attributes are given for every added parameter or for none");

  SmallVector<Type *, 16> params(F->getFunctionType()->params());
  params.append(NewTypes.begin(), NewTypes.end());
  FunctionType *type =
      FunctionType::get(F->getReturnType(), params, /*isVarArg=*/false);

  // The name is copied to a string because renaming F invalidates the reference. The rename must
  // come before Create, otherwise the name would still be taken and NewF would receive a
  // uniquified one.
  std::string name = F->getName().str();
  addSuffixInFunctionName(F, Suffix);
  Function *NewF = Function::Create(type, F->getLinkage(),
                                    F->getAddressSpace(), name, F->getParent());
  NewF->copyAttributesFrom(F);
  // Metadata has to be copied while F still has it, since deleteBody below clears it.
  // fixKernelMetadataLinks later depends on this copy.
  NewF->copyMetadata(F, 0);
  NewF->setCallingConv(F->getCallingConv());
  NewF->setDSOLocal(F->isDSOLocal());

  unsigned oldCount = F->arg_size();
  for (unsigned i = 0; i < oldCount; ++i)
    NewF->getArg(i)->setName(F->getArg(i)->getName());
  // Added parameters follow the old ones: with three old and two new parameters, the new ones are
  // arguments 3 and 4. A null entry in NewNames leaves that argument unnamed, and an empty
  // NewAttrs adds no attributes.
  for (unsigned i = 0, e = NewTypes.size(); i < e; ++i) {
    Argument *arg = NewF->getArg(oldCount + i);
    if (i < NewNames.size() && NewNames[i])
      arg->setName(NewNames[i]);
    if (i < NewAttrs.size()) {
      AttrBuilder builder(F->getContext(), NewAttrs[i]);
      arg->addAttrs(builder);
    }
  }

  // Splicing moves the basic blocks without cloning, so pointers to instructions and blocks stay
  // valid. The moved instructions still refer to F's arguments until the loop below redirects
  // them.
  NewF->splice(NewF->end(), F);
  NewF->setSubprogram(F->getSubprogram());
  NewF->setComdat(F->getComdat());
  // A declaration may not belong to a comdat, so F has to leave the group once NewF has joined it.
  F->setComdat(nullptr);
  // The body has moved: drop what deleteBody would leave behind, so F is a
  // plain external declaration.
  F->deleteBody();

  for (unsigned i = 0; i < oldCount; ++i)
    F->getArg(i)->replaceAllUsesWith(NewF->getArg(i));

  // Old is only compared by address here, so it does not matter that F has already lost its body
  // and metadata.
  fixKernelMetadataLinks(F, NewF);
  return NewF;
}

// Builds the replacement directly before Old and moves Old's uses to it. Old itself remains in the
// block, now without uses, and the caller has to erase it. NewArgs must match the added parameters
// of NewF in order and type.
CallInst *AddMoreArgsToCall(CallInst *Old, ArrayRef<Value *> NewArgs,
                            Function *NewF) {
  SmallVector<Value *, 16> args(Old->args());
  args.append(NewArgs.begin(), NewArgs.end());
  SmallVector<OperandBundleDef, 1> bundles;
  Old->getOperandBundlesAsDefs(bundles);
  CallInst *call = CallInst::Create(NewF->getFunctionType(), NewF, args,
                                    bundles, "", Old->getIterator());
  call->setCallingConv(Old->getCallingConv());
  call->copyMetadata(*Old);

  AttributeList oldAttrs = Old->getAttributes();
  AttributeList calleeAttrs = NewF->getAttributes();
  SmallVector<AttributeSet, 16> paramAttrs;
  // Attributes are joined by position. For a call with two arguments that gains three, sets 0 and
  // 1 come from the old call and sets 2 to 4 from NewF's declaration. Function and return
  // attributes stay those of the call site.
  for (unsigned i = 0, e = Old->arg_size(); i < e; ++i)
    paramAttrs.push_back(oldAttrs.getParamAttrs(i));
  for (unsigned i = Old->arg_size(), e = args.size(); i < e; ++i)
    paramAttrs.push_back(calleeAttrs.getParamAttrs(i));
  call->setAttributes(AttributeList::get(Old->getContext(),
                                         oldAttrs.getFnAttrs(),
                                         oldAttrs.getRetAttrs(), paramAttrs));

  Old->replaceAllUsesWith(call);
  return call;
}

CallInst *addMoreArgsToIndirectCall(CallInst *Old, ArrayRef<Value *> NewArgs) {
  SmallVector<Value *, 16> args(Old->args());
  args.append(NewArgs.begin(), NewArgs.end());
  // There is no callee declaration to take a signature from, so the function type is derived from
  // the actual argument values and the old call's result type. The function reached through the
  // pointer must have exactly this extended signature.
  SmallVector<Type *, 16> types;
  for (Value *arg : args)
    types.push_back(arg->getType());
  FunctionType *type =
      FunctionType::get(Old->getType(), types, /*isVarArg=*/false);
  Value *callee = Old->getCalledOperand();
  auto *calleeType = cast<llvm::PointerType>(callee->getType());
  Value *cast = CastInst::CreatePointerCast(
      callee,
      llvm::PointerType::get(Old->getContext(), calleeType->getAddressSpace()),
      "", Old->getIterator());
  SmallVector<OperandBundleDef, 1> bundles;
  Old->getOperandBundlesAsDefs(bundles);
  CallInst *call =
      CallInst::Create(type, cast, args, bundles, "", Old->getIterator());
  call->setCallingConv(Old->getCallingConv());
  // Old parameter attributes still fit because new arguments are only appended; the appended ones
  // get no attributes. As in the direct case, Old is left for the caller to erase.
  call->setAttributes(Old->getAttributes());
  call->copyMetadata(*Old);
  Old->replaceAllUsesWith(call);
  return call;
}

void replaceFunctionUsesInMetadata(DenseMap<Function *, Function *> &Map) {
  for (auto &[Old, New] : Map) {
    if (!Old->isUsedByMetadata())
      continue;
    // This rewrites metadata references only; ordinary uses of Old in instructions and constants
    // are not touched.
    ValueAsMetadata::handleRAUW(Old, New);
  }
}

// Only the users listed in Users are rewritten, so a caller can redirect some uses and leave
// others on Old. Taking a list also avoids walking Old's use list while it changes. Metadata is
// the exception: all its references to Old move to New at the end.
void replaceFunctionUses(Function *Old, Function *New,
                         SmallVectorImpl<User *> &Users,
                         ValueMapTypeRemapper *Remapper) {
  ValueToValueMapTy map;
  map[Old] = New;
  // The map holds just Old, so locals of the surrounding function are missing from it;
  // RF_IgnoreMissingLocals keeps them unchanged instead of asserting.
  ValueMapper mapper(map, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals,
                     Remapper);
  for (User *user : Users) {
    if (auto *inst = dyn_cast<Instruction>(user)) {
      mapper.remapInstruction(*inst);
    } else if (auto *global = dyn_cast<GlobalVariable>(user)) {
      // Constants are uniqued and cannot be edited in place, so a new initializer is built and
      // set. A global without an initializer has nothing to remap.
      if (global->hasInitializer())
        global->setInitializer(mapper.mapConstant(*global->getInitializer()));
    } else if (auto *constant = dyn_cast<Constant>(user)) {
      Constant *mapped = mapper.mapConstant(*constant);
      if (mapped != constant)
        constant->replaceAllUsesWith(mapped);
    }
  }
  // Replaced constant expressions stay alive in the context and would keep
  // using Old.
  Old->removeDeadConstantUsers();
  DenseMap<Function *, Function *> functions{{Old, New}};
  replaceFunctionUsesInMetadata(functions);
}

//===----------------------------------------------------------------------===//
// Implicit arguments
//===----------------------------------------------------------------------===//

void getImplicitArgs(Function *F, Value **LocalMem, Value **WorkDim,
                     Value **WGId, Value **BaseGlbId, Value **SpecialBuf,
                     Value **RunTimeHandle, Value **PrivateHeap) {
  // The implicit arguments are the last used.size() parameters. With nine parameters of which
  // seven are implicit, first is 2 and LocalMem is argument 2. Because this is a set, inserting
  // the private heap a second time does not shift the count.
  SmallSetVector<unsigned, 8> used;
  ImplicitArgsUtils::getImplicitArgEnums(used, F->getParent());
  // A function that may be called through a pointer takes all of them.
  if (F->hasFnAttribute(PointerCallFormAttr))
    used.insert(ImplicitArgsUtils::IA_PRIVATE_HEAP);
  // With too few parameters the subtraction below would wrap around. The function returns without
  // writing any output, so callers should initialise their pointers beforehand.
  if (F->arg_size() < used.size())
    return;
  unsigned first = F->arg_size() - used.size();
  Value **outs[] = {LocalMem, WorkDim, WGId, BaseGlbId, SpecialBuf,
                    RunTimeHandle};
  // The order of outs must match the order of the implicit arguments, and NUM_ALWAYS_USED_ARGS
  // must not exceed its six entries. A null output pointer means the caller does not want that
  // value.
  for (unsigned i = 0; i < ImplicitArgsUtils::NUM_ALWAYS_USED_ARGS; ++i)
    if (outs[i])
      *outs[i] = F->getArg(first + i);
  if (PrivateHeap && used.contains(ImplicitArgsUtils::IA_PRIVATE_HEAP))
    *PrivateHeap = F->getArg(first + ImplicitArgsUtils::IA_PRIVATE_HEAP);
}

Type *getSLMBufferElementType(LLVMContext &Ctx) {
  return Type::getInt8Ty(Ctx);
}

StructType *getWorkGroupInfoElementType(LLVMContext &Ctx,
                                        ArrayRef<Type *> ElementTypes) {
  return StructType::get(Ctx, ElementTypes, /*isPacked=*/false);
}

Type *getWorkGroupIDElementType(Module *M) { return LoopUtils::getIndTy(M); }

GlobalVariable *getTLSGlobal(Module *M, unsigned Index) {
  std::string name = ImplicitArgsUtils::getArgNameWithPrefix(Index);
  // An index with an empty name yields null, the same result as a global that is absent from the
  // module.
  if (name.empty())
    return nullptr;
  return M->getGlobalVariable(name, /*AllowInternal=*/true);
}

bool hasTLSGlobals(Module &M) {
  for (unsigned i = 0; i < ImplicitArgsUtils::NUM_IMPLICIT_ARGS; ++i)
    if (getTLSGlobal(&M, i))
      return true;
  return false;
}

StringRef getTLSLocalIdsName() { return "__LocalIds"; }

Value *createGetPtrToLocalId(Value *LocalIds, Type *LocalIdsTy, Value *Dim,
                             IRBuilderBase &Builder) {
  // The leading zero steps through the pointer to the aggregate itself; Dim then selects the
  // element and may be a runtime value.
  Value *indices[] = {Builder.getInt64(0), Dim};
  return Builder.CreateInBoundsGEP(LocalIdsTy, LocalIds, indices,
                                   AppendWithDimension("pLocalId_", Dim));
}

Function *createFunctionDeclaration(StringRef Name, Type *Ret,
                                    ArrayRef<Type *> Params, Module *M) {
  FunctionType *type = FunctionType::get(Ret, Params, /*isVarArg=*/false);
  Function *F =
      Function::Create(type, GlobalValue::ExternalLinkage, Name, M);
  F->setCallingConv(CallingConv::C);
  return F;
}

void SetFunctionAttributeReadNone(Function *F) {
  LLVMContext &ctx = F->getContext();
  AttrBuilder builder(ctx);
  builder.addAttribute(Attribute::NoUnwind);
  builder.addMemoryAttr(MemoryEffects::none());
  // This replaces the whole attribute list, so any attributes set earlier on F, its parameters or
  // its return value are lost. Call it before adding others.
  F->setAttributes(AttributeList::get(ctx, AttributeList::FunctionIndex,
                                      builder));
}

Value *createGetNumsGroup(unsigned Dim, IRBuilderBase &Builder, Module *M) {
  std::string name = mangledGetNumGroups();
  Function *F = M->getFunction(name);
  // The declaration is created once per module and reused by later calls; attributes are set only
  // on creation. Having no memory effects lets the optimiser merge repeated queries.
  if (!F) {
    F = createFunctionDeclaration(name, LoopUtils::getIndTy(M),
                                  {Builder.getInt32Ty()}, M);
    SetFunctionAttributeReadNone(F);
  }
  return Builder.CreateCall(F, {Builder.getInt32(Dim)},
                            "NumsGroups_" + Twine(Dim));
}

Value *createGetNumsGroupLinearResult(IRBuilderBase &Builder, Module *M) {
  Value *groups2 = createGetNumsGroup(2, Builder, M);
  Value *groups1 = createGetNumsGroup(1, Builder, M);
  Value *groups0 = createGetNumsGroup(0, Builder, M);
  // The no-wrap flags promise that the total number of groups fits the index type; an overflowing
  // product would be poison.
  Value *partial = Builder.CreateMul(groups2, groups1, "NumsGroup.p0",
                                     /*HasNUW=*/true, /*HasNSW=*/true);
  return Builder.CreateMul(partial, groups0, "NumsGroup.p1", /*HasNUW=*/true,
                           /*HasNSW=*/true);
}

// Computes (id2 * Size1 + id1) * Size0 + id0, with offsets subtracted from the ids first if given.
// For ids 1, 2, 3 in dimensions 0, 1, 2, Size0 = 4 and Size1 = 5: 3 * 5 = 15, plus 2 is 17, times
// 4 is 68, plus 1 is 69. The size of dimension 2 is not needed. With NoWrap, each id must be at
// least its offset.
Value *createLinearIndex(IRBuilderBase &Builder, ArrayRef<Value *> Ids,
                         ArrayRef<Value *> Offsets, Value *Size0, Value *Size1,
                         StringRef StepPrefix, StringRef ResultName, bool NoWrap) {
  assert(Ids.size() == 3 && (Offsets.empty() || Offsets.size() == 3));
  unsigned step = 0;
  // The counter advances only when an instruction is requested, so names depend on Offsets:
  // without them the steps are numbered 0 to 2, with them 0 to 5. The final add takes ResultName
  // instead.
  auto next = [&]() { return (StepPrefix + Twine(step++)).str(); };
  auto position = [&](unsigned d) {
    return Offsets.empty()
               ? Ids[d]
               : Builder.CreateSub(Ids[d], Offsets[d], next(), NoWrap, NoWrap);
  };
  // One statement per step: the names follow the order of building.
  Value *x = position(2);
  Value *index = Builder.CreateMul(x, Size1, next(), NoWrap, NoWrap);
  x = position(1);
  index = Builder.CreateAdd(index, x, next(), NoWrap, NoWrap);
  index = Builder.CreateMul(index, Size0, next(), NoWrap, NoWrap);
  x = position(0);
  return Builder.CreateAdd(index, x, ResultName, NoWrap, NoWrap);
}

} // namespace CompilationUtils
} // namespace llvm
