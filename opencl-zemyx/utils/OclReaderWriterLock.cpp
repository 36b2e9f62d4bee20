#include "OclReaderWriterLock.h"

namespace Zemyx::OpenCL::Utils
{

OclReaderWriterLock::OclReaderWriterLock() { pthread_rwlock_init(&m_rwLock, nullptr); }

OclReaderWriterLock::~OclReaderWriterLock() { pthread_rwlock_destroy(&m_rwLock); }

void OclReaderWriterLock::EnterRead() { pthread_rwlock_rdlock(&m_rwLock); }

void OclReaderWriterLock::LeaveRead() { pthread_rwlock_unlock(&m_rwLock); }

void OclReaderWriterLock::EnterWrite() { pthread_rwlock_wrlock(&m_rwLock); }

void OclReaderWriterLock::LeaveWrite() { pthread_rwlock_unlock(&m_rwLock); }

} // namespace Zemyx::OpenCL::Utils
