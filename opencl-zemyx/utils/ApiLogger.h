#pragma once

#include "Timer.h"

#include <CL/cl.h>

#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace Zemyx::OpenCL::Utils
{

/// Info-query keys whose output values are printed as strings. Holds bare key
/// values, whatever query they belong to.
extern const std::set<cl_uint> stringParams;

/// The user-log line of one API call, made by the call frame only while the user
/// logger's API-call flag is on. The destructor writes the line:
///
///   TID <tid:9>    START TIME 0x<tsc:016x>    DURATION 0x<usecs:016x><cmd:21>    <call text>
///
/// where <cmd> is 21 blanks or "    CMD ID " and the id left-aligned in 10.
class ApiLogger
{
public:
    /// Starts the call text ("name(") and the timer when API-call lines are on.
    explicit ApiLogger(const char* functionName);
    /// Appends a newline and hands the line to the user logger.
    ~ApiLogger();

    ApiLogger(const ApiLogger&) = delete;
    ApiLogger& operator=(const ApiLogger&) = delete;

    bool IsActive() const { return m_active; }

    /// ", " (except before the first parameter), the text and " = ".
    ApiLogger& PrintParamTypeAndName(const char* text);

    /// Handles and data pointers, in the C library's %p form.
    ApiLogger& operator<<(const void* pointer);
    /// size_t values, array elements and callback addresses, in decimal.
    ApiLogger& operator<<(unsigned long value);
    ApiLogger& operator<<(unsigned long long value);
    ApiLogger& operator<<(long value);
    /// cl_int, in decimal.
    ApiLogger& operator<<(int value);
    /// cl_uint, cl_bool and other 32-bit unsigned values, in decimal. After an
    /// event-count parameter a non-zero value becomes the event count of the
    /// wait list printed next.
    ApiLogger& operator<<(const unsigned& value);
    /// An event wait list: the pointer, then " [e0, e1]" when an event count
    /// was printed before it.
    ApiLogger& operator<<(cl_event const* events);

    /// Enumerated codes, bit fields and info keys: "0x" and at least four
    /// uppercase hexadecimal digits.
    ApiLogger& PrintMacroCode(unsigned long long value);
    /// A zero-terminated property list: "nullptr", or "[0x<p0>, 0x<p1>, 0]".
    template <class T> ApiLogger& PrintProperties(const T* properties);
    /// The string, or "NULL".
    ApiLogger& PrintCStringValInternal(const char* text);
    /// Appends text as it stands: a program source, a bracketed list.
    ApiLogger& PrintRawText(std::string_view text);
    /// A kernel argument value: nothing for null, else " [<value by size>]".
    ApiLogger& PrintPtrValue(size_t size, const void* pointer);

    /// ") = " and the name of the status.
    void EndApiFuncInternal(int status);
    /// ") = " and the pointer; records 0 for non-null, CL_INVALID_VALUE for null.
    void EndApiFuncInternal(const void* result);
    /// ")" for a call without result.
    void EndApiFuncInternal();
    void EndApiFuncEpilog();

    /// Set by the command queue to the id of the command an enqueue call made.
    void SetCommandId(int commandId) { m_commandId = commandId; }
    int GetCommandId() const { return m_commandId; }
    /// The status recorded by EndApiFuncInternal; 0 before.
    int GetStatus() const { return m_status; }

    /// Appends ", *<name> = <value>" for one output parameter.
    void PrintOutputParam(const std::string& name, cl_uint key, const void* address, size_t size,
                          bool isPointer, bool isUnsigned);
    /// Appends text to the finished line (the output list).
    void AppendToLine(const std::string& text);

private:
    void StartApiFuncInternal(const char* functionName);
    void PrintPropertyValue(unsigned long long value);
    void EndPropertyList();

    int m_status = 0;
    bool m_active = false;
    std::ostringstream m_callText;
    std::ostringstream m_line;
    Timer m_timer;
    bool m_firstParam = true;
    int m_commandId = -1;
    /// Set while the line is composed; left set when composing failed.
    bool m_broken = false;
    bool m_eventCountPending = false;
    cl_uint m_eventCount = 0;
};

template <class T> ApiLogger& ApiLogger::PrintProperties(const T* properties)
{
    if (!m_active)
        return *this;
    if (properties == nullptr)
    {
        m_callText << "nullptr";
        return *this;
    }
    m_callText << "[";
    for (const T* entry = properties; *entry != 0; ++entry)
        PrintPropertyValue(static_cast<unsigned long long>(*entry));
    EndPropertyList();
    return *this;
}

} // namespace Zemyx::OpenCL::Utils
