/*
 * Checks that the debugger hooks ask the installed service whether a work-item is selected, and
 * forward the call only if it is. The hooks reach the service through GetDeviceBackendFactory,
 * defined at the end, which hands out g_factory. Its m_service pointer is the state the tests
 * share: a test points it at a local RecordingService, calls the hooks, and clears it before
 * comparing the recorded calls.
 */
#include "RuntimeBuiltins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace
{

class RecordingService : public ICLDebuggingService
{
public:
    void Stoppoint(uint64_t a) override { m_calls.push_back("Stoppoint " + std::to_string(a)); }
    void EnterFunction(uint64_t a) override
    {
        m_calls.push_back("EnterFunction " + std::to_string(a));
    }
    void ExitFunction(uint64_t a) override
    {
        m_calls.push_back("ExitFunction " + std::to_string(a));
    }
    void DeclareLocal(void* address, uint64_t a, uint64_t b) override
    {
        // The address is recorded in decimal, so 0x10 appears as 16 in the expected strings.
        m_calls.push_back("DeclareLocal " + std::to_string(reinterpret_cast<uintptr_t>(address)) +
                          " " + std::to_string(a) + " " + std::to_string(b));
    }
    void DeclareGlobal(void* address, uint64_t a) override
    {
        m_calls.push_back("DeclareGlobal " + std::to_string(reinterpret_cast<uintptr_t>(address)) +
                          " " + std::to_string(a));
    }
    bool IsSelected(uint32_t x, uint32_t y, uint32_t z) override
    {
        // Recorded before answering, so that queries answered with false are counted too.
        m_selections.push_back({x, y, z});
        return m_select;
    }

    bool m_select = true;
    std::vector<std::string> m_calls;
    std::vector<std::vector<uint32_t>> m_selections;
};

/// The back end's factory for this executable: no debugging service unless a
/// test installs one, as in the library.
class FakeServiceFactory : public ICLDevBackendServiceFactory
{
public:
    cl_dev_err_code GetDebuggingService(ICLDebuggingService** service) override
    {
        *service = m_service;
        // With no service installed the caller gets both a null pointer and a failure code.
        return m_service != nullptr ? 0 : CL_DEV_ERROR_FAIL;
    }
    cl_dev_err_code GetCompilationService(const ICLDevBackendOptions*,
                                          ICLDevBackendCompilationService**) override
    {
        return CL_DEV_ERROR_FAIL;
    }
    cl_dev_err_code GetSerializationService(const ICLDevBackendOptions*,
                                            ICLDevBackendSerializationService**) override
    {
        return CL_DEV_ERROR_FAIL;
    }
    cl_dev_err_code GetImageService(const ICLDevBackendOptions*,
                                    ICLDevBackendImageService**) override
    {
        return CL_DEV_ERROR_FAIL;
    }
    ICLDebuggingService* m_service = nullptr;
};

FakeServiceFactory g_factory;

// Makes one call to each of five hooks. The trailing 3, 4, 5 arrive at IsSelected as x, y, z; the
// numbers before them differ from hook to hook, so a mixed-up call shows in the record.
void callEveryHook()
{
    __opencl_dbg_declare_local(reinterpret_cast<void*>(0x10), 1, 2, 3, 4, 5);
    __opencl_dbg_declare_global(reinterpret_cast<void*>(0x20), 6, 3, 4, 5);
    __opencl_dbg_enter_function(7, 3, 4, 5);
    __opencl_dbg_exit_function(8, 3, 4, 5);
    __opencl_dbg_stoppoint(9, 3, 4, 5);
}

TEST(DebuggerHooks, InertWithoutService)
{
    g_factory.m_service = nullptr;
    callEveryHook(); // nothing to observe, and nothing may crash
}

TEST(DebuggerHooks, ForwardToASelectingService)
{
    RecordingService service;
    g_factory.m_service = &service;
    callEveryHook();
    // Each coordinate has a nonzero high half: 0x200000002 must reach IsSelected as 2.
    __opencl_dbg_stoppoint(10, 0x100000001ull, 0x200000002ull, 0x300000003ull);
    // The service lives on this test's stack, so the factory must not keep pointing to it after
    // the test returns.
    g_factory.m_service = nullptr;

    EXPECT_EQ(service.m_calls, (std::vector<std::string>{
                                   "DeclareLocal 16 1 2", "DeclareGlobal 32 6", "EnterFunction 7",
                                   "ExitFunction 8", "Stoppoint 9", "Stoppoint 10"}));
    ASSERT_EQ(service.m_selections.size(), 6u);
    EXPECT_EQ(service.m_selections[0], (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_EQ(service.m_selections[5], (std::vector<uint32_t>{1, 2, 3})); // low 32 bits
}

TEST(DebuggerHooks, UnselectedWorkItemsAreSkipped)
{
    RecordingService service;
    service.m_select = false;
    g_factory.m_service = &service;
    callEveryHook();
    g_factory.m_service = nullptr;
    EXPECT_TRUE(service.m_calls.empty());
    // One query for each hook, though none was forwarded: selection is asked anew every time.
    EXPECT_EQ(service.m_selections.size(), 5u);
}

} // namespace

// Stands outside the unnamed namespace and has C linkage, so that code in other translation units
// can link to it by its plain name.
extern "C" ICLDevBackendServiceFactory* GetDeviceBackendFactory()
{
    return &g_factory;
}
