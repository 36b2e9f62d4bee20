// Vector-function ABI names as the built-in vector-variant table and the
// "vector-variants" attribute write them.

#include "Utils/VFABIDemangle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using CompilationUtils::demangleForVFABI;

namespace {

/// A parameter as (kind, step or position, alignment; 0 for none).
struct Param {
  VFParamKind kind;
  int step = 0;
  unsigned align = 0;
};

TEST(VFABIDemangle, NamesDecodeIntoTheirVariants) {
  const VFParamKind V = VFParamKind::Vector, U = VFParamKind::OMP_Uniform,
                    P = VFParamKind::GlobalPredicate;
  struct Case {
    const char* name;
    VFISAKind isa;
    unsigned lanes;
    std::vector<Param> params;
    const char* scalar;
    const char* vector;
  } cases[] = {
      {"_ZGVbN4v__Z3sinf(_Z3sinDv4_f)", VFISAKind::SSE, 4, {{V}}, "_Z3sinf", "_Z3sinDv4_f"},
      {"_ZGVbM4v__Z3sinf(_Z3sinDv4_fS_)", VFISAKind::SSE, 4, {{V}, {P}}, "_Z3sinf",
       "_Z3sinDv4_fS_"},
      {"_ZGVbN8vvv__Z5mad24iii(_Z5mad24Dv8_iS_S_)", VFISAKind::SSE, 8, {{V}, {V}, {V}},
       "_Z5mad24iii", "_Z5mad24Dv8_iS_S_"},
      {"_ZGVbN4vu__Z9sincos_rmfPf(_Z9sincos_rmDv4_fPS_)", VFISAKind::SSE, 4, {{V}, {U}},
       "_Z9sincos_rmfPf", "_Z9sincos_rmDv4_fPS_"},
      {"_ZGVbM4v__Z13sub_group_alli(_Z13sub_group_allDv4_iDv4_j)", VFISAKind::SSE, 4,
       {{V}, {P}}, "_Z13sub_group_alli", "_Z13sub_group_allDv4_iDv4_j"},
      {"_ZGVbM4vu__Z20work_group_broadcastcm(_Z22__work_group_broadcastDv4_cmS_)",
       VFISAKind::SSE, 4, {{V}, {U}, {P}}, "_Z20work_group_broadcastcm",
       "_Z22__work_group_broadcastDv4_cmS_"},
      {"_ZGVbN64vv__Z20work_group_broadcastcm(_Z20work_group_broadcastDv64_cDv64_m)",
       VFISAKind::SSE, 64, {{V}, {V}}, "_Z20work_group_broadcastcm",
       "_Z20work_group_broadcastDv64_cDv64_m"},
      // No parameters and no vector name: the whole name is the vector name.
      {"_ZGVbN8_g", VFISAKind::SSE, 8, {}, "g", "_ZGVbN8_g"},
      // Each ISA letter by its class.
      {"_ZGVcN8v_f(f8)", VFISAKind::AVX, 8, {{V}}, "f", "f8"},
      {"_ZGVdN8v_f(f8)", VFISAKind::AVX2, 8, {{V}}, "f", "f8"},
      {"_ZGVeM16v_f(f16)", VFISAKind::AVX512, 16, {{V}, {P}}, "f", "f16"},
      {"_ZGVnN4v_f(f4)", VFISAKind::AdvancedSIMD, 4, {{V}}, "f", "f4"},
      {"_ZGVrN4v_f(f4)", VFISAKind::RVV, 4, {{V}}, "f", "f4"},
      {"_ZGV_LLVM_N4v_f(f4)", VFISAKind::LLVM, 4, {{V}}, "f", "f4"},
      // Linear steps: default 1, given, negative, in a uniform parameter;
      // alignments.
      {"_ZGVbN4ll4ln2u_f(g)", VFISAKind::SSE, 4,
       {{VFParamKind::OMP_Linear, 1}, {VFParamKind::OMP_Linear, 4},
        {VFParamKind::OMP_Linear, -2}, {U}},
       "f", "g"},
      {"_ZGVbN4uls0Ra16_f(g)", VFISAKind::SSE, 4,
       {{U}, {VFParamKind::OMP_LinearPos, 0}, {VFParamKind::OMP_LinearRef, 1, 16}}, "f", "g"},
      {"_ZGVbN4L2U3va32_f(g)", VFISAKind::SSE, 4,
       {{VFParamKind::OMP_LinearVal, 2}, {VFParamKind::OMP_LinearUVal, 3}, {V, 0, 32}}, "f",
       "g"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<VFInfo> info = demangleForVFABI(c.name);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ISA, c.isa);
    EXPECT_EQ(info->Shape.VF, ElementCount::getFixed(c.lanes));
    EXPECT_EQ(info->ScalarName, c.scalar);
    EXPECT_EQ(info->VectorName, c.vector);
    ASSERT_EQ(info->Shape.Parameters.size(), c.params.size());
    for (size_t i = 0; i < c.params.size(); ++i) {
      const VFParameter& p = info->Shape.Parameters[i];
      EXPECT_EQ(p.ParamPos, i);
      EXPECT_EQ(p.ParamKind, c.params[i].kind) << "parameter " << i;
      EXPECT_EQ(p.LinearStepOrPos, c.params[i].step) << "parameter " << i;
      EXPECT_EQ(p.Alignment.value(), c.params[i].align ? c.params[i].align : 1)
          << "parameter " << i;
    }
    EXPECT_EQ(info->isMasked(), c.params.size() && c.params.back().kind == P);
    // Every name here is in canonical form: encoding the variant gives it back.
    const std::string vectorName = info->VectorName == c.name ? "" : info->VectorName;
    EXPECT_EQ(CompilationUtils::mangleVectorVariant(info->ISA, info->isMasked(), c.lanes,
                                                    info->Shape.Parameters, info->ScalarName,
                                                    vectorName),
              c.name);
  }
}

TEST(VFABIDemangle, OtherNamesAreRefused) {
  for (const char* name : {
           "", "_Z3sinf", "_ZGV", "_ZGVb", "_ZGVbN", "_ZGVbX4v_f", "_ZGVqN4v_f", "_ZGVbN0v_f",
           "_ZGVbNxv_f", "_ZGVbN4v", "_ZGVbN4v_", "_ZGVbN4v_(g)", "_ZGVbN4w_f", "_ZGVbN4ln_f",
           "_ZGVbN4va3_f", "_ZGVbN4va_f", "_ZGVbN4v_f(g", "_ZGVbN4v_f()", "_ZGVbN4v_f(g)x",
           "_ZGVbN4vls0_f",  // the step's parameter is no uniform one
           "_ZGVbN4ls5u_f",  // nor a parameter of the list
           "_ZGVbN99999999999v_f",
       }) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(demangleForVFABI(name));
  }
}

} // namespace
