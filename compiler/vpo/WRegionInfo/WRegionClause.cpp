//===- WRegionClause.cpp - Clause items and clause containers -------------===//

#include "WRegionInfo/WRegionClause.h"

#include "Utils/VPOAnalysisUtils.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Use.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;
using namespace llvm::vpo;

// Holds the data and the debug printing behind OpenMP clause items. Static tables turn enum values
// into names, and conversion functions translate between clause IDs and internal kinds. Operands
// reach an item through parsing methods, which read IR operand lists into helper functions, array
// section dimensions, source names or runtime preferences. Printing then goes the other way: most
// typed items build their text from the shared ItemTyped routines and add their own labels around
// it. The command line options in this file change how much source text is kept and how typed
// items start out.
static cl::opt<bool> ParseFullOpndSourceInfo(
    "vpo-paropt-parse-full-opnd-source-info", cl::init(false), cl::Hidden,
    cl::desc("Parse the full source info for NAMED clause operands: "
             "name/filename/line/column. The default is 'false', to just parse the name."));

// Read once per item, in the ItemTyped constructor, so it sets the starting pointer-to-pointer
// state and has no effect on items that already exist.
static cl::opt<bool> UseDevicePtrIsDefaultByRef(
    "vpo-paropt-use-device-ptr-is-default-by-ref", cl::init(false), cl::Hidden,
    cl::desc("Temporary flag to be used until Clang starts adding PTR_TO_PTR modifier to "
             "use_device_ptr clause."));

// Registered for command lines that pass it; nothing reads it.
static cl::opt<bool> UseValueNamesInsteadOfNamedClauses(
    "vpo-paropt-use-value-names-instead-of-named-clauses", cl::init(false), cl::Hidden,
    cl::desc("Use value name of the clause item instead of named clause."));

// The option object is static to this file, so this accessor is how code elsewhere learns whether
// file, line and column are kept.
bool vpo::parseFullOperandSourceInfo() { return ParseFullOpndSourceInfo; }

//===----------------------------------------------------------------------===//
// Name tables
//===----------------------------------------------------------------------===//

StringRef WRNNameTable::lookup(unsigned Key) const {
  // A linear scan by key, not an index, because the keys may have gaps: the schedule table jumps
  // from 18 to 33 and from 43 to 65.
  for (size_t I = 0; I < Size; ++I)
    if (Rows[I].first == Key)
      return Rows[I].second;
  // An unknown key gives an empty name instead of an assertion, so a printer that streams the
  // result simply shows nothing for it.
  return StringRef();
}

namespace {
using Row = std::pair<unsigned, StringLiteral>;

// The numbers in these tables are keys that must equal the enum values passed to lookup.
// Renumbering an enum without updating its rows makes dumps show a wrong or empty name, with no
// compile error.
constexpr Row DefaultRows[] = {
    {0, "UNSPECIFIED"}, {1, "NONE"}, {2, "SHARED"}, {3, "PRIVATE"}, {4, "FIRSTPRIVATE"}};
// These rows are ordered by number, while WRNDefaultmapBehaviorFromClauseID yields the enum value
// from a clause ID; a new behavior needs an entry in both places.
constexpr Row DefaultmapBehaviorRows[] = {
    {0, "UNSPECIFIED"}, {1, "ALLOC"}, {2, "TO"},      {3, "FROM"},   {4, "TOFROM"},
    {5, "FIRSTPRIVATE"}, {6, "NONE"}, {7, "DEFAULT"}, {8, "PRESENT"}};
constexpr Row DefaultmapCategoryRows[] = {
    {0, "UNSPECIFIED"}, {1, "AGGREGATE"}, {2, "ALLOCATABLE"}, {3, "POINTER"}, {4, "SCALAR"}};
constexpr Row AtomicRows[] = {{0, "UPDATE"}, {1, "READ"}, {2, "WRITE"}, {3, "CAPTURE"}};
constexpr Row CancelRows[] = {
    {0, "ERROR"}, {1, "PARALLEL"}, {2, "LOOP"}, {3, "SECTIONS"}, {4, "TASKGROUP"}};
constexpr Row ProcBindRows[] = {
    {0, "UNSPECIFIED"}, {1, "TRUE"}, {2, "PRIMARY"}, {3, "CLOSE"}, {4, "SPREAD"}};
constexpr Row LoopBindRows[] = {{0, "UNSPECIFIED"}, {1, "TEAMS"}, {2, "PARALLEL"}, {3, "THREAD"}};
constexpr Row LoopOrderRows[] = {
    {0, "UNSPECIFIED"}, {1, "UNCONSTRAINED CONCURRENT"}, {2, "REPRODUCIBLE CONCURRENT"}};
constexpr Row DeviceTypeRows[] = {{0, "UNSPECIFIED"}, {1, "ANY"}, {2, "HOST"}, {3, "NOHOST"}};
// Each ordered kind from 65 to 75 is its unordered counterpart plus 32: Static is 33 and Ordered
// Static is 65, Guided Analytical is 43 and Ordered Guided Analytical is 75. Crew Loop and the two
// distribute kinds have no ordered form here.
constexpr Row ScheduleRows[] = {
    {18, "Crew Loop"},
    {33, "Static"},
    {34, "Static Even"},
    {35, "Dynamic"},
    {36, "Guided"},
    {37, "Runtime"},
    {38, "Auto"},
    {39, "Trapezoidal"},
    {40, "Static Greedy"},
    {41, "Static Balanced"},
    {42, "Guided Iterative"},
    {43, "Guided Analytical"},
    {65, "Ordered Static"},
    {66, "Ordered Static Even"},
    {67, "Ordered Dynamic"},
    {68, "Ordered Guided"},
    {69, "Ordered Runtime"},
    {70, "Ordered Auto"},
    {71, "Ordered Trapezoidal"},
    {72, "Ordered Static Greedy"},
    {73, "Ordered Static Balanced"},
    {74, "Ordered Guided Iterative"},
    {75, "Ordered Guided Analytical"},
    {91, "Distribute Static"},
    {92, "Distribute Static Even"}};
} // namespace

// The row count is taken from the array itself, so adding a row above needs no other change. The
// macro is undefined again once the tables exist.
#define NAME_TABLE(NAME, ROWS) const WRNNameTable vpo::NAME(ROWS, std::size(ROWS));
NAME_TABLE(WRNDefaultName, DefaultRows)
NAME_TABLE(WRNDefaultmapBehaviorName, DefaultmapBehaviorRows)
NAME_TABLE(WRNDefaultmapCategoryName, DefaultmapCategoryRows)
NAME_TABLE(WRNAtomicName, AtomicRows)
NAME_TABLE(WRNCancelName, CancelRows)
NAME_TABLE(WRNProcBindName, ProcBindRows)
NAME_TABLE(WRNLoopBindName, LoopBindRows)
NAME_TABLE(WRNLoopOrderName, LoopOrderRows)
NAME_TABLE(WRNDeviceTypeName, DeviceTypeRows)
NAME_TABLE(WRNScheduleName, ScheduleRows)
#undef NAME_TABLE

WRNDefaultmapBehavior vpo::WRNDefaultmapBehaviorFromClauseID(int ClauseId) {
  switch (ClauseId) {
  case QUAL_OMP_DEFAULTMAP_ALLOC: return WRNDefaultmapAlloc;
  case QUAL_OMP_DEFAULTMAP_DEFAULT: return WRNDefaultmapDefault;
  case QUAL_OMP_DEFAULTMAP_FIRSTPRIVATE: return WRNDefaultmapFirstprivate;
  case QUAL_OMP_DEFAULTMAP_FROM: return WRNDefaultmapFrom;
  case QUAL_OMP_DEFAULTMAP_NONE: return WRNDefaultmapNone;
  case QUAL_OMP_DEFAULTMAP_PRESENT: return WRNDefaultmapPresent;
  case QUAL_OMP_DEFAULTMAP_TO: return WRNDefaultmapTo;
  case QUAL_OMP_DEFAULTMAP_TOFROM: return WRNDefaultmapToFrom;
  // An ID that is not a defaultmap behavior maps to the absent value, so callers need not filter
  // IDs first but cannot tell a wrong ID from a missing clause.
  default: return WRNDefaultmapAbsent;
  }
}

//===----------------------------------------------------------------------===//
// Small printers
//===----------------------------------------------------------------------===//

void vpo::printOperandOrNull(const Value *V, formatted_raw_ostream &OS, bool PrintType) {
  // Optional operands are common in these items, and calling printAsOperand through a null pointer
  // would be undefined, so the dump shows the word null instead.
  if (V)
    V->printAsOperand(OS, PrintType);
  else
    OS << "null";
}

void vpo::printFnPtr(const Function *F, formatted_raw_ostream &OS, bool PrintType) {
  if (F)
    F->printAsOperand(OS, PrintType);
  else
    OS << "UNSPECIFIED";
}

// Starts a clause line and reports whether items should follow. With Depth 2 and Size 3 it writes
// four spaces, the clause name and " clause (size=3): ", then returns true.
bool vpo::printClauseHeader(formatted_raw_ostream &OS, int ClauseId, size_t Size,
                            unsigned Depth, unsigned Verbosity) {
  OS.indent(2 * Depth) << VPOAnalysisUtils::getOmpClauseName(ClauseId) << " clause";
  // An empty clause already ends its own line here, so on false the caller should print neither
  // items nor the closing newline of printClauseEnd.
  if (Size == 0) {
    OS << ": UNSPECIFIED\n";
    return false;
  }
  OS << " (size=" << Size << "): ";
  return true;
}

void vpo::printClauseEnd(formatted_raw_ostream &OS) { OS << "\n"; }

//===----------------------------------------------------------------------===//
// Source information and array sections
//===----------------------------------------------------------------------===//

void OpndSrcInfoTy::extractInfoFromGlobalString(GlobalVariable *G) {
  // All fields are reset before parsing, so reusing the object with a null global, or one without
  // a constant data initializer, leaves empty strings and not the previous operand's text.
  SourceGlobal = G;
  Name.clear();
  FileName.clear();
  Line.clear();
  Column.clear();
  StringRef Data;
  if (G && G->hasInitializer())
    if (const auto *CDS = dyn_cast<ConstantDataSequential>(G->getInitializer()))
      Data = CDS->getRawDataValues();
  // Drops the string's last byte, the terminator of a C string, and then its first character, the
  // leading separator. Both steps test for empty data because drop_back and drop_front assert when
  // asked for more than is there.
  if (!Data.empty())
    Data = Data.drop_back();
  if (!Data.empty())
    Data = Data.drop_front();
  // For the bytes ";x;a.c;3;7;;" plus terminator, the text is now "x;a.c;3;7;;", so Name becomes
  // "x" and Rest "a.c;3;7;;". Without a separator the whole text becomes the name and Rest is
  // empty.
  auto [Left, Rest] = Data.split(';');
  Name = Left.str();
  if (!ParseFullOpndSourceInfo)
    return;
  // Peels off one field per pass in the fixed order file, line, column; the example gives "a.c",
  // "3" and "7". When the text runs out, split returns empty pieces, so missing fields stay empty.
  for (std::string *Field : {&FileName, &Line, &Column}) {
    std::tie(Left, Rest) = Rest.split(';');
    *Field = Left.str();
  }
}

void OpndSrcInfoTy::print(formatted_raw_ostream &OS) const {
  OS << "Name: " << Name;
  if (!ParseFullOpndSourceInfo)
    return;
  if (!FileName.empty())
    OS << ", FileName: " << FileName;
  if (!Line.empty())
    OS << ", Line: " << Line;
  if (!Column.empty())
    OS << ", Column: " << Column;
}

// Expects operand 1 to be the dimension count and a lower bound, length and stride for each
// dimension from operand 2 on. Operand 0 is not read. Returns false, with no dimension added, if
// the layout does not fit.
bool ArraySectionInfo::populateArraySectionDims(const Use *Args, unsigned N) {
  // Checking N first also keeps the unsigned N - 2 below from wrapping around.
  if (!Args || N < 2)
    return false;
  const auto *Count = dyn_cast<ConstantInt>(Args[1].get());
  // Bounds the count by the operands really present: with N = 8 at most (8 - 2) / 3 = 2 dimensions
  // are accepted. Comparing the APInt directly means that a constant wider than 64 bits is
  // rejected before getZExtValue could assert on it.
  if (!Count || Count->getValue().ugt((N - 2) / 3))
    return false;
  const uint64_t NumDims = Count->getZExtValue();
  // Dimension D starts at operand 2 + 3 * D, so D = 1 reads operands 5, 6 and 7, the last ones
  // when N is 8.
  for (uint64_t D = 0; D < NumDims; ++D)
    addDimension(Args[2 + 3 * D].get(), Args[3 + 3 * D].get(), Args[4 + 3 * D].get());
  return true;
}

// A missing value counts as not variable, which lets callers test optional bounds without a
// separate null check.
static bool isPresentAndNotConstant(const Value *V) { return V && !isa<ConstantInt>(V); }

bool ArraySectionInfo::isArraySectionWithVariableLengthOrOffset() const {
  // One dimension with a non-constant bound or length is enough. The stride is not considered, so
  // a section whose stride alone varies gives false.
  for (const Dim &D : Dims)
    if (isPresentAndNotConstant(D.LowerBound) || isPresentAndNotConstant(D.Length))
      return true;
  return false;
}

void ArraySectionInfo::print(formatted_raw_ostream &OS, bool PrintType) const {
  // The dimensions decide whether there is a section at all; without them nothing is printed, even
  // if Offset, Size or ElementType is set. Callers rely on this and may call print for items that
  // have no dimensions.
  if (Dims.empty())
    return;
  OS << "ARRAY SECTION INFO: (";
  if (Offset) {
    OS << " Offset: ";
    Offset->printAsOperand(OS, PrintType);
  }
  if (Size) {
    OS << " Size: ";
    Size->printAsOperand(OS, PrintType);
  }
  if (ElementType) {
    OS << " ElementType: ";
    ElementType->print(OS);
  }
  OS << " Dims:";
  for (const Dim &D : Dims) {
    OS << " ( ";
    printOperandOrNull(D.LowerBound, OS, PrintType);
    OS << ", ";
    printOperandOrNull(D.Length, OS, PrintType);
    OS << ", ";
    printOperandOrNull(D.Stride, OS, PrintType);
    OS << " )";
  }
  OS << ")";
}

//===----------------------------------------------------------------------===//
// Items
//===----------------------------------------------------------------------===//

ItemBase::~ItemBase() = default;

void ItemBase::print(formatted_raw_ostream &OS, bool PrintType) const {
  OS << "(";
  printOperandOrNull(Orig, OS, PrintType);
  OS << ") ";
}

void ItemBase::printIndented(formatted_raw_ostream &OS, unsigned Depth, bool PrintType) const {
  OS.indent(2 * Depth) << "(";
  printOperandOrNull(Orig, OS, PrintType);
  OS << ") ";
}

// The starting pointer-to-pointer state comes from the command line option and does not depend on
// Kind.
ItemTyped::ItemTyped(ItemKind Kind, Value *Orig)
    : ItemBase(Kind, Orig), IsPointerToPointer(UseDevicePtrIsDefaultByRef) {}

// Item classes with helper functions override this. In builds without assertions llvm_unreachable
// is undefined behavior, so callers must know the item's kind before calling; the two conditional
// accessors below have the same precondition.
int ItemTyped::parseNonPodFunctionArgs(const Use *, unsigned) {
  llvm_unreachable("only items with non-POD helpers read them");
}

void ItemTyped::setIsConditional(bool) { llvm_unreachable("only lastprivate items are conditional"); }

bool ItemTyped::getIsConditional() const {
  llvm_unreachable("only lastprivate items are conditional");
}

StringRef ItemTyped::getName() const {
  return HasSourceInfo ? SourceInfo.getName() : StringRef();
}

namespace {
/// The modifier words of a typed item, in their printed order.
SmallVector<StringRef, 10> modifierWords(const ItemTyped &I) {
  // The table order is the printed order for both print and printOrig, so changing it changes
  // every dump that uses these words. The inline capacity of 10 matches the number of table rows,
  // which avoids a heap allocation.
  SmallVector<StringRef, 10> Words;
  const std::pair<bool, StringRef> All[] = {
      {I.getIsF90DopeVector(), "F90_DV"}, {I.getIsCptr(), "CPTR"},
      {I.getIsVarLen(), "VARLEN"},        {I.getIsByRef(), "BYREF"},
      {I.getIsSubObject(), "SUBOBJ"},     {I.getIsImplicit(), "IMPLICIT"},
      {I.getIsCompilerGenerated(), "CMPLRGEN"}, {I.getIsWILocal(), "WILOCAL"},
      {I.getIsPointerToPointer(), "PTR_TO_PTR"}, {I.getIsTyped(), "TYPED"}};
  for (const auto &[Set, Word] : All)
    if (Set)
      Words.push_back(Word);
  return Words;
}
} // namespace

void ItemTyped::print(formatted_raw_ostream &OS, bool PrintType) const {
  // Modifiers are joined by commas before one pair of parentheses: a by-reference typed item
  // begins "BYREF,TYPED(". ListSeparator yields nothing on its first use, so no comma leads.
  ListSeparator Comma(",");
  for (StringRef Word : modifierWords(*this))
    OS << Comma << Word;
  OS << "(";
  // The HIR reference printer writes nothing.
  if (!OrigHIR)
    printOperandOrNull(Orig, OS, PrintType);
  printIfTyped(OS, PrintType);
  OS << ") ";
}

// Nests the modifiers where print lists them: the same item becomes "BYREF(TYPED(" followed by the
// operand, the type details and "))". No outer parentheses or trailing space are added, so derived
// printers can embed the result in their own form.
void ItemTyped::printOrig(formatted_raw_ostream &OS, bool PrintType) const {
  const SmallVector<StringRef, 10> Words = modifierWords(*this);
  for (StringRef Word : Words)
    OS << Word << "(";
  if (!OrigHIR)
    printOperandOrNull(Orig, OS, PrintType);
  if (IsTyped)
    printIfTyped(OS, PrintType);
  // Closes one parenthesis per word opened above; both loops must run over the same list to stay
  // balanced.
  for (size_t I = 0; I < Words.size(); ++I)
    OS << ")";
}

static void printTypeOrUnspecified(const Type *T, formatted_raw_ostream &OS) {
  if (T)
    T->print(OS);
  else
    OS << "UNSPECIFIED";
}

void ItemTyped::printIfTyped(formatted_raw_ostream &OS, bool PrintType) const {
  if (!IsTyped)
    return;
  OS << ", TYPE: ";
  printTypeOrUnspecified(TypedType, OS);
  // Only dope vectors and pointers to pointers carry a second type worth showing, that of the data
  // behind the pointer; other typed items omit the label.
  if (IsF90DopeVector || IsPointerToPointer) {
    OS << ", POINTEE_TYPE: ";
    printTypeOrUnspecified(PointeeType, OS);
  }
  OS << ", NUM_ELEMENTS: ";
  printOperandOrNull(NumElements, OS, PrintType);
  if (HasSourceInfo) {
    OS << ", ";
    SourceInfo.print(OS);
  }
  // Lets a derived item append details inside the typed section, as ReductionItem does with its
  // section offset, without repeating this method.
  printExtraIfTyped(OS, PrintType);
}

StringRef vpo::nonPodOpener(const ItemTyped &I) {
  return I.getIsF90NonPod() ? "F90_NONPOD(" : "NONPOD(";
}

/// Reads up to `Count` helper functions; -1 when fewer operands remain.
static int readHelpers(const Use *Args, unsigned N, std::initializer_list<Function **> Fields) {
  // Checked before any field is written, so a short operand list never results in a partly read
  // set of helpers.
  if (!Args || N < Fields.size())
    return -1;
  unsigned I = 0;
  // Operands are consumed strictly in the order of Fields. One that is not a Function, such as a
  // null constant, still uses up its position and leaves a null helper.
  for (Function **Field : Fields)
    *Field = dyn_cast<Function>(Args[I++].get());
  return static_cast<int>(Fields.size());
}

/// The form of an item with non-POD helpers: the opener, the operand, each
/// helper after its label.
static void printNonPod(const ItemTyped &I, StringRef Opener, formatted_raw_ostream &OS,
                        bool PrintType,
                        std::initializer_list<std::pair<StringRef, const Function *>> Helpers) {
  OS << Opener;
  I.printOrig(OS, PrintType);
  for (const auto &[Label, Helper] : Helpers) {
    OS << Label;
    printFnPtr(Helper, OS, PrintType);
  }
  OS << ") ";
}

SharedItem::~SharedItem() = default;

// Reads constructor, then destructor, and returns 2, or -1 if fewer operands remain. The locals
// start as null, so a failed call also clears helpers stored earlier. The other overrides of this
// method work the same way with their own helper order.
int PrivateItem::parseNonPodFunctionArgs(const Use *Args, unsigned N) {
  Function *Ctor = nullptr, *Dtor = nullptr;
  const int Consumed = readHelpers(Args, N, {&Ctor, &Dtor});
  Constructor = Ctor;
  Destructor = Dtor;
  return Consumed;
}

void PrivateItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  if (!getIsNonPod())
    return ItemTyped::print(OS, PrintType);
  // For Fortran items the first helper is labelled as a copy constructor although it is kept in
  // the Constructor field.
  printNonPod(*this, nonPodOpener(*this), OS, PrintType,
              {{getIsF90NonPod() ? ", CCTOR: " : ", CTOR: ", Constructor},
               {", DTOR: ", Destructor}});
}

int FirstprivateItem::parseNonPodFunctionArgs(const Use *Args, unsigned N) {
  Function *CCtor = nullptr, *Dtor = nullptr;
  const int Consumed = readHelpers(Args, N, {&CCtor, &Dtor});
  CopyConstructor = CCtor;
  Destructor = Dtor;
  return Consumed;
}

void FirstprivateItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  if (!getIsNonPod())
    return ItemTyped::print(OS, PrintType);
  printNonPod(*this, nonPodOpener(*this), OS, PrintType,
              {{", CCTOR: ", CopyConstructor}, {", DTOR: ", Destructor}});
}

int LastprivateItem::parseNonPodFunctionArgs(const Use *Args, unsigned N) {
  Function *Ctor = nullptr, *Assign = nullptr, *Dtor = nullptr;
  // The order here is constructor, copy assignment, destructor, so the assignment sits between the
  // two helpers a private item reads, and 3 operands are consumed.
  const int Consumed = readHelpers(Args, N, {&Ctor, &Assign, &Dtor});
  Constructor = Ctor;
  CopyAssign = Assign;
  Destructor = Dtor;
  return Consumed;
}

void LastprivateItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  if (!getIsNonPod())
    return ItemTyped::print(OS, PrintType);
  printNonPod(*this, nonPodOpener(*this), OS, PrintType,
              {{getIsF90NonPod() ? ", CCTOR: " : ", CTOR: ", Constructor},
               {", COPYASSIGN: ", CopyAssign},
               {", DTOR: ", Destructor}});
}

namespace {
constexpr std::pair<StringLiteral, WRNReductionKind> ReductionOperators[] = {
    {"ADD", WRNReductionAdd},   {"SUB", WRNReductionSub},   {"MUL", WRNReductionMult},
    {"AND", WRNReductionAnd},   {"OR", WRNReductionOr},     {"BXOR", WRNReductionBxor},
    {"BAND", WRNReductionBand}, {"BOR", WRNReductionBor},   {"EQV", WRNReductionEqv},
    {"NEQV", WRNReductionNeqv}, {"MAX", WRNReductionMax},   {"MIN", WRNReductionMin},
    {"UDR", WRNReductionUdr}};
} // namespace

// Finds the kind from the clause's spelling: "QUAL.OMP.REDUCTION.ADD" loses its prefix and "ADD"
// is matched exactly against the table. In-reduction clauses have a longer prefix but share the
// same operators. Other clause IDs match no row and give WRNReductionError.
WRNReductionKind ReductionItem::getKindFromClauseId(int ClauseId) {
  StringRef Op;
  if (VPOAnalysisUtils::isReductionClause(ClauseId))
    Op = VPOAnalysisUtils::getClauseString(ClauseId).drop_front(strlen("QUAL.OMP.REDUCTION."));
  else if (VPOAnalysisUtils::isInReductionClause(ClauseId))
    Op = VPOAnalysisUtils::getClauseString(ClauseId).drop_front(strlen("QUAL.OMP.INREDUCTION."));
  for (const auto &[Name, Kind] : ReductionOperators)
    if (Name == Op)
      return Kind;
  return WRNReductionError;
}

int ReductionItem::getClauseIdFromKind(WRNReductionKind Kind) {
  // Always yields the plain reduction ID, so a kind that came from an in-reduction clause does not
  // convert back to its original ID. The printer uses it just to look up the operator name.
  switch (Kind) {
  case WRNReductionAdd: return QUAL_OMP_REDUCTION_ADD;
  case WRNReductionSub: return QUAL_OMP_REDUCTION_SUB;
  case WRNReductionMult: return QUAL_OMP_REDUCTION_MUL;
  case WRNReductionAnd: return QUAL_OMP_REDUCTION_AND;
  case WRNReductionOr: return QUAL_OMP_REDUCTION_OR;
  case WRNReductionBxor: return QUAL_OMP_REDUCTION_BXOR;
  case WRNReductionBand: return QUAL_OMP_REDUCTION_BAND;
  case WRNReductionBor: return QUAL_OMP_REDUCTION_BOR;
  case WRNReductionEqv: return QUAL_OMP_REDUCTION_EQV;
  case WRNReductionNeqv: return QUAL_OMP_REDUCTION_NEQV;
  case WRNReductionMax: return QUAL_OMP_REDUCTION_MAX;
  case WRNReductionMin: return QUAL_OMP_REDUCTION_MIN;
  case WRNReductionUdr: return QUAL_OMP_REDUCTION_UDR;
  default: return -1;
  }
}

bool ReductionItem::getIsArraySection() const {
  // Untyped items describe a section by dimensions, typed ones by an offset, so the two forms need
  // different tests.
  if (!getIsTyped())
    return !ArrSecInfo.getArraySectionDims().empty();
  if (getIsPointerToPointer())
    return true;
  if (!ArraySectionOffset)
    return false;
  const auto *C = dyn_cast<ConstantInt>(ArraySectionOffset);
  // A constant zero offset is the start of the object and does not count as a section; a constant
  // 4 does, and so does an offset known only at run time.
  return !C || !C->isZero();
}

bool ReductionItem::getIsArraySectionWithVariableLengthOrOffset() const {
  if (!getIsArraySection())
    return false;
  if (!getIsTyped())
    return ArrSecInfo.isArraySectionWithVariableLengthOrOffset();
  // For typed items the length is the element count. A missing count is treated as variable too,
  // so only a ConstantInt count goes on to the offset test.
  if (!isa_and_nonnull<ConstantInt>(getNumElements()))
    return true;
  return isPresentAndNotConstant(ArraySectionOffset);
}

void ReductionItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  OS << "(";
  if (IsTask)
    OS << "TASK, ";
  if (IsInscan)
    OS << "INSCAN<" << InscanIdx << ">, ";
  OS << VPOAnalysisUtils::getReductionOpName(getClauseIdFromKind(ReductionKind)) << ": ";
  printOrig(OS, PrintType);
  if (getIsArraySection()) {
    OS << " ";
    // Writes text only for sections held as dimensions; the offset of a typed item was already
    // printed by printOrig through printExtraIfTyped.
    ArrSecInfo.print(OS, PrintType);
  }
  OS << ") ";
}

void ReductionItem::printExtraIfTyped(formatted_raw_ostream &OS, bool PrintType) const {
  if (ArraySectionOffset && getIsArraySection()) {
    OS << ", OFFSET: ";
    ArraySectionOffset->printAsOperand(OS, PrintType);
  }
}

void CopyinItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  printOrig(OS, PrintType);
}

int CopyprivateItem::parseNonPodFunctionArgs(const Use *Args, unsigned N) {
  Function *Assign = nullptr;
  const int Consumed = readHelpers(Args, N, {&Assign});
  CopyAssign = Assign;
  return Consumed;
}

void CopyprivateItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  // The plain form is the bare printOrig text, without the outer parentheses and trailing space
  // that the non-POD form adds.
  if (!getIsNonPod())
    return printOrig(OS, PrintType);
  printNonPod(*this, "NONPOD(", OS, PrintType, {{", COPYASSIGN: ", CopyAssign}});
}

void LinearItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  if (IsIV)
    OS << "IV";
  OS << "(";
  printOrig(OS, PrintType);
  OS << ", ";
  // The HIR reference printer writes nothing.
  if (!StepHIR)
    printOperandOrNull(Step, OS, PrintType);
  OS << ") ";
}

void UniformItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  OS << "(";
  printOrig(OS, PrintType);
  OS << ") ";
}

// Starts a chain with its first aggregate and has no single original operand, so Orig is null. The
// item takes ownership: Aggr must come from new and must not be deleted elsewhere.
MapItem::MapItem(MapAggrTy *Aggr) : ItemTyped(IK_Map, nullptr) { MapChain.push_back(Aggr); }

MapItem::~MapItem() {
  for (MapAggrTy *Aggr : MapChain)
    delete Aggr;
}

unsigned MapItem::getMapKindFromClauseId(int ClauseId) {
  // The kinds are bit flags that are combined with OR, so TOFROM is To and From together, and
  // ALWAYS adds one more bit. The result 0 means the ID is not one of the map or update clauses
  // listed.
  switch (ClauseId) {
  case QUAL_OMP_MAP_TO: return WRNMapTo;
  case QUAL_OMP_MAP_FROM: return WRNMapFrom;
  case QUAL_OMP_MAP_TOFROM: return WRNMapTo | WRNMapFrom;
  case QUAL_OMP_MAP_ALLOC: return WRNMapAlloc;
  case QUAL_OMP_MAP_RELEASE: return WRNMapRelease;
  case QUAL_OMP_MAP_DELETE: return WRNMapDelete;
  case QUAL_OMP_MAP_ALWAYS_TO: return WRNMapAlways | WRNMapTo;
  case QUAL_OMP_MAP_ALWAYS_FROM: return WRNMapAlways | WRNMapFrom;
  case QUAL_OMP_MAP_ALWAYS_TOFROM: return WRNMapAlways | WRNMapTo | WRNMapFrom;
  case QUAL_OMP_MAP_ALWAYS_ALLOC: return WRNMapAlways | WRNMapAlloc;
  case QUAL_OMP_MAP_ALWAYS_RELEASE: return WRNMapAlways | WRNMapRelease;
  case QUAL_OMP_MAP_ALWAYS_DELETE: return WRNMapAlways | WRNMapDelete;
  case QUAL_OMP_TO: return WRNMapUpdateTo;
  case QUAL_OMP_FROM: return WRNMapUpdateFrom;
  default: return 0;
  }
}

void MapItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  // An item without a chain is a simple operand, printed with its section if it has one; chained
  // items print each aggregate and ignore Orig.
  if (MapChain.empty()) {
    if (!ArrSecInfo.getArraySectionDims().empty()) {
      ArrSecInfo.print(OS, PrintType);
      OS << " ";
    }
    if (IsFunctionPointer)
      OS << "FPTR";
    if (getIsVarLen())
      OS << "VARLEN";
    OS << "(";
    printOperandOrNull(Orig, OS, PrintType);
    OS << ") ";
    return;
  }
  OS << "CHAIN";
  const std::pair<bool, StringRef> Flags[] = {
      {IsFunctionPointer, ",FPTR"}, {IsCGroupMem, ",CGROUP_MEM"}, {getIsVarLen(), ",VARLEN"},
      {getIsSubObject(), ",SUBOBJ"}, {getIsImplicit(), ",IMPLICIT"},
      {getIsCompilerGenerated(), ",CMPLRGEN"}};
  for (const auto &[Set, Word] : Flags)
    if (Set)
      OS << Word;
  OS << "(";
  for (const MapAggrTy *Aggr : MapChain) {
    OS << "<";
    printOperandOrNull(Aggr->BasePtr, OS, PrintType);
    OS << ", ";
    printOperandOrNull(Aggr->SectionPtr, OS, PrintType);
    OS << ", ";
    printOperandOrNull(Aggr->Size, OS, PrintType);
    OS << ", ";
    // Without an explicit type the MapType field is not shown, since its value was not set by the
    // clause. The hex width of 18 covers "0x" and 16 digits, so 35 prints as "35
    // (0x0000000000000023)".
    if (Aggr->HasExplicitMapType)
      OS << Aggr->MapType << " (" << format_hex(Aggr->MapType, 18, /*Upper=*/true) << ")";
    else
      OS << "UNSPECIFIED";
    OS << ", ";
    printOperandOrNull(Aggr->Name, OS, PrintType);
    OS << ", ";
    printOperandOrNull(Aggr->Mapper, OS, PrintType);
    OS << "> ";
  }
  OS << ") ";
}

void ItemScan::print(formatted_raw_ostream &OS, bool PrintType) const {
  OS << "(";
  printOrig(OS, PrintType);
  // Uses the same INSCAN<index> notation as ReductionItem, so matching items can be paired by
  // index in a dump.
  OS << " INSCAN<" << InscanIdx << ">) ";
}

void SubdeviceItem::print(formatted_raw_ostream &OS, bool) const {
  OS << "SUBDEVICE(";
  ListSeparator Comma;
  for (const Value *V : Values)
    OS << Comma << format_hex(reinterpret_cast<uintptr_t>(V), 0);
  OS << ")";
}

bool DependItem::getIsArraySection() const {
  // For a typed item the mere presence of an offset makes it a section, even a constant zero,
  // unlike the rule in ReductionItem.
  return IsTyped ? ArraySectionOffset != nullptr : !ArrSecInfo.getArraySectionDims().empty();
}

void DependItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  ListSeparator Comma(",");
  if (IsByRef)
    OS << Comma << "BYREF";
  if (IsTyped)
    OS << Comma << "TYPED";
  if (getIsArraySection()) {
    OS << " ";
    ArrSecInfo.print(OS, PrintType);
  }
  OS << "(";
  printOperandOrNull(Orig, OS, PrintType);
  if (IsTyped) {
    OS << ", TYPE: ";
    printTypeOrUnspecified(TypedType, OS);
    OS << ", NUM_ELEMENTS: ";
    printOperandOrNull(NumElements, OS, PrintType);
    if (ArraySectionOffset) {
      OS << ", ARRAY SECTION OFFSET: ";
      ArraySectionOffset->printAsOperand(OS, PrintType);
    }
  }
  OS << ") ";
}

void ItemDoacross::print(formatted_raw_ostream &OS, bool PrintType) const {
  OS << "(";
  // Each value is followed by a space, including the last, so two values print as "(a b ) ".
  for (const Value *V : Values) {
    printOperandOrNull(V, OS, PrintType);
    OS << " ";
  }
  OS << ") ";
}

void AlignedItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  if (IsPointerToPointer)
    OS << "PTR_TO_PTR";
  OS << "(";
  printOperandOrNull(Orig, OS, PrintType);
  OS << ", " << Alignment << ") ";
}

void NontemporalItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  if (IsF90DopeVector)
    OS << "F90_DV";
  if (IsPointerToPointer)
    OS << "PTR_TO_PTR";
  ItemBase::print(OS, PrintType);
}

void LiveinItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  if (IsSubObject)
    OS << "SUBOBJ";
  ItemBase::print(OS, PrintType);
}

void AllocateItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  OS << "(Align(" << Alignment << "), ";
  printOperandOrNull(Orig, OS, PrintType);
  OS << ", ";
  // A missing allocator prints as upper-case NULL, which keeps it distinct from an allocator
  // operand that is itself the IR constant null.
  if (Allocator)
    Allocator->printAsOperand(OS, PrintType);
  else
    OS << "NULL";
  OS << ") ";
}

void DataItem::print(formatted_raw_ostream &OS, bool PrintType) const {
  OS << "(";
  printOperandOrNull(Orig, OS, PrintType);
  // The type appears for typed items only, but the element count and hint are printed for every
  // item.
  if (IsTyped) {
    OS << ", TYPE: ";
    printTypeOrUnspecified(ElementType, OS);
  }
  OS << ", NUM_ELEMENTS: ";
  printOperandOrNull(NumElements, OS, PrintType);
  OS << ", HINT: " << Hint << ") ";
}

void InteropActionItem::populatePreferList(const Use *Args, unsigned N) {
  // Set even if no operand follows, so the flag records that the clause was present while
  // PreferList may still be empty.
  Flags |= FlagPreferList;
  for (unsigned I = 0; Args && I < N; ++I) {
    const auto *C = dyn_cast<ConstantInt>(Args[I].get());
    // A non-constant operand is read as 0. getLimitedValue caps very wide constants instead of
    // asserting, so any constant integer can be compared here.
    const uint64_t Id = C ? C->getLimitedValue() : 0;
    if (Id == RuntimeOpenCL) {
      PreferList.push_back(RuntimeOpenCL);
      Flags |= FlagPreferOpenCL;
    } else if (Id == RuntimeSYCL) {
      PreferList.push_back(RuntimeSYCL);
      Flags |= FlagPreferSYCL;
    } else {
      // Each operand adds one entry, whichever branch it takes, so the list keeps the clause's
      // order and its duplicates, while the flags only record which runtimes occur.
      PreferList.push_back(RuntimeVantir);
      Flags |= FlagPreferVantir;
    }
  }
}

void InteropActionItem::printIndented(formatted_raw_ostream &OS, unsigned Depth,
                                      bool PrintType) const {
  OS.indent(2 * Depth);
  if (ActionKind == ActionUse)
    OS << "USE clause (size=1): ";
  else if (ActionKind == ActionDestroy)
    OS << "DESTROY clause (size=1): ";
  else
    OS << "INIT clause (size=1): ";
  print(OS, PrintType);
  // Target flags and preferences belong to the init form, which is also how an action kind other
  // than use or destroy is printed.
  if (ActionKind != ActionUse && ActionKind != ActionDestroy) {
    if (Flags & FlagTarget)
      OS << " TARGET ";
    if (Flags & FlagTargetSync)
      OS << " TARGETSYNC ";
    if (!PreferList.empty()) {
      OS << "PREFER_TYPE < ";
      for (unsigned Id : PreferList)
        OS << (Id == RuntimeOpenCL ? "3 (OpenCL) " : Id == RuntimeSYCL ? "4 (SYCL) " : "6 (VANTIR) ");
      OS << "> ";
    }
  }
  OS << "\n";
}

void ScheduleClause::print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const {
  // At verbosity 0 a clause without a chunk expression leaves no trace in the dump; at higher
  // levels it gets an UNSPECIFIED line, without its schedule kind.
  if (Verbosity == 0 && !ChunkExpr)
    return;
  const bool IsDist = Kind == WRNScheduleDistributeStatic || Kind == WRNScheduleDistributeStaticEven;
  OS.indent(2 * Depth) << (IsDist ? "DIST_SCHEDULE" : "SCHEDULE") << " clause: ";
  if (!ChunkExpr) {
    OS << "UNSPECIFIED\n";
    return;
  }
  OS << WRNScheduleName.lookup(Kind) << " (";
  if (IsSchedMonotonic)
    OS << "MONOTONIC ";
  if (IsSchedNonmonotonic)
    OS << "NONMONOTONIC ";
  if (IsSchedSimd)
    OS << "SIMD ";
  OS << "), ChunkSize: ";
  // Chunk decides whether the expression is shown: when it is 0 the size prints as UNSPECIFIED
  // even though ChunkExpr is set. Both branches end the line.
  if (Chunk != 0) {
    ChunkExpr->print(OS);
    OS << "\n";
  } else {
    OS << "UNSPECIFIED\n";
  }
}
