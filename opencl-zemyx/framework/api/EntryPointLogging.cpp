#include "EntryPointLogging.h"

namespace Zemyx::OpenCL::Framework::EntryPoints
{

void ArrayOfThree(ApiLogger& log, const char* const texts[3], const size_t* array)
{
    for (int i = 0; i < 3; ++i)
    {
        if (array != nullptr)
            Decimal(log, texts[i], array[i]);
        else
            String(log, texts[i], nullptr);
    }
}

void WaitListAndEvent(ApiCallFrame& frame, ApiLogger& log, cl_uint numEvents,
                      const cl_event* waitList, cl_event* event, StarSpacing spacing)
{
    static constexpr const char* kListTexts[] = {"const cl_event * event_wait_list",
                                                 "const cl_event *event_wait_list",
                                                 "const cl_event* event_wait_list"};
    static constexpr const char* kEventTexts[] = {"cl_event * event", "cl_event *event",
                                                  "cl_event* event"};
    const auto index = static_cast<size_t>(spacing);
    EventList(log, "cl_uint num_events_in_wait_list", numEvents, kListTexts[index], waitList);
    Pointer(log, kEventTexts[index], event);
    OutputEvent(frame, event);
}

void InfoQuery(ApiCallFrame& frame, ApiLogger& log, const QueryTexts& texts, cl_uint name,
               size_t valueSize, void* value, size_t* sizeRet)
{
    Code(log, texts.name, name);
    Decimal(log, texts.valueSize, valueSize);
    Pointer(log, texts.value, value);
    Pointer(log, texts.sizeRet, sizeRet);
    OutputParamsValueProvider* outputs = frame.Outputs();
    outputs->AddParamInfo("param_value", name, value, valueSize, false, true);
    outputs->AddParamInfo("param_value_size_ret", 0, sizeRet, sizeof(size_t), false, true);
}

} // namespace Zemyx::OpenCL::Framework::EntryPoints
