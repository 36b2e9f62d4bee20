/* User events, event callbacks and sub-devices through the ICD loader alone,
 * with the library's real back end: a user event gates a kernel and a marker
 * (completed: both run; failed: the output stays untouched and the kernel's
 * event fails), callbacks see each status once, and a context over a
 * sub-device runs a vector add. Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "CChecks.h"

/* Builds a small vector-add workload on a given device and uses it as a probe: whether the output
   buffer holds sums or its initial fill tells if the kernel ran. GatedRun holds that kernel behind
   a user event, registers callbacks, then opens the gate with success or failure and compares
   statuses, callback records and output. SubDevices checks device reference counts and
   partitioning, then reuses the same workload on a partition. Both pair Open with Close even when
   Open fails, and main turns the shared failure counter into the exit status. */
static const char* kVadd =
    "kernel void vadd(global const int* a, global const int* b, global int* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  c[i] = a[i] + b[i];\n"
    "}\n";

enum
{
    COUNT = 1000,
    /* Cannot be mistaken for a result: the sums are 4 * i + 1, so they start at 1 and are
       positive. */
    UNTOUCHED = -7
};

/* A vector add over one device: program, kernel, queue and three buffers. */
struct VectorAdd
{
    cl_context context;
    cl_command_queue queue;
    cl_program program;
    cl_kernel kernel;
    cl_mem buffers[3];
};

/* Returns 1 when the workload is ready to enqueue and 0 when a needed object could not be made.
   After a 0 the struct may be partly filled, so the caller still has to pass it to Close. */
static int Open(struct VectorAdd* run, cl_device_id device)
{
    /* Close tells created handles from missing ones by NULL, so the fields must be cleared before
       the first early return. */
    memset(run, 0, sizeof(*run));
    /* No OpenCL error code is positive, so a later CL_SUCCESS shows that the call really wrote the
       variable. */
    cl_int error = 1;
    run->context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(run->context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    if (run->context == NULL)
        return 0;
    /* With NULL properties the queue is in-order; Result and the marker in GatedRun depend on
       that. */
    run->queue = clCreateCommandQueueWithProperties(run->context, device, NULL, &error);
    CHECK(run->queue != NULL, "clCreateCommandQueueWithProperties: %d", error);
    run->program = clCreateProgramWithSource(run->context, 1, &kVadd, NULL, &error);
    CHECK(run->program != NULL, "clCreateProgramWithSource: %d", error);
    if (run->queue == NULL || run->program == NULL)
        return 0;
    CHECK_CALL(clBuildProgram(run->program, 1, &device, "", NULL, NULL));
    run->kernel = clCreateKernel(run->program, "vadd", &error);
    CHECK(run->kernel != NULL, "clCreateKernel: %d", error);
    if (run->kernel == NULL)
        return 0;
    int a[COUNT], b[COUNT], c[COUNT];
    for (int i = 0; i < COUNT; ++i)
    {
        a[i] = i;
        /* For i = 5 the inputs are 5 and 16, and the expected sum is 21. */
        b[i] = 3 * i + 1;
        c[i] = UNTOUCHED;
    }
    int* initial[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        /* CL_MEM_COPY_HOST_PTR copies the data while the buffer is created, so the local arrays
           may go out of scope when Open returns. */
        run->buffers[i] = clCreateBuffer(run->context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                         sizeof(a), initial[i], &error);
        CHECK(run->buffers[i] != NULL, "clCreateBuffer: %d", error);
        if (run->buffers[i] == NULL)
            return 0;
        /* The buffer index doubles as the argument index, so the order a, b, c must match the
           kernel's parameters. */
        CHECK_CALL(clSetKernelArg(run->kernel, (cl_uint)i, sizeof(cl_mem), &run->buffers[i]));
    }
    return 1;
}

/* Accepts a partly opened workload, since handles that are still NULL are skipped. It leaves the
   fields as they are, so it must not run twice on the same struct. */
static void Close(struct VectorAdd* run)
{
    for (int i = 0; i < 3; ++i)
        if (run->buffers[i] != NULL)
            CHECK_CALL(clReleaseMemObject(run->buffers[i]));
    if (run->kernel != NULL)
        CHECK_CALL(clReleaseKernel(run->kernel));
    if (run->program != NULL)
        CHECK_CALL(clReleaseProgram(run->program));
    if (run->queue != NULL)
        CHECK_CALL(clReleaseCommandQueue(run->queue));
    if (run->context != NULL)
        CHECK_CALL(clReleaseContext(run->context));
}

/* 1 when c = a + b everywhere, 0 when c is untouched everywhere, -1 else. */
static int Result(struct VectorAdd* run)
{
    int c[COUNT];
    /* The blocking read on an in-order queue also waits for the kernel enqueued before it, so a
       caller needs no clFinish first. */
    CHECK_CALL(clEnqueueReadBuffer(run->queue, run->buffers[2], CL_TRUE, 0, sizeof(c), c, 0, NULL,
                                   NULL));
    int sums = 0, untouched = 0;
    for (int i = 0; i < COUNT; ++i)
    {
        sums += c[i] == i + 3 * i + 1;
        untouched += c[i] == UNTOUCHED;
    }
    /* A mix of sums and untouched elements gives -1, which matches neither expected outcome, so a
       partly executed kernel fails both kinds of check. */
    return sums == COUNT ? 1 : untouched == COUNT ? 0 : -1;
}

/* Gives the current execution status: CL_COMPLETE is 0, the stages before it are positive, and a
   negative value means the command failed. */
static cl_int Status(cl_event event)
{
    cl_int status = 1;
    CHECK_CALL(clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                              NULL));
    return status;
}

/* What the callbacks registered for one status saw: calls and the last
   status received. */
struct Seen
{
    int calls;
    cl_int status;
};

static void CL_CALLBACK Note(cl_event event, cl_int status, void* data)
{
    (void)event;
    struct Seen* seen = data;
    /* The status is stored before the release increment of calls. A reader that sees the new count
       through an acquire load therefore sees this status as well. */
    __atomic_store_n(&seen->status, status, __ATOMIC_RELAXED);
    __atomic_add_fetch(&seen->calls, 1, __ATOMIC_RELEASE);
}

/* Callbacks may run on a worker just after a waiter wakes: waits up to ten
   seconds for each of `count` registrations to be called. */
static void AwaitCalls(struct Seen* seen, int count)
{
    /* 100000 polls with a pause of 100 microseconds make the ten seconds. Running out of time is
       not reported here; the callers' checks on calls catch it. */
    for (int spin = 0; spin < 100000; ++spin)
    {
        int called = 0;
        for (int i = 0; i < count; ++i)
            called += __atomic_load_n(&seen[i].calls, __ATOMIC_ACQUIRE) > 0;
        if (called == count)
            return;
        struct timespec pause = {0, 100000};
        nanosleep(&pause, NULL);
    }
}

/* setTo is the status given to the gate: CL_COMPLETE lets the kernel run, a negative value makes
   it fail. A user event's status can be set just once, so each outcome needs its own run with a
   fresh gate. */
static void GatedRun(cl_device_id device, cl_int setTo)
{
    struct VectorAdd run;
    if (!Open(&run, device))
    {
        Close(&run);
        return;
    }
    cl_int error = 1;
    cl_event gate = clCreateUserEvent(run.context, &error);
    CHECK(gate != NULL && error == CL_SUCCESS, "clCreateUserEvent: %d", error);
    const size_t global = COUNT;
    cl_event launched = NULL, marker = NULL;
    CHECK_CALL(clEnqueueNDRangeKernel(run.queue, run.kernel, 1, NULL, &global, NULL, 1, &gate,
                                      &launched));
    /* An empty wait list makes the marker wait for the commands enqueued earlier, so it depends on
       the gate indirectly, through the kernel. */
    CHECK_CALL(clEnqueueMarkerWithWaitList(run.queue, 0, NULL, &marker));
    /* Indexed by the status each registration asks for. */
    struct Seen seen[3];
    memset(seen, 0, sizeof(seen));
    /* CL_COMPLETE, CL_RUNNING and CL_SUBMITTED are 0, 1 and 2, so the status can index seen.
       Registering while the gate is still closed lets the running and complete callbacks observe
       the real transitions. */
    for (cl_int type = CL_COMPLETE; type <= CL_SUBMITTED; ++type)
        CHECK_CALL(clSetEventCallback(launched, type, Note, &seen[type]));
    /* Submits the queued commands to the device; without it nothing here would force them out
       before the gate opens. */
    CHECK_CALL(clFlush(run.queue));
    CHECK(Status(marker) > CL_COMPLETE, "the marker finished before its gate: %d", Status(marker));
    CHECK_CALL(clSetUserEventStatus(gate, setTo));
    CHECK(clSetUserEventStatus(gate, CL_COMPLETE) == CL_INVALID_OPERATION,
          "a second status was accepted");
    /* The result is kept instead of going through CHECK_CALL, because an error is the expected
       answer when setTo is negative. */
    const cl_int waited = clWaitForEvents(1, &launched);
    /* The wait above covers the kernel alone; this one also brings the marker to its end before
       its status is read. */
    CHECK_CALL(clFinish(run.queue));
    AwaitCalls(seen, 3);
    if (setTo == CL_COMPLETE)
    {
        CHECK(waited == CL_SUCCESS, "wait: %d", waited);
        CHECK(Result(&run) == 1, "the gated kernel did not add");
        CHECK(Status(launched) == CL_COMPLETE && Status(marker) == CL_COMPLETE,
              "statuses %d %d", Status(launched), Status(marker));
        for (int i = 0; i < 3; ++i)
            CHECK(seen[i].calls == 1 && seen[i].status == i, "callback for %d: %d calls, status %d",
                  i, seen[i].calls, seen[i].status);
    }
    else
    {
        CHECK(waited == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, "wait: %d", waited);
        CHECK(Result(&run) == 0, "the failed kernel wrote its output");
        CHECK(Status(launched) < 0, "kernel status %d", Status(launched));
        /* Each callback runs once; the completion's reports the failure, a
           stage the command never reached reports it too. */
        const cl_int failed = Status(launched);
        /* Slot 0 must hold the failure code. Slots 1 and 2 may hold either that code or their own
           stage, for example 2 when the kernel was submitted before the gate failed. */
        for (int i = 0; i < 3; ++i)
            CHECK(seen[i].calls == 1 && (seen[i].status == failed || (i > 0 && seen[i].status == i)),
                  "callback for %d: %d calls, status %d", i, seen[i].calls, seen[i].status);
        /* Tightens the loop above for CL_RUNNING: the kernel did not start, so its running
           callback has to carry the failure too. */
        CHECK(seen[CL_COMPLETE].status == failed && seen[CL_RUNNING].status == failed,
              "a failed kernel reported running or complete");
    }
    /* A callback on a finished event runs before the call returns. */
    struct Seen late = {0, 1};
    CHECK_CALL(clSetEventCallback(launched, CL_COMPLETE, Note, &late));
    CHECK(late.calls == 1 && late.status == Status(launched), "late callback: %d calls, status %d",
          late.calls, late.status);

    /* The gate already has its status, yet CL_INVALID_VALUE is expected and not
       CL_INVALID_OPERATION: the value is judged before the repeated setting. */
    CHECK(clSetUserEventStatus(gate, 1) == CL_INVALID_VALUE, "positive status accepted");
    CHECK(clSetEventCallback(gate, 3, Note, &late) == CL_INVALID_VALUE, "type 3");
    CHECK(clSetEventCallback(gate, CL_COMPLETE, NULL, &late) == CL_INVALID_VALUE, "no callback");
    error = 1;
    CHECK(clCreateUserEvent(NULL, &error) == NULL && error == CL_INVALID_CONTEXT,
          "user event without context: %d", error);
    CHECK_CALL(clReleaseEvent(gate));
    CHECK_CALL(clReleaseEvent(launched));
    CHECK_CALL(clReleaseEvent(marker));
    Close(&run);
}

static cl_uint ReferenceCount(cl_device_id device)
{
    cl_uint count = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_REFERENCE_COUNT, sizeof(count), &count, NULL));
    return count;
}

static void SubDevices(cl_device_id root)
{
    /* Retain and release have no effect on a root device, so even one release more than retains
       must leave its count unchanged. */
    const cl_uint before = ReferenceCount(root);
    CHECK_CALL(clRetainDevice(root));
    CHECK_CALL(clReleaseDevice(root));
    CHECK_CALL(clReleaseDevice(root));
    CHECK(ReferenceCount(root) == before, "root reference count %u, was %u", ReferenceCount(root),
          before);

    cl_uint units = 0;
    CHECK_CALL(clGetDeviceInfo(root, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, NULL));
    /* Asks for one compute unit per sub-device, hence as many sub-devices as units; the 0 ends the
       property list. */
    const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 1, 0};
    cl_uint count = 0;
    if (units < 2)
    {
        /* A sub-device must be smaller than its parent. */
        CHECK(clCreateSubDevices(root, equally, 0, NULL, &count) == CL_DEVICE_PARTITION_FAILED,
              "equal partition of a one-unit device");
        printf("one compute unit: the sub-device rows need two\n");
        return;
    }
    /* With no output array this call reports just the number of sub-devices; the second call
       creates them. */
    CHECK_CALL(clCreateSubDevices(root, equally, 0, NULL, &count));
    CHECK(count == units, "%u sub-devices for %u compute units", count, units);
    if (count == 0)
        return;
    cl_device_id* subs = calloc(count, sizeof(cl_device_id));
    cl_uint made = 0;
    CHECK_CALL(clCreateSubDevices(root, equally, count, subs, &made));
    CHECK(made == count, "%u made of %u", made, count);
    for (cl_uint i = 0; i < made; ++i)
    {
        cl_device_id parent = NULL;
        cl_uint subUnits = 0;
        CHECK_CALL(clGetDeviceInfo(subs[i], CL_DEVICE_PARENT_DEVICE, sizeof(parent), &parent,
                                   NULL));
        CHECK_CALL(clGetDeviceInfo(subs[i], CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(subUnits),
                                   &subUnits, NULL));
        CHECK(parent == root && subUnits == 1, "sub-device %u: parent %p, %u units", i,
              (void*)parent, subUnits);
    }
    /* A context on the last sub-device runs a vector add. */
    struct VectorAdd run;
    if (Open(&run, subs[made - 1]))
    {
        const size_t global = COUNT;
        CHECK_CALL(clEnqueueNDRangeKernel(run.queue, run.kernel, 1, NULL, &global, NULL, 0, NULL,
                                          NULL));
        CHECK(Result(&run) == 1, "vector add on a sub-device");
    }
    Close(&run);
    /* A retained sub-device needs two releases; the last one destroys it
       (the loader reads the handle, so a released handle is not used again). */
    CHECK_CALL(clRetainDevice(subs[0]));
    /* One reference comes from creation and one from the retain. */
    CHECK(ReferenceCount(subs[0]) == 2, "retained sub-device: %u references",
          ReferenceCount(subs[0]));
    /* This takes subs[0] from 2 references to 1 and drops the last reference the test holds on the
       others, so just subs[0] may be queried afterwards. */
    for (cl_uint i = 0; i < made; ++i)
        CHECK_CALL(clReleaseDevice(subs[i]));
    CHECK(ReferenceCount(subs[0]) == 1, "sub-device after one release: %u references",
          ReferenceCount(subs[0]));
    CHECK_CALL(clReleaseDevice(subs[0]));
    free(subs);
}

int main(void)
{
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    cl_device_id device = NULL;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    GatedRun(device, CL_COMPLETE);
    /* A negative status marks the gate as failed, which selects the failure branch of GatedRun. */
    GatedRun(device, -5);
    SubDevices(device);
    /* A failed check does not stop the run, so the total is judged once, at the end. */
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("user events and sub-devices through the loader: passed\n");
    return 0;
}
