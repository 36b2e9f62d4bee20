/* Command buffers, out-of-order and immediate queues through the ICD loader
 * alone: the command-buffer functions come from
 * clGetExtensionFunctionAddressForPlatform with the platform header's
 * function types; a recorded fill and copy give the right data on each
 * replay. Exit status 0 when every check holds. */

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <stdio.h>
#include <string.h>

#include "CChecks.h"

// For each of three queue kinds, main records a fill of one buffer and a copy of half of it into a
// second, then replays that recording twice and reads the second buffer back. The copy is tied to
// the fill by a sync point, and each replay is tied to the host's write by an event, so the
// expected words hold whether or not the queue keeps order. Setup failures that would leave a null
// handle end the run at once, while other failed checks are counted in `failures` and decide the
// exit status at the end.
enum
{
    WORDS = 1024
};

// Declares a local pointer named after the function and looks it up by the same spelling. It needs
// `platform` in scope and a caller that returns int, because a missing address returns 1 before
// anything can call through the null pointer.
#define FUNCTION(name)                                                                             \
    name##ZEMYX_fn name = (name##ZEMYX_fn)clGetExtensionFunctionAddressForPlatform(platform,      \
                                                                                   #name);         \
    CHECK(name != NULL, "no address for %s", #name);                                              \
    if (name == NULL)                                                                              \
        return 1;

int main(void)
{
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    cl_device_id device = NULL;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = CL_INVALID_VALUE;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "clCreateContext: %d", error);
    if (context == NULL)
        return 1;

    FUNCTION(clCreateCommandBufferKHR)
    FUNCTION(clCommandFillBufferKHR)
    FUNCTION(clCommandCopyBufferKHR)
    FUNCTION(clFinalizeCommandBufferKHR)
    FUNCTION(clEnqueueCommandBufferKHR)
    FUNCTION(clGetCommandBufferInfoKHR)
    FUNCTION(clReleaseCommandBufferKHR)

    static cl_uint words[WORDS];
    // Each row is a zero-terminated property list. Its middle entry is also the value the queue
    // must answer when asked for its properties below.
    const cl_queue_properties kinds[][3] = {
        {CL_QUEUE_PROPERTIES, 0, 0},
        {CL_QUEUE_PROPERTIES, CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0},
        {CL_QUEUE_PROPERTIES, (cl_queue_properties)1 << 31, 0},
    };
    for (int kind = 0; kind < 3; ++kind)
    {
        cl_command_queue queue =
            clCreateCommandQueueWithProperties(context, device, kinds[kind], &error);
        CHECK(queue != NULL, "queue kind %d: %d", kind, error);
        if (queue == NULL)
            return 1;
        cl_command_queue_properties bits = 0;
        CHECK_CALL(clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, sizeof(bits), &bits, NULL));
        CHECK(bits == kinds[kind][1], "queue kind %d answers bits %llx", kind,
              (unsigned long long)bits);
        cl_mem a = clCreateBuffer(context, CL_MEM_READ_WRITE, sizeof(words), NULL, &error);
        cl_mem b = clCreateBuffer(context, CL_MEM_READ_WRITE, sizeof(words), NULL, &error);
        CHECK(a != NULL && b != NULL, "clCreateBuffer: %d", error);

        cl_command_buffer_khr buffer = clCreateCommandBufferKHR(1, &queue, NULL, &error);
        CHECK(buffer != NULL && error == CL_SUCCESS, "clCreateCommandBufferKHR: %d", error);
        if (buffer == NULL)
            return 1;
        // The pattern differs per queue kind, 0x01020304, 0x01020305 and 0x01020306, so data from
        // another kind's pass cannot match.
        const cl_uint pattern = 0x01020304u + (cl_uint)kind;
        cl_sync_point_khr filled = 0;
        CHECK_CALL(clCommandFillBufferKHR(buffer, NULL, NULL, a, &pattern, sizeof(pattern), 0,
                                          sizeof(words), 0, NULL, &filled, NULL));
        // Starting from 0, this also fails if the fill never stored a sync point.
        CHECK((filled & 0x80000000u) != 0, "sync point %x", filled);
        // Waiting on `filled` keeps the copy from reading `a` before the fill is done. It moves
        // 2048 of the 4096 bytes, which are words 0 to 511.
        CHECK_CALL(clCommandCopyBufferKHR(buffer, NULL, NULL, a, b, 0, 0, sizeof(words) / 2, 1,
                                          &filled, NULL, NULL));
        // Recording ends here; a command buffer has to be finalized before it can be enqueued.
        CHECK_CALL(clFinalizeCommandBufferKHR(buffer));
        cl_context owner = NULL;
        CHECK_CALL(clGetCommandBufferInfoKHR(buffer, CL_COMMAND_BUFFER_CONTEXT_KHR, sizeof(owner),
                                             &owner, NULL));
        CHECK(owner == context, "the buffer answers another context");

        for (int round = 0; round < 2; ++round)
        {
            // The read at the end of a round leaves results in `words`, so the filler must be set
            // again. Without it the second round could pass on the first round's data.
            memset(words, 0xEE, sizeof(words));
            // A blocking write may return once its data is staged, before the
            // device wrote it: on the out-of-order queue only the replay's
            // wait list puts the replay after it.
            cl_event written = NULL;
            CHECK_CALL(clEnqueueWriteBuffer(queue, b, CL_TRUE, 0, sizeof(words), words, 0, NULL,
                                            &written));
            cl_event replay = NULL;
            CHECK_CALL(clEnqueueCommandBufferKHR(0, NULL, buffer, 1, &written, &replay));
            CHECK_CALL(clReleaseEvent(written));
            // The read further down has no wait list, so this wait is what puts it after the
            // replay on an out-of-order queue.
            CHECK_CALL(clWaitForEvents(1, &replay));
            cl_command_type type = 0;
            CHECK_CALL(clGetEventInfo(replay, CL_EVENT_COMMAND_TYPE, sizeof(type), &type, NULL));
            CHECK(type == CL_COMMAND_COMMAND_BUFFER_KHR, "replay event type %x", type);
            CHECK_CALL(clReleaseEvent(replay));
            CHECK_CALL(clEnqueueReadBuffer(queue, b, CL_TRUE, 0, sizeof(words), words, 0, NULL,
                                           NULL));
            for (int i = 0; i < WORDS; ++i)
            {
                // Word 511 is the last one copied and holds the pattern; word 512 must still hold
                // the filler, which shows the copy stopped at its size.
                const cl_uint expected = i < WORDS / 2 ? pattern : 0xEEEEEEEEu;
                if (words[i] != expected)
                {
                    CHECK(0, "kind %d round %d word %d: %x", kind, round, i, words[i]);
                    // One report per round is enough, as a failed replay would otherwise print up
                    // to 1024 lines.
                    break;
                }
            }
        }
        CHECK_CALL(clReleaseCommandBufferKHR(buffer));
        CHECK_CALL(clFinish(queue));
        CHECK_CALL(clReleaseMemObject(a));
        CHECK_CALL(clReleaseMemObject(b));
        CHECK_CALL(clReleaseCommandQueue(queue));
    }
    CHECK_CALL(clReleaseContext(context));
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("command buffers through the loader: passed\n");
    return 0;
}
