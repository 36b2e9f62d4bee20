#pragma once

#include <pthread.h>

namespace Zemyx::OpenCL::Utils
{

/// A reader-writer lock over pthread_rwlock_t with default attributes; errors
/// are not reported.
class OclReaderWriterLock
{
public:
    OclReaderWriterLock();
    OclReaderWriterLock(const OclReaderWriterLock&) = delete;
    OclReaderWriterLock& operator=(const OclReaderWriterLock&) = delete;
    ~OclReaderWriterLock();

    void EnterRead();
    void LeaveRead();
    void EnterWrite();
    void LeaveWrite();

private:
    pthread_rwlock_t m_rwLock;
};

/// Holds an OclReaderWriterLock as reader for its scope.
class OclAutoReader
{
public:
    explicit OclAutoReader(OclReaderWriterLock* lock) : m_lock(lock) { m_lock->EnterRead(); }
    OclAutoReader(const OclAutoReader&) = delete;
    OclAutoReader& operator=(const OclAutoReader&) = delete;
    ~OclAutoReader() { m_lock->LeaveRead(); }

private:
    OclReaderWriterLock* m_lock;
};

/// Holds an OclReaderWriterLock as writer for its scope.
class OclAutoWriter
{
public:
    explicit OclAutoWriter(OclReaderWriterLock* lock) : m_lock(lock) { m_lock->EnterWrite(); }
    OclAutoWriter(const OclAutoWriter&) = delete;
    OclAutoWriter& operator=(const OclAutoWriter&) = delete;
    ~OclAutoWriter() { m_lock->LeaveWrite(); }

private:
    OclReaderWriterLock* m_lock;
};

} // namespace Zemyx::OpenCL::Utils
