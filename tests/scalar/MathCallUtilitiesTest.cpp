//===- MathCallUtilitiesTest.cpp - Conventions, attributes, vector forms --===//
//
// The vector-math call utilities (conventions by name and width, the vector
// type of a function, the "zor-" attributes of a call), the vector-function
// list the vectorisers register and the OpenCL bounds they attach.
//
//===----------------------------------------------------------------------===//

#include "mathlib/KvlmVectorFunctions.h"
#include "mathlib/MathLibraryCatalogue.h"
#include "mathlib/Zemyx_UVKUtils.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// Checks the helpers that pick calling conventions for vector-math calls, copy their accuracy
// attributes and register vector forms for the vectorisers. The convention tests build function
// types from text, while the attribute tests parse a small module and work on its first call. The
// registration tests fill a TargetLibraryInfoImpl for one tier and then query it through a
// TargetLibraryInfo, which gives an empty name where no form is registered.
FunctionType *typeOf(LLVMContext &Ctx, const char *Text) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M =
      parseAssemblyString(std::string("declare ") + Text + " @f()", Err, Ctx);
  EXPECT_TRUE(M) << Err.getMessage().str();
  // The type belongs to the context, so it remains usable after the module is destroyed on return,
  // as long as Ctx lives.
  return M ? M->getFunction("f")->getFunctionType() : nullptr;
}

TEST(MathCallUtilities, ConventionsByNameAndWidth) {
  LLVMContext Ctx;
  // The expected convention follows the width of the returned vector: up to 128 bits gives 218,
  // 256 gives 219 and 512 gives 220. So 8 floats of 32 bits make 256 and give 219. A structure
  // goes by one element and not by its sum: two <8 x float> members still give 219. A single float
  // lane, at 32 bits, falls under 218.
  const struct {
    const char *Name;
    const char *Returns;
    std::optional<unsigned> Expected;
  } Cases[] = {
      {"__kvlm_sinf4", "<4 x float>", 218},
      {"__kvlm_sinf1", "<1 x float>", 218},
      {"__kvlm_sinf8", "<8 x float>", 219},
      {"__kvlm_sinf16", "<16 x float>", 220},
      {"__kvlm_sincosf8", "{ <8 x float>, <8 x float> }", 219},
      {"__kvlm_sinf12", "<12 x float>", std::nullopt},        // 384 bits
      {"__kvlm_sin16", "<16 x double>", std::nullopt},        // 1024 bits
      {"__kvlm_sinf", "float", std::nullopt},                 // no vector
      {"__kvlm", "<4 x float>", std::nullopt},                // not the prefix
      {"__kvlm_x", "{}", std::nullopt},                       // empty structure
      {"__ocl_kvlm_a4_sinf16", "<16 x float>", 220},
      {"__ocl_kvlm_a4sinf16", "<16 x float>", std::nullopt},   // no "_" at 13
      {"__ocl_kvlm_b1_sinf4", "<4 x float>", 218},
      {"__ocl_kvlm_a3_sinf8", "<8 x float>", 219},
      {"__ocl_kvlm_zz_sinf8", "<8 x float>", std::nullopt},
      {"sinf", "float", std::nullopt},
  };
  for (const auto &C : Cases) {
    FunctionType *FTy = typeOf(Ctx, C.Returns);
    ASSERT_TRUE(FTy) << C.Name;
    EXPECT_EQ(getKVLMCallingConvByNameAndType(C.Name, FTy), C.Expected) << C.Name;
  }
  for (unsigned CC : {212u, 213u, 214u, 218u, 219u, 220u, 222u})
    EXPECT_TRUE(isKVLMCallingConv(CC)) << CC;
  // The values 215, 216, 217 and 221 lie between accepted ones, so a plain range test from 212 to
  // 222 would fail here.
  for (unsigned CC : {0u, 77u, 215u, 216u, 217u, 221u, 223u})
    EXPECT_FALSE(isKVLMCallingConv(CC)) << CC;
  EXPECT_EQ(getLegacyCKVLMCallingConvFromUnified(219), 213u);
  EXPECT_TRUE(shouldUseZemyxFeaturesInitCallConv("__libvhq_isa_init_once"));
  // The rejected name is a prefix of the accepted one, so matching just the shorter beginning
  // would not pass.
  EXPECT_FALSE(shouldUseZemyxFeaturesInitCallConv("__libvhq_isa_init"));
}

TEST(MathCallUtilities, ZorAttributesOfACall) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  // The attribute group sits on the call and the declaration of @sinf has none, so what is
  // collected comes from the call site. The group mixes real "zor-" keys with near misses: "zor"
  // lacks the dash and "zorro" shares only the first three letters.
  std::unique_ptr<Module> M = parseAssemblyString(R"(
declare float @sinf(float)
define float @f(float %x) {
  %r = call float @sinf(float %x) #0
  ret float %r
}
attributes #0 = { nounwind "zor-precision"="high" "zor" "zor-"="x" "zorro"="1" "zor-max-error"="4" }
)",
                                                  Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  auto *Call = cast<CallInst>(&*M->getFunction("f")->getEntryBlock().begin());
  AttrBuilder Attrs = getZORAttributes(Call);
  EXPECT_EQ(Attrs.getAttribute("zor-precision").getValueAsString(), "high");
  EXPECT_EQ(Attrs.getAttribute("zor-max-error").getValueAsString(), "4");
  EXPECT_FALSE(Attrs.contains("zor"));
  EXPECT_FALSE(Attrs.contains("zorro"));
  EXPECT_FALSE(Attrs.contains(Attribute::NoUnwind));
  // "zor-" alone is longer than three characters and begins with "zor-".
  EXPECT_TRUE(Attrs.contains("zor-"));
}

TEST(KvlmVectorFunctions, ListNamesCatalogueBaseNamesAndRegistersWithTheTLI) {
  const libuvk_attr::MathLibraryCatalogue &Catalogue = libuvk_attr::MathLibraryCatalogue::generated();
  ArrayRef<KvlmVectorFunction> List = getKvlmVectorFunctions();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(List.empty());
  for (const KvlmVectorFunction &F : List) {
    SCOPED_TRACE(F.Vector.str());
    EXPECT_FALSE(Catalogue.rowsOf(libuvk_attr::CatalogueTable::Kvlm64, F.Vector).empty())
        << "the mapping knows every vector form";
    EXPECT_TRUE(F.VABIPrefix.starts_with(F.Masked ? "_ZGV_LLVM_M" : "_ZGV_LLVM_N"));
  }

  // TargetLibraryInfo refers to the Impl object it is built from, so TLII must be filled first and
  // outlive TLI.
  TargetLibraryInfoImpl TLII(Triple("x86_64-unknown-linux-gnu"));
  addKvlmVectorizableFunctions(TLII, "a3");
  TargetLibraryInfo TLI(TLII);
  EXPECT_EQ(TLI.getVectorizedFunction("sinf", ElementCount::getFixed(8), false), "__kvlm_sinf8");
  // The intrinsic's name leads to the same vector function as the C library name.
  EXPECT_EQ(TLI.getVectorizedFunction("llvm.sin.f32", ElementCount::getFixed(8), false),
            "__kvlm_sinf8");
  // Four doubles are 256 bits, which fits this tier, so the miss is due to the function and not to
  // its width. The masked atan2 form of the same shape is found next.
  EXPECT_EQ(TLI.getVectorizedFunction("pow", ElementCount::getFixed(4), true), "") << "no double pow";
  EXPECT_EQ(TLI.getVectorizedFunction("atan2", ElementCount::getFixed(4), true),
            "__kvlm_atan24_mask");
  EXPECT_EQ(TLI.getVectorizedFunction("sinf", ElementCount::getFixed(16), false), "")
      << "wider than the registers";

  TargetLibraryInfoImpl Wide(Triple("x86_64-unknown-linux-gnu"));
  addKvlmVectorizableFunctions(Wide, "a4");
  TargetLibraryInfo WideTLI(Wide);
  EXPECT_EQ(WideTLI.getVectorizedFunction("sinf", ElementCount::getFixed(16), true), "")
      << "512-bit masked forms take the source and mask first";
  // Eight floats take 256 bits, so the masked form is still registered on this tier although the
  // 512-bit one is not.
  EXPECT_EQ(WideTLI.getVectorizedFunction("sinf", ElementCount::getFixed(8), true),
            "__kvlm_sinf8_mask");
}

// Queries each tier at three widths, so that both the forms present and the forms absent are
// checked.
TEST(KvlmVectorFunctions, EachTierRegistersItsOwnWidthInItsOwnConvention) {
  // The widest float form registered and the convention of its calls, per
  // tier; an unknown tier registers nothing.
  const struct {
    const char *Tier;
    unsigned WidestFloatLanes;
    unsigned CallingConv;
  } Tiers[] = {{"a1", 4, CallingConv::Intel_OCL_BI},
               {"a2", 8, 216},
               {"a3", 8, 216},
               {"a4", 16, 217},
               {"a5", 16, 217},
               {"zz", 0, 0}};
  for (const auto &T : Tiers) {
    SCOPED_TRACE(T.Tier);
    TargetLibraryInfoImpl TLII(Triple("x86_64-unknown-linux-gnu"));
    addKvlmVectorizableFunctions(TLII, T.Tier);
    TargetLibraryInfo TLI(TLII);
    for (unsigned Lanes : {4u, 8u, 16u}) {
      const StringRef Vector = TLI.getVectorizedFunction("sinf", ElementCount::getFixed(Lanes), false);
      // Narrower forms stay registered on wider tiers. For "a2" the limit is 8, so 4 and 8 lanes
      // must be found and 16 must not; for "zz" the limit is 0 and all three must be missing.
      EXPECT_EQ(!Vector.empty(), Lanes <= T.WidestFloatLanes) << Lanes << " lanes";
      const VecDesc *Desc = TLI.getVectorMappingInfo("sinf", ElementCount::getFixed(Lanes), false);
      if (Desc) {
        // The convention belongs to the tier and not to the lane count: on "a4" even the 4-lane
        // form is called with 217. The 0 in the "zz" row is not compared as long as that tier
        // registers nothing.
        EXPECT_EQ(Desc->getCallingConv(), std::optional<CallingConv::ID>(T.CallingConv));
      }
    }
  }
}

TEST(KvlmVectorFunctions, OpenCLBoundsAndTheAttributesAVectoriserAttaches) {
  const struct {
    const char *Name;
    // An empty optional marks a name without a known bound, which differs from a bound of zero.
    // The values used are exact in binary, so comparing them with equality is sound.
    std::optional<float> Ulps;
  } Bounds[] = {{"sinf", 4}, {"sin", 4}, {"expf", 3}, {"powf", 16}, {"tanf", 5}, {"atan2f", 6},
                {"sqrtf", 3}, {"sqrt", 0.5f}, {"ceilf", 0.5f}, {"erfc", 16}, {"nosuch", std::nullopt}};
  for (const auto &B : Bounds)
    EXPECT_EQ(getOpenCLMaxError(B.Name), B.Ulps) << B.Name;

  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(R"(
declare <8 x float> @__kvlm_sinf8(<8 x float>)
define <8 x float> @f(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_sinf8(<8 x float> %x)
  ret <8 x float> %r
}
)",
                                                  Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  auto *Call = cast<CallInst>(&*M->getFunction("f")->getEntryBlock().begin());
  // The scalar name is passed separately from the callee, which is the vector form. The bound of 4
  // for "sinf" then appears on the call as the string "4".
  ASSERT_TRUE(addOpenCLAccuracyAttributes(*Call, "sinf"));
  EXPECT_EQ(Call->getFnAttr("zor-max-error").getValueAsString(), "4");
  EXPECT_EQ(Call->getFnAttr("zor-use-kvlm").getValueAsString(), "true");
  EXPECT_FALSE(addOpenCLAccuracyAttributes(*Call, "nosuch"));
}

} // namespace
