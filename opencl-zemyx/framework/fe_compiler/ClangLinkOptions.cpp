/*
 * Splits a link option string into arguments once, in the constructor, and tags each with an id
 * from a fixed table. The later queries only search that stored list, so they are const and never
 * parse again.
 */
#include "ClangLinkOptions.h"

#include <llvm/ADT/SmallVector.h>
#include <llvm/Support/Allocator.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/StringSaver.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Zemyx::OpenCL::ClangFE {

namespace {

struct LinkOptionRow {
  int id;
  std::string_view spelling;
};

// Spellings are compared whole, so "-create-library=1" matches no row and becomes OPT_UNKNOWN.
constexpr LinkOptionRow kLinkOptionTable[] = {
    {OPT_cl_denorms_are_zero, "-cl-denorms-are-zero"},
    {OPT_cl_fast_relaxed_math, "-cl-fast-relaxed-math"},
    {OPT_cl_finite_math_only, "-cl-finite-math-only"},
    {OPT_cl_no_signed_zeroes, "-cl-no-signed-zeroes"},
    {OPT_cl_unsafe_math_optimizations, "-cl-unsafe-math-optimizations"},
    {OPT_create_library, "-create-library"},
    {OPT_enable_link_options, "-enable-link-options"},
    {OPT_cl_no_signed_zeros, "-cl-no-signed-zeros"},
    {OPT_cl_no_subgroup_ifp, "-cl-no-subgroup-ifp"},
};

int Classify(std::string_view argument)
{
  // A lone "-" and the empty text are inputs, as for LLVM's option parser.
  if (argument.size() < 2 || argument[0] != '-')
    return OPT_INPUT;
  for (const LinkOptionRow& row : kLinkOptionTable)
    if (row.spelling == argument)
      return row.id;
  return OPT_UNKNOWN;
}

} // namespace

ClangLinkOptions::ClangLinkOptions(const char* options)
{
  // The token text lives in this allocator and dies with the constructor, so each argument is kept
  // as its own std::string.
  llvm::BumpPtrAllocator allocator;
  llvm::StringSaver saver(allocator);
  llvm::SmallVector<const char*, 16> argv;
  llvm::cl::TokenizeGNUCommandLine(options ? options : "", saver, argv);
  for (const char* argument : argv)
    if (argument)
      m_arguments.push_back({Classify(argument), argument});
}

bool ClangLinkOptions::checkOptions(char* unknownOut, size_t unknownOutSize) const
{
  auto report = [&](int id) {
    auto last = std::find_if(m_arguments.rbegin(), m_arguments.rend(),
                             [id](const Argument& argument) { return argument.id == id; });
    // The search runs backwards to find the last match: "-foo -bar" reports "-bar".
    if (last == m_arguments.rend())
      return false;
    if (unknownOut && unknownOutSize > 0) {
      // One byte is kept for the NUL: with a size of 4, "-foo" is written as "-fo".
      size_t length = std::min(last->spelling.size(), unknownOutSize - 1);
      std::memcpy(unknownOut, last->spelling.data(), length);
      unknownOut[length] = '\0';
    }
    return true;
  };
  // Unknown options go first; the && stops there, so a stray input cannot overwrite the name
  // already written.
  return !report(OPT_UNKNOWN) && !report(OPT_INPUT);
}

bool ClangLinkOptions::hasArg(int id) const
{
  return std::any_of(m_arguments.begin(), m_arguments.end(),
                     [id](const Argument& argument) { return argument.id == id; });
}

} // namespace Zemyx::OpenCL::ClangFE
