//===- VFABIDemangle.cpp - Vector-function ABI names of vector variants ---===//

#include "Utils/VFABIDemangle.h"

#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

namespace {

cl::opt<VFISAKind> VectorVariantISAOverride(
    "sycl-vector-variant-isa-encoding-override", cl::Hidden,
    cl::desc("Override target CPU ISA encoding for the Vector Variant passes."),
    cl::values(clEnumValN(VFISAKind::SSE, "SSE42", "SSE4.2"),
               clEnumValN(VFISAKind::AVX, "AVX1", "AVX1"),
               clEnumValN(VFISAKind::AVX2, "AVX2", "AVX2"),
               clEnumValN(VFISAKind::AVX512, "AVX512Core", "AVX512Core")));

/// Consumes a decimal number; false when `Text` does not start with a digit
/// or the number does not fit.
bool consumeNumber(StringRef &Text, unsigned &Value) {
  size_t Digits = 0;
  while (Digits < Text.size() && isDigit(Text[Digits]))
    ++Digits;
  if (Digits == 0)
    return false;
  if (Text.take_front(Digits).getAsInteger(10, Value))
    return false;
  Text = Text.drop_front(Digits);
  return true;
}

/// The linear kinds of a token letter: (plain step, step in a parameter).
std::optional<std::pair<VFParamKind, VFParamKind>> linearKinds(char Letter) {
  switch (Letter) {
  case 'l':
    return std::make_pair(VFParamKind::OMP_Linear, VFParamKind::OMP_LinearPos);
  case 'R':
    return std::make_pair(VFParamKind::OMP_LinearRef,
                          VFParamKind::OMP_LinearRefPos);
  case 'L':
    return std::make_pair(VFParamKind::OMP_LinearVal,
                          VFParamKind::OMP_LinearValPos);
  case 'U':
    return std::make_pair(VFParamKind::OMP_LinearUVal,
                          VFParamKind::OMP_LinearUValPos);
  default:
    return std::nullopt;
  }
}

/// Consumes one parameter code; false when the text holds none.
bool consumeParameter(StringRef &Text, unsigned Position, VFParameter &Out) {
  if (Text.empty())
    return false;
  const char Letter = Text.front();
  Out = VFParameter{Position, VFParamKind::Vector};
  if (Letter == 'v' || Letter == 'u') {
    Out.ParamKind = Letter == 'v' ? VFParamKind::Vector : VFParamKind::OMP_Uniform;
    Text = Text.drop_front();
  } else if (auto Kinds = linearKinds(Letter)) {
    Text = Text.drop_front();
    unsigned Value = 0;
    if (Text.consume_front("s")) {
      // The step is the value of the uniform parameter at this position.
      if (!consumeNumber(Text, Value) ||
          Value > static_cast<unsigned>(INT32_MAX))
        return false;
      Out.ParamKind = Kinds->second;
      Out.LinearStepOrPos = static_cast<int>(Value);
    } else {
      const bool Negative = Text.consume_front("n");
      Out.ParamKind = Kinds->first;
      Out.LinearStepOrPos = 1;
      if (consumeNumber(Text, Value)) {
        if (Value > static_cast<unsigned>(INT32_MAX))
          return false;
        Out.LinearStepOrPos = Negative ? -static_cast<int>(Value)
                                       : static_cast<int>(Value);
      } else if (Negative) {
        return false;
      }
    }
  } else {
    return false;
  }
  if (Text.consume_front("a")) {
    unsigned Alignment = 0;
    if (!consumeNumber(Text, Alignment) || !isPowerOf2_32(Alignment))
      return false;
    Out.Alignment = Align(Alignment);
  }
  return true;
}

} // namespace

std::string CompilationUtils::mangleVectorVariant(VFISAKind ISA, bool Masked,
                                                  unsigned VF,
                                                  ArrayRef<VFParameter> Parameters,
                                                  StringRef ScalarName,
                                                  StringRef VectorName) {
  std::string Name = "_ZGV";
  switch (ISA) {
  case VFISAKind::SSE:
    Name += 'b';
    break;
  case VFISAKind::AVX:
    Name += 'c';
    break;
  case VFISAKind::AVX2:
    Name += 'd';
    break;
  case VFISAKind::AVX512:
    Name += 'e';
    break;
  case VFISAKind::AdvancedSIMD:
    Name += 'n';
    break;
  case VFISAKind::SVE:
    Name += 's';
    break;
  case VFISAKind::RVV:
    Name += 'r';
    break;
  case VFISAKind::LLVM:
  case VFISAKind::Unknown:
    Name += VFABI::_LLVM_;
    break;
  }
  Name += Masked ? 'M' : 'N';
  Name += std::to_string(VF);
  for (const VFParameter &Parameter : Parameters) {
    auto AppendStep = [&](char Letter) {
      Name += Letter;
      const int Step = Parameter.LinearStepOrPos;
      if (Step < 0)
        Name += 'n' + std::to_string(-static_cast<int64_t>(Step));
      else if (Step != 1)
        Name += std::to_string(Step);
    };
    auto AppendPosition = [&](char Letter) {
      Name += Letter;
      Name += 's';
      Name += std::to_string(Parameter.LinearStepOrPos);
    };
    switch (Parameter.ParamKind) {
    case VFParamKind::Vector:
      Name += 'v';
      break;
    case VFParamKind::OMP_Uniform:
      Name += 'u';
      break;
    case VFParamKind::OMP_Linear:
      AppendStep('l');
      break;
    case VFParamKind::OMP_LinearRef:
      AppendStep('R');
      break;
    case VFParamKind::OMP_LinearVal:
      AppendStep('L');
      break;
    case VFParamKind::OMP_LinearUVal:
      AppendStep('U');
      break;
    case VFParamKind::OMP_LinearPos:
      AppendPosition('l');
      break;
    case VFParamKind::OMP_LinearRefPos:
      AppendPosition('R');
      break;
    case VFParamKind::OMP_LinearValPos:
      AppendPosition('L');
      break;
    case VFParamKind::OMP_LinearUValPos:
      AppendPosition('U');
      break;
    case VFParamKind::GlobalPredicate:
    case VFParamKind::Unknown:
      continue;
    }
    if (Parameter.Alignment != Align())
      Name += 'a' + std::to_string(Parameter.Alignment.value());
  }
  Name += '_';
  Name += ScalarName;
  if (!VectorName.empty()) {
    Name += '(';
    Name += VectorName;
    Name += ')';
  }
  return Name;
}

std::optional<VFISAKind> CompilationUtils::getVectorVariantISAOverride() {
  if (VectorVariantISAOverride.getNumOccurrences() == 0)
    return std::nullopt;
  return VectorVariantISAOverride.getValue();
}

VFISAKind CompilationUtils::isaKindOfToken(StringRef Token) {
  if (Token == VFABI::_LLVM_)
    return VFISAKind::LLVM;
  if (Token.size() != 1)
    return VFISAKind::Unknown;
  switch (Token.front()) {
  case 'b':
    return VFISAKind::SSE;
  case 'c':
    return VFISAKind::AVX;
  case 'd':
    return VFISAKind::AVX2;
  case 'e':
    return VFISAKind::AVX512;
  case 'n':
    return VFISAKind::AdvancedSIMD;
  case 's':
    return VFISAKind::SVE;
  case 'r':
    return VFISAKind::RVV;
  default:
    return VFISAKind::Unknown;
  }
}

std::optional<VFInfo> CompilationUtils::demangleForVFABI(StringRef MangledName) {
  StringRef Text = MangledName;
  if (!Text.consume_front("_ZGV"))
    return std::nullopt;

  VFInfo Info;
  if (Text.starts_with(VFABI::_LLVM_)) {
    Info.ISA = VFISAKind::LLVM;
    Text = Text.drop_front(StringRef(VFABI::_LLVM_).size());
  } else {
    if (Text.empty())
      return std::nullopt;
    Info.ISA = isaKindOfToken(Text.take_front());
    if (Info.ISA == VFISAKind::Unknown)
      return std::nullopt;
    Text = Text.drop_front();
  }

  bool Masked;
  if (Text.consume_front("M"))
    Masked = true;
  else if (Text.consume_front("N"))
    Masked = false;
  else
    return std::nullopt;

  unsigned Lanes = 0;
  if (!consumeNumber(Text, Lanes) || Lanes == 0)
    return std::nullopt;
  Info.Shape.VF = ElementCount::getFixed(Lanes);

  // Parameter codes up to the "_" that opens the scalar name.
  while (!Text.empty() && Text.front() != '_') {
    VFParameter Parameter;
    if (!consumeParameter(Text, Info.Shape.Parameters.size(), Parameter))
      return std::nullopt;
    Info.Shape.Parameters.push_back(Parameter);
  }
  if (!Text.consume_front("_"))
    return std::nullopt;

  // A step held in a parameter must name a uniform parameter of the list.
  for (const VFParameter &Parameter : Info.Shape.Parameters) {
    switch (Parameter.ParamKind) {
    case VFParamKind::OMP_LinearPos:
    case VFParamKind::OMP_LinearRefPos:
    case VFParamKind::OMP_LinearValPos:
    case VFParamKind::OMP_LinearUValPos: {
      const unsigned Position = static_cast<unsigned>(Parameter.LinearStepOrPos);
      if (Position >= Info.Shape.Parameters.size() ||
          Info.Shape.Parameters[Position].ParamKind != VFParamKind::OMP_Uniform)
        return std::nullopt;
      break;
    }
    default:
      break;
    }
  }

  // The scalar name, then the vector name in parentheses when present.
  const size_t Open = Text.find('(');
  if (Open == StringRef::npos) {
    Info.ScalarName = Text.str();
    Info.VectorName = MangledName.str();
  } else {
    if (!Text.ends_with(")") || Open + 2 > Text.size())
      return std::nullopt;
    Info.ScalarName = Text.take_front(Open).str();
    StringRef Vector = Text.slice(Open + 1, Text.size() - 1);
    if (Vector.empty() || Vector.contains('(') || Vector.contains(')'))
      return std::nullopt;
    Info.VectorName = Vector.str();
  }
  if (Info.ScalarName.empty())
    return std::nullopt;

  if (Masked)
    Info.Shape.Parameters.push_back(
        VFParameter{static_cast<unsigned>(Info.Shape.Parameters.size()),
                    VFParamKind::GlobalPredicate});
  return Info;
}
