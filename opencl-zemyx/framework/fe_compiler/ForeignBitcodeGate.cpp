/*
 * Decides whether bitcode from elsewhere may be parsed in the application's process.
 * CheckForeignBitcode runs ParseAndVerifyBitcode in a bounded child and brings back only a status
 * and a message, so the module built there is never handed over.
 */
#include "ForeignBitcodeGate.h"

#include "ModuleLimits.h"

#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/MemoryBufferRef.h>
#include <llvm/Support/raw_ostream.h>

namespace Zemyx::OpenCL::ClangFE {

bool ParseAndVerifyBitcode(llvm::StringRef bitcode, bool openCLTypes, std::string& error)
{
  // Declared before the parsed module because the module refers to its context and must be
  // destroyed first.
  llvm::LLVMContext context;
  auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, ""), context);
  if (!parsed) {
    error = "invalid LLVM bitcode: " + llvm::toString(parsed.takeError());
    return false;
  }
  std::string problems;
  llvm::raw_string_ostream stream(problems);
  // verifyModule returns true when the module is broken.
  if (llvm::verifyModule(**parsed, &stream)) {
    stream.flush();
    error = "the LLVM module is not valid: " + problems;
    while (!error.empty() && error.back() == '\n')
      error.pop_back();
    return false;
  }
  if (openCLTypes && !llvm::ModuleLimits::checkTypeLimits(**parsed, error))
    return false;
  return true;
}

bool CheckForeignBitcode(llvm::StringRef bitcode, const Utils::IsolationLimits& limits, std::string& error,
                         bool* unjudged)
{
  // Cleared before the empty check, since empty bitcode is a definite refusal and not an unjudged
  // case.
  if (unjudged)
    *unjudged = false;
  if (bitcode.empty()) {
    error = "the program binary holds no LLVM bitcode";
    return false;
  }
  std::string unused;
  uint32_t code = Utils::kNoIsolatedAnswer;
  const bool sound = Utils::RunIsolated(
      limits, "the bitcode check",
      [&](const Utils::MemoryFile& answer) {
        // The reason is sent through the answer file, because a string filled in the child is not
        // visible to the parent.
        std::string message;
        if (!ParseAndVerifyBitcode(bitcode, /*openCLTypes=*/true, message))
          return Utils::WriteIsolatedAnswer(answer, 1, nullptr, 0, message.c_str());
        return Utils::WriteIsolatedAnswer(answer, 0, nullptr, 0, nullptr);
      },
      unused, error, &code);
  // An ordinary refusal leaves this false; only the host failure code sets it.
  if (unjudged)
    *unjudged = code == Utils::kIsolatedHostFailure;
  return sound;
}

} // namespace Zemyx::OpenCL::ClangFE
