// Precompiled header of the compiler and back-end test executables: the
// compiler's LLVM headers, the IR parser and pass builder the fixtures use,
// and GoogleTest. Every test source still includes what it uses.
#include "../../compiler/CompilerPCH.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
