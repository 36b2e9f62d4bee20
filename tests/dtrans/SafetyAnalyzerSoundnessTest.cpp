// Soundness of the safety analysis on the generated programs: each program
// gets one abuse of a structure pointer by construction (a cast to an
// unrelated structure, a field address passed to an external function, a
// volatile access, a byte offset known only at run time, a field read as
// another type, an ambiguous merge, a store as a generic pointer, a pass to
// an external function). With the default out-of-bounds rule the abused
// structure must be ruled out for the field-value transform. On programs
// with calls, the field records (value sets, single allocation functions,
// readers and writers) are checked against what the generator emitted.
// Precision is not tested.

#include "DTransCommon.h"
#include "DTransFieldModRefAnalysis.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransTestSupport.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "PointerProgramGenerator.h"

#include <gtest/gtest.h>
#include <llvm/ADT/StringExtras.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

const char* const kAbuses[] = {"cast to an unrelated structure",
                               "field address passed to an external function",
                               "volatile access",
                               "byte offset at run time",
                               "field read as another type",
                               "ambiguous merge",
                               "stored as a generic pointer",
                               "passed to an external function"};

/// `outer` holds `inner` at offset 0, through first fields and first
/// array elements.
bool StartsWith(Type* outer, StructType* inner) {
  while (true) {
    if (auto* a = dyn_cast<ArrayType>(outer)) {
      outer = a->getElementType();
      continue;
    }
    auto* st = dyn_cast<StructType>(outer);
    if (!st || st->isOpaque() || st->getNumElements() == 0)
      return false;
    outer = st->getElementType(0);
    if (outer == inner)
      return true;
  }
}

/// Inserts abuse `kind` of `value`, a pointer to `s`, next to its
/// definition; `other` is another structure of the module.
void Abuse(unsigned kind, Value* value, StructType* s, StructType* other) {
  Function* f = isa<Argument>(value) ? cast<Argument>(value)->getParent()
                                     : cast<Instruction>(value)->getFunction();
  Module& m = *f->getParent();
  LLVMContext& ctx = m.getContext();
  IRBuilder<> entry(&*f->getEntryBlock().getFirstInsertionPt());
  BasicBlock::iterator at;
  if (auto* i = dyn_cast<Instruction>(value))
    at = isa<PHINode>(i) ? i->getParent()->getFirstInsertionPt() : std::next(i->getIterator());
  else
    at = f->getEntryBlock().getFirstInsertionPt();
  IRBuilder<> b(at->getParent(), at);
  Type* ptr = PointerType::get(ctx, 0);
  Type* i64 = Type::getInt64Ty(ctx);
  FunctionCallee sink = m.getOrInsertFunction("abuse_sink", Type::getVoidTy(ctx), ptr);
  auto Keep = [&](Value* v) { b.CreateICmpEQ(v, Constant::getNullValue(v->getType())); };
  switch (kind) {
  case 0:
    Keep(b.CreateStructGEP(other, value, 0));
    break;
  case 1:
    b.CreateCall(sink, {b.CreateStructGEP(s, value, 0)});
    break;
  case 2:
    b.CreateLoad(Type::getInt8Ty(ctx), value, /*isVolatile=*/true);
    break;
  case 3: {
    FunctionCallee rand = m.getOrInsertFunction("abuse_rand", i64);
    Keep(b.CreateGEP(Type::getInt8Ty(ctx), value, {b.CreateCall(rand)}));
    break;
  }
  case 4: {
    Type* field = s->getElementType(0);
    Type* wrong = field->isIntegerTy(16) ? Type::getInt8Ty(ctx) : Type::getInt16Ty(ctx);
    b.CreateLoad(wrong, b.CreateStructGEP(s, value, 0));
    break;
  }
  case 5: {
    Value* slot = entry.CreateAlloca(other);
    Value* c = b.CreateICmpEQ(value, Constant::getNullValue(ptr));
    Keep(b.CreateSelect(c, value, slot));
    break;
  }
  case 6: {
    auto* slot = entry.CreateAlloca(ptr);
    Metadata* ref[] = {ConstantAsMetadata::get(ConstantInt::get(Type::getInt8Ty(ctx), 0)),
                       ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(ctx), 1))};
    slot->setMetadata("zemyx_dtrans_type", MDNode::get(ctx, ref));
    b.CreateStore(value, slot);
    break;
  }
  default:
    b.CreateCall(sink, {value});
  }
}

unsigned Seeds() {
  if (const char* text = std::getenv("ZEMYX_SAFETY_SOUNDNESS_SEEDS"))
    return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
  return 160;
}

TEST(SafetyAnalyzerSoundness, AbusedStructuresAreRuledOut) {
  unsigned abused = 0;
  for (unsigned seed = 1; seed <= Seeds(); ++seed) {
    LLVMContext ctx;
    DTransTest::GeneratedProgram program = DTransTest::GeneratePointerProgram(ctx, seed);
    Module& m = *program.module;
    // Candidates: values whose real type is a pointer to a named structure
    // with a field, in a deterministic order.
    std::vector<std::pair<Value*, StructType*>> candidates;
    for (Function& f : m) {
      for (Argument& a : f.args())
        if (auto it = program.realTypes.find(&a); it != program.realTypes.end())
          if (auto* p = dyn_cast<DTransPointerType>(it->second))
            if (auto* s = dyn_cast<DTransStructType>(p->getPointerElementType()))
              if (s->getNumFields() && s->hasName())
                candidates.push_back({&a, cast<StructType>(s->getLLVMType())});
      for (Instruction& i : instructions(f))
        if (auto it = program.realTypes.find(&i); it != program.realTypes.end())
          if (auto* p = dyn_cast<DTransPointerType>(it->second))
            if (auto* s = dyn_cast<DTransStructType>(p->getPointerElementType()))
              if (s->getNumFields() && s->hasName())
                candidates.push_back({&i, cast<StructType>(s->getLLVMType())});
    }
    if (candidates.empty())
      continue;
    auto [value, s] = candidates[seed * 7919u % candidates.size()];
    // Unrelated: neither structure starts with the other, whose address
    // would then be the same object's.
    StructType* other = nullptr;
    for (StructType* t : m.getIdentifiedStructTypes())
      if (t != s && !t->isOpaque() && t->getNumElements() && !other &&
          !StartsWith(s, t) && !StartsWith(t, s))
        other = t;
    const unsigned kind = seed % 8;
    if (kind == 0 && !other)
      continue;
    if (kind == 5 && !other)
      continue;
    Abuse(kind, value, s, other);
    std::string errors;
    raw_string_ostream stream(errors);
    ASSERT_FALSE(verifyModule(m, &stream)) << "seed " << seed << ": " << errors;

    DTransTest::LibraryInfo tli(m);
    DTransSafetyInfo info;
    info.analyzeModule(
        m, [&](const Function&) -> const TargetLibraryInfo& { return tli.info; }, true, true,
        nullptr, nullptr);
    ASSERT_EQ(info.getStopReason(), DTransSafetyInfo::StopReason::Completed) << "seed " << seed;
    ++abused;
    dtrans::StructInfo* si = info.getStructInfo(s);
    ASSERT_TRUE(si) << "seed " << seed;
    EXPECT_TRUE(info.testSafetyData(si, dtrans::FieldValueTransform))
        << "seed " << seed << ": " << kAbuses[kind] << " of " << s->getName().str()
        << " left it with only " << std::hex << si->getSafetyData();
  }
  EXPECT_GT(abused, Seeds() / 2);
}

} // namespace

namespace {

/// The generator records the fields each of its loads, stores, memsets and
/// copies may touch. Against that record, on programs with calls,
/// wrappers and field stores, without and with memsets, copies and chosen
/// allocation sizes: a value set called complete holds every constant
/// stored into the field, the null value of each field a calloc or a
/// memset of 0 clears and the all-ones value of each integer field a
/// memset of 0xff fills; a single allocation function is the only thing
/// besides null stored there; for structures free of the conditions that
/// make the field mod/ref analysis give up on them, the readers and writers
/// name every function that loads, stores, sets or copies the field; a
/// structure allocated with a size that is not a whole number of it has
/// `AllocSizeMismatch`; and a field set or copied up to its middle leaves
/// its structure ruled out for the field-value transform or its value set
/// incomplete.
TEST(SafetyAnalyzerSoundness, FieldRecordsCoverWhatTheProgramDoes) {
  unsigned constants = 0, singles = 0, accesses = 0, ranges = 0, odd = 0, cleared = 0;
  const dtrans::SafetyData disqualifying =
      DTransModRefAnalyzer::getDisqualifyingConditions(getLangRuleOutOfBoundsOK());
  for (bool memory : {false, true}) {
    DTransTest::GeneratorShapes shapes;
    shapes.calls = true;
    shapes.memory = memory;
    for (unsigned seed = 1; seed <= Seeds(); ++seed) {
      LLVMContext ctx;
      DTransTest::GeneratedProgram program =
          DTransTest::GeneratePointerProgram(ctx, seed, 200, shapes);
      Module& m = *program.module;
      const std::string run = "seed " + std::to_string(seed) + (memory ? " with memory" : "");
      std::string errors;
      raw_string_ostream stream(errors);
      ASSERT_FALSE(verifyModule(m, &stream)) << run << ": " << errors;
      DTransTest::LibraryInfo tli(m);
      DTransSafetyInfo info;
      info.analyzeModule(
          m, [&](const Function&) -> const TargetLibraryInfo& { return tli.info; }, true, true,
          nullptr, nullptr);
      ASSERT_EQ(info.getStopReason(), DTransSafetyInfo::StopReason::Completed) << run;
      auto Info = [&](StructType* s) {
        dtrans::StructInfo* si = info.getStructInfo(s);
        EXPECT_TRUE(si) << run << ": " << s->getName().str();
        return si;
      };
      auto Where = [&](dtrans::StructInfo* si, StructType* s, unsigned index, const Function* f) {
        return run + ": field " + std::to_string(index) + " of " + s->getName().str() + " in " +
               f->getName().str() + " (conditions 0x" + utohexstr(si->getSafetyData()) + ")";
      };
      // An element of an array field is not tracked as the field (the field
      // mod/ref analysis gives up on array fields for that reason), and a
      // nested structure's fields are tracked on their own.
      auto Tracked = [](StructType* s, unsigned index) {
        Type* t = s->getElementType(index);
        return !t->isArrayTy() && !t->isStructTy();
      };

      for (auto& [access, fields] : program.fieldAccesses) {
        Function* f = const_cast<Function*>(access->getFunction());
        const auto* store = dyn_cast<StoreInst>(access);
        for (auto [s, index] : fields) {
          dtrans::StructInfo* si = Info(s);
          if (!si)
            continue;
          const dtrans::FieldInfo& fi = si->getField(index);
          const std::string where = Where(si, s, index, f);
          ++accesses;
          if (!s->getElementType(index)->isArrayTy() && !si->testSafetyData(disqualifying)) {
            if (store)
              EXPECT_TRUE(fi.writers().contains(f)) << where << " is written but not by its writers";
            else
              EXPECT_TRUE(fi.readers().contains(f)) << where << " is read but not by its readers";
          }
          if (!store)
            continue;
          Value* stored = const_cast<Value*>(store->getValueOperand());
          if (auto* c = dyn_cast<Constant>(stored); c && fi.isValueSetComplete()) {
            ++constants;
            EXPECT_TRUE(fi.values().contains(c))
                << where << ": the complete value set lacks a stored constant";
          }
          if (fi.getAllocFuncState() == dtrans::FieldInfo::AFSingle) {
            ++singles;
            const auto* call = dyn_cast<CallBase>(stored);
            EXPECT_TRUE(isa<ConstantPointerNull>(stored) ||
                        (call && call->getCalledFunction() == fi.getSingleAllocFunction()))
                << where << ": single allocation function "
                << fi.getSingleAllocFunction()->getName().str() << " but stored "
                << stored->getName().str();
          }
        }
      }

      for (auto& [call, range] : program.memoryRanges) {
        Function* f = const_cast<Function*>(call->getFunction());
        StructType* s = range.structure;
        dtrans::StructInfo* si = Info(s);
        if (!si)
          continue;
        ++ranges;
        if (range.endsInside && Tracked(s, range.last)) {
          EXPECT_TRUE(info.testSafetyData(si, dtrans::FieldValueTransform) ||
                      !si->getField(range.last).isValueSetComplete())
              << Where(si, s, range.last, f) << ": set or copied up to its middle";
        }
        for (unsigned index = range.first; index <= range.last; ++index) {
          if (!Tracked(s, index))
            continue;
          const dtrans::FieldInfo& fi = si->getField(index);
          const std::string where = Where(si, s, index, f);
          const bool relied = !si->testSafetyData(disqualifying);
          if (relied) {
            EXPECT_TRUE(fi.writers().contains(f))
                << where << " is set or copied but not by its writers";
          }
          if (range.byte < 0) {
            if (relied) {
              EXPECT_TRUE(fi.readers().contains(f)) << where << " is copied but not by its readers";
            }
            continue;
          }
          if (range.endsInside && index == range.last)
            continue;
          Type* t = s->getElementType(index);
          if (range.byte == 0xff && t->isPointerTy()) {
            EXPECT_NE(fi.getAllocFuncState(), dtrans::FieldInfo::AFSingle)
                << where << ": filled with 0xff but a single allocation function";
          }
          if (!fi.isValueSetComplete() || (range.byte == 0xff && !t->isIntegerTy()))
            continue;
          ++cleared;
          Constant* c = range.byte ? Constant::getAllOnesValue(t) : Constant::getNullValue(t);
          EXPECT_TRUE(fi.values().contains(c))
              << where << ": the complete value set lacks the memset's value";
        }
      }

      for (auto& [block, s] : program.oddAllocations) {
        if (dtrans::StructInfo* si = Info(s)) {
          ++odd;
          EXPECT_TRUE(si->testSafetyData(dtrans::AllocSizeMismatch))
              << run << ": " << s->getName().str() << " allocated with a size not a multiple, conditions 0x" << utohexstr(si->getSafetyData());
        }
      }

      // A calloc clears every field of the structure and of those nested in it.
      for (auto& [value, real] : program.realTypes) {
        const auto* call = dyn_cast<CallInst>(value);
        const auto* p = dyn_cast<DTransPointerType>(real);
        if (!call || !p || !call->getCalledFunction() ||
            call->getCalledFunction()->getName() != "calloc")
          continue;
        const auto* top = dyn_cast<DTransStructType>(p->getPointerElementType());
        if (!top)
          continue;
        SmallVector<StructType*, 4> work{cast<StructType>(top->getLLVMType())};
        while (!work.empty()) {
          StructType* s = work.pop_back_val();
          dtrans::StructInfo* si = Info(s);
          if (!si)
            continue;
          for (unsigned index = 0; index != s->getNumElements(); ++index) {
            Type* t = s->getElementType(index);
            if (auto* nested = dyn_cast<StructType>(t))
              work.push_back(nested);
            if (!Tracked(s, index) || !si->getField(index).isValueSetComplete())
              continue;
            ++cleared;
            EXPECT_TRUE(si->getField(index).values().contains(Constant::getNullValue(t)))
                << Where(si, s, index, call->getFunction())
                << ": calloc " << call->getName().str()
                << " clears it but the complete value set lacks null";
          }
        }
      }
    }
  }
  // The checks above must have had something to check.
  EXPECT_GT(accesses, Seeds());
  EXPECT_GT(constants, Seeds() / 4);
  EXPECT_GT(singles, 0u);
  EXPECT_GT(ranges, Seeds() / 4);
  EXPECT_GT(odd, 0u);
  EXPECT_GT(cleared, 0u);
}

} // namespace

namespace {

using Irregular = DTransTest::GeneratedProgram::IrregularMemory;

/// What a memset or copy leaves in a field it reaches: the fill byte over
/// the whole field, a copy of the same field of another object, or bytes
/// the value set cannot know (part of a field, another field's or
/// another structure's data, a length known only at run time).
enum class Write { Filled, SameField, Untracked };

/// The condition each irregular form must leave on the structure written
/// (0: none asked): a memset from inside a field, past the end of the
/// object or of a run-time length fits no run of whole fields; one from
/// the padding ahead of a field is a partial write; a copy at a byte
/// offset is an address computation that matches no field; a copy
/// between two structures or two fields is a bad manipulation.
dtrans::SafetyData ExpectedCondition(const Irregular& r) {
  const bool copy = r.byte < 0;
  switch (r.form) {
  case Irregular::InsideField:
    return copy ? dtrans::UnsafePointerArithmetic : dtrans::BadMemFuncSize;
  case Irregular::FromPadding:
    return copy ? dtrans::UnsafePointerArithmetic : dtrans::MemFuncPartialWrite;
  case Irregular::PastTheEnd:
  case Irregular::RunTimeLength:
    return dtrans::BadMemFuncSize;
  case Irregular::TwoStructures:
  case Irregular::OtherField:
    return dtrans::BadMemFuncManipulation;
  case Irregular::RunTimeMultiple:
    return 0;
  }
  return 0;
}

/// Memsets and copies that are not a run of whole fields of one object,
/// against the generator's record: each leaves the condition its form asks
/// (or the structure unusable); the fields it may write name the function
/// among their writers and the fields a copy may read among their readers
/// (for structures the field mod/ref analysis keeps); a complete value set
/// holds the fill value of every whole field a memset fills, and a field
/// that may get untracked bytes has an incomplete value set and no single
/// allocation function unless its structure is ruled out for the
/// transform that would use them.
TEST(SafetyAnalyzerSoundness, IrregularMemsetsAndCopiesAreRecordedOrRuledOut) {
  const dtrans::SafetyData disqualifying =
      DTransModRefAnalyzer::getDisqualifyingConditions(getLangRuleOutOfBoundsOK());
  unsigned forms[Irregular::RunTimeMultiple + 1] = {};
  unsigned writers = 0, readers = 0, filled = 0, untracked = 0;
  DTransTest::GeneratorShapes shapes;
  shapes.calls = shapes.irregularMemory = true;
  // Most forms rule their structures out, so the few left usable need
  // more programs.
  for (unsigned seed = 1; seed <= 3 * Seeds(); ++seed) {
    LLVMContext ctx;
    DTransTest::GeneratedProgram program = DTransTest::GeneratePointerProgram(ctx, seed, 200, shapes);
    Module& m = *program.module;
    const std::string run = "seed " + std::to_string(seed);
    std::string errors;
    raw_string_ostream stream(errors);
    ASSERT_FALSE(verifyModule(m, &stream)) << run << ": " << errors;
    DTransTest::LibraryInfo tli(m);
    DTransSafetyInfo info;
    info.analyzeModule(
        m, [&](const Function&) -> const TargetLibraryInfo& { return tli.info; }, true, true,
        nullptr, nullptr);
    ASSERT_EQ(info.getStopReason(), DTransSafetyInfo::StopReason::Completed) << run;
    const DataLayout& dl = m.getDataLayout();

    for (auto& [call, r] : program.irregularMemory) {
      Function* f = const_cast<Function*>(call->getFunction());
      dtrans::StructInfo* target = info.getStructInfo(r.target);
      dtrans::StructInfo* source = info.getStructInfo(r.source);
      ASSERT_TRUE(target && source) << run;
      ++forms[r.form];
      const std::string what = run + ": in " + f->getName().str() + " form " +
                               std::to_string(r.form) + " of " + r.target->getName().str() +
                               (r.byte < 0 ? " (copy from " + r.source->getName().str() + ")"
                                           : " (memset)");
      if (dtrans::SafetyData c = ExpectedCondition(r)) {
        EXPECT_TRUE(target->testSafetyData(c | dtrans::UnhandledUse))
            << what << " lacks 0x" << utohexstr(c) << ", has 0x"
            << utohexstr(target->getSafetyData());
        if (r.form == Irregular::TwoStructures) {
          EXPECT_TRUE(source->testSafetyData(c | dtrans::UnhandledUse))
              << what << ": the source lacks 0x" << utohexstr(c) << ", has 0x"
              << utohexstr(source->getSafetyData());
        }
      }

      // The fields reached, and what each gets.
      const auto* length = dyn_cast<ConstantInt>(cast<MemIntrinsic>(call)->getLength());
      const StructLayout* tl = dl.getStructLayout(r.target);
      const bool copy = r.byte < 0;
      const Write whole = copy ? Write::SameField : Write::Filled;
      SmallVector<std::pair<unsigned, Write>, 8> written;
      SmallVector<unsigned, 8> read;
      for (unsigned k = 0, n = r.target->getNumElements(); k != n; ++k) {
        switch (r.form) {
        case Irregular::InsideField:
        case Irregular::FromPadding:
          if (k >= r.first && k <= r.last) {
            written.push_back(
                {k, k == r.first && r.form == Irregular::InsideField ? Write::Untracked : whole});
            read.push_back(k);
          }
          break;
        case Irregular::PastTheEnd:
        case Irregular::RunTimeMultiple:
          written.push_back({k, whole});
          read.push_back(k);
          break;
        case Irregular::RunTimeLength:
          written.push_back({k, Write::Untracked});
          read.push_back(k);
          break;
        case Irregular::TwoStructures:
          if (tl->getElementOffset(k) < length->getZExtValue())
            written.push_back({k, Write::Untracked});
          break;
        case Irregular::OtherField:
          if (k == r.first)
            written.push_back({k, Write::Untracked});
          if (k == r.sourceField)
            read.push_back(k);
          break;
        }
      }
      if (!copy)
        read.clear();
      if (r.form == Irregular::TwoStructures) {
        const StructLayout* sl = dl.getStructLayout(r.source);
        for (unsigned k = 0, n = r.source->getNumElements(); k != n; ++k)
          if (sl->getElementOffset(k) < length->getZExtValue())
            read.push_back(k);
      }

      // Each (structure, field) reached, the fields of nested structures
      // included; array elements are not tracked as their field.
      auto Reach = [&](StructType* s, unsigned index, auto&& check) {
        SmallVector<std::pair<StructType*, unsigned>, 8> work{{s, index}};
        while (!work.empty()) {
          auto [st, k] = work.pop_back_val();
          Type* t = st->getElementType(k);
          if (auto* nested = dyn_cast<StructType>(t)) {
            for (unsigned i = 0; i != nested->getNumElements(); ++i)
              work.push_back({nested, i});
            continue;
          }
          if (t->isArrayTy())
            continue;
          if (dtrans::StructInfo* si = info.getStructInfo(st))
            check(st, si, k, t);
        }
      };
      for (auto [index, kind] : written) {
        Reach(r.target, index, [&](StructType* st, dtrans::StructInfo* si, unsigned k, Type* t) {
          const dtrans::FieldInfo& fi = si->getField(k);
          const std::string where = what + ": field " + std::to_string(k) + " of " +
                                    st->getName().str() + " (conditions 0x" +
                                    utohexstr(si->getSafetyData()) + ")";
          if (!si->testSafetyData(disqualifying)) {
            ++writers;
            EXPECT_TRUE(fi.writers().contains(f)) << where << " is written but not by its writers";
          }
          const bool pointer = t->isPointerTy();
          if (kind == Write::Untracked || (kind == Write::Filled && r.byte && pointer)) {
            ++untracked;
            EXPECT_TRUE(!fi.isValueSetComplete() ||
                        info.testSafetyData(si, dtrans::FieldValueTransform))
                << where << " may get untracked bytes but has a complete value set";
            EXPECT_TRUE(fi.getAllocFuncState() != dtrans::FieldInfo::AFSingle ||
                        info.testSafetyData(si, dtrans::FieldAllocFunctionTransform))
                << where << " may get untracked bytes but has a single allocation function";
          } else if (kind == Write::Filled && fi.isValueSetComplete()) {
            ++filled;
            Constant* c = r.byte ? Constant::getAllOnesValue(t) : Constant::getNullValue(t);
            EXPECT_TRUE(fi.values().contains(c))
                << where << ": the complete value set lacks the memset's value";
          }
        });
      }
      for (unsigned index : read) {
        Reach(r.source, index, [&](StructType* st, dtrans::StructInfo* si, unsigned k, Type*) {
          if (si->testSafetyData(disqualifying))
            return;
          ++readers;
          EXPECT_TRUE(si->getField(k).readers().contains(f))
              << what << ": field " << k << " of " << st->getName().str()
              << " is copied but not by its readers (conditions 0x"
              << utohexstr(si->getSafetyData()) << ")";
        });
      }
    }
  }
  // Each form and each check must have had something to check.
  for (unsigned form = 0; form <= Irregular::RunTimeMultiple; ++form)
    EXPECT_GT(forms[form], 0u) << "form " << form;
  EXPECT_GT(writers, 0u);
  EXPECT_GT(readers, 0u);
  EXPECT_GT(filled, 0u);
  EXPECT_GT(untracked, 0u);
}

} // namespace
