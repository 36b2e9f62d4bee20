#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::ClangFE {

/// Ids of the link option table. All options are flags without values,
/// matched case-sensitively.
enum ClangLinkOptionId {
  OPT_INPUT = 1,
  OPT_UNKNOWN = 2,
  OPT_cl_denorms_are_zero = 3,
  OPT_cl_fast_relaxed_math = 4,
  OPT_cl_finite_math_only = 5,
  OPT_cl_no_signed_zeroes = 6,
  OPT_cl_unsafe_math_optimizations = 7,
  OPT_create_library = 8,
  OPT_enable_link_options = 9,
  // OpenCL 3.0 program-linking options outside the nine rows; accepted
  // without effect.
  OPT_cl_no_signed_zeros = 10,
  OPT_cl_no_subgroup_ifp = 11,
};

/// One link option string, split like a GNU command line (blanks separate,
/// quotes group, backslash escapes) and matched against the link option
/// table.
class ClangLinkOptions {
public:
  /// A null text counts as empty.
  explicit ClangLinkOptions(const char* options);

  /// True when every argument is a known option. Otherwise false, with the
  /// last unknown option (or, without one, the last non-option text) written
  /// into `unknownOut`: at most `unknownOutSize` - 1 characters and a NUL.
  bool checkOptions(char* unknownOut, size_t unknownOutSize) const;
  bool hasArg(int id) const;

private:
  struct Argument {
    int id;
    std::string spelling;
  };
  std::vector<Argument> m_arguments;
};

} // namespace Zemyx::OpenCL::ClangFE
