/*
 * Splits option texts into arguments and decides which of them an application may pass. The
 * compile job tokenizes both of its texts first and then runs only the application's arguments
 * through FindUnacceptedOption, so the driver's own options are not held to these tables. The
 * functions keep no state between calls; the constant tables above them hold the accepted
 * spellings.
 */
#include "CompileOptions.h"

#include <algorithm>
#include <array>

namespace Zemyx::OpenCL::Krestfe {

namespace {

// Compares with fixed characters, so the result does not depend on the locale, and a negative char
// is harmless, unlike with std::isspace.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

/// Options without a value.
constexpr std::array kFlagOptions = {
    std::string_view("-cl-single-precision-constant"),
    std::string_view("-cl-denorms-are-zero"),
    std::string_view("-cl-fp32-correctly-rounded-divide-sqrt"),
    std::string_view("-cl-opt-disable"),
    std::string_view("-cl-mad-enable"),
    std::string_view("-cl-no-signed-zeros"),
    std::string_view("-cl-unsafe-math-optimizations"),
    std::string_view("-cl-finite-math-only"),
    std::string_view("-cl-fast-relaxed-math"),
    std::string_view("-cl-uniform-work-group-size"),
    std::string_view("-cl-no-subgroup-ifp"),
    std::string_view("-cl-kernel-arg-info"),
    std::string_view("-cl-strict-aliasing"),
    std::string_view("-w"),
    std::string_view("-Werror"),
    std::string_view("-g"),
    std::string_view("-profiling"),
    std::string_view("-coverage"),
};

/// Options whose value is the next argument.
constexpr std::array kSeparateValueOptions = {
    std::string_view("-D"),
    std::string_view("-I"),
    std::string_view("-x"),
    std::string_view("-include"),
};

// Matching is exact and case-sensitive: "CL1.2" is found, "cl1.2" is not.
constexpr std::array kLanguageStandards = {
    std::string_view("CL1.0"),    std::string_view("CL1.1"),     std::string_view("CL1.2"),
    std::string_view("CL2.0"),    std::string_view("CL3.0"),     std::string_view("CLC++"),
    std::string_view("CLC++1.0"), std::string_view("CLC++2021"),
};

bool Contains(const auto& table, std::string_view value)
{
  return std::find(table.begin(), table.end(), value) != table.end();
}

} // namespace

// Appends to `arguments` without clearing it. On failure the arguments completed before the open
// quote stay there, so callers must look at the result first.
bool TokenizeOptions(std::string_view text, std::vector<std::string>& arguments,
                     std::string& unterminated)
{
  std::string current;
  bool inArgument = false;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsBlank(c)) {
      if (inArgument)
        arguments.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next argument
      // starts.
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    // Set before any character is stored, so that a quoted empty string still yields an (empty)
    // argument.
    inArgument = true;
    if (c == '\\') {
      if (i + 1 < text.size())
        current += text[i + 1];
      // A backslash at the very end adds no character; the index then passes the end and the loop
      // stops.
      i += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      size_t open = i;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == c) {
          closed = true;
          ++i;
          break;
        }
        // Inside single quotes a backslash is an ordinary character.
        if (c == '"' && text[i] == '\\' && i + 1 < text.size()) {
          current += text[i + 1];
          i += 2;
          continue;
        }
        current += text[i++];
      }
      if (!closed) {
        unterminated = std::string(text.substr(open));
        return false;
      }
      // A closing quote does not end the argument: -DA="x y"z becomes the single argument -DA=x
      // yz.
      continue;
    }
    current += c;
    ++i;
  }
  if (inArgument)
    arguments.push_back(std::move(current));
  return true;
}

bool IsKnownLanguageStandard(std::string_view value) { return Contains(kLanguageStandards, value); }

bool TakesSeparateValue(std::string_view argument) { return Contains(kSeparateValueOptions, argument); }

bool FindUnacceptedOption(const std::vector<std::string>& arguments, std::string& rejected)
{
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument.empty() || Contains(kFlagOptions, argument))
      continue;
    // An application may give "-D" and "-I" with a value, and "-x" only
    // with "spir"; "-include" is the driver's own.
    if (TakesSeparateValue(argument)) {
      // "-include" is in the table but matches neither case, so it is rejected here even when a
      // value follows.
      const bool accepted = argument == "-D" || argument == "-I" ||
                            (argument == "-x" && i + 1 < arguments.size() && arguments[i + 1] == "spir");
      if (!accepted || i + 1 == arguments.size()) {
        rejected = arguments[i];
        return false;
      }
      // Steps over the value so it is not checked as an option: in "-D -foo", "-foo" is the value
      // of "-D".
      ++i;
      continue;
    }
    if ((argument.starts_with("-D") || argument.starts_with("-I")) && argument.size() > 2)
      continue;
    // "-cl-std=CL3.0" leaves "CL3.0" for the lookup; an empty value matches no entry and is
    // rejected.
    if (argument.starts_with("-cl-std=") &&
        IsKnownLanguageStandard(argument.substr(std::string_view("-cl-std=").size())))
      continue;
    if (argument == "-spir-std=1.2")
      continue;
    rejected = arguments[i];
    return false;
  }
  return true;
}

} // namespace Zemyx::OpenCL::Krestfe
