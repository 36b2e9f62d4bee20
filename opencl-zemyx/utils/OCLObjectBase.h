#pragma once

#include <mutex>
#include <set>
#include <string>

namespace Zemyx::OpenCL::Framework
{

/// The polymorphic base of the framework's object registries: a name, a mutex
/// for the registry's own bookkeeping and two sets of related registries,
/// ordered by address.
class OCLObjectBase
{
public:
    explicit OCLObjectBase(const std::string& name) : m_name(name) {}
    OCLObjectBase(const OCLObjectBase&) = delete;
    OCLObjectBase& operator=(const OCLObjectBase&) = delete;
    virtual ~OCLObjectBase() = default;

    const std::string& GetName() const { return m_name; }

protected:
    std::string m_name;
    std::mutex m_mutex;
    std::set<OCLObjectBase*> m_dependsOn;
    std::set<OCLObjectBase*> m_dependents;
};

} // namespace Zemyx::OpenCL::Framework
