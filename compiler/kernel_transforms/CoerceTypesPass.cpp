//===- CoerceTypesPass.cpp - Structures by value in the C convention ------===//

#include "CoerceTypesPass.h"
#include "KernelIndirectCallAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// How a by-value argument that still goes through memory is copied.
struct CopyInfo {
  // One alignment serves the stack slot, the source and the destination of the copy.
  Align Alignment;
  uint64_t Size;
};

/// What a function's rewrite does to one argument.
struct ArgumentPlan {
  SmallVector<Type *, 2> Pieces; ///< empty: the argument is kept
  StructType *ByValType = nullptr;
  /// What a caller's pointer to a coerced structure is known to be aligned
  /// to: the parameter alignment, else the structure's ABI alignment.
  Align SourceAlign;
  // On Windows this is set for register-sized arguments too; there Size decides between a value
  // and a pointer to a copy.
  std::optional<CopyInfo> Copy; ///< kept by-value arguments
  Type *NewType = nullptr;      ///< Windows: the one new parameter type
};

// Shared part of the two conventions. run() offers each candidate function to runOnFunction, which
// plans the arguments, makes the replacement with createFunction, moves the body and rebuilds the
// call sites through replaceCall. Rebuilt direct calls still name the old function until run()
// redirects all uses at the end, so the module is inconsistent in between. An instance holds the
// state of one run.
class CoerceTypesImpl {
public:
  CoerceTypesImpl(Module &M, IndirectCallInfo &ICI)
      : m_module(M), m_DL(M.getDataLayout()), m_ICI(ICI) {}
  virtual ~CoerceTypesImpl() = default;
  bool run();

protected:
  virtual bool runOnFunction(Function *F) = 0;
  virtual StringRef suffix() const = 0;

  /// The new function under F's name, F renamed; metadata, subprogram and
  /// comdat copied.
  Function *createFunction(Function *F, FunctionType *Type);
  /// Moves F's blocks into NF; F becomes an external declaration.
  static void moveBody(Function *F, Function *NF);
  /// An alloca at the start of F's entry block, cast to `AddressSpace`.
  Value *createAllocaInst(Type *T, Function *F, MaybeAlign Alignment,
                          unsigned AddressSpace, const Twine &Name = "");
  /// Direct calls of F, then the indirect calls that may reach it and were
  /// not rebuilt yet.
  SmallVector<CallBase *, 8> callSites(Function *F);
  /// Replaces `Old` by a call (or invoke) of its callee with `NF`'s type.
  void replaceCall(CallBase *Old, Function *NF, ArrayRef<Value *> Args,
                   AttributeList Attrs);
  bool fixBitIntMemoryTypes();

  Module &m_module;
  const DataLayout &m_DL;
  IndirectCallInfo &m_ICI;
  // Old function to its replacement, in order of creation, so that the final replacement and
  // erasure run in a fixed order. An old function must stay alive until then, because rebuilt
  // calls and metadata still refer to it.
  MapVector<Function *, Function *> m_replaced;
  SmallPtrSet<CallBase *, 8> m_rewrittenIndirect;
  // Besides saving work, this gives each named structure a single replacement: StructType::create
  // makes a distinct type at every call, so allocas and address computations of one structure
  // would otherwise end up with different types.
  DenseMap<Type *, Type *> m_memoryTypes;

private:
  Type *memoryTypeForBitInt(Type *T);
};

// Returns the type to use in memory for T, or T itself when nothing in it changes. Arrays and
// structures are rebuilt around changed elements; the recursion ends because a structure cannot
// contain itself by value.
Type *CoerceTypesImpl::memoryTypeForBitInt(Type *T) {
  auto cached = m_memoryTypes.find(T);
  if (cached != m_memoryTypes.end())
    return cached->second;
  Type *result = T;
  LLVMContext &ctx = T->getContext();
  if (auto *integer = dyn_cast<IntegerType>(T)) {
    unsigned width = integer->getBitWidth();
    if (width > 128) {
      // The width is rounded up to whole 64-bit words. For i129 this is (128 / 64 * 64 + 64) / 8 =
      // 24 bytes; where the data layout gives i129 an allocation size of 32, the type becomes [24
      // x i8]. An i192 also needs 24 bytes, and i256 needs 32.
      uint64_t bytes = ((width - 1) / 64 * 64 + 64) / 8;
      if (m_DL.getTypeAllocSize(T).getFixedValue() != bytes)
        result = ArrayType::get(Type::getInt8Ty(ctx), bytes);
    }
  } else if (auto *array = dyn_cast<ArrayType>(T)) {
    Type *element = memoryTypeForBitInt(array->getElementType());
    if (element != array->getElementType())
      result = ArrayType::get(element, array->getNumElements());
  } else if (auto *structure = dyn_cast<StructType>(T); structure && !structure->isOpaque()) {
    SmallVector<Type *, 8> elements;
    bool changed = false;
    for (Type *element : structure->elements()) {
      elements.push_back(memoryTypeForBitInt(element));
      changed |= elements.back() != element;
    }
    if (changed)
      result = structure->isLiteral()
                   ? StructType::get(ctx, elements, structure->isPacked())
                   : StructType::create(ctx, elements, structure->getName(),
                                        structure->isPacked());
  }
  m_memoryTypes[T] = result;
  return result;
}

// Allocas and address computations must change together: if a slot shrank while the indexing kept
// the old element size, an index of 1 would step 32 bytes over elements that are 24 bytes apart.
bool CoerceTypesImpl::fixBitIntMemoryTypes() {
  bool changed = false;
  for (Function &F : m_module) {
    for (Instruction &I : instructions(F)) {
      if (auto *alloca = dyn_cast<AllocaInst>(&I)) {
        Type *memory = memoryTypeForBitInt(alloca->getAllocatedType());
        if (memory != alloca->getAllocatedType()) {
          alloca->setAllocatedType(memory);
          alloca->setAlignment(Align(8));
          changed = true;
        }
      } else if (auto *gep = dyn_cast<GetElementPtrInst>(&I)) {
        Type *source = memoryTypeForBitInt(gep->getSourceElementType());
        if (source != gep->getSourceElementType()) {
          gep->setSourceElementType(source);
          // The instruction stores its result element type separately, so changing the source type
          // alone would leave the old one behind. The same mapping is applied to both to keep them
          // in step.
          Type *result = memoryTypeForBitInt(gep->getResultElementType());
          if (result != gep->getResultElementType())
            gep->setResultElementType(result);
          changed = true;
        }
      }
    }
  }
  return changed;
}

Function *CoerceTypesImpl::createFunction(Function *F, FunctionType *Type) {
  std::string name = F->getName().str();
  // The old function gives up its name first; otherwise LLVM would add a suffix to the new one to
  // keep names unique. For example, "foo" becomes "__foo_before.CoerceTypes" on Linux and the
  // replacement is "foo".
  F->setName("__" + name + suffix());
  // The linkage is read here, before moveBody turns F into an external declaration.
  Function *NF = Function::Create(Type, F->getLinkage(), F->getAddressSpace(), name,
                                  &m_module);
  m_replaced[F] = NF;
  NF->copyMetadata(F, 0);
  NF->setSubprogram(F->getSubprogram());
  NF->setComdat(F->getComdat());
  return NF;
}

void CoerceTypesImpl::moveBody(Function *F, Function *NF) {
  // The moved instructions still use F's arguments, so the caller must replace each of them before
  // F is erased.
  NF->splice(NF->end(), F);
  // A function without a body may not have a linkage such as internal, nor belong to a comdat, so
  // both are reset once the blocks have left.
  F->setLinkage(GlobalValue::ExternalLinkage);
  F->setComdat(nullptr);
}

Value *CoerceTypesImpl::createAllocaInst(Type *T, Function *F, MaybeAlign Alignment,
                                         unsigned AddressSpace, const Twine &Name) {
  // Slots are placed in the entry block even when they serve a call inside a loop, so each is
  // allocated once per run of the function instead of growing the stack on every iteration.
  BasicBlock &entry = F->getEntryBlock();
  IRBuilder<> builder(&entry, entry.getFirstInsertionPt());
  AllocaInst *alloca = builder.CreateAlloca(T, m_DL.getAllocaAddrSpace(), nullptr, Name);
  // Without an alignment the slot keeps the one the builder picked for the type.
  if (Alignment)
    alloca->setAlignment(*Alignment);
  if (AddressSpace == m_DL.getAllocaAddrSpace())
    return alloca;
  // The result may thus be a cast instead of the alloca itself; callers that insert after it must
  // go by the returned value.
  return builder.CreateAddrSpaceCast(alloca, PointerType::get(T->getContext(), AddressSpace));
}

SmallVector<CallBase *, 8> CoerceTypesImpl::callSites(Function *F) {
  SmallVector<CallBase *, 8> sites;
  // The sites are collected into a list first, because replaceCall erases calls and would change
  // the use list during the walk. Uses of F as plain data and calls through another function type
  // are left out; their operand is still redirected at the end of run().
  for (User *user : F->users())
    if (auto *call = dyn_cast<CallBase>(user);
        call && call->getCalledOperand() == F &&
        call->getFunctionType() == F->getFunctionType())
      sites.push_back(call);
  for (CallBase *call : m_ICI.getIndirectCalls(F))
    if (m_rewrittenIndirect.insert(call).second)
      sites.push_back(call);
  return sites;
}

void CoerceTypesImpl::replaceCall(CallBase *Old, Function *NF, ArrayRef<Value *> Args,
                                  AttributeList Attrs) {
  SmallVector<OperandBundleDef, 2> bundles;
  Old->getOperandBundlesAsDefs(bundles);
  CallBase *call = nullptr;
  if (auto *invoke = dyn_cast<InvokeInst>(Old)) {
    // The callee operand is carried over unchanged, which suits direct and indirect calls alike: a
    // direct call keeps naming the old function with the new function type until run() replaces
    // its uses.
    call = InvokeInst::Create(NF->getFunctionType(), Old->getCalledOperand(),
                              invoke->getNormalDest(), invoke->getUnwindDest(), Args,
                              bundles, "", Old->getIterator());
  } else {
    auto *plain = CallInst::Create(NF->getFunctionType(), Old->getCalledOperand(), Args,
                                   bundles, "", Old->getIterator());
    CallInst::TailCallKind kind = cast<CallInst>(Old)->getTailCallKind();
    plain->setTailCallKind(kind == CallInst::TCK_Tail || kind == CallInst::TCK_MustTail
                               ? CallInst::TCK_Tail
                               : CallInst::TCK_None);
    call = plain;
  }
  call->setAttributes(Attrs);
  call->copyMetadata(*Old);
  call->setCallingConv(Old->getCallingConv());
  call->takeName(Old);
  // An indirect call has no function as its operand, even behind casts. The analysis tracks it by
  // pointer, so it must learn of the new call before the old one is erased.
  if (!isa<Function>(Old->getCalledOperand()->stripPointerCasts()))
    m_ICI.replaceIndirectCall(Old, call);
  Old->replaceAllUsesWith(call);
  Old->eraseFromParent();
}

bool CoerceTypesImpl::run() {
  bool changed = fixBitIntMemoryTypes();
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(m_module);
  // The candidates are fixed before any rewrite, since createFunction adds functions to the module
  // being walked. Kernels and intrinsics keep their signatures.
  SmallVector<Function *, 16> candidates;
  for (Function &F : m_module)
    if (!kernels.contains(&F) && !F.getName().starts_with("llvm."))
      candidates.push_back(&F);
  for (Function *F : candidates)
    changed |= runOnFunction(F);
  if (m_replaced.empty())
    return changed;
  DenseMap<Function *, Function *> map(m_replaced.begin(), m_replaced.end());
  // Metadata is redirected while both functions still exist, before the old ones go.
  CompilationUtils::replaceFunctionUsesInMetadata(map);
  for (auto &[old, replacement] : m_replaced) {
    // Here the rebuilt direct calls get a callee whose type matches theirs. The old function can
    // then be erased: its body has moved and its arguments have no uses left.
    old->replaceAllUsesWith(replacement);
    old->eraseFromParent();
  }
  return true;
}

/// A `callbr` cannot be rebuilt here: the build fails naming the caller.
bool refuseCallBr(Module &M, ArrayRef<CallBase *> Sites) {
  bool refused = false;
  for (CallBase *site : Sites)
    if (isa<CallBrInst>(site)) {
      M.getContext().diagnose(OptimizationErrorDiagInfo(
          "A callbr of " + site->getCalledOperand()->getName() + " in " +
          site->getFunction()->getName() +
          " passes a structure by value; it cannot be rewritten"));
      refused = true;
    }
  return refused;
}

//===----------------------------------------------------------------------===//
// 64-bit Linux
//===----------------------------------------------------------------------===//

class CoerceTypesLinuxImpl : public CoerceTypesImpl {
public:
  using CoerceTypesImpl::CoerceTypesImpl;

  // The numeric order is the merge rule: classify takes the larger class of the fields sharing
  // eight bytes. In {float, i32} the first eight bytes merge SSE and Integer into Integer, and
  // Memory wins over everything.
  enum class TypeClass { NoClass = 0, SSE = 1, Integer = 2, Memory = 3 };
  using Classes = std::pair<TypeClass, TypeClass>; ///< (bytes 0-7, bytes 8-15)

protected:
  bool runOnFunction(Function *F) override;
  StringRef suffix() const override { return "_before.CoerceTypes"; }

private:
  Classes classify(Type *T, uint64_t Offset) const;
  TypeClass scalarClass(Type *T) const;
  Type *typeAtOffset(Type *T, uint64_t Offset) const;
  Type *piece(StructType *S, uint64_t Offset, TypeClass Class) const;
};

// A scalar of more than eight bytes, such as i128 or fp128, is Memory. What is left after integers
// and pointers counts as SSE.
CoerceTypesLinuxImpl::TypeClass CoerceTypesLinuxImpl::scalarClass(Type *T) const {
  if (m_DL.getTypeAllocSize(T).getKnownMinValue() > 8)
    return TypeClass::Memory;
  if (T->isIntegerTy() || T->isPointerTy())
    return TypeClass::Integer;
  return TypeClass::SSE;
}

// Offset is the position of T in the outermost structure, so a scalar knows which half it belongs
// to. {double, i32} yields SSE from the field at 0 and Integer from the field at 8, hence (SSE,
// Integer).
CoerceTypesLinuxImpl::Classes CoerceTypesLinuxImpl::classify(Type *T,
                                                             uint64_t Offset) const {
  constexpr Classes memory{TypeClass::Memory, TypeClass::Memory};
  constexpr Classes none{TypeClass::NoClass, TypeClass::NoClass};
  if (!T->isSized() || m_DL.getTypeAllocSize(T).getKnownMinValue() == 0)
    return none;
  if (auto *structure = dyn_cast<StructType>(T)) {
    if (m_DL.getTypeAllocSize(structure) > 16 || structure->isPacked())
      return memory;
    if (structure->getNumElements() == 0)
      return none;
    const StructLayout *layout = m_DL.getStructLayout(structure);
    TypeClass low = TypeClass::NoClass, high = TypeClass::NoClass;
    for (unsigned i = 0, e = structure->getNumElements(); i < e; ++i) {
      Classes element = classify(structure->getElementType(i),
                                 Offset + layout->getElementOffset(i));
      low = std::max(low, element.first);
      high = std::max(high, element.second);
    }
    // runOnFunction tests only the low class for Memory, so a Memory field in the second half has
    // to show there as well.
    if (high == TypeClass::Memory)
      low = TypeClass::Memory;
    return {low, high};
  }
  if (auto *array = dyn_cast<ArrayType>(T)) {
    uint64_t size = m_DL.getTypeAllocSize(array);
    // Arrays are turned down by their size modulo 8: [3 x i8] with 3 bytes goes to memory, while
    // [3 x float] with 12 bytes leaves 4 and is classified.
    if (size % 8 == 3 || size % 8 == 5 || size % 8 == 6 || size % 8 == 7)
      return memory;
    Classes element = classify(array->getElementType(), Offset);
    // An array within one half reports its element's classes unchanged. One that crosses byte 8
    // gives the element's class to both halves: [4 x float] at offset 0 has 16 bytes and yields
    // (SSE, SSE).
    if (Offset >= 8 || Offset + size <= 8)
      return element;
    return {element.first, element.first};
  }
  if (T->isVectorTy())
    return memory;
  TypeClass scalar = scalarClass(T);
  return Offset < 8 ? Classes{scalar, TypeClass::NoClass}
                    : Classes{TypeClass::NoClass, scalar};
}

// Finds the scalar or vector that starts exactly at Offset, descending through structures and
// arrays. Null means that the offset lies past the end, in padding or inside a value: in {i8,
// i32}, offset 2 leads to the i8 with a remainder of 2 and gives null, and offset 4 gives the i32.
Type *CoerceTypesLinuxImpl::typeAtOffset(Type *T, uint64_t Offset) const {
  if (auto *structure = dyn_cast<StructType>(T)) {
    const StructLayout *layout = m_DL.getStructLayout(structure);
    if (structure->getNumElements() == 0 || Offset >= layout->getSizeInBytes())
      return nullptr;
    unsigned index = layout->getElementContainingOffset(Offset);
    return typeAtOffset(structure->getElementType(index),
                        Offset - layout->getElementOffset(index));
  }
  if (auto *array = dyn_cast<ArrayType>(T)) {
    uint64_t elementSize = m_DL.getTypeAllocSize(array->getElementType());
    if (elementSize == 0 || Offset / elementSize >= array->getNumElements())
      return nullptr;
    return typeAtOffset(array->getElementType(), Offset % elementSize);
  }
  return Offset == 0 ? T : nullptr;
}

// Chooses the register type for the eight bytes of S at Offset, which is 0 or 8, from their merged
// class.
Type *CoerceTypesLinuxImpl::piece(StructType *S, uint64_t Offset, TypeClass Class) const {
  LLVMContext &ctx = S->getContext();
  Type *at = typeAtOffset(S, Offset);
  if (Class == TypeClass::Integer) {
    if (at && (at->isPointerTy() || at->isIntegerTy(64)))
      return at;
    // The integer covers what remains of the structure, up to eight bytes, and so never reads past
    // its end. {i32, i32, i32} has 12 bytes: the piece at 0 is i64 and the piece at 8 is min(12 -
    // 8, 8) = 4 bytes, i32.
    uint64_t size = m_DL.getTypeAllocSize(S);
    return IntegerType::get(ctx, 8 * std::min<uint64_t>(size - Offset, 8));
  }
  if (!at)
    return Type::getDoubleTy(ctx);
  if (at->isFloatTy()) {
    // Two adjacent floats share one register. {float, float, float} gives <2 x float> at 0 and, as
    // offset 12 is past the end, a single float at 8.
    Type *next = typeAtOffset(S, Offset + 4);
    return next && next->isFloatTy() ? FixedVectorType::get(at, 2) : at;
  }
  if (at->isHalfTy() || at->isBFloatTy()) {
    // Half-precision values are packed into a vector as long as no other type starts at the fourth
    // byte. {half, float} has a float there and travels as a double; {half, half, half} is found
    // at 0, 2 and 4 and becomes <3 x half>.
    Type *four = typeAtOffset(S, Offset + 4);
    if (four && !four->isHalfTy() && !four->isBFloatTy())
      return Type::getDoubleTy(ctx);
    unsigned count = 1;
    count += typeAtOffset(S, Offset + 2) != nullptr;
    count += four != nullptr;
    count += typeAtOffset(S, Offset + 6) != nullptr;
    return count == 1 ? at : FixedVectorType::get(at, count);
  }
  return Type::getDoubleTy(ctx);
}

// Works in phases whose order matters: plan every argument, collect and check the call sites,
// create the new function, move and patch the body, then rebuild the calls. Nothing is changed
// before the plan is complete and the sites are accepted.
bool CoerceTypesLinuxImpl::runOnFunction(Function *F) {
  if (F->getName().starts_with("llvm."))
    return false;
  LLVMContext &ctx = F->getContext();
  // Argument registers of the 64-bit System V convention: six for integers, eight for SSE. The
  // counts go down in argument order, so an earlier argument can push a later structure into
  // memory.
  int freeInt = 6, freeSSE = 8;
  auto charge = [&](TypeClass Class) {
    if (Class == TypeClass::Integer)
      freeInt = std::max(freeInt - 1, 0);
    else if (Class == TypeClass::SSE)
      freeSSE = std::max(freeSSE - 1, 0);
  };
  SmallVector<ArgumentPlan, 8> plans(F->arg_size());
  bool rewrite = false;
  for (Argument &arg : F->args()) {
    ArgumentPlan &plan = plans[arg.getArgNo()];
    if (arg.hasByValAttr()) {
      Type *byval = arg.getParamByValType();
      if (auto *structure = dyn_cast<StructType>(byval)) {
        auto [low, high] = classify(structure, 0);
        // The copy path below also takes structures without any class, such as an empty one.
        if (low != TypeClass::NoClass && low != TypeClass::Memory) {
          int needInt = (low == TypeClass::Integer) + (high == TypeClass::Integer);
          int needSSE = (low == TypeClass::SSE) + (high == TypeClass::SSE);
          // A structure goes into registers whole or not at all. With one integer register free,
          // {i64, i64} needs two and is copied instead, and the free register stays available for
          // later arguments.
          if (needInt <= freeInt && needSSE <= freeSSE) {
            freeInt -= needInt;
            freeSSE -= needSSE;
            plan.ByValType = structure;
            plan.SourceAlign = arg.getParamAlign().value_or(m_DL.getABITypeAlign(structure));
            plan.Pieces.push_back(piece(structure, 0, low));
            if (high != TypeClass::NoClass)
              plan.Pieces.push_back(piece(structure, 8, high));
            rewrite = true;
            continue;
          }
        }
      } else {
        charge(TypeClass::Integer);
      }
      // Without a parameter alignment the callee's code still assumes the
      // type's ABI alignment (LLVM's reading of byval), so the copy has it.
      plan.Copy = CopyInfo{arg.getParamAlign().value_or(m_DL.getABITypeAlign(byval)),
                           m_DL.getTypeAllocSize(byval).getFixedValue()};
      rewrite = true;
      continue;
    }
    Type *type = arg.getType();
    if (type->isPointerTy() || type->isVectorTy())
      continue;
    charge(scalarClass(type));
  }
  if (!rewrite)
    return false;

  // The sites are gathered and checked while F is still untouched, so a refusal can simply return.
  SmallVector<CallBase *, 8> sites = callSites(F);
  if (refuseCallBr(m_module, sites))
    return false;

  SmallVector<Type *, 8> params;
  for (Argument &arg : F->args()) {
    const ArgumentPlan &plan = plans[arg.getArgNo()];
    if (plan.Pieces.empty())
      params.push_back(arg.getType());
    else
      params.append(plan.Pieces.begin(), plan.Pieces.end());
  }
  Function *NF =
      createFunction(F, FunctionType::get(F->getReturnType(), params, F->isVarArg()));
  AttributeList old = F->getAttributes();
  SmallVector<AttributeSet, 8> paramAttrs;
  // Counts parameters of the new function, which run ahead of the old numbers once a structure
  // splits: ({i64, double} by value, i32) becomes (i64, double, i32), and the i32 moves from 1 to
  // 2. The body loop below must advance it in the same way.
  unsigned position = 0;
  for (Argument &arg : F->args()) {
    const ArgumentPlan &plan = plans[arg.getArgNo()];
    if (plan.Pieces.empty()) {
      // A copied argument stays a pointer but loses byval and its other attributes. The implicit
      // copy is gone with them, so the call sites must make an explicit one.
      paramAttrs.push_back(plan.Copy ? AttributeSet() : old.getParamAttrs(arg.getArgNo()));
      NF->getArg(position++)->setName(arg.getName());
      continue;
    }
    for (unsigned i = 0; i < plan.Pieces.size(); ++i) {
      paramAttrs.push_back(AttributeSet());
      Argument *newArg = NF->getArg(position++);
      if (arg.hasName())
        newArg->setName(arg.getName() + (i == 0 ? ".coerce.high" : ".coerce.low"));
    }
  }
  NF->setAttributes(AttributeList::get(ctx, old.getFnAttrs(), old.getRetAttrs(), paramAttrs));
  NF->setCallingConv(F->getCallingConv());

  // Views the structure's memory as its two pieces, so that index 1 addresses the second half. For
  // {i32, i32, i32} the pair is {i64, i32}, with the i32 at byte 8.
  auto coerceType = [&](StructType *ByVal, ArrayRef<Type *> Pieces) {
    StringRef base = ByVal->hasName() ? ByVal->getName() : "";
    return StructType::create(ctx, Pieces, (base + ".coerce").str());
  };

  if (!F->isDeclaration()) {
    moveBody(F, NF);
    position = 0;
    IRBuilder<> builder(&NF->getEntryBlock(), NF->getEntryBlock().getFirstInsertionPt());
    for (Argument &arg : F->args()) {
      const ArgumentPlan &plan = plans[arg.getArgNo()];
      if (plan.Pieces.empty()) {
        arg.replaceAllUsesWith(NF->getArg(position++));
        continue;
      }
      // The body expects a pointer to the structure, so it gets a local slot filled from the
      // pieces. Its address space matches the old argument's, as the replacement of uses needs
      // equal types.
      Value *memory = createAllocaInst(plan.ByValType, NF, arg.getParamAlign(),
                                       arg.getType()->getPointerAddressSpace());
      builder.SetInsertPoint(&NF->getEntryBlock(), NF->getEntryBlock().getFirstInsertionPt());
      if (auto *I = dyn_cast<Instruction>(memory))
        builder.SetInsertPoint(I->getNextNode());
      if (plan.Pieces.size() == 1) {
        builder.CreateStore(NF->getArg(position++), memory);
      } else {
        StructType *pair = coerceType(plan.ByValType, plan.Pieces);
        for (unsigned i = 0; i < 2; ++i)
          builder.CreateStore(NF->getArg(position++),
                              builder.CreateStructGEP(pair, memory, i));
      }
      arg.replaceAllUsesWith(memory);
    }
  }

  // The analysis must forget F here, because run() erases it later.
  if (m_ICI.isIndirectlyCallable(F))
    m_ICI.replaceIndirectlyCalledFunc(F, NF);

  for (CallBase *site : sites) {
    IRBuilder<> builder(site);
    // A recursive call has already moved with the body, so its caller is NF and a new slot lands
    // in NF's entry block.
    Function *caller = site->getFunction();
    AttributeList attrs = site->getAttributes();
    SmallVector<Value *, 8> args;
    SmallVector<AttributeSet, 8> argAttrs;
    for (unsigned i = 0, e = site->arg_size(); i < e; ++i) {
      Value *value = site->getArgOperand(i);
      if (i >= plans.size()) { // variadic tail
        args.push_back(value);
        argAttrs.push_back(attrs.getParamAttrs(i));
        continue;
      }
      const ArgumentPlan &plan = plans[i];
      if (!plan.Pieces.empty()) {
        // An indirect call may carry no byval structure type of its own; the plan's type then
        // stands in to build the pair.
        StructType *byval = site->getParamByValType(i)
                                ? dyn_cast<StructType>(site->getParamByValType(i))
                                : nullptr;
        // A piece claims no more alignment than the structure's pointer
        // has at its offset: {float, float} is only 4-aligned, its
        // <2 x float> piece would claim 8.
        const Align source = site->getParamAlign(i).value_or(plan.SourceAlign);
        auto pieceAlign = [&](unsigned p) {
          // With a source alignment of 16, a second i64 piece gets min(8, commonAlignment(16, 8))
          // = 8 where i64 is 8-aligned; with a source alignment of 4 it gets 4.
          return std::min(m_DL.getABITypeAlign(plan.Pieces[p]), commonAlignment(source, 8 * p));
        };
        if (plan.Pieces.size() == 1) {
          args.push_back(builder.CreateAlignedLoad(plan.Pieces[0], value, pieceAlign(0)));
          argAttrs.push_back(AttributeSet());
        } else {
          StructType *pair = coerceType(byval ? byval : plan.ByValType, plan.Pieces);
          for (unsigned p = 0; p < 2; ++p) {
            args.push_back(builder.CreateAlignedLoad(
                plan.Pieces[p], builder.CreateStructGEP(pair, value, p), pieceAlign(p)));
            argAttrs.push_back(AttributeSet());
          }
        }
        continue;
      }
      // The caller now makes the copy that byval used to imply, so writes by the callee do not
      // reach the caller's structure.
      if (plan.Copy && site->isByValArgument(i)) {
        Type *byval = site->getParamByValType(i);
        Value *copy = createAllocaInst(byval, caller, plan.Copy->Alignment,
                                       value->getType()->getPointerAddressSpace());
        builder.CreateMemCpy(copy, plan.Copy->Alignment, value, plan.Copy->Alignment,
                             plan.Copy->Size);
        args.push_back(copy);
        argAttrs.push_back(AttributeSet());
        continue;
      }
      args.push_back(value);
      argAttrs.push_back(attrs.getParamAttrs(i));
    }
    replaceCall(site, NF, args,
                AttributeList::get(ctx, attrs.getFnAttrs(), attrs.getRetAttrs(), argAttrs));
  }
  return true;
}

//===----------------------------------------------------------------------===//
// 64-bit Windows
//===----------------------------------------------------------------------===//

class CoerceTypesWin64Impl : public CoerceTypesImpl {
public:
  using CoerceTypesImpl::CoerceTypesImpl;

protected:
  bool runOnFunction(Function *F) override;
  StringRef suffix() const override { return "_before.CoerceWin64Types"; }

private:
  Type *bitCastType(Type *ByVal, uint64_t Size) const;
};

// Called for sizes 1, 2, 4 and 8, so the default case means eight bytes. Wrappers with a single
// element are peeled off to find a pointer, which is kept as one: {{ptr}} gives ptr, while {i32,
// i32} and {double} give i64.
Type *CoerceTypesWin64Impl::bitCastType(Type *ByVal, uint64_t Size) const {
  LLVMContext &ctx = ByVal->getContext();
  switch (Size) {
  case 1:
    return Type::getInt8Ty(ctx);
  case 2:
    return Type::getInt16Ty(ctx);
  case 4:
    return Type::getInt32Ty(ctx);
  default: {
    Type *inner = ByVal;
    while (auto *structure = dyn_cast<StructType>(inner)) {
      if (structure->getNumElements() != 1)
        break;
      inner = structure->getElementType(0);
    }
    return inner->isPointerTy() ? inner : Type::getInt64Ty(ctx);
  }
  }
}

// Each parameter stays a single parameter at its old position, so attributes and arguments keep
// their indices. The order of steps is that of the Linux version: sites first, then the new
// function, the body and the calls.
bool CoerceTypesWin64Impl::runOnFunction(Function *F) {
  if (F->getName().starts_with("llvm.") ||
      none_of(F->args(), [](const Argument &A) { return A.hasByValAttr(); }))
    return false;
  SmallVector<CallBase *, 8> sites = callSites(F);
  if (refuseCallBr(m_module, sites))
    return false;
  LLVMContext &ctx = F->getContext();
  // These sizes travel as a value, others as a pointer to a copy. {i8, i16} occupies 4 bytes with
  // its padding and becomes i32; {i8, i8, i8} has 3 bytes and is copied by the caller.
  auto inRegister = [](uint64_t Size) {
    return Size == 1 || Size == 2 || Size == 4 || Size == 8;
  };
  SmallVector<ArgumentPlan, 8> plans(F->arg_size());
  SmallVector<Type *, 8> params;
  for (Argument &arg : F->args()) {
    ArgumentPlan &plan = plans[arg.getArgNo()];
    plan.NewType = arg.getType();
    if (arg.hasByValAttr()) {
      Type *byval = arg.getParamByValType();
      uint64_t size = isa<StructType>(byval)
                          ? m_DL.getStructLayout(cast<StructType>(byval))->getSizeInBytes()
                          : m_DL.getTypeAllocSize(byval).getFixedValue();
      Align alignment = arg.getParamAlign().value_or(m_DL.getPrefTypeAlign(byval));
      plan.Copy = CopyInfo{alignment, size};
      if (inRegister(size))
        plan.NewType = bitCastType(byval, size);
    }
    params.push_back(plan.NewType);
  }
  Function *NF =
      createFunction(F, FunctionType::get(F->getReturnType(), params, F->isVarArg()));
  // Function::Create received just the type, linkage, address space and name, so the remaining
  // properties have to be carried over one by one.
  NF->setVisibility(F->getVisibility());
  NF->setDLLStorageClass(F->getDLLStorageClass());
  NF->setThreadLocalMode(F->getThreadLocalMode());
  NF->setUnnamedAddr(F->getUnnamedAddr());
  NF->setDSOLocal(F->isDSOLocal());
  NF->setPartition(F->getPartition());
  NF->setAlignment(F->getAlign());
  NF->setSection(F->getSection());
  NF->setCallingConv(F->getCallingConv());
  AttributeList attrs = F->getAttributes();
  // Attributes such as byval do not fit an integer parameter, and on a pointer they would ask for
  // a second copy, so both kinds lose them.
  for (Argument &arg : F->args())
    if (arg.hasByValAttr())
      attrs = attrs.removeParamAttributes(ctx, arg.getArgNo());
  NF->setAttributes(attrs);
  if (F->hasGC())
    NF->setGC(F->getGC());
  // A body with exception-handling pads is invalid in a function without a personality, so it must
  // be set for the blocks moved below.
  if (F->hasPersonalityFn())
    NF->setPersonalityFn(F->getPersonalityFn());
  if (F->hasPrefixData())
    NF->setPrefixData(F->getPrefixData());
  if (F->hasPrologueData())
    NF->setPrologueData(F->getPrologueData());

  if (!F->isDeclaration()) {
    moveBody(F, NF);
    IRBuilder<> builder(&NF->getEntryBlock(), NF->getEntryBlock().getFirstInsertionPt());
    for (Argument &arg : F->args()) {
      Argument *newArg = NF->getArg(arg.getArgNo());
      newArg->setName(arg.getName());
      const ArgumentPlan &plan = plans[arg.getArgNo()];
      if (plan.Copy && inRegister(plan.Copy->Size)) {
        Value *memory = createAllocaInst(arg.getParamByValType(), NF, plan.Copy->Alignment,
                                         arg.getType()->getPointerAddressSpace());
        if (auto *I = dyn_cast<Instruction>(memory))
          builder.SetInsertPoint(I->getNextNode());
        // The value is spilled into a slot because the body still works on a pointer to the
        // structure.
        builder.CreateAlignedStore(newArg, memory, plan.Copy->Alignment);
        arg.replaceAllUsesWith(memory);
        continue;
      }
      arg.replaceAllUsesWith(newArg);
    }
  }

  if (m_ICI.isIndirectlyCallable(F))
    m_ICI.replaceIndirectlyCalledFunc(F, NF);

  for (CallBase *site : sites) {
    IRBuilder<> builder(site);
    AttributeList callAttrs = site->getAttributes();
    SmallVector<Value *, 8> args;
    for (unsigned i = 0, e = site->arg_size(); i < e; ++i) {
      Value *value = site->getArgOperand(i);
      // Arguments past the plans belong to the variadic tail and pass unchanged, as do those this
      // site does not mark byval.
      if (i < plans.size() && plans[i].Copy && site->isByValArgument(i)) {
        const CopyInfo &copy = *plans[i].Copy;
        if (inRegister(copy.Size)) {
          value = builder.CreateAlignedLoad(plans[i].NewType, value, copy.Alignment);
        } else {
          Value *memory = createAllocaInst(site->getParamByValType(i), site->getFunction(),
                                           copy.Alignment,
                                           value->getType()->getPointerAddressSpace());
          builder.CreateMemCpy(memory, copy.Alignment, value, copy.Alignment, copy.Size);
          value = memory;
        }
        // Matches the attributes removed from the new function's parameter; the other positions
        // keep theirs.
        callAttrs = callAttrs.removeParamAttributes(ctx, i);
      }
      args.push_back(value);
    }
    replaceCall(site, NF, args, callAttrs);
  }
  return true;
}

template <class Impl>
PreservedAnalyses runCoercion(Module &M, ModuleAnalysisManager &MAM) {
  // The result is held by reference, so the rewrite updates the cached analysis itself as
  // functions and indirect calls are replaced.
  IndirectCallInfo &ICI = MAM.getResult<KernelIndirectCallAnalysis>(M);
  return Impl(M, ICI).run() ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

} // namespace

bool CoerceTypesPass::runImpl(Module &M, IndirectCallInfo &ICI) {
  return CoerceTypesLinuxImpl(M, ICI).run();
}

PreservedAnalyses CoerceTypesPass::run(Module &M, ModuleAnalysisManager &MAM) {
  return runCoercion<CoerceTypesLinuxImpl>(M, MAM);
}

bool CoerceWin64TypesPass::runImpl(Module &M, IndirectCallInfo &ICI) {
  return CoerceTypesWin64Impl(M, ICI).run();
}

PreservedAnalyses CoerceWin64TypesPass::run(Module &M, ModuleAnalysisManager &MAM) {
  return runCoercion<CoerceTypesWin64Impl>(M, MAM);
}
