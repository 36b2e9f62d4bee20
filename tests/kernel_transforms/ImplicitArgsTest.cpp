//===- ImplicitArgsTest.cpp - Implicit arguments and the work-info record -===//

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include "ImplicitArgsAnalysis.h"
#include "Utils/ImplicitArgsUtils.h"

#include "cl_dev_backend_api.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace llvm;
using Zemyx::OpenCL::DeviceBackend::UniformKernelArgs;

namespace {

// Checks the implicit kernel arguments from three sides: the layout and size of the work-info
// record, the rules for which arguments a module or function gets, and the IR that
// ImplicitArgsInfo generates to read them. Tests that need IR parse a small module on an x86 data
// layout, from which field offsets are computed. buildReader wraps a generated read in a function
// of one fixed signature, so one test can inspect the instructions and another can compile and
// call them on a UniformKernelArgs. The property table behind ImplicitArgsUtils is shared by tests
// in one process and is filled for 8-byte pointers before it is read.
std::unique_ptr<Module> parseWithLayout(LLVMContext &context, const std::string &body) {
  return parseIR(context, std::string(X86Layout) + body);
}

// The compiled code and the kernel runner read one record: every field of
// the IR structure sits where the runner's C++ structure has it.
TEST(ImplicitArgs, WorkInfoRecordMatchesTheRunnersRecord) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseWithLayout(context, "");
  ASSERT_TRUE(M);
  ImplicitArgsInfo info(*M);
  const StructLayout *layout = M->getDataLayout().getStructLayout(info.getWorkGroupInfoType());

  struct Row {
    unsigned Field;
    size_t Offset;
    // The same offset written by hand. Comparing only IR against C++ would let both structures
    // move together unnoticed; the number pins the layout itself.
    size_t Expected;
  };
  const Row rows[] = {
      {NDInfo::WORK_DIM, offsetof(UniformKernelArgs, WorkDim), 0},
      {NDInfo::GLOBAL_OFFSET, offsetof(UniformKernelArgs, GlobalOffset_), 8},
      {NDInfo::GLOBAL_SIZE, offsetof(UniformKernelArgs, GlobalSize_), 32},
      {NDInfo::LOCAL_SIZE, offsetof(UniformKernelArgs, LocalSize_), 56},
      {NDInfo::NUM_GROUPS, offsetof(UniformKernelArgs, NumGroups_), 104},
      {NDInfo::RUNTIME_INTERFACE, offsetof(UniformKernelArgs, RuntimeInterface), 128},
      {NDInfo::BLOCK2KERNEL_MAPPER, offsetof(UniformKernelArgs, Block2KernelMapper), 136},
      {NDInfo::INTERNAL_GLOBAL_SIZE, offsetof(UniformKernelArgs, InternalGlobalSize_), 144},
      {NDInfo::INTERNAL_LOCAL_SIZE, offsetof(UniformKernelArgs, InternalLocalSize_), 168},
      {NDInfo::INTERNAL_NUM_GROUPS, offsetof(UniformKernelArgs, InternalNumGroups_), 216},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(NDInfo::getRecordName(row.Field));
    // The enum value is also the element index in the IR structure, so the NDInfo numbering has to
    // follow the order of the structure's fields.
    EXPECT_EQ(layout->getElementOffset(row.Field), row.Offset);
    EXPECT_EQ(row.Offset, row.Expected);
  }
  // Row 1 of the two local-size tables.
  Type *rowType = cast<ArrayType>(info.getWorkInfoElementType(NDInfo::LOCAL_SIZE))->getElementType();
  // A row holds one size for each of three dimensions: 3 x 8 = 24 bytes. Row 1 therefore starts at
  // 56 + 24 = 80 in the enqueued table and at 168 + 24 = 192 in the internal one.
  uint64_t rowBytes = M->getDataLayout().getTypeAllocSize(rowType);
  EXPECT_EQ(layout->getElementOffset(NDInfo::LOCAL_SIZE) + rowBytes,
            offsetof(UniformKernelArgs, LocalSize_[1]));
  EXPECT_EQ(layout->getElementOffset(NDInfo::LOCAL_SIZE) + rowBytes, 80u);
  EXPECT_EQ(layout->getElementOffset(NDInfo::INTERNAL_LOCAL_SIZE) + rowBytes,
            offsetof(UniformKernelArgs, InternalLocalSize_[1]));
  EXPECT_EQ(layout->getElementOffset(NDInfo::INTERNAL_LOCAL_SIZE) + rowBytes, 192u);
  EXPECT_EQ(layout->getSizeInBytes(), 240u);
  // Compiled code never reads the runner's own slots behind the record.
  EXPECT_EQ(offsetof(UniformKernelArgs, DeviceConcurrency), 240u);

  // The table must be filled before a property is read. The size it gives for the work-info
  // argument is that of the runner's whole structure, so the 24 bytes behind the 240-byte IR
  // record are counted in.
  ASSERT_TRUE(ImplicitArgsUtils::initImplicitArgProps(8));
  EXPECT_EQ(ImplicitArgsUtils::getImplicitArgProps(ImplicitArgsUtils::IA_WORK_GROUP_INFO).Size,
            sizeof(UniformKernelArgs));
  EXPECT_EQ(sizeof(UniformKernelArgs), 264u);
}

TEST(ImplicitArgs, PropertyTableIsFilledOnceForOnePointerSize) {
  ASSERT_TRUE(ImplicitArgsUtils::initImplicitArgProps(8));
  EXPECT_TRUE(ImplicitArgsUtils::isInitialized());
  for (unsigned i = 0; i < ImplicitArgsUtils::NUM_IMPLICIT_ARGS; ++i) {
    SCOPED_TRACE(i);
    const auto &props = ImplicitArgsUtils::getImplicitArgProps(i);
    EXPECT_STREQ(props.Name, ImplicitArgsUtils::getArgName(i));
    EXPECT_EQ(props.Alignment, 8u);
    EXPECT_EQ(props.Size, i == ImplicitArgsUtils::IA_WORK_GROUP_INFO ? 264u : 8u);
    EXPECT_EQ(props.InitializedByWrapper, i != ImplicitArgsUtils::IA_WORK_GROUP_INFO);
  }
  // Another pointer size never rewrites a table other threads read.
  EXPECT_FALSE(ImplicitArgsUtils::initImplicitArgProps(4));
  EXPECT_EQ(ImplicitArgsUtils::getImplicitArgProps(0).Size, 8u);
}

// The argument list is decided for the whole module from the metadata of its kernels. A seventh
// argument appears when a kernel has no_barrier_path set to true and a private_memory_size above
// the limit; if either key is missing, the count stays at 6. A size of 262144 still gives 6
// arguments, 262145 gives 7.
TEST(ImplicitArgs, SeventhArgumentOnlyForLargePrivateMemoryWithoutBarriers) {
  struct Row {
    const char *Name;
    const char *Metadata; // of the one kernel @k
    unsigned Expected;
  };
  const Row rows[] = {
      {"barrier path, large", "!no_barrier_path !1 !private_memory_size !3", 6},
      {"no barrier path, at the limit", "!no_barrier_path !0 !private_memory_size !2", 6},
      {"no barrier path, one byte more", "!no_barrier_path !0 !private_memory_size !3", 7},
      {"no barrier path, no size", "!no_barrier_path !0", 6},
      {"size, no barrier-path key", "!private_memory_size !3", 6},
      {"no metadata", "", 6},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    LLVMContext context;
    // @other is the same in all rows: its size is over the limit but its barrier-path flag is
    // false, so it does not add the argument. A result of 7 thus comes from @k, and a null entry
    // and a non-matching kernel earlier in the list must not end the search.
    std::unique_ptr<Module> M = parseWithLayout(
        context, std::string("define void @other() !no_barrier_path !1 !private_memory_size !3 {\n"
                             "  ret void\n}\n"
                             "define void @k() ") +
                     row.Metadata +
                     " {\n  ret void\n}\n"
                     "!sycl.kernels = !{!9}\n"
                     "!9 = !{null, ptr @other, ptr @k}\n"
                     "!0 = !{i1 true}\n!1 = !{i1 false}\n"
                     "!2 = !{i64 262144}\n!3 = !{i64 262145}\n");
    ASSERT_TRUE(M);
    SmallSetVector<unsigned, 8> used;
    ImplicitArgsUtils::getImplicitArgEnums(used, M.get());
    ASSERT_EQ(used.size(), row.Expected);
    // The set keeps insertion order, so this also fixes the order: arguments are numbered from 0
    // without gaps, and the optional one comes last, as number 6.
    for (unsigned i = 0; i < row.Expected; ++i)
      EXPECT_EQ(used[i], i);
  }
}

TEST(ImplicitArgs, AdjustedAlignmentAndFunctionsThatNeedArguments) {
  // Rounds the first number up to a multiple of the second: 0 and 16 are multiples of 8 already
  // and stay, 9 becomes 16, and 1 with 128 becomes 128.
  EXPECT_EQ(ImplicitArgsUtils::getAdjustedAlignment(0, 8), 0u);
  EXPECT_EQ(ImplicitArgsUtils::getAdjustedAlignment(9, 8), 16u);
  EXPECT_EQ(ImplicitArgsUtils::getAdjustedAlignment(16, 8), 16u);
  EXPECT_EQ(ImplicitArgsUtils::getAdjustedAlignment(1, 128), 128u);

  LLVMContext context;
  std::unique_ptr<Module> M = parseWithLayout(context, R"(
declare void @declared()
define void @body() {
  ret void
}
define void @__pipe_global_ctor() {
  ret void
}
define void @__pipe_global_dtor() {
  ret void
}
define void @cpp() "not-ocl-sycl" {
  ret void
}
)");
  ASSERT_TRUE(M);
  EXPECT_FALSE(ImplicitArgsUtils::needImplicitArgs(nullptr));
  EXPECT_FALSE(ImplicitArgsUtils::needImplicitArgs(M->getFunction("declared")));
  EXPECT_TRUE(ImplicitArgsUtils::needImplicitArgs(M->getFunction("body")));
  EXPECT_FALSE(ImplicitArgsUtils::needImplicitArgs(M->getFunction("__pipe_global_ctor")));
  EXPECT_FALSE(ImplicitArgsUtils::needImplicitArgs(M->getFunction("__pipe_global_dtor")));
  EXPECT_FALSE(ImplicitArgsUtils::needImplicitArgs(M->getFunction("cpp")));
}

/// A function `name(ptr workInfo, ptr wgId, ptr baseGlbId, i32 dim)` whose
/// body `build` fills, given the arguments and BaseGlbId loaded as the
/// by-value array the implicit argument is; it returns what `build`
/// returns, as i64.
Function *buildReader(Module &M, StringRef name,
                      function_ref<Value *(IRBuilder<> &, Function *, Value *)> build) {
  LLVMContext &C = M.getContext();
  Type *i64 = Type::getInt64Ty(C);
  Type *ptr = PointerType::get(C, 0);
  FunctionType *type = FunctionType::get(i64, {ptr, ptr, ptr, Type::getInt32Ty(C)}, false);
  Function *F = Function::Create(type, GlobalValue::ExternalLinkage, name, M);
  IRBuilder<> builder(BasicBlock::Create(C, "entry", F));
  // This load is emitted before build runs, even where the value goes unused. Checks that count
  // loads or look at the top of the entry block have to allow for it.
  Value *base = builder.CreateLoad(ArrayType::get(i64, 4), F->getArg(2), "base");
  Value *result = build(builder, F, base);
  // Results of different widths share one return type. The 32-bit work dimension is zero-extended,
  // while an i64 result passes through without a new instruction.
  builder.CreateRet(builder.CreateZExtOrTrunc(result, i64));
  return F;
}

TEST(ImplicitArgs, GeneratedLoadsHaveTheirNamesAndShapes) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseWithLayout(context, "");
  ASSERT_TRUE(M);
  ImplicitArgsInfo info(*M);

  Value *workDim = nullptr;
  buildReader(*M, "work_dim", [&](IRBuilder<> &b, Function *F, Value *base) {
    workDim = info.GenerateGetFromWorkInfo(NDInfo::WORK_DIM, F->getArg(0), b);
    return workDim;
  });
  EXPECT_TRUE(workDim->getType()->isIntegerTy(32));
  EXPECT_EQ(workDim->getName(), "WorkDim");

  Value *variable = nullptr;
  buildReader(*M, "offset_var", [&](IRBuilder<> &b, Function *F, Value *base) {
    variable = info.GenerateGetFromWorkInfo(NDInfo::GLOBAL_OFFSET, F->getArg(0), F->getArg(3), b);
    return variable;
  });
  EXPECT_EQ(variable->getName(), "GlobalOffset_var");

  // Uniform groups: one load of row 0.
  Function *uniform = buildReader(*M, "uniform_size", [&](IRBuilder<> &b, Function *F, Value *base) {
    // The first flag says the groups are uniform, the second asks for the user's enqueued
    // geometry. Uniform groups need no test for the last group, so the group id is not loaded.
    return info.GenerateGetLocalSize(true, F->getArg(0), F->getArg(1), false, b.getInt32(1), b);
  });
  unsigned loads = 0;
  for (Instruction &I : uniform->getEntryBlock())
    loads += isa<LoadInst>(I);
  EXPECT_EQ(loads, 2u); // the base-id argument and the size
  // The size is already i64, so no conversion stands between its load and the return.
  auto *load = dyn_cast<LoadInst>(uniform->getEntryBlock().getTerminator()->getPrevNode());
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->getName(), "InternalLocalSize_1");

  // A constant dimension of the base id is an element of the value; a
  // variable one goes through a slot at the top of the entry block.
  Value *constant = nullptr;
  buildReader(*M, "base_const", [&](IRBuilder<> &b, Function *F, Value *base) {
    constant = info.GenerateGetBaseGlobalID(base, b.getInt32(2), b);
    return constant;
  });
  EXPECT_TRUE(isa<ExtractValueInst>(constant));
  EXPECT_EQ(constant->getName(), "BaseGlobalID_2");
  Function *baseVar = buildReader(*M, "base_var", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetBaseGlobalID(base, F->getArg(3), b);
  });
  // The slot comes even before the base-id load that buildReader emitted first, so the generator
  // inserts it at the block's start and not at the builder's position.
  auto *slot = dyn_cast<AllocaInst>(&*baseVar->getEntryBlock().begin());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->getName(), "alloc_BaseGlobalID");
  EXPECT_MODULE_VALID(*M);
}

// The generated loads, compiled and run over the runner's own record: the
// local size of the last group comes from row 1 only when groups are not
// uniform; the user variants read the enqueued geometry.
TEST(ImplicitArgs, GeneratedLoadsReadTheRunnersRecord) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseWithLayout(*context, "");
  ASSERT_TRUE(M);
  ImplicitArgsInfo info(*M);
  buildReader(*M, "local_size", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetLocalSize(false, F->getArg(0), F->getArg(1), false, F->getArg(3), b);
  });
  buildReader(*M, "user_local_size", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetLocalSize(false, F->getArg(0), F->getArg(1), true, F->getArg(3), b);
  });
  buildReader(*M, "uniform_local_size", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetLocalSize(true, F->getArg(0), F->getArg(1), false, F->getArg(3), b);
  });
  buildReader(*M, "group_id", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetGroupID(F->getArg(1), F->getArg(3), b);
  });
  buildReader(*M, "offset", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetFromWorkInfo(NDInfo::GLOBAL_OFFSET, F->getArg(0), F->getArg(3), b);
  });
  buildReader(*M, "work_dim", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetFromWorkInfo(NDInfo::WORK_DIM, F->getArg(0), b);
  });
  buildReader(*M, "base_id", [&](IRBuilder<> &b, Function *F, Value *base) {
    return info.GenerateGetBaseGlobalID(base, F->getArg(3), b);
  });
  ASSERT_EQ(verifierErrors(*M), "");

  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  using Reader = uint64_t(const UniformKernelArgs *, const uint64_t *, const uint64_t *, uint32_t);
  auto *localSize = jit.lookupFunction<Reader>("local_size");
  auto *userLocalSize = jit.lookupFunction<Reader>("user_local_size");
  auto *uniformLocalSize = jit.lookupFunction<Reader>("uniform_local_size");
  auto *groupId = jit.lookupFunction<Reader>("group_id");
  auto *offset = jit.lookupFunction<Reader>("offset");
  auto *workDim = jit.lookupFunction<Reader>("work_dim");
  auto *baseId = jit.lookupFunction<Reader>("base_id");
  ASSERT_TRUE(localSize && userLocalSize && uniformLocalSize && groupId && offset && workDim &&
              baseId);

  // Enqueued 67 x 10 with local 16 x 4 (last groups 3 and 2), executed as
  // 10 x 67 (dimensions exchanged).
  UniformKernelArgs args{};
  args.WorkDim = 2;
  args.GlobalOffset_[0] = 5;
  args.GlobalOffset_[1] = 7;
  // The first index is the row, 0 for a full group and 1 for the last one; the second is the
  // dimension. In dimension 0, 67 = 4 x 16 + 3 gives five groups with 3 items in the last; in
  // dimension 1, 10 = 2 x 4 + 2 gives three with 2.
  args.LocalSize_[0][0] = 16;
  args.LocalSize_[0][1] = 4;
  args.LocalSize_[1][0] = 3;
  args.LocalSize_[1][1] = 2;
  args.NumGroups_[0] = 5;
  args.NumGroups_[1] = 3;
  // The same geometry with dimensions 0 and 1 swapped. The two sets differ in each value, so a
  // read from the wrong one shows in the result.
  args.InternalLocalSize_[0][0] = 4;
  args.InternalLocalSize_[0][1] = 16;
  args.InternalLocalSize_[1][0] = 2;
  args.InternalLocalSize_[1][1] = 3;
  args.InternalNumGroups_[0] = 3;
  args.InternalNumGroups_[1] = 5;
  // Four elements are needed, because each reader loads this argument as an array of four i64.
  const uint64_t base[4] = {32, 64, 96, 0};

  const uint64_t lastInternal[3] = {2, 3, 0}; // last group of dimension 0 only
  // Group 2 is the last of the 3 internal groups in dimension 0, so the size comes from row 1 and
  // is 2. In dimension 1, group 3 is not the last of 5, and row 0 gives 16. The choice is made per
  // dimension.
  EXPECT_EQ(localSize(&args, lastInternal, base, 0), 2u);
  EXPECT_EQ(localSize(&args, lastInternal, base, 1), 16u);
  const uint64_t lastUser[3] = {4, 2, 0};
  // The user variant compares with the enqueued counts: 4 is the last of 5 groups and 2 the last
  // of 3, so both sizes come from row 1.
  EXPECT_EQ(userLocalSize(&args, lastUser, base, 0), 3u);
  EXPECT_EQ(userLocalSize(&args, lastUser, base, 1), 2u);
  const uint64_t first[3] = {0, 0, 0};
  EXPECT_EQ(userLocalSize(&args, first, base, 0), 16u);
  // With the uniform flag the same last-group id still reads row 0, hence 4 where localSize gave
  // 2.
  EXPECT_EQ(uniformLocalSize(&args, lastInternal, base, 0), 4u);
  EXPECT_EQ(groupId(&args, lastUser, base, 1), 2u);
  EXPECT_EQ(offset(&args, first, base, 1), 7u);
  EXPECT_EQ(workDim(&args, first, base, 0), 2u);
  EXPECT_EQ(baseId(&args, first, base, 2), 96u);
}

} // namespace
