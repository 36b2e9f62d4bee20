// Builds the library-kernel files the back end loads beside the library:
// "vexakernlib.rtl" (the kernels' module after the kernel pipeline, read for
// its kernel list and metadata) and "vexakernlib<sfx>.o" (the same module
// compiled for each processor tier). The source goes the way of every
// application program: the OpenCL C front end, the program linker, then, once
// per tier, the back end's program build (the default kernel pipeline over
// the tier's built-in library) and code generation for the tier's processor.
// The vectoriser is off, so every tier's module carries the same kernels and
// metadata; the builder checks that before it writes anything.
//
//   kernlib-builder <source.cl> <output directory>
//
// The six files are written under temporary names and then renamed, so the
// directory never holds files of two builds.

#include "ClangFECompiler.h"
#include "FECompilerAPI.h"
#include "IOCLFEBinaryResult.h"
#include "OCLFEBinaryResult.h"
#include "cl_dev_backend_api.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/BuiltinTier.h"
#include "compiler/CPUCompiler.h"
#include "compiler/ProgramBuildResult.h"
#include "config/ICompilerConfig.h"
#include "elf/CElfWriter.h"
#include "exceptions/Exceptions.h"
#include "metadata/KernelMetadataAPI.h"

#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/CallingConv.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

/// One processor per file suffix: the lowest tier the back end maps to it.
struct Tier {
  const char* processor;
  const char* suffix;
};
constexpr Tier kTiers[] = {
    {"tarvo1", "a1"}, {"tarvo2", "a2"}, {"tarvo3", "a3"}, {"tarvo4", "a4"}, {"tarvo8", "a5"},
};

/// The calling convention of the image callbacks, the one of the image
/// built-ins' calls through the record's tables.
constexpr llvm::CallingConv::ID kCallbackCallingConv = llvm::CallingConv::PreserveMost;

/// A compiler for one tier, built-ins loaded, vectoriser off.
struct TierConfig : ICompilerConfig {
  explicit TierConfig(std::string processor) : processor(std::move(processor)) {}
  std::string processor;
  std::string noPrefix;

  std::string GetCpuArch() const override { return processor; }
  std::string GetCpuFeatures() const override { return ""; }
  size_t GetDeviceMaxWGSize() const override { return 8192; }
  int GetTransposeSize() const override { return 1; }
  int GetRTLoopUnrollFactor() const override { return 1; }
  bool GetUseTesko() const override { return false; }
  bool GetSerializeWorkGroups() const override { return false; }
  bool GetLoadBuiltins() const override { return true; }
  bool GetDumpHeuristicIRFlag() const override { return false; }
  const std::string& GetDumpFilenamePrefix() const override { return noPrefix; }
  bool GetStreamingAlways() const override { return false; }
  int GetExpensiveMemOpts() const override { return 0; }
  int GetPassManagerType() const override { return 0; }
  int GetSubGroupConstructionMode() const override { return 0; }
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "kernlib-builder: " << message << "\n";
  std::exit(1);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    Fail("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Bitcode out of a front-end result; fails with its log when there is none.
std::string TakeIR(int code, ClangFE::IOCLFEBinaryResult* result, const char* step) {
  std::string ir;
  std::string log;
  if (result) {
    if (result->GetIR() && result->GetIRSize())
      ir.assign(result->GetIR(), result->GetIRSize());
    if (result->GetErrorLog())
      log = result->GetErrorLog();
    result->Release();
  }
  if (code != 0 || ir.empty())
    Fail(std::string(step) + " failed (" + std::to_string(code) + "):\n" + log);
  return ir;
}

/// The compiled object as the program linker receives it: a compiled-object
/// container with one IR section.
std::vector<char> CompiledObjectContainer(const std::string& bitcode) {
  CLElfLib::CElfWriter* writer =
      CLElfLib::CElfWriter::Create(CLElfLib::EH_TYPE_OPENCL_OBJECTS, CLElfLib::EM_NONE, 0);
  if (!writer)
    Fail("cannot create a program container");
  CLElfLib::SSectionNode node;
  node.Name = ".ocl.ir";
  node.Type = CLElfLib::SH_TYPE_OPENCL_LLVM_BINARY;
  node.Flags = 0;
  node.pData = const_cast<char*>(bitcode.data());
  node.DataSize = static_cast<uint32_t>(bitcode.size());
  std::vector<char> image;
  char* buffer = nullptr;
  unsigned size = 0;
  if (writer->AddSection(&node) == 0 && writer->ResolveBinary(buffer, size) == 0 && size != 0) {
    image.resize(size);
    buffer = image.data();
    if (writer->ResolveBinary(buffer, size) != 0)
      image.clear();
  }
  CLElfLib::CElfWriter::Delete(writer);
  if (image.empty())
    Fail("cannot write a program container");
  return image;
}

/// Front end and linker: the linked executable bitcode of the source.
std::string CompileAndLink(const std::string& source) {
  static const FECompilerAPI::CLANG_DEV_INFO info{
      "cl_khr_fp64 cl_khr_global_int32_base_atomics cl_khr_local_int32_base_atomics "
      "cl_khr_byte_addressable_store",
      "__opencl_c_fp64 __opencl_c_int64", false, false, true, false};
  // OpenCL C 3.0: the kernels take work-groups of any size, the last one
  // smaller, so a copy of a prime number of bytes still runs in large groups.
  FECompilerAPI::IOCLFECompiler* frontEnd = nullptr;
  if (ClangFE::CreateFrontEndInstance(&info, sizeof(info), &frontEnd) != 0 || !frontEnd)
    Fail("the front end did not start");

  FECompilerAPI::FECompileProgramDescriptor compile{source.c_str(), 0, nullptr, nullptr,
                                                    "-cl-std=CL3.0"};
  ClangFE::IOCLFEBinaryResult* compiled = nullptr;
  const int compileCode = frontEnd->CompileProgram(&compile, &compiled);
  const std::string object = TakeIR(compileCode, compiled, "compile");

  const std::vector<char> container = CompiledObjectContainer(object);
  const void* binaries[] = {container.data()};
  const size_t sizes[] = {container.size()};
  ClangFE::OCLFELinkKernelNames* names = nullptr;
  FECompilerAPI::FELinkProgramsDescriptor link{binaries, 1, sizes, "", &names};
  ClangFE::IOCLFEBinaryResult* linked = nullptr;
  const int linkCode = frontEnd->LinkPrograms(&link, &linked);
  if (names)
    names->Release();
  std::string executable = TakeIR(linkCode, linked, "link");
  frontEnd->Release();
  return executable;
}

/// The kernel pipeline over the linked module, by the build a program of
/// the application gets: x86-64 triple and the tier's data layout, the
/// default pipeline at the default level (the configuration turns the
/// vectoriser off), then the tier's built-in calling conventions.
void RunKernelPipeline(CPUCompiler& compiler, llvm::Module& module, const std::string& suffix,
                       ProgramBuildResult& result) {
  // The source's external functions beside its kernels are the image
  // callbacks, which the back end finds by name and compiled kernels call
  // through the tables of an image's record: they keep their names and
  // external linkage. Only compiled kernels call them, with the stack as
  // the ABI aligns it, so they need not realign it (a frame per pixel).
  std::vector<std::string> callbacks;
  for (llvm::Function& function : module)
    if (!function.isDeclaration() && function.hasExternalLinkage() &&
        function.getCallingConv() != llvm::CallingConv::SPIR_KERNEL) {
      function.addFnAttr("referenced-indirectly");
      function.removeFnAttr("stackrealign");
      callbacks.push_back(function.getName().str());
    }
  std::unique_ptr<llvm::TargetMachine> machine;
  try {
    compiler.BuildProgram(&module, "", &result, machine, "");
  } catch (const Exceptions::DeviceBackendExceptionBase& error) {
    Fail("the kernel pipeline failed for " + suffix + ": " + error.what() + "\n" +
         result.GetBuildLog());
  }
  // The image built-ins call the callbacks with the convention that keeps
  // the caller's general registers (a kernel's loop over its pixels holds
  // its addresses there across both calls); arguments and results pass as
  // in the C convention, so a C caller may call them too.
  for (const std::string& name : callbacks) {
    llvm::Function* function = module.getFunction(name);
    if (!function || function->isDeclaration())
      Fail("the kernel pipeline dropped the callback " + name + " for " + suffix);
    if (function->getCallingConv() != llvm::CallingConv::C)
      Fail("the callback " + name + " has an unexpected calling convention for " + suffix);
    for (const llvm::User* user : function->users())
      if (llvm::isa<llvm::CallBase>(user))
        Fail("the callback " + name + " is called inside the library program for " + suffix);
    function->setCallingConv(kCallbackCallingConv);
  }
}

/// The kernels and every metadata attachment they carry, as text: equal
/// for two modules whose kernels one runner description serves.
std::string DescribeKernels(llvm::Module& module) {
  std::string text;
  llvm::raw_string_ostream out(text);
  for (llvm::Function* kernel : llvm::SYCLKernelMetadataAPI::KernelList(&module).getList()) {
    if (!kernel)
      continue;
    out << kernel->getName() << " " << kernel->arg_size() << "\n";
    llvm::SmallVector<std::pair<unsigned, llvm::MDNode*>, 16> attachments;
    kernel->getAllMetadata(attachments);
    llvm::SmallVector<llvm::StringRef, 32> kinds;
    module.getContext().getMDKindNames(kinds);
    for (const auto& [kind, node] : attachments) {
      out << "  " << (kind < kinds.size() ? kinds[kind] : llvm::StringRef("?")) << " ";
      node->print(out, &module);
      out << "\n";
    }
  }
  return text;
}

void WriteFile(const std::string& path, llvm::StringRef bytes) {
  std::error_code error;
  llvm::raw_fd_ostream out(path, error, llvm::sys::fs::OF_None);
  if (error)
    Fail("cannot write " + path + ": " + error.message());
  out << bytes;
  out.close();
  if (out.has_error())
    Fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kernlib-builder <source.cl> <output directory>\n";
    return 2;
  }
  const std::string source = ReadFile(argv[1]);
  const std::string directory = argv[2];

  if (InitDeviceBackend(nullptr) != CL_DEV_SUCCESS)
    Fail("the back end did not start");
  const std::string linked = CompileAndLink(source);

  // name -> bytes, written together at the end.
  std::vector<std::pair<std::string, std::string>> outputs;
  std::string firstDescription;
  for (const Tier& tier : kTiers) {
    TierConfig config(tier.processor);
    CPUCompiler compiler(config);
    const std::string suffix = GetBuiltinTierSuffix(*compiler.GetCPUDetect());
    if (suffix != tier.suffix)
      Fail(std::string("processor ") + tier.processor + " gives the suffix " + suffix +
           ", not " + tier.suffix);

    auto buffer = llvm::MemoryBuffer::getMemBuffer(linked, "library kernels", false);
    std::unique_ptr<llvm::Module> module;
    std::unique_ptr<llvm::MemoryBuffer> object;
    ProgramBuildResult result;
    try {
      module = compiler.ParseModuleIR(buffer.get());
      RunKernelPipeline(compiler, *module, suffix, result);
      object = compiler.SimpleCompile(module.get(), nullptr);
    } catch (const Exceptions::DeviceBackendExceptionBase& error) {
      Fail(std::string("the ") + tier.suffix + " build failed: " + error.what() + "\n" +
           result.GetBuildLog());
    }

    const std::string description = DescribeKernels(*module);
    if (outputs.empty()) {
      firstDescription = description;
      std::string bitcode;
      llvm::raw_string_ostream out(bitcode);
      llvm::WriteBitcodeToFile(*module, out);
      out.flush();
      outputs.emplace_back("vexakernlib.rtl", std::move(bitcode));
    } else if (description != firstDescription) {
      Fail(std::string("the kernels built for ") + tier.suffix +
           " differ from those built for a1:\n" + description + "--- a1:\n" + firstDescription);
    }
    outputs.emplace_back(std::string("vexakernlib") + tier.suffix + ".o",
                         object->getBuffer().str());
  }

  for (const auto& [name, bytes] : outputs)
    WriteFile(directory + "/" + name + ".new", bytes);
  for (const auto& [name, bytes] : outputs) {
    const std::string path = directory + "/" + name;
    if (std::rename((path + ".new").c_str(), path.c_str()) != 0)
      Fail("cannot replace " + path);
  }
  std::string names;
  for (llvm::StringRef line : llvm::split(firstDescription, '\n'))
    if (!line.empty() && line.front() != ' ')
      names += (names.empty() ? "" : ";") + line.split(' ').first.str();
  std::cout << "kernlib-builder: kernels \"" << names << "\" written to " << directory << "\n";
  TerminateDeviceBackend();
  return 0;
}
