// The pointer-type analyzer: its records and queries, the program's own
// allocators, the analysis of real modules (plain and annotated kernels,
// annotated C programs), and inputs deep enough to break a recursive walk.

#include "AnalysisManagers.h"
#include "DTransTestSupport.h"
#include "DebugTypeAnnotator.h"
#include "PointerProgramGenerator.h"
#include "SmallStack.h"

#include "DTransAllocCollector.h"
#include "DTransFieldModRefAnalysis.h"
#include "DTransFieldModRefResult.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "DTransWholeProgramAnswers.h"
#include "PtrTypeAnalyzer.h"
#include "PtrTypeAnalyzerImpl.h"
#include "PtrTypeAnalyzerPrinter.h"
#include "TypeMetadataReader.h"

#include <llvm/ADT/Statistic.h>
#include <llvm/ADT/StringExtras.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Verifier.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/xxhash.h>

#include "DTransUtils.h"

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>

using namespace llvm;
using namespace llvm::dtransOP;
using DTransTest::LibraryInfo;
using DTransTest::Parse;
using DTransTest::Text;
using VTI = ValueTypeInfo;

namespace {

/// A module with its type manager, reader and analyzer, run once.
struct Analysis {
  explicit Analysis(std::unique_ptr<Module> m, bool annotate = false)
      : module(std::move(m)), tm(module->getContext()), reader(tm), tli(*module),
        analyzer(module->getContext(), tm, reader, module->getDataLayout(),
                 [this](const Function&) -> const TargetLibraryInfo& { return tli.info; }) {
    if (annotate)
      DTransTest::AnnotateFromDebugTypes(*module);
    verdict = reader.initialize(*module);
  }
  void Run() { analyzer.run(*module); }

  Value* Named(const char* function, const char* name) {
    Function* f = module->getFunction(function);
    if (!f) {
      ADD_FAILURE() << "no @" << function;
      return nullptr;
    }
    for (Argument& a : f->args())
      if (a.getName() == name)
        return &a;
    for (Instruction& i : instructions(*f))
      if (i.getName() == name)
        return &i;
    ADD_FAILURE() << "no %" << name << " in @" << function;
    return nullptr;
  }

  std::unique_ptr<Module> module;
  DTransTypeManager tm;
  TypeMetadataReader reader;
  LibraryInfo tli;
  PtrTypeAnalyzer analyzer;
  bool verdict = false;
};

std::string Aliases(const ValueTypeInfo* info, VTI::ValueAnalysisType kind) {
  if (!info)
    return "<no record>";
  std::vector<std::string> texts;
  for (DTransType* t : info->getTypeAliases(kind))
    texts.push_back(Text(t));
  std::sort(texts.begin(), texts.end());
  std::string out;
  for (const std::string& t : texts) {
    if (!out.empty())
      out += ", ";
    out += t;
  }
  return out;
}

TEST(PtrTypeRecords, AliasSetsCountsAndDominantTypes) {
  LLVMContext ctx;
  auto module = Parse(ctx, "%struct.T = type { i32 }\n%struct.S = type { ptr, i32 }\n"
                           "%struct.U = type { i64 }\n%struct.Z = type { i32, ptr }\n");
  Analysis a(std::move(module));
  DTransTypeManager& tm = a.tm;
  DTransTypeBuilder b(tm);
  auto* i8 = b.getIntNTy(8);
  auto* i16 = b.getIntNTy(16);
  auto* i32 = b.getIntNTy(32);
  auto* i64 = b.getIntNTy(64);
  auto* T = b.getStructTy(StructType::getTypeByName(ctx, "struct.T"));
  b.populateDTransStructType(T, {i32});
  auto* S = b.getStructTy(StructType::getTypeByName(ctx, "struct.S"));
  b.populateDTransStructType(S, {b.getPointerToTy(T), i32});
  auto* U = b.getStructTy(StructType::getTypeByName(ctx, "struct.U"));
  b.populateDTransStructType(U, {i64});
  auto* Z = b.getStructTy(StructType::getTypeByName(ctx, "struct.Z"));
  b.populateDTransStructType(Z, {i32, b.getPointerToTy(i8)});
  // S' whose field 0 is a struct by value: T is element zero of it.
  auto* sByValue = tm.getOrCreateLiteralStructType(ctx, {T, i32});
  auto P = [&](DTransType* t) { return b.getPointerToTy(t); };

  {
    VTI info;
    EXPECT_TRUE(info.addTypeAlias(VTI::VAT_Declared, P(S)));
    EXPECT_TRUE(info.canPointTo(P(S), VTI::VAT_Usage));
    EXPECT_TRUE(info.addTypeAlias(VTI::VAT_Usage, P(T)));
    EXPECT_FALSE(info.canPointTo(P(T), VTI::VAT_Declared));
    EXPECT_EQ(info.getNumPtrToAggregateAliases(VTI::VAT_Declared), 1u);
    EXPECT_EQ(info.getNumPtrToAggregateAliases(VTI::VAT_Usage), 2u);
    EXPECT_FALSE(info.addTypeAlias(VTI::VAT_Declared, P(S)));
    EXPECT_FALSE(info.addTypeAlias(VTI::VAT_Usage, P(T)));
    EXPECT_EQ(info.getNumPtrToAggregateAliases(VTI::VAT_Usage), 2u);
    EXPECT_EQ(info.getNumAggregateAliases(VTI::VAT_Usage), 2u);
    EXPECT_FALSE(info.addTypeAlias(VTI::VAT_Usage, i32));
    EXPECT_FALSE(info.addTypeAlias(VTI::VAT_Usage, nullptr));
    EXPECT_TRUE(info.addTypeAlias(VTI::VAT_Usage, P(i32)));
    EXPECT_EQ(info.getNumPtrToAggregateAliases(VTI::VAT_Usage), 2u);
    EXPECT_EQ(info.getNumAggregateAliases(VTI::VAT_Usage), 2u);
    EXPECT_EQ(info.getTypeAliases(VTI::VAT_Usage).size(), 3u);
    // A pointer to a pointer to S is aggregate-based, not a pointer to one.
    EXPECT_TRUE(info.addTypeAlias(VTI::VAT_Usage, P(P(S))));
    EXPECT_EQ(info.getNumPtrToAggregateAliases(VTI::VAT_Usage), 2u);
    EXPECT_EQ(info.getNumAggregateAliases(VTI::VAT_Usage), 3u);
  }

  struct Row {
    const char* name;
    std::vector<DTransType*> usage;
    DTransType* dominant;
  } rows[] = {
      {"{i8*, i64*}", {P(i8), P(i64)}, P(i64)},
      {"{i8*}", {P(i8)}, P(i8)},
      {"{i8*, i32*}", {P(i8), P(i32)}, P(i32)},
      {"{i32*, i16*}", {P(i32), P(i16)}, nullptr},
      {"{}", {}, nullptr},
      {"{S*, T*}", {P(S), P(T)}, nullptr},  // T* is not element zero of S (a T* field)
      {"{S'*, T*}", {P(sByValue), P(T)}, P(sByValue)},
      {"{T*, S'*}", {P(T), P(sByValue)}, P(sByValue)},
      {"{S'*, T*, U*}", {P(sByValue), P(T), P(U)}, nullptr},
      {"{S*, i8*}", {P(S), P(i8)}, P(S)},
      {"{S**, T**}", {P(P(sByValue)), P(P(T))}, P(P(sByValue))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VTI info;
    for (DTransType* t : row.usage)
      info.addTypeAlias(VTI::VAT_Usage, t);
    // A set of several types keeps its answer once found: asked again, it
    // gives the same one, none included.
    for (int round = 0; round != 2; ++round)
      EXPECT_EQ(Text(a.analyzer.getDominantType(info, VTI::VAT_Usage)), Text(row.dominant));
  }
  // Threads asking a record at once, before any answer is kept, agree.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VTI info;
    for (DTransType* t : row.usage)
      info.addTypeAlias(VTI::VAT_Usage, t);
    std::vector<DTransType*> answers(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t != answers.size(); ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round != 100; ++round)
          answers[t] = a.analyzer.getDominantAggregateUsageType(info);
      });
    for (std::thread& t : threads)
      t.join();
    DTransType* expected = a.analyzer.getDominantAggregateUsageType(info);
    for (DTransType* answer : answers)
      EXPECT_EQ(answer, expected);
  }

  // Element zero of S is a T*, so an S* is also read as a T** there.
  EXPECT_TRUE(a.analyzer.isElementZeroAccess(P(S), P(P(T))));
  EXPECT_TRUE(a.analyzer.isPointeeElementZeroAccess(S, P(i8)));
  EXPECT_TRUE(a.analyzer.isPointeeElementZeroAccess(S, P(T)));
  EXPECT_FALSE(a.analyzer.isPointeeElementZeroAccess(U, P(i8)));
  EXPECT_FALSE(a.analyzer.isPointeeElementZeroAccess(Z, P(i8)));
  EXPECT_FALSE(a.analyzer.isElementZeroAccess(S, P(T)));

  // The guard reads the usage half even when the declared half is asked.
  PtrTypeAnalyzerImpl& impl = a.analyzer.getImpl();
  {
    VTI info;
    info.addTypeAlias(VTI::VAT_Declared, P(i32));
    EXPECT_EQ(impl.getDominantAggregateType(info, VTI::VAT_Declared), nullptr);
    info.addTypeAlias(VTI::VAT_Usage, P(S));
    EXPECT_EQ(Text(impl.getDominantAggregateType(info, VTI::VAT_Declared)), Text(P(i32)));
  }

  auto zero = PtrTypeAnalyzer::getElementZeroType(sByValue);
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->first, T);
  EXPECT_EQ(zero->second, i32);
  EXPECT_FALSE(PtrTypeAnalyzer::getElementZeroType(P(S)).has_value());
}

// A set holds one type in place, moves to the heap at the second and
// builds a hash index past eight: across each step it keeps insertion order
// and refuses repeats, in both halves.
TEST(PtrTypeRecords, AliasSetsKeepOrderAndUniquenessAtEverySize) {
  LLVMContext ctx;
  DTransTypeManager tm(ctx);
  DTransTypeBuilder b(tm);
  std::vector<DTransType*> types;
  for (unsigned width = 1; width <= 20; ++width)
    types.push_back(b.getPointerToTy(b.getIntNTy(width)));
  VTI info;
  std::vector<DTransType*> inserted;
  for (size_t n = 0; n != types.size(); ++n) {
    SCOPED_TRACE(n);
    // Declared and usage types alternate, so both halves cross every size.
    const VTI::ValueAnalysisType kind = n % 3 ? VTI::VAT_Usage : VTI::VAT_Declared;
    EXPECT_TRUE(info.addTypeAlias(kind, types[n]));
    inserted.push_back(types[n]);
    for (DTransType* earlier : inserted) {
      EXPECT_FALSE(info.addTypeAlias(VTI::VAT_Usage, earlier));
      EXPECT_TRUE(info.canPointTo(earlier, VTI::VAT_Usage));
    }
    if (n + 1 != types.size()) {
      EXPECT_FALSE(info.canPointTo(types[n + 1], VTI::VAT_Usage));
    }
    const auto& usage = info.getTypeAliases(VTI::VAT_Usage);
    EXPECT_EQ(std::vector<DTransType*>(usage.begin(), usage.end()), inserted);
    EXPECT_EQ(usage.size(), inserted.size());
    EXPECT_EQ(usage.front(), types[0]);
  }
  std::vector<DTransType*> declared;
  for (size_t n = 0; n < types.size(); n += 3)
    declared.push_back(types[n]);
  const auto& half = info.getTypeAliases(VTI::VAT_Declared);
  EXPECT_EQ(std::vector<DTransType*>(half.begin(), half.end()), declared);
  EXPECT_FALSE(info.canPointTo(types[1], VTI::VAT_Declared));
  // A repeated declared type is new to neither half.
  EXPECT_FALSE(info.addTypeAlias(VTI::VAT_Declared, types[0]));
  EXPECT_TRUE(info.addTypeAlias(VTI::VAT_Declared, types[1]));
  EXPECT_EQ(info.getTypeAliases(VTI::VAT_Usage).size(), types.size());
}

// A value typed from its users gets each user's type once, in the order of
// its first users, however many there are; an address computation's users
// type its address the same way, read back whole from the computation's
// own inferred types. Those sets cross the sizes where they leave their
// place, grow and get an index, with a repeat before and after each.
TEST(PtrTypeRecords, InferredTypesKeepOrderAndUniquenessAtEverySize) {
  LLVMContext ctx;
  Analysis a(Parse(ctx, R"(define void @f(i64 %n) {
  %p = inttoptr i64 %n to ptr
  %q = getelementptr ptr, ptr %p, i64 1
  %a = load i8, ptr %q
  %b = load i16, ptr %q
  %c = load i32, ptr %q
  %a2 = load i8, ptr %q
  %d = load i64, ptr %q
  %e = load float, ptr %q
  %f = load double, ptr %q
  %g = load half, ptr %q
  %h = load i128, ptr %q
  %c2 = load i32, ptr %q
  %i = load i1, ptr %q
  %j = load <2 x i32>, ptr %q
  %h2 = load i128, ptr %q
  %k = load i24, ptr %q
  ret void
}
)"));
  a.Run();
  for (const char* name : {"p", "q"}) {
    SCOPED_TRACE(name);
    ValueTypeInfo* info = a.analyzer.getValueTypeInfo(a.Named("f", name));
    ASSERT_TRUE(info);
    std::string usage;
    for (DTransType* t : info->getTypeAliases(VTI::VAT_Usage))
      usage += (usage.empty() ? "" : " ") + Text(t);
    EXPECT_EQ(usage, "i8* i16* i32* i64* float* double* half* i128* i1* <2 x i32>* i24*");
    EXPECT_TRUE(info->getTypeAliases(VTI::VAT_Declared).empty());
    EXPECT_FALSE(info->isUnhandled());
    EXPECT_TRUE(info->isCompletelyAnalyzed());
  }
}

/// A record's sets as text, in their own order, with the counts.
std::string Contents(const VTI& info) {
  std::string out;
  for (VTI::ValueAnalysisType kind : {VTI::VAT_Declared, VTI::VAT_Usage}) {
    out += kind == VTI::VAT_Declared ? "declared:" : " usage:";
    for (DTransType* t : info.getTypeAliases(kind))
      out += " " + Text(t);
    out += " [" + std::to_string(info.getNumPtrToAggregateAliases(kind)) + "/" +
           std::to_string(info.getNumAggregateAliases(kind)) + "] pointees:";
    for (const auto& p : info.getElementPointees(kind)) {
      out += " " + Text(p.first) + "#" + std::to_string(p.second.Kind) + ":" +
             std::to_string(p.second.IndexOrOffset);
      for (const auto& [outer, index] : p.second.Path)
        out += "<" + Text(outer) + ":" + std::to_string(index);
    }
  }
  return out;
}

// A copy into a record that has nothing yet must leave what adding From's
// declared half and then its usage half one by one leaves: the same order,
// counts and kept paths, or decline and change nothing.
TEST(PtrTypeRecords, CopyIntoEmptyMatchesAddingOneByOne) {
  LLVMContext ctx;
  DTransTypeManager tm(ctx);
  DTransTypeBuilder b(tm);
  auto* i32 = b.getIntNTy(32);
  auto* S = tm.getOrCreateLiteralStructType(ctx, {i32, i32});
  auto* T = tm.getOrCreateLiteralStructType(ctx, {i32});
  auto* A = tm.getOrCreateArrayType(b.getIntNTy(8), 4);
  auto P = [&](DTransType* t) { return b.getPointerToTy(t); };
  using PathEntry = VTI::PointeeLoc::PathEntry;
  struct Step {
    VTI::ValueAnalysisType kind;
    DTransType* type;          // a type alias, or
    DTransType* pointee;       // an element pointee (field Index)
    uint64_t index;
    std::vector<PathEntry> path;
  };
  const VTI::ValueAnalysisType D = VTI::VAT_Declared, U = VTI::VAT_Usage;
  std::vector<Step> many;
  for (unsigned width = 1; width <= 12; ++width)
    many.push_back({width <= 3 ? D : U, P(b.getIntNTy(width)), nullptr, 0, {}});
  const struct {
    const char* name;
    std::vector<Step> steps;
  } rows[] = {
      {"declared only", {{D, P(S), nullptr, 0, {}}}},
      {"usage only", {{U, P(T), nullptr, 0, {}}, {U, P(i32), nullptr, 0, {}}}},
      {"declared then usage", {{D, P(S), nullptr, 0, {}}, {D, P(T), nullptr, 0, {}},
                               {U, P(i32), nullptr, 0, {}}}},
      {"usage before declared", {{U, P(T), nullptr, 0, {}}, {D, P(S), nullptr, 0, {}}}},
      {"spilled and indexed halves", many},
      {"usage pointee path before the declared one",
       {{D, P(i32), nullptr, 0, {}}, {U, nullptr, S, 1, {{A, 3}}}, {D, nullptr, S, 1, {}}}},
      {"pointees of both halves",
       {{D, nullptr, S, 0, {{A, 1}}}, {U, nullptr, S, 1, {}}, {U, nullptr, T, 0, {}}}},
      {"nothing", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VTI from;
    for (const Step& step : row.steps) {
      if (step.type)
        from.addTypeAlias(step.kind, step.type);
      else
        from.addElementPointee(step.kind, step.pointee, step.index, step.path);
    }
    VTI oneByOne;
    for (VTI::ValueAnalysisType kind : {D, U}) {
      for (DTransType* t : from.getTypeAliases(kind))
        oneByOne.addTypeAlias(kind, t);
      for (const auto& p : from.getElementPointees(kind))
        oneByOne.addElementPointeeImpl(kind, p.first, p.second);
    }
    VTI copy;
    ASSERT_TRUE(copy.hasNoTypesOrPointees());
    if (copy.copyIntoEmpty(from))
      EXPECT_EQ(Contents(copy), Contents(oneByOne));
    else
      EXPECT_TRUE(copy.hasNoTypesOrPointees());
    // Declining is for the one order a copy cannot keep.
    EXPECT_EQ(copy.hasNoTypesOrPointees(),
              StringRef(row.name) == "usage before declared" || row.steps.empty());
  }
  // A record that has something, spilled or in place, declines and keeps it.
  VTI from;
  from.addTypeAlias(D, P(S));
  from.addElementPointee(U, T, 0, {});
  for (std::vector<DTransType*> held : {std::vector<DTransType*>{P(A)},
                                        std::vector<DTransType*>{P(A), P(i32), P(T)}}) {
    VTI target;
    for (DTransType* t : held)
      target.addTypeAlias(U, t);
    const std::string before = Contents(target);
    EXPECT_FALSE(target.copyIntoEmpty(from));
    EXPECT_EQ(Contents(target), before);
  }
  VTI withPointee;
  withPointee.addElementPointee(D, S, 1, {});
  const std::string before = Contents(withPointee);
  EXPECT_FALSE(withPointee.copyIntoEmpty(from));
  EXPECT_EQ(Contents(withPointee), before);
}

// Records of one arena share their sets: records grown along one line of
// types, branching from it at every length, and copies that grow further
// must each hold exactly what was added to them, in order, and a copy's
// additions must never reach the record it was copied from.
TEST(PtrTypeRecords, RecordsSharingSetsKeepTheirOwnContents) {
  LLVMContext ctx;
  DTransTypeManager tm(ctx);
  DTransTypeBuilder b(tm);
  auto* i32 = b.getIntNTy(32);
  auto* S = tm.getOrCreateLiteralStructType(ctx, {i32, i32});
  auto* A = tm.getOrCreateArrayType(b.getIntNTy(8), 4);
  std::vector<DTransType*> pool;
  for (unsigned width = 1; width <= 14; ++width)
    pool.push_back(b.getPointerToTy(b.getIntNTy(width)));
  pool.push_back(b.getPointerToTy(S));
  pool.push_back(S);
  pool.push_back(b.getPointerToTy(A));
  const VTI::ValueAnalysisType D = VTI::VAT_Declared, U = VTI::VAT_Usage;

  struct Model {
    std::vector<DTransType*> halves[2];
    std::vector<std::pair<DTransType*, uint64_t>> pointees[2];
    void add(VTI::ValueAnalysisType kind, DTransType* t) {
      for (VTI::ValueAnalysisType k : {kind, U}) {
        if (std::find(halves[k].begin(), halves[k].end(), t) == halves[k].end())
          halves[k].push_back(t);
        if (kind == U)
          break;
      }
    }
    void addPointee(VTI::ValueAnalysisType kind, DTransType* t, uint64_t index) {
      for (VTI::ValueAnalysisType k : {kind, U}) {
        if (std::find(pointees[k].begin(), pointees[k].end(), std::make_pair(t, index)) ==
            pointees[k].end())
          pointees[k].push_back({t, index});
        if (kind == U)
          break;
      }
    }
  };
  RecordArena arena;
  std::vector<std::unique_ptr<VTI>> records;
  std::vector<Model> models;
  auto Check = [&](size_t r) {
    SCOPED_TRACE("record " + std::to_string(r));
    for (VTI::ValueAnalysisType kind : {D, U}) {
      const auto& set = records[r]->getTypeAliases(kind);
      const auto& want = models[r].halves[kind];
      EXPECT_EQ(std::vector<DTransType*>(set.begin(), set.end()), want);
      unsigned aggregates = 0, toAggregates = 0;
      for (DTransType* t : want) {
        aggregates += t->isAggregateBased();
        auto* ptr = dyn_cast<DTransPointerType>(t);
        toAggregates += ptr && (ptr->getPointerElementType()->isStructTy() ||
                                ptr->getPointerElementType()->isArrayTy());
      }
      EXPECT_EQ(records[r]->getNumAggregateAliases(kind), aggregates);
      EXPECT_EQ(records[r]->getNumPtrToAggregateAliases(kind), toAggregates);
      for (DTransType* t : pool)
        EXPECT_EQ(records[r]->canPointTo(t, kind),
                  std::find(want.begin(), want.end(), t) != want.end());
      auto wantPointees = models[r].pointees[kind];
      std::sort(wantPointees.begin(), wantPointees.end());
      std::vector<std::pair<DTransType*, uint64_t>> got;
      for (const auto& p : records[r]->getElementPointees(kind))
        got.push_back({p.first, p.second.IndexOrOffset});
      EXPECT_EQ(got, wantPointees);
    }
  };
  auto Add = [&](size_t r, VTI::ValueAnalysisType kind, DTransType* t) {
    const bool isNew = std::find(models[r].halves[kind].begin(), models[r].halves[kind].end(),
                                 t) == models[r].halves[kind].end();
    EXPECT_EQ(records[r]->addTypeAlias(kind, t), isNew);
    models[r].add(kind, t);
  };
  auto Make = [&]() {
    records.push_back(std::make_unique<VTI>(&arena));
    models.emplace_back();
    return records.size() - 1;
  };
  // One line of all the types, and a branch from every prefix of it with
  // a type from the far end; the line grows again after each branch.
  const size_t line = Make();
  const size_t grower = Make();
  for (size_t n = 0; n != pool.size(); ++n) {
    const size_t branch = Make();
    for (size_t i = 0; i != n; ++i)
      Add(branch, i % 3 ? U : D, pool[i]);
    Add(line, n % 3 ? U : D, pool[n]);
    Add(branch, U, pool[pool.size() - 1 - n % 2]);
    records[branch]->addElementPointee(U, S, n % 4);
    models[branch].addPointee(U, S, n % 4);
    records[line]->addElementPointee(D, S, n % 3);
    models[line].addPointee(D, S, n % 3);
    // A record whose pointees outgrow the sizes that are shared, copied at
    // every size; the copy grows on its own.
    Add(grower, U, pool[n]);
    records[grower]->addElementPointee(n % 2 ? U : D, S, n);
    models[grower].addPointee(n % 2 ? U : D, S, n);
    const size_t growerCopy = Make();
    ASSERT_TRUE(records[growerCopy]->copyIntoEmpty(*records[grower]));
    models[growerCopy] = models[grower];
    Check(growerCopy);
    records[growerCopy]->addElementPointee(U, S, 100 + n);
    models[growerCopy].addPointee(U, S, 100 + n);
    records[growerCopy]->addElementPointee(D, A, n);
    models[growerCopy].addPointee(D, A, n);
    // A copy of the branch grows on its own.
    const size_t copy = Make();
    if (records[copy]->copyIntoEmpty(*records[branch]))
      models[copy] = models[branch];
    else
      for (VTI::ValueAnalysisType kind : {D, U})
        for (DTransType* t : models[branch].halves[kind])
          Add(copy, kind, t);
    Check(copy);
    Add(copy, U, pool[(n + 5) % pool.size()]);
    Add(copy, D, pool[(n + 9) % pool.size()]);
    records[copy]->addElementPointee(U, A, n);
    models[copy].addPointee(U, A, n);
  }
  for (size_t r = 0; r != records.size(); ++r)
    Check(r);
}

TEST(PtrTypeRecords, ElementPointeesAndElementZeroTable) {
  LLVMContext ctx;
  Analysis a(Parse(ctx, "%struct.S = type { i32, i32 }\n"
                        "define void @f(ptr %p) {\n  %x = load i32, ptr %p\n  %y = load i32, ptr %p\n"
                        "  ret void\n}\n"));
  DTransTypeBuilder b(a.tm);
  auto* S = b.getStructTy(StructType::getTypeByName(ctx, "struct.S"));
  auto* A = a.tm.getOrCreateArrayType(b.getIntNTy(8), 4);
  VTI info;
  EXPECT_TRUE(info.addElementPointeeByOffset(VTI::VAT_Usage, S, 2));
  EXPECT_TRUE(info.addElementPointee(VTI::VAT_Declared, S, 1, {{A, 3}}));
  EXPECT_FALSE(info.addElementPointee(VTI::VAT_Declared, S, 1));  // the path is no key
  EXPECT_TRUE(info.addElementPointee(VTI::VAT_Usage, S, 0));
  EXPECT_TRUE(info.addElementPointeeUnknownOffset(VTI::VAT_Usage, S, {}));
  std::vector<std::pair<uint32_t, uint64_t>> order;
  for (const auto& p : info.getElementPointees(VTI::VAT_Usage))
    order.push_back({p.second.Kind, p.second.IndexOrOffset});
  // Fields first, by index; the first path recorded for a key stays.
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], std::make_pair(0u, uint64_t(0)));
  EXPECT_EQ(order[1], std::make_pair(0u, uint64_t(1)));
  EXPECT_EQ(info.getElementPointees(VTI::VAT_Declared).size(), 1u);
  EXPECT_EQ(info.getElementPointees(VTI::VAT_Declared).begin()->second.Path.size(), 1u);

  auto* x = cast<Instruction>(a.Named("f", "x"));
  auto* y = cast<Instruction>(a.Named("f", "y"));
  PtrTypeAnalyzerImpl& impl = a.analyzer.getImpl();
  impl.addElementZeroPointer(x, S, 1);
  impl.addElementZeroPointer(x, S, 1);
  impl.addElementZeroPointer(y, S, 1);
  impl.addElementZeroPointer(y, A, 1);
  impl.addElementZeroPointer(y, S, 1);
  EXPECT_EQ(impl.ElementZeroAccesses.at(x).Aggregate, S);
  EXPECT_EQ(impl.ElementZeroAccesses.at(y).Aggregate, nullptr);
  EXPECT_EQ(impl.ElementZeroAccesses.at(y).Depth, 0u);
}

TEST(PtrTypeRecords, NullConstantGetsARecordPerUse) {
  LLVMContext ctx;
  Analysis a(Parse(ctx, R"(%struct.A = type { i32 }
%struct.B = type { i64 }
define void @f(ptr "zemyx_dtrans_func_index"="1" %pa, ptr "zemyx_dtrans_func_index"="2" %pb) !zemyx.dtrans.func.type !3 {
  store ptr null, ptr %pa
  store ptr null, ptr %pb
  ret void
}
!zemyx.dtrans.types = !{!0, !1}
!0 = !{!"S", %struct.A zeroinitializer, i32 1, !4}
!1 = !{!"S", %struct.B zeroinitializer, i32 1, !5}
!4 = !{i32 0, i32 0}
!5 = !{i64 0, i32 0}
!3 = distinct !{!6, !7}
!6 = !{%struct.A zeroinitializer, i32 2}
!7 = !{%struct.B zeroinitializer, i32 2}
)"));
  a.Run();
  Function* f = a.module->getFunction("f");
  auto it = f->getEntryBlock().begin();
  Instruction* first = &*it++;
  Instruction* second = &*it;
  ValueTypeInfo* one = a.analyzer.getValueTypeInfo(first, 0);
  ValueTypeInfo* two = a.analyzer.getValueTypeInfo(second, 0);
  ASSERT_TRUE(one && two);
  EXPECT_NE(one, two);
  EXPECT_EQ(Aliases(one, VTI::VAT_Usage), "%struct.A*");
  EXPECT_EQ(Aliases(two, VTI::VAT_Usage), "%struct.B*");
  EXPECT_EQ(a.analyzer.getValueTypeInfo(first->getOperand(0)), nullptr);
}

// An atomic on an integer types its address as a pointer to that integer;
// one on a pointer leaves the address and the result unhandled.
TEST(PtrTypeRecords, AtomicsTypeTheirAddress) {
  LLVMContext ctx;
  Analysis a(Parse(ctx, R"(define ptr @f(ptr %p, ptr %q, ptr %r) {
  %x = cmpxchg ptr %p, i32 0, i32 1 seq_cst seq_cst
  %y = atomicrmw add ptr %q, i64 1 seq_cst
  %z = atomicrmw xchg ptr %r, ptr null seq_cst
  ret ptr %z
}
)"));
  a.Run();
  auto* x = cast<Instruction>(a.Named("f", "x"));
  auto* y = cast<Instruction>(a.Named("f", "y"));
  auto* z = cast<Instruction>(a.Named("f", "z"));
  EXPECT_EQ(Aliases(a.analyzer.getValueTypeInfo(x, 0), VTI::VAT_Usage), "i32*");
  EXPECT_EQ(Aliases(a.analyzer.getValueTypeInfo(y, 0), VTI::VAT_Usage), "i64*");
  ValueTypeInfo* address = a.analyzer.getValueTypeInfo(z, 0);
  ValueTypeInfo* result = a.analyzer.getValueTypeInfo(z);
  ASSERT_TRUE(address && result);
  EXPECT_TRUE(address->isUnhandled());
  EXPECT_TRUE(result->isUnhandled());
}

// A "dtrans-type" annotation adds the type it names, wrapped in its count
// of pointers, to the usage half of the annotated value; a value without
// one gets nothing from it.
TEST(PtrTypeRecords, AnnotationTypesTheAnnotatedValue) {
  LLVMContext ctx;
  Analysis a(Parse(ctx, R"(%struct.A = type { i32 }
define void @f(ptr %p) {
  %annotated = load ptr, ptr %p, !dtrans-type !0
  %plain = load ptr, ptr %p
  ret void
}
!0 = !{%struct.A zeroinitializer, i32 2}
)"));
  a.Run();
  EXPECT_EQ(Aliases(a.analyzer.getValueTypeInfo(a.Named("f", "annotated")), VTI::VAT_Usage),
            "%struct.A**");
  EXPECT_EQ(Aliases(a.analyzer.getValueTypeInfo(a.Named("f", "plain")), VTI::VAT_Usage), "");
}

// The table of records places the values of one page of addresses in one
// group of slots: values packed tighter than a slot per line, pages whose
// groups collide and groups that run past the end of the table must all
// still be found, through every growth, and absent ones not. The table
// only compares and hashes the addresses, so addresses in one buffer stand
// for values laid out that way. A table started on a caller's slots (the
// analysis' one block) grows off them and leaves them to the caller.
TEST(PtrTypeRecords, RecordTableFindsPackedAndScatteredValues) {
  constexpr size_t Page = 4096;
  struct Layout {
    const char* name;
    size_t count;
    size_t step;
    size_t offset;
  };
  const Layout layouts[] = {
      {"16 bytes apart (256 a page, 4 groups' worth)", 20000, 16, 0},
      {"48 bytes apart", 20000, 48, 0},
      {"one a line", 8000, 64, 0},
      {"one a page, all on its first line", 3000, Page, 0},
      {"one a page, all on its last line", 3000, Page, Page - 64},
  };
  std::vector<char> buffer(21 * 1024 * 1024);
  const uintptr_t base = (reinterpret_cast<uintptr_t>(buffer.data()) + Page - 1) & ~(Page - 1);
  struct Case {
    const Layout* layout;
    size_t given; // 0: the table's own slots from the start
  };
  std::vector<Case> cases;
  for (const Layout& layout : layouts)
    for (const size_t given : {size_t(0), size_t(100), layout.count})
      cases.push_back({&layout, given});
  for (const Case& c : cases) {
    const Layout& layout = *c.layout;
    const size_t given = c.given;
    SCOPED_TRACE(layout.name);
    SCOPED_TRACE(given ? "on given slots for " + std::to_string(given) : "on its own slots");
    auto address = [&](size_t i) {
      return reinterpret_cast<const Value*>(base + layout.offset + i * layout.step);
    };
    ASSERT_LE(layout.offset + layout.count * layout.step, buffer.size() - Page);
    std::vector<std::unique_ptr<ValueTypeInfo>> records;
    // Given slots come with stray entries in every eighth slot, never
    // added, which the table must clear.
    ValueTypeInfo stray;
    std::vector<PtrTypeAnalyzerImpl::RecordTable::Entry> slots(
        given ? PtrTypeAnalyzerImpl::RecordTable::slotsFor(given) : 0);
    for (size_t i = 0; i < slots.size(); i += 8)
      slots[i] = {reinterpret_cast<const Value*>(reinterpret_cast<uintptr_t>(address(i)) + 8),
                  &stray};
    PtrTypeAnalyzerImpl::RecordTable table;
    if (given)
      table.useStorage(slots.data(), given);
    for (size_t i = 0; i != layout.count; ++i) {
      records.push_back(std::make_unique<ValueTypeInfo>());
      ValueTypeInfo*& slot = table.findOrInsert(address(i));
      ASSERT_EQ(slot, nullptr) << "value " << i << " found before it was added";
      slot = records.back().get();
    }
    EXPECT_EQ(table.size(), layout.count);
    size_t wrong = 0;
    for (size_t i = 0; i != layout.count; ++i) {
      wrong += table.lookup(address(i)) != records[i].get();
      wrong += table.findOrInsert(address(i)) != records[i].get();
      // Between two added values: never added.
      wrong += table.lookup(reinterpret_cast<const Value*>(
                   reinterpret_cast<uintptr_t>(address(i)) + 8)) != nullptr;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(table.size(), layout.count);
    size_t visited = 0, seen = 0;
    table.forEach([&](const Value* v, ValueTypeInfo* info) {
      const size_t i = (reinterpret_cast<uintptr_t>(v) - reinterpret_cast<uintptr_t>(address(0))) /
                       layout.step;
      visited += i < layout.count && address(i) == v && records[i].get() == info;
      ++seen;
    });
    EXPECT_EQ(visited, layout.count);
    EXPECT_EQ(seen, layout.count);
  }
}

// The program's own allocators and frees, one function per row.
// The allocation and free kinds of a call are worked out once per callee
// only for calls that cannot differ from one another: call-site attributes
// (allockind makes @get and @put an allocator and a free), an invoke or a
// call of another type get their own answer, whichever call comes first;
// so do the calls of a variadic allocator, whose argument counts differ.
TEST(PtrTypeRecords, AllocationKindsPerCallSite) {
  for (bool plainFirst : {true, false}) {
    SCOPED_TRACE(plainFirst ? "plain calls first" : "attributed calls first");
    LLVMContext ctx;
    const std::string plain = "  %g1 = call ptr @get(i64 8)\n  call void @put(ptr %g1)\n"
                              "  %m1 = call ptr @malloc(i64 8)\n  call void @free(ptr %m1)\n"
                              "  %v1 = call ptr (...) @vget(i64 8)\n";
    const std::string odd = "  %g2 = call ptr @get(i64 8) #0\n  call void @put(ptr allocptr %g2) #1\n"
                            "  %m3 = call ptr @malloc(i64 8, i64 4)\n"
                            "  %v2 = call ptr (...) @vget(i64 8, i64 4)\n";
    Analysis a(Parse(ctx, "declare ptr @malloc(i64)\ndeclare void @free(ptr)\n"
                          "declare ptr @get(i64)\ndeclare void @put(ptr)\n"
                          "declare ptr @vget(...) #0\n"
                          "declare i32 @__gxx_personality_v0(...)\n"
                          "define void @f() personality ptr @__gxx_personality_v0 {\n" +
                              (plainFirst ? plain + odd : odd + plain) +
                              "  %m4 = invoke ptr @malloc(i64 8) to label %ok unwind label %bad\n"
                              "ok:\n  call void @free(ptr %m4)\n  ret void\n"
                              "bad:\n  %lp = landingpad { ptr, i32 } cleanup\n  ret void\n}\n"
                              "attributes #0 = { allockind(\"alloc,uninitialized\") }\n"
                              "attributes #1 = { allockind(\"free\") }\n"));
    a.Run();
    auto Call = [&](const char* name) { return cast<CallBase>(a.Named("f", name)); };
    auto FreeOf = [&](const char* name) { return cast<CallBase>(*Call(name)->user_begin()); };
    EXPECT_EQ(a.analyzer.getAllocationCallKind(Call("g1")), dtrans::NotAllocation);
    EXPECT_EQ(a.analyzer.getFreeCallKind(FreeOf("g1")), dtrans::NotFree);
    EXPECT_EQ(a.analyzer.getAllocationCallKind(Call("g2")), dtrans::Malloc);
    EXPECT_EQ(a.analyzer.getFreeCallKind(FreeOf("g2")), dtrans::Free);
    EXPECT_EQ(a.analyzer.getAllocationCallKind(Call("m1")), dtrans::Malloc);
    EXPECT_EQ(a.analyzer.getFreeCallKind(FreeOf("m1")), dtrans::Free);
    EXPECT_EQ(a.analyzer.getAllocationCallKind(Call("m3")), dtrans::NewLike);
    EXPECT_EQ(a.analyzer.getAllocationCallKind(Call("m4")), dtrans::Malloc);
    EXPECT_EQ(a.analyzer.getAllocationCallKind(Call("v1")), dtrans::Malloc);
    EXPECT_EQ(a.analyzer.getAllocationCallKind(Call("v2")), dtrans::NewLike);
  }
}

TEST(DTransAllocCollector, RecordsWrappersByStatus) {
  LLVMContext ctx;
  Analysis a(Parse(ctx, R"(%struct.M = type { i32 }
declare ptr @malloc(i64)
declare void @free(ptr)
define ptr @size(i64 %n) !zemyx.dtrans.func.type !10 { %p = call ptr @malloc(i64 %n)
  ret ptr %p }
define ptr @plus(i64 %n) !zemyx.dtrans.func.type !10 { %s = add i64 %n, 16
  %p = call ptr @malloc(i64 %s)
  ret ptr %p }
define ptr @select(i64 %n) !zemyx.dtrans.func.type !10 { %z = icmp eq i64 %n, 0
  %s = select i1 %z, i64 1, i64 %n
  %p = call ptr @malloc(i64 %s)
  ret ptr %p }
define ptr @extended(i32 %n) !zemyx.dtrans.func.type !10 { %s = zext i32 %n to i64
  %p = call ptr @malloc(i64 %s)
  ret ptr %p }
define ptr @twice(i64 %n) !zemyx.dtrans.func.type !10 { %s = mul i64 %n, 2
  %p = call ptr @malloc(i64 %s)
  ret ptr %p }
@flag = global i1 false
define ptr @maybe_null(i64 %n) !zemyx.dtrans.func.type !10 { %p = call ptr @malloc(i64 %n)
  %c = load i1, ptr @flag
  %r = select i1 %c, ptr %p, ptr null
  ret ptr %r }
define ptr @loaded(i64 %n, ptr %q) !zemyx.dtrans.func.type !10 { %p = call ptr @malloc(i64 %n)
  %r = load ptr, ptr %q
  ret ptr %r }
define ptr @this_size(ptr "zemyx_dtrans_func_index"="2" %this, i64 %n) !zemyx.dtrans.func.type !12 { %p = call ptr @malloc(i64 %n)
  ret ptr %p }
define ptr @this_used(ptr "zemyx_dtrans_func_index"="2" %this, i64 %n) !zemyx.dtrans.func.type !12 { store i32 0, ptr %this
  %p = call ptr @malloc(i64 %n)
  ret ptr %p }
define void @release(ptr %p) !zemyx.dtrans.func.type !11 { call void @free(ptr %p)
  ret void }
define ptr @release_returns(ptr %p) !zemyx.dtrans.func.type !13 { call void @free(ptr %p)
  ret ptr %p }
define void @release_header(ptr %p) !zemyx.dtrans.func.type !11 { %h = getelementptr ptr, ptr %p, i64 -1
  %b = load ptr, ptr %h
  call void @free(ptr %b)
  ret void }
define void @release_positive(ptr %p) !zemyx.dtrans.func.type !11 { %h = getelementptr ptr, ptr %p, i64 1
  %b = load ptr, ptr %h
  call void @free(ptr %b)
  ret void }
define void @release_twice_loaded(ptr %p) !zemyx.dtrans.func.type !11 { %h = getelementptr ptr, ptr %p, i64 -1
  %b = load ptr, ptr %h
  %c = load ptr, ptr %b
  call void @free(ptr %c)
  ret void }
define ptr @outer(i64 %n) !zemyx.dtrans.func.type !10 { %p = call ptr @size(i64 %n)
  ret ptr %p }
define void @use_all(i64 %n, ptr %m) {
  %a = call ptr @size(i64 %n)
  %b = call ptr @plus(i64 %n)
  %c = call ptr @select(i64 %n)
  %d = call ptr @extended(i32 7)
  %e = call ptr @twice(i64 %n)
  %f = call ptr @maybe_null(i64 %n)
  %g = call ptr @loaded(i64 %n, ptr null)
  %h = call ptr @this_size(ptr %m, i64 %n)
  %i = call ptr @this_used(ptr %m, i64 %n)
  call void @release(ptr %a)
  %j = call ptr @release_returns(ptr %a)
  call void @release_header(ptr %a)
  call void @release_positive(ptr %a)
  call void @release_twice_loaded(ptr %a)
  %k = call ptr @outer(i64 %n)
  ret void
}
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.M zeroinitializer, i32 1, !1}
!1 = !{i32 0, i32 0}
!2 = !{i8 0, i32 1}
!3 = !{%struct.M zeroinitializer, i32 1}
!10 = distinct !{!2}
!11 = distinct !{!2}
!12 = distinct !{!2, !3}
!13 = distinct !{!2}
)"));
  DTransAllocCollector collector(a.reader, [&a](const Function&) -> const TargetLibraryInfo& {
    return a.tli.info;
  });
  collector.populateAllocDeallocTable(*a.module);
  using S = DTransAllocCollector;
  struct Row {
    const char* function;
    S::AllocStatus status;
  } rows[] = {
      {"size", S::MallocLike},       {"plus", S::MallocLike},
      {"select", S::MallocLike},     {"extended", S::MallocLike},
      {"twice", S::NotUserAlloc},    {"maybe_null", S::MallocLike},
      {"loaded", S::NotUserAlloc},   {"this_size", S::MallocThisSize},
      {"this_used", S::NotUserAlloc}, {"release", S::FreeLike},
      {"release_returns", S::NotUserAlloc}, {"release_header", S::FreeLike},
      {"release_positive", S::NotUserAlloc}, {"release_twice_loaded", S::NotUserAlloc},
      // Only callers of the library allocator are looked at.
      {"outer", S::NotUserAlloc},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    EXPECT_EQ(collector.getAllocStatus(a.module->getFunction(row.function)), row.status);
  }
  auto* callOfSize = cast<CallBase>(a.Named("use_all", "a"));
  EXPECT_EQ(collector.getAllocFnKind(callOfSize, a.tli.info), dtrans::UserAlloc);
  EXPECT_EQ(collector.getAllocFnKind(cast<CallBase>(a.Named("use_all", "h")), a.tli.info),
            dtrans::UserAllocThisSize);
  EXPECT_EQ(collector.getFreeFnKind(cast<CallBase>(a.Named("use_all", "j")), a.tli.info),
            dtrans::NotFree);
}

// The memory-manager allocator stores the manager ahead of the block; its
// allocation call goes to a recorded (structure pointer, size) allocator.
TEST(DTransAllocCollector, MemoryManagerAllocatorsComeAfterTheWrappers) {
  const char* shape = R"(%struct.M = type { i32 }
declare ptr @malloc(i64)
define ptr @mm_alloc(ptr "zemyx_dtrans_func_index"="2" %this, i64 %n) !zemyx.dtrans.func.type !12 {
  %p = call ptr @malloc(i64 %n)
  ret ptr %p }
define ptr @with_manager(i64 %n, ptr "zemyx_dtrans_func_index"="2" %m) !zemyx.dtrans.func.type !14 {
  %s = add i64 8, %n
  %b = call ptr @mm_alloc(ptr %m, i64 %s)
  EXTRA
  store ptr %m, ptr %b
  %r = getelementptr i8, ptr %b, i64 8
  BLOCKS
  ret ptr %r }
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.M zeroinitializer, i32 1, !1}
!1 = !{i32 0, i32 0}
!2 = !{i8 0, i32 1}
!3 = !{%struct.M zeroinitializer, i32 1}
!12 = distinct !{!2, !3}
!14 = distinct !{!2, !3}
)";
  struct Row {
    const char* name;
    const char* extra;
    const char* blocks;
    DTransAllocCollector::AllocStatus status;
  } rows[] = {
      {"plain", "", "", DTransAllocCollector::MallocWithStoredMMPtr},
      {"extra call", "%x = call ptr @malloc(i64 4)", "", DTransAllocCollector::NotUserAlloc},
      {"six blocks", "",
       "br label %b1\nb1:\n br label %b2\nb2:\n br label %b3\nb3:\n br label %b4\nb4:\n br label "
       "%b5\nb5:\n",
       DTransAllocCollector::NotUserAlloc},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string ir = shape;
    ir.replace(ir.find("EXTRA"), 5, row.extra);
    ir.replace(ir.find("BLOCKS"), 6, row.blocks);
    LLVMContext ctx;
    Analysis a(Parse(ctx, ir));
    DTransAllocCollector collector(a.reader, [&a](const Function&) -> const TargetLibraryInfo& {
      return a.tli.info;
    });
    collector.populateAllocDeallocTable(*a.module);
    EXPECT_EQ(collector.getAllocStatus(a.module->getFunction("mm_alloc")),
              DTransAllocCollector::MallocThisSize);
    EXPECT_EQ(collector.getAllocStatus(a.module->getFunction("with_manager")), row.status);
  }
}

} // namespace

namespace {

/// Promotes the -O0 fixtures' locals to values, so that pointers flow
/// through phis and calls instead of untyped stack slots.
void PromoteLocals(Module& module) {
  PassBuilder builder;
  ZemyxTest::AnalysisManagers managers(builder);
  ModulePassManager MPM;
  cantFail(builder.parsePassPipeline(MPM, "function(mem2reg)"));
  MPM.run(module, managers.MAM);
}

/// Every value the walk hands to analyzeValue ends complete.
void ExpectWalkCompleted(Analysis& a) {
  for (Function& f : *a.module) {
    if (f.isDeclaration())
      continue;
    for (Argument& arg : f.args())
      if (dtrans::hasPointerType(arg.getType())) {
        ValueTypeInfo* info = a.analyzer.getValueTypeInfo(&arg);
        ASSERT_TRUE(info) << f.getName().str() << " argument " << arg.getArgNo();
        EXPECT_TRUE(info->isCompletelyAnalyzed()) << f.getName().str();
      }
    for (Instruction& i : instructions(f)) {
      const bool analysed =
          isa<CallBase>(i) || isa<AllocaInst>(i) || isa<LoadInst>(i) ||
          isa<GetElementPtrInst>(i) || isa<AtomicCmpXchgInst>(i) || isa<AtomicRMWInst>(i) ||
          isa<PtrToIntInst>(i) || isa<BitCastInst>(i) || isa<PHINode>(i) || isa<SelectInst>(i) ||
          isa<ExtractValueInst>(i) || isa<InsertValueInst>(i) || isa<FreezeInst>(i) ||
          isa<IntToPtrInst>(i);
      if (!analysed)
        continue;
      ValueTypeInfo* info = a.analyzer.getValueTypeInfo(&i);
      ASSERT_TRUE(info) << f.getName().str() << ": " << i.getOpcodeName();
      EXPECT_TRUE(info->isCompletelyAnalyzed()) << f.getName().str() << ": " << i.getOpcodeName();
    }
  }
}

bool HasBuffer(const Module& module) {
  for (const Function& f : module)
    for (const Argument& arg : f.args())
      if (auto* p = dyn_cast<PointerType>(arg.getType()); p && p->getAddressSpace())
        return true;
  return false;
}

// Every kernel fixture, plain: the walk ends, kernels with a buffer raise
// the address-space flag, and every value the walk analysed is complete.
TEST(PtrTypeAnalyzerModules, KernelFixturesEndWithTheAddressSpaceFlag) {
  std::error_code ec;
  unsigned seen = 0;
  for (sys::fs::directory_iterator it(ZEMYX_KT_INPUTS, ec), end; it != end && !ec;
       it.increment(ec)) {
    if (!StringRef(it->path()).ends_with(".ll"))
      continue;
    SCOPED_TRACE(it->path());
    for (bool annotate : {false, true}) {
      if (annotate && !StringRef(it->path()).ends_with("-g.ll"))
        continue;
      LLVMContext ctx;
      auto module = DTransTest::Load(ctx, it->path());
      ASSERT_TRUE(module);
      Analysis a(std::move(module), annotate);
      a.Run();
      ++seen;
      EXPECT_EQ(a.analyzer.getUnsupportedAddressSpaceSeen(), HasBuffer(*a.module));
      ExpectWalkCompleted(a);
    }
  }
  EXPECT_GE(seen, 20u);
}

// The shared-memory list kernel, annotated: n->next is a pointer to node
// read from field 0, n->value's address is field 1.
TEST(PtrTypeAnalyzerModules, AnnotatedListKernelTypesTheNodeFields) {
  LLVMContext ctx;
  auto module = DTransTest::Load(ctx, ZEMYX_KT_INPUTS "/structs-g.ll");
  ASSERT_TRUE(module);
  PromoteLocals(*module);
  Analysis a(std::move(module), /*annotate=*/true);
  ASSERT_TRUE(a.verdict) << a.reader.getVerdictReason();
  a.Run();
  EXPECT_TRUE(a.analyzer.getUnsupportedAddressSpaceSeen());
  Function* walk = a.module->getFunction("__clang_ocl_kern_imp_walk");
  ASSERT_TRUE(walk);
  LoadInst* next = nullptr;
  GetElementPtrInst* value = nullptr;
  for (Instruction& i : instructions(*walk)) {
    if (auto* l = dyn_cast<LoadInst>(&i); l && l->getType()->isPointerTy())
      next = l;
    if (auto* g = dyn_cast<GetElementPtrInst>(&i); g && g->getNumIndices() == 2)
      if (auto* c = dyn_cast<ConstantInt>(g->getOperand(2)); c && c->isOne())
        value = g;
  }
  ASSERT_TRUE(next && value);
  EXPECT_EQ(Aliases(a.analyzer.getValueTypeInfo(next), VTI::VAT_Usage), "%struct.node*");
  auto Pointees = [](const ValueTypeInfo* info) {
    std::vector<std::pair<std::string, uint64_t>> out;
    for (const auto& p : info->getElementPointees(VTI::VAT_Usage))
      out.push_back({Text(p.first), p.second.IndexOrOffset});
    return out;
  };
  using Expect = std::vector<std::pair<std::string, uint64_t>>;
  ValueTypeInfo* address = a.analyzer.getValueTypeInfo(next->getPointerOperand());
  ASSERT_TRUE(address);
  EXPECT_EQ(Pointees(address), (Expect{{"%struct.node", 0}}));
  EXPECT_EQ(Pointees(a.analyzer.getValueTypeInfo(value)), (Expect{{"%struct.node", 1}}));
  ExpectWalkCompleted(a);
}

// The C programs, annotated: every malloc result is declared as what it is
// stored to, xmalloc is recorded as the program's allocator, and every
// Unhandled value comes from an operation the analysis does not model.
TEST(PtrTypeAnalyzerModules, AnnotatedCProgramsTypeTheirAllocations) {
  LLVMContext ctx;
  auto module = DTransTest::Load(ctx, ZEMYX_DTRANS_FIXTURES "/programs.ll");
  ASSERT_TRUE(module);
  PromoteLocals(*module);
  Analysis a(std::move(module), /*annotate=*/true);
  a.Run();
  EXPECT_FALSE(a.analyzer.getUnsupportedAddressSpaceSeen());
  ExpectWalkCompleted(a);
  unsigned allocations = 0;
  for (Function& f : *a.module)
    for (Instruction& i : instructions(f)) {
      auto* call = dyn_cast<CallBase>(&i);
      if (!call || a.analyzer.getAllocationCallKind(call) == dtrans::NotAllocation)
        continue;
      ++allocations;
      SCOPED_TRACE(f.getName().str());
      ValueTypeInfo* info = a.analyzer.getValueTypeInfo(call);
      ASSERT_TRUE(info);
      for (User* u : call->users()) {
        auto* store = dyn_cast<StoreInst>(u);
        if (!store || store->getValueOperand() != call)
          continue;
        ValueTypeInfo* slot = a.analyzer.getValueTypeInfo(store->getPointerOperand());
        ASSERT_TRUE(slot);
        for (DTransType* t : slot->getTypeAliases(VTI::VAT_Declared)) {
          if (auto* p = dyn_cast<DTransPointerType>(t)) {
            EXPECT_TRUE(info->canPointTo(p->getPointerElementType(), VTI::VAT_Declared))
                << Text(p->getPointerElementType()) << " not declared on " << call->getName().str();
          }
        }
      }
    }
  EXPECT_GE(allocations, 4u);
  Function* push = a.module->getFunction("push");
  CallBase* wrapper = nullptr;
  for (Instruction& i : instructions(*push))
    if (auto* call = dyn_cast<CallBase>(&i); call && call->getCalledFunction() &&
                                             call->getCalledFunction()->getName() == "xmalloc")
      wrapper = call;
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(a.analyzer.getAllocationCallKind(wrapper), dtrans::UserAlloc);
  EXPECT_EQ(Aliases(a.analyzer.getValueTypeInfo(wrapper), VTI::VAT_Declared),
            "%struct.node*, i8*");

  // What stays Unhandled: external functions without any signature, and
  // the pointers passed to them.
  auto UntypedCallee = [&](const User* u) {
    auto* call = dyn_cast<CallBase>(u);
    Function* callee = call ? call->getCalledFunction() : nullptr;
    ValueTypeInfo* info = callee ? a.analyzer.getValueTypeInfo(callee) : nullptr;
    return info && info->isUnhandled() && callee->isDeclaration();
  };
  unsigned unhandled = 0;
  for (Function& f : *a.module) {
    if (ValueTypeInfo* info = a.analyzer.getValueTypeInfo(&f); info && info->isUnhandled()) {
      ++unhandled;
      EXPECT_TRUE(f.isDeclaration()) << f.getName().str();
    }
    for (Instruction& i : instructions(f)) {
      ValueTypeInfo* info = a.analyzer.getValueTypeInfo(&i);
      if (!info || !info->isUnhandled())
        continue;
      ++unhandled;
      EXPECT_TRUE(any_of(i.users(), UntypedCallee)) << f.getName().str() << " " << i.getName().str();
    }
  }
  EXPECT_GE(unhandled, 1u);
}

} // namespace

namespace {

/// A function whose first block in layout order uses the end of a chain
/// built in the last block, so that the walk meets the whole chain as
/// dependencies of one value.
struct ChainModule {
  explicit ChainModule(LLVMContext& ctx) : module(std::make_unique<Module>("chain", ctx)) {
    module->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-"
                          "n8:16:32:64-S128");
    module->setTargetTriple(Triple("x86_64-pc-linux"));
    Type* ptr = PointerType::get(ctx, 0);
    function = Function::Create(FunctionType::get(Type::getVoidTy(ctx), {ptr, Type::getInt1Ty(ctx)}, false),
                                GlobalValue::ExternalLinkage, "chain", *module);
    entry = BasicBlock::Create(ctx, "entry", function);
    use = BasicBlock::Create(ctx, "use", function);
    chain = BasicBlock::Create(ctx, "chain", function);
    BranchInst::Create(chain, entry);
  }
  void Finish(Value* end) {
    IRBuilder<> b(use);
    b.CreateLoad(Type::getInt32Ty(module->getContext()), end, "last");
    b.CreateRetVoid();
  }
  std::unique_ptr<Module> module;
  Function* function;
  BasicBlock* entry;
  BasicBlock* use;
  BasicBlock* chain;
};

TEST(PtrTypeAnalyzerBadInput, LongChainsNeedNoDeepStack) {
  struct Case {
    const char* name;
    std::function<void(ChainModule&)> build;
  } cases[] = {
      {"100,000 selects on the true operand",
       [](ChainModule& m) {
         IRBuilder<> b(m.chain);
         Value* v = m.function->getArg(0);
         Value* null = ConstantPointerNull::get(PointerType::get(b.getContext(), 0));
         for (int i = 0; i < 100000; ++i)
           v = b.CreateSelect(m.function->getArg(1), v, null);
         b.CreateBr(m.use);
         m.Finish(v);
       }},
      {"100,000 phis, one per block",
       [](ChainModule& m) {
         LLVMContext& ctx = m.module->getContext();
         Value* v = m.function->getArg(0);
         BasicBlock* previous = m.chain;
         BranchInst* open = nullptr;
         {
           IRBuilder<> b(m.chain);
           open = b.CreateBr(m.use);
         }
         for (int i = 0; i < 100000; ++i) {
           BasicBlock* block = BasicBlock::Create(ctx, "", m.function);
           open->setSuccessor(0, block);
           IRBuilder<> b(block);
           PHINode* phi = b.CreatePHI(PointerType::get(ctx, 0), 1);
           phi->addIncoming(v, previous);
           v = phi;
           open = b.CreateBr(m.use);
           previous = block;
         }
         m.Finish(v);
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    LLVMContext ctx;
    ChainModule m(ctx);
    c.build(m);
    ASSERT_FALSE(verifyModule(*m.module, &errs()));
    Analysis a(std::move(m.module));
    // 1 MiB: smaller than a worker's stack.
    ZemyxTest::runOnStackOf(size_t(1) << 20, [&a] { a.Run(); });
    Instruction* last = nullptr;
    for (Instruction& i : instructions(*a.module->getFunction("chain")))
      if (i.getName() == "last")
        last = &i;
    ASSERT_TRUE(last);
    ValueTypeInfo* address = a.analyzer.getValueTypeInfo(last->getOperand(0));
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->isCompletelyAnalyzed());
    EXPECT_TRUE(address->canPointTo(a.tm.getOrCreatePointerType(a.tm.getOrCreateAtomicType(
        Type::getInt32Ty(ctx)))));
  }
}

// The walks for inference from uses count the entries they keep; the
// statistic is listed only when statistics are on before its first count.
const bool kStatisticsOn = [] {
  llvm::EnableStatistics(false);
  return true;
}();

static uint64_t InferEntries() {
  for (const auto& [name, value] : llvm::GetStatistics())
    if (name == "NumInferEntries")
      return value;
  return 0;
}

// Chains of casts in layout order: each link (a bitcast, or an inttoptr
// reached from the pointer before it through a ptrtoint) is a collection of
// its own that reads its users for inference, and the users of the rest of
// the chain were read by the first link's walk; the rule of each ptrtoint
// reads the record of the pointer it converts. Doubling the chain doubles
// the entries the walks keep (each link's walk kept the whole rest of the
// chain again, four times as many), and the type that only the load at the
// chain's end implies still reaches the last link, and through bitcasts
// alone the first; the first inttoptr, which nothing types, stays
// unhandled. The end is also stored into a local, whose record that
// store's rule reads.
TEST(PtrTypeAnalyzerBadInput, ChainsOfCastsReadEachUserOnce) {
  ASSERT_TRUE(kStatisticsOn);
  enum Links { Bitcasts, Pairs, PairsAndBitcasts };
  struct Case {
    const char* name;
    Links links;
    bool stored;
  } cases[] = {
      {"bitcasts, end loaded", Bitcasts, false},
      {"bitcasts, end stored into a local", Bitcasts, true},
      {"pairs, end loaded", Pairs, false},
      {"pairs, end stored into a local", Pairs, true},
      {"pairs and bitcasts in turn", PairsAndBitcasts, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t entries[2] = {};
    for (int round = 0; round != 2; ++round) {
      LLVMContext ctx;
      ChainModule m(ctx);
      m.use->moveAfter(m.chain);
      Type* ptr = PointerType::get(ctx, 0);
      Value* first = nullptr;
      Value* last = m.function->getArg(0);
      {
        IRBuilder<> b(m.chain);
        for (int i = 0, n = 2000 << round; i != n; ++i) {
          if (c.links != Bitcasts) {
            last = b.CreateIntToPtr(b.CreatePtrToInt(last, b.getInt64Ty()), ptr);
            if (!first)
              first = last;
          }
          if (c.links != Pairs) {
            last = b.Insert(CastInst::Create(Instruction::BitCast, last, ptr));
            if (!first)
              first = last;
          }
        }
        if (c.stored)
          b.CreateStore(last, b.CreateAlloca(ptr));
        b.CreateBr(m.use);
        m.Finish(last);
      }
      ASSERT_FALSE(verifyModule(*m.module, &errs()));
      Analysis a(std::move(m.module));
      const uint64_t before = InferEntries();
      a.Run();
      entries[round] = InferEntries() - before;
      DTransType* i32Pointer =
          a.tm.getOrCreatePointerType(a.tm.getOrCreateAtomicType(Type::getInt32Ty(ctx)));
      ValueTypeInfo* end = a.analyzer.getValueTypeInfo(last);
      ValueTypeInfo* start = a.analyzer.getValueTypeInfo(first);
      ASSERT_TRUE(end && start);
      EXPECT_TRUE(end->isCompletelyAnalyzed() && start->isCompletelyAnalyzed());
      EXPECT_TRUE(end->canPointTo(i32Pointer)) << "last link";
      if (c.links == Bitcasts) {
        EXPECT_TRUE(start->canPointTo(i32Pointer)) << "first link";
      } else {
        EXPECT_TRUE(start->isUnhandled());
        EXPECT_TRUE(start->getTypeAliases(VTI::VAT_Usage).empty());
      }
    }
    EXPECT_GT(entries[0], 2000u);
    EXPECT_LT(entries[1], 3 * entries[0]) << entries[0] << " then " << entries[1] << " entries";
  }
}

TEST(PtrTypeAnalyzerBadInput, DeepConstantsAndAliasChains) {
  LLVMContext ctx;
  auto module = std::make_unique<Module>("deep", ctx);
  module->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-"
                        "n8:16:32:64-S128");
  Type* i8 = Type::getInt8Ty(ctx);
  Type* i64 = Type::getInt64Ty(ctx);
  auto* array = ArrayType::get(Type::getInt32Ty(ctx), 4);
  auto* g = new GlobalVariable(*module, array, false, GlobalValue::ExternalLinkage,
                               ConstantAggregateZero::get(array), "g");
  Constant* c = g;
  for (int i = 0; i < 10000; ++i)
    c = ConstantExpr::getGetElementPtr(i8, c, ConstantInt::get(i64, i & 1 ? 1 : -1));
  unsigned depth = 0;
  for (Constant* inner = c; isa<ConstantExpr>(inner); inner = cast<Constant>(inner->getOperand(0)))
    ++depth;
  ASSERT_EQ(depth, 10000u);
  auto* holder = new GlobalVariable(*module, PointerType::get(ctx, 0), false,
                                    GlobalValue::ExternalLinkage, c, "holder");
  GlobalValue* aliasee = g;
  for (int i = 0; i < 10000; ++i)
    aliasee = GlobalAlias::create(array, 0, GlobalValue::ExternalLinkage, "a", aliasee, module.get());
  Analysis a(std::move(module));
  // 1 MiB: smaller than a worker's stack.
  ZemyxTest::runOnStackOf(size_t(1) << 20, [&a] { a.Run(); });
  ValueTypeInfo* last = a.analyzer.getValueTypeInfo(aliasee);
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->isCompletelyAnalyzed());
  EXPECT_TRUE(last->canPointTo(a.tm.getOrCreatePointerType(a.tm.getOrCreateSimpleType(array)),
                               VTI::VAT_Declared));
  ValueTypeInfo* outer = a.analyzer.getValueTypeInfo(holder->getInitializer());
  ASSERT_TRUE(outer);
  EXPECT_TRUE(outer->isCompletelyAnalyzed());
}

// The aliases and constant expressions over every function and global are
// analysed before the walk, root by root, also when the roots' use lists are
// read several at a time: here 43 roots (three functions, then 40 globals,
// past two groups of sixteen), each with an alias, an alias of that alias
// and an address computation only a global's initializer uses, so that
// nothing but the module's own visit reaches them.
TEST(PtrTypeAnalyzerModuleVisit, AliasesAndConstantsOfEveryRootAreAnalysed) {
  LLVMContext ctx;
  auto module = std::make_unique<Module>("roots", ctx);
  module->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-"
                        "n8:16:32:64-S128");
  Type* i32 = Type::getInt32Ty(ctx);
  Type* i64 = Type::getInt64Ty(ctx);
  PointerType* ptr = PointerType::get(ctx, 0);
  auto* array = ArrayType::get(i32, 4);
  auto* fnType = FunctionType::get(Type::getVoidTy(ctx), false);
  std::vector<Function*> functions;
  for (int k = 0; k < 3; ++k) {
    Function* f = Function::Create(fnType, GlobalValue::ExternalLinkage, "f" + std::to_string(k),
                                   module.get());
    ReturnInst::Create(ctx, BasicBlock::Create(ctx, "entry", f));
    functions.push_back(f);
  }
  struct Root {
    GlobalVariable* global;
    GlobalAlias* alias;
    GlobalAlias* aliasOfAlias;
    Constant* element;
  };
  std::vector<Root> roots;
  // Each global's holder follows it, so that the last group of roots has
  // users too.
  for (int k = 0; k < 40; ++k) {
    auto* g = new GlobalVariable(*module, array, false, GlobalValue::ExternalLinkage,
                                 ConstantAggregateZero::get(array), "g" + std::to_string(k));
    roots.push_back({g, nullptr, nullptr,
                     ConstantExpr::getInBoundsGetElementPtr(
                         array, g, ArrayRef<Constant*>{ConstantInt::get(i64, 0),
                                                       ConstantInt::get(i64, 1 + k % 3)})});
    new GlobalVariable(*module, ptr, false, GlobalValue::ExternalLinkage, roots.back().element,
                       "h" + std::to_string(k));
  }
  for (int k = 0; k < 40; ++k) {
    Root& root = roots[k];
    root.alias = GlobalAlias::create(array, 0, GlobalValue::ExternalLinkage,
                                     "a" + std::to_string(k), root.global, module.get());
    root.aliasOfAlias = GlobalAlias::create(array, 0, GlobalValue::ExternalLinkage,
                                            "b" + std::to_string(k), root.alias, module.get());
  }
  std::vector<GlobalAlias*> functionAliases;
  for (Function* f : functions)
    functionAliases.push_back(GlobalAlias::create(fnType, 0, GlobalValue::ExternalLinkage,
                                                  f->getName() + ".alias", f, module.get()));

  Analysis a(std::move(module));
  a.Run();
  DTransType* arrayPtr = a.tm.getOrCreatePointerType(a.tm.getOrCreateSimpleType(array));
  DTransType* i32Ptr = a.tm.getOrCreatePointerType(a.tm.getOrCreateAtomicType(i32));
  for (const Root& root : roots) {
    SCOPED_TRACE(root.global->getName().str());
    for (GlobalAlias* alias : {root.alias, root.aliasOfAlias}) {
      ValueTypeInfo* info = a.analyzer.getValueTypeInfo(alias);
      ASSERT_TRUE(info) << alias->getName().str();
      EXPECT_TRUE(info->isCompletelyAnalyzed());
      EXPECT_TRUE(info->canPointTo(arrayPtr, VTI::VAT_Declared)) << alias->getName().str();
    }
    ValueTypeInfo* element = a.analyzer.getValueTypeInfo(root.element);
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->isCompletelyAnalyzed());
    EXPECT_TRUE(element->canPointTo(i32Ptr));
  }
  for (size_t k = 0; k != functions.size(); ++k) {
    ValueTypeInfo* info = a.analyzer.getValueTypeInfo(functionAliases[k]);
    ASSERT_TRUE(info) << functionAliases[k]->getName().str();
    EXPECT_TRUE(info->isCompletelyAnalyzed());
    ValueTypeInfo* own = a.analyzer.getValueTypeInfo(functions[k]);
    ASSERT_TRUE(own);
    EXPECT_NE(Aliases(own, VTI::VAT_Declared), "");
    EXPECT_EQ(Aliases(info, VTI::VAT_Declared), Aliases(own, VTI::VAT_Declared));
  }
}

} // namespace

namespace {

/// Seeds per run: a few hundred by default, more through the environment
/// (the long ctest entry).
unsigned SoundnessSeeds() {
  const char* text = getenv("ZEMYX_PTA_SOUNDNESS_SEEDS");
  return text ? unsigned(std::strtoul(text, nullptr, 10)) : 300u;
}

// In well-typed generated programs every pointer's real type is among its
// usage types, unless the analysis says it could not model the value.
TEST(PtrTypeAnalyzerSoundness, RealTypesAreInTheUsageSets) {
  const unsigned seeds = SoundnessSeeds();
  unsigned checked = 0;
  unsigned typed = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    LLVMContext ctx;
    DTransTest::GeneratedProgram program = DTransTest::GeneratePointerProgram(ctx, seed);
    std::string errors;
    raw_string_ostream stream(errors);
    ASSERT_FALSE(verifyModule(*program.module, &stream)) << "seed " << seed << ": " << errors;
    auto realTypes = std::move(program.realTypes);
    auto owner = std::move(program.types);
    Analysis a(std::move(program.module));
    ASSERT_TRUE(a.verdict) << "seed " << seed << ": " << a.reader.getVerdictReason();
    a.Run();
    EXPECT_FALSE(a.analyzer.getUnsupportedAddressSpaceSeen());
    for (const auto& [value, real] : realTypes) {
      ++checked;
      ValueTypeInfo* info = a.analyzer.getValueTypeInfo(value);
      ASSERT_TRUE(info) << "seed " << seed << ": no record for " << value->getName().str();
      if (info->isUnhandled() || info->dependsOnUnhandled())
        continue;
      ++typed;
      const std::string expected = Text(real);
      bool found = false;
      for (DTransType* t : info->getTypeAliases(VTI::VAT_Usage))
        found |= Text(t) == expected;
      std::string where;
      raw_string_ostream whereStream(where);
      value->print(whereStream);
      if (auto* i = dyn_cast<Instruction>(value))
        whereStream << " in @" << i->getFunction()->getName();
      EXPECT_TRUE(found) << "seed " << seed << ": " << where << " is "
                         << expected << ", usage {" << Aliases(info, VTI::VAT_Usage) << "}";
      if (!found) {
        if (getenv("ZEMYX_PTA_DUMP"))
          a.module->print(errs(), nullptr);
        return;
      }
    }
  }
  // Most values are typed, not given up on.
  EXPECT_GT(typed * 10, checked * 8) << typed << " of " << checked;
  if (getenv("ZEMYX_PTA_DUMP"))
    printf("%u of %u typed\n", typed, checked);
}

} // namespace

namespace {

/// Each hand-written fixture, then each module of `dirs`, loaded plain and
/// annotated (locals promoted, types read from the debug information),
/// named by its file name alone.
void ForEachPlainAndAnnotated(
    std::initializer_list<const char*> dirs,
    function_ref<void(const std::string& path, bool annotate, Module& module)> visit) {
  std::vector<std::string> paths = {ZEMYX_DTRANS_FIXTURES "/programs.ll",
                                    ZEMYX_DTRANS_FIXTURES "/oddities.ll",
                                    ZEMYX_DTRANS_FIXTURES "/classes.ll",
                                    ZEMYX_DTRANS_FIXTURES "/vectors.ll"};
  std::error_code ec;
  for (const char* dir : dirs)
    for (sys::fs::directory_iterator it(dir, ec), end; it != end && !ec; it.increment(ec))
      if (StringRef(it->path()).ends_with(".ll"))
        paths.push_back(it->path());
  for (const std::string& path : paths)
    for (bool annotate : {false, true}) {
      LLVMContext ctx;
      auto module = DTransTest::Load(ctx, path);
      ASSERT_TRUE(module) << path;
      // The printer names the module: its file name alone, not the checkout's path.
      module->setModuleIdentifier(sys::path::filename(path));
      if (annotate) {
        PromoteLocals(*module);
        DTransTest::AnnotateFromDebugTypes(*module);
      }
      visit(path, annotate, *module);
    }
}

/// The instructions the walk hands to the analysis of one value as they
/// come: values and calls, a subtraction unless of two constants.
bool AnalysedByTheWalk(const Instruction& i) {
  switch (i.getOpcode()) {
  case Instruction::Call:
  case Instruction::Invoke:
  case Instruction::CallBr:
  case Instruction::Alloca:
  case Instruction::Load:
  case Instruction::GetElementPtr:
  case Instruction::AtomicCmpXchg:
  case Instruction::AtomicRMW:
  case Instruction::PtrToInt:
  case Instruction::IntToPtr:
  case Instruction::BitCast:
  case Instruction::PHI:
  case Instruction::Select:
  case Instruction::ExtractValue:
  case Instruction::InsertValue:
  case Instruction::LandingPad:
  case Instruction::Freeze:
    return true;
  case Instruction::Sub:
    return !(isa<ConstantData>(i.getOperand(0)) && isa<ConstantData>(i.getOperand(1)));
  default:
    return false;
  }
}

/// The printer's whole output on a module.
std::string PrinterText(Module& module) {
  std::string text;
  raw_string_ostream stream(text);
  PassBuilder builder;
  ZemyxTest::AnalysisManagers managers(builder);
  ModulePassManager MPM;
  MPM.addPass(PtrTypeAnalyzerPrinterPass(stream));
  MPM.run(module, managers.MAM);
  return text;
}

/// The printer's whole output on a module, as a hash.
uint64_t PrinterHash(Module& module) { return xxh3_64bits(StringRef(PrinterText(module))); }

/// The safety analysis printed, and the field mod/ref analyzer run on it,
/// as the benchmarks run them (whole program, library support on), as
/// hashes of their texts.
std::pair<uint64_t, uint64_t> SafetyAndFieldModRefHashes(Module& module) {
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  DTransSafetyInfo safety;
  safety.analyzeModule(
      module, [&info](const Function&) -> const TargetLibraryInfo& { return info; }, true, true,
      nullptr, nullptr);
  std::string text;
  raw_string_ostream stream(text);
  printDTransSafetyInfo(safety, stream);
  const uint64_t safetyHash = xxh3_64bits(StringRef(text));
  FieldModRefResult holder;
  FieldModRefRunReport report;
  DTransModRefAnalyzer::runAnalysis(module, safety, WholeProgramAnswers{true, true}, holder,
                                    &report);
  text.clear();
  stream << report.Outcome << "\nunknown: " << join(report.Unknown, ", ")
         << "\nreach: " << join(report.Reach, ", ") << "\n" << join(report.Fields, "\n") << "\n";
  holder.print(stream);
  return {safetyHash, xxh3_64bits(StringRef(text))};
}

// The printers' whole outputs, byte for byte, on the benchmark's generated
// programs, the soundness seeds and the real modules (plain and annotated),
// against outputs recorded once: the pointer types, the safety result built
// on them and the field mod/ref result built on that. A change in how the
// analyses compute their results must not change any of them.
TEST(PtrTypeAnalyzerPrinter, OutputIsUnchangedOnGeneratedAndRealModules) {
  struct Case {
    const char* name;
    uint64_t hash;
  };
  const Case expected[] = {
#include "PtrTypeAnalyzerPrinterHashes.inc"
  };
  std::map<std::string, uint64_t> actual;
  auto Record = [&actual](const std::string& name, Module& module) {
    actual[name] = PrinterHash(module);
    auto [safety, fieldModRef] = SafetyAndFieldModRefHashes(module);
    actual[name + " safety"] = safety;
    actual[name + " fieldmodref"] = fieldModRef;
  };
  for (const auto& [seed, size] : std::vector<std::pair<unsigned, unsigned>>{
           {7, 16000}, {7, 32000}, {11, 24000}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0},
           {8, 0}}) {
    LLVMContext ctx;
    DTransTest::GeneratedProgram program =
        size ? DTransTest::GeneratePointerProgram(ctx, seed, size)
             : DTransTest::GeneratePointerProgram(ctx, seed);
    Record("generated-" + std::to_string(seed) + "-" + std::to_string(size), *program.module);
  }
  // Calls, wrappers and function pointers give the call rules most to do.
  for (unsigned seed : {3u, 9u, 17u}) {
    LLVMContext ctx;
    DTransTest::GeneratorShapes shapes;
    shapes.calls = true;
    DTransTest::GeneratedProgram program = DTransTest::GeneratePointerProgram(ctx, seed, 4000, shapes);
    Record("generated-calls-" + std::to_string(seed), *program.module);
  }
  // The hand-written shapes of the data-layout lit tests (self-references
  // in unreachable code, hostile sizes, pairs, memory functions), as they
  // are written.
  std::error_code ec;
  std::vector<std::string> litPaths;
  for (sys::fs::directory_iterator it(ZEMYX_DTRANS_LIT, ec), end; it != end && !ec;
       it.increment(ec))
    if (StringRef(it->path()).ends_with(".ll"))
      litPaths.push_back(it->path());
  ASSERT_GT(litPaths.size(), 10u);
  for (const std::string& path : litPaths) {
    LLVMContext ctx;
    auto module = DTransTest::Load(ctx, path);
    ASSERT_TRUE(module) << path;
    // The printer names the module: its file name alone, not the checkout's path.
    module->setModuleIdentifier(sys::path::filename(path));
    Record("lit " + sys::path::filename(path).str(), *module);
  }
  ForEachPlainAndAnnotated({ZEMYX_KT_INPUTS}, [&](const std::string& path, bool annotate,
                                                   Module& module) {
    std::string name = sys::path::filename(path).str();
    name += annotate ? " annotated" : " plain";
    Record(name, module);
  });
  if (getenv("ZEMYX_PTA_PRINT_HASHES"))
    for (const auto& [name, hash] : actual)
      printf("{\"%s\", 0x%016llxull},\n", name.c_str(), static_cast<unsigned long long>(hash));
  for (const Case& c : expected) {
    auto it = actual.find(c.name);
    if (it == actual.end()) {
      ADD_FAILURE() << "no module " << c.name;
      continue;
    }
    EXPECT_EQ(it->second, c.hash) << c.name << ": the printer output changed";
  }
  EXPECT_EQ(actual.size(), std::size(expected)) << "modules without a recorded output";
}

// The records handed over in walk order stand for table look-ups: one entry
// per instruction of every body, in block order, each non-null entry the
// record the table holds for that instruction, on generated programs of
// every shape and on the hand-written and real modules. On the generated
// programs most instruction records come this way (else the list would
// save no look-up). An instruction of no value that is not a call (a
// store, a branch, a return) has no record at all: the safety walk does not
// look one up. A call's record carries the allocation and free kinds the
// tables answer, which the safety walk reads from it instead of the tables.
TEST(PtrTypeAnalyzerPrinter, WalkOrderRecordsAreTheTablesRecords) {
  size_t allocations = 0, frees = 0;
  auto Check = [&](const std::string& name, Module& module) -> std::pair<size_t, size_t> {
    DTransTypeManager tm(module.getContext());
    TypeMetadataReader reader(tm);
    reader.initialize(module);
    LibraryInfo tli(module);
    PtrTypeAnalyzer analyzer(module.getContext(), tm, reader, module.getDataLayout(),
                             [&tli](const Function&) -> const TargetLibraryInfo& { return tli.info; });
    analyzer.run(module);
    size_t listed = 0, records = 0;
    for (Function& f : module) {
      ArrayRef<ValueTypeInfo*> list = analyzer.getInstructionRecordsInWalkOrder(f);
      if (f.isDeclaration()) {
        EXPECT_TRUE(list.empty()) << name << " @" << f.getName().str();
        continue;
      }
      size_t next = 0;
      for (BasicBlock& block : f)
        for (Instruction& i : block) {
          if (next >= list.size()) {
            ADD_FAILURE() << name << " @" << f.getName().str() << ": list too short";
            return {listed, records};
          }
          ValueTypeInfo* entry = list[next++];
          ValueTypeInfo* table = analyzer.getValueTypeInfo(&i);
          if (i.getType()->isVoidTy() && !isa<CallBase>(i)) {
            EXPECT_EQ(table, nullptr) << name << " @" << f.getName().str() << ": "
                                      << i.getOpcodeName() << " at " << next - 1
                                      << " has a record";
          }
          if (entry) {
            EXPECT_EQ(entry, table) << name << " @" << f.getName().str() << ": "
                                    << i.getOpcodeName() << " at " << next - 1;
          }
          if (auto* call = dyn_cast<CallBase>(&i); call && table) {
            const auto tables = std::make_pair(analyzer.getAllocationCallKind(call),
                                               analyzer.getFreeCallKind(call));
            // A callbr takes no call rule, an annotation only its operand's
            // record: the tables answer for them.
            auto* intrinsic = dyn_cast<IntrinsicInst>(call);
            EXPECT_TRUE(table->hasCallKinds() || isa<CallBrInst>(call) ||
                        (intrinsic && intrinsic->getIntrinsicID() == Intrinsic::ptr_annotation))
                << name << " @" << f.getName().str() << ": call at " << next - 1;
            EXPECT_EQ(analyzer.getCallKinds(call, table), tables)
                << name << " @" << f.getName().str() << ": call at " << next - 1;
            EXPECT_EQ(analyzer.getCallKinds(call, nullptr), tables);
            allocations += tables.first != dtrans::NotAllocation;
            frees += tables.second != dtrans::NotFree;
          }
          listed += entry != nullptr;
          records += table != nullptr;
          // What the walk analysed itself it has at hand, however many
          // records its rules met in between.
          if (!entry && table && AnalysedByTheWalk(i))
            ADD_FAILURE() << name << " @" << f.getName().str() << ": " << i.getOpcodeName()
                          << " at " << next - 1 << " has a record but no entry";
        }
      EXPECT_EQ(next, list.size()) << name << " @" << f.getName().str();
    }
    return {listed, records};
  };
  for (unsigned seed : {7u, 31u, 32u}) {
    for (bool calls : {false, true}) {
      LLVMContext ctx;
      DTransTest::GeneratorShapes shapes;
      shapes.calls = calls;
      shapes.irregularMemory = calls;
      DTransTest::GeneratedProgram program =
          DTransTest::GeneratePointerProgram(ctx, seed, calls ? 3000 : 6000, shapes);
      auto [listed, records] =
          Check("generated-" + std::to_string(seed) + (calls ? "-calls" : ""), *program.module);
      EXPECT_GT(records, 0u);
      EXPECT_GE(2 * listed, records) << "seed " << seed << (calls ? " calls" : "");
    }
  }
  EXPECT_GT(allocations, 0u) << "the generated programs allocate";
  ForEachPlainAndAnnotated({ZEMYX_DTRANS_LIT, ZEMYX_KT_INPUTS},
                           [&](const std::string& path, bool annotate, Module& module) {
                             Check(path + (annotate ? " annotated" : " plain"), module);
                           });
  EXPECT_GT(frees, 0u) << "the hand-written modules free";
}

// Two shortcuts of the walk, each behind an option: an address
// computation, phi or select answered from the answer kept for an earlier
// one with the same shape and operand records; and a dependency collection
// that runs its steps in place while they add nothing, instead of on the
// task stack. Every printed result, and the safety and field mod/ref
// results built on them, must be what the walk gives without the shortcut:
// on generated programs of every shape (seeds the recorded hashes do not
// cover) and on the hand-written and real modules, plain and annotated.
// The swap search passes over the functions the reader's walk found no pair
// of pointer phis in: a module with type metadata (walked) and the same
// module without (not walked) both have their swap found, and a loop of
// one pointer phi has no partial pointers either way.
TEST(PtrTypeAnalyzerPrinter, SwapsAreFoundWhetherTheReaderWalkedTheModule) {
  const std::string body = R"(
define void @swap(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %x = load i8, ptr %p
  %y = load i8, ptr %q
  store i8 %y, ptr %p
  store i8 %x, ptr %q
  %p.next = getelementptr i8, ptr %p, i64 1
  %q.next = getelementptr i8, ptr %q, i64 1
  %k.dec = add i64 %k, -1
  %more = icmp ugt i64 %k.dec, 0
  br i1 %more, label %loop, label %done
done:
  ret void
}
define void @single(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %x = load i8, ptr %p
  store i8 %x, ptr %p
  %p.next = getelementptr i8, ptr %p, i64 1
  %k.dec = add i64 %k, -1
  %more = icmp ugt i64 %k.dec, 0
  br i1 %more, label %loop, label %done
done:
  ret void
}
)";
  std::string texts[2];
  for (bool walked : {true, false}) {
    LLVMContext ctx;
    auto module = DTransTest::Parse(ctx, body + (walked ? "!zemyx.dtrans.types = !{}\n" : ""));
    ASSERT_TRUE(module);
    // The verdict differs: the records from the first function on do not.
    const std::string text = PrinterText(*module);
    texts[walked] = text.substr(std::min(text.find("function @swap"), text.size()));
  }
  ASSERT_FALSE(texts[true].empty());
  EXPECT_EQ(texts[true], texts[false]);
  const std::string& text = texts[true];
  const size_t single = text.find("function @single");
  ASSERT_NE(single, std::string::npos);
  for (const char* name : {"%p:", "%q:", "%p.next:", "%q.next:"}) {
    const size_t at = text.find(name);
    ASSERT_LT(at, single) << name;
    EXPECT_NE(text.substr(at, text.find('\n', at) - at).find("PartialPointerUse"), std::string::npos)
        << name;
  }
  EXPECT_EQ(text.find("PartialPointerUse", single), std::string::npos);
}

TEST(PtrTypeAnalyzerPrinter, ShortcutsGiveWhatTheWalkGivesWithoutThem) {
  for (const char* name :
       {"dtrans-pta-kept-answers", "dtrans-pta-short-collections", "dtrans-pta-kept-walks"}) {
    SCOPED_TRACE(name);
    auto* option = static_cast<cl::opt<bool>*>(cl::getRegisteredOptions().lookup(name));
    ASSERT_TRUE(option);
    auto Texts = [option](Module& module, bool on) {
      option->setValue(on);
      std::string text = PrinterText(module);
      auto [safety, fieldModRef] = SafetyAndFieldModRefHashes(module);
      option->setValue(true);
      return std::make_tuple(text, safety, fieldModRef);
    };
    auto Compare = [&Texts](const std::string& name, Module& module) {
      auto [onText, onSafety, onFieldModRef] = Texts(module, true);
      auto [offText, offSafety, offFieldModRef] = Texts(module, false);
      EXPECT_EQ(onText, offText) << name;
      EXPECT_EQ(onSafety, offSafety) << name << ": safety";
      EXPECT_EQ(onFieldModRef, offFieldModRef) << name << ": field mod/ref";
    };
    for (unsigned seed : {21u, 22u, 23u, 24u, 25u, 26u}) {
      for (bool calls : {false, true}) {
        LLVMContext ctx;
        DTransTest::GeneratorShapes shapes;
        shapes.calls = calls;
        DTransTest::GeneratedProgram program =
            DTransTest::GeneratePointerProgram(ctx, seed, calls ? 3000 : 6000, shapes);
        Compare("generated-" + std::to_string(seed) + (calls ? "-calls" : ""), *program.module);
      }
    }
    ForEachPlainAndAnnotated({ZEMYX_DTRANS_LIT, ZEMYX_KT_INPUTS},
                             [&](const std::string& path, bool annotate, Module& module) {
                               Compare(path + (annotate ? " annotated" : " plain"), module);
                             });
    // Elements of a named struct or array, which the walk answers without
    // a question: bases that are unhandled, in a cycle through a phi, null,
    // a global and the field itself (unreachable code); the i8 field at
    // index 0 and i8 array elements, which can make the computation a
    // type-preserving cast; a variable first index; a vector of bases;
    // array elements at a constant, negative and variable index.
    {
      LLVMContext ctx;
      auto fields = Parse(ctx, R"(%struct.F = type { i8, ptr, i64, [4 x i64], [8 x i8] }
@g = global %struct.F zeroinitializer
define void @fields(ptr "zemyx_dtrans_func_index"="1" %p, i64 %a, i64 %i, <2 x ptr> %v, i1 %k) !zemyx.dtrans.func.type !4 {
entry:
  %u = extractelement <2 x ptr> %v, i32 0
  %uf = getelementptr %struct.F, ptr %u, i64 0, i32 1
  %pf = getelementptr %struct.F, ptr %p, i64 0, i32 1
  %pf2 = getelementptr %struct.F, ptr %p, i64 0, i32 2
  %pz = getelementptr %struct.F, ptr %p, i64 0, i32 0
  %pi = getelementptr %struct.F, ptr %p, i64 %i, i32 1
  %nf = getelementptr %struct.F, ptr null, i64 0, i32 2
  %vf = getelementptr %struct.F, <2 x ptr> %v, i64 0, i32 1
  %arr = getelementptr %struct.F, ptr %p, i64 0, i32 3
  %a2 = getelementptr [4 x i64], ptr %arr, i64 0, i64 2
  %ai = getelementptr [4 x i64], ptr %arr, i64 0, i64 %i
  %aneg = getelementptr [4 x i64], ptr %arr, i64 0, i64 -1
  %bytes = getelementptr %struct.F, ptr %p, i64 0, i32 4
  %b0 = getelementptr [8 x i8], ptr %bytes, i64 0, i64 0
  %bi = getelementptr [8 x i8], ptr %bytes, i64 0, i64 %i
  %ui = getelementptr [4 x i64], ptr %u, i64 0, i64 %i
  store ptr getelementptr (%struct.F, ptr @g, i64 0, i32 1), ptr %pf
  br label %loop
loop:
  %c = phi ptr [ %p, %entry ], [ %cl, %loop ]
  %cf = getelementptr %struct.F, ptr %c, i64 0, i32 1
  %cl = load ptr, ptr %cf
  br i1 %k, label %loop, label %exit
exit:
  ret void
dead:
  %self = getelementptr %struct.F, ptr %self, i64 0, i32 1
  br label %dead
}
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.F zeroinitializer, i32 5, !1, !2, !3, !6, !7}
!1 = !{i8 0, i32 0}
!2 = !{%struct.F zeroinitializer, i32 1}
!3 = !{i64 0, i32 0}
!4 = distinct !{!2}
!5 = !{!"void", i32 0}
!6 = !{!"A", i32 4, !3}
!7 = !{!"A", i32 8, !1}
)");
      ASSERT_TRUE(fields);
      Compare("elements of a named aggregate", *fields);
    }
    // Elements of an array of pointers, which the walk answers by the
    // base's declared types and marks: the same element from two bases of
    // one declared type, from a base declared as another type and from a
    // base in a cycle through a phi; a constant, a variable, a zero and an
    // out-of-range index; bases declared as an i64 pointer (whose decoding
    // fails and marks the base unhandled, for the second base too) and as
    // an i8 pointer (whose only type is skipped).
    {
      LLVMContext ctx;
      auto arrays = Parse(ctx, R"(%struct.H = type { i64, [2 x ptr], ptr }
define void @arrays(ptr "zemyx_dtrans_func_index"="1" %p, ptr "zemyx_dtrans_func_index"="1" %q, ptr "zemyx_dtrans_func_index"="2" %w, ptr "zemyx_dtrans_func_index"="2" %v, ptr "zemyx_dtrans_func_index"="3" %b, i64 %i, i1 %k) !zemyx.dtrans.func.type !5 {
entry:
  %pa = getelementptr %struct.H, ptr %p, i64 0, i32 1
  %qa = getelementptr %struct.H, ptr %q, i64 0, i32 1
  %p1 = getelementptr [2 x ptr], ptr %pa, i64 0, i64 1
  %q1 = getelementptr [2 x ptr], ptr %qa, i64 0, i64 1
  %pi = getelementptr [2 x ptr], ptr %pa, i64 0, i64 %i
  %qi = getelementptr [2 x ptr], ptr %qa, i64 0, i64 %i
  %p0 = getelementptr [2 x ptr], ptr %pa, i64 0, i64 0
  %p5 = getelementptr [2 x ptr], ptr %pa, i64 0, i64 5
  %pp = getelementptr [2 x ptr], ptr %p, i64 0, i64 1
  %w1 = getelementptr [2 x ptr], ptr %w, i64 0, i64 1
  %v1 = getelementptr [2 x ptr], ptr %v, i64 0, i64 1
  %b1 = getelementptr [2 x ptr], ptr %b, i64 0, i64 1
  %b0 = getelementptr [2 x ptr], ptr %b, i64 0, i64 0
  %l = load ptr, ptr %p1
  store ptr %l, ptr %q1
  br label %loop
loop:
  %c = phi ptr [ %pa, %entry ], [ %cn, %loop ]
  %cn = getelementptr [2 x ptr], ptr %c, i64 0, i64 1
  %c1 = getelementptr [2 x ptr], ptr %c, i64 0, i64 1
  br i1 %k, label %loop, label %exit
exit:
  ret void
}
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.H zeroinitializer, i32 3, !1, !2, !3}
!1 = !{i64 0, i32 0}
!2 = !{!"A", i32 2, !3}
!3 = !{%struct.H zeroinitializer, i32 1}
!5 = distinct !{!3, !6, !7}
!6 = !{i64 0, i32 1}
!7 = !{i8 0, i32 1}
)");
      ASSERT_TRUE(arrays);
      Compare("elements of an array of pointers", *arrays);
    }
    // The collections of values whose users the walk keeps without going
    // past them, against those of the task stack: a user of the value in
    // two operands, more users than a short collection holds, and kept
    // users before one the infer walk follows (an address computation of
    // one index into a struct, a select, a cast back to an integer).
    // @second: users the walk goes past once: a store of the value into an
    // address computed from it (met from both), one user of two such users,
    // a user of one in both operands, a second round the walk goes past
    // again (a load of a pointer, then an address computation of it), and
    // a second round of more entries than a short collection holds.
    LLVMContext ctx;
    auto users = Parse(ctx, R"(%struct.N = type { ptr, i64 }
%struct.P = type { i64, i32 }
declare void @take(ptr, ptr)
define void @roots(ptr %n, ptr %p, i64 %a, i64 %b, i64 %c, i64 %d, i1 %k) {
entry:
  %next = getelementptr %struct.N, ptr %n, i64 0, i32 0
  %count = getelementptr %struct.P, ptr %p, i64 0, i32 1
  %slot = alloca ptr
  %twice = inttoptr i64 %a to ptr
  store ptr %twice, ptr %twice
  %self = icmp eq ptr %twice, %twice
  call void @take(ptr %twice, ptr %twice)
  store ptr %twice, ptr %next
  %many = inttoptr i64 %b to ptr
  store ptr %many, ptr %next
  store ptr %many, ptr %slot
  store i32 0, ptr %many
  %m1 = icmp eq ptr %many, %n
  %m2 = icmp ne ptr %many, %p
  call void @take(ptr %many, ptr %n)
  store ptr %n, ptr %many
  store ptr %p, ptr %many
  %m3 = icmp ult ptr %many, %slot
  %then = inttoptr i64 %c to ptr
  store ptr %then, ptr %slot
  %t1 = icmp eq ptr %then, %n
  %field = getelementptr %struct.N, ptr %then, i64 1
  store ptr %then, ptr %next
  %last = inttoptr i64 %d to ptr
  store ptr %last, ptr %count
  %pick = select i1 %k, ptr %last, ptr %n
  %back = ptrtoint ptr %last to i64
  store ptr %pick, ptr %next
  ret void
}
define void @second(ptr %n, i64 %a, i64 %b, i64 %c, i64 %d, i64 %e, i1 %k) {
entry:
  %next = getelementptr %struct.N, ptr %n, i64 0, i32 0
  %r1 = inttoptr i64 %a to ptr
  %r1f = getelementptr %struct.N, ptr %r1, i64 1
  store ptr %r1, ptr %r1f
  %r1c = icmp eq ptr %r1f, %r1f
  store ptr %r1f, ptr %next
  %r2 = inttoptr i64 %b to ptr
  %r2i = ptrtoint ptr %r2 to i64
  %r2s = sub i64 %r2i, 8
  %r2p = select i1 %k, ptr %r2, ptr %n
  store ptr %r2p, ptr %next
  store ptr %r2, ptr %next
  %r2c = icmp eq ptr %r2p, %r2
  %r3 = inttoptr i64 %c to ptr
  store ptr %r3, ptr %next
  %r3l = load ptr, ptr %r3
  %r3g = getelementptr %struct.N, ptr %r3l, i64 1
  %r4 = inttoptr i64 %d to ptr
  %r4a = getelementptr %struct.N, ptr %r4, i64 1
  %r4b = getelementptr %struct.N, ptr %r4, i64 2
  %r4c = icmp eq ptr %r4a, %r4b
  store ptr %r4a, ptr %r4b
  store ptr %r4, ptr %r4a
  %r5 = inttoptr i64 %e to ptr
  %r5s = select i1 %k, ptr %r5, ptr %n
  store ptr %r5, ptr %next
  store ptr %r5s, ptr %next
  store ptr %n, ptr %r5s
  %r5c1 = icmp eq ptr %r5s, %n
  %r5c2 = icmp ne ptr %r5s, %next
  store ptr %r5s, ptr %r5s
  %r5c3 = icmp ult ptr %r5s, %n
  %r5c4 = icmp ugt ptr %r5s, %next
  %r5c5 = icmp eq ptr %r5s, %r5
  store ptr %r5s, ptr %r5
  %r5c6 = icmp sle ptr %r5s, %n
  %r5c7 = icmp sge ptr %r5s, %next
  %r5c8 = icmp slt ptr %r5s, %n
  %r5c9 = icmp sgt ptr %r5s, %next
  %r5c10 = icmp ule ptr %r5s, %n
  %r5c11 = icmp uge ptr %r5s, %next
  %r5c12 = icmp ne ptr %r5s, %n
  %r5c13 = icmp eq ptr %r5s, %next
  ret void
}
)");
    ASSERT_TRUE(users);
    Compare("users of collected values", *users);
    // A chain of ptrtoint/inttoptr pairs whose second block is laid out
    // after a block that uses it: the users' collections analyse the
    // chain's links out of order, and a link's walk meets a comparison
    // whose other operand, a link not yet complete, the walk's collection
    // analyses again each time.
    auto late = Parse(ctx, R"(define void @late(ptr %p0, ptr %q) {
entry:
  %i1 = ptrtoint ptr %p0 to i64
  %v1 = inttoptr i64 %i1 to ptr
  %i2 = ptrtoint ptr %v1 to i64
  %s2 = sub i64 %i2, 8
  %v2 = inttoptr i64 %s2 to ptr
  %i3 = ptrtoint ptr %v2 to i64
  %v3 = inttoptr i64 %i3 to ptr
  br label %second
use:
  %int = ptrtoint ptr %v6 to i64
  store i64 %int, ptr %q
  %field = getelementptr i32, ptr %v8, i64 1
  %same = icmp eq ptr %v5, %v6
  br label %end
second:
  %i4 = ptrtoint ptr %v3 to i64
  %v4 = inttoptr i64 %i4 to ptr
  %i5 = ptrtoint ptr %v4 to i64
  %v5 = inttoptr i64 %i5 to ptr
  %i6 = ptrtoint ptr %v5 to i64
  %s6 = sub i64 %i6, 8
  %v6 = inttoptr i64 %s6 to ptr
  %i7 = ptrtoint ptr %v6 to i64
  %v7 = inttoptr i64 %i7 to ptr
  %i8 = ptrtoint ptr %v7 to i64
  %v8 = inttoptr i64 %i8 to ptr
  br label %use
end:
  %last = load i32, ptr %v8
  ret void
}
)");
    ASSERT_TRUE(late);
    Compare("a chain used out of layout order", *late);
  }
}

} // namespace
