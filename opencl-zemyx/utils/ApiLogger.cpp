/*
 * Builds one line of text per logged API call from two streams. The call text collects the
 * function name and parameters while the call runs; an end method closes it with the result, and
 * the epilog copies it into the line behind the timing columns. Output parameters are then
 * appended to the line, which the destructor hands over. A command id has to be set before the end
 * method runs, since the epilog reads it.
 */
#include "ApiLogger.h"

#include "ClUtils.h"
#include "FrameworkUserLogger.h"
#include "ThreadUtils.h"

#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>

namespace Zemyx::OpenCL::Utils
{

/// CL_PLATFORM_ICD_SUFFIX_KHR, from the ICD extension.
constexpr cl_uint PLATFORM_ICD_SUFFIX_KEY = 0x0920;

// PrintOutputParam quotes a value as text when its key is in this set; other values are printed as
// hexadecimal by size. A new query that returns text therefore has to be added here.
const std::set<cl_uint> stringParams = {
    CL_PLATFORM_PROFILE,       CL_PLATFORM_VERSION,      CL_PLATFORM_NAME,
    CL_PLATFORM_VENDOR,        CL_PLATFORM_EXTENSIONS,   PLATFORM_ICD_SUFFIX_KEY,
    CL_DEVICE_IL_VERSION,      CL_DEVICE_BUILT_IN_KERNELS, CL_DEVICE_NAME,
    CL_DEVICE_VENDOR,          CL_DRIVER_VERSION,        CL_DEVICE_PROFILE,
    CL_DEVICE_VERSION,         CL_DEVICE_OPENCL_C_VERSION, CL_DEVICE_EXTENSIONS,
    CL_PROGRAM_SOURCE,         CL_PROGRAM_IL,            CL_PROGRAM_KERNEL_NAMES,
    CL_PROGRAM_BUILD_OPTIONS,  CL_PROGRAM_BUILD_LOG,     CL_KERNEL_FUNCTION_NAME,
    CL_KERNEL_ATTRIBUTES,      CL_KERNEL_ARG_TYPE_NAME,  CL_KERNEL_ARG_NAME,
};

namespace
{

/// Output values longer than this are printed up to this many bytes.
constexpr size_t MAX_PRINTED_OUTPUT_BYTES = 1024;

// Copies the bytes out, since a caller's buffer need not be aligned for T and reading through a
// cast pointer would then be undefined.
template <class T> T ReadUnaligned(const void* address)
{
    T value;
    memcpy(&value, address, sizeof(T));
    return value;
}

void PrintHex(std::ostream& out, unsigned long long value)
{
    out << "0x" << std::hex << value << std::dec;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

ApiLogger::ApiLogger(const char* functionName)
    : m_active(FrameworkUserLogger::GetInstance()->IsApiLoggingEnabled())
{
    // The flag is sampled once. The parameter methods look at m_active only, so switching logging
    // on during the call adds no text that starts halfway.
    if (m_active)
        StartApiFuncInternal(functionName);
}

void ApiLogger::StartApiFuncInternal(const char* functionName)
{
    m_callText << (functionName != nullptr ? functionName : "") << "(";
    m_firstParam = true;
    m_timer.Start();
}

ApiLogger::~ApiLogger()
{
    // Reached while an exception unwinds the call frame too: a line that
    // cannot be written (out of memory) is dropped.
    try
    {
        // A stream that ran out of memory dropped part of its text: no cut
        // line is written.
        if (m_broken || m_callText.fail() || m_line.fail())
            return;
        m_line << "\n";
        if (m_line.fail())
            return;
        FrameworkUserLogger* userLogger = FrameworkUserLogger::GetInstance();
        if (userLogger->IsApiLoggingEnabled())
            userLogger->PrintStringInternal(m_line.str());
    }
    catch (...)
    {
    }
}

ApiLogger& ApiLogger::PrintParamTypeAndName(const char* text)
{
    if (!m_active)
        return *this;
    if (!m_firstParam)
        m_callText << ", ";
    m_firstParam = false;
    const std::string name = text != nullptr ? text : "";
    m_callText << name << " = ";
    // Both names need their own test, as the longer one does not end in the shorter. The flag
    // tells the unsigned overload that the next value counts events.
    if (EndsWith(name, "num_events_in_wait_list") || EndsWith(name, "num_events"))
        m_eventCountPending = true;
    return *this;
}

ApiLogger& ApiLogger::operator<<(const void* pointer)
{
    if (m_active)
        m_callText << pointer;
    return *this;
}

ApiLogger& ApiLogger::operator<<(unsigned long value)
{
    if (m_active)
        m_callText << value;
    return *this;
}

ApiLogger& ApiLogger::operator<<(unsigned long long value)
{
    if (m_active)
        m_callText << value;
    return *this;
}

ApiLogger& ApiLogger::operator<<(long value)
{
    if (m_active)
        m_callText << value;
    return *this;
}

ApiLogger& ApiLogger::operator<<(int value)
{
    if (m_active)
        m_callText << value;
    return *this;
}

ApiLogger& ApiLogger::operator<<(const unsigned& value)
{
    if (!m_active)
        return *this;
    m_callText << value;
    if (m_eventCountPending)
    {
        // A zero count announces no list, so the flag is cleared and a later unsigned parameter is
        // not taken for a count. A non-zero count waits in m_eventCount for the event list.
        if (value != 0)
            m_eventCount = value;
        else
            m_eventCountPending = false;
    }
    return *this;
}

ApiLogger& ApiLogger::operator<<(cl_event const* events)
{
    if (!m_active)
        return *this;
    m_callText << static_cast<const void*>(events);
    if (m_eventCount != 0)
    {
        // A null list is not read even when the count is non-zero. The count is used up either
        // way, so it cannot be applied to a later event pointer of the same call.
        if (events != nullptr)
        {
            m_callText << " [";
            for (cl_uint i = 0; i < m_eventCount; ++i)
                m_callText << (i > 0 ? ", " : "") << static_cast<const void*>(events[i]);
            m_callText << "]";
        }
        m_eventCount = 0;
        m_eventCountPending = false;
    }
    return *this;
}

ApiLogger& ApiLogger::PrintMacroCode(unsigned long long value)
{
    if (!m_active)
        return *this;
    // The stream resets only the width by itself; base, case and fill have to be restored for the
    // decimal values that follow. A value of 0x920 comes out as 0x0920.
    m_callText << "0x" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << value
               << std::dec << std::nouppercase << std::setfill(' ');
    return *this;
}

// Each value brings its own trailing separator, so EndPropertyList can add the terminator
// directly: 0x1084, 5, 0 becomes "[0x1084, 0x5, 0]", and a list holding only the terminator
// becomes "[0]".
void ApiLogger::PrintPropertyValue(unsigned long long value)
{
    PrintHex(m_callText, value);
    m_callText << ", ";
}

void ApiLogger::EndPropertyList() { m_callText << "0]"; }

ApiLogger& ApiLogger::PrintCStringValInternal(const char* text)
{
    if (m_active)
        m_callText << (text != nullptr ? text : "NULL");
    return *this;
}

ApiLogger& ApiLogger::PrintRawText(std::string_view text)
{
    if (m_active)
        m_callText << text;
    return *this;
}

// Only the size is known here, not the argument's type, so the size picks the layout. A size
// without a case, such as 12, leaves empty brackets.
ApiLogger& ApiLogger::PrintPtrValue(size_t size, const void* pointer)
{
    if (!m_active || pointer == nullptr)
        return *this;
    m_callText << " [";
    // Prints words of 4 or 8 bytes with their labels; a 16-byte value gives X, Y, Z and W from
    // offsets 0, 4, 8 and 12.
    auto printWords = [&](const char* title, const char* const* labels, unsigned count,
                          size_t wordSize) {
        m_callText << title;
        for (unsigned i = 0; i < count; ++i)
        {
            const char* at = static_cast<const char*>(pointer) + i * wordSize;
            unsigned long long word = wordSize == 4 ? ReadUnaligned<uint32_t>(at)
                                                    : ReadUnaligned<uint64_t>(at);
            m_callText << (i > 0 ? ", " : "") << labels[i] << " = ";
            PrintHex(m_callText, word);
        }
    };
    static const char* const xyzw[] = {"X", "Y", "Z", "W"};
    static const char* const s16[] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7",
                                      "s8", "s9", "sa", "sb", "sc", "sd", "se", "sf"};
    switch (size)
    {
    case 1:
        PrintHex(m_callText, ReadUnaligned<uint8_t>(pointer));
        break;
    case 2:
        PrintHex(m_callText, ReadUnaligned<uint16_t>(pointer));
        break;
    case 4:
        PrintHex(m_callText, ReadUnaligned<uint32_t>(pointer));
        break;
    case 8:
        m_callText << reinterpret_cast<const void*>(ReadUnaligned<uintptr_t>(pointer));
        break;
    case 16:
        printWords("as_uint4: ", xyzw, 4, 4);
        break;
    case 32:
        printWords("as_ulong4: ", xyzw, 4, 8);
        break;
    case 64:
        printWords("as_ulong8: ", s16, 8, 8);
        break;
    case 128:
        printWords("as_ulong16: ", s16, 16, 8);
        break;
    default:
        break;
    }
    m_callText << "]";
    return *this;
}

void ApiLogger::EndApiFuncInternal(int status)
{
    if (!m_active)
        return;
    m_callText << ") = " << ClErrTxt(status);
    m_status = status;
    EndApiFuncEpilog();
}

void ApiLogger::EndApiFuncInternal(const void* result)
{
    if (!m_active)
        return;
    m_callText << ") = " << result;
    m_status = result != nullptr ? CL_SUCCESS : CL_INVALID_VALUE;
    EndApiFuncEpilog();
}

void ApiLogger::EndApiFuncInternal()
{
    if (!m_active)
        return;
    m_callText << ")";
    m_status = CL_SUCCESS;
    EndApiFuncEpilog();
}

// Called by the end methods once the call text is complete. A second call would append another set
// of columns to the same line.
void ApiLogger::EndApiFuncEpilog()
{
    // Stopped first, so the time spent composing the line is not part of DURATION.
    m_timer.Stop();
    const unsigned long long startTime = __rdtsc();
    // Composing can fail half-way (out of memory): the line is then dropped
    // whole.
    m_broken = true;
    m_line << "TID " << std::setw(9) << std::setfill(' ') << std::right << clMyThreadId();
    m_line << "    START TIME 0x" << std::hex << std::setw(16) << std::setfill('0') << startTime;
    m_line << "    DURATION 0x" << std::setw(16) << static_cast<unsigned long long>(
                                                        m_timer.GetTotalUsecs());
    m_line << std::dec << std::setfill(' ');
    // An id of -1 means that no command was recorded. The 21 blanks match the 11 characters of the
    // label plus the 10 of the id field, which keeps the call text in the same column.
    if (m_commandId == -1)
        m_line << std::string(21, ' ');
    else
        m_line << "    CMD ID " << std::left << std::setw(10) << m_commandId << std::right;
    m_line << "    " << m_callText.str();
    m_broken = false;
}

void ApiLogger::AppendToLine(const std::string& text)
{
    if (m_active)
        m_line << text;
}

// Writes to the finished line, so it belongs after the end method; called earlier, its text would
// land in front of the TID column.
void ApiLogger::PrintOutputParam(const std::string& name, cl_uint key, const void* address,
                                 size_t size, bool isPointer, bool isUnsigned)
{
    if (!m_active)
        return;
    m_line << ", *" << name << " = ";
    if (isPointer)
    {
        if (address == nullptr)
            m_line << "NULL";
        else
            m_line << ReadUnaligned<const void*>(address);
        return;
    }
    if (address == nullptr)
    {
        m_line << "nil";
        return;
    }
    if (key != 0 && stringParams.count(key) != 0)
    {
        const char* text = static_cast<const char*>(address);
        // The search for the terminator is bounded by size, so a value without one is not read
        // past its end.
        m_line << '"' << std::string(text, strnlen(text, size)) << '"';
        return;
    }
    // Hexadecimal shows the bits of the value's own width, so a signed and an
    // unsigned reading of the same bytes print alike.
    (void)isUnsigned;
    switch (size)
    {
    case 1:
        PrintHex(m_line, ReadUnaligned<uint8_t>(address));
        return;
    case 2:
        PrintHex(m_line, ReadUnaligned<uint16_t>(address));
        return;
    case 4:
        PrintHex(m_line, ReadUnaligned<uint32_t>(address));
        return;
    case 8:
        PrintHex(m_line, ReadUnaligned<uint64_t>(address));
        return;
    default:
        break;
    }
    // Sizes 0, 3, 5, 6 and 7 hold no whole 8-byte word, so nothing follows the equals sign.
    if (size < 8)
        return;
    // A size of 20 gives 2 words and, as they cover only 16 bytes, a closing "..."; a size of 2048
    // gives 1024 / 8 = 128 words and the same mark.
    const size_t words = std::min(size, MAX_PRINTED_OUTPUT_BYTES) / 8;
    m_line << "[";
    for (size_t i = 0; i < words; ++i)
    {
        if (i > 0)
            m_line << ", ";
        PrintHex(m_line, ReadUnaligned<uint64_t>(static_cast<const char*>(address) + i * 8));
    }
    if (words * 8 != size)
        m_line << ", ...";
    m_line << "]";
}

} // namespace Zemyx::OpenCL::Utils
