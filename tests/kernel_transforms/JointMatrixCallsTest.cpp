//===- JointMatrixCallsTest.cpp - The joint-matrix passes' emitter -------===//
//
// The emitter keeps callees and metadata strings for a whole pass run. A
// caller may build a name in a buffer, use it, and write another name into
// the same buffer: the second name must give its own callee or string, not
// the one kept for the text that was there before.
//
//===----------------------------------------------------------------------===//

#include "JointMatrixCalls.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <string>

using namespace llvm;

namespace {

TEST(JointMatrixEmitter, NamesWrittenOverOneBufferKeepTheirOwnEntries) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  JointMatrix::Emitter Decls(M);
  Type *Void = Type::getVoidTy(Ctx);
  auto *Vec = FixedVectorType::get(Type::getInt32Ty(Ctx), 8);
  // Same length, same buffer: only the text tells the names apart.
  std::string Buf = "fill";
  const char *const Storage = Buf.data();
  struct Row {
    const char *Text;
    const char *Callee;
  } Rows[] = {{"fill", "llvm.experimental.matrix.fill.v8i32"},
              {"load", "llvm.experimental.matrix.load.v8i32"},
              {"fill", "llvm.experimental.matrix.fill.v8i32"}};
  for (const Row &R : Rows) {
    Buf.assign(R.Text);
    ASSERT_EQ(Buf.data(), Storage);
    SCOPED_TRACE(R.Text);
    // Twice in a row: the fast path of the last callee, then the table.
    for (int Again = 0; Again < 2; ++Again) {
      FunctionCallee C = Decls.get(Buf, {Vec}, Void, {});
      EXPECT_EQ(cast<Function>(C.getCallee())->getName(), R.Callee);
    }
    std::string Named = std::string("__named_") + R.Text;
    Buf.assign(Named, 8, 4);
    FunctionCallee N = Decls.getNamed(std::string("__named_") + Buf, Void, {});
    EXPECT_EQ(cast<Function>(N.getCallee())->getName(), Named);
    Buf.assign(R.Text);
    auto Text = JointMatrix::metadataString(Decls.metadata(Buf));
    ASSERT_TRUE(Text);
    EXPECT_EQ(*Text, R.Text);
  }
  // A second overload of one name is a callee of its own.
  FunctionCallee Wide =
      Decls.get("fill", {FixedVectorType::get(Type::getInt32Ty(Ctx), 16)}, Void, {});
  EXPECT_EQ(cast<Function>(Wide.getCallee())->getName(),
            "llvm.experimental.matrix.fill.v16i32");
}

} // namespace
