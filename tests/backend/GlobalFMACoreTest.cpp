// The sum-of-products form of global FMA's expression trees and the
// substitution of definitions into users, on synthetic blocks (no machine
// code: terms are numbered registers).

#include "BackendTestSupport.h"
#include "FMADag.h"
#include "FMAOpcodesInfo.h"
#include "FMAExpr.h"
#include "FMAExprSP.h"
#include "GlobalFMA.h"
#include "X86FMABasicBlock.h"
#include "X86FMAPatterns.h"
#include "X86GlobalFMAImpl.h"
#include "X86NameBridge.h"

#include "llvm/CodeGen/MIRParser/MIRParser.h"
#include "llvm/CodeGen/MachineConstantPool.h"
#include "llvm/CodeGen/TargetInstrInfo.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/MachineModuleInfo.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Target/TargetMachine.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Stands in for a parsed machine block: the base gets a null pointer, and register terms,
// constants and expressions are made on demand by the test. It owns the register terms and both
// constants while the trees hold plain pointers to them, so the block has to outlive each tree and
// term list taken from it. The kill-flag update is empty because these registers appear in no
// machine instruction.
class SyntheticFMABlock : public FMABasicBlock {
public:
  SyntheticFMABlock() : FMABasicBlock(nullptr) {}
  void updateIsKilledAttributeForTerms(MachineRegisterInfo*) override {}

  // Both numbers are read before the new term is stored, so the first call gives register 100 with
  // index 0, the next 101 with index 1. The vector holds pointers rather than terms, so an address
  // handed out earlier stays valid when the vector grows.
  FMARegisterTerm* reg() {
    registers.push_back(std::make_unique<FMARegisterTerm>(this, MVT::f32, 100 + registers.size(),
                                                          registers.size()));
    return registers.back().get();
  }
  // One zero and one one per block, shared by its trees. They do not enter UsedTerms, so a
  // constant operand takes up no term number.
  FMAImmediateTerm* zero() { return &zeroTerm; }
  FMAImmediateTerm* one() { return &oneTerm; }

  /// Result = (negP ? -1 : 1) * a * b + (negA ? -1 : 1) * c.
  FMAExpr* fma(FMANode* a, FMANode* b, FMANode* c, bool negP = false, bool negA = false) {
    // Each call also draws a new register for the result, so result registers and inputs share one
    // numbering. A later expression reads this one through its ResultTerm; the link becomes a tree
    // edge when consume or the driver substitutes it. The negation arguments come product first,
    // then addend, the reverse of the DAG's setNegations.
    return createFMA(MVT::f32, nullptr, reg(), {a, b, c}, negP, negA);
  }
  // A product is an FMA with addend 0 and a sum is an FMA with factor 1, so a single node type
  // covers the three instructions and the forms must drop these neutral operands again.
  FMAExpr* mul(FMANode* a, FMANode* b) { return fma(a, b, zero()); }
  FMAExpr* add(FMANode* a, FMANode* c, bool negA = false) { return fma(a, one(), c, false, negA); }

private:
  std::vector<std::unique_ptr<FMARegisterTerm>> registers;
  FMAImmediateTerm zeroTerm{this, MVT::f32, 0};
  FMAImmediateTerm oneTerm{this, MVT::f32, 1};
};

using TermList = SmallVector<FMATerm*, 16>;

// Copies the list, so a snapshot taken before a substitution keeps its contents while the
// expression's own list changes.
TermList termsOf(const FMAExpr& e) { return TermList(e.UsedTerms.begin(), e.UsedTerms.end()); }

// The printed text ends in " shape 0x..", which callers comparing products alone have to cut off.
std::string text(const FMAExprSPCommon& sp) {
  std::string s;
  raw_string_ostream os(s);
  sp.print(os);
  return s;
}

/// A form written as signed products of hexadecimal term numbers, such
/// as "+01 -34 +2" for t0*t1 - t3*t4 + t2.
FMAExprSP formOf(const std::string& written) {
  // A sign opens a new product and each digit is appended to the latest one, so the text has to
  // start with a sign. The result is raw: products stay in written order and may cancel, and no
  // shape is computed. Tests that need the sorted form call canonize, and those that look a form
  // up by shape call computeShape too.
  std::vector<FMAExprProduct> products;
  for (char c : written) {
    if (c == '+' || c == '-') {
      products.emplace_back();
      products.back().Sign = c == '-';
    } else if (c != ' ') {
      FMAExprProduct& p = products.back();
      // One character is parsed at a time, so "34" means terms 3 and 4, not term 34, and one
      // product can name terms up to 15.
      p.Terms[p.NumTerms++] = static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16));
    }
  }
  FMAExprSP sp;
  sp.NumProducts = static_cast<unsigned>(products.size());
  // The form owns an array of exactly the written length, and NumProducts has to agree with it.
  sp.Products = std::make_unique<FMAExprProduct[]>(products.size());
  std::copy(products.begin(), products.end(), sp.Products.get());
  return sp;
}

// Terms are numbered by their position in the tree's used terms, not by register: v is the fifth
// register, yet it prints as t0 in "a+1". The shape writes each product as a run of one bits,
// longest first, with a zero bit between runs. For a*b+c this is 11 0 1, or 0xd; for a+b it is 1 0
// 1, or 0x5; a lone product of two terms is 11, or 0x3.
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
  // The trace names the row in a failure, since all rows share the same assertions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FMAExprSP> sp = c.tree->generateSP();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(text(*sp), c.form);
  }
}

// Follows consume through chained substitutions, then checks that forms cancel across the joined
// trees. Its second argument is the largest shape allowed, and the third tells whether the
// definition is kept for other users; false here lets the definition be marked as consumed.
TEST(GlobalFMACore, SubstitutedTreesCancelAndCompact) {
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg(), *u = b.reg();
  // e = a*b + c + d + f (shape 213) from three instructions.
  FMAExpr* ab = b.fma(x, y, z);
  // Reads ab through its result term. Until consume replaces that operand with the node ab, the
  // two are separate trees.
  FMAExpr* abw = b.add(ab->ResultTerm, w);
  FMAExpr* all = b.add(abw->ResultTerm, u);
  // The inner definition is substituted first, so abw already carries a*b+c when all takes it
  // over, and all ends up with the five input terms.
  ASSERT_TRUE(abw->consume(*ab, ~0ull, false));
  ASSERT_TRUE(all->consume(*abw, ~0ull, false));
  std::unique_ptr<FMAExprSP> sp = all->generateSP();
  ASSERT_NE(sp, nullptr);
  // Four products, one of two terms and three of one: 11 0 1 0 1 0 1 in binary is 128+64+16+4+1 =
  // 213.
  EXPECT_EQ(sp->Shape, 213u) << text(*sp);
  EXPECT_TRUE(ab->IsConsumed);
  EXPECT_TRUE(abw->IsConsumed);
  EXPECT_TRUE(ab->UsedTerms.empty()) << "the last user took the definition over";
  // The limit is inclusive: a tree whose shape equals it still fits, and one above it does not.
  EXPECT_FALSE(all->isExprTooLarge(213));
  EXPECT_TRUE(all->isExprTooLarge(212)) << "beyond the largest shape of the table";
  EXPECT_FALSE(all->consume(*all, 212, false)) << "a tree beyond the table is not grown";

  // (a + b) - (a + b) cancels to zero.
  FMAExpr* sum = b.add(x, y);
  // The same definition is read twice by one user. A single consume has to replace both reads,
  // otherwise the products of one side would have nothing to cancel against.
  FMAExpr* diff = b.add(sum->ResultTerm, sum->ResultTerm, true);
  ASSERT_TRUE(diff->consume(*sum, ~0ull, false));
  sp = diff->generateSP();
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(text(*sp), "+[ZERO] shape 0x1");

  // a - a + a: the walk resumes before a cancelled pair; +[a] remains.
  FMAExpr* aa = b.add(x, x, true);
  // Gives x - x + x. After sorting, the two positive products stand before the negative one, and
  // the cancelled pair is one of each sign, leaving a single +x.
  FMAExpr* aaa = b.add(aa->ResultTerm, x);
  ASSERT_TRUE(aaa->consume(*aa, ~0ull, false));
  sp = aaa->generateSP();
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(text(*sp), "+[t0] shape 0x1");

  // a * 0 + c: compaction renumbers c to 0 and drops a from the used terms.
  FMAExpr* dropped = b.fma(x, b.zero(), z);
  // The used terms are now x, z, y at positions 0, 1 and 2, while the form reads position 1 alone.
  dropped->UsedTerms.insert(y); // a term the form does not read
  sp = dropped->generateSP();
  ASSERT_NE(sp, nullptr);
  // compactTerms changes both sides together: the form's t1 becomes t0, and the used terms shrink
  // to z so that t0 still names it. The previous list is returned, which lets a caller put it
  // back.
  SmallVector<FMATerm*, 16> saved = dropped->compactTerms(*sp);
  EXPECT_EQ(text(*sp), "+[t0] shape 0x1");
  EXPECT_EQ(saved, (TermList{x, z, y}));
  ASSERT_EQ(dropped->UsedTerms.size(), 1u);
  EXPECT_EQ(dropped->UsedTerms[0], z);
}

// Covers the limits of a form: bits in the shape, terms in a product and terms in an expression.
// In the 9 by 9 case the 162 terms need 162 one bits and the 81 products need 80 separating zeros,
// 242 bits in all, far beyond the 64 a shape has.
TEST(GlobalFMACore, FormsThatDoNotFitFail) {
  // 9 x 9 one-term products: 81 products of 2 terms need 81 + 162 - 1 bits.
  FMAExprSP nine = formOf("+0 +1 +2 +3 +4 +5 +6 +7 +8");
  FMAExprSP square;
  EXPECT_FALSE(square.initForMul(nine, nine));
  // Products of 16 terms still form; 17 do not.
  FMAExprSP eight = formOf("+01234567");
  FMAExprSP nineTerms = formOf("+012345678");
  FMAExprSP sixteen, seventeen;
  // 8 + 8 = 16 terms is the longest product accepted; the 8 + 9 = 17 below is refused through the
  // return value, so callers have to check it before reading the form.
  EXPECT_TRUE(sixteen.initForMul(eight, eight));
  EXPECT_EQ(sixteen.Products[0].NumTerms, 16);
  EXPECT_FALSE(seventeen.initForMul(eight, nineTerms));
  // Zero absorbs, one is neutral.
  FMAExprSP zero, one, product;
  zero.initForTerm(FMAExprSPCommon::TermZERO);
  one.initForTerm(FMAExprSPCommon::TermONE);
  // The same object is initialised three times in a row, so initForMul has to replace the earlier
  // contents entirely.
  ASSERT_TRUE(product.initForMul(nineTerms, zero));
  EXPECT_TRUE(product.isZero());
  ASSERT_TRUE(product.initForMul(one, one));
  EXPECT_TRUE(product.Products[0].isSingleTerm(FMAExprSPCommon::TermONE));
  // The factor one adds no term: the product keeps 8 terms, not 9.
  ASSERT_TRUE(product.initForMul(one, eight));
  EXPECT_EQ(product.Products[0].NumTerms, 8);

  // An expression with 16 used terms has no form and is too large.
  SyntheticFMABlock b;
  FMAExpr* e = b.fma(b.reg(), b.reg(), b.reg());
  // Starts from the three operands; the result register is not a used term. Each pass inserts a
  // register not seen before, so the list grows by one and the loop ends at 16.
  while (e->UsedTerms.size() < 16)
    e->UsedTerms.insert(b.reg());
  // The count of used terms alone decides here. The tree still reads three registers, yet it gets
  // no form, and even the widest shape limit does not make it fit.
  EXPECT_EQ(e->generateSP(), nullptr);
  EXPECT_TRUE(e->isExprTooLarge(~0ull));
}

// Checks the sorting and cancelling rules on raw forms. Longer products come first, then smaller
// terms, and among equal products the positive ones precede the negative ones. That puts opposite
// signs side by side: "+0 +0 -0 -0 +5" first loses its middle +0 -0, which makes the outer pair
// neighbours, so the walk has to step back to remove them too and leave +[t5].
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
  // The row is taken by non-const reference because canonize reorders and shortens the form in
  // place.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.sp.canonize();
    std::string form = text(c.sp);
    // Just the products are compared; the shape suffix is cut off.
    EXPECT_EQ(form.substr(0, form.find(" shape")), c.canonical);
  }
  // Compacting numbers the used terms densely.
  FMAExprSP gaps = formOf("+25 -7");
  // The map is indexed by old term number. Terms 2, 5 and 7 become 0, 1 and 2, and an unused
  // number such as 3 maps to ~0u. A form that is already dense, like "+01 +2", gives null, so a
  // caller has to read null as "nothing to renumber".
  std::unique_ptr<unsigned[]> map = gaps.getTermsMappingToCompactTerms();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map[2], 0u);
  EXPECT_EQ(map[5], 1u);
  EXPECT_EQ(map[7], 2u);
  EXPECT_EQ(map[3], ~0u);
  EXPECT_EQ(formOf("+01 +2").getTermsMappingToCompactTerms(), nullptr);
}

// startConsume and cancelConsume form a trial: the driver can look at a fused tree and then
// withdraw it. The setup makes def reachable from user in two ways, directly as the addend and
// through the node shared, so both reads have to be replaced and both restored.
TEST(GlobalFMACore, CancelledSubstitutionRestoresTheUser) {
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg();
  FMAExpr* def = b.fma(z, x, b.zero());
  FMAExpr* shared = b.add(def->ResultTerm, y);
  FMAExpr* user = b.fma(w, shared->ResultTerm, def->ResultTerm);
  // Passing true keeps shared alive as an expression of its own although user's tree now contains
  // it. One node is therefore part of two trees.
  ASSERT_TRUE(user->consume(*shared, ~0ull, true));
  EXPECT_FALSE(shared->IsConsumed) << "kept for its other users";
  // Operand arrays and term list are copied here, since the trial edits the originals.
  const std::array<FMANode*, 3> operands = user->Operands;
  const std::array<FMANode*, 3> sharedOperands = shared->Operands;
  const TermList before = termsOf(*user);
  // shared's result left the list and its terms were merged in. def's result was already there, so
  // it appears once, and y follows.
  ASSERT_EQ(before, (TermList{w, def->ResultTerm, y}));

  SmallVector<FMATerm*, 16> saved;
  // The old term list goes into saved, and the same list has to reach cancelConsume. The new list
  // loses def's result and gains def's own terms z and x at the end, in that order.
  user->startConsume(*def, saved);
  EXPECT_EQ(user->Operands[2], def);
  EXPECT_EQ(shared->Operands[0], def) << "a shared node changes in place";
  EXPECT_EQ(termsOf(*user),
            (TermList{w, y, z, x}));
  user->cancelConsume(*def, saved);
  EXPECT_EQ(user->Operands, operands);
  EXPECT_EQ(shared->Operands, sharedOperands);
  // Order matters as well as membership, because forms and DAGs refer to terms by their position
  // in this list.
  EXPECT_EQ(termsOf(*user), before);
}

// The three latency arguments are add, multiply and FMA. A node is charged by the instruction it
// amounts to: x*1+c as an add, x*y+0 as a multiply, and a node with a zero product or a plain copy
// as nothing.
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
  // Searches the block's expressions for those reading the given result. The two expressions built
  // just above do not read it, so sum is the single hit.
  b.findKnownUsers(product->ResultTerm, users);
  EXPECT_EQ(users.size(), 1u);
  EXPECT_TRUE(users.contains(sum));

  ASSERT_TRUE(sum->consume(*product, ~0ull, false));
  EXPECT_TRUE(sum->isOptimizable());
  EXPECT_FALSE(product->isOptimizable()) << "consumed";
  // The fused tree is still counted as its original instructions in sequence, 5 + 3 = 8, not as
  // the one FMA it could become.
  EXPECT_EQ(sum->getLatency(3, 5, 5), 8u) << "multiply then add";
  EXPECT_EQ(sum->getLatency(4, 4, 4), 8u);
  SmallPtrSet<const FMAExpr*, 4> readers;
  // Reports the node that reads x directly. Within sum's tree that is product, not the root.
  sum->insertImmediateUsersOfTo(x, readers);
  EXPECT_EQ(readers.size(), 1u);
  EXPECT_TRUE(readers.contains(product));

  // A definition read elsewhere stays: its value is still needed.
  FMAExpr* kept = b.mul(x, z);
  // Marks the result as read by something that is no expression of the block. Consuming it then
  // copies the computation instead of moving it: kept retains its used terms, and reader is given
  // no instruction to remove.
  kept->ResultTerm->DefHasUnknownUsers = true;
  FMAExpr* reader = b.add(kept->ResultTerm, y);
  ASSERT_TRUE(reader->consume(*kept, ~0ull, false));
  EXPECT_TRUE(kept->IsConsumed);
  EXPECT_FALSE(kept->UsedTerms.empty());
  EXPECT_TRUE(reader->ConsumedMIs.empty()) << "its instruction is not the user's to erase";
  EXPECT_FALSE(kept->isOptimizable()) << "a lone instruction";
}

// The same helper for DAGs; the text carries the encoded word and one equation per node, node 0
// being the result.
std::string text(const FMADagCommon& dag) {
  std::string s;
  raw_string_ostream os(s);
  dag.print(os);
  return s;
}

// Each word unpacks to a DAG and, by multiplying that DAG out, to a form. The square 0x9019A shows
// the difference: n1 = t0*t1 is read twice by n0, so two multiplies give the four-term product
// t0*t0*t1*t1. The same shape from four distinct terms takes the three multiplies of 0x1209021B.
TEST(GlobalFMADag, WordsDecodeToTheirNodesAndForms) {
  struct Case {
    uint64_t word;
    const char* dag;
    // Null where the printed form is not compared; the shape of that five-node DAG is checked
    // after the loop instead.
    const char* form;
    unsigned terms, depth;
    unsigned adds, muls, fmas;
  } cases[] = {
      {0x111, "dag 0x111; n0 = t0*t1+0", "+[t0,t1] shape 0x3", 2, 1, 0, 1, 0},
      {0x1091, "dag 0x1091; n0 = t0*1+t1", "+[t0]+[t1] shape 0x5", 2, 1, 1, 0, 0},
      {0x1111, "dag 0x1111; n0 = t0*t1+t2", "+[t0,t1]+[t2] shape 0xd", 3, 1, 0, 0, 1},
      {0x9011A, "dag 0x9011a; n0 = n1*t0+0; n1 = t1*t2+0", "+[t0,t1,t2] shape 0x7", 3, 2, 0, 2,
       0},
      {0x9019A, "dag 0x9019a; n0 = n1*n1+0; n1 = t0*t1+0", "+[t0,t0,t1,t1] shape 0xf", 2, 2, 0,
       2, 0},
      {0x1209021B, "dag 0x1209021b; n0 = n1*n2+0; n1 = t0*t1+0; n2 = t2*t3+0",
       "+[t0,t1,t2,t3] shape 0xf", 4, 2, 0, 3, 0},
      {0x48265B49919D,
       "dag 0x48265b49919d; n0 = n1*n1+t0; n1 = n2*t1+t2; n2 = n3*n3+1; n3 = n4*t3+0; "
       "n4 = t4*t5+0",
       nullptr, 6, 5, 0, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dag);
    FMAExprSP sp;
    // One call fills both the form and its Dag member, so the two checked below come from the same
    // word.
    ASSERT_TRUE(sp.initForEncodedDag(c.word));
    ASSERT_NE(sp.Dag, nullptr);
    EXPECT_EQ(text(*sp.Dag), c.dag);
    if (c.form) {
      EXPECT_EQ(text(sp), c.form);
    }
    EXPECT_EQ(sp.Dag->getNumTerms(), c.terms);
    EXPECT_EQ(sp.Dag->getDepth(), c.depth);
    // Nodes are sorted by what they need: factor 1 makes an add, addend 0 a multiply, everything
    // else an FMA. In the five-node row n3 and n4 have addend 0 and are multiplies; n0, n1 and n2
    // are FMAs, n2 because its addend is the constant 1.
    const FMAOpsCounts ops = sp.Dag->getOpsDesc();
    EXPECT_EQ(ops.Adds, c.adds);
    EXPECT_EQ(ops.Muls, c.muls);
    EXPECT_EQ(ops.FMAs, c.fmas);
  }
  FMAExprSP largest;
  ASSERT_TRUE(largest.initForEncodedDag(0x48265B49919DULL));
  EXPECT_EQ(largest.Shape, 0xFFFDFEFF7FBFDB6DULL);

  // Node kinds, latencies and the last read in emission order.
  FMADag fma(0x1111), square(0x9019A), add(0x1091);
  EXPECT_TRUE(fma.isFMA(0));
  EXPECT_TRUE(square.isMul(0) && square.isMul(1));
  EXPECT_TRUE(add.isAdd(0));
  // Two multiplies in sequence at 5 each make 10. The argument order is not that of the
  // expression's getLatency: the 3 in second place is not the multiply here.
  EXPECT_EQ(square.getLatency(5, 3, 5, 0), 10u);
  // Both factors of node 0 read n1. The last read is reported for operand A alone, so one
  // instruction reading a value twice yields a single last use.
  EXPECT_TRUE(square.isLastUse(0, 0));
  EXPECT_FALSE(square.isLastUse(0, 1)) << "operand A already read n1";
  EXPECT_TRUE(square.isLastUse(1, 0));

  // Negations count as the instructions that realise them.
  FMADagCommon negated(0x1091);
  // The arguments are node, addend, product, so this negates both parts of t0*1+t1. No single add
  // gives -a - b, hence the count of two.
  negated.setNegations(0, true, true);
  EXPECT_EQ(negated.getOpsDesc().Adds, 2u) << "-(a) - b: an add and a subtract from zero";
  FMADagCommon negatedMul(0x111);
  // Negates just the product. A multiply has no negated variant among the counted kinds, so the
  // node is counted as an FMA.
  negatedMul.setNegations(0, false, true);
  EXPECT_EQ(negatedMul.getOpsDesc().FMAs, 1u) << "-(a*b) + 0 is an FNMADD with a zero";
  unsigned map[] = {2, 0, 1};
  negatedMul.renumberTerms();
  // Replaces each term number t by map[t], so t0*t1 becomes t2*t0. renumberTerms comes first, to
  // give the DAG the consecutive numbers that index the map.
  negatedMul.doTermsMapping(map);
  EXPECT_EQ(text(negatedMul), "dag 0x111; n0 = -t2*t0+0");
  EXPECT_EQ(negatedMul.getNumTerms(), 3u) << "the largest new number plus one";
}

// The table is an ordered list of sets, one per shape, each holding the words whose forms have
// that shape. The first five sets have shapes 0x3, 0x5, 0x7, 0xd and 0xf, which is why shape 13 is
// found at index 3.
TEST(GlobalFMADag, TheGeneratedTableFindsSetsByShape) {
  X86FMAPatterns table;
  ASSERT_GT(table.getNumSets(), 5u);
  const std::vector<std::vector<uint64_t>> first = {
      {0x111}, {0x1091}, {0x9011A}, {0x1111}, {0x9019A, 0x1209021B}};
  for (unsigned i = 0; i < first.size(); ++i) {
    const FMADagSet set = table.getSet(i);
    EXPECT_EQ(std::vector<uint64_t>(set.begin(), set.end()), first[i]) << "set " << i;
  }
  EXPECT_EQ(table.findSetForShape(13), 3);
  ASSERT_TRUE(table.getDagsForShape(13));
  EXPECT_EQ(table.getDagsForShape(13)->front(), 0x1111u);
  // Shape 1 is what a copy or the constant zero gives, so neither leads to a DAG.
  EXPECT_EQ(table.findSetForShape(1), -1) << "a single one-term product";
  EXPECT_FALSE(table.getDagsForShape(1));
  EXPECT_EQ(table.findSetForShape(table.getMaxShape()), int(table.getNumSets()) - 1);
  // A missing shape has two answers: -1 from the index lookup and an empty optional from the set
  // lookup. Shapes beyond the largest one must fail in the same way.
  EXPECT_EQ(table.findSetForShape(table.getMaxShape() + 1), -1);
  EXPECT_FALSE(table.getDagsForShape(~0ull));
  // The five-node DAG whose form fills all 64 bits of its shape.
  const std::optional<FMADagSet> full = table.getDagsForShape(0xFFFDFEFF7FBFDB6Dull);
  ASSERT_TRUE(full);
  EXPECT_NE(std::find(full->begin(), full->end(), 0x48265B49919Dull), full->end());
  // Every set is found by its own shape, and the shapes ascend.
  uint64_t previous = 0;
  for (unsigned i = 0; i < table.getNumSets(); ++i) {
    const FMAExprSP* sp = table.acquireSP(table.getSet(i).front());
    ASSERT_NE(sp, nullptr);
    // Strictly ascending also means that no shape occurs twice, so a lookup by shape has a single
    // answer. Starting from 0 works because the first set's shape is 3.
    ASSERT_GT(sp->Shape, previous);
    previous = sp->Shape;
    ASSERT_EQ(table.findSetForShape(sp->Shape), int(i)) << "set " << i;
  }
}

// The table keeps DAG words packed into 32 bits. Packing is one-to-one on
// the words of one to five nodes whose fields fit their positions, and
// refuses every other word rather than packing it into another DAG's code.
TEST(GlobalFMADag, PackedWordsUnpackToTheSameDag) {
  // Sample words of one to five nodes; the node count sits in the low three bits of a word.
  for (uint64_t word : {0x111ull, 0x1091ull, 0x1111ull, 0x9011Aull, 0x9019Aull, 0x1209021Bull,
                        0x141B0DAA1Cull, 0x48265B49919Dull}) {
    uint32_t code = 0;
    ASSERT_TRUE(FMADagCode::encode(word, code)) << std::hex << word;
    EXPECT_EQ(FMADagCode::decode(code), word) << std::hex << word;
  }
  // Every code of the DAGs of one to three nodes: 6 + 144 + 8640 of them.
  for (uint32_t code = 0; code < 6 + 144 + 8640; ++code) {
    const uint64_t word = FMADagCode::decode(code);
    // Starts at a value outside the tested range, so an encode that wrote nothing could not pass
    // for code 0.
    uint32_t again = ~0u;
    ASSERT_TRUE(FMADagCode::encode(word, again)) << code;
    ASSERT_EQ(again, code) << std::hex << word;
  }
  // The first and last codes of the four- and five-node DAGs unpack to DAGs
  // of that many nodes and pack back to the same code.
  const struct {
    uint32_t code;
    unsigned nodes;
  } ends[] = {{8790, 4}, {1045589, 4}, {1045590, 5}, {218773589, 5}};
  // The ranges follow on without gaps: four nodes start at 8790 = 6 + 144 + 8640, and five nodes
  // at 1045590, one past the last four-node code. The final code, 218773589, fits easily in 32
  // bits.
  for (const auto& end : ends) {
    const uint64_t word = FMADagCode::decode(end.code);
    EXPECT_EQ(word & 7, end.nodes) << end.code;
    uint32_t again = ~0u;
    ASSERT_TRUE(FMADagCode::encode(word, again)) << end.code;
    EXPECT_EQ(again, end.code) << std::hex << word;
  }
  const struct {
    uint64_t word;
    const char* why;
  } refused[] = {
      {0x0, "no nodes"},
      {0x6, "six nodes"},
      {0x7, "seven nodes"},
      {0x1101, "A is the constant 0"},
      {0x1109, "A is the constant 1"},
      {0x1011, "B is the constant 0"},
      {0x1119, "A reads a node the DAG lacks"},
      {0x1111 | (1ull << 15), "a bit above the last field"},
      {0x48265B49919Dull | (1ull << 62), "a bit above a five-node DAG's fields"},
  };
  for (const auto& row : refused) {
    uint32_t code = 0;
    // The refusal is the return value; the text of the row tells which rule was broken. Without
    // it, a word with a stray high bit could share a code with the same word without that bit.
    EXPECT_FALSE(FMADagCode::encode(row.word, code)) << row.why;
  }
}

/// The form of a tree, as the driver looks it up: compact and canonical.
std::unique_ptr<FMAExprSP> compactForm(FMAExpr* e) {
  // Also compacts the expression's own used terms, since compactTerms edits both and the returned
  // old list is dropped. Term numbers in a DAG matched against this form therefore index
  // e->UsedTerms directly. Returns null when the tree has no form.
  std::unique_ptr<FMAExprSP> sp = e->generateSP();
  if (sp) {
    e->compactTerms(*sp);
  }
  return sp;
}

// A lookup goes from the form's shape to a set of DAGs, then tries them in order until one can
// have its formal terms mapped onto the form's terms and its negations chosen to give the signs.
// For a*a+b the three formal terms t0, t1, t2 map to t0, t0, t1.
TEST(GlobalFMAMatch, FormsMatchTheFirstFittingDagWithTermsAndSigns) {
  X86FMAPatterns table;
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg();
  struct Case {
    const char* name;
    FMAExpr* tree;
    const char* dag; // null: no DAG
  } cases[] = {
      {"a*b+c", b.fma(x, y, z), "dag 0x1111; n0 = t0*t1+t2"},
      {"a*b-c: the addend negated", b.fma(x, y, z, false, true), "dag 0x1111; n0 = t0*t1-t2"},
      {"-(a*b)-c", b.fma(x, y, z, true, true), "dag 0x1111; n0 = -t0*t1-t2"},
      {"a*a+b: two formal terms on one", b.fma(x, x, y), "dag 0x1111; n0 = t0*t0+t1"},
      {"a+1 is never matched", b.add(x, b.one()), nullptr},
      {"a*1+0 is a copy", b.fma(x, b.one(), b.zero()), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FMAExprSP> sp = compactForm(c.tree);
    ASSERT_NE(sp, nullptr);
    // The matched DAG already carries the mapped terms and the negations. "a+1" comes out null
    // although its shape 0x5 is that of the plain add; "a*1+0" has shape 0x1, for which there is
    // no set.
    std::unique_ptr<FMADag> dag = table.getDagForBestSPMatch(*sp);
    if (!c.dag) {
      EXPECT_EQ(dag, nullptr);
      continue;
    }
    ASSERT_NE(dag, nullptr) << text(*sp);
    EXPECT_EQ(text(*dag), c.dag);
  }

  // x*x*y*y takes the square; a*b*c*d cannot (two formal terms for four)
  // and takes the next DAG of the set.
  FMAExpr* xx = b.mul(x, x);
  FMAExpr* yy = b.mul(y, y);
  FMAExpr* xxyy = b.mul(xx->ResultTerm, yy->ResultTerm);
  // Both factors are substituted before matching, giving one product of four terms, shape 0xf. Its
  // set lists the two-multiply square ahead of the three-multiply DAG, so set order decides which
  // is taken when both fit.
  ASSERT_TRUE(xxyy->consume(*xx, ~0ull, false));
  ASSERT_TRUE(xxyy->consume(*yy, ~0ull, false));
  std::unique_ptr<FMADag> dag = table.getDagForBestSPMatch(*compactForm(xxyy));
  ASSERT_NE(dag, nullptr);
  EXPECT_EQ(dag->EncodedDag, 0x9019Au);
  EXPECT_EQ(dag->getNumTerms(), 2u);

  FMAExpr* ab = b.mul(x, y);
  FMAExpr* cd = b.mul(z, w);
  FMAExpr* abcd = b.mul(ab->ResultTerm, cd->ResultTerm);
  ASSERT_TRUE(abcd->consume(*ab, ~0ull, false));
  ASSERT_TRUE(abcd->consume(*cd, ~0ull, false));
  dag = table.getDagForBestSPMatch(*compactForm(abcd));
  ASSERT_NE(dag, nullptr);
  EXPECT_EQ(dag->EncodedDag, 0x1209021Bu);

  // A form with a negative product gets the negations that give exactly its
  // signs.
  FMAExprSP signedForm = formOf("+01 -23");
  // formOf leaves the form raw. Sorting has to come before computeShape, as the shape depends on
  // product order, and the lookup needs that shape: 11 0 11 for two products of two terms.
  signedForm.canonize();
  signedForm.computeShape();
  dag = table.getDagForBestSPMatch(signedForm);
  ASSERT_NE(dag, nullptr);
  FMAExprSP check;
  // Multiplies the chosen DAG back out and compares it with the request, so the check holds
  // whichever DAG of the set was picked. The qualified call below selects the base class's
  // canonize by name.
  ASSERT_TRUE(check.initForDag(*dag));
  check.FMAExprSPCommon::canonize();
  EXPECT_TRUE(check.isEqualTo(signedForm, false)) << text(*dag);
}

// The matcher writes the negations it finds into the DAG passed to it. Negations are numbered with
// the addend as the lower bit and the product as the higher one, so "lowest" prefers a negated
// addend to a negated product.
TEST(GlobalFMAMatch, SignSearchTakesTheLowestNegations) {
  FMADagCommon dag(0x1111);
  dag.renumberTerms();
  FMAExprSP actual = formOf("-01 +2");
  actual.canonize();
  ASSERT_TRUE(FMASPToSPMatcher::matchDagSignsToSP(dag, actual));
  EXPECT_TRUE(dag.isProductNegated(0));
  EXPECT_FALSE(dag.isAddendNegated(0));
  // t0 - t1 on the add: negating the addend is the lowest choice.
  FMADagCommon add(0x1091);
  add.renumberTerms();
  FMAExprSP mixed = formOf("+0 -1");
  mixed.canonize();
  ASSERT_TRUE(FMASPToSPMatcher::matchDagSignsToSP(add, mixed));
  EXPECT_TRUE(add.isAddendNegated(0));
  EXPECT_FALSE(add.isProductNegated(0));
  // A form with more products than the DAG gives never matches.
  FMADagCommon mul(0x111);
  mul.renumberTerms();
  // Left unsorted on purpose of the check: canonizing would cancel the two products to zero, while
  // the matcher has to see two products against the one of a multiply.
  FMAExprSP twoProducts = formOf("+01 -01");
  EXPECT_FALSE(FMASPToSPMatcher::matchDagSignsToSP(mul, twoProducts));
}

/// The signs of the DAG's form under negation assignment `s`, built and
/// sorted the plain way; false when the DAG has no form.
bool signsByBuilding(FMADagCommon dag, unsigned s, uint64_t* pattern, unsigned* products) {
  for (unsigned node = 0; node < dag.getNumNodes(); ++node) {
    dag.setNegations(node, (s >> (2 * node)) & 1, (s >> (2 * node + 1)) & 1);
  }
  FMAExprSPCommon form;
  if (!form.initForDag(dag)) {
    return false;
  }
  form.FMAExprSPCommon::canonize();
  *pattern = 0;
  // Bit i is the sign of product i in sorted order, so +[t0,t1]-[t2] gives pattern 2.
  for (unsigned i = 0; i < form.NumProducts; ++i) {
    *pattern |= uint64_t(form.Products[i].Sign) << i;
  }
  *products = form.NumProducts;
  return true;
}

// The sign model gives, for every assignment of a DAG's negations, the
// signs that building and sorting its form gives, and the matcher picks the
// lowest assignment that builds Actual's signs, as trying every assignment
// in turn does. Words from all over the generated table (one to five nodes),
// with their own terms, terms folded onto fewer, and terms reversed.
TEST(GlobalFMAMatch, SignModelAgreesWithBuildingEveryAssignment) {
  X86FMAPatterns table;
  std::vector<uint64_t> words;
  size_t index = 0;
  for (unsigned i = 0; i < table.getNumSets(); ++i) {
    for (uint64_t word : table.getSet(i)) {
      // Takes every 331st word of the table and, besides those, each word of one node. Stepping
      // through the sets in order spreads the sample over small and large shapes.
      if (index++ % 331 == 0 || (word & 7) == 1) {
        words.push_back(word);
      }
    }
  }
  ASSERT_GT(words.size(), 100u);
  // A fixed seed, and a generator whose sequence the C++ standard defines, so each run draws the
  // same assignments and flips.
  std::mt19937 random(7);
  // Indexed by a DAG's term number. Folding maps up to 15 terms onto five, so products that were
  // distinct can become equal and have to be ordered by sign; reversing turns the sort order of
  // the terms around.
  const unsigned folded[15] = {0, 1, 0, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3, 4, 0};
  unsigned reversed[15];
  for (unsigned t = 0; t < 15; ++t) {
    reversed[t] = 14 - t;
  }
  unsigned compared = 0;
  for (uint64_t word : words) {
    // Null means the DAG's own numbering. The casts give the list's elements one pointer type:
    // reversed is not const, so without its cast the braced list would mix types and not compile.
    for (const unsigned* map : {static_cast<const unsigned*>(nullptr), folded,
                                static_cast<const unsigned*>(reversed)}) {
      SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word
                                      << (map == folded ? " folded" : map ? " reversed" : ""));
      FMADagCommon dag(word);
      dag.renumberTerms();
      if (map) {
        dag.doTermsMapping(map);
      }
      FMADagSigns model;
      uint64_t first = 0;
      unsigned products = 0;
      const bool builds = signsByBuilding(dag, 0, &first, &products);
      // The model has to fail for exactly those DAGs that have no form; such DAGs are then
      // skipped.
      ASSERT_EQ(model.init(dag), builds);
      if (!builds) {
        continue;
      }
      ASSERT_EQ(model.getNumProducts(), products);
      std::vector<uint64_t> all;
      for (unsigned s = 0; s < model.getNumAssignments(); ++s) {
        // The pattern for each assignment is built from scratch and compared with the model's
        // answer, then kept for the check of the full list.
        uint64_t pattern = 0;
        ASSERT_TRUE(signsByBuilding(dag, s, &pattern, &products));
        ASSERT_EQ(model.getSignPattern(s), pattern) << "assignment " << s;
        all.push_back(pattern);
      }
      std::sort(all.begin(), all.end());
      // Different assignments can give the same signs. The model's list must hold each pattern
      // once, in ascending order.
      all.erase(std::unique(all.begin(), all.end()), all.end());
      SmallVector<uint64_t, 16> listed;
      model.getAllSignPatterns(listed);
      EXPECT_EQ(std::vector<uint64_t>(listed.begin(), listed.end()), all);

      // Actual forms: one some assignment gives, and the same with one sign
      // flipped (often no assignment gives it).
      uint64_t pattern = 0;
      const unsigned s = random() % model.getNumAssignments();
      ASSERT_TRUE(signsByBuilding(dag, s, &pattern, &products));
      // The second pattern differs in the sign of one randomly chosen product, which tests the
      // refusal as well as the match.
      for (uint64_t wanted : {pattern, pattern ^ (uint64_t(1) << (random() % products))}) {
        FMADagCommon withSigns = dag;
        withSigns.setNegations(0, false, false);
        FMAExprSPCommon actual;
        ASSERT_TRUE(actual.initForDag(withSigns));
        actual.FMAExprSPCommon::canonize();
        for (unsigned i = 0; i < actual.NumProducts; ++i) {
          // Overwrites the signs of the already sorted products, so bit i of wanted lands on the
          // same product that bit i of a built pattern describes.
          actual.Products[i].Sign = (wanted >> i) & 1;
        }
        // The lowest assignment that builds the wanted signs, by trying all.
        int lowest = -1;
        // Counts upwards and stops at the first hit, which is what makes the result the lowest
        // assignment.
        for (unsigned t = 0; t < model.getNumAssignments() && lowest < 0; ++t) {
          uint64_t built = 0;
          signsByBuilding(dag, t, &built, &products);
          if (built == wanted) {
            lowest = int(t);
          }
        }
        // Matching works on a copy, since it writes negations into the DAG it gets.
        FMADagCommon matched = dag;
        const bool found = FMASPToSPMatcher::matchDagSignsToSP(matched, actual);
        ASSERT_EQ(found, lowest >= 0 || wanted == 0) << "signs 0x" << std::hex << wanted;
        for (unsigned node = 0; node < dag.getNumNodes(); ++node) {
          // With no matching assignment all bits are 0, so a failed match has to leave the DAG
          // without negations.
          const unsigned bits = lowest < 0 ? 0 : unsigned(lowest) >> (2 * node);
          EXPECT_EQ(matched.isAddendNegated(node), bool(bits & 1)) << "node " << node;
          EXPECT_EQ(matched.isProductNegated(node), bool(bits & 2)) << "node " << node;
        }
        ++compared;
      }
    }
  }
  // Guards against passing without work: if most sampled DAGs had no form, the loops above would
  // compare almost nothing.
  EXPECT_GT(compared, 300u);
}

TEST(GlobalFMACost, ComparisonFollowsItsSwitches) {
  // Argument order is adds, multiplies, FMAs, latency.
  auto desc = [](unsigned adds, unsigned muls, unsigned fmas, unsigned latency) {
    FMAPerfDesc d;
    d.Adds = adds;
    d.Muls = muls;
    d.FMAs = fmas;
    d.Latency = latency;
    return d;
  };
  // Without switches, the relative gains in latency and in instruction count are weighed together.
  // With FMA counts 2 against 1 and latencies 4 against 8, the count doubles while the latency
  // halves, and the result is not better. At equal latency and total, fewer FMAs win. One switch
  // makes its own measure decide and the other break ties; with both set, the row again expects
  // the relative gain.
  struct Case {
    const char* name;
    FMAPerfDesc s, o;
    bool latencyFirst, opsFirst, better;
  } cases[] = {
      {"same latency and total, fewer FMAs", desc(1, 0, 0, 5), desc(0, 0, 1, 5), false, false,
       true},
      {"same latency and total, more FMAs", desc(0, 0, 1, 5), desc(1, 0, 0, 5), false, false,
       false},
      {"one FMA against mul then add", desc(0, 0, 1, 5), desc(1, 1, 0, 8), false, false, true},
      {"relative gains balance to zero", desc(0, 0, 2, 4), desc(0, 0, 1, 8), false, false, false},
      {"both zero is not better", desc(0, 0, 0, 0), desc(0, 0, 0, 0), false, false, false},
      {"ops first: fewer instructions", desc(0, 0, 1, 9), desc(1, 1, 0, 8), false, true, true},
      {"ops first: then latency", desc(0, 0, 2, 7), desc(1, 1, 0, 8), false, true, true},
      {"latency first: shorter", desc(2, 2, 0, 6), desc(0, 0, 1, 7), true, false, true},
      {"latency first: then total", desc(1, 0, 0, 7), desc(1, 1, 0, 7), true, false, true},
      {"both switches: relative gain", desc(0, 0, 1, 5), desc(1, 1, 0, 8), true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is strict: two equal descriptions are not better than each other, so
    // replacing code by its equal is not counted as a gain.
    EXPECT_EQ(c.s.isBetterThan(c.o, c.latencyFirst, c.opsFirst), c.better);
  }
}

/// The driver over synthetic blocks; generation only records its calls.
class RecordingGlobalFMA : public GlobalFMA {
public:
  RecordingGlobalFMA() : GlobalFMA(std::make_unique<X86FMAPatterns>()) {}
  // The expression and the DAG as text, in the order of the calls. Text is kept because the DAG
  // arrives by reference and need not outlive the call.
  std::vector<std::pair<FMAExpr*, std::string>> generated;

protected:
  // The tests hand a finished block to optParsedBasicBlock, so there is nothing to parse.
  std::unique_ptr<FMABasicBlock> parseBasicBlock(MachineBasicBlock&) override { return nullptr; }
  void generateOutputIR(FMAExpr& e, const FMADag& dag) override {
    generated.emplace_back(&e, text(dag));
  }
};

TEST(GlobalFMADriver, AProductFeedingOneAddBecomesOneFMA) {
  RecordingGlobalFMA fma;
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg();
  FMAExpr* d = b.mul(x, y);
  FMAExpr* e = b.add(d->ResultTerm, z);
  // Alone, e is one add; fused it is one FMA, not better at 3/5/5, but the
  // extra cost (an FMA for an add) is below d's own (a multiply).
  EXPECT_FALSE(fma.getDagPerfDesc(*fma.getDagForFusedExpression(*e, *d))
                   .isBetterThan(fma.getDagPerfDesc(*fma.getDagForExpression(*e, false)), false,
                                 false));
  fma.optParsedBasicBlock(b, nullptr);
  EXPECT_TRUE(d->IsConsumed);
  ASSERT_EQ(fma.generated.size(), 1u);
  // The driver works on the block's expressions, but d is not generated: its computation now lives
  // in e.
  EXPECT_EQ(fma.generated[0].first, e);
  // e's terms: c, then the substituted a and b.
  EXPECT_EQ(fma.generated[0].second, "dag 0x1111; n0 = t1*t2+t0");
  // The DAG's t0, t1 and t2 are positions in this list. d's result left it, so z moved to the
  // front, and d's terms x and y were appended.
  EXPECT_EQ(termsOf(*e), (TermList{z, x, y})) << "the compact list code generation reads";
  EXPECT_EQ(e->ConsumedMIs.size(), 1u);
}

TEST(GlobalFMADriver, DefinitionsThatMustStayAreNotSubstituted) {
  // A definition whose result also feeds a store.
  {
    RecordingGlobalFMA fma;
    SyntheticFMABlock b;
    FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg();
    FMAExpr* d = b.mul(x, y);
    // With the product still needed elsewhere, the multiply would remain and e would turn from an
    // add into a slower FMA, with no instruction removed.
    d->ResultTerm->DefHasUnknownUsers = true;
    FMAExpr* e = b.add(d->ResultTerm, z);
    fma.optParsedBasicBlock(b, nullptr);
    EXPECT_FALSE(d->IsConsumed);
    EXPECT_EQ(e->Operands[0], d->ResultTerm);
    EXPECT_TRUE(fma.generated.empty());
  }
  // Two users, one of which gets no DAG (it adds the constant 1).
  {
    RecordingGlobalFMA fma;
    SyntheticFMABlock b;
    FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg();
    FMAExpr* d = b.mul(x, y);
    FMAExpr* e = b.add(d->ResultTerm, z);
    FMAExpr* f = b.add(d->ResultTerm, b.one());
    // A definition goes away when each of its users takes it. f cannot be given a DAG, so the
    // substitution is withdrawn from e as well, and both operands read d's result again.
    fma.optParsedBasicBlock(b, nullptr);
    EXPECT_FALSE(d->IsConsumed);
    EXPECT_EQ(e->Operands[0], d->ResultTerm);
    EXPECT_EQ(f->Operands[0], d->ResultTerm);
    EXPECT_TRUE(fma.generated.empty());
  }
}

TEST(GlobalFMADriver, BothUsersTakingADefinitionAreRegenerated) {
  // d = a*b read by e = d + c and f = d - w: both take d, the last one its
  // instruction; both are rewritten so no old instruction reads d's register.
  RecordingGlobalFMA fma;
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg();
  FMAExpr* d = b.mul(x, y);
  FMAExpr* e = b.add(d->ResultTerm, z);
  FMAExpr* f = b.add(d->ResultTerm, w, true);
  fma.optParsedBasicBlock(b, nullptr);
  ASSERT_TRUE(d->IsConsumed);
  // Even a user that would gain nothing from its own rewrite has to be generated anew, since its
  // old instruction reads a register that is no longer defined.
  EXPECT_TRUE(e->MustRegenerate);
  EXPECT_TRUE(f->MustRegenerate);
  ASSERT_EQ(fma.generated.size(), 2u);
  EXPECT_EQ(fma.generated[0].second, "dag 0x1111; n0 = t1*t2+t0");
  // The subtraction survives as a negated addend: f's terms are w, x, y, so t1*t2-t0 is x*y - w.
  EXPECT_EQ(fma.generated[1].second, "dag 0x1111; n0 = t1*t2-t0");
  EXPECT_TRUE(e->ConsumedMIs.empty() != f->ConsumedMIs.empty())
      << "exactly one user took the instruction over";
}

// The arguments are the definition's result, the expressions it would be fused into, and those it
// would not. Substitution edits a node in place, so the answer depends on whether a node reading
// the result lies in trees of both groups.
TEST(GlobalFMADriver, SharedReadingNodesAreNotSafeToFuse) {
  SyntheticFMABlock b;
  FMARegisterTerm *x = b.reg(), *y = b.reg(), *z = b.reg(), *w = b.reg();
  FMAExpr* d = b.mul(x, y);
  FMAExpr* n = b.add(d->ResultTerm, z);
  FMAExpr* u1 = b.mul(n->ResultTerm, w);
  FMAExpr* u2 = b.mul(n->ResultTerm, x);
  FMAExpr* u3 = b.add(d->ResultTerm, w);
  // Passing true leaves n available to its other user, so u1 and u2 both hold the same node n,
  // which reads d.
  ASSERT_TRUE(u1->consume(*n, ~0ull, true));
  ASSERT_TRUE(u2->consume(*n, ~0ull, true));
  SmallPtrSet<const FMAExpr*, 8> fused{u1}, shared{u2}, apart{u3}, none;
  EXPECT_FALSE(GlobalFMA::isSafeToFuse(d->ResultTerm, fused, shared))
      << "rewriting n would change u2 too";
  // u3 reads d in its own root, which is no part of u1's tree, so changing n leaves it alone.
  EXPECT_TRUE(GlobalFMA::isSafeToFuse(d->ResultTerm, fused, apart));
  EXPECT_TRUE(GlobalFMA::isSafeToFuse(d->ResultTerm, fused, none));
}

/// Generation checks, numerically, that the DAG it is given computes what
/// the instruction computed before the block was optimised.
class CheckingGlobalFMA : public GlobalFMA {
public:
  CheckingGlobalFMA() : GlobalFMA(std::make_unique<X86FMAPatterns>()) {}
  // The value of each register term, keyed by address and filled in before the driver runs.
  // Constants have no entry.
  std::map<const FMATerm*, double> values;
  // Recorded per expression when it is created, because the driver later changes the operands.
  std::map<const FMAExpr*, double> expected;
  unsigned generated = 0;
  std::vector<std::string> mismatches;

  // Evaluates a node by recursing into the nodes it reads; node 0 gives the result. A term number
  // is an index into the expression's used terms, so it works with the compacted list that belongs
  // to this DAG.
  double dagValue(const FMAExpr& e, const FMADag& dag, unsigned node) {
    double v[3];
    for (unsigned opnd = 0; opnd < 3; ++opnd) {
      bool isLeaf = false;
      const unsigned x = dag.getOperand(node, opnd, &isLeaf);
      if (!isLeaf) {
        v[opnd] = dagValue(e, dag, x);
      } else if (x == FMADagCommon::TermZERO) {
        v[opnd] = 0;
      } else if (x == FMADagCommon::TermONE) {
        v[opnd] = 1;
      } else {
        v[opnd] = values.at(e.UsedTerms[x]);
      }
    }
    return (dag.isProductNegated(node) ? -1 : 1) * v[0] * v[1] +
           (dag.isAddendNegated(node) ? -1 : 1) * v[2];
  }

  // The same evaluation on the expression tree, following substituted definitions. Constants are
  // tested before terms, since looking one up in values would throw.
  double treeValue(const FMANode* n) {
    if (n->isZero()) {
      return 0;
    }
    if (n->isOne()) {
      return 1;
    }
    if (n->isTerm()) {
      return values.at(static_cast<const FMATerm*>(n));
    }
    const FMAExpr* e = static_cast<const FMAExpr*>(n);
    return (e->NegateProduct ? -1 : 1) * treeValue(e->Operands[0]) * treeValue(e->Operands[1]) +
           (e->NegateAddend ? -1 : 1) * treeValue(e->Operands[2]);
  }

protected:
  std::unique_ptr<FMABasicBlock> parseBasicBlock(MachineBasicBlock&) override { return nullptr; }
  void generateOutputIR(FMAExpr& e, const FMADag& dag) override {
    ++generated;
    const double want = expected.at(&e);
    // Checks each term number before anything is evaluated, because dagValue indexes the used
    // terms without a bounds check. Numbers from TermZERO up stand for constants and are let
    // through.
    for (unsigned node = 0; node < dag.getNumNodes(); ++node) {
      for (unsigned opnd = 0; opnd < 3; ++opnd) {
        bool isLeaf = false;
        const unsigned x = dag.getOperand(node, opnd, &isLeaf);
        if (isLeaf && x < FMADagCommon::TermZERO && x >= e.UsedTerms.size()) {
          mismatches.push_back("a DAG term beyond the used terms");
          return;
        }
      }
    }
    const double got = dagValue(e, dag, 0);
    // The tolerance is relative for large values and absolute below 1: a result of 2000 may be off
    // by 2e-6. Fusing and regrouping change the rounding, so exact equality would be too strict.
    if (std::fabs(got - want) > 1e-9 * std::max(1.0, std::fabs(want))) {
      std::string s;
      raw_string_ostream os(s);
      os << "expression " << e.Index << ": ";
      dag.print(os);
      os << " gives " << got << ", the instructions gave " << want;
      // Helps to locate a mismatch: if the tree's value agrees with the instructions, the
      // substitution was right and the DAG or its term mapping is at fault; if it does not, the
      // tree itself was changed wrongly.
      os << "; the tree gives " << treeValue(&e);
      if (std::unique_ptr<FMAExprSP> sp = e.generateSP()) {
        os << "; tree form ";
        sp->print(os);
      }
      mismatches.push_back(s);
    }
  }
};

// Builds 1500 small random blocks, computes each result directly, lets the driver rewrite the
// block and has generateOutputIR compare. The seed is fixed, so a reported round number can be
// reproduced.
TEST(GlobalFMADriver, RandomBlocksAreRewrittenIntoEquivalentDags) {
  std::mt19937 random(53);
  unsigned generated = 0;
  for (unsigned round = 0; round < 1500; ++round) {
    CheckingGlobalFMA fma;
    SyntheticFMABlock b;
    std::vector<FMATerm*> values;
    // Between two and five inputs. The count is drawn once, in the loop's initialiser, not on
    // every pass.
    for (unsigned i = 0, n = 2 + random() % 4; i < n; ++i) {
      FMARegisterTerm* r = b.reg();
      values.push_back(r);
      // Inputs lie between 1 and about 2.002, positive and away from zero, so a dropped or swapped
      // term shows up in the result.
      fma.values[r] = 1 + (random() % 1000) / 997.0;
    }
    // A chain of operations over the inputs and earlier results; the value
    // of each result is what its instruction computes.
    for (unsigned i = 0, n = 2 + random() % 12; i < n; ++i) {
      // Picks among the latest four values at most: with six values, indices 2 to 5. Fresh results
      // are thus read soon, which makes the chains and shared definitions that the driver fuses.
      auto pick = [&] { return values[values.size() - 1 - random() % std::min<size_t>(values.size(), 4)]; };
      FMATerm *x = pick(), *y = pick(), *z = pick();
      FMAExpr* e;
      // Two of the four draws reach the default, so about half of the operations are full FMAs
      // with random signs.
      switch (random() % 4) {
      case 0:
        e = b.mul(x, y);
        break;
      case 1:
        e = b.add(x, z, random() % 2);
        break;
      default: {
        // One draw a statement: a call's arguments come in no fixed order.
        const bool negateAddend = random() % 2;
        const bool negateProduct = random() % 2;
        e = b.fma(x, y, z, negateProduct, negateAddend);
        break;
      }
      }
      // Reads operands while they are still plain terms or constants; after the driver has run, an
      // operand may be an expression and this cast would be wrong.
      auto value = [&](FMANode* n) {
        return n->isZero() ? 0.0 : n->isOne() ? 1.0 : fma.values.at(static_cast<FMATerm*>(n));
      };
      const double v = (e->NegateProduct ? -1 : 1) * value(e->Operands[0]) * value(e->Operands[1]) +
                       (e->NegateAddend ? -1 : 1) * value(e->Operands[2]);
      fma.values[e->ResultTerm] = v;
      fma.expected[e] = v;
      // About one result in five also counts as read from outside the block, so definitions that
      // have to stay are mixed in.
      e->ResultTerm->DefHasUnknownUsers = random() % 5 == 0;
      values.push_back(e->ResultTerm);
    }
    fma.optParsedBasicBlock(b, nullptr);
    for (const std::string& m : fma.mismatches) {
      ADD_FAILURE() << "round " << round << ": " << m;
    }
    generated += fma.generated;
    // Stops at the first failing round, after its mismatches have been reported.
    ASSERT_TRUE(fma.mismatches.empty());
  }
  // Without this bound the test would also pass if the driver rewrote nothing, as no comparison
  // would take place.
  EXPECT_GT(generated, 500u) << "the blocks exercise regeneration";
}

TEST(GlobalFMAOpcodes, TablesRecogniseTheFormsAndChooseOpcodesByType) {
  // Registers the backend's targets; the lookup by triple below depends on it.
  BackendTest::StartBackend();
  std::string error;
  const Target* target = TargetRegistry::lookupTarget(Triple("x86_64-pc-linux-gnu"), error);
  ASSERT_TRUE(target) << error;
  std::unique_ptr<TargetMachine> machine(target->createTargetMachine(
      Triple("x86_64-pc-linux-gnu"), "x86-64-v3", "", TargetOptions(), std::nullopt));
  const X86NameBridge& bridge = X86NameBridge::get(*machine);
  const FMAOpcodesInfo info(bridge);
  // Gives 0 for a name this LLVM does not have, which the rows below treat as a failure.
  auto op = [&](const char* name) { return bridge.opcode(name).value_or(0); };

  // Every row of this LLVM exists, in both forms.
  for (unsigned kind = FMAOpcodesInfo::ADD; kind < FMAOpcodesInfo::ZERO; ++kind) {
    ASSERT_EQ(info.VEXOpcodes[kind].size(), 6u);
    ASSERT_EQ(info.EVEXOpcodes[kind].size(), 12u);
    for (const auto& row : info.VEXOpcodes[kind]) {
      EXPECT_TRUE(row.RegOpcode && row.MemOpcode) << "VEX kind " << kind;
    }
    for (const auto& row : info.EVEXOpcodes[kind]) {
      EXPECT_TRUE(row.RegOpcode && row.MemOpcode) << "EVEX kind " << kind;
    }
  }
  for (const auto& rows : info.VNNIOpcodes) {
    for (const auto& row : rows) {
      EXPECT_TRUE(row.RegOpcode && row.MemOpcode);
    }
  }

  // Accepted are plain register and memory forms. Refused are those that compute something else or
  // more: the _Int forms, which work on whole vector registers, the masked form ending in k, the
  // alternating add and subtract, and the SSE add without the V prefix. In a refused row the kind
  // and type are not compared.
  struct Case {
    const char* opcode;
    bool recognised;
    FMAOpcodesInfo::FMAOpcodeKind kind;
    MVT::SimpleValueType vt;
    bool isMem;
  } cases[] = {
      {"VFMADD231PSYm", true, FMAOpcodesInfo::FMADD231, MVT::v8f32, true},
      {"VSUBSDrr", true, FMAOpcodesInfo::SUB, MVT::f64, false},
      {"VMULPDYrm", true, FMAOpcodesInfo::MUL, MVT::v4f64, true},
      {"VFNMSUB132SSr", true, FMAOpcodesInfo::FNMSUB132, MVT::f32, false},
      {"VFMSUB213PDZ128m", true, FMAOpcodesInfo::FMSUB213, MVT::v2f64, true},
      {"VFMADD213SHZr", true, FMAOpcodesInfo::FMADD213, MVT::f16, false},
      {"V_SET0", true, FMAOpcodesInfo::ZERO, MVT::v2f64, false},
      {"AVX512_FsFLD0SH", true, FMAOpcodesInfo::ZERO, MVT::f16, false},
      {"VPDPWSSDYrr", true, FMAOpcodesInfo::VPDPWSSD, MVT::v8i32, false},
      {"VADDSSrr_Int", false, FMAOpcodesInfo::ADD, MVT::f32, false},
      {"VFMADD213SSr_Int", false, FMAOpcodesInfo::FMADD213, MVT::f32, false},
      {"VFMADD213PSZrk", false, FMAOpcodesInfo::FMADD213, MVT::v16f32, false},
      {"VFMADDSUB213PSr", false, FMAOpcodesInfo::FMADD213, MVT::v4f32, false},
      {"ADDSSrr", false, FMAOpcodesInfo::ADD, MVT::f32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    const unsigned opcode = op(c.opcode);
    ASSERT_NE(opcode, 0u) << "this LLVM has no such opcode";
    MVT vt;
    FMAOpcodesInfo::FMAOpcodeKind kind;
    bool isMem = false;
    ASSERT_EQ(info.recognizeOpcode(opcode, vt, kind, isMem), c.recognised);
    // The outputs are read on success alone; vt and kind have no defined contents after a refusal.
    if (c.recognised) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(vt, MVT(c.vt));
      EXPECT_EQ(isMem, c.isMem);
    }
  }
  EXPECT_TRUE(FMAOpcodesInfo::negatesAddend(FMAOpcodesInfo::SUB));
  EXPECT_TRUE(FMAOpcodesInfo::negatesProduct(FMAOpcodesInfo::FNMSUB231));
  EXPECT_TRUE(FMAOpcodesInfo::negatesAddend(FMAOpcodesInfo::FNMSUB231));
  EXPECT_FALSE(FMAOpcodesInfo::negatesAddend(FMAOpcodesInfo::FNMADD132));
  EXPECT_EQ(FMAOpcodesInfo::getForm(FMAOpcodesInfo::FNMADD132), 132u);

  // Opcode choice: VEX without AVX-512; EVEX for scalars and 512 bits with
  // it, and for 128 and 256 bits only with VL as well.
  struct Choice {
    bool avx512, vlx;
    FMAOpcodesInfo::FMAOpcodeKind kind;
    MVT::SimpleValueType vt;
    bool mem;
    const char* opcode;
  } choices[] = {
      {false, false, FMAOpcodesInfo::FMADD213, MVT::v8f32, false, "VFMADD213PSYr"},
      {true, false, FMAOpcodesInfo::FMADD213, MVT::v8f32, false, "VFMADD213PSYr"},
      {true, true, FMAOpcodesInfo::FMADD213, MVT::v8f32, true, "VFMADD213PSZ256m"},
      {true, false, FMAOpcodesInfo::ADD, MVT::f64, false, "VADDSDZrr"},
      {true, false, FMAOpcodesInfo::MUL, MVT::v16f32, false, "VMULPSZrr"},
      {false, false, FMAOpcodesInfo::ZERO, MVT::v4f32, false, "V_SET0"},
      {true, false, FMAOpcodesInfo::ZERO, MVT::v8f32, false, "AVX512_256_SET0"},
      {false, false, FMAOpcodesInfo::ZERO, MVT::f64, false, "FsFLD0SD"},
      {true, true, FMAOpcodesInfo::VPADDD, MVT::v8i32, false, "VPADDDYrr"},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.opcode);
    EXPECT_EQ(info.getOpcodeOfKind(c.avx512, c.vlx, c.kind, MVT(c.vt), c.mem), op(c.opcode));
  }
  // The last argument selects the table to search: the VEX opcode is found with false, and the
  // same opcode gives null in the EVEX table.
  const FMAOpcodesInfo::Row* row =
      info.findByOpcode(op("VFMADD231PDm"), FMAOpcodesInfo::FMADD231, false);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->VT, MVT(MVT::v2f64));
  EXPECT_EQ(info.findByOpcode(op("VFMADD231PDm"), FMAOpcodesInfo::FMADD231, true), nullptr);
}

/// One machine function parsed from MIR for an AVX2 machine.
class ParsedMachineFunction {
public:
  // Wraps the body in a one-block function. A body may copy from the physical registers listed as
  // live-ins: rdi, xmm0 to xmm2 and ymm3. The CPU level has AVX2 and FMA but no AVX-512, so VEX
  // opcodes are expected. If the machine code does not parse, mf stays null and the test has to
  // check it.
  explicit ParsedMachineFunction(const std::string& body,
                                 std::optional<CodeModel::Model> codeModel = std::nullopt) {
    BackendTest::StartBackend();
    std::string error;
    const Target* target = TargetRegistry::lookupTarget(Triple("x86_64-pc-linux-gnu"), error);
    machine.reset(target->createTargetMachine(Triple("x86_64-pc-linux-gnu"), "x86-64-v3", "",
                                              TargetOptions(), std::nullopt, codeModel));
    std::string mir =
        "--- |\n  define void @f() { ret void }\n...\n---\nname: f\ntracksRegLiveness: true\n"
        "body: |\n  bb.0:\n    liveins: $rdi, $xmm0, $xmm1, $xmm2, $ymm3\n" +
        body + "\n    RET 0\n...\n";
    parser = createMIRParser(MemoryBuffer::getMemBufferCopy(mir), context);
    module = parser->parseIRModule();
    // Set before the machine functions are parsed, because the short module text names no data
    // layout of its own.
    module->setDataLayout(machine->createDataLayout());
    mmi = std::make_unique<MachineModuleInfo>(machine.get());
    // Returns true on an error, as LLVM's parsers do.
    if (parser->parseMachineFunctions(*module, *mmi)) {
      module.reset();
      return;
    }
    mf = mmi->getMachineFunction(*module->getFunction("f"));
  }
  // Owned by the module info below, so it is valid as long as this object lives.
  MachineFunction* mf = nullptr;
  std::unique_ptr<TargetMachine> machine;

private:
  // Declared before the parser and the module that use it. Members are destroyed in reverse order,
  // so the context goes after them, and the module info goes before the target machine it was made
  // from.
  LLVMContext context;
  std::unique_ptr<MIRParser> parser;
  std::unique_ptr<Module> module;
  std::unique_ptr<MachineModuleInfo> mmi;
};

// The complete set of fast-math flags; an instruction with fewer, such as contract alone, does not
// become an expression.
constexpr const char* kFast = "nnan ninf nsz arcp contract afn reassoc";

/// The line with all fast-math flags and the rounding-control read.
std::string withFlags(const std::string& line) {
  std::string out = line;
  // The flags go between "= " and the opcode, where MIR expects them.
  out.insert(out.find("= ") + 2, std::string(kFast) + " ");
  const size_t memory = out.find(" ::");
  // The implicit operand has to stand before the memory operands, which begin with " ::". Without
  // those it goes before the final newline, so the line passed in has to end with one. The
  // position is searched after the flags are inserted, as that shifts the text.
  out.insert(memory == std::string::npos ? out.size() - 1 : memory, ", implicit $mxcsr");
  return out;
}

TEST(GlobalFMAParse, InstructionsBecomeExpressionsByTheirKinds) {
  ParsedMachineFunction f(
      "    %0:fr64 = COPY $xmm0\n"
      "    %1:fr64 = COPY $xmm1\n"
      "    %2:vr256 = COPY $ymm3\n"
      "    %3:gr64 = COPY $rdi\n"
      "    %4:vr128 = COPY $xmm2\n"
      "    %5:vr256 = COPY $ymm3\n" +
      withFlags("    %10:fr64 = VSUBSDrr %0, %1\n") +
      withFlags("    %11:vr256 = VFMADD231PSYm %2, %5, %3, 1, $noreg, 0, $noreg :: (load (s256))\n") +
      "    %12:vr128 = V_SET0\n" +
      withFlags("    %13:vr128 = VFMADD213PSr %4, %4, %12\n") +
      "    %14:fr64 = contract VADDSDrr %10, %1, implicit $mxcsr\n" +
      withFlags("    %15:fr64 = VMULSDrr %14, %10\n") +
      withFlags("    %16:fr64 = VADDSDrr %15, %0\n") +
      "    %17:fr64 = COPY %16\n"
      "    VMOVAPSYmr %3, 1, $noreg, 0, $noreg, %11 :: (store (s256))\n"
      "    VMOVAPSmr %3, 1, $noreg, 32, $noreg, %13 :: (store (s128))\n"
      "    $xmm0 = COPY %17");
  ASSERT_NE(f.mf, nullptr);
  MachineBasicBlock& mbb = f.mf->front();
  const FMAOpcodesInfo info(X86NameBridge::get(*f.machine));
  X86FMABasicBlock block(mbb, info);
  // The five are %10, %11, %13, %15 and %16, in that order in Exprs. %12 is a zero that turns into
  // a constant, and %14 lacks flags.
  ASSERT_EQ(block.parseBasicBlock(&f.mf->getRegInfo()), 5u)
      << "the contract-only add is no expression";

  // Whether the node is the register term of operand `op` of `e`'s instruction.
  auto isOperand = [](const FMANode* n, const FMAExpr& e, unsigned op) {
    return n->Kind == FMANode::RegisterTermKind &&
           static_cast<const FMATerm*>(n)->Reg == e.MI->getOperand(op).getReg();
  };
  // VSUBSDrr: op1 - op2 as op1 * 1 - op2, the one of type f64.
  const FMAExpr& sub = *block.Exprs[0];
  EXPECT_TRUE(isOperand(sub.Operands[0], sub, 1));
  EXPECT_TRUE(sub.Operands[1]->isOne());
  EXPECT_EQ(sub.Operands[1]->VT, MVT(MVT::f64));
  EXPECT_TRUE(isOperand(sub.Operands[2], sub, 2));
  EXPECT_FALSE(sub.NegateProduct);
  EXPECT_TRUE(sub.NegateAddend);
  // VFMADD231PSYm: A = op2, B = the memory term, C = op1.
  const FMAExpr& fma231 = *block.Exprs[1];
  EXPECT_EQ(fma231.VT, MVT(MVT::v8f32));
  EXPECT_TRUE(isOperand(fma231.Operands[0], fma231, 2));
  ASSERT_EQ(fma231.Operands[1]->Kind, FMANode::MemoryTermKind);
  // The memory term remembers the instruction that holds the address, which is what a separate
  // load can be built from later.
  EXPECT_EQ(static_cast<const FMAMemoryTerm*>(fma231.Operands[1])->LoadMI, fma231.MI);
  EXPECT_TRUE(isOperand(fma231.Operands[2], fma231, 1));
  EXPECT_FALSE(fma231.NegateProduct || fma231.NegateAddend);
  // V_SET0 read as op3 is the 128-bit zero.
  const FMAExpr& fma213 = *block.Exprs[2];
  EXPECT_TRUE(isOperand(fma213.Operands[0], fma213, 2));
  EXPECT_TRUE(fma213.Operands[2]->isZero());
  EXPECT_EQ(fma213.Operands[2]->VT.getFixedSizeInBits(), 128u);
  // %4 is both factors and counts once.
  EXPECT_EQ(fma213.UsedTerms.size(), 1u) << "the constant is no used term";
  // The add without all flags is an ordinary register term for its reader.
  const FMAExpr& mul = *block.Exprs[3];
  EXPECT_TRUE(isOperand(mul.Operands[0], mul, 1));
  // The lookup gives null for a register defined by something other than an expression; that is
  // how %14 is told from %10.
  EXPECT_EQ(block.DefToExpr.lookup(static_cast<FMARegisterTerm*>(mul.Operands[0])), nullptr);
  EXPECT_EQ(block.DefToExpr.lookup(static_cast<FMARegisterTerm*>(mul.Operands[1])), &sub);

  // Outside users: a store, a copy or a non-expression reader set the flag;
  // expression readers do not.
  auto unknown = [](const FMAExpr& e) { return e.ResultTerm->DefHasUnknownUsers; };
  // %10 has two readers. The expression %15 does not set the flag, the ordinary add %14 does.
  EXPECT_TRUE(unknown(sub)) << "also read by the add without all flags";
  EXPECT_TRUE(unknown(fma231)) << "stored";
  EXPECT_TRUE(unknown(fma213)) << "stored";
  EXPECT_FALSE(unknown(mul));
  EXPECT_TRUE(unknown(*block.Exprs[4])) << "copied";
}

TEST(GlobalFMAParse, HugeBlocksAreAbandoned) {
  // The two counts lie on either side of the limit: 4000 expressions are still parsed, and with
  // 4001 the result is 0 rather than a partly parsed block.
  for (unsigned count : {4000u, 4001u}) {
    SCOPED_TRACE(count);
    std::string body = "    %0:fr32 = COPY $xmm0\n";
    // A chain in which add i reads the result of add i - 1, so each line adds exactly one
    // expression.
    for (unsigned i = 1; i <= count; ++i) {
      body += withFlags("    %" + std::to_string(i) + ":fr32 = VADDSSrr %" +
                        std::to_string(i - 1) + ", %0\n");
    }
    body += "    %" + std::to_string(count + 1) + ":fr32 = COPY %" + std::to_string(count) + "\n";
    ParsedMachineFunction f(body);
    ASSERT_NE(f.mf, nullptr);
    const FMAOpcodesInfo info(X86NameBridge::get(*f.machine));
    X86FMABasicBlock block(f.mf->front(), info);
    EXPECT_EQ(block.parseBasicBlock(&f.mf->getRegInfo()), count == 4000 ? 4000u : 0u);
  }
}

// The constant 1 of a DAG's addend: a load from the constant pool (RIP
// relative in the small code model, through an absolute address in a
// register in the large one), or built from an immediate in the medium code
// model, where the pool may be out of reach.
TEST(GlobalFMACodeGen, ConstantOneFollowsTheCodeModel) {
  const struct {
    // Without a value the target picks its default model, which here behaves like the small one.
    std::optional<CodeModel::Model> model;
    MVT::SimpleValueType vt;
    // The expected instructions in the order they are emitted, the last one defining the result.
    std::vector<std::string> opcodes;
    unsigned poolAlign; ///< 0: no pool entry
  } cases[] = {
      {std::nullopt, MVT::v8f32, {"VMOVAPSYrm"}, 32},
      {std::nullopt, MVT::f32, {"VMOVSSrm_alt"}, 4},
      {std::nullopt, MVT::v2f64, {"VMOVAPDrm"}, 16},
      {CodeModel::Large, MVT::v4f64, {"MOV64ri", "VMOVAPDYrm"}, 32},
      {CodeModel::Medium, MVT::v4f32, {"MOV32ri", "VMOVDI2PDIrr", "VBROADCASTSSrr"}, 0},
      {CodeModel::Medium, MVT::v8f32, {"MOV32ri", "VMOVDI2PDIrr", "VBROADCASTSSYrr"}, 0},
      {CodeModel::Medium, MVT::v2f64, {"MOV64ri", "VMOV64toPQIrr", "VMOVDDUPrr"}, 0},
      {CodeModel::Medium, MVT::f64, {"MOV64ri", "VMOV64toSDrr"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(int(c.vt)) + " model " +
                 std::to_string(c.model ? int(*c.model) : -1));
    ParsedMachineFunction f("    %0:fr32 = COPY $xmm0\n    %1:fr32 = COPY %0\n", c.model);
    ASSERT_NE(f.mf, nullptr);
    X86GlobalFMAImpl impl;
    ASSERT_TRUE(impl.prepare(*f.mf, nullptr));
    MachineBasicBlock& mbb = f.mf->front();
    // The second copy marks the insertion point. What createConstOne emits lands between the two
    // copies, which is the stretch the loop below reads.
    MachineInstr& at = *std::next(mbb.begin());
    const unsigned reg = impl.createConstOne(MVT(c.vt), &at);
    const TargetInstrInfo& tii = *f.mf->getSubtarget().getInstrInfo();
    std::vector<std::string> emitted;
    const MachineInstr* last = nullptr;
    for (auto it = std::next(mbb.begin()); &*it != &at; ++it) {
      emitted.push_back(tii.getName(it->getOpcode()).str());
      last = &*it;
    }
    EXPECT_EQ(emitted, c.opcodes);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getOperand(0).getReg(), reg);
    const std::vector<MachineConstantPoolEntry>& pool = f.mf->getConstantPool()->getConstants();
    if (c.poolAlign == 0) {
      EXPECT_TRUE(pool.empty());
    } else {
      ASSERT_EQ(pool.size(), 1u);
      // The alignment equals the size of the loaded type, 32 bytes for 256 bits, since the aligned
      // vector moves fault on an address that is less aligned.
      EXPECT_EQ(pool[0].getAlign().value(), c.poolAlign);
      const Constant* value = pool[0].Val.ConstVal;
      // For a vector the pool holds a whole vector constant. It has to be a splat; otherwise the
      // splat value is null and the assertion below stops.
      if (value->getType()->isVectorTy()) {
        value = value->getSplatValue();
      }
      ASSERT_NE(value, nullptr);
      EXPECT_TRUE(cast<ConstantFP>(value)->isExactlyValue(1.0));
      ASSERT_FALSE(last->memoperands_empty());
      // Marked invariant because the contents of the constant pool do not change.
      EXPECT_TRUE(last->memoperands().front()->isInvariant());
      if (!c.model) {
        const TargetRegisterInfo& tri = *f.mf->getSubtarget().getRegisterInfo();
        // Operand 0 is the loaded register, so operand 1 is the base of the address.
        EXPECT_STREQ(tri.getName(last->getOperand(1).getReg()), "RIP");
      }
    }
    std::string errors;
    raw_string_ostream os(errors);
    // verify returns true when it finds no errors; the last argument keeps it from aborting, so
    // the text can be reported.
    EXPECT_TRUE(f.mf->verify(nullptr, nullptr, &os, false)) << errors;
  }
}

// A folded load whose memory operand also says "store" (as a read-modify-
// write operand can): the memory term is loaded by a plain load, which gets
// a load-only copy of the operand, so the function still verifies; the
// original operand is left as it was.
TEST(GlobalFMACodeGen, FoldedLoadsWithStoringOperandsLoadOnly) {
  ParsedMachineFunction f(
      "    %0:gr64 = COPY $rdi\n"
      "    %1:vr256 = COPY $ymm3\n"
      "    %2:vr256 = COPY $ymm3\n" +
      withFlags("    %3:vr256 = VMULPSYrm %1, %0, 1, $noreg, 32, $noreg :: (load (s256), align 32)\n") +
      withFlags("    %4:vr256 = VADDPSYrr %3, %2\n") +
      "    $ymm0 = COPY %4");
  ASSERT_NE(f.mf, nullptr);
  MachineBasicBlock& mbb = f.mf->front();
  const TargetInstrInfo& tii = *f.mf->getSubtarget().getInstrInfo();
  MachineInstr* mul = nullptr;
  for (MachineInstr& mi : mbb) {
    if (tii.getName(mi.getOpcode()) == "VMULPSYrm") {
      mul = &mi;
    }
  }
  ASSERT_NE(mul, nullptr);
  ASSERT_EQ(mul->memoperands().size(), 1u);
  // Makes a copy of the operand with the store flag added. The function owns it, so it can still
  // be read after the multiply has been erased.
  MachineMemOperand* both = f.mf->getMachineMemOperand(
      mul->memoperands().front(), mul->memoperands().front()->getFlags() | MachineMemOperand::MOStore);
  mul->setMemRefs(*f.mf, {both});

  X86GlobalFMAImpl impl;
  // Fuses the multiply and the add. The multiply goes away, so mul must not be used from here on.
  ASSERT_TRUE(impl.runImpl(*f.mf, nullptr));
  std::vector<std::string> opcodes;
  const MachineInstr* load = nullptr;
  for (const MachineInstr& mi : mbb) {
    opcodes.push_back(tii.getName(mi.getOpcode()).str());
    if (mi.mayLoad()) {
      load = &mi;
    }
  }
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), "VMULPSYrm"), 0);
  // The register form is expected, not the memory form, so the memory factor has to come from a
  // load of its own.
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), "VFMADD213PSYr"), 1);
  ASSERT_NE(load, nullptr);
  EXPECT_FALSE(load->mayStore());
  ASSERT_EQ(load->memoperands().size(), 1u);
  const MachineMemOperand& mmo = *load->memoperands().front();
  EXPECT_TRUE(mmo.isLoad());
  EXPECT_FALSE(mmo.isStore());
  // Apart from the dropped store flag, the copy keeps the size and alignment of the original.
  EXPECT_EQ(mmo.getSize(), both->getSize());
  EXPECT_EQ(mmo.getAlign(), both->getAlign());
  EXPECT_TRUE(both->isStore()) << "the original operand is not changed";
  std::string errors;
  raw_string_ostream os(errors);
  EXPECT_TRUE(f.mf->verify(nullptr, nullptr, &os, false)) << errors;
}

} // namespace
