/*
 * Turns an optimised LLVM module into a program whose kernels can be called on the CPU. The steps
 * share state through the Program: the pass over the globals sets the profiling kind that the JIT
 * step reads, and the JIT step installs the LLJIT in which kernel creation looks up entry
 * addresses, so they have to run in that order. The module leaves the program while the JIT
 * compiles it and comes back through a callback. Kernel creation then pairs each listed function
 * with its scalar entry and, where there is one, its vector entry, and tells the plugins about it.
 */
#include "builder/CPUProgramBuilder.h"

#include "ConfigFile.h"
#include "Utils/CompilationUtils.h"
#include "ZemyxCodeGenExtension.h"
#include "compiler/CPUCompiler.h"
#include "compiler/CompilerBuildOptions.h"
#include "jit/BackendUtils.h"
#include "compiler/ProgramBuildResult.h"
#include "entry/IAbstractBackendFactory.h"
#include "exceptions/Exceptions.h"
#include "kernel/CPUJITContainer.h"
#include "kernel/Kernel.h"
#include "kernel/KernelProperties.h"
#include "metadata/KernelMetadataAPI.h"
#include "program/CPUProgram.h"
#include "services/DumpFile.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/ExecutionEngine/Orc/IRCompileLayer.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <cstdlib>
#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;
using llvm::SYCLKernelMetadataAPI::KernelInternalMetadataAPI;
using llvm::SYCLKernelMetadataAPI::KernelList;

namespace {

// Address spaces as numbered in the IR. Variables in 1 and 2 count as program globals below; 4
// matters only for telling which pointer elements clear a record's flag.
constexpr unsigned kGlobalAddressSpace = 1;
constexpr unsigned kConstantAddressSpace = 2;
constexpr unsigned kGenericAddressSpace = 4;

/// A copy of `text` for free(); an empty text may have no data.
char* duplicate(llvm::StringRef text) {
  // One byte more than the text for the terminator: "abc" takes 4 bytes and an empty text 1, so
  // the result is a valid string even for an empty name.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy)
    throw std::bad_alloc();
  // memcpy must not be given a null source, even for zero bytes.
  if (!text.empty())
    std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

/// "CL_CONFIG_DUMP_ASM" read from the environment as a boolean.
bool assemblyDumpRequested() {
  std::string value;
  if (!Utils::getEnvVar(value, "CL_CONFIG_DUMP_ASM"))
    return false;
  return Utils::ConfigFile::ConvertStringToType<bool>(value);
}

/// The vector width a "vectorized_width" attribute text gives: decimal or
/// with a 0x, 0b or 0 prefix, fitting 32 bits.
std::optional<unsigned> widthFromAttribute(llvm::Function& function) {
  // An absent attribute and an unparsable one both give nullopt, so the caller keeps the width it
  // already has. "16" and "0x10" give 16, while "8x" gives nullopt because the whole text must be
  // a number. A plain "0" is returned as 0, and the caller has to reject it.
  if (!function.hasFnAttribute("vectorized_width"))
    return std::nullopt;
  unsigned width = 0;
  // getAsInteger returns true on failure; radix 0 makes it pick the base from the prefix.
  if (function.getFnAttribute("vectorized_width").getValueAsString().getAsInteger(0, width))
    return std::nullopt;
  return width;
}

} // namespace

// The base class takes over `config` first, so the compiler is built from the member m_pConfig;
// the parameter is already empty by then.
CPUProgramBuilder::CPUProgramBuilder(IAbstractBackendFactory* factory,
                                     std::unique_ptr<ICompilerConfig> config,
                                     std::string libraryDirectory, BuildRoad road)
    : ProgramBuilder(factory, std::move(config), std::move(libraryDirectory), road),
      m_pCompiler(std::make_unique<CPUCompiler>(*m_pConfig)) {}

// Defined here because the header only forward-declares CPUCompiler, and destroying the unique_ptr
// needs the complete type.
CPUProgramBuilder::~CPUProgramBuilder() = default;

Compiler* CPUProgramBuilder::GetCompiler() { return m_pCompiler.get(); }

const Compiler* CPUProgramBuilder::GetCompiler() const { return m_pCompiler.get(); }

// Collects two things in one walk over the globals: the total size of those in address spaces 1
// and 2, and a record for each of these that is visible by name. With an internal variable of 16
// bytes and an external one of 4, the total is 20 and there is one record, of size 4.
void CPUProgramBuilder::PostOptimizationProcessing(Program* program) const {
  llvm::Module* module = program->GetModule();
  const llvm::DataLayout& layout = module->getDataLayout();
  std::vector<cl_prog_gv> records;
  size_t totalSize = 0;
  try {
    for (llvm::GlobalVariable& variable : module->globals()) {
      // Tested before the address space filter, so a coverage counter in any space turns profiling
      // on; JitProcessing loads the profile library for a kind other than 0.
      if (variable.getName().contains("__llvm_gcov_ctr"))
        program->SetProfilingKind(2);
      const unsigned space = variable.getAddressSpace();
      if (space != kGlobalAddressSpace && space != kConstantAddressSpace)
        continue;
      llvm::Type* type = variable.getValueType();
      // getTypeAllocSize needs a sized type; an opaque one counts as 0 bytes.
      const size_t size = type->isSized() ? layout.getTypeAllocSize(type).getFixedValue() : 0;
      totalSize += size;
      if (!variable.hasExternalLinkage() && !variable.hasCommonLinkage())
        continue;

      // Zero-initialised, so both name pointers are null until set and the clean-up in the handler
      // can free them at any stage. Without a HostAccess decoration, mode 3, flags 0 and an empty
      // host name remain.
      cl_prog_gv record{};
      record.host_access_mode = 3;
      llvm::StringRef hostName;
      if (llvm::MDNode* access = variable.getMetadata("spirv.Decorations.HostAccess")) {
        if (access->getNumOperands() > 1)
          if (auto* kind = llvm::mdconst::dyn_extract_or_null<llvm::ConstantInt>(access->getOperand(1)))
            record.host_access_mode = static_cast<cl_uint>(kind->getZExtValue());
        if (access->getNumOperands() > 2)
          if (auto* name = llvm::dyn_cast_or_null<llvm::MDString>(access->getOperand(2)))
            hostName = name->getString();
        bool pointerElements = false;
        // Only the first contained type is looked at. A decorated array of pointers into space 1
        // gets flags 0; a decorated plain integer, which contains no type, gets 1.
        if (type->getNumContainedTypes() > 0) {
          llvm::Type* element = type->getContainedType(0);
          pointerElements =
              element->isPointerTy() && element->getPointerAddressSpace() != kGenericAddressSpace;
        }
        record.flags = pointerElements ? 0 : 1;
      }
      record.size = size;
      record.name = duplicate(variable.getName());
      // The record goes into the list before its second string is allocated: if that allocation
      // throws, the handler finds the first string there and frees it.
      records.push_back(record);
      records.back().host_access_name = duplicate(hostName);
    }
  } catch (...) {
    for (cl_prog_gv& record : records) {
      free(const_cast<char*>(record.name));
      free(const_cast<char*>(record.host_access_name));
    }
    throw;
  }
  // The records carry their malloc'ed strings along into the program. A module without globals
  // leaves the program's size and list untouched.
  if (!module->global_empty()) {
    program->SetGlobalVariableTotalSize(totalSize);
    program->SetGlobalVariables(std::move(records));
  }
  program->RecordCtorDtors(*module);
}

void CPUProgramBuilder::DumpAssembly(Program* program) const {
  const std::string name =
      generateDumpFilename(program->GenerateHash(), getAssemblyDumpFileId() + 1, ".s");
  std::error_code error;
  std::unique_ptr<llvm::raw_fd_ostream> out = OpenDumpFile(name, error);
  if (!out)
    throw CompilerException(error.message(), CL_DEV_ERROR_FAIL);

  // Code generation changes the IR it runs on: the dump runs on a copy with a
  // target machine of its own, so the JIT compiles exactly what it would
  // without the dump. The copy goes through the JIT's code generator, our
  // passes and their settings included, so the listing shows the JIT's code.
  llvm::Module* module = program->GetModule();
  std::unique_ptr<llvm::Module> copy = llvm::CloneModule(*module);
  // Runs on the clone only, so the module that the JIT gets later keeps its copies.
  BackendUtils::removeSSACopies(*copy);
  std::unique_ptr<llvm::TargetMachine> machine(m_pCompiler->GetTargetMachine(copy.get()));
  machine->Options.MCOptions.AsmVerbose = false;
  llvm::installZemyxCodeGenExtension();
  // The scope ties the code generation options to this machine and has to live until the passes
  // have run. It is declared after the machine and before the pass manager, so the pass manager is
  // destroyed first and the machine last.
  llvm::ZemyxCodeGenMachines::Scope scope(*machine, m_pCompiler->GetCodeGenOptions(copy.get()));
  llvm::legacy::PassManager passes;
  passes.add(new llvm::TargetLibraryInfoWrapperPass(copy->getTargetTriple()));
  // addPassesToEmitFile returns true when the target cannot emit this kind of file.
  if (machine->addPassesToEmitFile(passes, *out, nullptr, llvm::CodeGenFileType::AssemblyFile,
                                   /*DisableVerify=*/true))
    throw CompilerException("failed to add passes to dump assembly file", CL_DEV_ERROR_FAIL);
  passes.run(*copy);
}

void CPUProgramBuilder::JitProcessing(Program* program, const ICLDevBackendOptions*,
                                      std::unique_ptr<llvm::TargetMachine> targetMachine,
                                      ObjectCodeCache* cache, ProgramBuildResult&) {
  // The dump has to come first: it clones the program's module, which is handed to the JIT further
  // down.
  if (assemblyDumpRequested())
    DumpAssembly(program);

  llvm::Module* module = program->GetModule();
  std::unique_ptr<llvm::orc::LLJIT> jit =
      m_pCompiler->CreateLLJIT(module, std::move(targetMachine), cache);
  // The program owns its optimised module again once the JIT compiled it.
  jit->getIRCompileLayer().setNotifyCompiled(
      [program](llvm::orc::MaterializationResponsibility&, llvm::orc::ThreadSafeModule compiled) {
        program->SetModule(std::move(compiled));
      });
  // Ownership moves into the program on the next line; this pointer keeps the JIT reachable here.
  llvm::orc::LLJIT* programJIT = jit.get();
  program->SetLLJIT(std::move(jit));
  if (program->GetProfilingKind() != 0)
    program->LoadProfileLib();

  // Names are copied out while the program still holds the module. Once addIRModule has it, the
  // module belongs to the JIT until the callback hands it back.
  std::vector<std::string> names;
  for (llvm::Function* kernel : KernelList(module).getList())
    if (kernel)
      names.push_back(kernel->getName().str());

  // LLJIT compiles an IR module only when one of its symbols is looked up. Without kernels there
  // is no lookup below to set that off, so the module is compiled at once and added as an object.
  if (names.empty()) {
    std::unique_ptr<llvm::MemoryBuffer> object = m_pCompiler->SimpleCompile(module, cache);
    if (llvm::Error error = programJIT->addObjectFile(std::move(object))) {
      // An llvm::Error must be consumed before it is destroyed; logging does that, and the
      // exception then carries a fixed text.
      llvm::logAllUnhandledErrors(std::move(error), llvm::errs(), "");
      throw CompilerException("Failed to add object file", CL_DEV_ERROR_FAIL);
    }
    return;
  }

  // The module stays in this thread's context; compilation runs on this
  // thread, inside the lookups below.
  llvm::orc::ThreadSafeModule wrapped(program->GetModuleOwner(),
                                      std::make_unique<llvm::LLVMContext>());
  if (llvm::Error error = programJIT->addIRModule(std::move(wrapped))) {
    llvm::logAllUnhandledErrors(std::move(error), llvm::errs(), "");
    throw CompilerException("Failed to add IR Module", CL_DEV_ERROR_FAIL);
  }
  auto* cpuProgram = static_cast<CPUProgram*>(program);
  // The addresses are not kept: the lookups are there to force compilation, and CreateKernels asks
  // for the addresses again.
  for (const std::string& name : names)
    cpuProgram->GetPointerToFunction(name);
}

void CPUProgramBuilder::AnnounceWorkerKernels(Program* program) const {
  KernelSet* kernels = program->GetKernelSet();
  if (!kernels)
    return;
  llvm::Module* module = program->GetModule();
  for (size_t i = 0; i < kernels->GetKernelCount(); ++i) {
    Kernel* kernel = kernels->GetKernel(static_cast<int>(i));
    // Without a module, or without a function of that name, the plugins are told about the kernel
    // with a null function.
    llvm::Function* function = module ? module->getFunction(kernel->GetKernelName()) : nullptr;
    m_pluginManager.OnCreateKernel(program, kernel, function);
  }
}

Kernel* CPUProgramBuilder::CreateKernel(llvm::Function* function, const std::string& name,
                                        KernelProperties* properties, bool) const {
  llvm::SmallVector<llvm::KernelArgument, 8> arguments =
      KernelInternalMetadataAPI(function).KernelArgumentList.getList();
  return m_pBackendFactory->CreateKernel(name, arguments, properties);
}

std::unique_ptr<KernelSet> CPUProgramBuilder::CreateKernels(Program* program,
                                                            const char* buildOptions,
                                                            ProgramBuildResult& result) const {
  // Each kernel gets its scalar entry first and the vector entry, if any, second. For a kernel of
  // width 1 whose vector variant records 8, the scalar entry has width 1, the vector entry 8, the
  // minimum group size factor ends at 8 and the log says "successfully vectorized (8)".
  auto kernels = std::make_unique<KernelSet>();
  llvm::Module* module = program->GetModule();
  auto* cpuProgram = static_cast<CPUProgram*>(program);
  for (llvm::Function* function : KernelList(module).getList()) {
    if (!function)
      continue;
    const CompilerBuildOptions options(buildOptions);
    std::unique_ptr<KernelProperties> properties =
        CreateKernelProperties(program, function, options, result);

    KernelInternalMetadataAPI metadata(function);
    // Missing or non-positive metadata leaves 1, so the factor set below is at least 1.
    unsigned width = 1;
    if (metadata.VectorizedWidth.hasValue() && metadata.VectorizedWidth.get() > 0)
      width = static_cast<unsigned>(metadata.VectorizedWidth.get());
    properties->SetMinGroupSizeFactorial(width);

    // release() hands the properties to the kernel; from here on they are reached through
    // GetKernelProperties().
    std::unique_ptr<Kernel> kernel(
        CreateKernel(function, function->getName().str(), properties.release(), false));
    kernel->AddKernelJIT(new CPUJITContainer(cpuProgram->GetPointerToFunction(function->getName()),
                                             function, module, CreateKernelJITProperties(width)));

    llvm::Function* vector = nullptr;
    // Metadata takes precedence: if it is present but names no function, the "vectorized_kernel"
    // attribute is not consulted and the kernel stays scalar.
    if (metadata.VectorizedKernel.hasValue()) {
      vector = metadata.VectorizedKernel.get();
      if (vector) {
        KernelInternalMetadataAPI vectorMetadata(vector);
        // A variant without its width keeps the kernel's: the factor is
        // never 0.
        if (vectorMetadata.VectorizedWidth.hasValue() && vectorMetadata.VectorizedWidth.get() > 0)
          width = static_cast<unsigned>(vectorMetadata.VectorizedWidth.get());
      }
    } else if (function->hasFnAttribute("vectorized_kernel")) {
      vector = llvm::CompilationUtils::getFnAttributeFunction(*module, *function,
                                                              "vectorized_kernel");
      if (vector)
        if (std::optional<unsigned> attributeWidth = widthFromAttribute(*function);
            attributeWidth && *attributeWidth > 0)
          width = *attributeWidth;
    }
    if (vector) {
      // Replaces the factor set from the kernel's own width before the scalar entry was added.
      kernel->GetKernelProperties()->SetMinGroupSizeFactorial(width);
      kernel->AddKernelJIT(new CPUJITContainer(cpuProgram->GetPointerToFunction(vector->getName()),
                                               vector, module, CreateKernelJITProperties(width)));
    }

    if (width > 1)
      result.LogS() << "Kernel \"" << kernel->GetKernelName() << "\" was successfully vectorized ("
                    << kernel->GetKernelProperties()->GetMinGroupSizeFactorial() << ")\n";
    else
      result.LogS() << "Kernel \"" << kernel->GetKernelName() << "\" was not vectorized\n";
    // Has to precede AddKernel, whose move leaves `kernel` empty.
    m_pluginManager.OnCreateKernel(program, kernel.get(), function);
    kernels->AddKernel(std::move(kernel));
  }
  result.LogS() << "Done.";
  return kernels;
}

} // namespace Zemyx::OpenCL::DeviceBackend
