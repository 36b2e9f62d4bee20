//===- VFABIDemangle.cpp - Vector-function ABI names of vector variants ---===//

#include "Utils/VFABIDemangle.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

namespace {

// No default is given, so the value alone cannot show whether the option was passed.
// getVectorVariantISAOverride therefore looks at the number of occurrences before it reads the
// value.
cl::opt<VFISAKind> VectorVariantISAOverride(
    "sycl-vector-variant-isa-encoding-override", cl::Hidden,
    cl::desc("Override target CPU ISA encoding for Vector Variant passes."),
    cl::values(clEnumValN(VFISAKind::SSE, "SSE42", "SSE42"),
               clEnumValN(VFISAKind::AVX, "AVX1", "AVX1"),
               clEnumValN(VFISAKind::AVX2, "AVX2", "AVX2"),
               clEnumValN(VFISAKind::AVX512, "AVX512Core", "AVX512Core")));

/// Consumes a decimal number; false when `Text` does not start with a digit
/// or the number does not fit.
bool consumeNumber(StringRef &Text, unsigned &Value) {
  // The digits are counted first because getAsInteger rejects a string with anything after the
  // number. For "8vv_f", one digit is cut off, Value becomes 8 and Text is left as "vv_f".
  size_t Digits = 0;
  while (Digits < Text.size() && isDigit(Text[Digits]))
    ++Digits;
  if (Digits == 0)
    return false;
  // getAsInteger returns true on failure, here when the number overflows `unsigned`, as 4294967296
  // does. Text is not advanced on either failure path.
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

/// Whether `Letter` starts a parameter code.
bool startsParameter(char Letter) {
  // The "_" before the scalar name is not among these letters, which is how the loop in
  // demangleForVFABI finds the end of the list.
  return Letter == 'v' || Letter == 't' || Letter == 'u' || linearKinds(Letter).has_value();
}

/// Consumes one parameter code, which the text starts with; false when it
/// is malformed.
bool consumeParameter(StringRef &Text, unsigned Position, VFParameter &Out) {
  // front() needs non-empty text; the caller has checked that with startsParameter.
  const char Letter = Text.front();
  Text = Text.drop_front();
  // "v" and "t" both keep this default kind, so the difference is lost: mangling such a parameter
  // again writes "v".
  Out = VFParameter{Position, VFParamKind::Vector};
  if (Letter == 'u') {
    Out.ParamKind = VFParamKind::OMP_Uniform;
  } else if (auto Kinds = linearKinds(Letter)) {
    unsigned Value = 0;
    // "ls2" gives the position kind with 2 in LinearStepOrPos. Whether parameter 2 is uniform
    // cannot be checked yet, since it may come later in the list; demangleForVFABI does that once
    // the list is complete.
    if (Text.consume_front("s")) {
      // The step is the value of the uniform parameter at this position.
      if (!consumeNumber(Text, Value) || Value > static_cast<unsigned>(INT32_MAX))
        return false;
      Out.ParamKind = Kinds->second;
      Out.LinearStepOrPos = static_cast<int>(Value);
    } else {
      const bool Negative = Text.consume_front("n");
      Out.ParamKind = Kinds->first;
      // A missing number means 1, so "l" is step 1, "ln" is -1 and "ln4" is -4.
      Value = 1;
      if (!Text.empty() && isDigit(Text.front()) && !consumeNumber(Text, Value))
        return false;
      // The step must fit in 32 bits.
      const int64_t Step = Negative ? -static_cast<int64_t>(Value) : static_cast<int64_t>(Value);
      // The sign is applied in 64 bits, which lets "n2147483648" through as INT32_MIN while the
      // same number without "n" is rejected.
      if (Step < INT32_MIN || Step > INT32_MAX)
        return false;
      Out.LinearStepOrPos = static_cast<int>(Step);
    }
  }
  // The suffix may follow any kind of parameter. Zero is not a power of two, so "a0" fails here
  // and never reaches Align, which requires a non-zero power of two.
  if (Text.consume_front("a")) {
    unsigned Alignment = 0;
    if (!consumeNumber(Text, Alignment) || !isPowerOf2_32(Alignment))
      return false;
    Out.Alignment = Align(Alignment);
  }
  return true;
}

/// The token of an instruction-set class; the cmdtarget letters for the
/// x86 classes when `Cmdtarget`.
StringRef isaToken(VFISAKind ISA, bool Cmdtarget) {
  // isaKindOfToken is the reverse mapping and takes both letters of an x86 class. A letter changed
  // here must be changed there too, or names no longer decode to the class they were built from.
  switch (ISA) {
  case VFISAKind::SSE:
    return Cmdtarget ? "x" : "b";
  case VFISAKind::AVX:
    return Cmdtarget ? "y" : "c";
  case VFISAKind::AVX2:
    return Cmdtarget ? "Y" : "d";
  case VFISAKind::AVX512:
    return Cmdtarget ? "Z" : "e";
  case VFISAKind::AdvancedSIMD:
    return "n";
  case VFISAKind::SVE:
    return "s";
  case VFISAKind::RVV:
    return "r";
  case VFISAKind::LLVM:
    return VFABI::_LLVM_;
  case VFISAKind::Unknown:
    break;
  }
  // demangleForVFABI accepts this word and turns it back into Unknown.
  return "_unknown_";
}

/// Everything of a variant name up to and including the scalar name.
std::string mangleBody(StringRef ISAToken, bool Masked, StringRef VF,
                       ArrayRef<VFParameter> Parameters, StringRef ScalarName) {
  std::string Name = "_ZGV";
  Name += ISAToken;
  Name += Masked ? 'M' : 'N';
  Name += VF;
  for (const VFParameter &Parameter : Parameters) {
    auto AppendStep = [&](char Letter) {
      Name += Letter;
      const int Step = Parameter.LinearStepOrPos;
      // Negating in 64 bits keeps INT32_MIN valid: it is written as "n2147483648". A step of 1 is
      // left out because the parser assumes it.
      if (Step < 0)
        Name += 'n' + std::to_string(-static_cast<int64_t>(Step));
      else if (Step != 1)
        Name += std::to_string(Step);
    };
    auto AppendPosition = [&](char Letter) {
      Name += Letter;
      Name += 's';
      // A position is written even when it is 1, because the parser requires a number after "s".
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
      // This moves on to the next parameter, so the alignment suffix below is skipped as well. A
      // mask shows up only as the "M" written earlier.
      continue;
    }
    // Align() is an alignment of 1, which is also what a parameter without a suffix has, so "a1"
    // is dropped from the name.
    if (Parameter.Alignment != Align())
      Name += 'a' + std::to_string(Parameter.Alignment.value());
  }
  Name += '_';
  Name += ScalarName;
  return Name;
}

} // namespace

// Uses the b, c, d and e letters for the x86 classes. AVX2, unmasked, 8 lanes, a vector and a
// uniform parameter, "foo" and "bar" give "_ZGVdN8vu_foo(bar)".
std::string CompilationUtils::mangleVectorVariant(VFISAKind ISA, bool Masked,
                                                  unsigned VF,
                                                  ArrayRef<VFParameter> Parameters,
                                                  StringRef ScalarName,
                                                  StringRef VectorName) {
  std::string Name = mangleBody(isaToken(ISA, /*Cmdtarget=*/false), Masked,
                                std::to_string(VF), Parameters, ScalarName);
  if (!VectorName.empty())
    Name += ("(" + VectorName + ")").str();
  return Name;
}

std::string CompilationUtils::mangleVectorVariant(const VFInfo &Info) {
  // A scalable count is written as "x" without its minimum, which decodes as a scalable count of
  // 0.
  const std::string VF =
      Info.Shape.VF.isScalable() ? "x" : std::to_string(Info.Shape.VF.getKnownMinValue());
  // The ISA class does not record which letter set was used, so the set is picked from the vector
  // name. An AVX2 variant whose vector name is "_ZGVYN8v_foo" gets "Y" rather than "d" and so
  // matches that name.
  std::string Name = mangleBody(isaToken(Info.ISA, isZemyxVFABIMangling(Info)), Info.isMasked(),
                                VF, Info.Shape.Parameters, Info.ScalarName);
  // LLVM's own variants keep the parentheses even when the names match, because demangleForVFABI
  // rejects an "_LLVM_" name without them.
  if (Name == Info.VectorName && Info.ISA != VFISAKind::LLVM)
    return Name;
  return Name + "(" + Info.VectorName + ")";
}

// The mask goes after the listed kinds, at position Kinds.size(). For example, AVX512, masked, 16
// lanes, one vector kind and "foo" give parameters 0 (vector) and 1 (predicate), with
// "_ZGVeM16v_foo" as both names.
CompilationUtils::NamedVFInfo
CompilationUtils::NamedVFInfo::get(VFISAKind ISA, bool Masked, unsigned VF,
                                   ArrayRef<VFParamKind> Kinds, StringRef ScalarName,
                                   StringRef VectorName) {
  NamedVFInfo Result;
  VFInfo &Info = Result.Info;
  Info.ISA = ISA;
  Info.Shape.VF = ElementCount::getFixed(VF);
  for (unsigned I = 0; I < Kinds.size(); ++I)
    Info.Shape.Parameters.push_back(VFParameter{I, Kinds[I]});
  if (Masked)
    Info.Shape.Parameters.push_back(
        VFParameter{static_cast<unsigned>(Kinds.size()), VFParamKind::GlobalPredicate});
  Info.ScalarName = ScalarName.str();
  const std::string Mangled =
      mangleVectorVariant(ISA, Masked, VF, Info.Shape.Parameters, ScalarName, "");
  if (VectorName.empty()) {
    Info.VectorName = Mangled;
    Result.FullName = Mangled;
  } else {
    Info.VectorName = VectorName.str();
    Result.FullName = Mangled + "(" + Info.VectorName + ")";
  }
  return Result;
}

// Call this after changing Info, as FullName does not follow by itself. If the lane count goes
// from 8 to 16, "_ZGVdN8v_foo" becomes "_ZGVdN16v_foo" in both names, while a vector name "bar"
// stays and only FullName changes, to "_ZGVdN16v_foo(bar)".
void CompilationUtils::NamedVFInfo::recomputeNames() {
  ArrayRef<VFParameter> Parameters = Info.Shape.Parameters;
  const auto Predicate = llvm::find_if(Parameters, [](const VFParameter &Parameter) {
    return Parameter.ParamKind == VFParamKind::GlobalPredicate;
  });
  // This must be decided before the list is shortened, since afterwards the predicate's place is
  // the end of the list. Only the local view shrinks; Info keeps its parameters.
  const bool Masked = Predicate != Parameters.end();
  Parameters = Parameters.take_front(Predicate - Parameters.begin());
  const std::string Mangled = mangleVectorVariant(
      Info.ISA, Masked, Info.Shape.VF.getKnownMinValue(), Parameters, Info.ScalarName, "");
  if (StringRef(Info.VectorName).starts_with("_ZGV")) {
    Info.VectorName = Mangled;
    FullName = Mangled;
  } else {
    FullName = Mangled + "(" + Info.VectorName + ")";
  }
}

bool CompilationUtils::isZemyxVFABIMangling(const VFInfo &Info) {
  const StringRef Name = Info.VectorName;
  // The size check guards the read of Name[4]. Case matters: "y" is AVX and "Y" is AVX2.
  return Name.size() > 4 && Name.starts_with("_ZGV") && StringRef("xyYZ").contains(Name[4]);
}

bool CompilationUtils::hasPackedMask(const VFInfo &Info) {
  // "_ZGVZM16v_foo" qualifies, whereas "_ZGVeM16v_foo" is also masked AVX512 but does not use the
  // cmdtarget letter.
  return Info.ISA == VFISAKind::AVX512 && Info.isMasked() && isZemyxVFABIMangling(Info);
}

IntegerType *CompilationUtils::getPackedMaskArgumentTy(LLVMContext &Context, unsigned Lanes) {
  return Lanes <= 32 ? Type::getInt32Ty(Context) : Type::getInt64Ty(Context);
}

std::optional<VFISAKind> CompilationUtils::getVectorVariantISAOverride() {
  if (VectorVariantISAOverride.getNumOccurrences() == 0)
    return std::nullopt;
  return VectorVariantISAOverride.getValue();
}

VFISAKind CompilationUtils::isaKindOfToken(StringRef Token) {
  if (Token == VFABI::_LLVM_)
    return VFISAKind::LLVM;
  // Also keeps front() away from an empty token.
  if (Token.size() != 1)
    return VFISAKind::Unknown;
  switch (Token.front()) {
  case 'b':
  case 'x':
    return VFISAKind::SSE;
  case 'c':
  case 'y':
    return VFISAKind::AVX;
  case 'd':
  case 'Y':
    return VFISAKind::AVX2;
  case 'e':
  case 'Z':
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
  // The two word tokens start with "_", which the letter test below would reject, so they are
  // tried first.
  if (Text.consume_front(VFABI::_LLVM_)) {
    Info.ISA = VFISAKind::LLVM;
  } else if (Text.consume_front("_unknown_")) {
    Info.ISA = VFISAKind::Unknown;
  } else {
    if (Text.empty() || !isAlpha(Text.front()))
      return std::nullopt;
    // A letter without a class is not an error: parsing goes on with Unknown.
    Info.ISA = isaKindOfToken(Text.take_front());
    Text = Text.drop_front();
  }

  bool Masked;
  if (Text.consume_front("M"))
    Masked = true;
  else if (Text.consume_front("N"))
    Masked = false;
  else
    return std::nullopt;

  if (Text.consume_front("x")) {
    if (Info.ISA != VFISAKind::SVE && Info.ISA != VFISAKind::RVV)
      return std::nullopt;
    Info.Shape.VF = ElementCount::getScalable(0);
  } else {
    unsigned Lanes = 0;
    if (!consumeNumber(Text, Lanes) || Lanes == 0)
      return std::nullopt;
    Info.Shape.VF = ElementCount::getFixed(Lanes);
  }

  // Parameter codes up to the first character that starts none.
  while (!Text.empty() && startsParameter(Text.front())) {
    VFParameter Parameter;
    // The position is the number of parameters decoded so far.
    if (!consumeParameter(Text, Info.Shape.Parameters.size(), Parameter))
      return std::nullopt;
    Info.Shape.Parameters.push_back(Parameter);
  }
  if (!Text.consume_front("_"))
    return std::nullopt;

  // A step held in a parameter must name a uniform parameter of the list.
  for (const VFParameter &Parameter : Info.Shape.Parameters) {
    // Runs on the complete list, so a uniform may follow its user: "ls1u" is accepted, while "ls0"
    // alone names itself and fails.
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

  // The scalar name runs to the first "("; the vector name, when given,
  // from there to the closing ")" that ends the name.
  const size_t Open = Text.find('(');
  if (Open == StringRef::npos) {
    if (Info.ISA == VFISAKind::LLVM)
      return std::nullopt;
    Info.ScalarName = Text.str();
    Info.VectorName = MangledName.str();
  } else {
    // The second test rejects an empty vector name: in "foo()" Open is 3 and the size 5, so 5 >= 5
    // fails it, while "foo(b)" has size 6 and passes.
    if (!Text.ends_with(")") || Open + 2 >= Text.size())
      return std::nullopt;
    Info.ScalarName = Text.take_front(Open).str();
    Info.VectorName = Text.slice(Open + 1, Text.size() - 1).str();
  }
  if (Info.ScalarName.empty())
    return std::nullopt;

  // Added after the position checks and behind the coded parameters, so the positions written in
  // the name stay valid.
  if (Masked)
    Info.Shape.Parameters.push_back(
        VFParameter{static_cast<unsigned>(Info.Shape.Parameters.size()),
                    VFParamKind::GlobalPredicate});
  return Info;
}
