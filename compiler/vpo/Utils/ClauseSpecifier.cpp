//===- ClauseSpecifier.cpp - A parsed clause bundle tag -------------------===//

#include "Utils/ClauseSpecifier.h"
#include "Utils/VPOAnalysisUtils.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// Which modifiers a clause reads: its family decides.
enum class ModifierFamily { General, Defaultmap, Schedule, Init };

// One row of ClauseModifiers.def: the flag to set when a clause of `Family` carries the modifier
// `Text`.
struct ModifierRow {
  ClauseModifier Flag;
  ModifierFamily Family;
  StringRef Text; ///< empty for the family's catch-all
};

constexpr ModifierRow ModifierRows[] = {
#define MODIFIER(NAME, WORD, BIT, FAMILY, TEXT)                                \
  {ClauseModifier::NAME, ModifierFamily::FAMILY, TEXT},
#include "Utils/ClauseModifiers.def"
};

// The defaultmap test needs those clause ids to stay contiguous in Directives.def. An unknown id
// (-1) passes no test and reads as General.
ModifierFamily familyOf(int Id) {
  if (Id == QUAL_OMP_INIT)
    return ModifierFamily::Init;
  if (VPOAnalysisUtils::isScheduleClause(Id))
    return ModifierFamily::Schedule;
  if (Id >= QUAL_OMP_DEFAULTMAP_ALLOC && Id <= QUAL_OMP_DEFAULTMAP_TOFROM)
    return ModifierFamily::Defaultmap;
  return ModifierFamily::General;
}

} // namespace

ClauseSpecifier::ClauseSpecifier(StringRef Tag) : FullName(Tag) {
  // Without a colon, `find` gives npos and `take_front` then returns the whole tag as the base
  // name.
  const size_t Colon = Tag.find(':');
  BaseName = Tag.take_front(Colon);
  bool HasModifiers = false;
  if (Colon != StringRef::npos) {
    StringRef Rest = Tag.drop_front(Colon + 1);
    // A third part disables the modifiers.
    if (!Rest.contains(':')) {
      ModifierString = Rest;
      HasModifiers = true;
    }
  }

  Id = BaseName == "QUAL.OMP.LINEAR.VAL" ? QUAL_OMP_LINEAR
                                          : VPOAnalysisUtils::getClauseID(BaseName);
  if (!HasModifiers)
    return;

  const ModifierFamily Family = familyOf(Id);
  // Every element counts, the empty ones too ("QUAL.OMP.INIT:" has one).
  StringRef Remaining = ModifierString;
  // "A.B" yields "A", then "B"; "A." yields "A", then an empty element. The loop ends when an
  // element fills all that remained, because testing `Next` for emptiness would lose that trailing
  // empty element.
  while (true) {
    auto [Element, Next] = Remaining.split('.');
    const ModifierRow *CatchAll = nullptr;
    bool Matched = false;
    for (const ModifierRow &Row : ModifierRows) {
      if (Row.Family != Family)
        continue;
      // This test comes first, so an empty element matches no text row and falls to the catch-all,
      // if the family has one.
      if (Row.Text.empty()) {
        CatchAll = &Row;
      } else if (Row.Text == Element) {
        set(Row.Flag);
        Matched = true;
        break;
      }
    }
    if (!Matched && CatchAll)
      set(CatchAll->Flag);
    if (Element.size() == Remaining.size())
      break;
    Remaining = Next;
  }
}

// Values 0 to 31 go to the first word, the rest to the second: 34 sets bit 2 of `SecondModifiers`.
void ClauseSpecifier::set(ClauseModifier M) {
  const unsigned Bit = static_cast<unsigned>(M);
  if (Bit < 32)
    FirstModifiers |= uint32_t(1) << Bit;
  else
    SecondModifiers |= static_cast<uint16_t>(1u << (Bit - 32));
}
