//===- BuiltinCorpus.cpp - List the built-ins of OpenCL C's header --------===//
//
// Parses Clang's full OpenCL C header for spir64 with every extension and
// optional feature enabled and prints the mangled name of every function it
// declares, sorted and without duplicates. spir64 is the one target whose
// names follow the built-in grammar (address spaces as "U3AS<n>", private
// pointers without a code).
//
//   zemyx-builtin-corpus [--cl-std=CL1.2|CL2.0|CL3.0 ...] [--classify]
//                        [--source=<file.cl>] [--resource-dir=<dir>]
//                        [--extensions=<name,name,...>] [--header=<file.h>]
//
// --extensions enables exactly the listed extensions and optional features
// instead of all of them. --header includes a further header and lists its
// functions with the header's.
//
// Without --cl-std the union of CL1.2 and CL3.0 is printed. With --source the
// functions declared in that OpenCL C file are listed instead of the
// header's (the header is still included). With --classify
// each line is "<name>\t<class>", the class being "grammar" when every
// parameter type is one the built-in grammar can spell and "outside"
// otherwise (bfloat16, _Float16, 128-bit or explicitly signed char types and
// the like).
//
//===----------------------------------------------------------------------===//

#include "clang/AST/ASTContext.h"
#include "clang/AST/Decl.h"
#include "clang/AST/GlobalDecl.h"
#include "clang/AST/Mangle.h"
#include "clang/AST/Type.h"
#include "clang/Basic/SourceManager.h"
#include "clang/Frontend/ASTUnit.h"
#include "clang/Tooling/Tooling.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEMYX_CLANG_RESOURCE_DIR
#define ZEMYX_CLANG_RESOURCE_DIR ""
#endif

using namespace clang;

namespace {

/// True when the mangled form of the type is made only of the built-in
/// grammar's codes: the builtin kinds of the grammar, vectors, pointers in
/// address spaces 0 to 4 with restrict/volatile/const, atomics of builtin
/// kinds, blocks, and named types written as their length and name.
bool isGrammarType(ASTContext &ctx, QualType type) {
  type = type.getCanonicalType();
  if (const auto *builtin = type->getAs<BuiltinType>()) {
    switch (builtin->getKind()) {
    case BuiltinType::Bool:
    case BuiltinType::UChar:
    case BuiltinType::Char_S:
    case BuiltinType::UShort:
    case BuiltinType::Short:
    case BuiltinType::UInt:
    case BuiltinType::Int:
    case BuiltinType::ULong:
    case BuiltinType::Long:
    case BuiltinType::Half:
    case BuiltinType::Float:
    case BuiltinType::Double:
    case BuiltinType::Void:
      return true;
    default:
      // OpenCL's own types (images, samplers, events, queues, reserve ids)
      // are spelled as a length and a name.
      return type->isOpenCLSpecificType();
    }
  }
  if (const auto *vector = type->getAs<clang::VectorType>())
    return isGrammarType(ctx, vector->getElementType());
  if (const auto *pointer = type->getAs<clang::PointerType>()) {
    QualType pointee = pointer->getPointeeType();
    if (pointee.hasAddressSpace()) {
      unsigned space = ctx.getTargetAddressSpace(pointee.getAddressSpace());
      if (space > 4)
        return false;
    }
    return isGrammarType(ctx, pointee.getUnqualifiedType());
  }
  if (const auto *block = type->getAs<BlockPointerType>()) {
    const auto *proto = block->getPointeeType()->getAs<FunctionProtoType>();
    if (!proto || !proto->getReturnType()->isVoidType())
      return false;
    for (QualType param : proto->param_types())
      if (!isGrammarType(ctx, param))
        return false;
    return true;
  }
  if (const auto *atomic = type->getAs<clang::AtomicType>()) {
    QualType value = atomic->getValueType().getCanonicalType();
    return value->isBuiltinType() && isGrammarType(ctx, value);
  }
  if (type->isPipeType())
    return true;
  if (const auto *tag = type->getAsTagDecl())
    return tag->getDeclContext()->isTranslationUnit();
  return false;
}

bool isFromOpenCLHeader(const SourceManager &sm, const FunctionDecl *fd,
                        StringRef extraHeader) {
  SourceLocation loc = sm.getFileLoc(fd->getLocation());
  StringRef file = llvm::sys::path::filename(sm.getFilename(loc));
  return file == "opencl-c.h" || file == "opencl-c-base.h" ||
         (!extraHeader.empty() && file == llvm::sys::path::filename(extraHeader));
}

bool isFromMainFile(const SourceManager &sm, const FunctionDecl *fd) {
  return sm.isInMainFile(sm.getFileLoc(fd->getLocation()));
}

/// Parses the header (and `source`) at one OpenCL C version; adds
/// name -> in-grammar for the header's functions, or for the source's when
/// there is one.
bool collect(StringRef clStd, StringRef resourceDir, StringRef source,
             StringRef extensions, StringRef extraHeader,
             std::map<std::string, bool> &names) {
  std::string extFlag = "-cl-ext=+all";
  if (!extensions.empty()) {
    extFlag = "-cl-ext=-all";
    llvm::SmallVector<StringRef, 64> list;
    extensions.split(list, ',', -1, false);
    for (StringRef ext : list)
      extFlag += ",+" + ext.trim().str();
  }
  std::string code = source.str();
  if (!extraHeader.empty())
    code = "#include \"" + extraHeader.str() + "\"\n" + code;
  std::vector<std::string> args = {
      "-target",          "spir64",
      "-cl-std=" + clStd.str(),
      // The driver's default is the lazily declared table of built-ins;
      // the full header is what is listed here.
      "-cl-no-stdinc",    "-Xclang",
      "-finclude-default-header",
      "-Xclang",          extFlag,
      "-w"};
  if (!resourceDir.empty()) {
    args.push_back("-resource-dir");
    args.push_back(resourceDir.str());
  }
  std::unique_ptr<ASTUnit> unit = tooling::buildASTFromCodeWithArgs(
      code, args, "corpus.cl", "zemyx-builtin-corpus");
  if (!unit || unit->getDiagnostics().hasErrorOccurred())
    return false;
  ASTContext &ctx = unit->getASTContext();
  const SourceManager &sm = ctx.getSourceManager();
  std::unique_ptr<MangleContext> mangler(ctx.createMangleContext());
  for (Decl *decl : ctx.getTranslationUnitDecl()->decls()) {
    auto *fd = dyn_cast<FunctionDecl>(decl);
    if (!fd || !mangler->shouldMangleDeclName(fd))
      continue;
    if (source.empty() ? !isFromOpenCLHeader(sm, fd, extraHeader)
                       : !isFromMainFile(sm, fd))
      continue;
    std::string name;
    llvm::raw_string_ostream stream(name);
    mangler->mangleName(GlobalDecl(fd), stream);
    stream.flush();
    bool grammar = true;
    for (const ParmVarDecl *param : fd->parameters())
      grammar = grammar && isGrammarType(ctx, param->getType());
    names.emplace(std::move(name), grammar);
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> versions;
  std::string resourceDir = ZEMYX_CLANG_RESOURCE_DIR;
  bool classify = false;
  std::string source;
  std::string extensions;
  std::string extraHeader;
  for (int i = 1; i < argc; ++i) {
    StringRef arg = argv[i];
    if (arg.consume_front("--cl-std=")) {
      versions.push_back(arg.str());
    } else if (arg.consume_front("--resource-dir=")) {
      resourceDir = arg.str();
    } else if (arg.consume_front("--source=")) {
      auto buffer = llvm::MemoryBuffer::getFile(arg);
      if (!buffer) {
        llvm::errs() << "zemyx-builtin-corpus: cannot read " << arg << ": "
                     << buffer.getError().message() << "\n";
        return 1;
      }
      source = (*buffer)->getBuffer().str();
    } else if (arg.consume_front("--extensions=")) {
      extensions = arg.str();
    } else if (arg.consume_front("--header=")) {
      extraHeader = arg.str();
    } else if (arg == "--classify") {
      classify = true;
    } else {
      llvm::errs() << "usage: " << argv[0]
                   << " [--cl-std=CL1.2|CL2.0|CL3.0 ...] [--classify]"
                      " [--source=<file.cl>] [--resource-dir=<dir>]"
                      " [--extensions=<list>] [--header=<file.h>]\n";
      return 2;
    }
  }
  if (versions.empty())
    versions = {"CL1.2", "CL3.0"};

  std::map<std::string, bool> names;
  for (const std::string &version : versions) {
    if (!collect(version, resourceDir, source, extensions, extraHeader,
                 names)) {
      llvm::errs() << "zemyx-builtin-corpus: the OpenCL C input does not "
                      "parse at "
                   << version << "\n";
      return 1;
    }
  }
  for (const auto &[name, grammar] : names) {
    llvm::outs() << name;
    if (classify)
      llvm::outs() << (grammar ? "\tgrammar" : "\toutside");
    llvm::outs() << "\n";
  }
  return 0;
}
