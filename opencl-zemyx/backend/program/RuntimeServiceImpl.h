#pragma once

// The run-time service a program shares with its kernels, and the counted
// reference they share it through.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace zemyx {

/// A shared reference to an object: a separately allocated 32-bit count and
/// the object. The last release deletes both. Copies and releases may run on
/// any thread; one reference object is used by one thread at a time.
template <class T> class RefCountThreadSafe {
public:
  RefCountThreadSafe() = default;
  /// Takes the object, count 1 (nothing for null).
  explicit RefCountThreadSafe(T* object)
      : m_count(object ? new std::atomic<uint32_t>(1) : nullptr), m_object(object) {}
  RefCountThreadSafe(const RefCountThreadSafe& other)
      : m_count(other.m_count), m_object(other.m_object) {
    if (m_count)
      m_count->fetch_add(1, std::memory_order_relaxed);
  }
  RefCountThreadSafe(RefCountThreadSafe&& other) noexcept
      : m_count(std::exchange(other.m_count, nullptr)),
        m_object(std::exchange(other.m_object, nullptr)) {}
  RefCountThreadSafe& operator=(RefCountThreadSafe other) noexcept {
    std::swap(m_count, other.m_count);
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~RefCountThreadSafe() { release(); }

  /// Drops this reference; the last one deletes the count and the object.
  void release() {
    if (m_count && m_count->fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete m_count;
      delete m_object;
    }
    m_count = nullptr;
    m_object = nullptr;
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  /// References held, 0 for none.
  uint32_t use_count() const { return m_count ? m_count->load() : 0; }

private:
  std::atomic<uint32_t>* m_count = nullptr;
  T* m_object = nullptr;
};

} // namespace zemyx

namespace Zemyx::OpenCL::DeviceBackend {

class CPUBlockToKernelMapper;

/// What kernels reach at run time through their program: the block-to-kernel
/// mapper, installed at finalisation while runners may read it.
class RuntimeServiceImpl {
public:
  RuntimeServiceImpl() = default;
  RuntimeServiceImpl(const RuntimeServiceImpl&) = delete;
  RuntimeServiceImpl& operator=(const RuntimeServiceImpl&) = delete;
  ~RuntimeServiceImpl();

  /// Installs `mapper` (owned), deleting the one before.
  void SetBlockToKernelMapper(CPUBlockToKernelMapper* mapper);
  /// Read at every launch of a kernel of the program, a child's included:
  /// a load, no lock.
  const CPUBlockToKernelMapper* GetBlockToKernelMapper() const;

private:
  /// Orders installations (and the deletion of the mapper they replace).
  std::mutex m_mutex;
  std::atomic<CPUBlockToKernelMapper*> m_pBlockToKernelMapper{nullptr};
};

} // namespace Zemyx::OpenCL::DeviceBackend
