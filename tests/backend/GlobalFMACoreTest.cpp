// The sum-of-products form of global FMA's expression trees and the
// substitution of definitions into users, on synthetic blocks (no machine
// code: terms are numbered registers).

#include "FMAExpr.h"
#include "FMAExprSP.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;

namespace {

class SyntheticFMABlock : public FMABasicBlock {
public:
  SyntheticFMABlock() : FMABasicBlock(nullptr) {}
  void updateIsKilledAttributeForTerms(MachineRegisterInfo*) override {}

  FMARegisterTerm* reg() {
    registers.push_back(std::make_unique<FMARegisterTerm>(this, MVT::f32, 100 + registers.size(),
                                                          registers.size()));
    return registers.back().get();
  }
  FMAImmediateTerm* zero() { return &zeroTerm; }
  FMAImmediateTerm* one() { return &oneTerm; }

  /// Result = (negP ? -1 : 1) * a * b + (negA ? -1 : 1) * c.
  FMAExpr* fma(FMANode* a, FMANode* b, FMANode* c, bool negP = false, bool negA = false) {
    return createFMA(MVT::f32, nullptr, reg(), {a, b, c}, negP, negA);
  }
  FMAExpr* mul(FMANode* a, FMANode* b) { return fma(a, b, zero()); }
  FMAExpr* add(FMANode* a, FMANode* c, bool negA = false) { return fma(a, one(), c, false, negA); }

private:
  std::vector<std::unique_ptr<FMARegisterTerm>> registers;
  FMAImmediateTerm zeroTerm{this, MVT::f32, 0};
  FMAImmediateTerm oneTerm{this, MVT::f32, 1};
};

using TermList = SmallVector<FMATerm*, 16>;

TermList termsOf(const FMAExpr& e) { return TermList(e.UsedTerms.begin(), e.UsedTerms.end()); }

std::string text(const FMAExprSPCommon& sp) {
  std::string s;
  raw_string_ostream os(s);
  sp.print(os);
  return s;
}

/// A form written as signed products of hexadecimal term numbers, such
/// as "+01 -34 +2" for t0*t1 - t3*t4 + t2.
FMAExprSP formOf(const std::string& written) {
  std::vector<FMAExprProduct> products;
  for (char c : written) {
    if (c == '+' || c == '-') {
      products.emplace_back();
      products.back().Sign = c == '-';
    } else if (c != ' ') {
      FMAExprProduct& p = products.back();
      p.Terms[p.NumTerms++] = static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16));
    }
  }
  FMAExprSP sp;
  sp.NumProducts = static_cast<unsigned>(products.size());
  sp.Products = std::make_unique<FMAExprProduct[]>(products.size());
  std::copy(products.begin(), products.end(), sp.Products.get());
  return sp;
}

TEST(GlobalFMACore, TreesHaveTheirCanonicalFormAndShape) {
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg(), *v = b.reg();
  struct Case {
    const char* name;
    FMAExpr* tree;
    const char* form;
  } cases[] = {
      {"a*b+c: one FMA", b.fma(x, y, z), "+[t0,t1]+[t2] shape 0xd"},
      {"a*b-c", b.fma(x, y, z, false, true), "+[t0,t1]-[t2] shape 0xd"},
      {"-(a*b)", b.fma(x, y, b.zero(), true), "-[t0,t1] shape 0x3"},
      {"a+b", b.add(x, y), "+[t0]+[t1] shape 0x5"},
      {"b*a sorts its terms", b.fma(y, x, b.zero()), "+[t0,t1] shape 0x3"},
      // a * 0 + c: the product vanishes; c keeps its position until compacted.
      {"a*0+c", b.fma(x, b.zero(), z), "+[t1] shape 0x1"},
      {"a*1+0", b.fma(x, b.one(), b.zero()), "+[t0] shape 0x1"},
      {"c-c", b.add(w, w, true), "+[ZERO] shape 0x1"},
      {"a+1 keeps the constant", b.add(v, b.one()), "+[t0]+[ONE] shape 0x5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FMAExprSP> sp = c.tree->generateSP();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(text(*sp), c.form);
  }
}

TEST(GlobalFMACore, SubstitutedTreesCancelAndCompact) {
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg(), *u = b.reg();
  // e = a*b + c + d + f (shape 213) from three instructions.
  FMAExpr* ab = b.fma(x, y, z);
  FMAExpr* abw = b.add(ab->ResultTerm, w);
  FMAExpr* all = b.add(abw->ResultTerm, u);
  ASSERT_TRUE(abw->consume(*ab, ~0ull, false));
  ASSERT_TRUE(all->consume(*abw, ~0ull, false));
  std::unique_ptr<FMAExprSP> sp = all->generateSP();
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->Shape, 213u) << text(*sp);
  EXPECT_TRUE(ab->IsConsumed);
  EXPECT_TRUE(abw->IsConsumed);
  EXPECT_TRUE(ab->UsedTerms.empty()) << "the last user took the definition over";
  EXPECT_FALSE(all->isExprTooLarge(213));
  EXPECT_TRUE(all->isExprTooLarge(212)) << "beyond the largest shape of the table";
  EXPECT_FALSE(all->consume(*all, 212, false)) << "a tree beyond the table is not grown";

  // (a + b) - (a + b) cancels to zero.
  FMAExpr* sum = b.add(x, y);
  FMAExpr* diff = b.add(sum->ResultTerm, sum->ResultTerm, true);
  ASSERT_TRUE(diff->consume(*sum, ~0ull, false));
  sp = diff->generateSP();
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(text(*sp), "+[ZERO] shape 0x1");

  // a - a + a: the walk resumes before a cancelled pair; +[a] remains.
  FMAExpr* aa = b.add(x, x, true);
  FMAExpr* aaa = b.add(aa->ResultTerm, x);
  ASSERT_TRUE(aaa->consume(*aa, ~0ull, false));
  sp = aaa->generateSP();
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(text(*sp), "+[t0] shape 0x1");

  // a * 0 + c: compaction renumbers c to 0 and drops a from the used terms.
  FMAExpr* dropped = b.fma(x, b.zero(), z);
  dropped->UsedTerms.insert(y); // a term the form does not read
  sp = dropped->generateSP();
  ASSERT_NE(sp, nullptr);
  SmallVector<FMATerm*, 16> saved = dropped->compactTerms(*sp);
  EXPECT_EQ(text(*sp), "+[t0] shape 0x1");
  EXPECT_EQ(saved, (TermList{x, z, y}));
  ASSERT_EQ(dropped->UsedTerms.size(), 1u);
  EXPECT_EQ(dropped->UsedTerms[0], z);
}

TEST(GlobalFMACore, FormsThatDoNotFitFail) {
  // 9 x 9 one-term products: 81 products of 2 terms need 81 + 162 - 1 bits.
  FMAExprSP nine = formOf("+0 +1 +2 +3 +4 +5 +6 +7 +8");
  FMAExprSP square;
  EXPECT_FALSE(square.initForMul(nine, nine));
  // Products of 16 terms still form; 17 do not.
  FMAExprSP eight = formOf("+01234567");
  FMAExprSP nineTerms = formOf("+012345678");
  FMAExprSP sixteen, seventeen;
  EXPECT_TRUE(sixteen.initForMul(eight, eight));
  EXPECT_EQ(sixteen.Products[0].NumTerms, 16);
  EXPECT_FALSE(seventeen.initForMul(eight, nineTerms));
  // Zero absorbs, one is neutral.
  FMAExprSP zero, one, product;
  zero.initForTerm(FMAExprSPCommon::TermZERO);
  one.initForTerm(FMAExprSPCommon::TermONE);
  ASSERT_TRUE(product.initForMul(nineTerms, zero));
  EXPECT_TRUE(product.isZero());
  ASSERT_TRUE(product.initForMul(one, one));
  EXPECT_TRUE(product.Products[0].isSingleTerm(FMAExprSPCommon::TermONE));
  ASSERT_TRUE(product.initForMul(one, eight));
  EXPECT_EQ(product.Products[0].NumTerms, 8);

  // An expression with 16 used terms has no form and is too large.
  SyntheticFMABlock b;
  FMAExpr* e = b.fma(b.reg(), b.reg(), b.reg());
  while (e->UsedTerms.size() < 16)
    e->UsedTerms.insert(b.reg());
  EXPECT_EQ(e->generateSP(), nullptr);
  EXPECT_TRUE(e->isExprTooLarge(~0ull));
}

TEST(GlobalFMACore, CancellationAndOrderOfProducts) {
  struct Case {
    const char* name;
    FMAExprSP sp;
    const char* canonical;
  } cases[] = {
      {"longer products first, terms sorted", formOf("+2 +10 -43"), "+[t0,t1]-[t3,t4]+[t2]"},
      {"positive before negative", formOf("-1 +0 +1"), "+[t0]"},
      {"one pair cancels", formOf("+0 -1 +1 -1"), "+[t0]-[t1]"},
      {"the walk resumes before a pair", formOf("+01 -1 -10 +1"), "+[ZERO]"},
      {"nested pairs", formOf("+0 +0 -0 -0 +5"), "+[t5]"},
      {"no cancellation across different terms", formOf("+0 -2"), "+[t0]-[t2]"},
      {"equal signs stay", formOf("+3 +3"), "+[t3]+[t3]"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.sp.canonize();
    std::string form = text(c.sp);
    EXPECT_EQ(form.substr(0, form.find(" shape")), c.canonical);
  }
  // Compacting numbers the used terms densely.
  FMAExprSP gaps = formOf("+25 -7");
  std::unique_ptr<unsigned[]> map = gaps.getTermsMappingToCompactTerms();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map[2], 0u);
  EXPECT_EQ(map[5], 1u);
  EXPECT_EQ(map[7], 2u);
  EXPECT_EQ(map[3], ~0u);
  EXPECT_EQ(formOf("+01 +2").getTermsMappingToCompactTerms(), nullptr);
}

TEST(GlobalFMACore, CancelledSubstitutionRestoresTheUser) {
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg();
  FMAExpr* def = b.fma(z, x, b.zero());
  FMAExpr* shared = b.add(def->ResultTerm, y);
  FMAExpr* user = b.fma(w, shared->ResultTerm, def->ResultTerm);
  ASSERT_TRUE(user->consume(*shared, ~0ull, true));
  EXPECT_FALSE(shared->IsConsumed) << "kept for its other users";
  const std::array<FMANode*, 3> operands = user->Operands;
  const std::array<FMANode*, 3> sharedOperands = shared->Operands;
  const TermList before = termsOf(*user);
  ASSERT_EQ(before, (TermList{w, def->ResultTerm, y}));

  SmallVector<FMATerm*, 16> saved;
  user->startConsume(*def, saved);
  EXPECT_EQ(user->Operands[2], def);
  EXPECT_EQ(shared->Operands[0], def) << "a shared node changes in place";
  EXPECT_EQ(termsOf(*user),
            (TermList{w, y, z, x}));
  user->cancelConsume(*def, saved);
  EXPECT_EQ(user->Operands, operands);
  EXPECT_EQ(shared->Operands, sharedOperands);
  EXPECT_EQ(termsOf(*user), before);
}

TEST(GlobalFMACore, LatencyUsersAndOptimizability) {
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg();
  FMAExpr* product = b.mul(x, y);
  FMAExpr* sum = b.add(product->ResultTerm, z);
  EXPECT_FALSE(sum->isOptimizable()) << "one instruction is never rewritten";
  EXPECT_EQ(sum->getLatency(3, 5, 5), 3u);
  EXPECT_EQ(b.fma(x, b.zero(), y)->getLatency(3, 5, 5), 0u) << "a zero product adds nothing";
  EXPECT_EQ(b.fma(x, b.one(), b.zero())->getLatency(3, 5, 5), 0u) << "a copy adds nothing";

  SmallPtrSet<FMAExpr*, 4> users;
  b.findKnownUsers(product->ResultTerm, users);
  EXPECT_EQ(users.size(), 1u);
  EXPECT_TRUE(users.contains(sum));

  ASSERT_TRUE(sum->consume(*product, ~0ull, false));
  EXPECT_TRUE(sum->isOptimizable());
  EXPECT_FALSE(product->isOptimizable()) << "consumed";
  EXPECT_EQ(sum->getLatency(3, 5, 5), 8u) << "multiply then add";
  EXPECT_EQ(sum->getLatency(4, 4, 4), 8u);
  SmallPtrSet<const FMAExpr*, 4> readers;
  sum->insertImmediateUsersOfTo(x, readers);
  EXPECT_EQ(readers.size(), 1u);
  EXPECT_TRUE(readers.contains(product));

  // A definition read elsewhere stays: its value is still needed.
  FMAExpr* kept = b.mul(x, z);
  kept->ResultTerm->DefHasUnknownUsers = true;
  FMAExpr* reader = b.add(kept->ResultTerm, y);
  ASSERT_TRUE(reader->consume(*kept, ~0ull, false));
  EXPECT_TRUE(kept->IsConsumed);
  EXPECT_FALSE(kept->UsedTerms.empty());
  EXPECT_TRUE(reader->ConsumedMIs.empty()) << "its instruction is not the user's to erase";
  EXPECT_FALSE(kept->isOptimizable()) << "a lone instruction";
}

} // namespace
