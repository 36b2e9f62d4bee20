#pragma once

// Least stand-in for the framework's object base until the framework's own
// OCLObject arrives; FrontEndCompiler uses only what is here.

#include "ReferenceCountedObject.h"

struct _cl_object;
struct _cl_context_int;

namespace Zemyx::OpenCL::Framework {

template <class HandleType, class ParentHandleType>
class OCLObject : public virtual Utils::ReferenceCountedObject {
public:
  virtual void NotifyInvisible() {}
  virtual long Release() { return DecRefCnt(); }
  virtual long Retain() { return IncRefCnt(); }
  virtual int GetInfo(int paramName, size_t valueSize, void* value, size_t* valueSizeReturned) const = 0;

  /// Set while the runtime shuts down: owned helper objects are then
  /// dropped without calling into them.
  bool IsTerminating() const { return m_terminating; }
  void SetTerminating(bool terminating) { m_terminating = terminating; }

private:
  bool m_terminating = false;
};

} // namespace Zemyx::OpenCL::Framework
