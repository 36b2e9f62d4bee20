// Padding known for pointer values: the annotation string, the walk through
// GEPs, phis and selects, and the module mark without which nothing counts.

#include "DTransTestSupport.h"
#include "SmallStack.h"

#include "DTransPaddedMalloc.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/CommandLine.h>

#include <thread>

using namespace llvm;

namespace {

// Checks getPaddingForValue, which reports how many bytes of padding are known behind a pointer,
// on small IR modules. The number starts in the string of an llvm.ptr.annotation call and is
// carried through GEPs, casts, phis and selects, where the smallest input wins. It counts only in
// a module that carries the flag below, so tests append this text to their IR or leave it out to
// see zeros. Helpers build the annotation string and find values by name; later tests cover long
// chains, the limit option and a kernel read from disk.
const char* const kMark = "!llvm.module.flags = !{!900}\n"
                          "!900 = !{i32 1, !\"zemyx.padded-malloc\", i32 1}\n";

/// The IR text of an i8 array global @name holding `bytes` (no NUL added).
std::string ByteArray(const std::string& name, StringRef bytes) {
  // The array length must equal the number of bytes written, or the IR does not parse. An empty
  // string gives a [0 x i8] array.
  std::string out = "@" + name + " = private constant [" + std::to_string(bytes.size()) + " x i8] c\"";
  // Each byte is written as a two-digit hex escape, so NULs and quotes survive the IR parser: 'p'
  // is 0x70 and becomes \70. The unsigned type keeps bytes above 127 from turning negative before
  // the shift.
  for (unsigned char c : bytes) {
    out += '\\';
    out += hexdigit(c >> 4);
    out += hexdigit(c & 15);
  }
  out += "\"\n";
  return out;
}

// Looks at instructions only, so arguments and globals are not found. A missing name records a
// failure here, because the null result alone would read as padding 0 and could match an expected
// zero.
Value* Named(Module& module, StringRef function, StringRef name) {
  for (Instruction& inst : instructions(*module.getFunction(function)))
    if (inst.getName() == name)
      return &inst;
  ADD_FAILURE() << "no value %" << name.str();
  return nullptr;
}

// Operand 0 is the pointer handed back as the result, and operand 1 points to the annotation
// string.
const char* const kAnnotationDecl =
    "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n";

/// The padding of a pointer annotated with `bytes` (the raw initializer).
int PaddingOfString(StringRef bytes, bool mark = true) {
  LLVMContext ctx;
  std::string ir = ByteArray("s", bytes) + kAnnotationDecl +
                   "define ptr @f(ptr %p) {\n"
                   "  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @s, ptr null, i32 0, "
                   "ptr null)\n  ret ptr %a\n}\n";
  if (mark)
    ir += kMark;
  auto module = DTransTest::Parse(ctx, ir);
  // No case expects -1, so IR that fails to parse cannot pass for a real answer.
  if (!module)
    return -1;
  return getPaddingForValue(Named(*module, "f", "a"));
}

TEST(PaddedAnnotation, StringsAreReadExactly) {
  struct Case {
    // Built with an explicit length in the table, since the bytes contain a NUL at which a plain C
    // string would stop.
    std::string bytes;
    int padding;
  };
  // The number follows C prefixes: 0x10 and 020 both mean 16. It must also fit a signed 32-bit
  // int: 2147483647 is accepted and 2147483648 gives 0. 4294967312 would become 16 if cut to 32
  // bits, so its 0 shows that the value is range-checked and not wrapped.
  const Case cases[] = {
      {std::string("padded 16 bytes\0", 16), 16},
      {std::string("padded 0x10 bytes\0", 18), 16},
      {std::string("padded 020 bytes\0", 17), 16},
      {std::string("padded 0 bytes\0", 15), 0},
      {std::string("padded 2147483647 bytes\0", 24), 2147483647},
      {std::string("padded 16 bytes \0", 17), 0},   // trailing blank
      {std::string("padded16 bytes\0", 15), 0},     // no blank after "padded"
      {std::string("padded 4294967312 bytes\0", 24), 0},  // 2^32 + 16
      {std::string("padded 2147483648 bytes\0", 24), 0},
      {std::string("padded 99999999999999999999999 bytes\0", 36), 0},
      {std::string("padded 0x bytes\0", 16), 0},
      {std::string("padded 09 bytes\0", 16), 0},    // not octal
      {std::string("padded 0b10 bytes\0", 18), 0},  // no binary form
      {std::string("padded  bytes\0", 14), 0},      // no number
      {std::string("padded - bytes\0", 15), 0},     // a sign only
      {std::string("padded -16 bytes\0", 17), -16},  // below 1: not padded
      {std::string("padded 16 bytes", 15), 0},      // no NUL
      {std::string("padded 16\0", 10), 0},
      {std::string("\0", 1), 0},
      {std::string(), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PaddingOfString(c.bytes), c.padding) << '"' << c.bytes << '"';
}

TEST(PaddedAnnotation, OtherAnnotationShapesGiveNothing) {
  // Each body names the annotated result %a in @f, which is where the loop looks. The i64 array is
  // 16 bytes long like the string, so its element type is what differs. The last call passes four
  // operands where the declaration takes five.
  const char* const bodies[] = {
      // The string reached through a constant expression counts...
      "@s = private addrspace(2) constant [16 x i8] c\"padded 16 bytes\\00\"\n"
      "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @f(ptr %p) {\n  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, "
      "ptr addrspacecast (ptr addrspace(2) @s to ptr), ptr null, i32 0, ptr null)\n  ret ptr %a\n}\n",
      // ...but not a zero initializer, a wider element type or a declaration,
      "@s = private constant [16 x i8] zeroinitializer\n"
      "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @f(ptr %p) {\n  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @s, "
      "ptr null, i32 0, ptr null)\n  ret ptr %a\n}\n",
      "@s = private constant [2 x i64] [i64 1, i64 0]\n"
      "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @f(ptr %p) {\n  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @s, "
      "ptr null, i32 0, ptr null)\n  ret ptr %a\n}\n",
      "@s = external constant [16 x i8]\n"
      "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @f(ptr %p) {\n  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @s, "
      "ptr null, i32 0, ptr null)\n  ret ptr %a\n}\n",
      // a string that is not a global,
      "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @f(ptr %p, ptr %s) {\n  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr %s, "
      "ptr null, i32 0, ptr null)\n  ret ptr %a\n}\n",
      // a call of another function, or of the intrinsic with the wrong type.
      "@s = private constant [16 x i8] c\"padded 16 bytes\\00\"\n"
      "declare ptr @annotate(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @f(ptr %p) {\n  %a = call ptr @annotate(ptr %p, ptr @s, ptr null, i32 0, "
      "ptr null)\n  ret ptr %a\n}\n",
      "@s = private constant [16 x i8] c\"padded 16 bytes\\00\"\n"
      "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @f(ptr %p) {\n  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @s, "
      "ptr null, i64 0)\n  ret ptr %a\n}\n",
  };
  // Runs parallel to bodies by index, and the loop takes its bound from bodies, so a new body
  // needs its number here at the same position.
  const int expected[] = {16, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(bodies); ++i) {
    LLVMContext ctx;
    auto module = DTransTest::Parse(ctx, std::string(bodies[i]) + kMark);
    // Has to be fatal, because the next line dereferences the module.
    ASSERT_TRUE(module) << i;
    EXPECT_EQ(getPaddingForValue(Named(*module, "f", "a")), expected[i]) << i;
  }
}

// One function holds every shape of the walk; each row names a value.
const char* const kWalk = R"(
@s16 = private constant [16 x i8] c"padded 16 bytes\00"
@s32 = private constant [16 x i8] c"padded 32 bytes\00"
@g = global i32 0
declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)
define void @f(ptr %p, ptr %q, i1 %c, i64 %n) {
entry:
  %a16 = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @s16, ptr null, i32 0, ptr null)
  %a32 = call ptr @llvm.ptr.annotation.p0.p0(ptr %q, ptr @s32, ptr null, i32 0, ptr null)
  %gep.const = getelementptr i8, ptr %a16, i64 100000
  %gep.var = getelementptr [4 x i32], ptr %a32, i64 %n, i64 3
  %cast = bitcast ptr %a16 to ptr
  %sel.both = select i1 %c, ptr %a32, ptr %a16
  %sel.one = select i1 %c, ptr %a32, ptr %q
  %sel.first = select i1 %c, ptr %p, ptr %a16
  %plain = getelementptr i8, ptr %p, i64 4
  br i1 %c, label %left, label %join
left:
  br label %join
join:
  %phi.both = phi ptr [ %a16, %entry ], [ %a32, %left ]
  %phi.one = phi ptr [ %a32, %entry ], [ %q, %left ]
  br label %loop
loop:
  %self = phi ptr [ %a16, %join ], [ %self, %loop ]
  %twin.a = phi ptr [ %a16, %join ], [ %twin.b, %loop ]
  %twin.b = phi ptr [ %a32, %join ], [ %twin.a, %loop ]
  %step = phi ptr [ %a16, %join ], [ %next, %loop ]
  %next = getelementptr i8, ptr %step, i64 16
  br i1 %c, label %loop, label %exit
exit:
  %after = getelementptr i8, ptr %next, i64 1
  ret void
}
)";

TEST(PaddingForValue, WalksGepsCastsPhisAndSelects) {
  LLVMContext ctx;
  auto module = DTransTest::Parse(ctx, std::string(kWalk) + kMark);
  ASSERT_TRUE(module);
  struct Row {
    const char* value;
    int padding;
  };
  // A GEP keeps its base's padding whatever the offset, so gep.const stays at 16 even 100000 bytes
  // on. sel.both takes the smaller of 32 and 16, while sel.one meets the bare %q and drops to 0.
  // Only the annotation's result is padded, not its operand, hence 0 for plain and sel.first,
  // which use %p. For twin.a the walk sees 16, then twin.b with 32, then twin.a again as 0, so the
  // minimum is 0.
  const Row rows[] = {
      {"a16", 16},       {"a32", 32},       {"gep.const", 16}, {"gep.var", 32},
      {"cast", 16},      {"sel.both", 16},  {"sel.one", 0},    {"sel.first", 0},
      {"plain", 0},      {"phi.both", 16},  {"phi.one", 0},
      // Cycles: the value met again while in progress counts as 0.
      {"self", 0},       {"twin.a", 0},     {"twin.b", 0},     {"step", 0},
      {"next", 0},       {"after", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(getPaddingForValue(Named(*module, "f", row.value)), row.padding) << row.value;
  Function* f = module->getFunction("f");
  // %p is the operand of an annotation, yet the argument itself has no padding.
  EXPECT_EQ(getPaddingForValue(f->getArg(0)), 0);
  // A phi without incoming values, in a block nothing reaches (only the API
  // makes one): no padding, not the walk's starting bound.
  BasicBlock* dead = BasicBlock::Create(ctx, "dead", f);
  // With no inputs there is nothing to take a minimum over, so the result must be set to 0
  // explicitly.
  PHINode* empty = PHINode::Create(PointerType::get(ctx, 0), 0, "empty", dead);
  ReturnInst::Create(ctx, dead);
  EXPECT_EQ(getPaddingForValue(empty), 0);
  // The GEP goes in front of the terminator, so the return has to be in the block already. It
  // passes on the empty phi's 0.
  EXPECT_EQ(getPaddingForValue(GetElementPtrInst::Create(Type::getInt8Ty(ctx), empty,
                                                         {ConstantInt::get(Type::getInt64Ty(ctx), 4)},
                                                         "past", dead->getTerminator()->getIterator())),
            0);
  EXPECT_EQ(getPaddingForValue(module->getGlobalVariable("g")), 0);
  EXPECT_EQ(getPaddingForValue(nullptr), 0);
}

TEST(PaddingForValue, NothingCountsWithoutTheModuleMark) {
  LLVMContext ctx;
  // Covers a module with no flag at all and one whose flag is present with value 0; neither counts
  // as marked.
  for (const char* flag : {"", "!llvm.module.flags = !{!0}\n!0 = !{i32 1, !\"zemyx.padded-malloc\", i32 0}\n"}) {
    auto module = DTransTest::Parse(ctx, std::string(kWalk) + flag);
    ASSERT_TRUE(module);
    // These names all have non-zero padding in the marked module of the previous test, so a 0 here
    // comes from the mark alone.
    for (const char* name : {"a16", "a32", "gep.const", "phi.both", "sel.both"})
      EXPECT_EQ(getPaddingForValue(Named(*module, "f", name)), 0) << name;
  }
  auto module = DTransTest::Parse(ctx, std::string(kWalk) + kMark);
  ASSERT_TRUE(module);
  EXPECT_TRUE(hasPaddedMallocMark(*module));
  // The return value tells whether a mark was removed: true the first time, false once none is
  // left.
  EXPECT_TRUE(stripPaddedMallocMark(*module));
  EXPECT_FALSE(hasPaddedMallocMark(*module));
  EXPECT_FALSE(stripPaddedMallocMark(*module));
  // verifyModule returns true for a broken module, so false means that stripping left valid IR.
  EXPECT_FALSE(verifyModule(*module, &errs()));
  EXPECT_EQ(getPaddingForValue(Named(*module, "f", "a16")), 0);
}

// A long chain of phis and GEPs, walked on a thread with a small stack as a
// worker's might be: the walk must not recurse per link.
TEST(PaddingForValue, DeepChainsNeedNoDeepStack) {
  LLVMContext ctx;
  auto module = DTransTest::Parse(
      ctx, std::string("@s = private constant [16 x i8] c\"padded 48 bytes\\00\"\n") +
               kAnnotationDecl + "define void @f(ptr %p, i1 %c) {\nentry:\n  ret void\n}\n" + kMark);
  ASSERT_TRUE(module);
  Function* f = module->getFunction("f");
  BasicBlock* entry = &f->getEntryBlock();
  // The parsed return is removed so that the builder can append to the entry block; every block
  // may have only one terminator.
  entry->getTerminator()->eraseFromParent();
  IRBuilder<> b(entry);
  Function* annotation = Intrinsic::getOrInsertDeclaration(
      module.get(), Intrinsic::ptr_annotation, {b.getPtrTy(), b.getPtrTy()});
  // The true argument lets the lookup find @s, which has private linkage; without it the result
  // would be null.
  Value* value = b.CreateCall(annotation, {f->getArg(0), module->getGlobalVariable("s", true),
                                           ConstantPointerNull::get(b.getPtrTy()), b.getInt32(0),
                                           ConstantPointerNull::get(b.getPtrTy())});
  // Each round adds a block with a one-input phi and a GEP on it, so the final value sits 20,000
  // links away from the annotation.
  for (int i = 0; i < 10000; ++i) {
    BasicBlock* next = BasicBlock::Create(ctx, "", f);
    b.CreateBr(next);
    // Read before the insert point moves, since the phi must name the block that the branch comes
    // from.
    BasicBlock* from = b.GetInsertBlock();
    b.SetInsertPoint(next);
    PHINode* phi = b.CreatePHI(b.getPtrTy(), 1);
    phi->addIncoming(value, from);
    value = b.CreateGEP(b.getInt8Ty(), phi, b.getInt64(8));
  }
  b.CreateRetVoid();
  ASSERT_FALSE(verifyModule(*module, &errs()));
  // Starts at a value the walk should not give, so a lambda that never ran would show up as a
  // mismatch.
  int padding = -1;
  // 64 KiB: far less than 10,000 recursive frames would take.
  ZemyxTest::runOnStackOf(64 * 1024, [&] { padding = getPaddingForValue(value); });
  // The 8-byte steps do not use up padding: the 48 from the annotation arrives unchanged after
  // 10,000 GEPs.
  EXPECT_EQ(padding, 48);
}

TEST(PaddedMallocLimit, DefaultsTo250AndFollowsTheOption) {
  EXPECT_EQ(getPaddedMallocLimit(), 250u);
  auto& options = cl::getRegisteredOptions();
  auto* limit = static_cast<cl::opt<unsigned>*>(options["dtrans-paddedmalloc-limit"]);
  // Looking up an unknown name with [] inserts a null entry, so this check catches a missing
  // option before it is dereferenced. The cast above is unchecked and relies on the option being a
  // cl::opt<unsigned>.
  ASSERT_NE(limit, nullptr);
  for (const char* name : {"dtrans-paddedmalloc-size", "dtrans-test-paddedmalloc"})
    EXPECT_EQ(options.count(name), 1u) << name;
  *limit = 7;
  // A failed check here does not end the test, so the option, which is shared by the whole
  // process, is still set back to 250 afterwards.
  EXPECT_EQ(getPaddedMallocLimit(), 7u);
  *limit = 250;
}

// The front end keeps an application's annotate string as written; without
// the compiler's mark it gives no padding, with the mark it would.
TEST(PaddingForValue, ApplicationAnnotationsOnARealKernelGiveNothing) {
  LLVMContext ctx;
  SMDiagnostic error;
  auto module = parseAssemblyFile(ZEMYX_KT_INPUTS "/padded_annotation.ll", error, ctx);
  ASSERT_TRUE(module) << error.getMessage().str();
  auto* str = module->getGlobalVariable(".str", true);
  ASSERT_NE(str, nullptr);
  auto* data = dyn_cast<ConstantDataArray>(str->getInitializer());
  ASSERT_NE(data, nullptr);
  // The 16 bytes include the closing NUL, so the string is well formed and the zeros below cannot
  // be blamed on its spelling.
  EXPECT_EQ(data->getAsString(), StringRef("padded 64 bytes\0", 16));
  // Collects each instruction that yields a pointer, in module order. It runs once before and once
  // after the mark is added.
  auto pointers = [&] {
    std::vector<Value*> out;
    for (Function& f : *module)
      for (Instruction& inst : instructions(f))
        if (inst.getType()->isPointerTy())
          out.push_back(&inst);
    return out;
  };
  int annotations = 0;
  for (Value* v : pointers()) {
    EXPECT_EQ(getPaddingForValue(v), 0) << DTransTest::Text(v);
    if (auto* call = dyn_cast<CallInst>(v))
      annotations += call->getIntrinsicID() == Intrinsic::ptr_annotation;
  }
  // Without at least one annotation in the kernel, the zeros above and the equality at the end
  // would prove nothing.
  EXPECT_GT(annotations, 0);
  // Adds the same kind of mark to the module already queried, so the earlier zeros must not stick.
  module->addModuleFlag(Module::Error, PaddedMallocModuleFlag, 1);
  int padded = 0;
  for (Value* v : pointers())
    padded += getPaddingForValue(v) == 64;
  // The counts match only if each annotation now gives 64 and no other pointer in this kernel
  // does.
  EXPECT_EQ(padded, annotations);
}

} // namespace
