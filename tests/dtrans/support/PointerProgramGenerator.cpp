/*
 * Builds a random LLVM module of structures, functions and globals, and records beside it the true
 * DTrans type of the pointers made on the way. It runs in a fixed order, structures, functions,
 * globals, then bodies, because each stage picks from what the earlier ones made. A body is a
 * series of steps: each picks live values by their type, emits instructions and passes new
 * pointers to `note`, which records them and offers them to later steps. The call and memory
 * shapes add further steps and records. All choices come from one seeded generator, so adding or
 * moving a draw changes what follows for the same seed.
 */
#include "PointerProgramGenerator.h"

#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"

#include <llvm/ADT/DenseSet.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/IR/Module.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace DTransTest {
namespace {

// Serves for one program: `run` moves the module and the type manager out, after which the object
// is spent.
class Generator {
public:
  Generator(LLVMContext& ctx, uint64_t seed, unsigned size, GeneratorShapes shapes)
      : ctx(ctx), rng(seed), size(size), shapes(shapes),
        tm(std::make_unique<DTransTypeManager>(ctx)) {
    program.module = std::make_unique<Module>((Twine("generated.") + Twine(seed)).str(), ctx);
    // Fixed here so that field offsets and padding do not depend on the host: i64 and pointers are
    // aligned to 8 bytes.
    program.module->setDataLayout(
        "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
    program.module->setTargetTriple(Triple("x86_64-pc-linux"));
    ptrTy = PointerType::get(ctx, 0);
    i32 = tm->getOrCreateAtomicType(Type::getInt32Ty(ctx));
    i64 = tm->getOrCreateAtomicType(Type::getInt64Ty(ctx));
    i8Ptr = P(tm->getOrCreateAtomicType(Type::getInt8Ty(ctx)));
  }

  GeneratedProgram run() {
    makeStructs();
    declareFunctions();
    makeGlobals();
    // All functions are declared before any body is filled, so a body can call a function whose
    // own body comes later, or itself.
    for (unsigned f = 0; f != functions.size(); ++f)
      fillFunction(f);
    // The call inside a receiver can reach each function the receiver was given, and that list is
    // complete only after the last body is filled.
    for (Receiver& r : receivers)
      program.callTargets[r.inside].append(r.passed.begin(), r.passed.end());
    // The recorded types belong to the manager, so it has to travel with the program. This comes
    // last because the steps above still create types.
    program.types = std::move(tm);
    return std::move(program);
  }

private:
  // An LLVM value together with the type it really has, which the opaque ptr does not show. All
  // live values are pointers; integer arguments are not entered.
  struct Live {
    Value* value;
    DTransType* real;
  };
  struct Callee {
    Function* function;
    DTransFunctionType* type;
    // Null unless makeGlobals stores the function in a global; calls through a pointer are
    // possible only when it is set.
    GlobalVariable* pointer;
  };
  /// A function given a function of `callee`'s type that it only calls,
  /// or a broker declaration that calls back the one it is given.
  struct Receiver {
    Function* function;
    DTransFunctionType* callee;
    bool broker;
    // The indirect call in the receiver's body. A broker has no body, so it stays null there.
    Instruction* inside = nullptr;
    std::vector<Function*> passed;
  };
  using FieldSet = SmallVector<std::pair<StructType*, unsigned>, 2>;

  // `n` must be at least 1, since n - 1 would wrap around for 0. The sequence for a seed may
  // differ between standard libraries, because the distribution's algorithm is not fixed by the
  // language.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
  // pick(100) gives 0 to 99, so 0 percent is never true and 100 percent always is.
  bool chance(unsigned percent) { return pick(100) < percent; }
  DTransPointerType* P(DTransType* t) { return tm->getOrCreatePointerType(t); }
  Module& module() { return *program.module; }
  const DataLayout& layout() { return program.module->getDataLayout(); }

  /// A field-0 address of a global folds to the global itself: it keeps
  /// the type it was made with.
  void note(Value* v, DTransType* real, bool keepLive = true) {
    // Constants are shared, so the same value can turn up twice; the first type recorded for it
    // stays and no second live entry is made.
    if (!noted.insert(v).second)
      return;
    // Other constants, such as a constant field address of a global, are not recorded as real
    // types but may still become live.
    if (!isa<Constant>(v) || isa<GlobalValue>(v))
      program.realTypes[v] = real;
    if (keepLive)
      live.push_back({v, real});
  }
  /// A random live value of an accepted type: a global, or one of the most
  /// recent values (so that large programs stay linear to build).
  const Live* pickLive(const std::function<bool(DTransType*)>& accept) {
    std::vector<const Live*> candidates;
    // With 5 globals and 1,000 live values, entries 0 to 4 and 744 to 999 are considered. Up to
    // 256 values beyond the globals, the two ranges meet and all are considered.
    const size_t recent = live.size() > globals.size() + 256 ? live.size() - 256 : globals.size();
    for (size_t i = 0; i != live.size(); ++i) {
      if (i >= globals.size() && i < recent)
        continue;
      if (accept(live[i].real))
        candidates.push_back(&live[i]);
    }
    // The result points into `live` and is null when nothing fits. A later `note` may grow that
    // vector and leave the pointer dangling, so callers copy what they need first.
    return candidates.empty() ? nullptr : candidates[pick(candidates.size())];
  }
  /// A live pointer to a whole object of a structure with fields (not the
  /// address of a field, which every address computation here is), of
  /// `real` when it is given.
  const Live* pickWhole(DTransType* real = nullptr) {
    std::vector<const Live*> candidates;
    const size_t recent = live.size() > globals.size() + 256 ? live.size() - 256 : globals.size();
    for (size_t i = 0; i != live.size(); ++i) {
      if (i >= globals.size() && i < recent)
        continue;
      // Besides the type, this checks how the value was made: known field addresses and GEPs are
      // left out, because a pointer to a nested structure at a field also has a structure as its
      // pointee.
      DTransStructType* s = pointeeStruct(live[i].real);
      if (s && s->getNumFields() && (!real || live[i].real == real) &&
          !fieldsOf.count(live[i].value) && !isa<GEPOperator>(live[i].value))
        candidates.push_back(&live[i]);
    }
    return candidates.empty() ? nullptr : candidates[pick(candidates.size())];
  }
  // `t` must not be null, as dyn_cast does not accept it. The nested use pointeeStruct(pointee(t))
  // in `step` holds because live values have pointer types, whose pointee is set.
  static DTransStructType* pointeeStruct(DTransType* t) {
    auto* p = dyn_cast<DTransPointerType>(t);
    return p ? dyn_cast<DTransStructType>(p->getPointerElementType()) : nullptr;
  }
  static DTransType* pointee(DTransType* t) {
    auto* p = dyn_cast<DTransPointerType>(t);
    return p ? p->getPointerElementType() : nullptr;
  }
  StructType* llvmStruct(DTransStructType* s) { return cast<StructType>(s->getLLVMType()); }

  /// The fields an address may be (call shapes only).
  void addressOf(Value* address, const FieldSet& fields) {
    // Appends instead of replacing, so a select between two field addresses ends up with the
    // fields of both.
    if (shapes.calls && !fields.empty())
      fieldsOf[address].append(fields.begin(), fields.end());
  }
  FieldSet fieldsAt(Value* address) const {
    auto it = fieldsOf.find(address);
    return it == fieldsOf.end() ? FieldSet() : it->second;
  }
  void accesses(Instruction* access, Value* address) {
    // An access is recorded only when its address is known to be that of a field; loads from
    // globals or stack slots leave no entry.
    if (shapes.calls)
      if (FieldSet fields = fieldsAt(address); !fields.empty())
        program.fieldAccesses[access] = fields;
  }

  void makeStructs() {
    // Gives 3 to 6 structures. All are created empty first, so that a pointer field can refer to
    // any of them, including itself and later ones.
    const unsigned count = 3 + pick(4);
    std::vector<StructType*> irStructs;
    for (unsigned i = 0; i != count; ++i) {
      irStructs.push_back(StructType::create(ctx, (Twine("struct.S") + Twine(i)).str()));
      structs.push_back(tm->getOrCreateStructType(irStructs.back()));
    }
    NamedMDNode* descriptors = module().getOrInsertNamedMetadata(DTransTypesMDName);
    for (unsigned i = 0; i != count; ++i) {
      std::vector<Type*> irFields;
      std::vector<DTransType*> fields;
      const unsigned numFields = 2 + pick(3);
      for (unsigned f = 0; f != numFields; ++f) {
        // Out of 100: 30 scalars, 35 structure pointers, 10 nested structures, 10 pointer arrays,
        // 10 i32 arrays and 5 i8 pointers. The first structure has nothing to nest, so its share
        // for that goes to pointer arrays.
        const unsigned kind = pick(100);
        if (kind < 30) {
          const bool wide = chance(50);
          irFields.push_back(wide ? Type::getInt64Ty(ctx) : Type::getInt32Ty(ctx));
          fields.push_back(wide ? i64 : i32);
        } else if (kind < 65) {
          irFields.push_back(ptrTy);
          fields.push_back(P(structs[pick(count)]));
        } else if (kind < 75 && i > 0) {
          // Only an earlier structure is nested by value. This rules out a structure that contains
          // itself, and the inner body is already set.
          const unsigned inner = pick(i);
          irFields.push_back(irStructs[inner]);
          fields.push_back(structs[inner]);
        } else if (kind < 85) {
          irFields.push_back(ArrayType::get(ptrTy, 2));
          fields.push_back(tm->getOrCreateArrayType(P(structs[pick(count)]), 2));
        } else if (kind < 95) {
          irFields.push_back(ArrayType::get(Type::getInt32Ty(ctx), 3));
          fields.push_back(tm->getOrCreateArrayType(i32, 3));
        } else {
          irFields.push_back(ptrTy);
          fields.push_back(i8Ptr);
        }
      }
      irStructs[i]->setBody(irFields);
      // Made while the LLVM struct had no body: grow it to its fields.
      structs[i]->growFields(fields.size());
      structs[i]->setBody(fields);
    }
    // Descriptors are written once all bodies are set, so each one lists its fields.
    for (DTransStructType* s : structs)
      descriptors->addOperand(s->createMetadataStructureDescriptor());
  }

  void declareFunctions() {
    Type* i64Ty = Type::getInt64Ty(ctx);
    malloc = Function::Create(FunctionType::get(ptrTy, {i64Ty}, false),
                              GlobalValue::ExternalLinkage, "malloc", module());
    calloc = Function::Create(FunctionType::get(ptrTy, {i64Ty, i64Ty}, false),
                              GlobalValue::ExternalLinkage, "calloc", module());
    // An allocator with a body of its own: it passes its size to malloc and returns i8*. Step 9
    // calls it in place of malloc, where the result is used as a structure.
    wrapper = Function::Create(FunctionType::get(ptrTy, {i64Ty}, false),
                               GlobalValue::ExternalLinkage, "xmalloc", module());
    DTransTypeMetadataBuilder::setDTransFuncMetadata(
        wrapper, tm->getOrCreateFunctionType(i8Ptr, {i64}, false));
    {
      IRBuilder<> b(BasicBlock::Create(ctx, "entry", wrapper));
      Value* block = b.CreateCall(malloc, {wrapper->getArg(0)}, "block");
      // Recorded directly, not through `note`: that would make the block live, and makeGlobals,
      // which runs next, takes all live values as globals.
      program.realTypes[block] = i8Ptr;
      b.CreateRet(block);
    }
    const unsigned count = 3 + pick(3);
    for (unsigned f = 0; f != count; ++f) {
      DTransStructType* param = structs[pick(structs.size())];
      DTransType* ret = chance(50) ? static_cast<DTransType*>(P(structs[pick(structs.size())]))
                                   : tm->getOrCreateAtomicType(Type::getVoidTy(ctx));
      // Each generated function takes a structure pointer and an i64, the i64 serving as a
      // run-time index, size or condition. Types are shared, so two functions with the same
      // parameter and return types have the same type object, and call targets are matched by
      // that.
      DTransFunctionType* type = tm->getOrCreateFunctionType(ret, {P(param), i64}, false);
      Function* function = Function::Create(cast<FunctionType>(type->getLLVMType()),
                                            GlobalValue::ExternalLinkage,
                                            Twine("f") + Twine(f), module());
      DTransTypeMetadataBuilder::setDTransFuncMetadata(function, type);
      functions.push_back({function, type, nullptr});
    }
    if (shapes.calls)
      declareReceivers();
  }

  void declareReceivers() {
    DTransType* voidTy = tm->getOrCreateAtomicType(Type::getVoidTy(ctx));
    for (unsigned n = 0, e = 1 + pick(3); n != e; ++n) {
      Callee& model = functions[pick(functions.size())];
      const bool broker = chance(40);
      // Only a broker can have the fourth parameter; `step` tells such a broker by its argument
      // count of 4.
      const bool extra = broker && chance(50);
      std::vector<DTransType*> params = {P(model.type), model.type->getArgType(0), i64};
      if (extra)
        params.push_back(P(model.type));
      DTransFunctionType* type = tm->getOrCreateFunctionType(voidTy, params, false);
      // A broker is an external declaration without a body; its callback metadata is what tells
      // how it calls back. A receiver is internal and gets its body below.
      Function* function = Function::Create(
          cast<FunctionType>(type->getLLVMType()),
          broker ? GlobalValue::ExternalLinkage : GlobalValue::InternalLinkage,
          Twine(broker ? "broker" : "apply") + Twine(n), module());
      DTransTypeMetadataBuilder::setDTransFuncMetadata(function, type);
      Receiver r{function, model.type, broker, nullptr, {}};
      if (broker) {
        // Forwards operands 1 and 2 to the callback in operand 0; an extra
        // function operand is not forwarded.
        MDBuilder md(ctx);
        function->addMetadata(LLVMContext::MD_callback,
                              *MDNode::get(ctx, {md.createCallbackEncoding(0, {1, 2}, false)}));
      } else {
        // States that the receiver does not keep the function pointer: it is only called.
        function->addParamAttr(0, Attribute::getWithCaptureInfo(ctx, CaptureInfo::none()));
        IRBuilder<> b(BasicBlock::Create(ctx, "entry", function));
        // The structure pointer does not go through the call: a pointer
        // passed to an unknown callee escapes.
        CallInst* call = b.CreateCall(model.function->getFunctionType(), function->getArg(0),
                                      {ConstantPointerNull::get(ptrTy), function->getArg(2)});
        // The call goes through an opaque pointer, so the callee's DTrans type has to be attached
        // to the call itself.
        DTransTypeMetadataBuilder::addDTransMDNode(*call, model.type->createMetadataReference());
        r.inside = call;
        b.CreateRetVoid();
      }
      receivers.push_back(std::move(r));
    }
  }

  void makeGlobals() {
    for (DTransStructType* s : structs) {
      if (!chance(60))
        continue;
      // With the call shapes a structure gets a global in 60% * 30% = 18% of cases, instead of
      // 60%.
      if (shapes.calls && chance(70))
        continue;
      auto* g = new GlobalVariable(module(), llvmStruct(s), false, GlobalValue::InternalLinkage,
                                   ConstantAggregateZero::get(llvmStruct(s)), Twine("g.") + s->getName());
      DTransTypeMetadataBuilder::addDTransMDNode(*g, s->createMetadataReference());
      note(g, P(s));
    }
    for (Callee& c : functions) {
      // A function kept in a global escapes, and with it the structures it
      // is given; with the call shapes only some are kept.
      if (shapes.calls && !chance(30))
        continue;
      c.pointer = new GlobalVariable(module(), ptrTy, false, GlobalValue::InternalLinkage,
                                     c.function, Twine("fp.") + c.function->getName());
      // The metadata names what the global holds, a pointer to the function type. The global's own
      // address, noted next, is one pointer level higher.
      DTransTypeMetadataBuilder::addDTransMDNode(*c.pointer, P(c.type)->createMetadataReference());
      note(c.pointer, P(P(c.type)));
    }
    // At this point the live values are exactly the globals. They form the start of `live` in each
    // function, which the picking window relies on.
    globals = live;
  }

  void fillFunction(unsigned index) {
    Callee& self = functions[index];
    Function* f = self.function;
    // Starts again from the globals, since values of one function cannot be used in another.
    live = globals;
    note(f->getArg(0), self.type->getArgType(0));
    BasicBlock* entry = BasicBlock::Create(ctx, "entry", f);
    IRBuilder<> b(entry);
    // Made in the entry block, so it is available in each later block; the selects and branches of
    // the function share it.
    condition = b.CreateICmpSGT(f->getArg(1), b.getInt64(0), "c");
    // The steps are divided among the functions: size 100 with 4 functions gives 26 each. A step
    // may emit several instructions or none, so `size` is only a rough measure.
    const unsigned ops = size / functions.size() + 1;
    for (unsigned op = 0; op != ops; ++op)
      step(b, *f);
    DTransType* ret = self.type->getReturnType();
    if (ret->isPointerTy()) {
      // A live value of exactly the return type is returned if there is one, otherwise null, so
      // the declared type stays true.
      const Live* value = pickLive([ret](DTransType* t) { return t == ret; });
      b.CreateRet(value ? value->value : ConstantPointerNull::get(ptrTy));
    } else {
      b.CreateRetVoid();
    }
    // Counts the generated functions only, not the allocator wrapper or the receivers.
    program.instructions += f->getInstructionCount();
  }

  void step(IRBuilder<>& b, Function& f) {
    // The shapes widen the range: 0 to 14 by default, up to 18 with calls, 21 with memory and 25
    // with irregular memory. A step that finds no fitting value returns without emitting anything.
    unsigned kind = pick(shapes.calls ? (shapes.irregularMemory ? 26 : shapes.memory ? 22 : 19) : 15);
    if (kind >= 19 && kind <= 21 && !shapes.memory)
      return;
    // With the call shapes, the steps that make a structure unsafe are
    // rare, so that some structures keep their fields.
    if (shapes.calls && (kind == 0 || kind == 3 || kind == 4 || kind == 5 || kind == 10 ||
                         kind == 14) &&
        !chance(5))
      return;
    switch (kind) {
    case 0: { // a struct on the stack, or a typed slot for a pointer
      DTransStructType* s = structs[pick(structs.size())];
      if (chance(50)) {
        note(b.CreateAlloca(llvmStruct(s), nullptr, "local"), P(s));
      } else {
        AllocaInst* slot = b.CreateAlloca(ptrTy, nullptr, "slot");
        // An alloca of ptr does not say what the stored pointer points to; the annotation supplies
        // it.
        DTransTypeMetadataBuilder::addDTransMDNode(*slot, P(s)->createMetadataReference());
        note(slot, P(P(s)));
      }
      return;
    }
    case 1:
    case 2: { // a field by index
      const Live* base = pickLive([](DTransType* t) { return pointeeStruct(t) != nullptr; });
      if (!base)
        return;
      DTransStructType* s = pointeeStruct(base->real);
      const unsigned k = pick(s->getNumFields());
      // Field 0 of a global folds to the global: no computation to type.
      if (k == 0 && isa<Constant>(base->value))
        return;
      // On a global the address is folded to a constant, which `note` keeps live but does not
      // record.
      Value* field = b.CreateStructGEP(llvmStruct(s), base->value, k, "field");
      addressOf(field, {{llvmStruct(s), k}});
      note(field, P(s->getFieldType(k)));
      return;
    }
    case 3: { // a field by byte offset
      const Live* base = pickLive([](DTransType* t) { return pointeeStruct(t) != nullptr; });
      if (!base)
        return;
      DTransStructType* s = pointeeStruct(base->real);
      const unsigned k = pick(s->getNumFields());
      // The same kind of address as in step 1, but with the structure type absent from the
      // instruction: field 1 of { i32, ptr } becomes 8 bytes from the base.
      const uint64_t offset = layout().getStructLayout(llvmStruct(s))->getElementOffset(k);
      if (offset == 0)
        return;
      Value* bytes = b.CreateGEP(b.getInt8Ty(), base->value, b.getInt64(offset), "bytes");
      addressOf(bytes, {{llvmStruct(s), k}});
      note(bytes, P(s->getFieldType(k)));
      return;
    }
    case 4: { // a scalar field by a scaled index over i64
      const Live* base = pickLive([](DTransType* t) { return pointeeStruct(t) != nullptr; });
      if (!base)
        return;
      DTransStructType* s = pointeeStruct(base->real);
      const unsigned k = pick(s->getNumFields());
      DTransType* field = s->getFieldType(k);
      const uint64_t offset = layout().getStructLayout(llvmStruct(s))->getElementOffset(k);
      // The index counts i64 units, so the offset must divide by 8: offset 16 becomes index 2.
      // Offset 0 is left out.
      if (offset == 0 || offset % 8 || !(field->isPointerTy() || field == i64))
        return;
      Value* scaled = b.CreateGEP(b.getInt64Ty(), base->value, b.getInt64(offset / 8), "scaled");
      addressOf(scaled, {{llvmStruct(s), k}});
      note(scaled, P(field));
      return;
    }
    case 5: { // an array element
      const Live* base = pickLive([](DTransType* t) {
        return pointee(t) && pointee(t)->isArrayTy();
      });
      if (!base)
        return;
      auto* array = cast<DTransArrayType>(pointee(base->real));
      // Either a constant below the element count or the function's i64 argument, unknown until
      // run time.
      Value* index = chance(50) ? static_cast<Value*>(b.getInt64(pick(array->getNumElements())))
                                : f.getArg(1);
      Value* element =
          b.CreateGEP(array->getLLVMType(), base->value, {b.getInt64(0), index}, "element");
      // An element counts as part of the field that holds the array.
      addressOf(element, fieldsAt(base->value));
      note(element, P(array->getElementType()));
      return;
    }
    case 6:
    case 7: { // a pointer load
      const Live* address = pickLive([](DTransType* t) {
        return pointee(t) && pointee(t)->isPointerTy();
      });
      if (!address)
        return;
      LoadInst* loaded = b.CreateLoad(ptrTy, address->value, "loaded");
      accesses(loaded, address->value);
      // The loaded pointer has the type the location was declared to hold, because the stores made
      // here keep to that type.
      note(loaded, pointee(address->real));
      return;
    }
    case 8: { // a pointer store, of a value of the location's type or null
      const Live* address = pickLive([](DTransType* t) {
        return pointee(t) && pointee(t)->isPointerTy();
      });
      if (!address)
        return;
      DTransType* stored = pointee(address->real);
      const Live* value = pickLive([stored](DTransType* t) { return t == stored; });
      StoreInst* store =
          b.CreateStore(value ? value->value : ConstantPointerNull::get(ptrTy), address->value);
      accesses(store, address->value);
      return;
    }
    case 9: { // an allocation stored where a struct pointer lives
      const Live* address = pickLive([](DTransType* t) { return pointeeStruct(pointee(t)); });
      if (!address)
        return;
      DTransStructType* s = pointeeStruct(pointee(address->real));
      // The allocation size, tail padding included, so the block holds exactly one structure.
      Value* bytes = b.getInt64(layout().getTypeAllocSize(llvmStruct(s)));
      Value* block;
      switch (pick(3)) {
      case 0:
        block = b.CreateCall(malloc, {bytes}, "new");
        break;
      case 1:
        block = b.CreateCall(calloc, {b.getInt64(1), bytes}, "new");
        break;
      default:
        block = b.CreateCall(wrapper, {bytes}, "new");
        break;
      }
      // The store uses `address` before the block is noted, because `note` may move the live
      // values.
      accesses(b.CreateStore(block, address->value), address->value);
      note(block, P(s));
      return;
    }
    case 10: { // a select of two values of one type
      const Live* a = pickLive([](DTransType*) { return true; });
      if (!a)
        return;
      DTransType* real = a->real;
      // Cannot be null: the first value has this type itself, so at least one candidate exists.
      // The two may be the same value.
      const Live* other = pickLive([real](DTransType* t) { return t == real; });
      Value* either = b.CreateSelect(condition, a->value, other->value, "either");
      addressOf(either, fieldsAt(a->value));
      addressOf(either, fieldsAt(other->value));
      note(either, real);
      return;
    }
    case 11: { // a phi of the same field of two structs, from two branches
      const Live* first = pickLive([](DTransType* t) { return pointeeStruct(t) != nullptr; });
      if (!first)
        return;
      DTransType* real = first->real;
      // Cannot be null, as the first value qualifies too.
      const Live* second = pickLive([real](DTransType* t) { return t == real; });
      DTransStructType* s = pointeeStruct(real);
      const unsigned k = pick(s->getNumFields());
      if (k == 0 && (isa<Constant>(first->value) || isa<Constant>(second->value)))
        return;
      BasicBlock* left = BasicBlock::Create(ctx, "left", &f);
      BasicBlock* right = BasicBlock::Create(ctx, "right", &f);
      BasicBlock* join = BasicBlock::Create(ctx, "join", &f);
      // Ends the current block with a branch and goes on in the join block, so values made before
      // the branch stay usable in the rest of the function.
      Value* firstValue = first->value;
      Value* secondValue = second->value;
      b.CreateCondBr(condition, left, right);
      b.SetInsertPoint(left);
      Value* l = b.CreateStructGEP(llvmStruct(s), firstValue, k, "l");
      // Not kept live: the address exists only in its own branch and may not be used after the
      // join. Only the phi is offered to later steps.
      note(l, P(s->getFieldType(k)), false);
      b.CreateBr(join);
      b.SetInsertPoint(right);
      Value* r = b.CreateStructGEP(llvmStruct(s), secondValue, k, "r");
      note(r, P(s->getFieldType(k)), false);
      b.CreateBr(join);
      b.SetInsertPoint(join);
      PHINode* phi = b.CreatePHI(ptrTy, 2, "merged");
      phi->addIncoming(l, left);
      phi->addIncoming(r, right);
      addressOf(phi, {{llvmStruct(s), k}});
      note(phi, P(s->getFieldType(k)));
      return;
    }
    case 12:
    case 13: { // a direct call, or one through a function pointer
      Callee& callee = functions[pick(functions.size())];
      DTransType* param = callee.type->getArgType(0);
      const Live* arg = pickLive([param](DTransType* t) { return t == param; });
      if (!arg)
        return;
      Value* argument = arg->value;  // `live` may grow below
      CallInst* call;
      // Calls through a pointer need the function to be held in a global. With the call shapes
      // they are made in 10% of the possible cases, otherwise in half.
      if (!callee.pointer || (shapes.calls ? !chance(10) : chance(50))) {
        call = b.CreateCall(callee.function, {argument, f.getArg(1)});
      } else {
        LoadInst* target = b.CreateLoad(ptrTy, callee.pointer, "target");
        note(target, P(callee.type));
        call = b.CreateCall(callee.function->getFunctionType(), target, {argument, f.getArg(1)});
        DTransTypeMetadataBuilder::addDTransMDNode(*call, callee.type->createMetadataReference());
        // Any function of the type may be in any pointer of the type.
        if (shapes.calls)
          for (Callee& other : functions)
            if (other.type == callee.type)
              program.callTargets[call].push_back(other.function);
      }
      if (callee.type->getReturnType()->isPointerTy()) {
        call->setName("result");
        note(call, callee.type->getReturnType());
      }
      return;
    }
    case 15:
    case 16: { // a scalar field read or written
      // Scalar types are shared objects of the manager, so comparing addresses is enough.
      const Live* address = pickLive([this](DTransType* t) {
        return pointee(t) == i32 || pointee(t) == i64;
      });
      if (!address)
        return;
      Type* scalar = pointee(address->real)->getLLVMType();
      Instruction* access;
      if (chance(50))
        access = b.CreateLoad(scalar, address->value, "scalar");
      else
        access = b.CreateStore(ConstantInt::get(scalar, pick(7)), address->value);
      accesses(access, address->value);
      return;
    }
    case 19:
    case 20: { // a memset or a copy over a run of fields
      const Live* target = pickLive([](DTransType* t) { return pointeeStruct(t) != nullptr; });
      if (!target)
        return;
      DTransType* real = target->real;
      const Live* source = kind == 20 ? pickLive([real](DTransType* t) { return t == real; }) : nullptr;
      // memcpy is not defined for partly overlapping ranges, so the same value is not taken for
      // both sides.
      if (kind == 20 && (!source || source->value == target->value))
        return;
      Value* to = target->value;
      Value* from = source ? source->value : nullptr;
      StructType* s = llvmStruct(pointeeStruct(real));
      const StructLayout* sl = layout().getStructLayout(s);
      const unsigned first = pick(s->getNumElements());
      // `last` lies between `first` and the final field, so the run has at least one field.
      const unsigned last = first + pick(s->getNumElements() - first);
      const uint64_t begin = sl->getElementOffset(first);
      uint64_t end = sl->getElementOffset(last) + layout().getTypeStoreSize(s->getElementType(last));
      // For { i32, ptr, i64 } with fields 1 to 2, the run goes from 8 to 24, 16 bytes. When
      // `inside` is chosen it is one byte shorter and ends within the last field.
      const bool inside = end - begin > 1 && chance(15);
      if (inside)
        --end;
      DTransType* firstField = pointeeStruct(real)->getFieldType(first);
      Value* dst = first ? b.CreateStructGEP(s, to, first, "range") : to;
      note(dst, P(firstField), false);
      Instruction* call;
      // Stays -1 for a copy, which has no fill byte.
      int byte = -1;
      if (kind == 19) {
        byte = chance(70) ? 0 : 0xff;
        call = b.CreateMemSet(dst, b.getInt8(byte), b.getInt64(end - begin), MaybeAlign());
      } else {
        Value* src = first ? b.CreateStructGEP(s, from, first, "from") : from;
        note(src, P(firstField), false);
        call = b.CreateMemCpy(dst, MaybeAlign(), src, MaybeAlign(), b.getInt64(end - begin));
      }
      program.memoryRanges[call] = {s, first, last, inside, byte};
      return;
    }
    case 21: { // an allocation of a chosen size used as a structure
      DTransStructType* s = structs[pick(structs.size())];
      const uint64_t bytes = layout().getTypeAllocSize(llvmStruct(s));
      // Form 0 is one to four whole structures and form 1 a run-time number of them. Form 2 is no
      // whole number: a 24-byte structure gives 4, 28 or 52. A structure has two or more fields of
      // at least 4 bytes, so its size is at least 8 and the added 4 always leaves a remainder.
      const unsigned form = pick(3);
      Value* size;
      if (form == 0)
        size = b.getInt64(bytes * (1 + pick(4)));
      else if (form == 1)
        size = b.CreateMul(f.getArg(1), b.getInt64(bytes), "bytes");
      else
        size = b.getInt64(bytes * pick(3) + 4);
      CallInst* block = chance(50) ? b.CreateCall(malloc, {size}, "sized")
                                   : b.CreateCall(calloc, {b.getInt64(1), size}, "sized");
      if (form == 2)
        program.oddAllocations[block] = llvmStruct(s);
      note(block, P(s));
      // Used as the structure at once, so that the block's type is known.
      note(b.CreateStructGEP(llvmStruct(s), block, s->getNumFields() - 1, "into"),
           P(s->getFieldType(s->getNumFields() - 1)));
      return;
    }
    case 22:
    case 23:
    case 24:
    case 25:
      irregularMemory(b, f, kind);
      return;
    case 17:
    case 18: { // a function given to a receiver or a broker
      if (receivers.empty())
        return;
      Receiver& r = receivers[pick(receivers.size())];
      DTransType* param = r.callee->getArgType(0);
      const Live* arg = pickLive([param](DTransType* t) { return t == param; });
      std::vector<Function*> matching;
      for (Callee& c : functions)
        if (c.type == r.callee)
          matching.push_back(c.function);
      if (!arg || matching.empty())
        return;
      Function* given = matching[pick(matching.size())];
      // A broker is external: what it is given escapes, so it gets null.
      SmallVector<Value*, 4> args = {given, r.broker ? ConstantPointerNull::get(ptrTy) : arg->value,
                                     f.getArg(1)};
      // The additional function is not forwarded by the broker, so it is not entered among the
      // call's targets.
      if (r.function->arg_size() == 4)
        args.push_back(chance(50) ? static_cast<Value*>(matching[pick(matching.size())])
                                  : ConstantPointerNull::get(ptrTy));
      CallInst* call = b.CreateCall(r.function, args);
      // A broker's targets are tied to this call. A receiver's are gathered and tied to the call
      // in its body by `run`.
      if (r.broker)
        program.callTargets[call].push_back(given);
      else
        r.passed.push_back(given);
      return;
    }
    default: { // a round trip through an integer
      const Live* value = pickLive([](DTransType*) { return true; });
      if (!value || isa<Constant>(value->value))
        return;
      Value* integer = b.CreatePtrToInt(value->value, b.getInt64Ty(), "address");
      // Subtracting 0 keeps the address, so the pointer made from it has the type and the fields
      // of the original, while the instructions show only integer arithmetic in between.
      Value* same = b.Insert(BinaryOperator::CreateSub(integer, b.getInt64(0)), "same");
      Value* back = b.CreateIntToPtr(same, ptrTy, "back");
      addressOf(back, fieldsAt(value->value));
      note(back, value->real);
      return;
    }
    }
  }

  static bool scalar(Type* t) { return t->isIntegerTy() || t->isPointerTy(); }

  /// The irregular memsets and copies (see GeneratorShapes).
  void irregularMemory(IRBuilder<>& b, Function& f, unsigned kind) {
    using Form = GeneratedProgram::IrregularMemory::Form;
    // The forms that rule their structures out are kept rare, so that some
    // structures stay usable and their field records are checked too.
    if (!chance(kind == 23 ? 8 : kind == 24 ? 15 : 100))
      return;
    const Live* picked = pickWhole();
    if (!picked)
      return;
    // `live` may grow below.
    const Live targetLive = *picked;
    const Live* target = &targetLive;
    DTransType* real = target->real;
    StructType* s = llvmStruct(pointeeStruct(real));
    const StructLayout* sl = layout().getStructLayout(s);
    const unsigned n = s->getNumElements();
    const uint64_t objectBytes = layout().getTypeAllocSize(s).getFixedValue();
    // The end of a field's own bytes, without the padding after it: 4 for the i32 in { i32, ptr },
    // although the next field starts at 8.
    auto storeEnd = [&](unsigned k) {
      return sl->getElementOffset(k) + layout().getTypeStoreSize(s->getElementType(k));
    };
    // A copy reads another object of the same structure.
    const bool copy = chance(40);
    const Live* source = nullptr;
    Live fresh{nullptr, nullptr};
    if (copy || kind == 24) {
      if (kind != 24 && chance(50)) {
        // A new object that nothing else reaches: its structure is not
        // ruled out by how other values are used.
        Value* block = b.CreateCall(malloc, {b.getInt64(objectBytes)}, "copied");
        note(block, real);
        note(b.CreateStructGEP(s, block, n - 1, "into"),
             P(pointeeStruct(real)->getFieldType(n - 1)));
        // Kept in a local variable, because `source` must not point into `live`, which the notes
        // may move.
        fresh = {block, real};
        source = &fresh;
      } else {
        // Step 24 takes any structure in 30% of cases, which can lead to a copy between two
        // structures; otherwise the source has the target's type.
        source = pickWhole(kind == 24 && chance(30) ? nullptr : real);
      }
      if (!source || source->value == target->value)
        return;
    }
    // Starts as the whole structure with itself as source and no fill byte. Each case below
    // changes only what differs.
    GeneratedProgram::IrregularMemory record{Form::InsideField, s, s, 0, n - 1, 0, -1};
    // Field 0 has the address of its structure, so the base is returned as it is and keeps the
    // type it was noted with.
    auto Field = [&](Value* base, StructType* st, unsigned k, const char* name) -> Value* {
      if (k == 0)
        return base;
      Value* address = b.CreateStructGEP(st, base, k, name);
      note(address, P(pointeeStruct(real)->getFieldType(k)), false);
      return address;
    };
    Value* dst = nullptr;
    Value* src = nullptr;
    Value* length = nullptr;
    switch (kind) {
    case 22: { // from a byte inside a scalar field, or in the padding ahead of a field
      // The byte address of a global is a constant that other calls may share.
      if (isa<Constant>(target->value) || (source && isa<Constant>(source->value)))
        return;
      std::vector<std::pair<uint64_t, unsigned>> inside, padding;
      for (unsigned k = 0; k != n; ++k) {
        const uint64_t bytes = layout().getTypeStoreSize(s->getElementType(k));
        // The offset is at least 1 and at most the last byte of the field: 1 to 3 for an i32 at 0.
        if (scalar(s->getElementType(k)) && bytes > 1)
          inside.push_back({sl->getElementOffset(k) + 1 + pick(bytes - 1), k});
        // For { i32, ptr } the gap is 4 to 7, recorded with field 1, the field that follows it.
        if (k && scalar(s->getElementType(k - 1)) && storeEnd(k - 1) < sl->getElementOffset(k))
          padding.push_back(
              {storeEnd(k - 1) + pick(sl->getElementOffset(k) - storeEnd(k - 1)), k});
      }
      const bool fromPadding = !padding.empty() && (inside.empty() || chance(80));
      if (!fromPadding && (inside.empty() || !chance(15)))
        return;
      auto [offset, k] = fromPadding ? padding[pick(padding.size())] : inside[pick(inside.size())];
      record.form = fromPadding ? Form::FromPadding : Form::InsideField;
      record.first = k;
      record.last = k + pick(n - k);
      dst = b.CreateGEP(b.getInt8Ty(), target->value, b.getInt64(offset), "bytes");
      if (source)
        src = b.CreateGEP(b.getInt8Ty(), source->value, b.getInt64(offset), "frombytes");
      // Ends exactly at the end of field `last`: from byte 5 of { i32, ptr } through field 1 it is
      // 16 - 5 = 11 bytes.
      length = b.getInt64(storeEnd(record.last) - offset);
      break;
    }
    case 23: { // from field k on, past the end into the next object
      const unsigned k = pick(n);
      const unsigned j = pick(n);
      // With 24-byte objects, a start at 8 and field j ending at 4, the length is 24 - 8 + 4 = 20,
      // so the range ends 4 bytes into the next object. Lengths that are a whole number of objects
      // are dropped.
      const uint64_t bytes = objectBytes - sl->getElementOffset(k) + storeEnd(j);
      if (bytes % objectBytes == 0)
        return;
      record.form = Form::PastTheEnd;
      record.first = k;
      dst = Field(target->value, s, k, "range");
      if (source)
        src = Field(source->value, s, k, "from");
      length = b.getInt64(bytes);
      break;
    }
    case 24: { // a whole object of one structure into another, or one field into another
      StructType* from = llvmStruct(pointeeStruct(source->real));
      if (from != s) {
        record.form = Form::TwoStructures;
        record.source = from;
        dst = target->value;
        src = source->value;
        // The smaller of the two sizes, so that neither object is overrun.
        length = b.getInt64(std::min<uint64_t>(objectBytes, layout().getTypeAllocSize(from)));
        break;
      }
      if (n < 2)
        return;
      const unsigned i = pick(n);
      // Picks a field other than i: for n = 3 and i = 1 the result is 2 or 0. This is why at least
      // two fields are needed.
      const unsigned j = (i + 1 + pick(n - 1)) % n;
      if ((i == 0 && isa<Constant>(target->value)) || (j == 0 && isa<Constant>(source->value)))
        return;
      record.form = Form::OtherField;
      record.first = record.last = i;
      record.sourceField = j;
      dst = b.CreateStructGEP(s, target->value, i, "tofield");
      note(dst, P(pointeeStruct(real)->getFieldType(i)), false);
      src = b.CreateStructGEP(s, source->value, j, "fromfield");
      note(src, P(pointeeStruct(real)->getFieldType(j)), false);
      length = b.getInt64(layout().getTypeStoreSize(s->getElementType(i)));
      break;
    }
    default: { // a length known only at run time: any, or a whole number of objects
      // In nine of ten cases the length is the argument times the object size and starts at the
      // object itself. Otherwise the bare argument is the length, counted from a random field.
      const bool multiple = !chance(10);
      record.form = multiple ? Form::RunTimeMultiple : Form::RunTimeLength;
      record.first = multiple ? 0 : pick(n);
      dst = multiple ? target->value : Field(target->value, s, record.first, "range");
      if (source)
        src = multiple ? source->value : Field(source->value, s, record.first, "from");
      length = multiple ? b.CreateMul(f.getArg(1), b.getInt64(objectBytes), "count")
                        : f.getArg(1);
      break;
    }
    }
    Instruction* call;
    if (!src) {
      // Set only for a memset; a copy keeps the -1 from the start.
      record.byte = chance(70) ? 0 : 0xff;
      call = b.CreateMemSet(dst, b.getInt8(record.byte), length, MaybeAlign());
    } else if (chance(50)) {
      call = b.CreateMemCpy(dst, MaybeAlign(), src, MaybeAlign(), length);
    } else {
      call = b.CreateMemMove(dst, MaybeAlign(), src, MaybeAlign(), length);
    }
    program.irregularMemory[call] = record;
  }

  LLVMContext& ctx;
  std::mt19937_64 rng;
  unsigned size;
  GeneratorShapes shapes;
  std::unique_ptr<DTransTypeManager> tm;
  // Filled during the run and moved out at its end.
  GeneratedProgram program;
  PointerType* ptrTy;
  DTransType* i32;
  DTransType* i64;
  DTransType* i8Ptr;
  std::vector<DTransStructType*> structs;
  std::vector<Callee> functions;
  Function* malloc = nullptr;
  Function* calloc = nullptr;
  Function* wrapper = nullptr;
  std::vector<Live> globals;
  std::vector<Live> live;
  // Covers the whole module, not one function, so a global or constant keeps its first type
  // throughout.
  DenseSet<Value*> noted;
  std::vector<Receiver> receivers;
  // Filled only with the call shapes. The other shapes find it empty, and then no field accesses
  // are recorded.
  DenseMap<Value*, FieldSet> fieldsOf;
  Value* condition = nullptr;
};

} // namespace

// The context must outlive the result, since the module and its types are created in it.
GeneratedProgram GeneratePointerProgram(LLVMContext& ctx, uint64_t seed, unsigned size,
                                        GeneratorShapes shapes) {
  return Generator(ctx, seed, size, shapes).run();
}

} // namespace DTransTest
