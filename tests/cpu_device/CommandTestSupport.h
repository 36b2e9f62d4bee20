#pragma once

// A CPU device for the command tests, with helpers that run descriptors on a
// list and read the framework's reports of one command.

#include "CPUDevice.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace CPUDeviceTests
{

class CommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetBackendDouble();
        ASSERT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, nullptr, &m_device), CL_DEV_SUCCESS);
    }
    void TearDown() override
    {
        for (cl_dev_cmd_list list : m_lists)
            m_device->clDevReleaseCommandList(list);
        ReleaseObjects();
        m_stores.clear();
        m_device->clDevCloseDevice();
    }

    cl_dev_cmd_list MakeList(cl_dev_cmd_list_props props = 0)
    {
        cl_dev_cmd_list list = nullptr;
        EXPECT_EQ(m_device->clDevCreateCommandList(props, nullptr, &list), CL_DEV_SUCCESS);
        m_lists.push_back(list);
        return list;
    }
    /// A framework memory object that outlives the device objects over it.
    template <class... Args> FakeMemObject& Store(Args&&... args)
    {
        m_stores.push_back(std::make_unique<FakeMemObject>(std::forward<Args>(args)...));
        return *m_stores.back();
    }
    void ReleaseObjects()
    {
        for (IOCLDevMemoryObject* object : m_objects)
            object->clDevMemObjRelease();
        m_objects.clear();
    }
    /// Releases the device objects, then the stores (large fixtures).
    void ReleaseStores()
    {
        ReleaseObjects();
        m_stores.clear();
    }
    IOCLDevMemoryObject* MakeObject(FakeMemObject& store, size_t dimCount, const size_t* dims,
                                    const cl_image_format* format = nullptr)
    {
        IOCLDevMemoryObject* object = nullptr;
        EXPECT_EQ(m_device->clDevCreateMemoryObject(nullptr, CL_MEM_READ_WRITE, format, dimCount, dims, &store,
                                                    &object),
                  CL_DEV_SUCCESS);
        m_objects.push_back(object);
        return object;
    }
    /// Executes, flushes and waits for the list; releases the commands.
    void Run(cl_dev_cmd_list list, std::vector<cl_dev_cmd_desc*> cmds)
    {
        ASSERT_EQ(m_device->clDevCommandListExecute(list, cmds.data(), static_cast<cl_uint>(cmds.size())),
                  CL_DEV_SUCCESS);
        m_device->clDevFlushCommandList(list);
        m_device->clDevCommandListWaitCompletion(list, nullptr);
        for (cl_dev_cmd_desc* cmd : cmds)
            m_device->clDevReleaseCommand(cmd);
    }
    void Run(cl_dev_cmd_desc* cmd) { Run(MakeList(), {cmd}); }
    /// The reports of the command whose framework data is `data`.
    std::vector<StatusReport> ReportsOf(const void* data)
    {
        std::vector<StatusReport> mine;
        for (const StatusReport& report : m_callbacks.Reports())
            if (report.data == data)
                mine.push_back(report);
        return mine;
    }
    std::vector<cl_uint> StatusesOf(const void* data)
    {
        std::vector<cl_uint> statuses;
        for (const StatusReport& report : ReportsOf(data))
            statuses.push_back(report.status);
        return statuses;
    }
    cl_int FinalErrorOf(const void* data)
    {
        std::vector<StatusReport> reports = ReportsOf(data);
        return reports.empty() ? 12345 : reports.back().error;
    }

    FakeCallbacks m_callbacks;
    IOCLDeviceAgent* m_device = nullptr;
    std::vector<cl_dev_cmd_list> m_lists;
    std::vector<IOCLDevMemoryObject*> m_objects;
    std::vector<std::unique_ptr<FakeMemObject>> m_stores;
};

} // namespace CPUDeviceTests
