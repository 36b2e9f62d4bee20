#pragma once

#include "SimpleValuePrinter.h"

#include <string>

namespace Zemyx::OpenCL::Framework
{

/// An output array that a call's log line prints after its output values.
class IOutputListPrinter
{
public:
    virtual ~IOutputListPrinter() = default;
    /// Empty when there is nothing to print.
    virtual std::string GetStringToPrint() const = 0;
};

/// Prints "<name>: e0, e1, ..." from the caller's array. The number of elements
/// is the caller's count variable capped at the capacity the caller passed, so
/// a count left unset cannot make the printer read past the array.
template <class T, class CountT = unsigned, class ValuePrinter = SimpleValuePrinter<T>>
class OutputListPrinter : public IOutputListPrinter
{
public:
    /// `countAddress` may be null: then `storedCount` elements are printed.
    OutputListPrinter(std::string name, const T* array, const CountT* countAddress,
                      CountT storedCount)
        : m_name(std::move(name)), m_array(array), m_countAddress(countAddress),
          m_storedCount(storedCount)
    {
    }

    std::string GetStringToPrint() const override
    {
        if (m_array == nullptr)
            return std::string();
        CountT count = m_storedCount;
        if (m_countAddress != nullptr && *m_countAddress < count)
            count = *m_countAddress;
        std::string text = m_name + ":";
        ValuePrinter printer;
        for (CountT i = 0; i < count; ++i)
        {
            text += i > 0 ? ", " : " ";
            text += printer(m_array[i]);
        }
        return text;
    }

private:
    std::string m_name;
    const T* m_array;
    const CountT* m_countAddress;
    CountT m_storedCount;
};

} // namespace Zemyx::OpenCL::Framework
