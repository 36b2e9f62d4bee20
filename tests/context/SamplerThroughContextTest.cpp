/*
 * Creates samplers through a context's module, either from a property list or from three separate
 * modes, and compares error codes, info answers and packed values with fixed expectations. Two
 * helpers read a sampler back: one returns its modes and packed value, the other its stored
 * property list. Each test builds its own context, and samplers that were created are released
 * again, so a count of zero in the sampler maps is a meaningful check. Later tests follow the
 * packed value into a kernel argument, create after removal has begun, and race retains against
 * releases.
 */
#include "ProgramContextSupport.h"

#include "ClErrorCodes.h"

#include <optional>
#include <thread>

using namespace ProgramContextTests;

namespace
{

// Serves a table row twice: as input to clCreateSampler, where packed is not read, and as the
// expectation, where all four fields are compared with what Answers returns.
struct SamplerAnswers
{
    cl_uint normalized;
    cl_uint addressing;
    cl_uint filter;
    // The expected values add up from three parts: bit 0 is set when normalized is not 0, the
    // addressing mode's distance from CL_ADDRESS_NONE is shifted left by one, and the filter adds
    // 0x10 for nearest or 0x20 for linear. Normalized, clamp and nearest give 1 + (2 << 1) + 0x10
    // = 0x15.
    cl_uint packed;
};

/// Every info answer of a sampler and its packed value.
SamplerAnswers Answers(ContextModule& module, cl_sampler sampler)
{
    // Zeroed first, so a query that fails leaves 0 in its field instead of garbage. The checks are
    // EXPECT because a fatal ASSERT needs a function that returns void.
    SamplerAnswers answers{};
    EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, CL_SAMPLER_NORMALIZED_COORDS,
                                                sizeof(cl_uint), &answers.normalized, nullptr));
    EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, CL_SAMPLER_ADDRESSING_MODE,
                                                sizeof(cl_uint), &answers.addressing, nullptr));
    EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, CL_SAMPLER_FILTER_MODE, sizeof(cl_uint),
                                                &answers.filter, nullptr));
    // The packed value comes from the sampler object itself. The lookup result is dereferenced
    // directly, so callers must pass a live handle.
    answers.packed = module.GetSampler(sampler)->GetValue();
    return answers;
}

// Asks for the byte size first, then reads that many bytes: a list of seven 8-byte entries answers
// 56 and fills a vector of 7. With no stored list the size is 0, and the second call must still
// succeed on an empty vector.
std::vector<cl_sampler_properties> StoredProperties(ContextModule& module, cl_sampler sampler)
{
    size_t size = 1;
    EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, CL_SAMPLER_PROPERTIES, 0, nullptr, &size));
    std::vector<cl_sampler_properties> stored(size / sizeof(cl_sampler_properties));
    EXPECT_EQ(CL_SUCCESS,
              module.GetSamplerInfo(sampler, CL_SAMPLER_PROPERTIES, size, stored.data(), nullptr));
    return stored;
}

TEST(SamplerThroughContextTest, CreationChecksModesAndPacksThem)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    constexpr cl_sampler_properties kNorm = CL_SAMPLER_NORMALIZED_COORDS;
    constexpr cl_sampler_properties kAddress = CL_SAMPLER_ADDRESSING_MODE;
    constexpr cl_sampler_properties kFilter = CL_SAMPLER_FILTER_MODE;

    struct Case
    {
        const char* name;
        /// Set: clCreateSamplerWithProperties with this list (empty: null);
        /// unset: clCreateSampler with the three modes.
        std::optional<std::vector<cl_sampler_properties>> properties;
        SamplerAnswers modes; // normalized, addressing, filter of clCreateSampler
        cl_int expected;
        // Compared field by field when the row expects success. Refused rows leave it zeroed, and
        // the loop moves on before reading it.
        SamplerAnswers answers;
    };
    // The rows with high bits catch a 64-bit entry being cut to 32 bits before it is checked:
    // (1ull << 32) | CL_ADDRESS_CLAMP would turn into plain CL_ADDRESS_CLAMP and pass. The two
    // calls also differ on normalized 2: a list refuses it, while clCreateSampler reports it back
    // as 2 and packs it like 1.
    const Case cases[] = {
        {"null list: the defaults",
         std::vector<cl_sampler_properties>{},
         {},
         CL_SUCCESS,
         {1, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, 0x15}},
        {"only the terminator",
         std::vector<cl_sampler_properties>{0},
         {},
         CL_SUCCESS,
         {1, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, 0x15}},
        {"every key once",
         std::vector<cl_sampler_properties>{kNorm, 0, kAddress, CL_ADDRESS_REPEAT, kFilter,
                                            CL_FILTER_LINEAR, 0},
         {},
         CL_SUCCESS,
         {0, CL_ADDRESS_REPEAT, CL_FILTER_LINEAR, 0x26}},
        {"address none, edge of the range",
         std::vector<cl_sampler_properties>{kAddress, CL_ADDRESS_NONE, 0},
         {},
         CL_SUCCESS,
         {1, CL_ADDRESS_NONE, CL_FILTER_NEAREST, 0x11}},
        {"filter twice with equal values",
         std::vector<cl_sampler_properties>{kFilter, CL_FILTER_NEAREST, kFilter, CL_FILTER_NEAREST,
                                            0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"normalized 2 in a list",
         std::vector<cl_sampler_properties>{kNorm, 2, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"unknown key", std::vector<cl_sampler_properties>{0x4242, 0, 0}, {}, CL_INVALID_VALUE, {}},
        {"address below the range",
         std::vector<cl_sampler_properties>{kAddress, CL_ADDRESS_NONE - 1, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"address above the range",
         std::vector<cl_sampler_properties>{kAddress, CL_ADDRESS_MIRRORED_REPEAT + 1, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"address with high bits",
         std::vector<cl_sampler_properties>{kAddress, (1ull << 32) | CL_ADDRESS_CLAMP, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"key with high bits over a known key",
         std::vector<cl_sampler_properties>{(1ull << 32) | kFilter, CL_FILTER_LINEAR, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"normalized with high bits",
         std::vector<cl_sampler_properties>{kNorm, (1ull << 32) | CL_TRUE, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"filter of all ones",
         std::vector<cl_sampler_properties>{kFilter, ~cl_sampler_properties{0}, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"a key again after all three",
         std::vector<cl_sampler_properties>{kNorm, CL_TRUE, kAddress, CL_ADDRESS_CLAMP, kFilter,
                                            CL_FILTER_NEAREST, kNorm, CL_TRUE, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"filter between the two",
         std::vector<cl_sampler_properties>{kFilter, CL_FILTER_NEAREST + 2, 0},
         {},
         CL_INVALID_VALUE,
         {}},
        {"clCreateSampler keeps normalized 2",
         std::nullopt,
         {2, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, 0},
         CL_SUCCESS,
         {2, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, 0x15}},
        {"mirrored repeat, linear, unnormalized",
         std::nullopt,
         {CL_FALSE, CL_ADDRESS_MIRRORED_REPEAT, CL_FILTER_LINEAR, 0},
         CL_SUCCESS,
         {0, CL_ADDRESS_MIRRORED_REPEAT, CL_FILTER_LINEAR, 0x28}},
        {"clamp to edge",
         std::nullopt,
         {CL_TRUE, CL_ADDRESS_CLAMP_TO_EDGE, CL_FILTER_NEAREST, 0},
         CL_SUCCESS,
         {1, CL_ADDRESS_CLAMP_TO_EDGE, CL_FILTER_NEAREST, 0x13}},
        {"clCreateSampler address out of range",
         std::nullopt,
         {CL_TRUE, CL_ADDRESS_MIRRORED_REPEAT + 1, CL_FILTER_NEAREST, 0},
         CL_INVALID_VALUE,
         {}},
        {"clCreateSampler filter out of range",
         std::nullopt,
         {CL_TRUE, CL_ADDRESS_CLAMP, CL_FILTER_LINEAR + 1, 0},
         CL_INVALID_VALUE,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // CL_SUCCESS is 0, so a start value of 1 shows whether the call wrote the code at all.
        cl_int error = 1;
        cl_sampler sampler = nullptr;
        // An empty vector is turned into a null pointer explicitly, since data() of an empty
        // vector need not be null. A vector holding just 0 is passed as a real list.
        if (c.properties)
            sampler = module.CreateSamplerWithProperties(
                context.handle, c.properties->empty() ? nullptr : c.properties->data(), &error);
        else
            sampler = module.CreateSampler(context.handle, c.modes.normalized, c.modes.addressing,
                                           c.modes.filter, &error);
        EXPECT_EQ(c.expected, error);
        // A refusal must give no handle and leave no entry in the module's map for this context or
        // in the context's own map. Zero is the right count because samplers of earlier rows have
        // been released by then.
        if (c.expected != CL_SUCCESS)
        {
            EXPECT_EQ(nullptr, sampler);
            EXPECT_EQ(0u, CountOf(module.GetSamplersMap(), context.handle));
            EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
            continue;
        }
        // This ends the whole test rather than the row, because the queries below need a live
        // sampler.
        ASSERT_NE(nullptr, sampler);
        const SamplerAnswers answers = Answers(module, sampler);
        EXPECT_EQ(c.answers.normalized, answers.normalized);
        EXPECT_EQ(c.answers.addressing, answers.addressing);
        EXPECT_EQ(c.answers.filter, answers.filter);
        EXPECT_EQ(c.answers.packed, answers.packed);
        // The stored list must equal the caller's entries, terminator included: {0} reads back as
        // one entry, while a null list and clCreateSampler both read back as an empty list.
        const std::vector<cl_sampler_properties> expectedList =
            c.properties ? *c.properties : std::vector<cl_sampler_properties>{};
        EXPECT_EQ(expectedList, StoredProperties(module, sampler));
        // Drops the creation's reference, so that a refused row after this one finds the maps
        // empty.
        EXPECT_EQ(CL_SUCCESS, module.ReleaseSampler(sampler));
    }
    // Neither the accepted nor the refused creations may have left a notification behind.
    EXPECT_TRUE(context.notifications.Take().empty());
}

TEST(SamplerThroughContextTest, NullErrorPointerIsNeverWritten)
{
    NotifyingContext context;
    // The repeated filter key is the reason for the refusal, even though both values agree.
    const cl_sampler_properties repeated[] = {CL_SAMPLER_FILTER_MODE, CL_FILTER_NEAREST,
                                              CL_SAMPLER_FILTER_MODE, CL_FILTER_NEAREST, 0};
    EXPECT_EQ(nullptr,
              context.module.CreateSamplerWithProperties(context.handle, repeated, nullptr));
    EXPECT_EQ(nullptr, context.module.CreateSampler(nullptr, CL_TRUE, CL_ADDRESS_CLAMP,
                                                    CL_FILTER_NEAREST, nullptr));
    // The success path also has a code to report, so it is tried without an error pointer too.
    cl_sampler sampler = context.module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_CLAMP,
                                                      CL_FILTER_NEAREST, nullptr);
    ASSERT_NE(nullptr, sampler);
    EXPECT_EQ(CL_SUCCESS, context.module.ReleaseSampler(sampler));
}

TEST(SamplerThroughContextTest, HandlesThatAreNoLiveSamplerAreRefused)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_int error = 1;
    cl_sampler sampler =
        module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, &error);
    ASSERT_NE(nullptr, sampler);
    // Raises the count from 1 to 2, which is why two releases follow below.
    EXPECT_EQ(CL_SUCCESS, module.RetainSampler(sampler));
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, CL_SAMPLER_REFERENCE_COUNT, sizeof(count),
                                                &count, nullptr));
    EXPECT_EQ(2u, count);
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS,
              module.GetSamplerInfo(sampler, CL_SAMPLER_CONTEXT, sizeof(owner), &owner, nullptr));
    EXPECT_EQ(context.handle, owner);
    // The first release takes the count from 2 to 1, the second to 0, and that one removes the
    // sampler from the context's map.
    EXPECT_EQ(CL_SUCCESS, module.ReleaseSampler(sampler));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseSampler(sampler));
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());

    int local = 0;
    // Covers a stale handle, null, the address of unrelated memory and a live handle of another
    // kind. The last one names a real object, yet it must not pass as a sampler.
    const cl_sampler invalid[] = {
        sampler, // released to 0
        nullptr,
        reinterpret_cast<cl_sampler>(&local),
        reinterpret_cast<cl_sampler>(context.handle),
    };
    for (cl_sampler handle : invalid)
    {
        EXPECT_EQ(CL_INVALID_SAMPLER, module.ReleaseSampler(handle));
        EXPECT_EQ(CL_INVALID_SAMPLER, module.RetainSampler(handle));
        EXPECT_EQ(CL_INVALID_SAMPLER, module.GetSamplerInfo(handle, CL_SAMPLER_REFERENCE_COUNT,
                                                            sizeof(count), &count, nullptr));
    }
    // The modes are valid here, so the refusal has to come from the context handle.
    EXPECT_EQ(nullptr, module.CreateSampler(reinterpret_cast<cl_context>(&local), CL_TRUE,
                                            CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
}

TEST(SamplerThroughContextTest, InfoQueriesCheckTheValueSize)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_int error = 1;
    cl_sampler sampler =
        module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, &error);
    ASSERT_NE(nullptr, sampler);

    struct Case
    {
        cl_sampler_info param;
        size_t size;
    };
    // The 8 for the context is the size of a handle on a 64-bit build. The property list has size
    // 0 because clCreateSampler stores none.
    const Case cases[] = {{CL_SAMPLER_REFERENCE_COUNT, 4},   {CL_SAMPLER_CONTEXT, 8},
                          {CL_SAMPLER_NORMALIZED_COORDS, 4}, {CL_SAMPLER_ADDRESSING_MODE, 4},
                          {CL_SAMPLER_FILTER_MODE, 4},       {CL_SAMPLER_PROPERTIES, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.param);
        // 99 is not an expected size in the table, so a call that forgets to write it is noticed.
        size_t size = 99;
        EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, c.param, 0, nullptr, &size));
        EXPECT_EQ(c.size, size);
        // With a size of 0, c.size - 1 would wrap to the largest size_t, and no buffer is too
        // short for an empty answer.
        if (c.size == 0)
            continue;
        uint64_t value = 0;
        size = 99;
        // One byte too few is refused as a whole: both the value and the returned size must keep
        // what they held before the call.
        EXPECT_EQ(CL_INVALID_VALUE,
                  module.GetSamplerInfo(sampler, c.param, c.size - 1, &value, &size));
        EXPECT_EQ(99u, size);
        EXPECT_EQ(0u, value);
    }
    uint64_t value = 0;
    // Eight bytes are enough for the answers in the table, so this refusal has to come from the
    // unknown name and not from the size.
    EXPECT_EQ(CL_INVALID_VALUE,
              module.GetSamplerInfo(sampler, CL_SAMPLER_FILTER_MODE + 0x10, 8, &value, nullptr));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseSampler(sampler));
}

TEST(SamplerThroughContextTest, KernelArgumentKeepsThePackedValueAfterRelease)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    // The kernel has one sampler argument of 4 bytes, so it keeps a 32-bit value although the
    // caller passes a whole handle.
    cl_program program = BuiltProgram(
        module, context.handle, KernelsScript({{"k", Layout({{llvm::KARG_SAMPLER_INT, 4}})}}));
    cl_int error = 1;
    cl_kernel kernel = module.CreateKernel(program, "k", &error);
    ASSERT_EQ(CL_SUCCESS, error);

    cl_sampler sampler = module.CreateSampler(context.handle, CL_FALSE, CL_ADDRESS_MIRRORED_REPEAT,
                                              CL_FILTER_LINEAR, &error);
    ASSERT_NE(nullptr, sampler);
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArg(kernel, 0, sizeof(sampler), &sampler));
    // Drops the last reference. Setting the argument again with the dead handle is refused, and
    // the slot checked below must still hold the earlier value.
    ASSERT_EQ(CL_SUCCESS, module.ReleaseSampler(sampler));
    EXPECT_EQ(CL_INVALID_SAMPLER, module.SetKernelArg(kernel, 0, sizeof(sampler), &sampler));

    // Cloned after the sampler is gone, so the clone has to take the value from the kernel.
    cl_kernel clone = module.CloneKernel(kernel, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    for (cl_kernel handle : {kernel, clone})
    {
        uint32_t slot = 0;
        // The sole argument sits at the start of the buffer, and memcpy reads it without assuming
        // the buffer's type or alignment.
        std::memcpy(&slot, module.GetKernel(handle)->GetArgumentBuffer(), sizeof(slot));
        // Linear gives 0x20, mirrored repeat gives 4 << 1 = 8, and unnormalized leaves bit 0
        // clear.
        EXPECT_EQ(0x28u, slot);
    }
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(clone));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseProgram(program));
}

TEST(SamplerThroughContextTest, CreationAfterTeardownBeganLeavesNothing)
{
    // Declared before the context, so it is destroyed after it: locals go in reverse order.
    RecordingModule recording;
    NotifyingContext context(recording.module);
    // From here on the module creates no samplers. The context was made beforehand, so the
    // failures below come from the removal and not from a bad context.
    recording.module.RemoveAllSamplers(false);
    cl_int error = 1;
    EXPECT_EQ(nullptr, recording.module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_CLAMP,
                                                      CL_FILTER_NEAREST, &error));
    EXPECT_EQ(CL_ERR_FAILURE, error);
    // The first test shows that a null list is acceptable, so the arguments are not what is
    // refused here.
    EXPECT_EQ(nullptr,
              recording.module.CreateSamplerWithProperties(context.handle, nullptr, &error));
    EXPECT_EQ(CL_ERR_FAILURE, error);
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
}

TEST(SamplerThroughContextTest, ConcurrentRetainReleaseAndQueries)
{
    NotifyingContext context;
    ContextModule& module = context.module;
    cl_int error = 1;
    cl_sampler sampler =
        module.CreateSampler(context.handle, CL_TRUE, CL_ADDRESS_REPEAT, CL_FILTER_LINEAR, &error);
    ASSERT_NE(nullptr, sampler);
    // Four threads make 500 balanced retain and release pairs each, 2000 in all. The creation's
    // reference is held throughout, so the count cannot reach 0 while they run.
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    EXPECT_EQ(CL_SUCCESS, module.RetainSampler(sampler));
                    cl_uint filter = 0;
                    EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, CL_SAMPLER_FILTER_MODE,
                                                                sizeof(filter), &filter, nullptr));
                    EXPECT_EQ(cl_uint{CL_FILTER_LINEAR}, filter);
                    EXPECT_EQ(CL_SUCCESS, module.ReleaseSampler(sampler));
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when the balanced pairs must have left just the creation's reference.
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, module.GetSamplerInfo(sampler, CL_SAMPLER_REFERENCE_COUNT, sizeof(count),
                                                &count, nullptr));
    EXPECT_EQ(1u, count);

    // The last references race: exactly one release removes the sampler.
    EXPECT_EQ(CL_SUCCESS, module.RetainSampler(sampler));
    // The threads write separate elements, which are read after both joins. The start value 1
    // cannot be mistaken for CL_SUCCESS.
    cl_int results[2] = {1, 1};
    std::thread first([&] { results[0] = module.ReleaseSampler(sampler); });
    std::thread second([&] { results[1] = module.ReleaseSampler(sampler); });
    first.join();
    second.join();
    EXPECT_EQ(CL_SUCCESS, results[0]);
    EXPECT_EQ(CL_SUCCESS, results[1]);
    // Two references allowed two successful releases, whichever thread came first; a third finds
    // no sampler.
    EXPECT_EQ(CL_INVALID_SAMPLER, module.ReleaseSampler(sampler));
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
}

} // namespace
