#pragma once

#include <sstream>
#include <string>
#include <type_traits>

namespace Zemyx::OpenCL::Framework
{

/// Prints one element of an output list: handles in the C library's %p form,
/// integers in decimal.
template <class T> struct SimpleValuePrinter
{
    std::string operator()(const T& value) const
    {
        std::ostringstream text;
        if constexpr (std::is_pointer_v<T>)
            text << static_cast<const void*>(value);
        else
            text << +value;
        return text.str();
    }
};

} // namespace Zemyx::OpenCL::Framework
