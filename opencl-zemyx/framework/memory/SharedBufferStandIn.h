#pragma once

#include "MemoryObject.h"

namespace Zemyx::OpenCL::Framework
{

/// Stand-ins for the shared-virtual-memory and unified-shared-memory
/// allocations until those memory objects exist. No context registers one
/// yet, so every look-up by address finds none; only tests derive concrete
/// classes from them.
class SharedBufferStandIn : public MemoryObject
{
public:
    using MemoryObject::MemoryObject;
};

class SVMBufferStandIn : public SharedBufferStandIn
{
public:
    using SharedBufferStandIn::SharedBufferStandIn;
};

class USMBufferStandIn : public SharedBufferStandIn
{
public:
    using SharedBufferStandIn::SharedBufferStandIn;
};

} // namespace Zemyx::OpenCL::Framework
