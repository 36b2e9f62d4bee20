#pragma once

// The pieces the entry points print their parameters and register their
// output values with. Each parameter is its text and one value printer; the
// printers are those of ApiLogger.

#include "ApiCallFrame.h"
#include "ApiLogger.h"
#include "OutputParamsValueProvider.h"

#include <CL/cl.h>

#include <cstddef>
#include <string_view>

namespace Zemyx::OpenCL::Framework::EntryPoints
{

using Utils::ApiLogger;

/// Handles and data pointers.
inline void Pointer(ApiLogger& log, const char* text, const void* value)
{
    log.PrintParamTypeAndName(text) << value;
}

/// size_t values, in decimal.
inline void Decimal(ApiLogger& log, const char* text, size_t value)
{
    log.PrintParamTypeAndName(text) << static_cast<unsigned long>(value);
}

/// cl_uint and cl_bool values; after an event-count text the value is the
/// count of the wait list printed next.
inline void Unsigned(ApiLogger& log, const char* text, cl_uint value)
{
    log.PrintParamTypeAndName(text) << value;
}

/// Enumerated codes, bit fields and info keys.
inline void Code(ApiLogger& log, const char* text, unsigned long long value)
{
    log.PrintParamTypeAndName(text).PrintMacroCode(value);
}

/// A C string, "NULL" for none.
inline void String(ApiLogger& log, const char* text, const char* value)
{
    log.PrintParamTypeAndName(text).PrintCStringValInternal(value);
}

/// A callback, as its address in decimal.
template <class Function> void Callback(ApiLogger& log, const char* text, Function* function)
{
    log.PrintParamTypeAndName(text) << reinterpret_cast<unsigned long>(function);
}

/// A zero-terminated property list.
template <class T> void Properties(ApiLogger& log, const char* text, const T* list)
{
    log.PrintParamTypeAndName(text).PrintProperties(list);
}

/// An event wait list after its count.
inline void EventList(ApiLogger& log, const char* countText, cl_uint count, const char* listText,
                      const cl_event* list)
{
    Unsigned(log, countText, count);
    log.PrintParamTypeAndName(listText) << list;
}

/// How an enqueue writes the star of its wait-list and event texts.
enum class StarSpacing
{
    /// "const cl_event * event_wait_list", "cl_event * event".
    Apart,
    /// "const cl_event *event_wait_list", "cl_event *event".
    OnTheName,
    /// "const cl_event* event_wait_list", "cl_event* event".
    OnTheType,
};

/// The tail of an enqueue: the wait list after its count, the event pointer,
/// and the event the call made, printed after the call.
void WaitListAndEvent(ApiCallFrame& frame, ApiLogger& log, cl_uint numEvents,
                      const cl_event* waitList, cl_event* event,
                      StarSpacing spacing = StarSpacing::Apart);

/// Elements 0, 1 and 2 of an origin or region array, each under its own text;
/// each element of a null array prints "NULL".
void ArrayOfThree(ApiLogger& log, const char* const texts[3], const size_t* array);

/// errcode_ret, printed after the call.
inline void OutputErrcode(ApiCallFrame& frame, cl_int* errcodeRet)
{
    frame.Outputs()->AddParamInfo("errcode_ret", 0, errcodeRet, sizeof(cl_int), false, false);
}

/// The event an enqueue made, printed after the call.
inline void OutputEvent(ApiCallFrame& frame, cl_event* event)
{
    frame.Outputs()->AddParamInfo("event", 0, event, sizeof(cl_event), true, false);
}

/// The texts of an info query's last four parameters.
struct QueryTexts
{
    const char* name;
    const char* valueSize = "size_t param_value_size";
    const char* value = "void * param_value";
    const char* sizeRet = "size_t * param_value_size_ret";
};

/// The tail every info query shares: the key, the value buffer and its size
/// and the size out are printed; after the call the answer over the caller's
/// buffer size, then the size out.
void InfoQuery(ApiCallFrame& frame, ApiLogger& log, const QueryTexts& texts, cl_uint name,
               size_t valueSize, void* value, size_t* sizeRet);

} // namespace Zemyx::OpenCL::Framework::EntryPoints
