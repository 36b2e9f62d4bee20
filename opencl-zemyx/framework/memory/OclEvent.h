#pragma once

// Stand-in: the event type that LockOnDevice hands back, until the event core
// arrives. With one sharing group no event is ever returned.

#include "ReferenceCountedObject.h"

namespace Zemyx::OpenCL::Framework
{

class OclEvent : public virtual Utils::ReferenceCountedObject
{
public:
    const char* GetTypeName() const override { return "OclEvent"; }
};

} // namespace Zemyx::OpenCL::Framework
