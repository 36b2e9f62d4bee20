#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Zemyx::OpenCL::Krestfe {

/// Splits an option text into arguments: blanks (space, tab, line feed)
/// separate, single and double quotes group, and a backslash outside single
/// quotes takes the next character literally. A quote that is never closed
/// makes the text invalid: the function returns false and `unterminated`
/// holds the argument from the point where the quote opened.
bool TokenizeOptions(std::string_view text, std::vector<std::string>& arguments,
                     std::string& unterminated);

/// Checks arguments against the OpenCL 3.0 compile options and the extra
/// options this front end accepts (-g, -profiling, -coverage, -x spir,
/// -spir-std=1.2, -cl-no-subgroup-ifp). Returns false with the first argument
/// that is not accepted ("-D" or "-I" without a value is itself that
/// argument).
bool FindUnacceptedOption(const std::vector<std::string>& arguments, std::string& rejected);

/// Options that take the next argument as their value, whatever it looks
/// like: "-D", "-I", "-x" and "-include". The checker and the compile job
/// both read values through this one table.
bool TakesSeparateValue(std::string_view argument);

/// The values "-cl-std=" takes.
bool IsKnownLanguageStandard(std::string_view value);

} // namespace Zemyx::OpenCL::Krestfe
