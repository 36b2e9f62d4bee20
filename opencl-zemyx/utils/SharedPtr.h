#pragma once

#include "ReferenceCountedObject.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace Zemyx::OpenCL::Utils
{

/// The raw pointer every smart pointer of this family holds.
template <class T> class SmartPtr
{
public:
    virtual ~SmartPtr() {}

    T* GetPtr() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

protected:
    explicit SmartPtr(T* ptr) : m_ptr(ptr) {}

    T* m_ptr;
};

/// An intrusive counted pointer over a ReferenceCountedObject. Taking and
/// dropping references is atomic on the pointee, so copies may live on any
/// thread; one pointer object belongs to one thread at a time.
template <class T> class SharedPtrBase : public SmartPtr<T>
{
public:
    ~SharedPtrBase() override = 0;

protected:
    explicit SharedPtrBase(T* ptr) : SmartPtr<T>(ptr) {}

    /// Runs on the thread that dropped the last reference. The destructors of
    /// SharedPtr and ConstSharedPtr reach only their own override, so a pointer
    /// class that overrides it again must release in its own destructor.
    virtual void HandleRefCnt0(T* ptr) = 0;

    void TakeReference()
    {
        if (this->m_ptr)
            this->m_ptr->IncRefCnt();
    }

    /// Drops the held reference and forgets the pointer.
    void ReleaseReference()
    {
        T* ptr = this->m_ptr;
        this->m_ptr = nullptr;
        DropReference(ptr);
    }

    void DropReference(T* ptr)
    {
        if (ptr && ptr->DecRefCnt() == 0)
            HandleRefCnt0(ptr);
    }

    /// Holds newPtr instead of the current pointer. The new reference is taken
    /// before the old one goes, so re-pointing at an object that only the old
    /// pointer kept alive is safe.
    void Assign(T* newPtr)
    {
        if (newPtr == this->m_ptr)
            return;
        T* oldPtr = this->m_ptr;
        this->m_ptr = newPtr;
        TakeReference();
        DropReference(oldPtr);
    }

    static void CleanupPointee(T* ptr)
    {
        const_cast<std::remove_const_t<T>*>(ptr)->Cleanup(false);
    }
};

template <class T> SharedPtrBase<T>::~SharedPtrBase() {}

/// The owning pointer to a mutable object.
template <class T> class SharedPtr : public SharedPtrBase<T>
{
    template <class U> friend class SharedPtr;

public:
    SharedPtr(T* ptr = nullptr) : SharedPtrBase<T>(ptr) { this->TakeReference(); }
    SharedPtr(std::nullptr_t) : SharedPtrBase<T>(nullptr) {}
    SharedPtr(const SharedPtr& other) : SharedPtrBase<T>(other.m_ptr) { this->TakeReference(); }
    SharedPtr(SharedPtr&& other) noexcept : SharedPtrBase<T>(other.m_ptr) { other.m_ptr = nullptr; }

    /// From a pointer to a derived class; takes a reference like a copy.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(const SharedPtr<U>& other) : SharedPtrBase<T>(other.GetPtr())
    {
        this->TakeReference();
    }

    ~SharedPtr() override { this->ReleaseReference(); }

    SharedPtr& operator=(const SharedPtr& other)
    {
        this->Assign(other.m_ptr);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other)
        {
            // Both pointers held a reference of their own, so exactly one goes.
            T* oldPtr = this->m_ptr;
            this->m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            this->DropReference(oldPtr);
        }
        return *this;
    }
    SharedPtr& operator=(T* ptr)
    {
        this->Assign(ptr);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr& operator=(const SharedPtr<U>& other)
    {
        this->Assign(other.GetPtr());
        return *this;
    }

    /// Drops the reference; the pointer becomes null.
    void Reset() { this->ReleaseReference(); }

    /// A counted pointer to the same object as U, null when it is not one.
    template <class U> SharedPtr<U> DynamicCast() const
    {
        return SharedPtr<U>(dynamic_cast<U*>(this->m_ptr));
    }

protected:
    void HandleRefCnt0(T* ptr) override { SharedPtrBase<T>::CleanupPointee(ptr); }
};

/// The owning pointer to an object that its holder may only read.
template <class T> class ConstSharedPtr : public SharedPtrBase<const T>
{
    template <class U> friend class ConstSharedPtr;

public:
    ConstSharedPtr(const T* ptr = nullptr) : SharedPtrBase<const T>(ptr) { this->TakeReference(); }
    ConstSharedPtr(std::nullptr_t) : SharedPtrBase<const T>(nullptr) {}
    ConstSharedPtr(const ConstSharedPtr& other) : SharedPtrBase<const T>(other.m_ptr)
    {
        this->TakeReference();
    }
    ConstSharedPtr(ConstSharedPtr&& other) noexcept : SharedPtrBase<const T>(other.m_ptr)
    {
        other.m_ptr = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<const U*, const T*>>>
    ConstSharedPtr(const ConstSharedPtr<U>& other) : SharedPtrBase<const T>(other.GetPtr())
    {
        this->TakeReference();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, const T*>>>
    ConstSharedPtr(const SharedPtr<U>& other) : SharedPtrBase<const T>(other.GetPtr())
    {
        this->TakeReference();
    }

    ~ConstSharedPtr() override { this->ReleaseReference(); }

    ConstSharedPtr& operator=(const ConstSharedPtr& other)
    {
        this->Assign(other.m_ptr);
        return *this;
    }
    ConstSharedPtr& operator=(ConstSharedPtr&& other) noexcept
    {
        if (this != &other)
        {
            const T* oldPtr = this->m_ptr;
            this->m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            this->DropReference(oldPtr);
        }
        return *this;
    }
    ConstSharedPtr& operator=(const T* ptr)
    {
        this->Assign(ptr);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, const T*>>>
    ConstSharedPtr& operator=(const SharedPtr<U>& other)
    {
        this->Assign(other.GetPtr());
        return *this;
    }

    void Reset() { this->ReleaseReference(); }

    template <class U> ConstSharedPtr<U> DynamicCast() const
    {
        return ConstSharedPtr<U>(dynamic_cast<const U*>(this->m_ptr));
    }

protected:
    void HandleRefCnt0(const T* ptr) override { SharedPtrBase<const T>::CleanupPointee(ptr); }
};

// Comparisons use the raw pointers, so pointers of both kinds and raw pointers
// compare and order alike.
template <class T, class U> bool operator==(const SmartPtr<T>& a, const SmartPtr<U>& b)
{
    return a.GetPtr() == b.GetPtr();
}
template <class T> bool operator==(const SmartPtr<T>& a, std::nullptr_t) { return !a.GetPtr(); }
template <class T, class U> bool operator==(const SmartPtr<T>& a, const U* b)
{
    return a.GetPtr() == b;
}
template <class T, class U> bool operator<(const SmartPtr<T>& a, const SmartPtr<U>& b)
{
    return std::less<const void*>()(a.GetPtr(), b.GetPtr());
}

} // namespace Zemyx::OpenCL::Utils

template <class T> struct std::hash<Zemyx::OpenCL::Utils::SharedPtr<T>>
{
    size_t operator()(const Zemyx::OpenCL::Utils::SharedPtr<T>& p) const
    {
        return std::hash<const void*>()(p.GetPtr());
    }
};
template <class T> struct std::hash<Zemyx::OpenCL::Utils::ConstSharedPtr<T>>
{
    size_t operator()(const Zemyx::OpenCL::Utils::ConstSharedPtr<T>& p) const
    {
        return std::hash<const void*>()(p.GetPtr());
    }
};
