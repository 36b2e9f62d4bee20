/* An application through the ICD loader alone: a context, a queue made from a
 * property list, a write and read-back of a buffer, a marker that waits for the
 * write, clFinish and the releases. Every handle it gets must carry the
 * platform's dispatch table, which is how the loader reaches the library for
 * each later call. Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <stdio.h>
#include <string.h>

#include "CChecks.h"

/* The first word of every handle is the dispatch table the loader calls
   through. */
static const void* Dispatch(const void* handle)
{
    /* A null handle gives a null table, so a failed creation shows up as a mismatch with the
       platform's table instead of a crash. */
    return handle != NULL ? *(const void* const*)handle : NULL;
}

enum
{
    COUNT = 4096
};

int main(void)
{
    cl_platform_id platform = NULL;
    cl_uint platforms = 0;
    CHECK_CALL(clGetPlatformIDs(1, &platform, &platforms));
    if (platform == NULL)
        return 1;
    /* The platform's table is the reference that the device, context, queue, buffer and event
       handles are compared with below. */
    const void* table = Dispatch(platform);
    CHECK(table != NULL, "platform without a dispatch table");

    cl_device_id device = NULL;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    CHECK(Dispatch(device) == table, "device handle of another table");

    /* Starting from an error code means success is seen only if the call really stores it. */
    cl_int error = CL_INVALID_VALUE;
    const cl_context_properties contextProperties[] = {CL_CONTEXT_PLATFORM,
                                                       (cl_context_properties)platform, 0};
    cl_context context = clCreateContext(contextProperties, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    if (context == NULL)
        return 1;
    CHECK(Dispatch(context) == table, "context handle of another table");

    /* One key, its value and the terminating zero: three entries, which the queue has to give back
       unchanged. */
    const cl_queue_properties queueProperties[] = {CL_QUEUE_PROPERTIES,
                                                   CL_QUEUE_PROFILING_ENABLE, 0};
    cl_command_queue queue =
        clCreateCommandQueueWithProperties(context, device, queueProperties, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "clCreateCommandQueueWithProperties: %d", error);
    if (queue == NULL)
        return 1;
    CHECK(Dispatch(queue) == table, "queue handle of another table");
    /* Sized for the whole list including its terminator. If the query fails, recordedSize stays 0
       and the comparison below fails too. */
    cl_queue_properties recorded[3] = {0, 0, 0};
    size_t recordedSize = 0;
    CHECK_CALL(clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES_ARRAY, sizeof(recorded), recorded,
                                     &recordedSize));
    CHECK(recordedSize == sizeof(queueProperties) &&
              memcmp(recorded, queueProperties, sizeof(recorded)) == 0,
          "the queue does not answer its property list");

    /* The write below does not block, so source must stay alive and unchanged until that write has
       completed. */
    static cl_int source[COUNT];
    static cl_int readBack[COUNT];
    for (int i = 0; i < COUNT; ++i)
        source[i] = i * 7 - 3;
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, sizeof(source), NULL, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    if (buffer == NULL)
        return 1;
    CHECK(Dispatch(buffer) == table, "memory-object handle of another table");

    cl_event written = NULL;
    /* Non-blocking, so completion is known only through the event, which the marker then waits
       for. */
    CHECK_CALL(clEnqueueWriteBuffer(queue, buffer, CL_FALSE, 0, sizeof(source), source, 0, NULL,
                                    &written));
    CHECK(Dispatch(written) == table, "event handle of another table");
    cl_event marker = NULL;
    CHECK_CALL(clEnqueueMarkerWithWaitList(queue, 1, &written, &marker));
    CHECK(Dispatch(marker) == table, "marker event of another table");
    /* Only the marker is waited on. It cannot complete before the write in its wait list, which is
       why the write's own status must also be complete afterwards. */
    CHECK_CALL(clWaitForEvents(1, &marker));
    /* Starts at a state other than complete, so a query that stores nothing cannot satisfy the
       check. */
    cl_int status = CL_QUEUED;
    CHECK_CALL(clGetEventInfo(marker, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                              NULL));
    CHECK(status == CL_COMPLETE, "marker status %d after the wait", status);
    CHECK_CALL(clGetEventInfo(written, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                              NULL));
    CHECK(status == CL_COMPLETE, "write status %d after the marker", status);

    /* Blocking, so readBack is filled when the call returns and can be compared at once. */
    CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(readBack), readBack, 0, NULL,
                                   NULL));
    CHECK(memcmp(source, readBack, sizeof(source)) == 0, "the read-back differs");
    /* The blocking read has already drained the work queued before it; these two calls check that
       flush and finish reach the library and succeed on an idle queue. */
    CHECK_CALL(clFlush(queue));
    CHECK_CALL(clFinish(queue));

    /* Releases are checked like other calls, since each also goes through the handle's table. The
       objects made from the context go first and the context last. */
    CHECK_CALL(clReleaseEvent(marker));
    CHECK_CALL(clReleaseEvent(written));
    CHECK_CALL(clReleaseMemObject(buffer));
    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseContext(context));

    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("loader round trip: passed\n");
    return 0;
}
