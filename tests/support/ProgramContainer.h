#pragma once

// Program containers for tests: a header of the given type and, unless the
// IR is empty, one ".ocl.ir" section, laid out (and checksummed) by the
// container writer.

#include "elf/CElfWriter.h"

#include <gtest/gtest.h>

#include <string>

inline std::string ProgramContainer(CLElfLib::E_EH_TYPE type, const std::string& ir)
{
    CLElfLib::CElfWriter* writer = CLElfLib::CElfWriter::Create(type, CLElfLib::EM_NONE, 0);
    if (!ir.empty())
    {
        CLElfLib::SSectionNode node;
        node.Type = CLElfLib::SH_TYPE_OPENCL_LLVM_BINARY;
        node.Name = ".ocl.ir";
        std::string data = ir;
        node.pData = data.data();
        node.DataSize = static_cast<uint32_t>(data.size());
        EXPECT_EQ(0, writer->AddSection(&node));
    }
    char* buffer = nullptr;
    unsigned size = 0;
    EXPECT_EQ(0, writer->ResolveBinary(buffer, size));
    std::string image(size, '\0');
    buffer = image.data();
    EXPECT_EQ(0, writer->ResolveBinary(buffer, size));
    CLElfLib::CElfWriter::Delete(writer);
    return image;
}
