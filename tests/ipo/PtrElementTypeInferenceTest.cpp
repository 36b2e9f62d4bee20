// Pointer element type inference: merging, the callee flag, values that are
// no pointers, and a 10,000-deep call chain on a small stack.

#include "analyses/PtrElementTypeInference.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <pthread.h>

#include <string>

using namespace llvm;

namespace {

std::unique_ptr<Module> parse(LLVMContext &Context, const std::string &Text) {
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Error, Context);
  EXPECT_TRUE(M) << Error.getMessage().str();
  return M;
}

TEST(PtrElementType, Merging) {
  LLVMContext C;
  Type *I32 = Type::getInt32Ty(C);
  Type *F64 = Type::getDoubleTy(C);
  StructType *Inner = StructType::get(C, {I32, F64});
  StructType *Outer = StructType::get(C, {Inner, I32});
  StructType *Empty = StructType::get(C, {});
  Type *Conflict = nullptr;
  const struct {
    InferredType A, B, Expected;
  } Rows[] = {
      {std::nullopt, I32, I32},
      {I32, std::nullopt, I32},
      {std::nullopt, std::nullopt, std::nullopt},
      {Conflict, I32, Conflict},
      {I32, Conflict, Conflict},
      {I32, I32, I32},
      // The type at offset zero of the other wins, either way round.
      {Outer, I32, I32},
      {I32, Outer, I32},
      {Outer, Inner, Inner},
      {Inner, F64, Conflict},
      {Empty, I32, Conflict},
      {I32, F64, Conflict},
  };
  for (const auto &R : Rows) {
    InferredType Got = mergeTypes(R.A, R.B);
    EXPECT_EQ(Got.has_value(), R.Expected.has_value());
    if (Got && R.Expected) {
      EXPECT_EQ(*Got, *R.Expected);
    }
  }
}

TEST(PtrElementType, CalleesAndNonPointers) {
  LLVMContext C;
  std::unique_ptr<Module> M = parse(C, R"(
define internal void @loads64(ptr %q) {
  %v = load i64, ptr %q
  ret void
}
define void @passes(ptr %p, i32 %n) {
  call void @loads64(ptr %p)
  %f = freeze ptr %p
  ret void
}
define void @frozen(ptr %p) {
  %f = freeze ptr %p
  %v = load i8, ptr %f
  ret void
}
)");
  Function *Passes = M->getFunction("passes");
  EXPECT_EQ(inferPtrElementType(*Passes->getArg(0)), Type::getInt64Ty(C));
  EXPECT_EQ(inferPtrElementType(*Passes->getArg(0), /*NoCallees=*/true), nullptr);
  EXPECT_EQ(inferPtrElementType(*Passes->getArg(1)), nullptr);
  EXPECT_EQ(inferPtrElementType(*M->getFunction("frozen")->getArg(0), true), Type::getInt8Ty(C));
}

struct DeepQuery {
  Module *M;
  Type *First = nullptr;
  Type *Middle = nullptr;
  Type *Last = nullptr;
};

void *runDeepQuery(void *Arg) {
  auto *Q = static_cast<DeepQuery *>(Arg);
  Q->First = inferPtrElementType(*Q->M->getFunction("f0")->getArg(0));
  Q->Middle = inferPtrElementType(*Q->M->getFunction("f5000")->getArg(0));
  Q->Last = inferPtrElementType(*Q->M->getFunction("f9999")->getArg(0));
  return nullptr;
}

TEST(PtrElementType, DeepCallChainOnASmallStack) {
  // f0 passes its pointer to f1, and so on; f9999 loads it as i32. A query
  // at either end runs within a 256 KB stack.
  std::string Text;
  raw_string_ostream OS(Text);
  const unsigned Depth = 10000;
  for (unsigned I = 0; I < Depth; ++I) {
    OS << "define void @f" << I << "(ptr %p) {\n";
    if (I + 1 < Depth)
      OS << "  call void @f" << I + 1 << "(ptr %p)\n";
    else
      OS << "  %v = load i32, ptr %p\n";
    OS << "  ret void\n}\n";
  }
  OS << "define void @top(ptr %p) {\n  call void @f0(ptr %p)\n  %v = load i32, ptr %p\n"
        "  ret void\n}\n";
  LLVMContext C;
  std::unique_ptr<Module> M = parse(C, Text);
  DeepQuery Q{M.get()};
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, 256 * 1024);
  pthread_t Thread;
  ASSERT_EQ(pthread_create(&Thread, &Attr, runDeepQuery, &Q), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);
  // The far end is beyond the walk's reach; the caller's load tells.
  EXPECT_EQ(Q.First, Type::getInt32Ty(C));
  EXPECT_EQ(Q.Last, Type::getInt32Ty(C));
  // Both ends are beyond the reach of a query in the middle.
  EXPECT_EQ(Q.Middle, nullptr);
}

} // namespace
