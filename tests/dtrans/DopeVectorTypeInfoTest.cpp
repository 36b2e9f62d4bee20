// The descriptor table read from "xqj.types.dv": lookups, ranks, and the
// entries that invalidate the whole table.

#include "DTransTestSupport.h"

#include "DopeVectorTypeInfo.h"

#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/PassInstrumentation.h>
#include <llvm/IR/PassManager.h>

using namespace llvm;

namespace {

// Parses a small module with four struct types, appends a metadata table to it, and checks what
// the descriptor information answers about each type. Load joins the two texts, so a table can
// refer to the types by name. The queries are asked with no table, with a good one and with
// several bad ones. One bad entry empties the whole table, and from then on the queries find
// nothing.
const char* const kTypes = R"(
%dv.rank3 = type { ptr, i64, i64, i64, i64, i64, [3 x { i64, i64, i64 }] }
%dv.six = type { ptr, i64, i64, i64, i64, i64 }
%dv.last.not.array = type { ptr, i64, i64, i64, i64, i64, i64 }
%other = type { i32 }
@keep = global [4 x ptr] [ptr @a, ptr @b, ptr @c, ptr @d]
@a = global %dv.rank3 zeroinitializer
@b = global %dv.six zeroinitializer
@c = global %dv.last.not.array zeroinitializer
@d = global %other zeroinitializer
)";

// The module is declared after the context, so it is destroyed first, as LLVM requires. The struct
// lives on the heap because a context can be neither copied nor moved.
struct Loaded {
  LLVMContext ctx;
  std::unique_ptr<Module> module;
  DopeVectorTypeInfo info;
  Type* type(const char* name) { return StructType::getTypeByName(ctx, name); }
};

std::unique_ptr<Loaded> Load(const std::string& table) {
  auto loaded = std::make_unique<Loaded>();
  loaded->module = DTransTest::Parse(loaded->ctx, kTypes + table);
  // A parse error has already been recorded as a failure by Parse. The info then stays unloaded,
  // and the tests assert on the module before they use it.
  if (loaded->module)
    loaded->info.loadDopeVectorTypeMap(*loaded->module);
  return loaded;
}

TEST(DopeVectorTypeInfo, WithoutTheTableEveryQueryAnswersNothing) {
  auto t = Load("");
  ASSERT_TRUE(t->module);
  // A missing table is not an error: the information is valid and merely empty.
  EXPECT_TRUE(t->info.isValid());
  EXPECT_TRUE(t->info.getMap().empty());
  for (const char* name : {"dv.rank3", "dv.six", "other"}) {
    EXPECT_FALSE(t->info.isDopeVectorType(t->type(name)));
    EXPECT_EQ(t->info.getDopeVectorElementType(t->type(name)), nullptr);
    EXPECT_EQ(t->info.getDopeVectorArrayRank(t->type(name)), 0u);
  }
  ModuleAnalysisManager manager;
  // The analysis manager asks for pass instrumentation before it runs any analysis, so this one
  // has to be registered as well.
  manager.registerPass([] { return PassInstrumentationAnalysis(); });
  manager.registerPass([] { return DopeVectorTypeAnalysis(); });
  DopeVectorTypeInfo& result = manager.getResult<DopeVectorTypeAnalysis>(*t->module);
  EXPECT_TRUE(result.isValid());
  EXPECT_TRUE(result.getMap().empty());
}

TEST(DopeVectorTypeInfo, OpenCLKernelsHaveNoDescriptors) {
  for (const char* file : {"kernels.ll", "structs.ll", "generic_global.ll"}) {
    LLVMContext ctx;
    SMDiagnostic error;
    auto module = parseAssemblyFile(std::string(ZEMYX_KT_INPUTS "/") + file, error, ctx);
    ASSERT_TRUE(module) << file << ": " << error.getMessage().str();
    DopeVectorTypeInfo info;
    info.loadDopeVectorTypeMap(*module);
    EXPECT_TRUE(info.isValid()) << file;
    EXPECT_TRUE(info.getMap().empty()) << file;
    // Asking about every named struct of the module tests the query itself, not only that the map
    // is empty.
    for (StructType* type : module->getIdentifiedStructTypes())
      EXPECT_FALSE(info.isDopeVectorType(type)) << file;
  }
}

TEST(DopeVectorTypeInfo, EntriesGiveElementTypesAndRanks) {
  auto t = Load(R"(
!xqj.types.dv = !{!0, !1, !0, !2}
!0 = !{%dv.rank3 zeroinitializer, double 0.0}
!1 = !{%dv.six zeroinitializer, i32 0}
!2 = !{%dv.last.not.array zeroinitializer, float 0.0, !"extra operands are allowed"}
)");
  ASSERT_TRUE(t->module);
  EXPECT_TRUE(t->info.isValid());
  EXPECT_EQ(t->info.getMap().size(), 3u);  // the repeated pair is one entry
  // The map keeps the order of the table, so the type of the first entry is at the front.
  EXPECT_EQ(t->info.getMap().front().first, t->type("dv.rank3"));
  EXPECT_TRUE(t->info.isDopeVectorType(t->type("dv.rank3")));
  EXPECT_FALSE(t->info.isDopeVectorType(t->type("other")));
  EXPECT_TRUE(t->info.getDopeVectorElementType(t->type("dv.rank3"))->isDoubleTy());
  EXPECT_TRUE(t->info.getDopeVectorElementType(t->type("dv.six"))->isIntegerTy(32));
  // The rank is the length of the array that ends the struct: [3 x { i64, i64, i64 }] gives 3.
  // Without that array, or with a plain i64 in its place, it is 0. A rank of 0 therefore does not
  // mean that the type is no descriptor.
  EXPECT_EQ(t->info.getDopeVectorArrayRank(t->type("dv.rank3")), 3u);
  EXPECT_EQ(t->info.getDopeVectorArrayRank(t->type("dv.six")), 0u);
  EXPECT_EQ(t->info.getDopeVectorArrayRank(t->type("dv.last.not.array")), 0u);

  // Loading the table of a second module adds to the first.
  t->info.updateDopeVectorElementType(t->type("dv.six"), Type::getInt64Ty(t->ctx));
  // An update replaces the element type of a known entry, i32 by i64 for dv.six, and adds an entry
  // for a type the table did not list.
  t->info.updateDopeVectorElementType(t->type("other"), Type::getInt8Ty(t->ctx));
  EXPECT_TRUE(t->info.getDopeVectorElementType(t->type("dv.six"))->isIntegerTy(64));
  EXPECT_TRUE(t->info.isDopeVectorType(t->type("other")));
}

// Each table is malformed or contradictory: the table becomes invalid, and
// stays so whatever is edited or loaded afterwards.
TEST(DopeVectorTypeInfo, BadEntriesInvalidateTheWholeTable) {
  // In order: one type with two element types, no element type, an empty entry, a string in place
  // of the descriptor, a null element type, and a node where a constant is needed.
  const char* const tables[] = {
      // One table of two entries, written over two lines.
      ("!xqj.types.dv = !{!0, !1}\n!0 = !{%dv.rank3 zeroinitializer, double 0.0}\n"
       "!1 = !{%dv.rank3 zeroinitializer, float 0.0}\n"),
      "!xqj.types.dv = !{!0}\n!0 = !{%dv.rank3 zeroinitializer}\n",
      "!xqj.types.dv = !{!0}\n!0 = !{}\n",
      "!xqj.types.dv = !{!0}\n!0 = !{!\"dv\", double 0.0}\n",
      "!xqj.types.dv = !{!0}\n!0 = !{%dv.rank3 zeroinitializer, null}\n",
      "!xqj.types.dv = !{!0}\n!0 = !{%dv.rank3 zeroinitializer, !1}\n!1 = !{}\n",
  };
    for (size_t i = 0; i < std::size(tables); ++i) {
    auto t = Load(tables[i]);
    ASSERT_TRUE(t->module) << i;
    EXPECT_FALSE(t->info.isValid()) << i;
    // Nothing is kept from a bad table. In the first one, entry !0 is well formed by itself and is
    // dropped all the same.
    EXPECT_TRUE(t->info.getMap().empty()) << i;
    t->info.updateDopeVectorElementType(t->type("dv.rank3"), Type::getDoubleTy(t->ctx));
    // The map does take the edit and grows to one entry, but the queries below still answer
    // nothing. They depend on the validity of the table, not only on the map.
    EXPECT_EQ(t->info.getMap().size(), 1u) << i;
    EXPECT_FALSE(t->info.isDopeVectorType(t->type("dv.rank3"))) << i;
    EXPECT_EQ(t->info.getDopeVectorElementType(t->type("dv.rank3")), nullptr) << i;
    EXPECT_EQ(t->info.getDopeVectorArrayRank(t->type("dv.rank3")), 0u) << i;
    t->info.loadDopeVectorTypeMap(*t->module);
    EXPECT_FALSE(t->info.isValid()) << i;
  }
}

} // namespace
