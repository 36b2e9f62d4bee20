// A front-end kernel whose program-scope generic pointer only holds local
// pointers computes the same with the global narrowed as without.

#include "IRFixtures.h"
#include "KernelPassHarness.h"
#include "Zemyx_InferAddressSpacesUtils.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <vector>

using namespace llvm;

namespace {

const std::string Fixture = std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/generic_global.ll";

/// The outputs of the fixture's kernel over `N` elements, with the global
/// narrowed when `Narrow` is set; empty with a test failure on any error.
std::vector<int32_t> runKernel(bool Narrow, int32_t N, bool *Changed = nullptr) {
  auto Context = std::make_unique<LLVMContext>();
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseIRFile(Fixture, Error, *Context);
  if (!M) {
    ADD_FAILURE() << Error.getMessage().str();
    return {};
  }
  if (Narrow) {
    bool Replaced = InferAddrSpacesForGlobals(4, *M);
    if (Changed)
      *Changed = Replaced;
    GlobalVariable *Cursor = M->getGlobalVariable("cursor", true);
    EXPECT_TRUE(Cursor && Cursor->getValueType() == PointerType::get(*Context, 3));
  }
  EXPECT_EQ(verifierErrors(*M), "");
  harness::KernelJit Jit;
  if (!Jit.error().empty()) {
    ADD_FAILURE() << Jit.error();
    return {};
  }
  std::string Added = Jit.addModule(std::move(M), std::move(Context));
  if (!Added.empty()) {
    ADD_FAILURE() << Added;
    return {};
  }
  auto *Kernel = Jit.lookupFunction<void(int32_t *, int32_t *, int32_t)>(
      "__clang_ocl_kern_imp_through_generic_global");
  if (!Kernel) {
    ADD_FAILURE() << "kernel not found";
    return {};
  }
  std::vector<int32_t> Out(N, -1), Scratch(N, 0);
  Kernel(Out.data(), Scratch.data(), N);
  return Out;
}

TEST(InferAddrSpacesForGlobalsJit, NarrowedGlobalComputesTheSame) {
  bool Changed = false;
  std::vector<int32_t> Narrowed = runKernel(true, 37, &Changed);
  EXPECT_TRUE(Changed);
  std::vector<int32_t> Plain = runKernel(false, 37);
  ASSERT_EQ(Plain.size(), 37u);
  EXPECT_EQ(Narrowed, Plain);
  // Each element: its value plus one for the pointer read back unchanged.
  for (int32_t I = 0; I < 37; ++I)
    EXPECT_EQ(Plain[I], I * 3 + 2) << I;
}

} // namespace
