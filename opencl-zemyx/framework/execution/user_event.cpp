/*
 * Lets the application complete an event at most once, with the return code itself serving as the
 * claim. An atomic compare-and-swap on that code picks the winner, and only the winner moves the
 * state to EVT_COMPLETE.
 */
#include "user_event.h"

#include "InfoAnswer.h"

namespace Zemyx::OpenCL::Framework
{

UserEvent::UserEvent(const SharedPtr<Context>& context) : OclEvent(context)
{
    // SetComplete succeeds only by swapping this placeholder out, so it has to be stored first.
    m_returnCode.store(kStatusNotSet);
    SetEventState(EVT_WAITING);
}

bool UserEvent::SetComplete(cl_int status)
{
    // The code is claimed before the state moves, so that whoever sees the
    // event complete also sees its code.
    cl_int expected = kStatusNotSet;
    if (!m_returnCode.compare_exchange_strong(expected, status))
        return false;
    SetEventState(EVT_COMPLETE);
    return true;
}

bool UserEvent::IsStatusSet() const
{
    // Can be true slightly before the state reaches EVT_COMPLETE, because SetComplete stores the
    // code first.
    return m_returnCode.load() != kStatusNotSet;
}

void UserEvent::NotifyInvisible()
{
    // The result is ignored: an event that already has a status keeps it.
    SetComplete(CL_DEVICE_NOT_AVAILABLE);
}

cl_int UserEvent::GetInfo(cl_int name, size_t valueSize, void* value, size_t* valueSizeRet) const
{
    switch (name)
    {
    case CL_EVENT_COMMAND_QUEUE: {
        cl_command_queue queue = nullptr;
        return AnswerInfoValue(&queue, sizeof(queue), valueSize, value, valueSizeRet);
    }
    case CL_EVENT_COMMAND_TYPE: {
        cl_command_type type = CL_COMMAND_USER;
        return AnswerInfoValue(&type, sizeof(type), valueSize, value, valueSizeRet);
    }
    case CL_EVENT_COMMAND_EXECUTION_STATUS: {
        // Before completion the code may still be the placeholder, so it is read only once the
        // state says complete.
        cl_int status = IsComplete() ? GetReturnCode() : CL_SUBMITTED;
        return AnswerInfoValue(&status, sizeof(status), valueSize, value, valueSizeRet);
    }
    default:
        return OclEvent::GetInfo(name, valueSize, value, valueSizeRet);
    }
}

} // namespace Zemyx::OpenCL::Framework
