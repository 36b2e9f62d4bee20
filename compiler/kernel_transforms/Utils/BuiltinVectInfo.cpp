//===- BuiltinVectInfo.cpp - Vector variants and aliases of built-ins -----===//
//
// The process-wide table of built-in vector variants: the caller's table (or
// the "sycl-vect-info" file), the rows generated here for the sub-group
// ballot, block reads and writes and row slices, and the rows of every
// work-group sort declaration seen. Also the alias map read from the
// "sycl-builtin-alias" file.
//
//===----------------------------------------------------------------------===//

#include "Utils/BuiltinVectInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/VFABIDemangle.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MemoryBuffer.h"

#include <memory>
#include <mutex>

using namespace llvm;
using namespace llvm::reflection;

namespace llvm {
namespace CompilationUtils {
std::string VectInfoFile;
} // namespace CompilationUtils
} // namespace llvm

static cl::opt<std::string, true>
    OptVectInfoFile("sycl-vect-info", cl::Hidden,
                    cl::location(CompilationUtils::VectInfoFile),
                    cl::value_desc("filename"),
                    cl::desc("Builtin VectInfo list"));

static cl::opt<std::string>
    OptBuiltinAliasFile("sycl-builtin-alias", cl::Hidden, cl::init(""),
                        cl::value_desc("filename"),
                        cl::desc("Builtin Alias map"));

namespace {

using VectInfo = std::tuple<std::string, std::string, std::string>;

std::vector<VectInfo> ExtendedVectInfos;
std::once_flag InitializeVectInfoFlag;
/// Builds of several threads add sort rows while others read the table.
std::mutex ExtendedVectInfosMutex;
/// What readers get: a copy of ExtendedVectInfos, made again only when rows
/// are added, and shared by every reader until then.
std::shared_ptr<const std::vector<VectInfo>> PublishedVectInfos =
    std::make_shared<const std::vector<VectInfo>>();
/// Names of the sort declarations whose rows are in the table. The rows
/// depend on the name alone, so a name seen in any module is never added
/// again (a module's address would be reused once the module is freed).
StringSet<> VisitedSortBuiltins;

constexpr unsigned VFs[] = {4, 8, 16, 32, 64};
constexpr char CallOnce[] = "kernel-call-once";

/// Each file is read on first need; its buffer, or the failure, is kept for
/// the life of the process, so a file is never read twice.
const ErrorOr<std::unique_ptr<MemoryBuffer>> &vectInfoFileBuffer() {
  static const ErrorOr<std::unique_ptr<MemoryBuffer>> BufOrErr =
      MemoryBuffer::getFile(CompilationUtils::VectInfoFile, /*IsText=*/true);
  return BufOrErr;
}

const ErrorOr<std::unique_ptr<MemoryBuffer>> &builtinAliasFileBuffer() {
  static const ErrorOr<std::unique_ptr<MemoryBuffer>> BufOrErr =
      MemoryBuffer::getFile(OptBuiltinAliasFile.getValue(), /*IsText=*/true);
  return BufOrErr;
}

/// The words of a vector-variant or alias file: split at blanks, ",", "{"
/// and "}", each stripped of its leading and trailing double quotes (so `""`
/// is an empty word).
SmallVector<StringRef, 0> tokenize(StringRef Text) {
  SmallVector<StringRef, 0> Tokens;
  Tokens.reserve(24576);
  SplitString(Text, Tokens, " \t\n\v\f\r,{}");
  for (StringRef &Token : Tokens)
    Token = Token.trim('"');
  return Tokens;
}

RefParamType primitive(TypePrimitiveEnum Kind) { return new PrimitiveType(Kind); }

RefParamType vectorOf(RefParamType Element, int Length) {
  return new reflection::VectorType(Element, Length);
}

RefParamType pointerTo(RefParamType Pointee, std::vector<TypeAttributeEnum> Attrs) {
  return new reflection::PointerType(Pointee, std::move(Attrs));
}

std::string mangled(StringRef Name, std::vector<RefParamType> Parameters,
                    width::V Width) {
  FunctionDescriptor FD;
  FD.name = Name.str();
  FD.parameters = std::move(Parameters);
  FD.width = Width;
  return NameMangleAPI::mangle(FD);
}

/// The variant string of a masked SSE-class variant with the given kinds.
std::string maskedVariant(unsigned VF, ArrayRef<VFParamKind> Kinds,
                          StringRef ScalarName, StringRef VectorName) {
  SmallVector<VFParameter, 8> Parameters;
  for (VFParamKind Kind : Kinds)
    Parameters.push_back(VFParameter{static_cast<unsigned>(Parameters.size()), Kind});
  Parameters.push_back(
      VFParameter{static_cast<unsigned>(Parameters.size()), VFParamKind::GlobalPredicate});
  return CompilationUtils::mangleVectorVariant(VFISAKind::SSE, /*Masked=*/true, VF, Parameters,
                             ScalarName, VectorName);
}

/// Each parameter widened VF times: a vector of n elements to one of n x VF,
/// anything else to a vector of VF of it. The element types are shared.
std::vector<RefParamType> widenParameters(std::vector<RefParamType> Parameters,
                                          unsigned VF) {
  std::vector<RefParamType> Widened;
  Widened.reserve(Parameters.size());
  for (const RefParamType &Parameter : Parameters) {
    if (const auto *Vector = dyn_cast<reflection::VectorType>(Parameter.get()))
      Widened.push_back(vectorOf(Vector->getElementType(),
                                 Vector->getLength() * static_cast<int>(VF)));
    else
      Widened.push_back(vectorOf(Parameter, static_cast<int>(VF)));
  }
  return Widened;
}

RefParamType uintMask(unsigned VF) {
  return vectorOf(primitive(PRIMITIVE_UINT), static_cast<int>(VF));
}

void pushSGBlockBuiltinDivergentVectInfo(const Twine &BaseName, unsigned Length,
                                         unsigned VF,
                                         const std::vector<RefParamType> &Parameters) {
  const std::string Base = BaseName.str();
  const std::string Scalar =
      mangled(Length == 1 ? Base : Base + std::to_string(Length), Parameters,
              width::SCALAR);
  std::vector<RefParamType> VectorParameters = widenParameters(Parameters, VF);
  VectorParameters.push_back(uintMask(VF));
  const std::string Vector =
      mangled(Base + std::to_string(Length) + "_" + std::to_string(VF),
              std::move(VectorParameters), width::NONE);
  SmallVector<VFParamKind, 4> Kinds(Parameters.size(), VFParamKind::Vector);
  ExtendedVectInfos.emplace_back(Scalar, CallOnce,
                                 maskedVariant(VF, Kinds, Scalar, Vector));
}

void pushSGBlockBuiltinDivergentVectInfo(StringRef Suffix, TypePrimitiveEnum Element,
                                         ArrayRef<unsigned> Lengths,
                                         ArrayRef<unsigned> VFList) {
  const std::string Read = ("zemyx_sub_group_block_read" + Suffix).str();
  const std::string Write = ("zemyx_sub_group_block_write" + Suffix).str();
  const RefParamType T = primitive(Element);
  const RefParamType Coordinate = vectorOf(primitive(PRIMITIVE_INT), 2);
  const RefParamType ReadOnly = primitive(PRIMITIVE_IMAGE2D_RO_T);
  const RefParamType WriteOnly = primitive(PRIMITIVE_IMAGE2D_WO_T);
  const RefParamType ReadWrite = primitive(PRIMITIVE_IMAGE2D_RW_T);
  for (unsigned Length : Lengths) {
    const RefParamType Data = Length == 1 ? T : vectorOf(T, static_cast<int>(Length));
    for (unsigned VF : VFList) {
      pushSGBlockBuiltinDivergentVectInfo(Read, Length, VF,
                                          {pointerTo(T, {ATTR_GLOBAL, ATTR_CONST})});
      pushSGBlockBuiltinDivergentVectInfo(Read, Length, VF,
                                          {pointerTo(T, {ATTR_LOCAL, ATTR_CONST})});
      pushSGBlockBuiltinDivergentVectInfo(Read, Length, VF, {ReadOnly, Coordinate});
      pushSGBlockBuiltinDivergentVectInfo(Read, Length, VF, {ReadWrite, Coordinate});
      pushSGBlockBuiltinDivergentVectInfo(Write, Length, VF,
                                          {pointerTo(T, {ATTR_GLOBAL}), Data});
      pushSGBlockBuiltinDivergentVectInfo(Write, Length, VF,
                                          {pointerTo(T, {ATTR_LOCAL}), Data});
      pushSGBlockBuiltinDivergentVectInfo(Write, Length, VF,
                                          {WriteOnly, Coordinate, Data});
      pushSGBlockBuiltinDivergentVectInfo(Write, Length, VF,
                                          {ReadWrite, Coordinate, Data});
    }
  }
}

void pushSGRowSliceBuiltinVectInfo() {
  for (StringRef Type : {"i8", "i16", "i32", "bf16", "f32", "f16"}) {
    const std::string Extract = ("sub_group_rowslice_extractelement." + Type).str();
    const std::string Insert = ("sub_group_rowslice_insertelement." + Type).str();
    for (unsigned VF : VFs) {
      const std::string Lanes = std::to_string(VF);
      ExtendedVectInfos.emplace_back(Extract, CallOnce, "_ZGVbN" + Lanes + "u_" + Extract);
      ExtendedVectInfos.emplace_back(Extract, CallOnce, "_ZGVbM" + Lanes + "u_" + Extract);
      ExtendedVectInfos.emplace_back(Insert, CallOnce, "_ZGVbN" + Lanes + "uv_" + Insert);
      ExtendedVectInfos.emplace_back(Insert, CallOnce, "_ZGVbM" + Lanes + "uv_" + Insert);
    }
  }
}

/// The five rows of one sort declaration: the first `Widen.size()`
/// parameters vary per lane, the others are uniform.
void pushWGSortBuiltinVectInfo(const std::vector<RefParamType> &Widen,
                               const std::vector<RefParamType> &Uniform,
                               ArrayRef<VFParamKind> Kinds, StringRef Name,
                               StringRef FunctionName) {
  for (unsigned VF : VFs) {
    std::vector<RefParamType> Parameters = widenParameters(Widen, VF);
    Parameters.insert(Parameters.end(), Uniform.begin(), Uniform.end());
    Parameters.push_back(uintMask(VF));
    const std::string Vector = mangled(Name, std::move(Parameters), width::NONE);
    ExtendedVectInfos.emplace_back(FunctionName.str(), CallOnce,
                                   maskedVariant(VF, Kinds, FunctionName, Vector));
  }
}

void pushWGSortBuiltinVectorInfo(const Module &M) {
  for (const Function &F : M) {
    if (!F.isDeclaration() || !CompilationUtils::isWorkGroupSort(F.getName()))
      continue;
    if (!VisitedSortBuiltins.insert(F.getName()).second)
      continue;
    const FunctionDescriptor D = NameMangleAPI::demangle(F.getName());
    const size_t N = CompilationUtils::isWorkGroupKeyOnlySort(F.getName()) ? 1 : 2;
    // A name that does not demangle into at least N parameters has no lane
    // parameters to widen.
    if (D.isNull() || D.parameters.size() < N)
      continue;
    std::vector<RefParamType> Widen(D.parameters.begin(), D.parameters.begin() + N);
    std::vector<RefParamType> Uniform(D.parameters.begin() + N, D.parameters.end());
    SmallVector<VFParamKind, 8> Kinds(N, VFParamKind::Vector);
    Kinds.append(Uniform.size(), VFParamKind::OMP_Uniform);
    pushWGSortBuiltinVectInfo(Widen, Uniform, Kinds, D.name, F.getName());
  }
}

void initializeVectInfoOnce(ArrayRef<CompilationUtils::VectorVariantRow> Infos) {
  if (!Infos.empty()) {
    ExtendedVectInfos.reserve(Infos.size() + 963);
    for (const CompilationUtils::VectorVariantRow &Row : Infos)
      ExtendedVectInfos.emplace_back(Row.ScalarName, Row.Kind, Row.Descriptor);
  } else if (OptVectInfoFile.getNumOccurrences()) {
    const auto &BufOrErr = vectInfoFileBuffer();
    if (BufOrErr) {
      SmallVector<StringRef, 0> Tokens = tokenize((*BufOrErr)->getBuffer());
      // A last incomplete triple is ignored.
      for (size_t I = 0; I + 2 < Tokens.size(); I += 3)
        ExtendedVectInfos.emplace_back(Tokens[I].str(), Tokens[I + 1].str(),
                                       Tokens[I + 2].str());
    }
  }

  for (unsigned VF : {4u, 8u, 16u})
    ExtendedVectInfos.emplace_back(
        "zemyx_sub_group_ballot", CallOnce,
        "_ZGVbM" + std::to_string(VF) + "v_zemyx_sub_group_balloti(zemyx_sub_group_ballot_vf" +
            std::to_string(VF) + ")");

  pushSGBlockBuiltinDivergentVectInfo("", PRIMITIVE_UINT, {1, 2, 4, 8}, VFs);
  pushSGBlockBuiltinDivergentVectInfo("_uc", PRIMITIVE_UCHAR, {1, 2, 4, 8, 16}, VFs);
  pushSGBlockBuiltinDivergentVectInfo("_us", PRIMITIVE_USHORT, {1, 2, 4, 8}, VFs);
  pushSGBlockBuiltinDivergentVectInfo("_ui", PRIMITIVE_UINT, {1, 2, 4, 8}, VFs);
  pushSGBlockBuiltinDivergentVectInfo("_ul", PRIMITIVE_ULONG, {1, 2, 4, 8}, VFs);

  pushSGRowSliceBuiltinVectInfo();
}

} // namespace

namespace llvm {
namespace CompilationUtils {

void initializeVectInfo(ArrayRef<VectorVariantRow> Infos, const Module &M) {
  std::lock_guard<std::mutex> Lock(ExtendedVectInfosMutex);
  std::call_once(InitializeVectInfoFlag, initializeVectInfoOnce, Infos);
  pushWGSortBuiltinVectorInfo(M);
  // Rows are only ever appended: a size that differs means new rows.
  if (PublishedVectInfos->size() != ExtendedVectInfos.size())
    PublishedVectInfos = std::make_shared<const std::vector<VectInfo>>(ExtendedVectInfos);
}

VectInfoSnapshot getExtendedVectInfos() {
  std::lock_guard<std::mutex> Lock(ExtendedVectInfosMutex);
  return VectInfoSnapshot(PublishedVectInfos);
}

void initializeBuiltinAliases(StringMap<std::string> &Aliases) {
  if (!Aliases.empty() || !OptBuiltinAliasFile.getNumOccurrences())
    return;
  const auto &BufOrErr = builtinAliasFileBuffer();
  if (!BufOrErr)
    return;
  SmallVector<StringRef, 0> Tokens = tokenize((*BufOrErr)->getBuffer());
  // A last token without a partner is ignored; the first pair of a key wins.
  for (size_t I = 0; I + 1 < Tokens.size(); I += 2)
    Aliases.try_emplace(Tokens[I], Tokens[I + 1].str());
}

} // namespace CompilationUtils
} // namespace llvm
