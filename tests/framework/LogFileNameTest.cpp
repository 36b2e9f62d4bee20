/*
 * Checks how FrameworkProxy builds the log file name and title from plain strings, with no log
 * opened.
 */
#include "framework_proxy.h"

#include <gtest/gtest.h>

using Zemyx::OpenCL::Framework::FrameworkProxy;

TEST(LogFileNameTest, ProcessIdGoesBeforeTheLastDotOfTheFileName)
{
    struct Case
    {
        const char* configured;
        const char* expected;
    };
    // Only a dot after the last slash counts: "/var/logs.d/cl" has its dot in the directory, so
    // "_4711" goes at the end.
    const Case cases[] = {{"out.txt", "out_4711.txt"},
                          {"log", "log_4711"},
                          {"a.b.c", "a.b_4711.c"},
                          {"/var/logs.d/cl", "/var/logs.d/cl_4711"},
                          {"/var/logs.d/cl.log", "/var/logs.d/cl_4711.log"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FrameworkProxy::MakeLogFileName(c.configured, 4711)) << c.configured;
}

TEST(LogFileNameTest, TitleFramesTheProcessName)
{
    EXPECT_EQ(std::string(33, '-') + "> app <" + std::string(35, '-') + "\n",
              FrameworkProxy::MakeLogTitle("app"));
}
