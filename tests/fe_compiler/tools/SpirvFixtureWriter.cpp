// Writes the SPIR-V test fixtures: LLVM 15 bitcode in, SPIR-V out, through
// the translator's writer. Built against LLVM 15 only.
#include <LLVMSPIRVLib.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/MemoryBuffer.h>

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
  // Exit status 2 marks wrong usage, while 1 marks a failed read, parse or translation.
  if (argc != 3) {
    std::cerr << "usage: spirv_fixture_writer <in.bc> <out.spv>\n";
    return 2;
  }
  llvm::LLVMContext context;
  auto buffer = llvm::MemoryBuffer::getFile(argv[1]);
  if (!buffer) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  // The parsed module refers to types and constants owned by the context, so the context is
  // declared first and destroyed last.
  auto module = llvm::parseBitcodeFile((*buffer)->getMemBufferRef(), context);
  if (!module) {
    // takeError moves the error out and toString consumes it; an Expected destroyed with its error
    // unhandled aborts in checked LLVM builds.
    std::cerr << llvm::toString(module.takeError()) << "\n";
    return 1;
  }
  SPIRV::TranslatorOpts options(SPIRV::VersionNumber::SPIRV_1_4);
  options.enableAllExtensions();
  std::ofstream out(argv[2], std::ios::binary);
  std::string error;
  if (!llvm::writeSpirv(module->get(), options, out, error)) {
    std::cerr << "writeSpirv: " << error << "\n";
    return 1;
  }
  return 0;
}
