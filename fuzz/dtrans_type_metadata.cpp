// DTrans type metadata: a module parsed from the input's text, its structure
// descriptors read, every value's type reference decoded and the whole
// printed. Any shape of metadata ends at a type or at no type.
#include "DTransTypeManager.h"
#include "DTransTypesPrinter.h"
#include "TypeMetadataReader.h"

#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace llvm;
using namespace llvm::dtransOP;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  LLVMContext context;
  SMDiagnostic error;
  // The IR lexer reads up to a terminating zero.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Module> module = parseAssemblyString(text, error, context);
  if (!module || verifyModule(*module))
    return 0;

  for (bool strict : {false, true}) {
    DTransTypeManager manager(context);
    TypeMetadataReader reader(manager);
    reader.initialize(*module, strict, /*SkipSpecial=*/!strict);
    for (GlobalVariable& global : module->globals())
      reader.getDTransTypeFromMD(&global);
    for (Function& function : *module) {
      reader.getDTransTypeFromMD(&function);
      for (Instruction& instruction : instructions(function))
        reader.getDTransTypeFromMD(&instruction);
    }
  }

  std::string printed;
  raw_string_ostream stream(printed);
  printDTransTypes(*module, stream);
  if (printed.empty())
    __builtin_trap();
  return 0;
}
