// Fixed DTrans signatures of library functions and intrinsics.

#include "DTransTestSupport.h"

#include "DTransLibraryInfo.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"

using namespace llvm;
using namespace llvm::dtransOP;
using DTransTest::Parse;
using DTransTest::Text;

namespace {

// Checks the DTrans signatures that DTransLibraryInfo gives for library functions and intrinsics
// declared in a parsed IR module. Each test builds a Fixture from this text plus optional extra
// globals, registers structs with the type manager, initializes the table and then asks it about
// functions by name. Registration comes first, since a signature that mentions the FILE or ident_t
// struct is null when the manager does not know that struct. The tests also cover caching,
// uniquing and functions switched off for the target.
const char* const kCalls = R"(
%struct._ZTS8_IO_FILE._IO_FILE = type { i32, ptr }
%struct.ident_t = type { i32, i32, i32, i32, ptr }
@stream = external global %struct._ZTS8_IO_FILE._IO_FILE
declare ptr @calloc(i64, i64)
declare i32 @fputc(i32, ptr)
declare i32 @puts(ptr)
declare i64 @fwrite(ptr, i64, i64, ptr)
declare void @__kmpc_barrier(ptr, i32)
declare void @__cxa_throw(ptr, ptr, ptr)
declare i32 @atexit(ptr)
declare void @never_called(ptr)
declare ptr @not_a_library_function(ptr)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
declare void @llvm.lifetime.start.p0(ptr)
declare void @llvm.icall.branch.funnel(...)
declare ptr @llvm.stacksave.p0()
declare i1 @llvm.type.test(ptr, metadata)
declare void @llvm.trap()
define void @user(ptr %p) {
  %a = call ptr @calloc(i64 1, i64 2)
  %b = call i32 @fputc(i32 1, ptr %p)
  %c = call i32 @puts(ptr %p)
  %d = call i64 @fwrite(ptr %p, i64 1, i64 1, ptr %p)
  call void @__kmpc_barrier(ptr %p, i32 0)
  call void @__cxa_throw(ptr %p, ptr %p, ptr %p)
  %e = call i32 @atexit(ptr %p)
  %f = call ptr @not_a_library_function(ptr %p)
  call void @llvm.memcpy.p0.p0.i64(ptr %p, ptr %p, i64 8, i1 false)
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 8, i1 false)
  %slot = alloca i32
  call void @llvm.lifetime.start.p0(ptr %slot)
  %s = call ptr @llvm.stacksave.p0()
  %t = call i1 @llvm.type.test(ptr %p, metadata !"x")
  call void @llvm.trap()
  ret void
}
)";

// Members are built in declaration order and lean on the earlier ones: the module needs ctx, tli
// needs impl, and library needs tm. The callback inside library captures this, so a Fixture must
// stay at the address where it was built.
struct Fixture {
  explicit Fixture(const std::string& extra = "")
      : module(Parse(ctx, kCalls + extra)), impl(module->getTargetTriple()), tli(impl) {}
  /// The signature table on a manager that knows the module's structs.
  DTransLibraryInfo& Table() {
    // The module lists only structs it really uses. @stream brings in the FILE struct, while
    // ident_t appears only if the extra text adds a global of that type.
    for (StructType* s : module->getIdentifiedStructTypes())
      tm.getOrCreateStructType(s);
    library.initialize(*module);
    return library;
  }
  LLVMContext ctx;
  std::unique_ptr<Module> module;
  TargetLibraryInfoImpl impl;
  TargetLibraryInfo tli;
  DTransTypeManager tm{ctx};
  // Counts runs of the callback below, which lets a test tell a cached answer from one worked out
  // again.
  unsigned tliRequests = 0;
  DTransLibraryInfo library{tm, [this](const Function&) -> const TargetLibraryInfo& {
                              ++tliRequests;
                              return tli;
                            }};
};

TEST(DTransLibraryInfo, SignaturesOfLibraryFunctionsAndIntrinsics) {
  // This global does two jobs: it makes ident_t one of the module's used structs, and its name
  // marks it as the source of the location type in the __kmpc_barrier row.
  Fixture f("@.kmpc_loc.0.0 = global %struct.ident_t zeroinitializer\n");
  DTransLibraryInfo& table = f.Table();
  struct Row {
    const char* function;
    const char* signature;
  } rows[] = {
      {"calloc", "i8* (i64, i64)"},
      {"fputc", "i32 (i32, %struct._ZTS8_IO_FILE._IO_FILE*)"},
      {"fwrite", "i64 (i8*, i64, i64, %struct._ZTS8_IO_FILE._IO_FILE*)"},
      {"puts", "i32 (i8*)"},
      {"__kmpc_barrier", "void (%struct.ident_t*, i32)"},
      {"__cxa_throw", "void (i8*, i8*, i8*)"},
      {"atexit", "i32 (void (i8*)*)"},
      {"llvm.memcpy.p0.p0.i64", "void (i8*, i8*, i64, i1)"},
      {"llvm.memset.p0.i64", "void (i8*, i8, i64, i1)"},
      {"llvm.lifetime.start.p0", "void (i8*)"},
      {"llvm.icall.branch.funnel", "void (...)"},
      {"llvm.stacksave.p0", "i8* ()"},
      {"llvm.type.test", "i1 (i8*, metadata)"},
      {"llvm.trap", "null"},
      {"never_called", "null"},
      {"not_a_library_function", "null"},
  };
  // A signature does not depend on a call: llvm.icall.branch.funnel has one though @user never
  // calls it, while llvm.trap is called and has none.
  for (const Row& row : rows)
    EXPECT_EQ(Text(table.getDTransFunctionType(f.module->getFunction(row.function))),
              row.signature)
        << row.function;
  Function* memcpy = f.module->getFunction("llvm.memcpy.p0.p0.i64");
  // Argument indexes start at 0, so 3 picks the trailing i1 of (i8*, i8*, i64, i1).
  EXPECT_EQ(Text(table.getFunctionArgumentType(memcpy, 3)), "i1");
  EXPECT_EQ(Text(table.getFunctionReturnType(memcpy)), "void");
  EXPECT_EQ(table.getFunctionReturnType(f.module->getFunction("llvm.trap")), nullptr);
}

TEST(DTransLibraryInfo, AnswersAreCachedAndUniqued) {
  Fixture f;
  DTransLibraryInfo& table = f.Table();
  Function* calloc = f.module->getFunction("calloc");
  DTransFunctionType* first = table.getDTransFunctionType(calloc);
  ASSERT_TRUE(first);
  // Read after the first answer, so only requests made by the second lookup could change the
  // count.
  const unsigned requests = f.tliRequests;
  EXPECT_EQ(table.getDTransFunctionType(calloc), first);
  EXPECT_EQ(f.tliRequests, requests) << "the second answer comes from the cache";
  DTransType* p8 = f.tm.getOrCreatePointerType(f.tm.getOrCreateAtomicType(Type::getInt8Ty(f.ctx)));
  DTransType* i64 = f.tm.getOrCreateAtomicType(Type::getInt64Ty(f.ctx));
  // Building i8* (i64, i64) by hand yields the same pointer, because the manager keeps one object
  // per distinct type.
  EXPECT_EQ(first, f.tm.getOrCreateFunctionType(p8, {i64, i64}, false));
}

TEST(DTransLibraryInfo, MissingBuildingBlocksAndUnavailableFunctionsGiveNoSignature) {
  // No FILE struct, no ".kmpc_loc" global: the rows that need them are null.
  {
    Fixture f;
    // Table() would register every struct, so the test fills the manager itself and leaves one
    // out.
    for (StructType* s : f.module->getIdentifiedStructTypes())
      if (s->getName() != "struct._ZTS8_IO_FILE._IO_FILE")
        f.tm.getOrCreateStructType(s);
    f.library.initialize(*f.module);
    EXPECT_EQ(f.library.getDTransFunctionType(f.module->getFunction("fputc")), nullptr);
    EXPECT_EQ(f.library.getDTransFunctionType(f.module->getFunction("__kmpc_barrier")), nullptr);
  }
  // The first ".kmpc_loc" global with a named struct decides, even when the
  // manager does not know that struct.
  {
    // The first global has an unnamed struct and is passed over. The second has %struct.other and
    // settles the choice, so the usable ident_t on the third is not consulted.
    Fixture f("%struct.other = type { i32 }\n"
              "@.kmpc_loc.1 = global { i32 } zeroinitializer\n"
              "@.kmpc_loc.2 = global %struct.other zeroinitializer\n"
              "@.kmpc_loc.3 = global %struct.ident_t zeroinitializer\n");
    for (StructType* s : f.module->getIdentifiedStructTypes())
      if (s->getName() != "struct.other")
        f.tm.getOrCreateStructType(s);
    f.library.initialize(*f.module);
    EXPECT_EQ(f.library.getDTransFunctionType(f.module->getFunction("__kmpc_barrier")), nullptr);
  }
  // Functions the target does not have.
  {
    Fixture f;
    f.impl.setUnavailable(LibFunc_puts);
    f.impl.setUnavailable(LibFunc_calloc);
    // Assigned in place because the callback returns a reference to this member. It happens before
    // the first lookup, so no earlier answer can be cached.
    f.tli = TargetLibraryInfo(f.impl);
    DTransLibraryInfo& table = f.Table();
    EXPECT_EQ(table.getDTransFunctionType(f.module->getFunction("puts")), nullptr);
    EXPECT_EQ(table.getDTransFunctionType(f.module->getFunction("calloc")), nullptr);
    // Switching off puts and calloc leaves other functions of the same table untouched.
    EXPECT_NE(table.getDTransFunctionType(f.module->getFunction("fwrite")), nullptr);
  }
}

} // namespace
