// Vector-function ABI names as the built-in vector-variant table and the
// "vector-variants" attribute write them.

#include "IRFixtures.h"
#include "SYCLPrepareKernelForVecClone.h"
#include "Utils/VFABIDemangle.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using CompilationUtils::demangleForVFABI;

namespace {

/// A parameter as (kind, step or position, alignment; 0 for none).
struct Param {
  // Has no default, so each entry in braces must give it; `{V}` alone leaves the other two at 0.
  VFParamKind kind;
  // Holds a step for the linear kinds and a parameter position for the kinds whose step is itself
  // a parameter. `ln2` gives -2, while `ls0` gives 0, the position of the uniform parameter that
  // carries the step.
  int step = 0;
  // An alignment in the record is at least 1, so the loop compares a 0 here as 1. `va32` gives 32,
  // a plain `v` gives 1.
  unsigned align = 0;
};

// Each row is checked both ways: the name must decode into the listed fields, and the decoded
// record must encode into the very same text. A spelling that decodes but is not canonical would
// fail the last check, so it belongs in the next test instead.
TEST(VFABIDemangle, NamesDecodeIntoTheirVariants) {
  // P is the mask. It has no letter of its own in the parameter list: `M` in place of `N` appends
  // it, so `_ZGVbM4v_...` spells one parameter and decodes into two.
  const VFParamKind V = VFParamKind::Vector, U = VFParamKind::OMP_Uniform,
                    P = VFParamKind::GlobalPredicate;
  struct Case {
    // Take `_ZGVbN4v__Z3sinf(_Z3sinDv4_f)`: after `_ZGV`, `b` is the ISA, `N` means unmasked, `4`
    // is the lane count, `v` is one vector parameter. The underscore ends the list, `_Z3sinf` is
    // the scalar name and the parentheses hold the vector name.
    const char* name;
    VFISAKind isa;
    // Unsigned because one row uses 4294967295, the largest count accepted; the refusal test below
    // shows that 4294967296 is turned down.
    unsigned lanes;
    // In signature order, with the mask, if there is one, as the last entry.
    std::vector<Param> params;
    const char* scalar;
    // Equals the whole name in rows without parentheses.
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
      {"_ZGVdN8ln2_foo", VFISAKind::AVX2, 8, {{VFParamKind::OMP_Linear, -2}}, "foo",
       "_ZGVdN8ln2_foo"},
      {"_ZGVdN8ls1u_foo", VFISAKind::AVX2, 8, {{VFParamKind::OMP_LinearPos, 1}, {U}}, "foo",
       "_ZGVdN8ls1u_foo"},
      {"_ZGVbN4l2147483647ln2147483648_f", VFISAKind::SSE, 4,
       {{VFParamKind::OMP_Linear, INT32_MAX}, {VFParamKind::OMP_Linear, INT32_MIN}}, "f",
       "_ZGVbN4l2147483647ln2147483648_f"},
      // The cmdtarget letters name the x86 classes too.
      {"_ZGVxN4v_f", VFISAKind::SSE, 4, {{V}}, "f", "_ZGVxN4v_f"},
      {"_ZGVyN8v_f", VFISAKind::AVX, 8, {{V}}, "f", "_ZGVyN8v_f"},
      {"_ZGVYN8v_f", VFISAKind::AVX2, 8, {{V}}, "f", "_ZGVYN8v_f"},
      {"_ZGVZM16vl4a16_foo", VFISAKind::AVX512, 16,
       {{V}, {VFParamKind::OMP_Linear, 4, 16}, {P}}, "foo", "_ZGVZM16vl4a16_foo"},
      {"_ZGV_unknown_N4v_f(g)", VFISAKind::Unknown, 4, {{V}}, "f", "g"},
      {"_ZGVbN4294967295_f", VFISAKind::SSE, 4294967295u, {}, "f", "_ZGVbN4294967295_f"},
      // The vector name runs to the closing parenthesis that ends the name.
      {"_ZGVbN4v_f(g(h))", VFISAKind::SSE, 4, {{V}}, "f", "g(h)"},
  };
  for (const Case& c : cases) {
    // Adds the row's name to each failure message below, since the checks themselves do not say
    // which row they belong to.
    SCOPED_TRACE(c.name);
    std::optional<VFInfo> info = demangleForVFABI(c.name);
    // The checks below dereference the result, so a refused name has to stop here. ASSERT returns
    // from the whole test, which means the rows after a refused one are not run.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ISA, c.isa);
    // Compared as an ElementCount, so a scalable count with the same number would not pass for a
    // fixed one.
    EXPECT_EQ(info->Shape.VF, ElementCount::getFixed(c.lanes));
    EXPECT_EQ(info->ScalarName, c.scalar);
    EXPECT_EQ(info->VectorName, c.vector);
    // Must hold before the loop, which indexes the decoded list by the length of the expected one.
    ASSERT_EQ(info->Shape.Parameters.size(), c.params.size());
    for (size_t i = 0; i < c.params.size(); ++i) {
      const VFParameter& p = info->Shape.Parameters[i];
      // The position is stored in the record as well as implied by the order; the two must agree,
      // the appended mask included.
      EXPECT_EQ(p.ParamPos, i);
      EXPECT_EQ(p.ParamKind, c.params[i].kind) << "parameter " << i;
      EXPECT_EQ(p.LinearStepOrPos, c.params[i].step) << "parameter " << i;
      EXPECT_EQ(p.Alignment.value(), c.params[i].align ? c.params[i].align : 1)
          << "parameter " << i;
    }
    // Asking for the size first keeps `back()` from being called on an empty list, as in the
    // `_ZGVbN8_g` row.
    EXPECT_EQ(info->isMasked(), c.params.size() && c.params.back().kind == P);
    // Every name here is in canonical form: encoding the variant gives it back.
    EXPECT_EQ(CompilationUtils::mangleVectorVariant(*info), c.name);
  }
}

// Names that decode but are not written the canonical way: what the
// canonical name of their record decodes to is the same record.
TEST(VFABIDemangle, EveryAcceptedNameEncodesBackToItsRecord) {
  // In the first two rows a missing number after `ln` reads as -1, and `tl1` reads as a vector
  // parameter followed by a linear one of step 1. The rewritten text differs from the input, but
  // the vector name is still the input name, so the canonical form has to carry it in parentheses.
  // In the fourth row the vector name is itself the encoding of the record, so it stands alone.
  struct Case {
    const char *name;
    const char *canonical;
  } cases[] = {
      {"_ZGVbN4ln_f", "_ZGVbN4ln1_f(_ZGVbN4ln_f)"},
      {"_ZGVbN4tl1_f", "_ZGVbN4vl_f(_ZGVbN4tl1_f)"},
      {"_ZGVqN4v_f(g)", "_ZGV_unknown_N4v_f(g)"},
      {"_ZGVbN4v_f(_ZGVxN4v_f)", "_ZGVxN4v_f"},
      {"_ZGVsNxv_f(g)", "_ZGVsNxv_f(g)"},
      {"_ZGV_LLVM_N2v_f(_ZGV_LLVM_N2v_f)", "_ZGV_LLVM_N2v_f(_ZGV_LLVM_N2v_f)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<VFInfo> info = demangleForVFABI(c.name);
    ASSERT_TRUE(info);
    const std::string canonical = CompilationUtils::mangleVectorVariant(*info);
    EXPECT_EQ(canonical, c.canonical);
    // The records are compared field by field because the two strings may differ. Equal fields
    // show that the rewriting lost nothing.
    std::optional<VFInfo> again = demangleForVFABI(canonical);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ISA, info->ISA);
    // Covers the lane count, scalable or fixed, and the whole parameter list, the mask included.
    EXPECT_EQ(again->Shape, info->Shape);
    EXPECT_EQ(again->ScalarName, info->ScalarName);
    EXPECT_EQ(again->VectorName, info->VectorName);
  }
}

// The ISA class alone does not decide these queries: `_ZGVeM16v_f` and `_ZGVZM16v_f` both decode
// to AVX512 with a mask, yet only the second counts. The letter is taken from the vector name, so
// giving `g` as the vector name turns the answer to false.
TEST(VFABIDemangle, CmdtargetVariantsAndPackedMasks) {
  struct Case {
    const char* name;
    bool cmdtarget;
    // True just where the record is AVX512, masked and of the cmdtarget kind. Each of the other
    // rows lacks at least one of the three.
    bool packed;
  } cases[] = {
      {"_ZGVZM16v_f", true, true},        {"_ZGVZN16v_f", true, false},
      {"_ZGVeM16v_f", false, false},      {"_ZGVYM8v_f", true, false},
      {"_ZGVbM4v_f(_ZGVZM4v_g)", true, false},  // an AVX512 name, an SSE record
      {"_ZGVZM16v_f(g)", false, false},
  };
  for (const Case& c : cases) {
    std::optional<VFInfo> info = demangleForVFABI(c.name);
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(CompilationUtils::isZemyxVFABIMangling(*info), c.cmdtarget) << c.name;
    EXPECT_EQ(CompilationUtils::hasPackedMask(*info), c.packed) << c.name;
  }
  LLVMContext context;
  // The mask integer has 32 bits up to 32 lanes and 64 bits from 33 lanes on. A count of 16 does
  // not shrink it to 16 bits.
  EXPECT_TRUE(CompilationUtils::getPackedMaskArgumentTy(context, 16)->isIntegerTy(32));
  EXPECT_TRUE(CompilationUtils::getPackedMaskArgumentTy(context, 32)->isIntegerTy(32));
  EXPECT_TRUE(CompilationUtils::getPackedMaskArgumentTy(context, 33)->isIntegerTy(64));
}

// The list covers names cut short at successive points, unknown ISA and parameter letters, a zero
// lane count, scalable counts on x86 letters, alignments that are missing or no power of two (3,
// 12), an empty or unclosed vector name, text after the closing parenthesis, and numbers out of
// range. The limits sit next to accepted values: `ln2147483648` decodes above, `ln2147483649` is
// refused here.
TEST(VFABIDemangle, OtherNamesAreRefused) {
  for (const char* name : {
           "", "_Z3sinf", "_ZGV", "_ZGVb", "_ZGVbN", "_ZGVbX4v_f", "_ZGV1N4v_f", "_ZGVbN0v_f",
           "_ZGVbNxv_f", "_ZGVZNxv_f", "_ZGVbN4v", "_ZGVbN4v_", "_ZGVbN4v_(g)", "_ZGVbN4w_f",
           "_ZGVbN4va3_f", "_ZGVbN4va12_f", "_ZGVbN4va_f", "_ZGVbN4v_f(g", "_ZGVbN4v_f()",
           "_ZGVbN4v_f(g)x", "_ZGVbN4ls_f", "_ZGVbN4lsn1u_f",
           "_ZGVbN4vls0_f",  // the step's parameter is no uniform one
           "_ZGVbN4ls5u_f",  // nor a parameter of the list
           "_ZGVbN4ls9_f",
           "_ZGVbN99999999999v_f", "_ZGVbN4294967296v_f",
           "_ZGVbN4l2147483648_f",  // a step beyond 32 bits
           "_ZGVbN4ln2147483649_f", "_ZGVbN4ls2147483648u_f",
           "_ZGV_LLVM_N4v_f",       // LLVM's class needs the vector name
           "_ZGV_unknownN4v_f",
       }) {
    SCOPED_TRACE(name);
    // EXPECT rather than ASSERT, so one wrongly accepted name does not hide the others.
    EXPECT_FALSE(demangleForVFABI(name));
  }
}

// Variant descriptions built from their parts: the full name is what
// "vector-variants" lists, and it decodes back to the same description.
TEST(VFABIDemangle, VariantsBuiltFromTheirParts) {
  // The mask kind is left out on purpose: callers pass just the spelled parameters and `get` adds
  // the mask when `masked` is set.
  const VFParamKind V = VFParamKind::Vector, U = VFParamKind::OMP_Uniform;
  using CompilationUtils::NamedVFInfo;
  struct Case {
    VFISAKind isa;
    bool masked;
    unsigned vf;
    std::vector<VFParamKind> kinds;
    const char *scalar;
    // Left empty where the variant has no vector name of its own; the full name then serves as the
    // vector name.
    const char *vector;
    const char *full;
  } cases[] = {
      {VFISAKind::AVX512, false, 16, {U, U, U}, "foo", "", "_ZGVeN16uuu_foo"},
      {VFISAKind::AVX512, true, 16, {U, U, U}, "foo", "", "_ZGVeM16uuu_foo"},
      {VFISAKind::SSE, false, 8, {}, "k", "", "_ZGVbN8_k"},
      {VFISAKind::AVX, true, 4, {V, U}, "f", "", "_ZGVcM4vu_f"},
      {VFISAKind::AVX2, false, 8, {V}, "f", "f8", "_ZGVdN8v_f(f8)"},
      {VFISAKind::Unknown, true, 8, {V}, "f", "", "_ZGV_unknown_M8v_f"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.full);
    const NamedVFInfo made = NamedVFInfo::get(c.isa, c.masked, c.vf, c.kinds, c.scalar, c.vector);
    EXPECT_EQ(made.FullName, c.full);
    EXPECT_EQ(made.Info.VectorName, *c.vector ? std::string(c.vector) : made.FullName);
    // A masked variant has one parameter more than the kinds passed in: `{V, U}` with a mask gives
    // three.
    ASSERT_EQ(made.Info.Shape.Parameters.size(), c.kinds.size() + (c.masked ? 1 : 0));
    EXPECT_EQ(made.Info.isMasked(), c.masked);
    std::optional<VFInfo> back = demangleForVFABI(made.FullName);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ISA, c.isa);
    // Compares against the built shape rather than the row, so the appended mask is covered too.
    EXPECT_EQ(back->Shape, made.Info.Shape);
    EXPECT_EQ(back->ScalarName, c.scalar);
    EXPECT_EQ(back->VectorName, made.Info.VectorName);
  }
}

// Linear steps, step positions and alignments as the encoder writes them.
TEST(VFABIDemangle, LinearParametersAndAlignmentsEncode) {
  struct Case {
    // Positions are written out because the comparison after decoding includes them; they must
    // count up from 0.
    std::vector<VFParameter> params;
    const char *name;
  } cases[] = {
      {{{0, VFParamKind::OMP_Linear, 1}}, "_ZGVbN4l_f"},
      {{{0, VFParamKind::OMP_Linear, 4}}, "_ZGVbN4l4_f"},
      {{{0, VFParamKind::OMP_LinearRef, -2}}, "_ZGVbN4Rn2_f"},
      {{{0, VFParamKind::OMP_LinearVal, 3}, {1, VFParamKind::OMP_LinearUVal, 1}},
       "_ZGVbN4L3U_f"},
      {{{0, VFParamKind::OMP_LinearPos, 1}, {1, VFParamKind::OMP_Uniform}}, "_ZGVbN4ls1u_f"},
      {{{0, VFParamKind::OMP_LinearValPos, 2},
        {1, VFParamKind::OMP_LinearRefPos, 2},
        {2, VFParamKind::OMP_Uniform}},
       "_ZGVbN4Ls2Rs2u_f"},
      {{{0, VFParamKind::OMP_LinearUValPos, 1}, {1, VFParamKind::OMP_Uniform}},
       "_ZGVbN4Us1u_f"},
      {{{0, VFParamKind::Vector, 0, Align(16)}, {1, VFParamKind::OMP_Uniform, 0, Align(8)}},
       "_ZGVbN4va16ua8_f"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // ISA, mask, lane count and scalar name are fixed, so the rows differ just in the parameter
    // part. A step of 1 is left out (`l`), 4 is written (`l4`) and -2 becomes `n2`. A step
    // position is written even when it is 1 (`ls1`), since there it names a parameter.
    EXPECT_EQ(CompilationUtils::mangleVectorVariant(VFISAKind::SSE, false, 4, c.params, "f", ""),
              c.name);
    std::optional<VFInfo> back = demangleForVFABI(c.name);
    ASSERT_TRUE(back);
    // The two lists live in different container types; viewing both as ArrayRef compares length
    // and elements.
    EXPECT_TRUE(ArrayRef<VFParameter>(back->Shape.Parameters) == ArrayRef<VFParameter>(c.params));
  }
}

// After the ISA changes, a mangled vector name follows it; any other stays
// inside the parentheses of the full name.
TEST(VFABIDemangle, RecomputedNamesFollowTheISA) {
  using CompilationUtils::NamedVFInfo;
  const VFParamKind V = VFParamKind::Vector;
  NamedVFInfo plain = NamedVFInfo::get(VFISAKind::Unknown, true, 8, {V, V}, "g");
  // Setting the ISA changes the record alone. Both name strings keep the old letter until
  // `recomputeNames` runs.
  plain.Info.ISA = VFISAKind::AVX2;
  plain.recomputeNames();
  EXPECT_EQ(plain.FullName, "_ZGVdM8vv_g");
  EXPECT_EQ(plain.Info.VectorName, "_ZGVdM8vv_g");
  // The mask has to survive the recomputation, which writes it as `M` and not as a third parameter
  // letter.
  EXPECT_TRUE(plain.Info.isMasked());

  NamedVFInfo named = NamedVFInfo::get(VFISAKind::Unknown, false, 4, {V}, "g", "g4");
  named.Info.ISA = VFISAKind::AVX512;
  named.recomputeNames();
  EXPECT_EQ(named.FullName, "_ZGVeN4v_g(g4)");
  // A vector name given by the caller is no encoding of the record, so it stays as it is while the
  // full name gets the new letter.
  EXPECT_EQ(named.Info.VectorName, "g4");

  // A decoded name recomputes the same way.
  std::optional<VFInfo> decoded = demangleForVFABI("_ZGV_unknown_N16vu_h");
  ASSERT_TRUE(decoded);
  // Built directly from a record and its text, without `get`; the full name must match the record
  // for the pair to be consistent.
  NamedVFInfo again{*decoded, "_ZGV_unknown_N16vu_h"};
  again.Info.ISA = VFISAKind::SSE;
  again.recomputeNames();
  EXPECT_EQ(again.FullName, "_ZGVbN16vu_h");
}

// A kernel's variants: unmasked always, masked after it with sub-groups;
// every argument uniform; the option, when given, picks the ISA letter
// (lit covers that: the option is process-wide).
TEST(VFABIDemangle, KernelVariantsFromTheirMetadata) {
  LLVMContext context;
  std::unique_ptr<Module> module = parseIR(context, std::string(X86Layout) + R"(
define void @foo(ptr %a, i32 %b, float %c) !recommended_vector_length !0 {
  ret void
}
define void @sg(ptr %a) !recommended_vector_length !1 !kernel_has_sub_groups !2 {
  ret void
}
define void @noargs() !recommended_vector_length !1 !kernel_has_sub_groups !3 {
  ret void
}
define void @replaced() "vector-variants"="old" !recommended_vector_length !1 {
  ret void
}
!0 = !{i32 16}
!1 = !{i32 8}
!2 = !{i1 true}
!3 = !{i1 false}
)");
  // A parse failure gives a null module, which the loop below would dereference.
  ASSERT_TRUE(module);
  // The ISA class is handed to the constructor, which is why each expected name below starts with
  // `_ZGVe`.
  SYCLPrepareKernelForVecClone prepare(VFISAKind::AVX512);
  for (Function &F : *module)
    prepare.run(F);
  // Reads the attribute back as one string, with variants separated by commas, so the order of the
  // variants is checked as well.
  auto variants = [&](StringRef name) {
    return module->getFunction(name)->getFnAttribute("vector-variants").getValueAsString().str();
  };
  EXPECT_EQ(variants("foo"), "_ZGVeN16uuu_foo");
  // The unmasked variant comes first. The lane count 8 comes from the `!1` metadata, the single
  // `u` from the one pointer argument.
  EXPECT_EQ(variants("sg"), "_ZGVeN8u_sg,_ZGVeM8u_sg");
  // Sub-group metadata that is present but false counts as having none. Without arguments nothing
  // stands between the lane count and the underscore.
  EXPECT_EQ(variants("noargs"), "_ZGVeN8_noargs");
  // The earlier attribute value is overwritten, not extended.
  EXPECT_EQ(variants("replaced"), "_ZGVeN8_replaced");
}

} // namespace
