//===- BuiltinAliases.cpp - Built-in alias list from a file ---------------===//

#include "Utils/CompilationUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MemoryBuffer.h"

using namespace llvm;

static cl::opt<std::string>
    BuiltinAliasFile("sycl-builtin-alias", cl::Hidden, cl::init(""),
                     cl::value_desc("filename"),
                     cl::desc("Builtin alias list file"));

namespace llvm {
namespace CompilationUtils {

void initializeBuiltinAliases(StringMap<std::string> &Aliases) {
  if (!Aliases.empty() || BuiltinAliasFile.empty())
    return;
  ErrorOr<std::unique_ptr<MemoryBuffer>> file =
      MemoryBuffer::getFile(BuiltinAliasFile, /*IsText=*/true);
  if (!file)
    return;
  SmallVector<StringRef, 0> tokens;
  SplitString((*file)->getBuffer(), tokens, " \t\n\v\f\r,{}");
  for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
    std::string name = tokens[i].str();
    std::string alias = tokens[i + 1].str();
    llvm::erase(name, '"');
    llvm::erase(alias, '"');
    Aliases.try_emplace(name, std::move(alias));
  }
}

} // namespace CompilationUtils
} // namespace llvm
