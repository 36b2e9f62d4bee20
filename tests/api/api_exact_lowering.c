/* Conversions and vector divisions that the compiler may turn into library
 * calls, through the ICD loader alone with the library's real back end, built
 * at the default level, with -cl-fast-relaxed-math and with -cl-opt-disable:
 * - conversions between 64-bit integers and floating point, scalar and 16
 *   wide, equal the host's C conversions bit for bit over in-range values;
 * - int8, int16, uint8 and uint16 division and remainder give OpenCL's
 *   results in every build, lanes that would trap included (x / 0 = x,
 *   x % 0 = 0, INT_MIN / -1 = INT_MIN, INT_MIN % -1 = 0), the quotient and
 *   the remainder of the same operands in one kernel as well.
 * - conversions of NaN, infinities and values out of the target's range
 *   (their results are undefined) do not trap, and the conversions of the
 *   same work-items that are in range stay exact.
 * The work runs in a forked child, so a trapping division or conversion
 * shows as the child's signal instead of killing the check. The processor tier comes from
 * CL_CONFIG_CPU_TARGET_ARCH (one process per tier). Exit status 0 when every
 * check holds. */

#define _DEFAULT_SOURCE

#include <CL/cl.h>

#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CBuild.h"
#include "HostTier.h"

static const char* kSource =
    "kernel void scalar(global const double* d, global const float* f, global const long* l,\n"
    "                   global const ulong* u, global ulong* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  global ulong* o = out + i * 9;\n"
    "  o[0] = (ulong)d[i];\n"
    "  o[1] = (ulong)f[i];\n"
    "  o[2] = (uint)d[i];\n"
    "  o[3] = as_ulong((double)l[i]);\n"
    "  o[4] = (ulong)(long)(d[i] - 9223372036854775808.0);\n"
    "  o[5] = (ulong)(long)(f[i] - 9223372036854775808.0f);\n"
    "  o[6] = as_uint((float)l[i]);\n"
    "  o[7] = as_ulong((double)u[i]);\n"
    "  o[8] = as_uint((float)u[i]);\n"
    "}\n"
    "kernel void wide(global const double16* d, global const float16* f,\n"
    "                 global const long16* l, global const ulong16* u, global ulong16* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  global ulong16* o = out + i * 9;\n"
    "  o[0] = __builtin_convertvector(d[i], ulong16);\n"
    "  o[1] = __builtin_convertvector(f[i], ulong16);\n"
    "  o[2] = convert_ulong16(__builtin_convertvector(d[i], uint16));\n"
    "  o[3] = as_ulong16(__builtin_convertvector(l[i], double16));\n"
    "  o[4] = as_ulong16(__builtin_convertvector(d[i] - 9223372036854775808.0, long16));\n"
    "  o[5] = as_ulong16(__builtin_convertvector(f[i] - 9223372036854775808.0f, long16));\n"
    "  o[6] = convert_ulong16(as_uint16(__builtin_convertvector(l[i], float16)));\n"
    "  o[7] = as_ulong16(__builtin_convertvector(u[i], double16));\n"
    "  o[8] = convert_ulong16(as_uint16(__builtin_convertvector(u[i], float16)));\n"
    "}\n"
    "#define DIVISIONS(T)                                                       \\\n"
    "  kernel void div_##T(global const T* a, global const T* b, global T* q,    \\\n"
    "                      global T* r) {                                       \\\n"
    "    size_t i = get_global_id(0);                                           \\\n"
    "    q[i] = a[i] / b[i];                                                    \\\n"
    "    r[i] = a[i] % b[i];                                                    \\\n"
    "  }\n"
    "DIVISIONS(int8)\n"
    "DIVISIONS(int16)\n"
    "DIVISIONS(uint8)\n"
    "DIVISIONS(uint16)\n"
    /* The quotient and the remainder of the same operands: LLVM may write
     * the remainder as x - (x / y) * y. */
    "#define PAIRS(T)                                                           \\\n"
    "  kernel void pair_##T(global const T* a, global const T* b, global T* q,   \\\n"
    "                       global T* r) {                                      \\\n"
    "    size_t i = get_global_id(0);                                           \\\n"
    "    T x = a[i], y = b[i];                                                  \\\n"
    "    q[i] = x / y;                                                          \\\n"
    "    r[i] = x % y;                                                          \\\n"
    "  }\n"
    "PAIRS(int8)\n"
    "PAIRS(int16)\n"
    "PAIRS(uint8)\n"
    "PAIRS(uint16)\n";

enum
{
    COUNT = 4096,     /* conversion inputs, a multiple of 16 */
    RESULTS = 9,      /* conversions per input */
    DIVISIONS = 8192, /* division lanes, a multiple of 16 */
};

static cl_device_id device = NULL;
static cl_context context = NULL;
static cl_command_queue queue = NULL;

static uint64_t state = 0x9e3779b97f4a7c15u;
static uint64_t Random(void)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

static uint64_t DoubleBits(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

static uint64_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

static cl_program Build(const char* options)
{
    return BuildFromSource(context, device, kSource, options);
}

/* Runs `name` over `items` work-items; its arguments are `inputs` buffers
 * copied from `in`, then `outputs` buffers read back into `out`. */
static void Run(cl_program program, const char* name, size_t items, size_t inputs,
                void* const* in, const size_t* inBytes, size_t outputs, void* const* out,
                const size_t* outBytes)
{
    cl_int error = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", name, error);
    cl_mem memory[8] = {NULL};
    for (size_t i = 0; i < inputs + outputs && kernel != NULL; ++i)
    {
        const int input = i < inputs;
        memory[i] = clCreateBuffer(context,
                                   input ? CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR : CL_MEM_WRITE_ONLY,
                                   input ? inBytes[i] : outBytes[i - inputs], input ? in[i] : NULL,
                                   &error);
        CHECK(memory[i] != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
        CHECK_CALL(clSetKernelArg(kernel, (cl_uint)i, sizeof(cl_mem), &memory[i]));
    }
    if (failures == 0)
    {
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &items, NULL, 0, NULL, NULL));
        for (size_t i = 0; i < outputs; ++i)
            CHECK_CALL(clEnqueueReadBuffer(queue, memory[inputs + i], CL_TRUE, 0, outBytes[i],
                                           out[i], 0, NULL, NULL));
    }
    for (size_t i = 0; i < inputs + outputs; ++i)
        if (memory[i] != NULL)
            clReleaseMemObject(memory[i]);
    if (kernel != NULL)
        clReleaseKernel(kernel);
}

static double d[COUNT];
static float f[COUNT];
static int64_t l[COUNT];
static uint64_t u[COUNT];
static uint64_t expected[COUNT][RESULTS];
static uint64_t got[COUNT * RESULTS];

static void MakeConversionInputs(void)
{
    /* 2^53 + 1 is not a double: its neighbour 2^53 + 2 stands in; the
     * integers keep it, where the conversion must round. */
    static const double specialD[] = {0, 0x1p31, 4294967295.0, 0x1p53 + 2, 0x1p63,
                                      18446744073709549568.0 /* 2^64 - 2048 */};
    static const float specialF[] = {0, 0x1p31f, 0x1p32f, 0x1p53f, 0x1p63f,
                                     0x1.fffffep+63f /* largest below 2^64 */};
    static const uint64_t specialU[] = {0,           1u << 31,  UINT32_MAX, (1ull << 53) + 1,
                                        1ull << 63, UINT64_MAX - 2047, UINT64_MAX};
    static const int64_t specialL[] = {0, INT64_C(1) << 31, UINT32_MAX, (INT64_C(1) << 53) + 1,
                                       INT64_MAX, INT64_MIN, -(INT64_C(1) << 53) - 1};
    for (size_t i = 0; i < COUNT; ++i)
    {
        d[i] = i < sizeof(specialD) / sizeof(*specialD) ? specialD[i]
                                                         : ldexp((double)(Random() >> 11), (int)(i % 12));
        f[i] = i < sizeof(specialF) / sizeof(*specialF) ? specialF[i]
                                                         : ldexpf((float)(Random() >> 40), (int)(i % 41));
        l[i] = i < sizeof(specialL) / sizeof(*specialL) ? specialL[i]
                                                         : (int64_t)Random() >> (i % 60);
        u[i] = i < sizeof(specialU) / sizeof(*specialU) ? specialU[i] : Random() >> (i % 60);
        expected[i][0] = (uint64_t)d[i];
        expected[i][1] = (uint64_t)f[i];
        expected[i][2] = d[i] < 4294967296.0 ? (uint32_t)d[i] : 0; /* in range only */
        expected[i][3] = DoubleBits((double)l[i]);
        expected[i][4] = (uint64_t)(int64_t)(d[i] - 0x1p63);
        expected[i][5] = (uint64_t)(int64_t)(f[i] - 0x1p63f);
        expected[i][6] = FloatBits((float)l[i]);
        expected[i][7] = DoubleBits((double)u[i]);
        expected[i][8] = FloatBits((float)u[i]);
    }
}

/* Conversion `k` of input `i`: the scalar kernel writes 9 results per item,
 * the wide one 9 vectors of 16 per 16 items. */
static uint64_t Converted(int wide, size_t i, size_t k)
{
    return wide ? got[(i / 16) * RESULTS * 16 + k * 16 + i % 16] : got[i * RESULTS + k];
}

static void CheckConversions(cl_program program, const char* build)
{
    void* const in[4] = {d, f, l, u};
    const size_t inBytes[4] = {sizeof(d), sizeof(f), sizeof(l), sizeof(u)};
    void* const out[1] = {got};
    const size_t outBytes[1] = {sizeof(got)};
    for (int wide = 0; wide <= 1; ++wide)
    {
        memset(got, 0, sizeof(got));
        Run(program, wide ? "wide" : "scalar", wide ? COUNT / 16 : COUNT, 4, in, inBytes, 1, out,
            outBytes);
        int wrong = 0;
        for (size_t i = 0; i < COUNT && wrong < 10; ++i)
            for (size_t k = 0; k < RESULTS; ++k)
            {
                if (k == 2 && d[i] >= 4294967296.0)
                    continue;
                const uint64_t value = Converted(wide, i, k);
                if (value != expected[i][k] && wrong++ < 10)
                    CHECK(0, "%s, %s conversion %zu of input %zu (d %a, f %a, l %lld, u %llu): %#llx, "
                          "expected %#llx",
                          build, wide ? "16-wide" : "scalar", k, i, d[i], (double)f[i],
                          (long long)l[i], (unsigned long long)u[i], (unsigned long long)value,
                          (unsigned long long)expected[i][k]);
            }
    }
}

/* Floating-point inputs no integer type holds: every work-item of both
 * kernels converts one (results undefined, but no trap); its integer
 * inputs still convert exactly. */
static void CheckSpecialConversions(cl_program program, const char* build)
{
    static const double specialD[] = {NAN, -NAN, INFINITY, -INFINITY, 1e300, -1e300,
                                      0x1p64, -1.0, -0x1p63 - 4096.0, 0x1p32};
    static const float specialF[] = {NAN, -NAN, INFINITY, -INFINITY, 1e30f, -1e30f,
                                     0x1p64f, -1.0f, -0x1p64f, 0x1p32f};
    enum { SPECIALS = sizeof(specialD) / sizeof(*specialD) };
    static double keptD[COUNT];
    static float keptF[COUNT];
    memcpy(keptD, d, sizeof(d));
    memcpy(keptF, f, sizeof(f));
    for (size_t i = 0; i < COUNT; ++i)
    {
        d[i] = specialD[i % SPECIALS];
        f[i] = specialF[(i / SPECIALS + i) % SPECIALS];
    }
    void* const in[4] = {d, f, l, u};
    const size_t inBytes[4] = {sizeof(d), sizeof(f), sizeof(l), sizeof(u)};
    void* const out[1] = {got};
    const size_t outBytes[1] = {sizeof(got)};
    static const size_t integerInputs[] = {3, 6, 7, 8};
    for (int wide = 0; wide <= 1 && failures == 0; ++wide)
    {
        memset(got, 0, sizeof(got));
        Run(program, wide ? "wide" : "scalar", wide ? COUNT / 16 : COUNT, 4, in, inBytes, 1, out,
            outBytes);
        int wrong = 0;
        for (size_t i = 0; i < COUNT && wrong < 10; ++i)
            for (size_t n = 0; n < sizeof(integerInputs) / sizeof(*integerInputs); ++n)
            {
                const size_t k = integerInputs[n];
                const uint64_t value = Converted(wide, i, k);
                if (value != expected[i][k] && wrong++ < 10)
                    CHECK(0, "%s, %s conversion %zu of input %zu beside d %a, f %a: %#llx, "
                          "expected %#llx",
                          build, wide ? "16-wide" : "scalar", k, i, d[i], (double)f[i],
                          (unsigned long long)value, (unsigned long long)expected[i][k]);
            }
    }
    memcpy(d, keptD, sizeof(d));
    memcpy(f, keptF, sizeof(f));
}

/* OpenCL's quotient and remainder of one lane, where the instruction would
 * trap too. */
static void Divide32(int is_signed, uint32_t a, uint32_t b, uint32_t* q, uint32_t* r)
{
    if (b == 0 || (is_signed && a == 0x80000000u && b == UINT32_MAX))
    {
        *q = a;
        *r = 0;
    }
    else if (is_signed)
    {
        *q = (uint32_t)((int32_t)a / (int32_t)b);
        *r = (uint32_t)((int32_t)a % (int32_t)b);
    }
    else
    {
        *q = a / b;
        *r = a % b;
    }
}

static uint32_t dividend[DIVISIONS], divisor[DIVISIONS], quotient[DIVISIONS],
    remainder_[DIVISIONS];

static void MakeDivisionInputs(void)
{
    for (size_t i = 0; i < DIVISIONS; ++i)
    {
        dividend[i] = (uint32_t)Random();
        switch (i % 7)
        {
        case 0:
            divisor[i] = 0;
            break;
        case 1:
            dividend[i] = 0x80000000u;
            divisor[i] = UINT32_MAX;
            break;
        case 2:
            divisor[i] = (uint32_t)(Random() % 17) + 1;
            break;
        case 3: /* quotients next to an integer: x = q y - 1, q y, q y + 1 */
            divisor[i] = (uint32_t)(Random() >> (33 + Random() % 31));
            divisor[i] += divisor[i] == 0;
            dividend[i] = divisor[i] * (uint32_t)(UINT32_MAX / divisor[i] >> (Random() % 3)) +
                          (uint32_t)(Random() % 3) - 1u;
            break;
        case 4: /* extreme dividends by small divisors of either sign */
            dividend[i] = (uint32_t[]){0x80000000u, 0x7fffffffu, UINT32_MAX, 0x80000001u}[i % 4];
            divisor[i] = (uint32_t)(Random() % 5) - 2u;
            break;
        default:
            divisor[i] = (uint32_t)(Random() >> (Random() % 32));
        }
    }
}

/* Quotients and remainders of every division kernel against OpenCL's. */
static void CheckDivisions(cl_program program, const char* build)
{
    static const char* const kernels[] = {"div_int8",  "div_int16",  "div_uint8",  "div_uint16",
                                          "pair_int8", "pair_int16", "pair_uint8", "pair_uint16"};
    static const size_t lanes[] = {8, 16, 8, 16, 8, 16, 8, 16};
    void* const in[2] = {dividend, divisor};
    const size_t inBytes[2] = {sizeof(dividend), sizeof(divisor)};
    void* const out[2] = {quotient, remainder_};
    const size_t outBytes[2] = {sizeof(quotient), sizeof(remainder_)};
    for (size_t k = 0; k < 8 && failures == 0; ++k)
    {
        const int is_signed = k % 4 < 2;
        memset(quotient, 0, sizeof(quotient));
        memset(remainder_, 0, sizeof(remainder_));
        Run(program, kernels[k], DIVISIONS / lanes[k], 2, in, inBytes, 2, out, outBytes);
        int wrong = 0;
        for (size_t i = 0; i < DIVISIONS && wrong < 10; ++i)
        {
            uint32_t q, r;
            Divide32(is_signed, dividend[i], divisor[i], &q, &r);
            if (quotient[i] != q || remainder_[i] != r)
            {
                ++wrong;
                CHECK(0, "%s, %s lane %zu: %#x / %#x gave (%#x, %#x), expected (%#x, %#x)", build,
                      kernels[k], i, dividend[i], divisor[i], quotient[i], remainder_[i], q, r);
            }
        }
    }
}

static int RunChecks(void)
{
    cl_platform_id platform = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no platform or CPU device through the loader\n");
        return 1;
    }
    cl_int error = CL_SUCCESS;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    queue = context != NULL ? clCreateCommandQueueWithProperties(context, device, NULL, &error)
                            : NULL;
    CHECK(queue != NULL && error == CL_SUCCESS, "queue: %d", error);
    MakeConversionInputs();
    MakeDivisionInputs();
    /* The default level calls the library for 8- and 16-lane divisions and
     * 64-bit conversions where the tier says so (also under relaxed math,
     * which must not loosen them); -cl-opt-disable keeps guarded
     * instructions. All must give the host's results. */
    static const char* const builds[] = {"", "-cl-fast-relaxed-math", "-cl-opt-disable"};
    for (size_t b = 0; b < sizeof(builds) / sizeof(*builds) && failures == 0; ++b)
    {
        const char* name = *builds[b] ? builds[b] : "default level";
        cl_program program = Build(builds[b]);
        if (program == NULL)
            break;
        CheckConversions(program, name);
        CheckSpecialConversions(program, name);
        CheckDivisions(program, name);
        clReleaseProgram(program);
    }
    if (queue != NULL)
        clReleaseCommandQueue(queue);
    if (context != NULL)
        clReleaseContext(context);
    return failures == 0 ? 0 : 1;
}

int main(void)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    fflush(NULL);
    const pid_t child = fork();
    if (child < 0)
    {
        perror("fork");
        return 1;
    }
    if (child == 0)
        _exit(RunChecks());
    int status = 0;
    if (waitpid(child, &status, 0) != child)
    {
        perror("waitpid");
        return 1;
    }
    if (WIFSIGNALED(status))
    {
        fprintf(stderr, "FAILED: the child died of signal %d (%s)\n", WTERMSIG(status),
                WTERMSIG(status) == SIGFPE ? "SIGFPE: a division trapped" : strsignal(WTERMSIG(status)));
        return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    printf("exact conversions and divisions: PASSED\n");
    return 0;
}
