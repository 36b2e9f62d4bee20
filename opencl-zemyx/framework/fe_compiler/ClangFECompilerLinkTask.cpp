#include "ClangFECompilerLinkTask.h"

#include "ClangLinkOptions.h"
#include "DTransMetadataNames.h"
#include "ForeignBitcodeGate.h"
#include "OCLFEBinaryResult.h"
#include "elf/CElfReader.h"
#include "elf/CacheBinaryReader.h"
#include "elf/OCLElfBinaryReader.h"

#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Operator.h>
#include <llvm/Linker/Linker.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::ClangFE {

namespace {

constexpr int kLinkFailure = -17;
constexpr int kInvalidBinary = -42;

/// Where a link input's bitcode comes from, which decides how far it is
/// trusted.
enum class BitcodeOrigin {
  Platform, ///< a container this platform wrote, checksum verified
  Foreign,  ///< raw bitcode or a container of another producer
  Corrupt,  ///< a container whose checksum does not match, or a broken one
};

struct LinkInput {
  llvm::StringRef bitcode;
  BitcodeOrigin origin = BitcodeOrigin::Foreign;
};

/// The bitcode inside a link input, viewed in place: the IR section of a
/// cached executable or of a program binary, or the bytes themselves.
LinkInput ExtractBitcode(const void* data, size_t size)
{
  using namespace Zemyx::OpenCL::ELFUtils;
  const char* bytes = static_cast<const char*>(data);
  if (!CLElfLib::CElfReader::IsValidElf64(bytes, size)) {
    // An ELF image is never bitcode: a broken one is a corrupt binary.
    if (size >= 4 && std::memcmp(bytes, "\x7f" "ELF", 4) == 0)
      return {{}, BitcodeOrigin::Corrupt};
    return {llvm::StringRef(bytes, size), BitcodeOrigin::Foreign};
  }
  const CLElfLib::EChecksumState checksum = CLElfLib::CElfReader::CheckChecksum(bytes, size);
  if (checksum == CLElfLib::EChecksumState::Mismatch)
    return {{}, BitcodeOrigin::Corrupt};
  const BitcodeOrigin origin =
      checksum == CLElfLib::EChecksumState::Verified ? BitcodeOrigin::Platform : BitcodeOrigin::Foreign;
  if (CacheBinaryReader::IsValidCacheObject(data, size)) {
    CacheBinaryReader reader(data, size);
    return {llvm::StringRef(static_cast<const char*>(reader.GetSectionData(".ocl.ir")),
                            reader.GetSectionSize(".ocl.ir")),
            origin};
  }
  if (OCLElfBinaryReader::IsValidOpenCLBinary(bytes, size)) {
    OCLElfBinaryReader reader(bytes, size);
    const char* ir = nullptr;
    size_t irSize = 0;
    try {
      reader.GetIR(ir, irSize);
    } catch (const std::runtime_error&) {
      return {{}, origin};
    }
    return {llvm::StringRef(ir, irSize), origin};
  }
  // A container of another kind (a cache object without our checksum
  // among them): its bytes are no bitcode.
  return {llvm::StringRef(bytes, size), BitcodeOrigin::Foreign};
}

struct DiagnosticText {
  std::string text;
};

void RecordErrorDiagnostic(const llvm::DiagnosticInfo* info, void* context)
{
  if (info->getSeverity() != llvm::DS_Error)
    return;
  auto* diagnostics = static_cast<DiagnosticText*>(context);
  llvm::raw_string_ostream stream(diagnostics->text);
  llvm::DiagnosticPrinterRawOStream printer(stream);
  info->print(printer);
  stream << "\n";
}

bool TypesMatch(llvm::Type* parameter, llvm::Type* argument)
{
  if (parameter == argument)
    return true;
  auto* parameterStruct = llvm::dyn_cast<llvm::StructType>(parameter);
  auto* argumentStruct = llvm::dyn_cast<llvm::StructType>(argument);
  if (parameterStruct && argumentStruct)
    return parameterStruct->isLayoutIdentical(argumentStruct);
  return parameter->isPointerTy() && argument->isPointerTy() &&
         parameter->getPointerAddressSpace() == argument->getPointerAddressSpace();
}

/// Clang compiles a call of a kernel as a call of the kernel's
/// implementation function, "__clang_ocl_kern_imp_<kernel>", and keeps that
/// function only in a unit that both defines and calls the kernel. A call
/// from another unit finds a kernel of that name in the linked module: the
/// implementation is made from the kernel's body, as an ordinary function
/// without the kernel's metadata.
void DefineCalledKernelImplementations(llvm::Module& module)
{
  static constexpr llvm::StringLiteral kImplementationPrefix = "__clang_ocl_kern_imp_";
  std::vector<llvm::Function*> kernels;
  for (llvm::Function& function : module)
    if (!function.isDeclaration() && function.getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
      kernels.push_back(&function);
  for (llvm::Function* kernel : kernels) {
    llvm::Function* declared = module.getFunction((kImplementationPrefix + kernel->getName()).str());
    if (!declared || !declared->isDeclaration() || declared->getFunctionType() != kernel->getFunctionType())
      continue;
    llvm::ValueToValueMapTy map;
    llvm::Function* body = llvm::CloneFunction(kernel, map);
    body->setCallingConv(llvm::CallingConv::SPIR_FUNC);
    body->setLinkage(llvm::GlobalValue::InternalLinkage);
    llvm::SmallVector<std::pair<unsigned, llvm::MDNode*>, 8> attached;
    body->getAllMetadata(attached);
    for (const auto& [kind, node] : attached)
      if (kind != llvm::LLVMContext::MD_dbg)
        body->setMetadata(kind, nullptr);
    declared->replaceAllUsesWith(body);
    body->takeName(declared);
    declared->eraseFromParent();
  }
}

/// One line per call whose arguments do not fit the callee.
std::string CheckCallSignatures(llvm::Module& module)
{
  std::string lines;
  for (llvm::Function& function : module)
    for (llvm::BasicBlock& block : function)
      for (llvm::Instruction& instruction : block) {
        auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction);
        if (!call)
          continue;
        llvm::Value* calledValue = call->getCalledOperand();
        auto* callee = llvm::dyn_cast<llvm::Function>(calledValue);
        bool direct = callee != nullptr;
        if (!callee)
          if (auto* cast = llvm::dyn_cast<llvm::BitCastOperator>(calledValue))
            callee = llvm::dyn_cast<llvm::Function>(cast->getOperand(0));
        if (!callee || (direct && call->getFunctionType() == callee->getFunctionType()))
          continue;

        size_t arguments = call->arg_size();
        size_t parameters = callee->arg_size();
        std::string reason;
        if (arguments != parameters && !(callee->isVarArg() && arguments > parameters)) {
          reason = "wrong number of arguments to function call, expected " + std::to_string(parameters) +
                   ", have " + std::to_string(arguments);
        } else {
          for (size_t i = 0; i < parameters; ++i) {
            llvm::Type* parameterType = callee->getFunctionType()->getParamType(i);
            llvm::Type* argumentType = call->getArgOperand(i)->getType();
            if (TypesMatch(parameterType, argumentType))
              continue;
            bool addressSpace = parameterType->isPointerTy() && argumentType->isPointerTy();
            reason = "passing parameter " + std::to_string(i + 1) + " with " +
                     (addressSpace ? "incompatible address space" : "incompatible type");
            break;
          }
        }
        if (!reason.empty())
          lines += callee->getName().str() + " [" + reason + "]\n";
      }
  return lines;
}

} // namespace

int ClangFECompilerLinkTask::Link(IOCLFEBinaryResult** out)
{
  const uint32_t count = m_request->binaryCount;
  std::vector<LinkInput> inputs;
  inputs.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A missing input is empty, which the foreign-bitcode check refuses.
    const void* data = m_request->binaries ? m_request->binaries[i] : nullptr;
    size_t size = data && m_request->binarySizes ? m_request->binarySizes[i] : 0;
    inputs.push_back(data ? ExtractBitcode(data, size) : LinkInput{});
  }

  std::string kernelNames;
  auto* result = new OCLFEBinaryResult();
  if (count > 0) {
    DiagnosticText diagnostics;
    llvm::LLVMContext context;
    context.setDiagnosticHandlerCallBack(RecordErrorDiagnostic, &diagnostics);
    std::unique_ptr<llvm::Module> composite;
    bool failed = false;
    for (size_t index = 0; index < inputs.size(); ++index) {
      // A corrupt binary of ours is refused; foreign bitcode must pass the
      // isolated check before this process parses it.
      const LinkInput& input = inputs[index];
      std::string refusal;
      if (input.origin == BitcodeOrigin::Corrupt) {
        result->errorLog = "error: binary " + std::to_string(index) + " is corrupt: not a valid container, or its checksum does not match\n";
        result->resultCode = kInvalidBinary;
        failed = true;
        break;
      }
      if (input.origin == BitcodeOrigin::Foreign && !CheckForeignBitcode(input.bitcode, m_limits, refusal)) {
        result->errorLog = "error: binary " + std::to_string(index) + " was refused: " + refusal + "\n";
        failed = true;
        break;
      }
      llvm::StringRef buffer = input.bitcode;
      auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(buffer, ""), context);
      if (!parsed) {
        std::string message;
        llvm::handleAllErrors(parsed.takeError(),
                              [&](const llvm::ErrorInfoBase& error) { message = error.message(); });
        result->errorLog = message;
        failed = true;
        break;
      }
      std::unique_ptr<llvm::Module> module = std::move(*parsed);
      // Type metadata of the data-layout analyses is ours alone: none that an
      // application hands over is trusted.
      if (input.origin == BitcodeOrigin::Foreign)
        llvm::dtransOP::stripDTransTypeMetadata(*module);
      bool hasKernels = false;
      for (llvm::Function& function : *module)
        if (!function.isDeclaration() && function.getCallingConv() == llvm::CallingConv::SPIR_KERNEL) {
          kernelNames += function.getName().str() + ",";
          hasKernels = true;
        }
      kernelNames += ";";
      // A module of another compiler keeps its functions as they are. One
      // with kernels is OpenCL whatever metadata it lacks: its kernels and
      // the functions they call need the work-item state.
      if (!hasKernels && !module->getNamedMetadata("opencl.ocl.version") &&
          !module->getNamedMetadata("spirv.Source"))
        for (llvm::Function& function : *module)
          function.addFnAttr("not-ocl-sycl", "true");
      if (!composite) {
        composite = std::move(module);
        continue;
      }
      if (llvm::Linker::linkModules(*composite, std::move(module))) {
        result->errorLog = "linkModules failed: " + diagnostics.text;
        failed = true;
        break;
      }
    }
    if (!failed)
      DefineCalledKernelImplementations(*composite);
    if (!failed && count > 1) {
      std::string lines = CheckCallSignatures(*composite);
      if (!lines.empty()) {
        result->errorLog = "Error: call of function(s) with different signature:\n" + lines;
        failed = true;
      }
    }
    if (failed) {
      if (result->resultCode == 0)
        result->resultCode = kLinkFailure;
    } else {
      ClangLinkOptions options(m_request->options);
      result->irType = options.hasArg(OPT_create_library) ? 2 : 1;
      llvm::raw_svector_ostream stream(result->irBytes);
      llvm::WriteBitcodeToFile(*composite, stream);
    }
  }

  int code = result->resultCode;
  if (out)
    *out = result;
  else
    result->Release();
  auto* names = new OCLFELinkKernelNamesImpl(std::move(kernelNames));
  if (m_request->kernelNamesOut)
    *m_request->kernelNamesOut = names;
  else
    names->Release();
  return code;
}

} // namespace Zemyx::OpenCL::ClangFE
