// The user-log lines of the entry points: each case runs in a child process
// whose API-call lines go to standard error, and compares them with the
// expected text, the thread id, the time columns and pointer values masked.

#include "CountdownAllocation.h"
#include "EntryPointSupport.h"
#include "KernelRunSupport.h"
#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace EntryPointTests
{
namespace
{

using ZemyxTest::ForkedChild;

/// One API-call line: whether its command column names a command, and the
/// call text with every pointer value written "P".
struct LogLine
{
    // True when the command column holds something other than blanks. The id itself is dropped, so
    // the tests compare whether a call made a command and not which number it got.
    bool commandId;
    std::string text;

    // Compares both members; ExpectLines needs it to compare two vectors of lines with EXPECT_EQ.
    bool operator==(const LogLine&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a LogLine in a failed
// assertion. The prefix is the one Describe writes, so both forms of output read alike.
void PrintTo(const LogLine& line, std::ostream* out)
{
    *out << (line.commandId ? "[CMD] " : "[   ] ") << line.text;
}

// Logged writes the two markers after the fixture's set-up and before its tear-down, so the calls
// those make fall outside the compared lines. ParseLog compares the complete line, so a marker has
// to stand alone on its line.
constexpr const char* BODY_BEGIN = "-- body begins --";
constexpr const char* BODY_END = "-- body ends --";

/// The API-call lines of a log between the markers the child writes around
/// its body. A line is "TID <9>    START TIME 0x<16>    DURATION 0x<16>"
/// followed by the 21 characters of the command column, four blanks and the
/// call text.
std::vector<LogLine> ParseLog(const std::string& log)
{
    // Anchored at the start of the line, so the length of a match is also the offset at which the
    // command column begins. Both expressions are static because they are costly to build and the
    // same for each log.
    static const std::regex prefix(
        "^TID +[0-9]+    START TIME 0x[0-9a-f]{16}    DURATION 0x[0-9a-f]{16}");
    // Pointers: nine or more lowercase digits (codes are upper case and shorter).
    static const std::regex pointer("0x[0-9a-f]{9,}");
    std::vector<LogLine> lines;
    std::istringstream in(log);
    std::string line;
    // Starts false: what the child logs before the first marker is skipped.
    bool inBody = false;
    while (std::getline(in, line))
    {
        if (line == BODY_BEGIN || line == BODY_END)
        {
            // The same test serves both markers: the begin marker turns collecting on, the end
            // marker turns it off.
            inBody = line == BODY_BEGIN;
            continue;
        }
        std::smatch match;
        // Drops lines without the time prefix too. That includes the continuation lines of a call
        // whose text contains a line break, such as a source echo, so such a call is represented
        // by its first line alone.
        if (!inBody || !std::regex_search(line, match, prefix))
            continue;
        const std::string rest = line.substr(match.length());
        // 21 characters of command column and 4 blanks make 25, which must be there before the
        // call text can be cut off. The size is tested first, so that the substr calls below stay
        // in range.
        if (rest.size() < 25 || rest.compare(21, 4, "    ") != 0)
        {
            // A line that breaks the layout is kept with a mark instead of being skipped, so the
            // comparison with the expected lines fails and shows it.
            lines.push_back({false, "malformed: " + line});
            continue;
        }
        const std::string column = rest.substr(0, 21);
        const bool blank = column.find_first_not_of(' ') == std::string::npos;
        // A blank column followed by "clReleaseEvent(cl_event event = 0x7f0012345678) =
        // CL_SUCCESS" becomes {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"}. A value
        // such as 0x80000000 has eight digits, one too few for the pointer pattern, and stays
        // readable.
        lines.push_back({!blank, std::regex_replace(rest.substr(25), pointer, "P")});
    }
    return lines;
}

// Joins the lines into one text for failure messages, one call to a line, with the same column
// mark as PrintTo.
std::string Describe(const std::vector<LogLine>& lines)
{
    std::string text;
    for (const LogLine& line : lines)
        text += (line.commandId ? "[CMD] " : "[   ] ") + line.text + "\n";
    return text;
}

// Keeps the OpenCL work out of the test process. A test hands its calls to Logged, which runs them
// in a child between the base fixture's set-up and tear-down, and then compares the child's lines
// in the parent. Variables that the body changes keep their old values in the parent; the exit
// code, the two output streams and what is read from them are what comes back.
class EntryPointLogTest : public KernelRunFixture
{
protected:
    // Replaces the base set-up instead of extending it, so that the parent does not create the
    // framework; Logged calls the base version in the child.
    void SetUp() override
    {
        // Without the variable the cases are skipped, since they count on a process in which
        // nothing has touched the framework yet. GTEST_SKIP in SetUp also keeps the test body from
        // running.
        if (std::getenv("ZEMYX_API_FRESH_PROCESS") == nullptr)
            GTEST_SKIP() << "runs in the api_tests_fresh_process entry";
    }
    // Empty because the parent has set nothing up; the base tear-down runs in the child, inside
    // Logged.
    void TearDown() override {}

    /// Runs body in a child whose framework is made there, with API-call lines
    /// on standard error; the child's lines. body answers 0 when the calls
    /// answered as expected, else a code of its own that the test reports.
    std::vector<LogLine> Logged(const std::function<int()>& body)
    {
        ForkedChild child;
        // Sends the API-call lines to the stream that the parent collects and parses.
        child.Env("CL_CONFIG_USER_LOGGER", "I,stderr");
        // Gives the variable a known value, which the log must show behind a program's own
        // options: "-cl-opt-disable" is expected as "-cl-opt-disable -cl-fast-relaxed-math".
        child.Env("OPENCL_PROGRAM_COMPILE_OPTIONS", "-cl-fast-relaxed-math");
        const int code = child.Run([&] {
            // An ASSERT that fails in SetUp returns from SetUp alone, so the next line has to ask
            // for the failure. 100 then stands apart from the small failure counts that the bodies
            // answer.
            KernelRunFixture::SetUp();
            if (HasFatalFailure())
                return 100;
            fprintf(stderr, "%s\n", BODY_BEGIN);
            const int result = body();
            // Written before the tear-down, so the releases made there do not show up as extra
            // lines.
            fprintf(stderr, "%s\n", BODY_END);
            KernelRunFixture::TearDown();
            return result;
        });
        // EXPECT lets the line comparison go ahead after a failed body. The message carries the
        // child's standard output, where the bodies name the calls that did not answer as
        // expected.
        EXPECT_EQ(0, code) << child.Stdout() << child.Stderr();
        // Kept unparsed for the tests that look at pointer values or continuation lines, both of
        // which ParseLog removes.
        m_stderr = child.Stderr();
        return ParseLog(m_stderr);
    }

    /// Everything the last child wrote to standard error.
    std::string m_stderr;
};

/// The calls of a child's body that did not answer as expected: each is
/// named on standard output and counted; the body answers the count.
struct Tally
{
    // The body returns this as its exit code, so 0 means that each check held.
    int failures = 0;
    void operator()(bool ok, const char* what)
    {
        if (!ok)
        {
            // Goes to standard output because standard error carries the log; Logged prints both
            // when the exit code is not 0.
            printf("not as expected: %s\n", what);
            ++failures;
        }
    }
};

/// The lines must be exactly these, in this order.
void ExpectLines(const std::vector<LogLine>& expected, const std::vector<LogLine>& lines)
{
    // Order and number matter: one extra, missing or moved call fails the comparison. Both lists
    // are printed in full, since a difference early on is hard to find in the assertion text
    // alone.
    EXPECT_EQ(expected, lines) << "expected:\n" << Describe(expected) << "got:\n" << Describe(lines);
}

// Covers context and queue creation with and without a place for the error code, and two setters
// that are refused by design. The results are checked in the child, the texts in the parent.
TEST_F(EntryPointLogTest, ContextsQueuesAndTheRefusingSetters)
{
    const auto lines = Logged([&] {
        Tally expect;
        TracingClient tracing(nullptr);
        cl_int error = CL_SUCCESS;
        // No error pointer, so the line must end in "*errcode_ret = nil"; the calls that pass one
        // print the code that was written, 0x0.
        cl_context other = clCreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        expect(other != nullptr, "context without errcode_ret");
        expect(clReleaseContext(other) == CL_SUCCESS, "release");
        // Bit 31 is 0x80000000, and the call has to be accepted with it. The log prints all eight
        // digits, which the pointer mask leaves alone.
        cl_command_queue immediate = clCreateCommandQueue(context, device, 1ull << 31, &error);
        expect(immediate != nullptr && error == CL_SUCCESS, "queue bit 31");
        expect(clReleaseCommandQueue(immediate) == CL_SUCCESS, "release");
        // Pairs of name and value closed by a zero. The log prints the contents and not the
        // address: [0x1093, 0x2, 0].
        const cl_queue_properties list[] = {CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE, 0};
        cl_command_queue listed = clCreateCommandQueueWithProperties(context, device, list, &error);
        expect(listed != nullptr && error == CL_SUCCESS, "listed queue");
        expect(clReleaseCommandQueue(listed) == CL_SUCCESS, "release");
        // Taken directly before the two setters and compared directly after them, so a difference
        // can come from nothing else. A call moved in between would spoil the check.
        const int traced = tracing.Calls();
        // A value that the call would not write by itself, so that a write through old_properties
        // shows.
        cl_command_queue_properties old = 77;
        expect(clSetCommandQueueProperty(queue, CL_QUEUE_PROFILING_ENABLE, CL_TRUE, &old) ==
                   CL_INVALID_OPERATION,
               "setter answers -59");
        expect(old == 77, "old_properties untouched");
        // There is no line for this call among the expected ones, so it has to be absent from the
        // log as well as from the trace. The queue setter before it is logged but not traced.
        expect(clSetProgramReleaseCallback(nullptr, nullptr, nullptr) == CL_INVALID_OPERATION,
               "release callback answers -59");
        expect(tracing.Calls() == traced, "the setters trace nothing");
        // The expected text has empty parentheses although a platform is passed; the comparison
        // takes it as printed.
        expect(clUnloadPlatformCompiler(platform) == CL_SUCCESS, "unload");
        return expect.failures;
    });
    ExpectLines(
        {
            {false, "clCreateContext(const cl_context_properties * properties = nullptr, "
                    "cl_uint num_devices = 1, const cl_device_id * devices = P, logging_fn "
                    "pfn_notify = 0, void * user_data = 0, cl_int * errcode_ret = 0) = P, "
                    "*errcode_ret = nil"},
            {false, "clReleaseContext(cl_context context = P) = CL_SUCCESS"},
            {false, "clCreateCommandQueue(cl_context context = P, cl_device_id device = P, "
                    "cl_command_queue_properties properties = 0x80000000, cl_int * errcode_ret "
                    "= P) = P, *errcode_ret = 0x0"},
            {false, "clReleaseCommandQueue(cl_command_queue command_queue = P) = CL_SUCCESS"},
            {false, "clCreateCommandQueueWithProperties(cl_context context = P, cl_device_id "
                    "device_id = P, const cl_queue_properties* properties = [0x1093, 0x2, 0], cl_int* errcode_ret = P) = P, *errcode_ret = 0x0"},
            {false, "clReleaseCommandQueue(cl_command_queue command_queue = P) = CL_SUCCESS"},
            {false, "clSetCommandQueueProperty(cl_command_queue command_queue = P, "
                    "cl_command_queue_properties properties = 0x0002, cl_bool enable = 1, "
                    "cl_command_queue_properties * old_properties = P) = CL_INVALID_OPERATION"},
            {false, "clUnloadPlatformCompiler() = CL_SUCCESS"},
        },
        lines);
}

// Shows when the command column is filled: for a transfer that was accepted, and not for one that
// was refused, nor for waits, releases or the creation of the buffer.
TEST_F(EntryPointLogTest, TransfersWaitsAndTheirCommandColumn)
{
    const auto lines = Logged([&] {
        int failures = 0;
        // The expected code comes first here and the result second, unlike Tally, so that a
        // mismatch can print both numbers.
        auto expect = [&](cl_int expected, cl_int result, const char* what) {
            if (result != expected)
            {
                printf("%s answered %d, expected %d\n", what, result, expected);
                ++failures;
            }
        };
        // Made inside the body, so its clCreateBuffer line is the first one expected.
        cl_mem buffer = NewBuffer(64);
        char data[64] = {};
        cl_event events[2] = {};
        // Not blocking and with an event: the line prints "blocking_write = 0" and ends with
        // "*event = P". The wait below must come before data goes out of scope, since both
        // transfers use it.
        expect(CL_SUCCESS,
               clEnqueueWriteBuffer(queue, buffer, CL_FALSE, 0, 16, data, 0, nullptr, &events[0]),
               "write");
        expect(CL_SUCCESS,
               clEnqueueReadBuffer(queue, buffer, CL_FALSE, 0, 16, data, 0, nullptr, &events[1]),
               "read");
        // With two events the handles are listed after the pointer, "P [P, P]". With a count of 0
        // the next call passes the same array, is refused, and prints the pointer alone.
        expect(CL_SUCCESS, clWaitForEvents(2, events), "wait for two");
        expect(CL_INVALID_VALUE, clWaitForEvents(0, events), "wait for none");
        // With a row pitch of 16 this is 4 bytes at offset 16 and 4 more at offset 32. The last
        // byte touched is 35, inside the 64 bytes of both the buffer and data.
        const size_t origin[3] = {0, 1, 0};
        const size_t region[3] = {4, 2, 1};
        expect(CL_SUCCESS,
               clEnqueueWriteBufferRect(queue, buffer, CL_TRUE, origin, origin, region, 16, 0, 16,
                                        0, data, 0, nullptr, nullptr),
               "rectangular write");
        // The same arguments as the write, but the expected text differs: the write prints the
        // origins and the region element by element, the read prints three pointers.
        expect(CL_SUCCESS,
               clEnqueueReadBufferRect(queue, buffer, CL_TRUE, origin, origin, region, 16, 0, 16,
                                       0, data, 0, nullptr, nullptr),
               "rectangular read");
        // Refused in the operation's checks: no command, no output values.
        expect(CL_INVALID_VALUE,
               clEnqueueCopyBufferRect(queue, buffer, buffer, nullptr, origin, region, 16, 0, 16,
                                       0, 0, nullptr, nullptr),
               "copy without source origin");
        // A null region has to print NULL for each of its three elements, not read through the
        // pointer.
        expect(CL_INVALID_VALUE,
               clEnqueueWriteBufferRect(queue, buffer, CL_TRUE, origin, origin, nullptr, 16, 0,
                                        16, 0, data, 0, nullptr, nullptr),
               "write without region");
        // The call is given a place for an event but is refused, so the expected line stops after
        // the error code and has no "*event" part.
        cl_event untouched = nullptr;
        expect(CL_INVALID_EVENT_WAIT_LIST,
               clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, 16, data, 2, nullptr, &untouched),
               "wait list null with a count");
        // The offsets are in range; the 1000 bytes are not, in a buffer of 64.
        expect(CL_INVALID_VALUE,
               clEnqueueCopyBuffer(queue, buffer, buffer, 0, 32, 1000, 0, nullptr, nullptr),
               "copy past the end");
        // The events and the buffer are released inside the body, so three release lines end the
        // expected list.
        expect(CL_SUCCESS, clReleaseEvent(events[0]), "release");
        expect(CL_SUCCESS, clReleaseEvent(events[1]), "release");
        expect(CL_SUCCESS, clReleaseMemObject(buffer), "release");
        return failures;
    });
    ExpectLines(
        {
            {false, "clCreateBuffer(cl_context context = P, cl_mem_flags flags = 0x0001, size_t "
                    "size = 64, void * host_ptr = 0, cl_int * errcode_ret = P) = P, "
                    "*errcode_ret = 0x0"},
            {true, "clEnqueueWriteBuffer(cl_command_queue command_queue = P, cl_mem buffer = P, "
                   "cl_bool blocking_write = 0, size_t offset = 0, size_t cb = 16, const void * "
                   "ptr = P, cl_uint num_events_in_wait_list = 0, const cl_event * "
                   "event_wait_list = 0, cl_event * event = P) = CL_SUCCESS, *event = P"},
            {true, "clEnqueueReadBuffer(cl_command_queue command_queue = P, cl_mem buffer = P, "
                   "cl_bool blocking_read = 0, size_t offset = 0, size_t cb = 16, void * ptr = "
                   "P, cl_uint num_events_in_wait_list = 0, const cl_event * event_wait_list = "
                   "0, cl_event * event = P) = CL_SUCCESS, *event = P"},
            {false, "clWaitForEvents(cl_uint num_events = 2, const cl_event * event_list = P [P, "
                    "P]) = CL_SUCCESS"},
            {false, "clWaitForEvents(cl_uint num_events = 0, const cl_event * event_list = P) = "
                    "CL_INVALID_VALUE"},
            {true, "clEnqueueWriteBufferRect(cl_command_queue command_queue = P, cl_mem buffer "
                   "= P, cl_bool blocking_write = 1, buffer_origin[0] = 0, buffer_origin[1] = 1, "
                   "buffer_origin[2] = 0, host_origin[0] = 0, host_origin[1] = 1, "
                   "host_origin[2] = 0, region[0] = 4, region[1] = 2, region[2] = 1, size_t "
                   "buffer_row_pitch = 16, size_t buffer_slice_pitch = 0, size_t host_row_pitch "
                   "= 16, size_t host_slice_pitch = 0, const void * ptr = P, cl_uint "
                   "num_events_in_wait_list = 0, const cl_event * event_wait_list = 0, cl_event "
                   "* event = 0) = CL_SUCCESS, *event = NULL"},
            {true, "clEnqueueReadBufferRect(cl_command_queue command_queue = P, cl_mem buffer = "
                   "P, cl_bool blocking_read = 1, const size_t buffer_origin[MAX_WORK_DIM] = P, "
                   "const size_t host_origin[MAX_WORK_DIM] = P, const size_t "
                   "region[MAX_WORK_DIM] = P, size_t buffer_row_pitch = 16, size_t "
                   "buffer_slice_pitch = 0, size_t host_row_pitch = 16, size_t host_slice_pitch "
                   "= 0, void * ptr = P, cl_uint num_events_in_wait_list = 0, const cl_event * "
                   "event_wait_list = 0, cl_event * event = 0) = CL_SUCCESS, *event = NULL"},
            {false, "clEnqueueCopyBufferRect(cl_command_queue command_queue = P, cl_mem "
                    "src_buffer = P, cl_mem dst_buffer = P, src_origin[0] = NULL, src_origin[1] "
                    "= NULL, src_origin[2] = NULL, dst_origin[0] = 0, dst_origin[1] = 1, "
                    "dst_origin[2] = 0, region[0] = 4, region[1] = 2, region[2] = 1, size_t "
                    "src_row_pitch = 16, size_t src_slice_pitch = 0, size_t dst_row_pitch = 16, "
                    "size_t dst_slice_pitch = 0, cl_uint num_events_in_wait_list = 0, const "
                    "cl_event * event_wait_list = 0, cl_event * event = 0) = CL_INVALID_VALUE"},
            {false, "clEnqueueWriteBufferRect(cl_command_queue command_queue = P, cl_mem buffer "
                    "= P, cl_bool blocking_write = 1, buffer_origin[0] = 0, buffer_origin[1] = "
                    "1, buffer_origin[2] = 0, host_origin[0] = 0, host_origin[1] = 1, "
                    "host_origin[2] = 0, region[0] = NULL, region[1] = NULL, region[2] = NULL, "
                    "size_t buffer_row_pitch = 16, size_t buffer_slice_pitch = 0, size_t "
                    "host_row_pitch = 16, size_t host_slice_pitch = 0, const void * ptr = P, "
                    "cl_uint num_events_in_wait_list = 0, const cl_event * event_wait_list = 0, "
                    "cl_event * event = 0) = CL_INVALID_VALUE"},
            {false, "clEnqueueReadBuffer(cl_command_queue command_queue = P, cl_mem buffer = P, "
                    "cl_bool blocking_read = 1, size_t offset = 0, size_t cb = 16, void * ptr = "
                    "P, cl_uint num_events_in_wait_list = 2, const cl_event * event_wait_list = "
                    "0, cl_event * event = P) = CL_INVALID_EVENT_WAIT_LIST"},
            {false, "clEnqueueCopyBuffer(cl_command_queue command_queue = P, cl_mem src_buffer = "
                    "P, cl_mem dst_buffer = P, size_t src_offset = 0, size_t dst_offset = 32, "
                    "size_t cb = 1000, cl_uint num_events_in_wait_list = 0, const cl_event * "
                    "event_wait_list = 0, cl_event * event = 0) = CL_INVALID_VALUE"},
            {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"},
            {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"},
            {false, "clReleaseMemObject(cl_mem memobj = P) = CL_SUCCESS"},
        },
        lines);
}

// Checks image transfers and maps. It compares a selection of the lines, unlike the cases that
// compare the complete log, and looks at one line again with its pointer unmasked.
TEST_F(EntryPointLogTest, ImageTransfersAndMapsPrintTheirArguments)
{
    const auto lines = Logged([&] {
        int failures = 0;
        auto expect = [&](bool holds, const char* what) {
            if (!holds)
            {
                printf("%s did not answer as expected\n", what);
                ++failures;
            }
        };
        const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
        cl_image_desc desc = {};
        desc.image_type = CL_MEM_OBJECT_IMAGE1D;
        // A row of four texels. The origin 1 and the width 2 below select texels 1 and 2; the
        // other two region entries must be 1 for a one-dimensional image.
        desc.image_width = 4;
        // Not CL_SUCCESS to begin with, so the check after clCreateImage holds only if the call
        // wrote the code.
        cl_int error = 1;
        cl_mem image = clCreateImage(context, CL_MEM_READ_WRITE, &format, &desc, nullptr, &error);
        expect(error == CL_SUCCESS, "image");
        cl_mem buffer = NewBuffer(64);
        unsigned char data[64] = {};
        const size_t origin[3] = {1, 0, 0};
        const size_t region[3] = {2, 1, 1};
        expect(clEnqueueReadImage(queue, image, CL_TRUE, origin, region, 0, 0, data, 0, nullptr,
                                  nullptr) == CL_SUCCESS,
               "read");
        // The refused twin of the read above: a null origin prints as three NULLs, the region
        // still prints its numbers, and the command column stays blank.
        expect(clEnqueueReadImage(queue, image, CL_TRUE, nullptr, region, 0, 0, data, 0, nullptr,
                                  nullptr) == CL_INVALID_VALUE,
               "read without origin");
        const cl_float4 colour = {{1, 0, 0, 1}};
        expect(clEnqueueFillImage(queue, image, &colour, origin, region, 0, nullptr, nullptr) ==
                   CL_SUCCESS,
               "fill");
        // Mapping an image needs somewhere to put the row pitch. The slice pitch may be null for a
        // one-dimensional image, and prints as 0.
        size_t rowPitch = 0;
        void* mapped = clEnqueueMapImage(queue, image, CL_TRUE, CL_MAP_READ, origin, region,
                                         &rowPitch, nullptr, 0, nullptr, nullptr, &error);
        expect(mapped != nullptr, "map image");
        expect(clEnqueueUnmapMemObject(queue, image, mapped, 0, nullptr, nullptr) == CL_SUCCESS,
               "unmap image");
        // Maps bytes 0 to 15 for writing. Its line serves twice: masked in the expected list and
        // unmasked at the end of the test.
        void* bytes = clEnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_WRITE, 0, 16, 0, nullptr,
                                         nullptr, &error);
        expect(bytes != nullptr, "map buffer");
        printf("mapped %p\n", bytes);
        expect(clEnqueueUnmapMemObject(queue, buffer, bytes, 0, nullptr, nullptr) == CL_SUCCESS,
               "unmap buffer");
        // The unmaps and the fill were enqueued without events, so this waits for them before the
        // objects are released.
        expect(clFinish(queue) == CL_SUCCESS, "finish");
        expect(clReleaseMemObject(buffer) == CL_SUCCESS, "release");
        expect(clReleaseMemObject(image) == CL_SUCCESS, "release");
        return failures;
    });
    // ASSERT, so that a child that stopped early is reported with the lines it did write and not
    // by a confusing comparison further on.
    ASSERT_GE(lines.size(), 9u) << Describe(lines);
    // Six lines: the two reads, the fill, the image map, its unmap and the buffer map. The
    // creations, the second unmap, the finish and the releases are left out.
    const std::vector<LogLine> expected = {
        {true, "clEnqueueReadImage(cl_command_queue command_queue = P, cl_mem image = P, cl_bool "
               "blocking_read = 1, origin[0] = 1, origin[1] = 0, origin[2] = 0, region[0] = 2, "
               "region[1] = 1, region[2] = 1, size_t row_pitch = 0, size_t slice_pitch = 0, void "
               "* ptr = P, cl_uint num_events_in_wait_list = 0, const cl_event * event_wait_list "
               "= 0, cl_event * event = 0) = CL_SUCCESS, *event = NULL"},
        {false, "clEnqueueReadImage(cl_command_queue command_queue = P, cl_mem image = P, cl_bool "
                "blocking_read = 1, origin[0] = NULL, origin[1] = NULL, origin[2] = NULL, "
                "region[0] = 2, region[1] = 1, region[2] = 1, size_t row_pitch = 0, size_t "
                "slice_pitch = 0, void * ptr = P, cl_uint num_events_in_wait_list = 0, const "
                "cl_event * event_wait_list = 0, cl_event * event = 0) = CL_INVALID_VALUE"},
        {true, "clEnqueueFillImage(cl_command_queue command_queue = P, cl_mem image = P, const "
               "void *fill_color = P, const size_t *origin = P, const size_t *region = P, cl_uint "
               "num_events_in_wait_list = 0, const cl_event *event_wait_list = 0, cl_event *event "
               "= 0) = CL_SUCCESS, *event = NULL"},
        {true, "clEnqueueMapImage(cl_command_queue command_queue = P, cl_mem image = P, cl_bool "
               "blocking_map = 1, cl_map_flags map_flags = 0x0001, origin[0] = 1, origin[1] = 0, "
               "origin[2] = 0, region[0] = 2, region[1] = 1, region[2] = 1, size_t * "
               "image_row_pitch = P, size_t * image_slice_pitch = 0, cl_uint "
               "num_events_in_wait_list = 0, const cl_event * event_wait_list = 0, cl_event * "
               "event = 0, cl_int * errcode_ret = P) = P, *event = NULL, *errcode_ret = 0x0"},
        {true, "clEnqueueUnmapMemObject(cl_command_queue command_queue = P, cl_mem memobj = P, "
               "void * mapped_ptr = P, cl_uint num_events_in_wait_list = 0, const cl_event * "
               "event_wait_list = 0, cl_event * event = 0) = CL_SUCCESS, *event = NULL"},
        {true, "clEnqueueMapBuffer(cl_command_queue command_queue = P, cl_mem buffer = P, cl_bool "
               "blocking_map = 1, cl_map_flags map_flags = 0x0002, size_t offset = 0, size_t cb "
               "= 16, cl_uint num_events_in_wait_list = 0, const cl_event * event_wait_list = 0, "
               "cl_event * event = 0, cl_int * errcode_ret = P) = P, *event = NULL, *errcode_ret "
               "= 0x0"},
    };
    // The lines of the image calls, in order, after the creations.
    std::vector<LogLine> calls;
    // Takes the enqueue calls apart from unmaps, and an unmap just when four lines have been
    // collected. After both reads, the fill and the image map the size is 4, so the image's unmap
    // is taken; the buffer map then makes it 6, and the buffer's unmap is passed over.
    for (const LogLine& line : lines)
        if (line.text.rfind("clEnqueue", 0) == 0 && line.text.rfind("clEnqueueUnmap", 0) != 0)
            calls.push_back(line);
        else if (line.text.rfind("clEnqueueUnmapMemObject", 0) == 0 && calls.size() == 4)
            calls.push_back(line);
    ExpectLines(expected, calls);
    // A successful buffer map's line ends with the mapped pointer in hex.
    const size_t mappedAt = m_stderr.find("clEnqueueMapBuffer(");
    // Stops before the substr below, which would throw for a start position of npos.
    ASSERT_NE(std::string::npos, mappedAt);
    // Cut from the raw text because ParseLog has already replaced the pointer by P. The count is
    // the distance from the call's name to the end of its line.
    const std::string mapLine = m_stderr.substr(mappedAt, m_stderr.find('\n', mappedAt) - mappedAt);
    EXPECT_NE(std::string::npos, mapLine.find(") = 0x")) << mapLine;
}

// Each allocation of the calling thread failing in turn, with the log on, over
// a row with a status, a row with a handle, the row that copies its list
// before the frame and the row that makes its option string before it: each call answers its success or an out-of-memory code (a
// null handle with the code in errcode_ret), takes nothing it does not give
// back, leaves only whole lines in the log, and tracing can be enabled
// afterwards (no caller count left behind).
TEST_F(EntryPointLogTest, AllocationFailuresStopAtTheCBoundary)
{
    // Five calls are repeated with a failing allocation that moves on by one each time, until the
    // call gets through undisturbed. The number of repeats depends on how much a call allocates,
    // so the log is checked line by line for its form and not against a fixed list.
    std::vector<LogLine> lines = Logged([&] {
        int failures = 0;
        // Also takes the number of the failing allocation, which is what is needed to repeat a
        // failure.
        auto expect = [&](bool ok, const char* what, int n) {
            if (!ok)
            {
                printf("%s (allocation %d failing)\n", what, n);
                ++failures;
            }
        };
        // The status of the query is not looked at: if it fails, count stays 0 and the comparison
        // with the baseline fails instead.
        auto references = [&] {
            cl_uint count = 0;
            clGetContextInfo(context, CL_CONTEXT_REFERENCE_COUNT, sizeof(count), &count, nullptr);
            return count;
        };
        // The baseline for the checks inside the loop and for the one after it, so each round has
        // to give back what it took.
        const cl_uint before = references();
        const cl_queue_properties list[] = {CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE, 0};
        for (int row = 0; row < 5; ++row)
        {
            // Has no upper bound of its own. If a call makes three allocations, n = 1, 2 and 3
            // fail one each, and in the round with n = 4 none fails and the row ends.
            for (int n = 1;; ++n)
            {
                // Neither success nor one of the accepted error codes, so a creation that returns
                // null without writing its code is noticed.
                cl_int error = 12345;
                cl_int status = CL_SUCCESS;
                void* handle = nullptr;
                // Armed as late as possible: an allocation made between here and the disarming
                // counts, so nothing but the call under test belongs in between.
                ZemyxTest::FailAllocationAfter(n);
                if (row == 0)
                    status = clRetainContext(context);
                else if (row == 1)
                    handle = clCreateBuffer(context, CL_MEM_READ_WRITE, 64, nullptr, &error);
                else if (row == 2)
                    handle = clCreateCommandQueueWithProperties(context, device, list, &error);
                else if (row == 3)
                    status = clBuildProgram(nullptr, 0, nullptr, "-cl-opt-disable", nullptr,
                                            nullptr);
                else
                    status = clCompileProgram(nullptr, 0, nullptr, "-cl-opt-disable", 0, nullptr,
                                              nullptr, nullptr, nullptr);
                // Must come before the checks, because their own allocations could otherwise be
                // the one that fails. The answer is kept for the end of the round, where it
                // decides whether the row goes on.
                const bool failed = ZemyxTest::DisarmAllocationFailure();
                if (row >= 3)
                {
                    // Both rows pass a null program, so CL_INVALID_PROGRAM is the regular answer
                    // and success is not accepted. What they exercise is the option string, which
                    // is put together although the request is refused.
                    expect(status == CL_INVALID_PROGRAM || status == CL_OUT_OF_HOST_MEMORY,
                           "build or compile answered another code", n);
                }
                else if (row == 0)
                {
                    expect(status == CL_SUCCESS || status == CL_OUT_OF_HOST_MEMORY,
                           "retain answered another code", n);
                    // Status and count have to agree. If the baseline is 1, a reported success
                    // must give 2 and a reported failure must still give 1.
                    expect(references() == before + (status == CL_SUCCESS ? 1 : 0),
                           "retain counted a reference it did not report", n);
                    // Gives back the reference that this round took, so that the next round starts
                    // from the baseline again.
                    if (status == CL_SUCCESS)
                        clReleaseContext(context);
                }
                else
                {
                    // The frame's code, or the module's for the memory it
                    // could not get.
                    const bool outOfMemory = error == CL_OUT_OF_HOST_MEMORY ||
                                             error == CL_OUT_OF_RESOURCES ||
                                             error == CL_MEM_OBJECT_ALLOCATION_FAILURE;
                    // The conditional covers both kinds of mismatch: a handle with an error code,
                    // or no handle with a code that does not mean lack of memory. It prints the
                    // row and the values, which the check after it cannot show.
                    if (handle != nullptr ? error != CL_SUCCESS : !outOfMemory)
                        printf("row %d: handle %p, code %d\n", row, handle, error);
                    expect(handle != nullptr ? error == CL_SUCCESS : outOfMemory,
                           "creation answered another code", n);
                    // The handle is untyped because two kinds of object share the variable, so the
                    // row decides which release fits.
                    if (handle != nullptr && row == 1)
                        clReleaseMemObject(static_cast<cl_mem>(handle));
                    if (handle != nullptr && row == 2)
                        clReleaseCommandQueue(static_cast<cl_command_queue>(handle));
                }
                // The countdown did not fire, so the call had all its memory and its normal answer
                // has been checked above.
                if (!failed)
                    break;
                // Ends a row whose countdown fires in every round, and reports it, where the loop
                // would otherwise go on without end.
                if (n > 10000)
                {
                    expect(false, "allocations never ran out", n);
                    break;
                }
            }
        }
        // Passes 0 for the allocation number, since this check belongs to the whole run and not to
        // one round.
        expect(references() == before, "context references changed", 0);
        // A caller count left behind would make this wait for ever.
        TracingClient tracing(nullptr);
        expect(clRetainContext(context) == CL_SUCCESS && clReleaseContext(context) == CL_SUCCESS,
               "calls after the failures", 0);
        // The retain and the release together must count as four. The measured number is passed in
        // place of an allocation number, so a failure prints it.
        expect(tracing.Calls() == 4, "traced calls", tracing.Calls());
        return failures;
    });
    // Every line of the log is whole: the call text, its result and nothing
    // cut short.
    ASSERT_FALSE(lines.empty());
    // Accepts a call name, its parentheses, then " = " and a code, a masked pointer or 0, and
    // perhaps output values behind a comma. "clReleaseEvent(cl_event event = P) = CL_SUCCESS"
    // matches; a text cut off inside the parentheses does not, and neither does a line that
    // ParseLog marked as malformed.
    static const std::regex whole("^cl[A-Za-z]+\\(.*\\) = (CL_[A-Z_]+|P|0)(, .*)?$");
    for (const LogLine& line : lines)
        EXPECT_TRUE(std::regex_match(line.text, whole)) << line.text;
}

// Checks how the work size arrays are printed for a valid dimension count, for one that is out of
// range, and for a task, which has none.
TEST_F(EntryPointLogTest, KernelRunsPrintTheirWorkSizes)
{
    const auto lines = Logged([&] {
        Tally expect;
        // The expected list begins with the launch, so making the kernel has to leave no API-call
        // line, unlike NewBuffer in the transfer test.
        cl_kernel kernel = NewKernel(KernelScript("k"));
        // Two entries for two dimensions: the log prints the pointer and then exactly these, "P
        // [1024, 768]". The null offset and local size print as 0 without brackets.
        const size_t global[2] = {1024, 768};
        cl_event event = nullptr;
        expect(clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, global, nullptr, 0, nullptr,
                                      &event) == CL_SUCCESS,
               "launch");
        // The wait also ends the use of the event, which the next line releases.
        expect(clWaitForEvents(1, &event) == CL_SUCCESS, "wait");
        expect(clReleaseEvent(event) == CL_SUCCESS, "release");
        // Outside 1 to 3 the arrays are not read: pointers alone.
        expect(clEnqueueNDRangeKernel(queue, kernel, 4, global, global, global, 0, nullptr,
                                      nullptr) == CL_INVALID_WORK_DIMENSION,
               "four dimensions");
        // No event is asked for, so the line ends in "*event = NULL", and the command column is
        // filled as for an ND-range launch.
        expect(clEnqueueTask(queue, kernel, 0, nullptr, nullptr) == CL_SUCCESS, "task");
        return expect.failures;
    });
    ExpectLines(
        {
            {true, "clEnqueueNDRangeKernel(cl_command_queue command_queue = P, cl_kernel kernel "
                   "= P, cl_uint work_dim = 2, const size_t * global_work_offset = 0, const "
                   "size_t * global_work_size = P [1024, 768], const size_t * local_work_size = "
                   "0, cl_uint num_events_in_wait_list = 0, const cl_event * event_wait_list = "
                   "0, cl_event * event = P) = CL_SUCCESS, *event = P"},
            {false, "clWaitForEvents(cl_uint num_events = 1, const cl_event * event_list = P "
                    "[P]) = CL_SUCCESS"},
            {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"},
            {false, "clEnqueueNDRangeKernel(cl_command_queue command_queue = P, cl_kernel "
                    "kernel = P, cl_uint work_dim = 4, const size_t * global_work_offset = P, "
                    "const size_t * global_work_size = P, const size_t * local_work_size = P, "
                    "cl_uint num_events_in_wait_list = 0, const cl_event * event_wait_list = 0, "
                    "cl_event * event = 0) = CL_INVALID_WORK_DIMENSION"},
            {true, "clEnqueueTask(cl_command_queue command_queue = P, cl_kernel kernel = P, "
                   "cl_uint num_events_in_wait_list = 0, const cl_event * event_wait_list = 0, "
                   "cl_event * event = 0) = CL_SUCCESS, *event = NULL"},
        },
        lines);
}

// Command buffers: the ND-range recorder prints its properties as a list,
// the other recorders the pointer; a replay prints its wait list; the info
// query prints its outputs only after success.
TEST_F(EntryPointLogTest, CommandBufferCallsPrintTheirArguments)
{
    // Records one command of each kind looked up below, finalizes, replays behind two markers and
    // queries. Recording makes no command on the queue, so the column stays blank for the
    // recorders; among these calls only the markers fill it.
    const auto lines = Logged([&] {
        Tally expect;
// Declares a local pointer with the function's own name, so the calls below read like ordinary
// ones: LOOKUP(clCommandFillBufferKHR) casts to clCommandFillBufferKHRZEMYX_fn. It returns from
// the body when the lookup fails, since the pointer would be called later; it therefore needs
// expect in scope and a body that answers an int.
#define LOOKUP(name)                                                                               \
    auto name = reinterpret_cast<name##ZEMYX_fn>(                                                 \
        clGetExtensionFunctionAddressForPlatform(platform, #name));                               \
    expect(name != nullptr, #name);                                                                \
    if (name == nullptr)                                                                           \
        return expect.failures;
        // Each lookup writes a log line of its own; the filter after the body takes them out
        // again.
        LOOKUP(clCreateCommandBufferKHR)
        LOOKUP(clCommandFillBufferKHR)
        LOOKUP(clCommandNDRangeKernelKHR)
        LOOKUP(clCommandSVMMemcpyKHR)
        LOOKUP(clCommandSVMMemFillKHR)
        LOOKUP(clCommandFillImageKHR)
        LOOKUP(clCommandCopyImageKHR)
        LOOKUP(clCommandCopyImageToBufferKHR)
        LOOKUP(clCommandCopyBufferToImageKHR)
        LOOKUP(clFinalizeCommandBufferKHR)
        LOOKUP(clEnqueueCommandBufferKHR)
        LOOKUP(clGetCommandBufferInfoKHR)
        LOOKUP(clReleaseCommandBufferKHR)
#undef LOOKUP
        cl_int error = 1;
        // The buffer is tied to one queue here, which is why the recorders and the replay below
        // can pass a null queue.
        cl_command_buffer_khr buffer = clCreateCommandBufferKHR(1, &queue, nullptr, &error);
        expect(buffer != nullptr, "create");
        cl_mem memory = NewBuffer(64);
        const cl_uint pattern = 7;
        // The 4-byte pattern goes 16 times into 64 bytes; a fill size has to be a multiple of the
        // pattern size.
        expect(clCommandFillBufferKHR(buffer, nullptr, nullptr, memory, &pattern, 4, 0, 64, 0,
                                      nullptr, nullptr, nullptr) == CL_SUCCESS,
               "fill");
        cl_kernel kernel = NewKernel(KernelScript("k"));
        const size_t global = 16;
        expect(clCommandNDRangeKernelKHR(buffer, nullptr, nullptr, kernel, 1, nullptr, &global,
                                         nullptr, 0, nullptr, nullptr, nullptr) == CL_SUCCESS,
               "kernel");
        // System memory: the replay copies and fills on the host.
        static cl_uint from[16];
        // Recording keeps the addresses and the replay uses them later, so both arrays are static
        // and stay valid whatever scope they stand in. 16 entries of 4 bytes give the size = 64 in
        // the log.
        static cl_uint to[16];
        expect(clCommandSVMMemcpyKHR(buffer, nullptr, nullptr, to, from, sizeof(to), 0, nullptr,
                                     nullptr, nullptr) == CL_SUCCESS,
               "svm copy");
        expect(clCommandSVMMemFillKHR(buffer, nullptr, nullptr, to, &pattern, 4, sizeof(to), 0,
                                      nullptr, nullptr, nullptr) == CL_SUCCESS,
               "svm fill");
        // The image recorders, refused on a buffer: their lines all the same.
        const size_t origin[3] = {0, 0, 0}, region[3] = {1, 1, 1};
        expect(clCommandFillImageKHR(buffer, nullptr, nullptr, memory, &pattern, origin, region,
                                     0, nullptr, nullptr, nullptr) == CL_INVALID_MEM_OBJECT,
               "fill image");
        // Two buffers in place of images answer CL_IMAGE_FORMAT_MISMATCH here, where the other
        // three image recorders answer CL_INVALID_MEM_OBJECT.
        expect(clCommandCopyImageKHR(buffer, nullptr, nullptr, memory, memory, origin, origin,
                                     region, 0, nullptr, nullptr,
                                     nullptr) == CL_IMAGE_FORMAT_MISMATCH,
               "copy image");
        expect(clCommandCopyImageToBufferKHR(buffer, nullptr, nullptr, memory, memory, origin,
                                             region, 8, 0, nullptr, nullptr,
                                             nullptr) == CL_INVALID_MEM_OBJECT,
               "copy image to buffer");
        expect(clCommandCopyBufferToImageKHR(buffer, nullptr, nullptr, memory, memory, 8, origin,
                                             region, 0, nullptr, nullptr,
                                             nullptr) == CL_INVALID_MEM_OBJECT,
               "copy buffer to image");
        // A command buffer must be finalized before it can be enqueued. The four refused image
        // commands before it must not stand in the way.
        expect(clFinalizeCommandBufferKHR(buffer) == CL_SUCCESS, "finalize");
        cl_event events[2] = {};
        // By reference, because the markers write their events into the array. The two events then
        // form the wait list of the replay, which must print as "P [P, P]".
        for (cl_event& event : events)
            expect(clEnqueueMarkerWithWaitList(queue, 0, nullptr, &event) == CL_SUCCESS,
                   "marker");
        cl_event replay = nullptr;
        // No queues are named, so the one given at creation is used. The expected line has a blank
        // command column, although the call answers an event.
        expect(clEnqueueCommandBufferKHR(0, nullptr, buffer, 2, events, &replay) == CL_SUCCESS,
               "replay");
        expect(clWaitForEvents(1, &replay) == CL_SUCCESS, "wait");
        cl_uint count = 0;
        // After success the value is printed, 0x1 for the one queue, and "nil" for the size that
        // was not asked for.
        expect(clGetCommandBufferInfoKHR(buffer, CL_COMMAND_BUFFER_NUM_QUEUES_KHR, sizeof(count),
                                         &count, nullptr) == CL_SUCCESS,
               "info");
        // One byte cannot hold a cl_uint, so the query is refused and its line ends with the code,
        // without output values.
        expect(clGetCommandBufferInfoKHR(buffer, CL_COMMAND_BUFFER_NUM_QUEUES_KHR, 1, &count,
                                         nullptr) == CL_INVALID_VALUE,
               "short info");
        expect(clReleaseCommandBufferKHR(buffer) == CL_SUCCESS, "release");
        // The results are not checked here, but the calls are: together with the replay event they
        // make the three release lines at the end of the expected list.
        for (cl_event event : events)
            clReleaseEvent(event);
        clReleaseEvent(replay);
        return expect.failures;
    });
    // The lookups are not part of the comparison.
    std::vector<LogLine> calls;
    // Keeps the calls in their order and drops the lookups made by the macro.
    for (const LogLine& line : lines)
        if (line.text.rfind("clGetExtensionFunctionAddressForPlatform", 0) != 0)
            calls.push_back(line);
    ExpectLines(
        {
            {false, "clCreateCommandBufferKHR(cl_uint num_queues = 1, const cl_command_queue *queue "
                    "= P, const cl_command_buffer_properties_khr *properties = nullptr, cl_int "
                    "*errcode_ret = P) = P"},
            {false, "clCreateBuffer(cl_context context = P, cl_mem_flags flags = 0x0001, size_t "
                    "size = 64, void * host_ptr = 0, cl_int * errcode_ret = P) = P, *errcode_ret = "
                    "0x0"},
            {false, "clCommandFillBufferKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = 0, cl_mem buffer = P, const void *pattern = P, size_t "
                    "pattern_size = 4, size_t offset = 0, size_t size = 64, cl_uint "
                    "num_sync_points_in_wait_list = 0, const cl_sync_point_khr "
                    "*sync_point_wait_list = 0, cl_sync_point_khr *sync_point = 0, "
                    "cl_mutable_command_khr *mutable_handle = 0) = CL_SUCCESS"},
            {false, "clCommandNDRangeKernelKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = nullptr, cl_kernel kernel = P, cl_uint work_dim = 1, const "
                    "size_t *global_work_offset = 0, const size_t *global_work_size = P, const "
                    "size_t *local_work_size = 0, cl_uint num_sync_points_in_wait_list = 0, const "
                    "cl_sync_point_khr *sync_point_wait_list = 0, cl_sync_point_khr *sync_point = "
                    "0, cl_mutable_command_khr *mutable_handle = 0) = CL_SUCCESS"},
            {false, "clCommandSVMMemcpyKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = 0, void *dst_ptr = P, const void *src_ptr = P, size_t size = "
                    "64, cl_uint num_sync_points_in_wait_list = 0, const cl_sync_point_khr "
                    "*sync_point_wait_list = 0, cl_sync_point_khr *sync_point = 0, "
                    "cl_mutable_command_khr *mutable_handle = 0) = CL_SUCCESS"},
            {false, "clCommandSVMMemFillKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = 0, void *svm_ptr = P, const void *pattern = P, size_t "
                    "pattern_size = 4, size_t size = 64, cl_uint num_sync_points_in_wait_list = "
                    "0, const cl_sync_point_khr *sync_point_wait_list = 0, cl_sync_point_khr "
                    "*sync_point = 0, cl_mutable_command_khr *mutable_handle = 0) = CL_SUCCESS"},
            {false, "clCommandFillImageKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = 0, cl_mem image = P, const void *fill_color = P, const size_t "
                    "*origin = P, const size_t *region = P, cl_uint num_sync_points_in_wait_list "
                    "= 0, const cl_sync_point_khr *sync_point_wait_list = 0, cl_sync_point_khr "
                    "*sync_point = 0, cl_mutable_command_khr *mutable_handle = 0) = "
                    "CL_INVALID_MEM_OBJECT"},
            {false, "clCommandCopyImageKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = 0, cl_mem src_image = P, cl_mem dst_image = P, const size_t "
                    "*src_origin = P, const size_t *dst_origin = P, const size_t *region = P, "
                    "cl_uint num_sync_points_in_wait_list = 0, const cl_sync_point_khr "
                    "*sync_point_wait_list = 0, cl_sync_point_khr *sync_point = 0, "
                    "cl_mutable_command_khr *mutable_handle = 0) = CL_IMAGE_FORMAT_MISMATCH"},
            {false, "clCommandCopyImageToBufferKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = 0, cl_mem src_image = P, cl_mem dst_buffer = P, const size_t "
                    "*src_origin = P, const size_t *region = P, size_t dst_offset = 8, cl_uint "
                    "num_sync_points_in_wait_list = 0, const cl_sync_point_khr "
                    "*sync_point_wait_list = 0, cl_sync_point_khr *sync_point = 0, "
                    "cl_mutable_command_khr *mutable_handle = 0) = CL_INVALID_MEM_OBJECT"},
            {false, "clCommandCopyBufferToImageKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_queue command_queue = 0, const cl_command_properties_khr "
                    "*properties = 0, cl_mem src_buffer = P, cl_mem dst_image = P, size_t "
                    "src_offset = 8, const size_t *dst_origin = P, const size_t *region = P, "
                    "cl_uint num_sync_points_in_wait_list = 0, const cl_sync_point_khr "
                    "*sync_point_wait_list = 0, cl_sync_point_khr *sync_point = 0, "
                    "cl_mutable_command_khr *mutable_handle = 0) = CL_INVALID_MEM_OBJECT"},
            {false, "clFinalizeCommandBufferKHR(cl_command_buffer_khr command_buffer = P) = "
                    "CL_SUCCESS"},
            {true, "clEnqueueMarkerWithWaitList(cl_command_queue command_queue = P, cl_uint "
                   "num_events_in_wait_list = 0, const cl_event *event_wait_list = 0, cl_event "
                   "*event = P) = CL_SUCCESS, *event = P"},
            {true, "clEnqueueMarkerWithWaitList(cl_command_queue command_queue = P, cl_uint "
                   "num_events_in_wait_list = 0, const cl_event *event_wait_list = 0, cl_event "
                   "*event = P) = CL_SUCCESS, *event = P"},
            {false, "clEnqueueCommandBufferKHR(cl_uint num_queues = 0, cl_command_queue *queues = "
                    "0, cl_command_buffer_khr command_buffer = P, cl_uint num_events_in_wait_list = "
                    "2, const cl_event *event_wait_list = P [P, P], cl_event *event = P) = "
                    "CL_SUCCESS"},
            {false, "clWaitForEvents(cl_uint num_events = 1, const cl_event * event_list = P [P]) = "
                    "CL_SUCCESS"},
            {false, "clGetCommandBufferInfoKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_buffer_info_khr param_name = 0x1295, size_t param_value_size = 4, "
                    "void *param_value = P, size_t *param_value_size_ret = 0) = CL_SUCCESS, "
                    "*param_value = 0x1, *param_value_size_ret = nil"},
            {false, "clGetCommandBufferInfoKHR(cl_command_buffer_khr command_buffer = P, "
                    "cl_command_buffer_info_khr param_name = 0x1295, size_t param_value_size = 1, "
                    "void *param_value = P, size_t *param_value_size_ret = 0) = CL_INVALID_VALUE"},
            {false, "clReleaseCommandBufferKHR(cl_command_buffer_khr command_buffer = P) = "
                    "CL_SUCCESS"},
            {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"},
            {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"},
            {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"},
        },
        calls);
}

// Programs, kernels and samplers: the source echo, the combined option
// string, argument bytes, the output lists and the rows with their own texts.
TEST_F(EntryPointLogTest, ProgramsKernelsAndSamplersPrintTheirArguments)
{
    // Covers programs from source, binary and IL, then kernels with their arguments, and last the
    // samplers. Most answers are checked twice: by value in the child and by text in the parent.
    const auto lines = Logged([&] {
        Tally expect;
        // Starts as an error, so the first creation has to write CL_SUCCESS to pass.
        cl_int error = CL_INVALID_VALUE;
        const char* strings[] = {"kernel void XXXX", " k() {}"};
        // A length of 5 cuts the first string to "kerne"; a length of 0 means that the string ends
        // at its terminator. The echo must therefore read "kerne k() {}", which would show a log
        // that ignores the lengths.
        const size_t lengths[] = {5, 0};
        cl_program source = clCreateProgramWithSource(context, 2, strings, lengths, &error);
        expect(source != nullptr && error == CL_SUCCESS, "source program");
        // Passed without lengths, so the second entry has to be recognised as null before its
        // length is taken. The raw log is searched for its echo, "kernelNULL", at the end of the
        // test.
        const char* nullEntry[] = {"kernel", nullptr};
        expect(clCreateProgramWithSource(context, 2, nullEntry, nullptr, &error) == nullptr &&
                   error == CL_INVALID_VALUE,
               "null string");
        int userData = 0;
        // User data without a callback is refused, so the clipped source does not get compiled.
        // The line still has to show the option string combined with the environment's.
        expect(clBuildProgram(source, 0, nullptr, "-cl-opt-disable", nullptr, &userData) ==
                   CL_INVALID_VALUE,
               "user data without callback");
        expect(clReleaseProgram(source) == CL_SUCCESS, "release");

        // Bitcode the device takes.
        const std::string binary =
            Double::Bitcode("target triple = \"x86_64-unknown-linux-gnu\"\n");
        const size_t binaryLength = binary.size();
        // Points into binary, which therefore has to live until the program has been created.
        const auto* binaryBytes = reinterpret_cast<const unsigned char*>(binary.data());
        // Neither success nor a valid error code, so the 0 in "binary_statuses: 0" has to come
        // from the call.
        cl_int binaryStatus = 1;
        cl_program fromBinary = clCreateProgramWithBinary(context, 1, &device, &binaryLength,
                                                          &binaryBytes, &binaryStatus, &error);
        expect(fromBinary != nullptr && binaryStatus == CL_SUCCESS, "program from a binary");
        if (fromBinary != nullptr)
            clReleaseProgram(fromBinary);

        // Ten characters and the terminator, the 11 that the second IL line prints. The first call
        // passes the pointer with a length of 0, the second this length with a null pointer and no
        // place for an error code.
        const char il[] = "not SPIR-V";
        expect(clCreateProgramWithIL(context, il, 0, &error) == nullptr &&
                   error == CL_INVALID_VALUE,
               "IL of no bytes");
        expect(clCreateProgramWithILKHR(context, nullptr, sizeof(il), nullptr) == nullptr,
               "no IL");

        // Three kernels, which is the count that the calls below must report. Building the program
        // must leave no line of its own in the log.
        cl_program program =
            NewBuiltProgram({VectorAddScript(), KernelScript("a"), KernelScript("b")});
        cl_kernel kernels[8];
        // Marks the entries that the call does not write. The value is too short for the pointer
        // mask, so it appears as 0x1 in the log and can be told from a real handle.
        for (cl_kernel& k : kernels)
            k = reinterpret_cast<cl_kernel>(0x1);
        cl_uint count = 0;
        // With a place for the count the log prints that many handles, three, although the array
        // has room for eight.
        expect(clCreateKernelsInProgram(program, 8, kernels, &count) == CL_SUCCESS && count == 3,
               "kernels with their count");
        for (cl_uint i = 0; i < 3; ++i)
            clReleaseKernel(kernels[i]);
        // Without the count the whole array prints: three kernels, then what
        // the caller left there.
        expect(clCreateKernelsInProgram(program, 8, kernels, nullptr) == CL_SUCCESS,
               "kernels without their count");
        // Stops at three because the other five entries are still the marker and not kernels. This
        // is the second set of handles; the first was released before the second call.
        for (cl_uint i = 0; i < 3; ++i)
            clReleaseKernel(kernels[i]);
        cl_kernel kernel = clCreateKernel(program, "vector_add", &error);
        expect(kernel != nullptr && error == CL_SUCCESS, "kernel");
        // The argument's bytes are printed as one number behind the pointer: "P [0x1234]".
        const cl_int n = 0x1234;
        expect(clSetKernelArg(kernel, 3, sizeof(n), &n) == CL_SUCCESS, "4-byte argument");
        // A null value for a buffer argument is accepted and sets no buffer. The size is still
        // that of a handle, so the log prints 8.
        for (cl_uint i = 0; i < 3; ++i)
            expect(clSetKernelArg(kernel, i, sizeof(cl_mem), nullptr) == CL_SUCCESS, "no buffer");
        cl_uint numArgs = 0;
        size_t size = 0;
        // Four arguments: three buffers and the 4-byte value. The value and its size are both 4
        // and are printed as 0x4.
        expect(clGetKernelInfo(kernel, CL_KERNEL_NUM_ARGS, sizeof(numArgs), &numArgs, &size) ==
                   CL_SUCCESS,
               "kernel info");
        // The same kind of query on no program: after a refusal neither output is printed,
        // although both pointers were given.
        expect(clGetProgramInfo(nullptr, CL_PROGRAM_NUM_DEVICES, sizeof(numArgs), &numArgs,
                                &size) == CL_INVALID_PROGRAM,
               "info of no program");
        const size_t global[1] = {64};
        size_t local[1] = {0};
        // The lookup's own line is part of the expected list here, in contrast to the command
        // buffer test, which filters such lines out.
        auto suggest = reinterpret_cast<decltype(&clGetKernelSuggestedLocalWorkSizeKHR)>(
            clGetExtensionFunctionAddressForPlatform(platform,
                                                     "clGetKernelSuggestedLocalWorkSizeKHR"));
        // The expected text for this call has a colon after each name and doubled commas. It has
        // to stay exactly so, since the comparison is literal.
        expect(suggest(queue, kernel, 1, nullptr, global, local) == CL_SUCCESS, "suggested size");
        // Specialization constants belong to programs made from IL, so one made from source is
        // refused.
        expect(clSetProgramSpecializationConstant(program, 7, sizeof(n), &n) ==
                   CL_INVALID_PROGRAM,
               "specialisation of a source program");
        expect(clReleaseKernel(kernel) == CL_SUCCESS, "release");

        cl_sampler sampler =
            clCreateSampler(context, CL_TRUE, CL_ADDRESS_REPEAT, CL_FILTER_LINEAR, &error);
        expect(sampler != nullptr, "sampler");
        expect(clReleaseSampler(sampler) == CL_SUCCESS, "release");
        // Names one property and leaves the others to their defaults. The log prints the list's
        // contents with the closing zero, [0x1154, 0x1141, 0].
        const cl_sampler_properties list[] = {CL_SAMPLER_FILTER_MODE, CL_FILTER_LINEAR, 0};
        sampler = clCreateSamplerWithProperties(context, list, &error);
        expect(sampler != nullptr, "listed sampler");
        expect(clReleaseSampler(sampler) == CL_SUCCESS, "release");
        return expect.failures;
    });
    // Lines with a source echo continue on the next lines (checked below).
    ExpectLines(
        {
            {false, "clCreateProgramWithSource(cl_context context = P, cl_uint count = 2, const char "
                    "** strings = P, const size_t * lengths = P, cl_int * errcode_ret = P"},
            {false, "clCreateProgramWithSource(cl_context context = P, cl_uint count = 2, const char "
                    "** strings = P, const size_t * lengths = 0, cl_int * errcode_ret = P"},
            {false, "clBuildProgram(cl_program program = P, cl_uint num_devices = 0, const "
                    "cl_device_id * device_list = 0, const char * options = -cl-opt-disable "
                    "-cl-fast-relaxed-math, void (CL_CALLBACK *pfn_notify)(cl_program program, void *"
                    " user_data) = 0, void * user_data = P) = CL_INVALID_VALUE"},
            {false, "clReleaseProgram(cl_program program = P) = CL_SUCCESS"},
            {false, "clCreateProgramWithBinary(cl_context context = P, cl_uint num_devices = 1, const"
                    " cl_device_id * device_list = P, const size_t * lengths = P, const unsigned char"
                    " ** binaries = P, cl_int * binary_status = P, cl_int * errcode_ret = P) = P, "
                    "*errcode_ret = 0x0, binary_statuses: 0"},
            {false, "clReleaseProgram(cl_program program = P) = CL_SUCCESS"},
            {false, "clCreateProgramWithIL(cl_context context = P, const void* il = P, size_t "
                    "lengths = 0, cl_int * errcode_ret = P) = 0"},
            {false, "clCreateProgramWithILKHR(cl_context context = P, const void* il = 0, size_t "
                    "lengths = 11, cl_int * errcode_ret = 0) = 0"},
            {false, "clCreateKernelsInProgram(cl_program program = P, cl_uint num_kernels = 8, "
                    "cl_kernel * kernels = P, cl_uint * num_kernels_ret = P) = CL_SUCCESS, kernels: "
                    "P, P, P"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clCreateKernelsInProgram(cl_program program = P, cl_uint num_kernels = 8, "
                    "cl_kernel * kernels = P, cl_uint * num_kernels_ret = 0) = CL_SUCCESS, kernels: "
                    "P, P, P, 0x1, 0x1, 0x1, 0x1, 0x1"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clCreateKernel(cl_program program = P, const char * kernel_name = vector_add, "
                    "cl_int * errcode_ret = P) = P, *errcode_ret = 0x0"},
            {false, "clSetKernelArg(cl_kernel kernel = P, cl_uint arg_indx = 3, size_t arg_size = 4, "
                    "const void * arg_value = P [0x1234]) = CL_SUCCESS"},
            {false, "clSetKernelArg(cl_kernel kernel = P, cl_uint arg_indx = 0, size_t arg_size = 8, "
                    "const void * arg_value = 0) = CL_SUCCESS"},
            {false, "clSetKernelArg(cl_kernel kernel = P, cl_uint arg_indx = 1, size_t arg_size = 8, "
                    "const void * arg_value = 0) = CL_SUCCESS"},
            {false, "clSetKernelArg(cl_kernel kernel = P, cl_uint arg_indx = 2, size_t arg_size = 8, "
                    "const void * arg_value = 0) = CL_SUCCESS"},
            {false, "clGetKernelInfo(cl_kernel kernel = P, cl_kernel_info param_name = 0x1191, size_t"
                    " param_value_size = 4, void * param_value = P, size_t * param_value_size_ret = "
                    "P) = CL_SUCCESS, *param_value = 0x4, *param_value_size_ret = 0x4"},
            {false, "clGetProgramInfo(cl_program program = 0, cl_program_info param_name = 0x1162, "
                    "size_t param_value_size = 4, void * param_value = P, size_t * "
                    "param_value_size_ret = P) = CL_INVALID_PROGRAM"},
            {false, "clGetExtensionFunctionAddressForPlatform(cl_platform_id platform = P, const "
                    "char* funcname = clGetKernelSuggestedLocalWorkSizeKHR) = P"},
            {false, "clGetKernelSuggestedLocalWorkSizeKHR(cl_command_queue command_queue:  = P, , "
                    "cl_kernel kernel:  = P, , cl_uint work_dim:  = 1, , const size_t "
                    "*global_work_offset:  = 0, , const size_t *global_work_size:  = P, , size_t "
                    "*suggested_local_work_size:  = P) = CL_SUCCESS"},
            {false, "clSetProgramSpecializationConstant(cl_program program = P, cl_unit spec_id = 7, "
                    "size_t spec_size = 4, const void* spec_value = P) = CL_INVALID_PROGRAM"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clCreateSampler(cl_context context = P, cl_bool normalized_coords = 1, "
                    "cl_addressing_mode addressing_mode = 0x1133, cl_filter_mode filter_mode = "
                    "0x1141, cl_int * errcode_ret = P) = P, *errcode_ret = 0x0"},
            {false, "clReleaseSampler(cl_sampler sampler = P) = CL_SUCCESS"},
            {false, "clCreateSamplerWithProperties(cl_context context = P, const "
                    "cl_sampler_properties *sampler_properties = [0x1154, 0x1141, 0], cl_int "
                    "*errcode_ret = P) = P, *errcode_ret = 0x0"},
            {false, "clReleaseSampler(cl_sampler sampler = P) = CL_SUCCESS"},
        },
        lines);
    // The source echo follows the parameters on the same call line: the first
    // five characters of the first string, then the whole second one.
    EXPECT_TRUE(std::regex_search(
        m_stderr, std::regex(R"(errcode_ret = 0x[0-9a-f]+\nOpenCL source:\nkerne k\(\) )"
                             R"(\{\}\) = 0x[0-9a-f]+, \*errcode_ret = 0x0\n)")))
        << m_stderr;
    // A null string prints "NULL"; the operation refuses the call.
    EXPECT_NE(std::string::npos, m_stderr.find("\nOpenCL source:\nkernelNULL) = 0\n"))
        << m_stderr;
}

// Some expected lines depend on whether the device can be partitioned, which differs from machine
// to machine. The parent reads that from the log and builds its expected list to match.
TEST_F(EntryPointLogTest, UserEventsDevicesAndSeparateCompilationPrintTheirArguments)
{
    const auto lines = Logged([&] {
        Tally expect;
        cl_int error = CL_INVALID_VALUE;
        // A user event stays open until its status is set, so the refused calls below leave it
        // ready for the one that succeeds.
        cl_event gate = clCreateUserEvent(context, &error);
        expect(gate != nullptr && error == CL_SUCCESS, "user event");
        expect(clCreateUserEvent(nullptr, &error) == nullptr && error == CL_INVALID_CONTEXT,
               "user event without context");
        // The address 0x40 is no function, so this works only because type 3 is refused and
        // nothing is registered. The log prints it in decimal, as 64.
        expect(clSetEventCallback(gate, 3, reinterpret_cast<void(CL_CALLBACK*)(cl_event, cl_int,
                                                                              void*)>(0x40),
                                  nullptr) == CL_INVALID_VALUE,
               "callback type 3");
        // A user event may be set to 0 or to a negative error code, and only once. The refused
        // positive value does not use up that one time, so -5 is accepted after it.
        expect(clSetUserEventStatus(gate, 1) == CL_INVALID_VALUE, "positive status");
        expect(clSetUserEventStatus(gate, -5) == CL_SUCCESS, "failed status");
        expect(clReleaseEvent(gate) == CL_SUCCESS, "release");

        // The root device accepts both calls, and both log CL_SUCCESS.
        expect(clRetainDevice(device) == CL_SUCCESS, "retain root");
        expect(clReleaseDevice(device) == CL_SUCCESS, "release root");
        const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 1, 0};
        cl_uint count = 0;
        // A sub-device must be smaller than its parent: a process that sees
        // one compute unit gets its partitions refused, and logged as such.
        const cl_int countOnly = clCreateSubDevices(device, equally, 0, nullptr, &count);
        // Known in the child alone: it decides which answers the body accepts, while the parent
        // works out a variable of the same name from the log.
        const bool partitions = countOnly == CL_SUCCESS;
        expect(partitions ? count > 1 : countOnly == CL_DEVICE_PARTITION_FAILED, "count only");
        // Two sub-devices with one compute unit each, so it needs the two units that a count above
        // 1 stands for.
        const cl_device_partition_property twoOfOne[] = {
            CL_DEVICE_PARTITION_BY_COUNTS, 1, 1, CL_DEVICE_PARTITION_BY_COUNTS_LIST_END, 0};
        cl_device_id subs[2] = {};
        expect(clCreateSubDevices(device, twoOfOne, 2, subs, nullptr) ==
                   (partitions ? CL_SUCCESS : CL_DEVICE_PARTITION_FAILED),
               "two sub-devices");
        // Runs after a refusal as well: both handles are then still null, and the two lines read
        // "device = 0) = CL_INVALID_DEVICE" in place of a success.
        for (cl_device_id sub : subs)
            clReleaseDevice(sub);

        // The option string is read afresh on every compile; a link reads no
        // environment. Refused requests still print their arguments.
        const cl_program none = nullptr;
        auto compile = [&](const char* options) {
            return clCompileProgram(none, 0, nullptr, options, 0, nullptr, nullptr, nullptr,
                                    nullptr);
        };
        // Three states of the variable times two option arguments give six lines, in this order:
        // "", "O", " ", "O ", " V" and "O V". Once the variable is set, a blank and its text are
        // appended, even when the text is empty; unset, it adds nothing. The casts give the list
        // elements one type, const char*.
        for (const char* variable : {static_cast<const char*>(nullptr), "", "V"})
        {
            // Changes the child's environment alone, and replaces the value that Logged had given
            // the variable.
            if (variable == nullptr)
                unsetenv("OPENCL_PROGRAM_COMPILE_OPTIONS");
            else
                setenv("OPENCL_PROGRAM_COMPILE_OPTIONS", variable, 1);
            for (const char* options : {static_cast<const char*>(nullptr), "O"})
                expect(compile(options) == CL_INVALID_PROGRAM, "compile of no program");
        }
        // A null option string prints as NULL here, whereas the compile above prints an empty text
        // for it. The variable is still "V" at this point and must not appear.
        expect(clLinkProgram(context, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                             &error) == nullptr &&
                   error == CL_INVALID_VALUE,
               "link of nothing");
        expect(clCloneKernel(nullptr, &error) == nullptr && error == CL_INVALID_KERNEL,
               "clone of no kernel");
        cl_program program = NewBuiltProgram({VectorAddScript()});
        cl_kernel kernel = clCreateKernel(program, "vector_add", &error);
        expect(kernel != nullptr, "kernel");
        // The clone is an object of its own, so both kernels are released and two release lines
        // are expected.
        cl_kernel clone = clCloneKernel(kernel, &error);
        expect(clone != nullptr && error == CL_SUCCESS, "clone");
        char type[16];
        size_t size = 0;
        // The kernel has four arguments. Any error passes here, as the exact code,
        // CL_INVALID_ARG_INDEX, is compared in the log line.
        expect(clGetKernelArgInfo(kernel, 9, CL_KERNEL_ARG_TYPE_NAME, sizeof(type), type,
                                  &size) < 0,
               "argument 9");
        // One dimension of 16 work-items, 8 bytes of input. The query must answer 16 and the size
        // of a size_t, printed as 0x10 and 0x8.
        const size_t local[1] = {16};
        size_t answer = 0;
        auto khr = reinterpret_cast<decltype(&clGetKernelSubGroupInfoKHR)>(
            clGetExtensionFunctionAddressForPlatform(platform, "clGetKernelSubGroupInfoKHR"));
        expect(clGetKernelSubGroupInfo(kernel, device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                                       sizeof(local), local, sizeof(answer), &answer,
                                       &size) == CL_SUCCESS,
               "sub-group query");
        // Repeats the query through the extension's pointer: same arguments and same output,
        // logged under the KHR name.
        expect(khr(kernel, device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE, sizeof(local), local,
                   sizeof(answer), &answer, &size) == CL_SUCCESS,
               "sub-group query, KHR form");
        clReleaseKernel(clone);
        clReleaseKernel(kernel);
        return expect.failures;
    });
    // The partition rows as this process's device answered them.
    const bool partitions =
        std::any_of(lines.begin(), lines.end(), [](const LogLine& line) {
            // Looks for the count-only call by its property list. On success that line ends
            // directly with the code, since no devices are listed, which is why the end of the
            // text can be tested.
            return line.text.find("properties = [0x1086, 0x1, 0]") != std::string::npos &&
                   line.text.ends_with(") = CL_SUCCESS");
        });
    const std::string partitioned = partitions ? "CL_SUCCESS" : "CL_DEVICE_PARTITION_FAILED";
    // What the release of each sub-device logs: a handle when the partition was made, a null
    // handle and an error when it was not. It is used twice, once per array entry.
    const LogLine releasedSub =
        partitions ? LogLine{false, "clReleaseDevice(cl_device_id device = P) = CL_SUCCESS"}
                   : LogLine{false, "clReleaseDevice(cl_device_id device = 0) = CL_INVALID_DEVICE"};
    // The % stands for the option text, the one part that differs between the six compile lines;
    // it must not occur a second time, as the first one found is replaced.
    const std::string compileText =
        "clCompileProgram(cl_program program = 0, cl_uint num_devices = 0, const cl_device_id "
        "*device_list = 0, const char *options = %, cl_uint num_input_headers = 0, const "
        "cl_program *input_headers = 0, const char **header_include_names = 0, void "
        "(CL_CALLBACK *pfn_notify)(cl_program program, void *user_data) = 0, void *user_data = "
        "0) = CL_INVALID_PROGRAM";
    // Works on a copy, so the pattern stays whole for the next line. compiled("O ") yields
    // "options = O , cl_uint", with the trailing blank that comes from the empty variable.
    auto compiled = [&](const char* options) {
        std::string text = compileText;
        return LogLine{false, text.replace(text.find('%'), 1, options)};
    };
    // Everything after the function's name, shared by the core and the KHR form, so the two lines
    // cannot drift apart.
    const std::string subGroupText =
        "(cl_kernel kernel = P, cl_device_id device = P, cl_kernel_sub_group_info param_name = "
        "0x2033, size_t input_value_size = 8, const void* input_value = P, size_t "
        "param_value_size = 8, void* param_value = P, size_t* param_value_size_ret = P) = "
        "CL_SUCCESS, *param_value = 0x10, *param_value_size_ret = 0x8";
    ExpectLines(
        {
            {false, "clCreateUserEvent(cl_context context = P, cl_int * errcode_ret = P) = P, "
                    "*errcode_ret = 0x0"},
            {false, "clCreateUserEvent(cl_context context = 0, cl_int * errcode_ret = P) = 0"},
            {false, "clSetEventCallback(cl_event evt = P, cl_int command_exec_callback_type = 3, "
                    "void (CL_CALLBACK *pfn_notify)(cl_event, cl_int, void *) = 64, void * "
                    "user_data = 0) = CL_INVALID_VALUE"},
            {false, "clSetUserEventStatus(cl_event evt = P, cl_int execution_status = 1) = "
                    "CL_INVALID_VALUE"},
            {false, "clSetUserEventStatus(cl_event evt = P, cl_int execution_status = -5) = "
                    "CL_SUCCESS"},
            {false, "clReleaseEvent(cl_event event = P) = CL_SUCCESS"},
            {false, "clRetainDevice(cl_device_id devId = P) = CL_SUCCESS"},
            {false, "clReleaseDevice(cl_device_id device = P) = CL_SUCCESS"},
            {false, "clCreateSubDevices(cl_device_id device = P, const "
                    "cl_device_partition_property* properties = [0x1086, 0x1, 0], cl_uint "
                    "num_entries = 0, cl_device_id* out_devices = 0, cl_uint* num_devices = P) = " +
                        partitioned},
            {false, "clCreateSubDevices(cl_device_id device = P, const "
                    "cl_device_partition_property* properties = [0x1087, 0x1, 0x1, 0], cl_uint "
                    "num_entries = 2, cl_device_id* out_devices = P, cl_uint* num_devices = 0) = " +
                        partitioned + (partitions ? ", out_devices: P, P" : "")},
            releasedSub,
            releasedSub,
            compiled(""),
            compiled("O"),
            compiled(" "),
            compiled("O "),
            compiled(" V"),
            compiled("O V"),
            {false, "clLinkProgram(cl_context context = P, cl_uint num_devices = 0, const "
                    "cl_device_id *device_list = 0, const char *options = NULL, cl_uint "
                    "num_input_programs = 0, const cl_program *input_programs = 0, void "
                    "(CL_CALLBACK *pfn_notify)(cl_program program, void *user_data) = 0, void "
                    "*user_data = 0, cl_int *errcode_ret = P) = 0"},
            {false, "clCloneKernel(const cl_kernel source_kernel = 0, cl_int* errcode_ret = P) = 0"},
            {false, "clCreateKernel(cl_program program = P, const char * kernel_name = vector_add, "
                    "cl_int * errcode_ret = P) = P, *errcode_ret = 0x0"},
            {false, "clCloneKernel(const cl_kernel source_kernel = P, cl_int* errcode_ret = P) = P, "
                    "*errcode_ret = 0x0"},
            {false, "clGetKernelArgInfo(cl_kernel kernel = P, cl_uint arg_indx = 9, "
                    "cl_kernel_arg_info param_name = 0x1198, size_t param_value_size = 16, void * "
                    "param_value = P, size_t * param_value_size_ret = P) = CL_INVALID_ARG_INDEX"},
            {false, "clGetExtensionFunctionAddressForPlatform(cl_platform_id platform = P, const "
                    "char* funcname = clGetKernelSubGroupInfoKHR) = P"},
            {false, "clGetKernelSubGroupInfo" + subGroupText},
            {false, "clGetKernelSubGroupInfoKHR" + subGroupText},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
            {false, "clReleaseKernel(cl_kernel kernel = P) = CL_SUCCESS"},
        },
        lines);
}

// Sets two kinds of allocation side by side: the SVM calls, and the USM calls, which are logged
// too but must not reach the tracing client.
TEST_F(EntryPointLogTest, SharedMemoryCallsPrintTheirTextsAndUsmIsNeverTraced)
{
    const auto lines = Logged([&] {
        Tally expect;
        TracingClient tracing(nullptr);
        // Refused without an error code to read: the null result prints as "= 0".
        expect(clSVMAlloc(context, 0, 0, 0) == nullptr, "size 0 allocates nothing");
        void* svm = clSVMAlloc(context, CL_MEM_READ_WRITE, 64, 0);
        expect(svm != nullptr, "allocation");
        // An ordinary array as the destination. The copy below is blocking, so it has ended before
        // the array goes out of scope.
        char host[64] = {};
        const char byte = 1;
        // A pattern of one byte, repeated 64 times to cover the whole allocation.
        expect(clEnqueueSVMMemFill(queue, svm, &byte, 1, 64, 0, nullptr, nullptr) == CL_SUCCESS,
               "fill");
        expect(clEnqueueSVMMemcpy(queue, CL_TRUE, host, svm, 64, 0, nullptr, nullptr) ==
                   CL_SUCCESS,
               "copy");
        // Returns nothing, so its line ends with the closing parenthesis. Both transfers must be
        // over before this; the blocking copy, queued after the fill, sees to that.
        clSVMFree(context, svm);
        // Taken after the last SVM call, so that what is counted from here on belongs to the four
        // USM calls alone.
        const int traced = tracing.Calls();
        cl_int error = 1;
        void* usm = clHostMemAllocZEMYX(context, nullptr, 64, 0, &error);
        expect(usm != nullptr && error == CL_SUCCESS, "host allocation");
        size_t size = 0;
        // Answers the 64 bytes requested above, printed as 0x40. The size of the answer was not
        // asked for and prints as nil.
        expect(clGetMemAllocInfoZEMYX(context, usm, CL_MEM_ALLOC_SIZE_ZEMYX, sizeof(size), &size,
                                      nullptr) == CL_SUCCESS,
               "query");
        // The same allocation with a query name that is not known: refused, and the line carries
        // no output values.
        expect(clGetMemAllocInfoZEMYX(context, usm, 0x1234, sizeof(size), &size, nullptr) ==
                   CL_INVALID_VALUE,
               "unknown query");
        expect(clMemFreeZEMYX(context, usm) == CL_SUCCESS, "free");
        // Compared after the free, so the allocation, both queries and the free are all covered.
        expect(tracing.Calls() == traced, "USM calls trace nothing");
        return expect.failures;
    });
    ExpectLines(
        {
            {false, "clSVMAlloc(cl_context context = P, cl_svm_mem_flags flags = 0x0000, size_t "
                    "size = 0, unsigned int alignment = 0) = 0"},
            {false, "clSVMAlloc(cl_context context = P, cl_svm_mem_flags flags = 0x0001, size_t "
                    "size = 64, unsigned int alignment = 0) = P"},
            {true, "clEnqueueSVMMemFill(cl_command_queue command_queue = P, void* svm_ptr = P, "
                   "const void* pattern = P, size_t pattern_size = 1, size_t size = 64, cl_uint "
                   "num_events_in_wait_list = 0, const cl_event* event_wait_list = 0, cl_event* "
                   "event = 0) = CL_SUCCESS, *event = NULL"},
            {true, "clEnqueueSVMMemcpy(cl_command_queue command_queue = P, cl_bool blocking_copy "
                   "= 1, void *dst_ptr = P, const void *src_ptr = P, size_t size = 64, cl_uint "
                   "num_events_in_wait_list = 0, const cl_event *event_wait_list = 0, cl_event "
                   "*event = 0) = CL_SUCCESS, *event = NULL"},
            {false, "clSVMFree(cl_context context = P, void* svm_pointer = P)"},
            {false, "clHostMemAllocZEMYX(cl_context context = P, const cl_mem_properties_zemyx* "
                    "properties = nullptr, size_t size = 64, unsigned int alignment = 0, cl_int* "
                    "errcode_ret = P) = P"},
            {false, "clGetMemAllocInfoZEMYX(cl_context context = P, void* ptr = P, "
                    "cl_mem_info_zemyx param_name = 0x419C, size_t param_value_size = 8, void* "
                    "param_value = P, size_t* param_value_size_ret = 0) = CL_SUCCESS, "
                    "*param_value = 0x40, *param_value_size_ret = nil"},
            {false, "clGetMemAllocInfoZEMYX(cl_context context = P, void* ptr = P, "
                    "cl_mem_info_zemyx param_name = 0x1234, size_t param_value_size = 8, void* "
                    "param_value = P, size_t* param_value_size_ret = 0) = CL_INVALID_VALUE"},
            {false, "clMemFreeZEMYX(cl_context context = P, ptr = P) = CL_SUCCESS"},
        },
        lines);
}

} // namespace
} // namespace EntryPointTests
