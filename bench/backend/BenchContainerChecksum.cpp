// The checksum of a cached executable is checked on every load: this measures
// it against the load it guards, for a program of about 1 MB of bitcode
// (reading the container and parsing its IR). The checksum should stay below
// 2 % of the load.
#include "elf/CElfReader.h"
#include "elf/CacheBinaryReader.h"
#include "elf/CacheBinaryWriter.h"

#include <benchmark/benchmark.h>
#include <llvm/ADT/Twine.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <string>
#include <vector>

using namespace CLElfLib;
using namespace Zemyx::OpenCL::ELFUtils;

namespace {

/// A module of many small functions whose bitcode is about `bytes` long.
std::string BitcodeOfAbout(size_t bytes)
{
  llvm::LLVMContext context;
  llvm::Module module("bench", context);
  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  auto* type = llvm::FunctionType::get(i32, {i32, i32}, false);
  std::string bitcode;
  // The size is read only after a whole batch of 500 functions, so the result is at least `bytes`
  // long and can overshoot by up to one batch. Each pass rewrites the growing module from its
  // first function, not just the new batch.
  for (unsigned batch = 0; bitcode.size() < bytes; ++batch) {
    for (unsigned i = 0; i < 500; ++i) {
      // The batch number keeps the names unique in the module: function 2 of batch 1 is f1_2.
      auto* function = llvm::Function::Create(type, llvm::Function::ExternalLinkage,
                                              "f" + llvm::Twine(batch) + "_" + llvm::Twine(i), module);
      llvm::IRBuilder<> builder(llvm::BasicBlock::Create(context, "entry", function));
      llvm::Value* value = function->getArg(0);
      // Both k and i feed the constants, so neighbouring bodies differ: function 0 adds 0 to 7,
      // function 499 adds 499 to 506.
      for (unsigned k = 0; k < 8; ++k)
        value = builder.CreateAdd(builder.CreateMul(value, function->getArg(1)), builder.getInt32(k + i));
      builder.CreateRet(value);
    }
    // The stream appends to the string, so without the clear the earlier, smaller module would
    // stay in front of the new one.
    bitcode.clear();
    llvm::raw_string_ostream stream(bitcode);
    llvm::WriteBitcodeToFile(module, stream);
  }
  return bitcode;
}

// Built on the first call and kept for the process. Both benchmarks fetch it before their timed
// loop, so they measure the same bytes and neither counts the building.
const std::vector<char>& CachedExecutable()
{
  static const std::vector<char> image = [] {
    const std::string ir = BitcodeOfAbout(1 << 20);
    CacheBinaryWriter writer(EM_X86_64, 3);
    writer.AddSection(".ocl.ir", ir.data(), ir.size());
    const uint32_t version = 22;
    writer.AddSection(".ocl.ver", reinterpret_cast<const char*>(&version), sizeof(version));
    // The size is asked for after both sections are added, since the buffer must hold the complete
    // image that GetBinary writes.
    std::vector<char> bytes(writer.GetBinarySize());
    writer.GetBinary(bytes.data());
    return bytes;
  }();
  return image;
}

void BM_ContainerChecksum1MB(benchmark::State& state)
{
  const std::vector<char>& image = CachedExecutable();
  for (auto _ : state)
    benchmark::DoNotOptimize(CElfReader::CheckChecksum(image.data(), image.size()));
  state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_ContainerChecksum1MB)->Unit(benchmark::kMicrosecond);

void BM_CachedBinaryLoad1MB(benchmark::State& state)
{
  const std::vector<char>& image = CachedExecutable();
  for (auto _ : state) {
    CacheBinaryReader reader(image.data(), image.size());
    // A fresh context for each load keeps types and constants of an earlier parse from being
    // reused. It is declared before the module, which must be destroyed first; both destructions
    // fall inside the timed loop.
    llvm::LLVMContext context;
    llvm::StringRef ir(static_cast<const char*>(reader.GetSectionData(".ocl.ir")), reader.GetSectionSize(".ocl.ir"));
    auto module = llvm::parseBitcodeFile(llvm::MemoryBufferRef(ir, "cached"), context);
    if (!module)
      llvm::consumeError(module.takeError());
    benchmark::DoNotOptimize(module);
  }
  state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_CachedBinaryLoad1MB)->Unit(benchmark::kMicrosecond);

} // namespace
