//===- RuntimeServiceTest.cpp - What a called built-in is -----------------===//

#include "IRFixtures.h"

#include "Utils/BuiltinLibInfo.h"
#include "Utils/RuntimeService.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// Checks what RuntimeService answers about a called built-in, partly from its name and partly by
// looking it up in the built-in modules, and how BuiltinLibInfo gathers those modules. The fixture
// parses one module file anew for each test, and the service receives plain Module pointers, so
// the modules must outlive it. Tests with an empty service show which answers need no module. The
// holder tests then check that modules added or loaded later reach the service, and that given
// modules take the place of files.
class RuntimeServiceQueries : public testing::Test {
protected:
  void SetUp() override {
    builtins = loadFixture(context, "runtime-service-builtins.ll");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the module
    // without checking it again.
    ASSERT_TRUE(builtins);
  }

  // Members are destroyed in reverse order, so the context must stay above the module that lives
  // in it.
  LLVMContext context;
  std::unique_ptr<Module> builtins;
};

TEST_F(RuntimeServiceQueries, SideEffectsAndSpeculation) {
  RuntimeService service(builtins.get());
  // The two answers are independent. A barrier has no side effect in this sense but must not be
  // speculated, while sub_group_reduce_add is the other way round, so neither column can be
  // derived from the other.
  struct Row {
    const char *Name;
    bool NoSideEffect;
    bool Speculative;
  };
  // Near misses stand beside the matches: get_base_global_id is recognised only with its trailing
  // dot, and llvm.dbg.value is not recognised once a type suffix follows.
  const Row rows[] = {
      // Work-item queries need no definition.
      {"_Z13get_global_idj", true, true},
      {"_Z22get_sub_group_local_idv", true, true},
      {"get_base_global_id.", true, true},
      {"get_base_global_id", false, false},
      // Intrinsics by whole name.
      {"llvm.dbg.value", true, false},
      {"llvm.var.annotation", true, false},
      {"llvm.dbg.value.i32", false, false},
      {"fake.extract.element3", true, false},
      {"_Z17__retbyvector_fooi", true, false},
      // Defined built-ins.
      {"_Z3cosf", true, true},
      {"_Z20sub_group_reduce_addi", false, true},
      {"_Z10atomic_addPU3AS1Vii", false, false},
      {"_Z10ndrange_1Dm", true, false},
      {"_Z9mem_fencej", true, false},
      {"_Z7barrierj", true, false},
      {"_Z15get_image_width14ocl_image2d_ro", true, true},
      // A barrier the modules do not define: the search comes first.
      {"_Z18work_group_barrierj", false, false},
      {"unknown_function", false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(service.hasNoSideEffect(row.Name), row.NoSideEffect);
    EXPECT_EQ(service.isSafeToSpeculativeExecute(row.Name), row.Speculative);
  }
}

TEST_F(RuntimeServiceQueries, NameOnlyQueries) {
  RuntimeService service(builtins.get());
  EXPECT_TRUE(service.isSyncWithNoSideEffect("_Z18work_group_barrierj"));
  EXPECT_TRUE(service.isSyncWithNoSideEffect("_Z14read_mem_fencej"));
  // The plain name without its mangling is not accepted here.
  EXPECT_FALSE(service.isSyncWithNoSideEffect("mem_fence"));
  // The shuffle and all patterns also match inside a longer name, with or without mangling.
  EXPECT_TRUE(service.needsVPlanStyleMask("_Z22zemyx_sub_group_shuffleDv4_fj"));
  EXPECT_TRUE(service.needsVPlanStyleMask("my_sub_group_all_wrapper"));
  EXPECT_FALSE(service.needsVPlanStyleMask("_Z20sub_group_reduce_mulj"));
  for (const char *name : {"_Z15get_image_width14ocl_image3d_rw", "_Z16get_image_height14ocl_image2d_ro",
                           "_Z15get_image_depth14ocl_image3d_ro", "_Z13get_image_dim14ocl_image2d_ro",
                           "_Z27get_image_channel_data_type14ocl_image1d_ro"})
    EXPECT_TRUE(service.isImageDescBuiltin(name)) << name;
  // The whole demangled name has to match: one more letter, as in get_image_widths, or a missing
  // mangling is refused. Channel order is refused as well, although channel data type is accepted.
  for (const char *name : {"_Z16get_image_widths", "get_image_width",
                           "_Z24get_image_channel_order14ocl_image1d_ro"})
    EXPECT_FALSE(service.isImageDescBuiltin(name)) << name;
}

// Modules are searched in the given order, so cos comes from the first although the second defines
// it too. A bare declaration is enough for a function to be found, and for atomic_sub to count as
// atomic.
TEST_F(RuntimeServiceQueries, AtomicsAndModuleOrder) {
  std::unique_ptr<Module> second = parseIR(context, R"(
define float @_Z3cosf(float %x) { ret float %x }
declare i32 @_Z10atomic_subPU3AS1Vii(ptr addrspace(1), i32)
)");
  ASSERT_TRUE(second);
  Module *modules[] = {builtins.get(), second.get()};
  RuntimeService service(modules);
  EXPECT_EQ(service.findFunctionInBuiltinModules("_Z3cosf"), builtins->getFunction("_Z3cosf"));
  EXPECT_EQ(service.findFunctionInBuiltinModules("_Z10atomic_subPU3AS1Vii"),
            second->getFunction("_Z10atomic_subPU3AS1Vii"));
  EXPECT_TRUE(service.isAtomicBuiltin("_Z10atomic_addPU3AS1Vii"));
  EXPECT_TRUE(service.isAtomicBuiltin("_Z10atomic_subPU3AS1Vii"));
  EXPECT_FALSE(service.isAtomicBuiltin("_Z10atomic_incPU3AS1Vi"));
  EXPECT_FALSE(service.isAtomicBuiltin("_Z3cosf"));
}

TEST(RuntimeServiceEmpty, OnlyNameQueriesAnswer) {
  RuntimeService service;
  EXPECT_EQ(service.findFunctionInBuiltinModules("_Z3cosf"), nullptr);
  // An atomic-looking name is not enough; the function must be found in a module.
  EXPECT_FALSE(service.isAtomicBuiltin("_Z10atomic_addPU3AS1Vii"));
  EXPECT_TRUE(service.isSafeToSpeculativeExecute("_Z12get_local_idj"));
  EXPECT_FALSE(service.isSafeToSpeculativeExecute("_Z3cosf"));
  EXPECT_TRUE(service.hasNoSideEffect("llvm.assume"));
  // The fixture module makes this same name free of side effects. Without a module the search
  // fails first and the answer is the cautious one.
  EXPECT_FALSE(service.hasNoSideEffect("_Z9mem_fencej"));
}

TEST(RuntimeServiceMinMax, ScalarIntegerMinAndMax) {
  RuntimeService service;
  // Both flags are outputs that may be written even when the result is false, as far as the checks
  // get. A float min sets both, a vector min sets only IsMin, and an unmangled min sets neither.
  struct Row {
    const char *Name;
    bool Result;
    int IsMin;    ///< -1: left unchanged
    int IsSigned; ///< -1: left unchanged
  };
  const Row rows[] = {
      {"_Z3minii", true, 1, 1},       {"_Z3minjj", true, 1, 0},
      {"_Z3maxll", true, 0, 1},       {"_Z3maxmm", true, 0, 0},
      {"_Z3minff", false, 1, 0},      {"_Z3minDv4_iS_", false, 1, -1},
      {"_Z3absi", false, 0, -1},      {"_Z5mymini", false, 0, -1},
      {"min", false, -1, -1},         {"_Z3minv", false, -1, -1},
      {"_Z3minQQ", false, -1, -1},    {"_Z3min", false, -1, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    // Running each row from both starting values tells a flag that was left alone from one that
    // was written with the value it already had.
    for (bool initial : {false, true}) {
      bool isMin = initial, isSigned = initial;
      EXPECT_EQ(service.isScalarMinMaxBuiltin(row.Name, isMin, isSigned), row.Result);
      EXPECT_EQ(isMin, row.IsMin < 0 ? initial : row.IsMin == 1);
      EXPECT_EQ(isSigned, row.IsSigned < 0 ? initial : row.IsSigned == 1);
    }
  }
}

TEST(BuiltinLibInfoHolder, ServiceFollowsTheModuleList) {
  LLVMContext context;
  std::unique_ptr<Module> given = parseIR(context, "declare float @_Z3sinf(float) memory(none) nounwind\n");
  ASSERT_TRUE(given);
  Module *givenModules[] = {given.get()};
  BuiltinLibInfo info(givenModules);
  // Asking for the service before the second module is added matters: the later query must see the
  // new module even though a service has already been used.
  EXPECT_NE(info.getRuntimeService().findFunctionInBuiltinModules("_Z3sinf"), nullptr);
  std::unique_ptr<Module> loaded = parseIR(context, "declare float @_Z3cosf(float) memory(none) nounwind\n");
  ASSERT_TRUE(loaded);
  // Ownership passes to the holder here, so the local pointer is null afterwards.
  info.addOwnedModule(std::move(loaded));
  EXPECT_EQ(info.getBuiltinModules().size(), 2u);
  EXPECT_TRUE(info.getRuntimeService().isSafeToSpeculativeExecute("_Z3cosf"));
}

} // namespace

namespace {

TEST(BuiltinLibInfoHolder, LoadsNamedFilesOnlyWithoutGivenModules) {
  LLVMContext context;
  std::unique_ptr<Module> kernel = parseIR(context, R"(
target datalayout = "e-m:e-i64:64-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"
)");
  ASSERT_TRUE(kernel);
  const std::string fixture = std::string(ZEMYX_KT_FIXTURES_DIR) + "/runtime-service-builtins.ll";
  // The array only refers to the characters of fixture, so the path needs a named string that
  // outlives both load calls.
  const StringRef files[] = {fixture, "", "/nonexistent/builtins.rtl"};

  BuiltinLibInfo loaded({});
  loaded.loadBuiltinModules(*kernel, files);
  // Three entries give two modules and one error: the unreadable path adds nothing to the module
  // list, and loading carries on without it.
  ASSERT_EQ(loaded.getBuiltinModules().size(), 2u);
  EXPECT_EQ(loaded.getBuiltinModules()[1]->getName(), "empty");
  // Each loaded module ends up with the triple and data layout of the kernel passed to
  // loadBuiltinModules.
  for (Module *M : loaded.getBuiltinModules()) {
    EXPECT_EQ(M->getTargetTriple(), kernel->getTargetTriple());
    EXPECT_EQ(M->getDataLayout(), kernel->getDataLayout());
  }
  EXPECT_TRUE(loaded.getRuntimeService().hasNoSideEffect("_Z3cosf"));
  // The unreadable file is kept as an error with the reader's message.
  ASSERT_EQ(loaded.getLoadErrors().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // message begins with the path.
  EXPECT_EQ(loaded.getLoadErrors()[0].rfind("/nonexistent/builtins.rtl: ", 0), 0u)
      << loaded.getLoadErrors()[0];

  std::unique_ptr<Module> given = parseIR(context, "");
  ASSERT_TRUE(given);
  Module *givenModules[] = {given.get()};
  BuiltinLibInfo kept(givenModules);
  kept.loadBuiltinModules(*kernel, files);
  // A module was given, so the file list is ignored: the count stays at one, and cos, which the
  // fixture file would have supplied, remains unknown.
  EXPECT_EQ(kept.getBuiltinModules().size(), 1u);
  EXPECT_FALSE(kept.getRuntimeService().hasNoSideEffect("_Z3cosf"));
}

} // namespace
