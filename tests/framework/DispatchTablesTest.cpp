/*
 * Checks what FillDispatchTables writes into the ICD table, the second table and the entry point
 * record. Each test builds its own Tables, whose constructor runs the fill, and then either scans
 * the slots as raw pointers or calls entries through their function types. The scans decide which
 * slots are null, and the calls decide what the filled slots answer.
 */
#include "DispatchTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace Zemyx::OpenCL::Framework;

namespace
{
struct Tables
{
    PaddedIcdDispatch padded;
    // Binds to the table inside padded, so typed calls and raw slot reads see the same memory.
    cl_icd_dispatch& icd = padded.table;
    void* crt[CRT_DISPATCH_TABLE_SIZE];
    ocl_entry_points entryPoints;

    Tables()
    {
        // Garbage first: the fill must clear what it does not set.
        std::memset(&padded, 0xA5, sizeof(padded));
        FillDispatchTables(padded, crt, entryPoints);
    }
    // Views the whole padded struct as an array of pointers, so an index may run past the ICD
    // table into the padding but must stay below sizeof(PaddedIcdDispatch) / sizeof(void*).
    void* Slot(size_t index) const { return reinterpret_cast<void* const*>(&padded)[index]; }
};

bool IsNullSlot(size_t index)
{
    // Both ends of each range are included: 15, 4 and 15 slots, 34 in total. Slot 80 must be null,
    // for example, and slot 81 filled.
    return (index >= 66 && index <= 80) || (index >= 89 && index <= 92) ||
           (index >= 108 && index <= 122);
}
} // namespace

TEST(DispatchTablesTest, FillsEverySlotButTheSharingAndExtRanges)
{
    Tables tables;
    for (size_t i = 0; i < ICD_DISPATCH_SLOTS; ++i)
    {
        if (IsNullSlot(i))
            EXPECT_EQ(nullptr, tables.Slot(i)) << i;
        else
            EXPECT_NE(nullptr, tables.Slot(i)) << i;
    }
    // A loader built against newer headers reads further slots (149 is
    // clGetKernelSuggestedLocalWorkSize): they are there, and null.
    for (size_t i = ICD_DISPATCH_SLOTS; i < sizeof(PaddedIcdDispatch) / sizeof(void*); ++i)
        EXPECT_EQ(nullptr, tables.Slot(i)) << i;
    EXPECT_GE(sizeof(PaddedIcdDispatch) / sizeof(void*), ICD_DISPATCH_SLOTS + 32);
    EXPECT_EQ(&tables.icd, tables.entryPoints.icdDispatch);
    EXPECT_EQ(tables.crt, tables.entryPoints.crtDispatch);
}

TEST(DispatchTablesTest, SecondTableHoldsOnlyKernelArgInfoAndThePipeExtension)
{
    Tables tables;
    for (size_t i = 0; i < CRT_DISPATCH_TABLE_SIZE; ++i)
    {
        if (i == 0 || i == 17)
            EXPECT_NE(nullptr, tables.crt[i]) << i;
        else
            EXPECT_EQ(nullptr, tables.crt[i]) << i;
    }
    // Slot 0 is the same function as the ICD table's clGetKernelArgInfo.
    EXPECT_EQ(reinterpret_cast<void*>(tables.icd.clGetKernelArgInfo), tables.crt[0]);
}

TEST(DispatchTablesTest, PlaceholdersAnswerInvalidOperationThroughResultOrErrcode)
{
    Tables tables;
    EXPECT_EQ(CL_INVALID_OPERATION, tables.icd.clGetPlatformIDs(0, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_OPERATION, tables.icd.clFinish(nullptr));

    // Starts from success so that the later check proves the placeholder wrote the code itself;
    // the variable is reset before each further call for the same reason.
    cl_int error = CL_SUCCESS;
    EXPECT_EQ(nullptr, tables.icd.clCreateContext(nullptr, 0, nullptr, nullptr, nullptr, &error));
    EXPECT_EQ(CL_INVALID_OPERATION, error);
    error = CL_SUCCESS;
    EXPECT_EQ(nullptr, tables.icd.clCreateBuffer(nullptr, 0, 16, nullptr, &error));
    EXPECT_EQ(CL_INVALID_OPERATION, error);
    // A null errcode_ret is allowed.
    EXPECT_EQ(nullptr, tables.icd.clCreateBuffer(nullptr, 0, 16, nullptr, nullptr));
    // Functions without an error code answer null or nothing.
    EXPECT_EQ(nullptr, tables.icd.clSVMAlloc(nullptr, 0, 64, 0));
    // Returns nothing, so the check is simply that the call comes back.
    tables.icd.clSVMFree(nullptr, nullptr);

    // The second table stores untyped pointers, so slot 17 needs its function type back before it
    // can be called.
    auto createPipe = reinterpret_cast<clCreatePipeZEMYX_fn>(tables.crt[17]);
    error = CL_SUCCESS;
    EXPECT_EQ(nullptr, createPipe(nullptr, 0, 4, 4, nullptr, nullptr, nullptr, &error));
    EXPECT_EQ(CL_INVALID_OPERATION, error);
}
