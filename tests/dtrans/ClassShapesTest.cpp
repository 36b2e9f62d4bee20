// The class shapes the data-layout transforms recognise (vector-like
// classes and their candidates, structures of arrays, arena string
// allocators) and the force-inline pass that marks their functions: each
// limit and one past it, on modules written from a small description.

#include "ClassShapeQueries.h"
#include "DebugTypeAnnotator.h"
#include "DTransForceInlineOP.h"
#include "DTransLibraryInfo.h"
#include "DTransTestSupport.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "MemManageCandidateInfo.h"
#include "SOACandidateInfo.h"
#include "SOAToAOSOPLayoutInfo.h"
#include "TypeMetadataReader.h"

#include <gtest/gtest.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

using DTransTest::BoolOption;

// Type references of the metadata, by the type they describe.
std::string Ref(const std::string& llvmConstant, int level) {
  // A reference is a zero constant that carries the type, followed by the number of pointer levels
  // around it. Ref("i32 0", 2) gives "!{i32 0, i32 2}", which stands for i32**.
  return "!{" + llvmConstant + ", i32 " + std::to_string(level) + "}";
}
std::string Int(int bits, int level = 0) { return Ref("i" + std::to_string(bits) + " 0", level); }
// Level 1 is a pointer to the structure; level 0 is the structure itself, used for members
// embedded by value, such as VecI in DVec.
std::string Ptr(const std::string& structName, int level = 1) {
  return Ref("%struct." + structName + " zeroinitializer", level);
}
std::string Double() { return Ref("double 0.0", 0); }
// Pad(4) gives "!{!"A", i32 4, !{i8 0, i32 0}}", the descriptor of a [4 x i8] field.
std::string Pad(int n) { return "!{!\"A\", i32 " + std::to_string(n) + ", " + Int(8) + "}"; }
/// A pointer to a table of functions.
std::string VTable() { return "!{!{!\"F\", i1 true, i32 0, " + Int(32) + "}, i32 2}"; }

/// A module written piece by piece: structures with their descriptors,
/// functions with their function-type nodes.
class ModuleText {
public:
  /// `%struct.Name = type { llvm }` described by `fields`.
  void Struct(const std::string& name, const std::string& llvm,
              const std::vector<std::string>& fields) {
    // The field list is given twice, as LLVM types and as descriptors, and nothing here compares
    // the two. Callers must keep both in the same order and of the same length, since the count in
    // the descriptor comes from the descriptors alone.
    types += "%struct." + name + " = type { " + llvm + " }\n";
    std::string descriptor = "!{!\"S\", %struct." + name + " zeroinitializer, i32 " +
                             std::to_string(fields.size());
    for (const std::string& field : fields)
      descriptor += ", " + field;
    // Node returns a reference such as "!10", and Text later lists these references in the named
    // metadata, in the order the structures were added.
    descriptors.push_back(Node(descriptor + "}"));
  }

  // llvm is the IR type and attrs are parameter attributes written after it. A "ptr" with an empty
  // ref is a pointer whose pointee the metadata leaves unknown.
  struct Param {
    std::string llvm;
    /// The DTrans type of a pointer parameter; empty for others.
    std::string ref = {};
    std::string attrs = {};
  };

  /// A function; a pointer parameter with a reference gets an entry in
  /// the function-type node. An empty body declares it.
  void Function(const std::string& name, const std::vector<Param>& params, const std::string& body,
                const std::string& fnAttrs = "") {
    // list collects the parameter list and entries the matching references for the function-type
    // node. Both grow in the same loop so that their numbering agrees.
    std::string entries, list;
    int index = 0;
    for (size_t i = 0; i != params.size(); ++i) {
      const Param& p = params[i];
      if (!list.empty())
        list += ", ";
      list += p.llvm;
      if (!p.ref.empty()) {
        // The number is one-based and counts the described parameters, not all of them. With an
        // i32 first and a described pointer second, the pointer gets "1" and is the first entry of
        // the node.
        list += " \"zemyx_dtrans_func_index\"=\"" + std::to_string(++index) + "\"";
        entries += std::string(entries.empty() ? "" : ", ") + p.ref;
      }
      if (!p.attrs.empty())
        list += " " + p.attrs;
      // Parameters are named by position, %p0, %p1 and so on, and the bodies passed in rely on
      // these names.
      if (!body.empty())
        list += " %p" + std::to_string(i);
    }
    // Without a described parameter there is no attachment at all, which is how the tests get
    // functions of unknown type. The node is distinct, so functions with equal entries do not
    // share one.
    const std::string md = index ? " !zemyx.dtrans.func.type " + Node("distinct !{" + entries + "}")
                                 : std::string();
    // The IR syntax puts the metadata of a declaration right after "declare", but that of a
    // definition after the function attributes. fnAttrs has no effect on a declaration.
    if (body.empty())
      functions += "declare" + md + " void @" + name + "(" + list + ")\n";
    else
      functions += "define void @" + name + "(" + list + ") " + fnAttrs + md + " {\n" + body + "}\n";
  }

  void Raw(const std::string& text) { functions += text; }

  // LLVM IR allows references to metadata defined further down, so the numbered nodes can come
  // last. The type list is written on one line, and the test that removes it by searching for the
  // next newline depends on that.
  std::string Text() const {
    std::string all = "@sink = global i32 0\n" + types + functions + "!zemyx.dtrans.types = !{";
    for (size_t i = 0; i != descriptors.size(); ++i)
      all += (i ? ", " : "") + descriptors[i];
    return all + "}\n" + metadata;
  }

private:
  // Gives every node its own number, so structure descriptors and function-type nodes can be
  // created in any order without clashing.
  std::string Node(const std::string& body) {
    const std::string name = "!" + std::to_string(next++);
    metadata += name + " = " + body + "\n";
    return name;
  }

  std::string types, functions, metadata;
  std::vector<std::string> descriptors;
  int next = 10;
};

/// A body of `blocks` basic blocks that does something.
std::string Body(int blocks = 1) {
  // The volatile store to @sink sets these functions apart from the ones built from kEmpty, which
  // the pass leaves unmarked. Body(3) has the entry block plus b1 and b2, three in all.
  std::string body = "  store volatile i32 1, ptr @sink\n";
  for (int b = 1; b < blocks; ++b)
    body += "  br label %b" + std::to_string(b) + "\nb" + std::to_string(b) + ":\n";
  return body + "  ret void\n";
}
const std::string kEmpty = "  ret void\n";

/// Calls of `callee` with the given arguments, then a return.
std::string Calls(const std::vector<std::string>& calls) {
  // Each string is a callee with its arguments, such as "@chain.0()". The "call void" prefix
  // limits this helper to callees that return nothing.
  std::string body;
  for (const std::string& call : calls)
    body += "  call void " + call + "\n";
  return body + "  ret void\n";
}

/// The module, its type manager and a reader initialised over it.
struct Read {
  // Text that does not parse leaves M null and ok false, so tests assert ok before they touch
  // anything else.
  explicit Read(const std::string& ir) : M(DTransTest::Parse(ctx, ir)) {
    if (M)
      ok = reader.initialize(*M, /*Strict=*/true);
  }
  // A missing name is reported as a test failure, but the null is still returned, so the caller
  // goes on with a null type.
  DTransStructType* S(const std::string& name) const {
    DTransStructType* s = tm.getStructType("struct." + name);
    EXPECT_TRUE(s) << name;
    return s;
  }
  llvm::Function* F(const std::string& name) const { return M->getFunction(name); }
  /// Function types from the metadata or the library signatures.
  FunctionTypeResolver& Resolver() {
    // Built on first use because most tests need the reader alone. tli has to exist before the
    // library is initialised, since the callback reads it through this; the captured pointer also
    // means that a Read must stay where it was made.
    if (!resolver) {
      tli = std::make_unique<DTransTest::LibraryInfo>(*M);
      library = std::make_unique<DTransLibraryInfo>(
          tm, [this](const llvm::Function&) -> const TargetLibraryInfo& { return tli->info; });
      library->initialize(*M);
      resolver = std::make_unique<FunctionTypeResolver>(reader, *library);
    }
    return *resolver;
  }

  // The declaration order matters: the context is constructed before the module and the type
  // manager that use it, and it is destroyed after them.
  LLVMContext ctx;
  std::unique_ptr<Module> M;
  DTransTypeManager tm{ctx};
  TypeMetadataReader reader{tm};
  bool ok = false;
  std::unique_ptr<DTransTest::LibraryInfo> tli;
  std::unique_ptr<DTransLibraryInfo> library;
  std::unique_ptr<FunctionTypeResolver> resolver;
};

// --- Vector-like classes and their candidates ---------------------------

/// Mem is an interface without data; VecI and VecF are vector-like over
/// it (element buffer, two counters, a flag); DVec derives from VecI.
void AddVectorClasses(ModuleText& m, const std::string& vecIExtraLLVM = "",
                      const std::vector<std::string>& vecIExtra = {}) {
  m.Struct("Mem", "ptr", {VTable()});
  std::vector<std::string> vecI = {Int(32, 2), Int(32), Int(32), Int(8), Ptr("Mem")};
  // Extra fields go behind the five standard ones. vecIExtraLLVM has to start with a comma, as it
  // is appended directly to the type list.
  vecI.insert(vecI.end(), vecIExtra.begin(), vecIExtra.end());
  m.Struct("VecI", "ptr, i32, i32, i8, ptr" + vecIExtraLLVM, vecI);
  m.Struct("VecF", "ptr, i32, i32, i8, ptr", {Ref("float 0.0", 2), Int(32), Int(32), Int(8), Ptr("Mem")});
  // The derived class has its base as its single field, embedded at level 0, and adds no data of
  // its own.
  m.Struct("DVec", "%struct.VecI", {Ptr("VecI", 0)});
}

TEST(ClassShapes, InterfacesVectorClassesAndDerivedClasses) {
  ModuleText m;
  AddVectorClasses(m);
  m.Struct("MemData", "ptr, i32", {VTable(), Int(32)});
  // These shapes sit around the limits. TwoTables has a second table pointer and ThreeInts a third
  // counter, and both are refused; OneTable has one table pointer and trailing padding and is
  // accepted.
  m.Struct("TwoTables", "ptr, ptr, ptr, i32, i32, i8",
           {VTable(), VTable(), Int(32, 2), Int(32), Int(32), Int(8)});
  m.Struct("ThreeInts", "ptr, i32, i32, i32, i8", {Int(32, 2), Int(32), Int(32), Int(32), Int(8)});
  m.Struct("OneTable", "ptr, ptr, i32, i32, i8, [3 x i8]",
           {VTable(), Ptr("VecI"), Int(32), Int(32), Int(8), Pad(3)});
  Read r(m.Text());
  ASSERT_TRUE(r.ok) << r.reader.getVerdictReason();

  EXPECT_EQ(getStructWithNoRealData(r.S("Mem")), r.S("Mem"));
  EXPECT_EQ(getStructWithNoRealData(r.S("MemData")), nullptr);
  EXPECT_TRUE(isPtrToVFTable(r.S("Mem")->getFieldType(0)));
  EXPECT_EQ(getBaseClassOfSimpleDerivedClass(r.S("DVec")), r.S("VecI"));

  struct Row {
    const char* name;
    bool vectorLike;
    bool derivedVector;
  } rows[] = {
      {"VecI", true, false},     {"VecF", true, false},     {"DVec", false, true},
      {"TwoTables", false, false}, {"ThreeInts", false, false}, {"OneTable", true, false},
      {"Mem", false, false},
  };
  for (const Row& row : rows) {
    // Both outputs start as non-null dummies that are never dereferenced as such: they are read
    // for VecI alone, where the class is expected to match and real values to replace them.
    DTransType* element = reinterpret_cast<DTransType*>(1);
    DTransStructType* allocator = reinterpret_cast<DTransStructType*>(1);
    EXPECT_EQ(isVectorLikeClass(r.S(row.name), &element, &allocator), row.vectorLike) << row.name;
    EXPECT_EQ(isDerivedTypeVectorClass(r.S(row.name)), row.derivedVector) << row.name;
    if (row.vectorLike && std::string(row.name) == "VecI") {
      // The buffer field is i32**, so the element type is one pointer level less, i32*.
      EXPECT_EQ(DTransTest::Text(element), "i32*");
      EXPECT_EQ(allocator, r.S("Mem"));
    }
  }
}

// The refused rows each miss a rule: TwoInterfaces mixes Mem with MemB through VecB, FiveFields
// has four vectors, OneVector has a single one, and NoInterface has three vectors but no interface
// field. CandDerived shows that a derived vector and padding are allowed.
TEST(ClassShapes, CandidatesNeedTwoVectorsAndOneSharedInterface) {
  ModuleText m;
  AddVectorClasses(m);
  m.Struct("MemB", "ptr", {VTable()});
  // VecB has the layout of VecI, and its allocator interface is the one difference. The refusal of
  // TwoInterfaces therefore depends on which interface type is named, not on the shape.
  m.Struct("VecB", "ptr, i32, i32, i8, ptr", {Int(32, 2), Int(32), Int(32), Int(8), Ptr("MemB")});
  m.Struct("Cand", "ptr, ptr, ptr", {Ptr("VecI"), Ptr("VecF"), Ptr("Mem")});
  m.Struct("CandDerived", "ptr, ptr, ptr, [4 x i8]", {Ptr("DVec"), Ptr("VecF"), Ptr("Mem"), Pad(4)});
  m.Struct("TwoInterfaces", "ptr, ptr, ptr", {Ptr("VecI"), Ptr("VecB"), Ptr("Mem")});
  m.Struct("FiveFields", "ptr, ptr, ptr, ptr, ptr",
           {Ptr("VecI"), Ptr("VecF"), Ptr("VecI"), Ptr("VecF"), Ptr("Mem")});
  m.Struct("OneVector", "ptr, ptr, [4 x i8]", {Ptr("VecI"), Ptr("Mem"), Pad(4)});
  m.Struct("NoInterface", "ptr, ptr, ptr", {Ptr("VecI"), Ptr("VecF"), Ptr("VecI")});
  Read r(m.Text());
  ASSERT_TRUE(r.ok) << r.reader.getVerdictReason();

  struct Row {
    const char* name;
    bool candidate;
  } rows[] = {{"Cand", true},        {"CandDerived", true}, {"TwoInterfaces", false},
              {"FiveFields", false}, {"OneVector", false},  {"NoInterface", false}};
  for (const Row& row : rows) {
    // A new object for every row keeps what an earlier type left behind from affecting the next
    // answer.
    SOACandidateInfo info(r.reader);
    EXPECT_EQ(info.isCandidateType(r.S(row.name)), row.candidate) << row.name;
  }
  SOACandidateInfo derived(r.reader);
  ASSERT_TRUE(derived.isCandidateType(r.S("CandDerived")));
  EXPECT_EQ(derived.getAllocatorInterface(), r.S("Mem"));
  EXPECT_EQ(derived.getVectorFieldIndices().vec(), (std::vector<int>{0, 1}));
  // The derived vector in field 0 does not disturb the member in field 1, which is VecF with its
  // float** buffer.
  EXPECT_EQ(DTransTest::Text(derived.getElementType(1)), "float*");
}

// The answer pairs a class with a flag for "cannot tell". The flag is set when the pointer
// parameter has no described type and the function is called; the uncalled twin and the function
// without a pointer give no class and no doubt.
TEST(ClassShapes, ClassOfAFunctionKnownOrUnknown) {
  ModuleText m;
  AddVectorClasses(m);
  m.Function("method", {{"ptr", Ptr("VecI")}}, Body());
  m.Function("notype.used", {{"ptr"}}, Body());
  m.Function("notype.unused", {{"ptr"}}, Body());
  m.Function("byvalue", {{"i32"}}, Body());
  // This call is the sole difference between notype.used and notype.unused.
  m.Raw("define void @user(ptr %q) {\n  call void @notype.used(ptr %q)\n  ret void\n}\n");
  Read r(m.Text());
  ASSERT_TRUE(r.ok) << r.reader.getVerdictReason();
  FunctionTypeResolver& resolver = r.Resolver();

  using Answer = std::pair<DTransStructType*, bool>;
  EXPECT_EQ(getClassTypeOrUnknown(r.F("method"), resolver), Answer(r.S("VecI"), false));
  EXPECT_EQ(getClassTypeOrUnknown(r.F("notype.used"), resolver), Answer(nullptr, true));
  EXPECT_EQ(getClassTypeOrUnknown(r.F("notype.unused"), resolver), Answer(nullptr, false));
  EXPECT_EQ(getClassTypeOrUnknown(r.F("byvalue"), resolver), Answer(nullptr, false));
  EXPECT_EQ(getClassType(r.F("method"), r.reader), r.S("VecI"));
  // Given the reader alone, the query returns just a class, so an unknown type also comes back as
  // null.
  EXPECT_EQ(getClassType(r.F("notype.used"), r.reader), nullptr);
}

/// Cand with `methods` methods, each calling one method of each member.
std::string CandidateModule(int methods) {
  ModuleText m;
  AddVectorClasses(m);
  m.Struct("Cand", "ptr, ptr, ptr", {Ptr("VecI"), Ptr("VecF"), Ptr("Mem")});
  m.Function("veci.push", {{"ptr", Ptr("VecI")}, {"ptr", Int(32, 1)}}, Body());
  m.Function("vecf.push", {{"ptr", Ptr("VecF")}, {"ptr", Ref("float 0.0", 1)}}, Body());
  // The two extra pointers of each method have no type reference and are just handed on as %p1 and
  // %p2. The member class is seen from the callee's own first parameter.
  for (int i = 0; i < methods; ++i)
    m.Function("cand." + std::to_string(i), {{"ptr", Ptr("Cand")}, {"ptr"}, {"ptr"}},
               Calls({"@veci.push(ptr null, ptr %p1)", "@vecf.push(ptr null, ptr %p2)"}));
  return m.Text();
}

TEST(ClassShapes, CandidateMethodsUpToSixteen) {
  // One, the largest accepted number, and one past it.
  for (int methods : {1, 16, 17}) {
    Read r(CandidateModule(methods));
    ASSERT_TRUE(r.ok) << r.reader.getVerdictReason();
    SOACandidateInfo info(r.reader);
    ASSERT_TRUE(info.isCandidateType(r.S("Cand")));
    EXPECT_EQ(info.collectMemberFunctions(*r.M, /*Strict=*/false), methods <= 16) << methods;
    if (methods <= 16) {
      EXPECT_EQ(info.getCandidateMethods().size(), size_t(methods));
      // Every candidate method calls veci.push, yet it is listed once: the member's methods are a
      // set of functions, not of calls.
      ASSERT_EQ(info.getMemberMethods(0).size(), 1u);
      EXPECT_EQ(info.getMemberMethods(0)[0]->getName(), "veci.push");
      // Strict asks for four to sixteen methods per member.
      SOACandidateInfo strict(r.reader);
      ASSERT_TRUE(strict.isCandidateType(r.S("Cand")));
      // Each member has a single method in every one of these modules, below the strict minimum of
      // four, so the strict answer is false even where the plain one is true.
      EXPECT_FALSE(strict.collectMemberFunctions(*r.M, /*Strict=*/true));
    }
  }
}

TEST(ClassShapes, CallChainsAreWalkedWithoutRecursion) {
  // 100,000 functions, each calling the next, the last calling the first.
  ModuleText m;
  AddVectorClasses(m);
  m.Struct("Cand", "ptr, ptr, ptr", {Ptr("VecI"), Ptr("VecF"), Ptr("Mem")});
  m.Function("cand.run", {{"ptr", Ptr("Cand")}}, Calls({"@chain.0()"}));
  // A walk that used one stack frame per function could run out of stack at this depth, and one
  // that did not remember visited functions would never leave the cycle.
  const int n = 100000;
  std::string chain;
  // The remainder closes the cycle: chain.99999 calls chain.((99999 + 1) % 100000), which is
  // chain.0.
  for (int i = 0; i < n; ++i)
    chain += "define void @chain." + std::to_string(i) + "() {\n  call void @chain." +
             std::to_string((i + 1) % n) + "()\n  ret void\n}\n";
  m.Raw(chain);
  Read r(m.Text());
  ASSERT_TRUE(r.ok) << r.reader.getVerdictReason();
  SOACandidateInfo info(r.reader);
  ASSERT_TRUE(info.isCandidateType(r.S("Cand")));
  // The chain functions take no parameters and belong to no class, so a long chain of them does
  // not refuse the candidate.
  EXPECT_TRUE(info.collectMemberFunctions(*r.M, /*Strict=*/false));
}

// --- Structures of arrays ---------------------------------------------

/// Mem, ArrA (i32 elements) and ArrB (float elements) of one shape, and
/// an array field list of `soaFields` over them.
struct LayoutCase {
  // The cases fill these fields by position, so a new field belongs at the end or every row has to
  // change. arrBCounter is the type of ArrB's first counter, and layout is the expected answer.
  const char* name;
  std::string soaLLVM;
  std::vector<std::string> soaFields;
  std::string arrBCounter = "i32";
  bool layout = true;
};

std::string LayoutModule(const LayoutCase& c) {
  ModuleText m;
  m.Struct("Mem", "ptr", {VTable()});
  m.Struct("ArrA", "ptr, i32, i32, ptr", {Ptr("Mem"), Int(32), Int(32), Int(32, 2)});
  // The descriptor's width has to follow the LLVM type of the counter. Any text other than "i16"
  // is described as 32 bits.
  const int bits = c.arrBCounter == "i16" ? 16 : 32;
  m.Struct("ArrB", "ptr, " + c.arrBCounter + ", i32, ptr",
           {Ptr("Mem"), Int(bits), Int(32), Ref("float 0.0", 2)});
  // Table holds the same data as ArrA behind a table pointer. It is the one array class here that
  // is not plain.
  m.Struct("Table", "ptr, ptr, i32, i32, ptr", {VTable(), Ptr("Mem"), Int(32), Int(32), Int(32, 2)});
  m.Struct("SOA", c.soaLLVM, c.soaFields);
  return m.Text();
}

TEST(ClassShapes, LayoutOfStructuresOfArrays) {
  // Two and three arrays are accepted, one and four are not. The remaining refusals change one
  // thing each against the two-array row: a counter's width, a second interface, an array class
  // with a table pointer, or an integer field.
  const LayoutCase cases[] = {
      {"two arrays of different elements", "ptr, ptr, ptr", {Ptr("ArrA"), Ptr("ArrB"), Ptr("Mem")}},
      {"three arrays and padding", "ptr, ptr, ptr, ptr, [8 x i8]",
       {Ptr("ArrA"), Ptr("ArrB"), Ptr("ArrA"), Ptr("Mem"), Pad(8)}},
      {"a single array", "ptr, ptr", {Ptr("ArrA"), Ptr("Mem")}, "i32", false},
      {"four arrays", "ptr, ptr, ptr, ptr", {Ptr("ArrA"), Ptr("ArrB"), Ptr("ArrA"), Ptr("ArrB")},
       "i32", false},
      {"i16 and i32 counters", "ptr, ptr, ptr", {Ptr("ArrA"), Ptr("ArrB"), Ptr("Mem")}, "i16",
       false},
      {"two interfaces", "ptr, ptr, ptr, ptr", {Ptr("ArrA"), Ptr("ArrB"), Ptr("Mem"), Ptr("Mem")},
       "i32", false},
      {"a table-pointer array class is not plain", "ptr, ptr, ptr",
       {Ptr("ArrA"), Ptr("Table"), Ptr("Mem")}, "i32", false},
      {"a field that is no pointer", "ptr, ptr, i32", {Ptr("ArrA"), Ptr("ArrB"), Int(32)}, "i32",
       false},
  };
  for (const LayoutCase& c : cases) {
    Read r(LayoutModule(c));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reader.getVerdictReason();
    soatoaosOP::SOAToAOSOPLayoutInfo info;
    EXPECT_EQ(info.populateLayoutInformation(r.S("SOA")), c.layout) << c.name;
    if (c.layout) {
      // Fields count from zero: interface, two counters, then the element buffer at index 3, the
      // same in ArrA and ArrB.
      EXPECT_EQ(info.getElementFieldIndex(), 3u) << c.name;
      EXPECT_EQ(info.getAllocatorInterface(), r.S("Mem")) << c.name;
      // Array 1 is ArrB in both accepted rows, and its float** buffer gives float* elements.
      EXPECT_EQ(DTransTest::Text(info.getElementType(1)), "float*") << c.name;
    }
  }
}

/// The two-array structure with methods: `arrAMethods` methods of ArrA
/// with the given parameter and body, and one method of SOA.
struct MethodCase {
  // The defaults describe an accepted module, so a row names only what it varies. Rows are filled
  // by position, which is why later fields force the earlier ones to be written out.
  const char* name;
  int arrAMethods = 1;
  // The parameter after the ArrA pointer in every arra method, with its type reference and
  // attributes.
  ModuleText::Param second = {"i32"};
  int blocks = 1;
  // Number of calls of arra.0 placed in @main. The limit is on call sites, not on callers.
  int callsOfFirst = 0;
  bool respectLimits = true;
  // The expected answer of populateCFGInformation.
  bool cfg = true;
  /// A second structure over the same array classes.
  bool secondSOA = false;
};

std::string MethodModule(const MethodCase& c) {
  ModuleText m;
  m.Struct("Mem", "ptr", {VTable()});
  m.Struct("Other", "i32", {Int(32)});
  m.Struct("ArrA", "ptr, i32, i32, ptr", {Ptr("Mem"), Int(32), Int(32), Int(32, 2)});
  m.Struct("ArrB", "ptr, i32, i32, ptr", {Ptr("Mem"), Int(32), Int(32), Ref("float 0.0", 2)});
  m.Struct("SOA", "ptr, ptr, ptr", {Ptr("ArrA"), Ptr("ArrB"), Ptr("Mem")});
  // SOA2 has the same fields as SOA, so the array classes are then shared by two structures and
  // their methods no longer belong to one of them.
  if (c.secondSOA)
    m.Struct("SOA2", "ptr, ptr, ptr", {Ptr("ArrA"), Ptr("ArrB"), Ptr("Mem")});
  m.Function("soa.init", {{"ptr", Ptr("SOA")}}, Body());
  m.Function("soa.empty", {{"ptr", Ptr("SOA")}}, kEmpty);
  for (int i = 0; i < c.arrAMethods; ++i)
    m.Function("arra." + std::to_string(i), {{"ptr", Ptr("ArrA")}, c.second}, Body(c.blocks));
  m.Function("arrb.push", {{"ptr", Ptr("ArrB")}, {"ptr", Ref("float 0.0", 1)}}, Body());
  std::string calls;
  // The argument has to fit the parameter type: "i32 0" for the index and "ptr null" for pointers.
  // Two calls give two identical lines in @main.
  for (int i = 0; i < c.callsOfFirst; ++i)
    calls += "  call void @arra.0(ptr null, " + c.second.llvm + " " +
             (c.second.llvm == "ptr" ? "null" : "0") + ")\n";
  // @main is written even without calls. It takes no class pointer, so it is not counted as a
  // method.
  m.Raw("define void @main() {\n" + calls + "  ret void\n}\n");
  return m.Text();
}

// Three limits are tested on both sides: 10 and 11 methods, 24 and 25 blocks, 2 and 3 calls. With
// respectLimits off, the 25-block and three-call rows pass. In the attribute rows, noalias is
// accepted on the interface pointer but not on an element pointer.
TEST(ClassShapes, MethodsOfStructuresOfArrays) {
  const MethodCase cases[] = {
      {"an index parameter", 1, {"i32"}},
      {"an element by value", 1, {"ptr", Int(32, 1)}},
      {"a pointer to the array class", 1, {"ptr", Ptr("ArrA")}},
      {"an element pointer", 1, {"ptr", Int(32, 2)}},
      {"an unrelated structure", 1, {"ptr", Ptr("Other")}, 1, 0, true, false},
      {"the allocator interface, noalias", 1, {"ptr", Ptr("Mem"), "noalias"}},
      {"noalias on an element pointer", 1, {"ptr", Int(32, 2), "noalias"}, 1, 0, true, false},
      {"readonly and nonnull", 1, {"ptr", Int(32, 2), "readonly nonnull"}},
      {"ten methods", 10},
      {"eleven methods", 11, {"i32"}, 1, 0, true, false},
      {"24 blocks", 1, {"i32"}, 24},
      {"25 blocks", 1, {"i32"}, 25, 0, true, false},
      {"25 blocks without limits", 1, {"i32"}, 25, 0, false, true},
      {"two calls", 1, {"i32"}, 1, 2},
      {"three calls", 1, {"i32"}, 1, 3, true, false},
      {"three calls without limits", 1, {"i32"}, 1, 3, false, true},
  };
  for (const MethodCase& c : cases) {
    Read r(MethodModule(c));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reader.getVerdictReason();
    soatoaosOP::SOAToAOSOPCFGInfo info;
    // The layout is asserted first, so a false answer from the next call can only come from the
    // methods.
    ASSERT_TRUE(info.populateLayoutInformation(r.S("SOA"))) << c.name;
    EXPECT_EQ(info.populateCFGInformation(*r.M, r.reader, c.respectLimits,
                                          /*RequireDefinitions=*/false),
              c.cfg)
        << c.name;
    if (c.cfg) {
      SmallPtrSet<llvm::Function*, 20> funcs;
      info.collectFuncs(&funcs);
      // The set holds soa.init and soa.empty, the arra methods, and arrb.push. For ten methods
      // that is 2 + 10 + 1 = 13.
      EXPECT_EQ(funcs.size(), size_t(2 + c.arrAMethods + 1)) << c.name;
      // An empty method is still collected here. It is the pass that leaves it without a mark.
      EXPECT_TRUE(funcs.contains(r.F("soa.empty"))) << c.name;
    }
  }
}

// --- Arena string allocators -----------------------------------------

struct FamilyShape {
  /// Doubles in the string object's first member: 3 gives 56 bytes, 4 64.
  int objectDoubles = 4;
  /// The list's second node pointer's type.
  std::string secondNode = "Node";
  /// An extra field of the string allocator.
  bool allocatorExtraField = false;
};

// The types nest by value from the string allocator down to the list, and reach the string object
// by pointers: StrAlloc, RArena, Arena, List, Node, Block, Base, Str. A change to one of them can
// therefore break the match of the whole family.
void AddFamily(ModuleText& m, const FamilyShape& s = {}) {
  m.Struct("Iface", "ptr", {VTable()});
  m.Struct("Basic", "ptr", {Ptr("Iface")});
  // With four doubles, Big is 32 bytes, Head adds two doubles for 48, and Tail adds two pointers
  // for 64. With three doubles the sum is 24 + 16 + 16 = 56.
  m.Struct("Big", "[" + std::to_string(s.objectDoubles) + " x double]",
           {"!{!\"A\", i32 " + std::to_string(s.objectDoubles) + ", " + Double() + "}"});
  m.Struct("Head", "%struct.Big, double, double", {Ptr("Big", 0), Double(), Double()});
  m.Struct("Tail", "ptr, ptr", {Int(8, 1), Int(8, 1)});
  m.Struct("Str", "%struct.Head, %struct.Tail", {Ptr("Head", 0), Ptr("Tail", 0)});
  m.Struct("Base", "%struct.Basic, ptr, i16, i16", {Ptr("Basic", 0), Ptr("Str"), Int(16), Int(16)});
  m.Struct("Block", "%struct.Base, i16, i16, [4 x i8]", {Ptr("Base", 0), Int(16), Int(16), Pad(4)});
  m.Struct("Node", "ptr, ptr, ptr", {Ptr("Node"), Ptr("Node"), Ptr("Block")});
  // Node2 has the same fields as Node. A list that mixes them is refused, so both node pointers
  // must have the same type and not just the same shape.
  m.Struct("Node2", "ptr, ptr, ptr", {Ptr("Node2"), Ptr("Node2"), Ptr("Block")});
  m.Struct("List", "ptr, ptr, ptr", {Ptr("Iface"), Ptr("Node"), Ptr(s.secondNode)});
  m.Struct("Arena", "ptr, %struct.List, i16", {VTable(), Ptr("List", 0), Int(16)});
  m.Struct("RArena", "%struct.Arena, i8, [7 x i8]", {Ptr("Arena", 0), Int(8), Pad(7)});
  // The allocator has to be a plain wrapper with one field; this i32 makes it two.
  if (s.allocatorExtraField)
    m.Struct("StrAlloc", "%struct.RArena, i32", {Ptr("RArena", 0), Int(32)});
  else
    m.Struct("StrAlloc", "%struct.RArena", {Ptr("RArena", 0)});
}

TEST(ClassShapes, ArenaStringAllocatorTypes) {
  // Each refused row changes one part of the default shape, so a wrong answer points at the rule
  // for that part.
  struct Row {
    const char* name;
    FamilyShape shape;
    bool accepted;
  } rows[] = {
      {"the family", {}, true},
      {"a 56-byte string object", {3}, false},
      {"nodes of two types", {4, "Node2"}, false},
      {"an allocator with two fields", {4, "Node", true}, false},
  };
  for (const Row& row : rows) {
    ModuleText m;
    AddFamily(m, row.shape);
    Read r(m.Text());
    ASSERT_TRUE(r.ok) << row.name << ": " << r.reader.getVerdictReason();
    MemManageCandidateInfo info(*r.M);
    EXPECT_EQ(info.isStringAllocatorType(r.S("StrAlloc")), row.accepted) << row.name;
    if (row.accepted) {
      EXPECT_EQ(info.getMemInterfaceType(), r.S("Iface"));
      EXPECT_EQ(info.getStringObjectType(), r.S("Str"));
      EXPECT_EQ(info.getListNodeType(), r.S("Node"));
      EXPECT_EQ(info.getReusableArenaBlockType(), r.S("Block"));
      EXPECT_EQ(info.getBlockBaseType(), r.S("Base"));
    }
  }
  // A single field that is no reusable arena allocator.
  ModuleText m;
  // Wrong wraps Arena directly, without the RArena level in between. Arena itself is still
  // recognised as an arena allocator, so the refusal comes from the missing level.
  AddFamily(m);
  m.Struct("Wrong", "%struct.Arena", {Ptr("Arena", 0)});
  Read r(m.Text());
  ASSERT_TRUE(r.ok);
  MemManageCandidateInfo info(*r.M);
  EXPECT_FALSE(info.isStringAllocatorType(r.S("Wrong")));
  EXPECT_TRUE(info.isArenaAllocatorType(r.S("Arena")));
}

/// The family's methods: string-allocator methods calling an allocator
/// method and the two string-object methods; the allocator method calls
/// `auxiliaries` auxiliary functions of `auxBlocks` blocks, each called
/// `auxUses` times.
struct FamilyMethods {
  // Rows are filled by position here as well. The last expectation, inlineSplit, is read only when
  // members is true, because the split is not tried after a failed collection.
  const char* name;
  int stringAllocatorMethods = 1;
  int allocatorBlocks = 1;
  bool branchInStringAllocatorMethod = false;
  std::string extraCall = "";
  int auxiliaries = 1;
  int auxBlocks = 1;
  int auxUses = 1;
  // Strict is no plain tightening: in the rows below it accepts 31 allocator blocks, which the
  // normal mode refuses, and refuses 16 auxiliaries, which are far below the normal limit.
  bool strict = false;
  bool members = true;
  bool inlineSplit = true;
  /// More of the allocator method's body.
  std::string allocatorExtra = "";
};

std::string FamilyModule(const FamilyMethods& c) {
  ModuleText m;
  AddFamily(m);
  // Other lies outside the family. Its method stands ready for the row that calls it and is
  // otherwise unused.
  m.Struct("Other", "i32", {Int(32)});
  m.Function("so.ctor", {{"ptr", Ptr("Str")}}, Body());
  m.Function("so.dtor", {{"ptr", Ptr("Str")}}, Body());
  m.Function("other.run", {{"ptr", Ptr("Other")}}, Body());
  std::string auxCalls;
  // An auxiliary takes a plain i32, so it has no class pointer that would make it a method. The
  // number of calls per auxiliary is what the use limit counts.
  for (int a = 0; a < c.auxiliaries; ++a) {
    m.Function("aux." + std::to_string(a), {{"i32"}}, Body(c.auxBlocks));
    for (int u = 0; u < c.auxUses; ++u)
      auxCalls += "  call void @aux." + std::to_string(a) + "(i32 " + std::to_string(u) + ")\n";
  }
  // The destructor is called from the allocator method and the constructor from the
  // string-allocator method, so the collector has to follow calls through both levels to find the
  // pair.
  std::string allocatorBody = auxCalls + c.allocatorExtra + "  call void @so.dtor(ptr null)\n";
  // The extra blocks come after the calls. For 30 blocks the loop adds b1 to b29 behind the entry
  // block, and the final ret closes the last one.
  for (int b = 1; b < c.allocatorBlocks; ++b)
    allocatorBody += "  br label %b" + std::to_string(b) + "\nb" + std::to_string(b) + ":\n";
  m.Function("ra.alloc", {{"ptr", Ptr("RArena")}}, allocatorBody + "  ret void\n");
  // Passing %p0 on unchanged works because RArena is the first member of StrAlloc and so has the
  // same address.
  std::string saBody = "  call void @ra.alloc(ptr %p0)\n  call void @so.ctor(ptr null)\n" +
                       c.extraCall;
  // A jump to a following block is enough for two basic blocks, and the row with it is refused: a
  // string-allocator method must be straight-line code.
  if (c.branchInStringAllocatorMethod)
    saBody += "  br label %more\nmore:\n";
  for (int i = 0; i < c.stringAllocatorMethods; ++i)
    m.Function("sa." + std::to_string(i), {{"ptr", Ptr("StrAlloc")}}, saBody + "  ret void\n");
  // Declared in every module, though a single row calls it. That row shows that a lifetime marker
  // does not count as a call outside the family.
  m.Raw("declare void @llvm.lifetime.start.p0(ptr)\n");
  return m.Text();
}

// Besides the separate limits of 22 blocks, 12 uses and 90 auxiliaries, the product of the three
// is bounded. 15 x 5 x 5 = 375 is accepted, while 47 x 8 x 1 = 376 is refused although each of its
// factors is within its own limit.
TEST(ClassShapes, ArenaStringAllocatorMethods) {
  const FamilyMethods cases[] = {
      {"the family"},
      {"five string-allocator methods", 5},
      {"six string-allocator methods", 6, 1, false, "", 1, 1, 1, false, false},
      {"a branch in a string-allocator method", 1, 1, true, "", 1, 1, 1, false, false},
      {"a call of another class", 1, 1, false, "  call void @other.run(ptr null)\n", 1, 1, 1,
       false, false},
      {"a lifetime marker", 1, 1, false, "  %a = alloca i32\n  call void @llvm.lifetime.start.p0(ptr %a)\n"},
      {"30 blocks", 1, 30},
      {"31 blocks", 1, 31, false, "", 1, 1, 1, false, false},
      {"31 blocks, strict", 1, 31, false, "", 1, 1, 1, true, true},
      {"22 auxiliary blocks", 1, 1, false, "", 1, 22},
      {"23 auxiliary blocks", 1, 1, false, "", 1, 23, 1, false, true, false},
      {"12 uses", 1, 1, false, "", 1, 1, 12},
      {"13 uses", 1, 1, false, "", 1, 1, 13, false, true, false},
      {"15 x 5 x 5 = 375", 1, 1, false, "", 15, 5, 5},
      {"20 x 4 x 5 = 400", 1, 1, false, "", 20, 4, 5, false, true, false},
      {"47 x 8 x 1 = 376", 1, 1, false, "", 47, 8, 1, false, true, false},
      {"90 auxiliaries", 1, 1, false, "", 90},
      {"91 auxiliaries", 1, 1, false, "", 91, 1, 1, false, false},
      {"16 auxiliaries, strict", 1, 1, false, "", 16, 1, 1, true, false},
  };
  for (const FamilyMethods& c : cases) {
    Read r(FamilyModule(c));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reader.getVerdictReason();
    FunctionTypeResolver& resolver = r.Resolver();
    MemManageCandidateInfo info(*r.M);
    ASSERT_TRUE(info.isStringAllocatorType(r.S("StrAlloc"))) << c.name;
    // Too many auxiliaries already fail here, but too large or too often used ones fail in the
    // split below. The two expectations keep these stages apart.
    ASSERT_EQ(info.collectMemberFunctions(resolver, c.strict), c.members) << c.name;
    if (!c.members)
      continue;
    std::set<llvm::Function*> inlined;
    SmallPtrSet<llvm::Function*, 16> kept;
    ASSERT_EQ(info.collectInlineNoInlineMethods(&inlined, &kept), c.inlineSplit) << c.name;
    if (c.inlineSplit) {
      // The auxiliaries are to be inlined, and the family's own methods kept: the string-allocator
      // methods plus ra.alloc, so.ctor and so.dtor. Five string-allocator methods give 5 + 3 = 8.
      EXPECT_EQ(inlined.size(), size_t(c.auxiliaries)) << c.name;
      EXPECT_EQ(kept.size(), size_t(c.stringAllocatorMethods + 3)) << c.name;
      EXPECT_TRUE(kept.contains(r.F("ra.alloc")) && kept.contains(r.F("so.ctor")));
    } else {
      // A refused split must not leave a partial result in the caller's sets.
      EXPECT_TRUE(inlined.empty() && kept.empty()) << c.name;
    }
  }
}

TEST(ClassShapes, AuxiliaryChainsAreWalkedWithoutRecursion) {
  // The allocator method reaches 100,000 auxiliary functions in a cycle:
  // far more than the limit, each walked once.
  FamilyMethods c{"chain"};
  // The chain starts inside ra.alloc, which makes every function of it an auxiliary of the family.
  c.allocatorExtra = "  call void @chain.0()\n";
  std::string ir = FamilyModule(c);
  const int n = 100000;
  // The definitions are appended behind the metadata nodes, which is valid because the order of
  // top-level entities in IR text is free.
  for (int i = 0; i < n; ++i)
    ir += "define void @chain." + std::to_string(i) + "() {\n  call void @chain." +
          std::to_string((i + 1) % n) + "()\n  ret void\n}\n";
  Read r(ir);
  ASSERT_TRUE(r.ok) << r.reader.getVerdictReason();
  FunctionTypeResolver& resolver = r.Resolver();
  MemManageCandidateInfo info(*r.M);
  ASSERT_TRUE(info.isStringAllocatorType(r.S("StrAlloc")));
  EXPECT_FALSE(info.collectMemberFunctions(resolver, /*Strict=*/false));
  // The count is the 100,000 chain functions plus aux.0 from the default case. The list is
  // complete even though the answer is false, so the limit is applied after the walk, and no
  // function is listed twice.
  EXPECT_EQ(info.getAuxiliaryFunctions().size(), size_t(n + 1));
}

// --- The force-inline pass ---------------------------------------------

/// Function name -> "N" (noinline-dtrans), "P" (prefer-inline-dtrans) or
/// both; "caller>callee" for marked call sites.
std::map<std::string, std::string> Marks(Module& M) {
  // Unmarked functions get no entry, so comparing with a full map also proves that nothing else
  // was marked, and an empty map means no marks at all.
  std::map<std::string, std::string> marks;
  for (llvm::Function& F : M) {
    std::string mark;
    if (F.hasFnAttribute("noinline-dtrans"))
      mark += "N";
    if (F.hasFnAttribute("prefer-inline-dtrans"))
      mark += "P";
    if (!mark.empty())
      marks[F.getName().str()] = mark;
    // The call's own attribute list is read on purpose. CallBase::hasFnAttr would also look at the
    // called function, and every call of a marked function would then be listed. Several marked
    // calls of one callee from the same caller share one key.
    for (Instruction& I : instructions(F))
      if (auto* call = dyn_cast<CallBase>(&I);
          call && call->getAttributes().hasFnAttr("noinline-dtrans"))
        marks[F.getName().str() + ">" + call->getCalledOperand()->getName().str()] = "N";
  }
  return marks;
}

using MarkMap = std::map<std::string, std::string>;

MarkMap RunPass(const std::string& ir, bool memManage = false, bool* verdict = nullptr) {
  // The option is set before the pass runs, as the pass reads it to decide on the arena part.
  BoolOption option("dtrans-memmanagetrans-inline", memManage);
  LLVMContext ctx;
  std::unique_ptr<Module> M = DTransTest::Parse(ctx, ir);
  if (!M)
    return {};
  DTransTest::LibraryInfo tli(*M);
  const bool read = DTransForceInlineOPPass().runImpl(
      *M, [&](const llvm::Function&) -> const TargetLibraryInfo& { return tli.info; });
  // verdict is written only once the module has been parsed and the pass has run; callers that do
  // not need it leave it null.
  if (verdict)
    *verdict = read;
  return Marks(*M);
}

/// Structures of arrays over vector-like members: SOA passes the layout,
/// method and candidate checks; `@make` produces what a method passes on.
std::string SOAModule() {
  // One module for three sources of marks: the methods of SOA and its vectors, the producer of a
  // value that a method passes on, and the calls made in a method of a derived vector class.
  ModuleText m;
  AddVectorClasses(m);
  m.Struct("SOA", "ptr, ptr, ptr", {Ptr("VecI"), Ptr("VecF"), Ptr("Mem")});
  m.Function("veci.push", {{"ptr", Ptr("VecI")}, {"ptr", Int(32, 1)}}, Body());
  m.Function("veci.empty", {{"ptr", Ptr("VecI")}}, kEmpty);
  m.Function("vecf.push", {{"ptr", Ptr("VecF")}, {"ptr", Ref("float 0.0", 1)}}, Body());
  m.Raw("define ptr @make() {\n  store volatile i32 2, ptr @sink\n  ret ptr null\n}\n");
  // %e goes from @make straight into veci.push. That use in a method of SOA is what earns @make
  // its mark; nothing else in the module calls it.
  m.Function("soa.fill", {{"ptr", Ptr("SOA")}},
             "  %e = call ptr @make()\n  call void @veci.push(ptr null, ptr %e)\n  ret void\n");
  // Methods of the derived class call out of line; calls of empty or
  // bodiless functions are left alone.
  m.Function("dvec.grow", {{"ptr", Ptr("DVec")}},
             Calls({"@helper()", "@veci.empty(ptr null)", "@external()"}));
  m.Raw("define void @helper() {\n" + Body() + "}\ndeclare void @external()\n");
  return m.Text();
}

TEST(ForceInline, StructuresOfArraysAndTheirMembers) {
  bool verdict = false;
  const MarkMap one = RunPass(SOAModule(), false, &verdict);
  EXPECT_TRUE(verdict);
  // dvec.grow itself stays unmarked and only its call of helper is listed. Its calls of veci.empty
  // and external are absent because one callee is empty and the other has no body.
  EXPECT_EQ(one, (MarkMap{{"veci.push", "N"},
                          {"vecf.push", "N"},
                          {"soa.fill", "N"},
                          {"make", "N"},
                          {"dvec.grow>helper", "N"}}));
  // Array classes that are no vector-like members: only the layout step
  // marks, and with two structures over them it marks nothing.
  MethodCase layoutOnly{"one structure"};
  EXPECT_EQ(RunPass(MethodModule(layoutOnly)),
            (MarkMap{{"soa.init", "N"}, {"arra.0", "N"}, {"arrb.push", "N"}}));
  // The type metadata is otherwise the same, so the missing marks come from the second structure
  // alone.
  layoutOnly.secondSOA = true;
  EXPECT_EQ(RunPass(MethodModule(layoutOnly)), MarkMap{});
  // Without type metadata nothing is read and nothing marked.
  std::string plain = SOAModule();
  // Removes the named type list but keeps the numbered nodes and the function types, so it is the
  // missing list that makes the pass answer false.
  const size_t types = plain.find("!zemyx.dtrans.types");
  plain.erase(types, plain.find('\n', types) - types);
  EXPECT_EQ(RunPass(plain, true, &verdict), MarkMap{});
  EXPECT_FALSE(verdict);
}

/// @take passes its generic pointer to `callees` (name, pointee, attrs,
/// body); calls go in order, `uses` in all.
std::string GenericPointerModule(const std::vector<std::string>& calls, bool alwaysInlineB,
                                 bool bodilessB, bool unusedB) {
  ModuleText m;
  m.Struct("A", "i32", {Int(32)});
  m.Struct("B", "i64", {Int(64)});
  // Uses the parameter, unlike Body(), which ignores it. The unusedB row swaps one for the other
  // to show that a callee must use the pointer before a call of it is marked.
  const std::string useParam = "  store volatile i32 0, ptr %p0\n  ret void\n";
  m.Function("takesA", {{"ptr", Ptr("A")}}, useParam);
  // An empty body turns takesB into a declaration, which Function then writes without the
  // attribute.
  m.Function("takesB", {{"ptr", Ptr("B")}}, bodilessB ? "" : unusedB ? Body() : useParam,
             alwaysInlineB ? "alwaysinline" : "");
  m.Function("takesBytes", {{"ptr", Int(8, 1)}}, useParam);
  std::string body;
  // Each call is one use of %p0, so the length of the list is the number of uses the pass sees.
  for (const std::string& callee : calls)
    body += "  call void @" + callee + "(ptr %p0)\n";
  // The second parameter points to a function and is not used in the body.
  m.Function("take", {{"ptr", Int(8, 1)}, {"ptr", "!{!{!\"F\", i1 false, i32 0, " + Int(32) + "}, i32 1}"}},
             body + "  ret void\n");
  return m.Text();
}

TEST(ForceInline, GenericPointersPassedToDifferentStructures) {
  // Five uses are still examined and six are not. takesBytes counts as a use but not as a
  // structure, so together with takesA alone it marks nothing. In the last three rows takesB still
  // counts as the second structure, which is why takesA is marked although takesB is not.
  struct Row {
    const char* name;
    std::vector<std::string> calls;
    bool alwaysInlineB = false, bodilessB = false, unusedB = false;
    MarkMap marks = {};
  } rows[] = {
      {"five uses", {"takesA", "takesB", "takesA", "takesB", "takesBytes"}, false, false, false,
       {{"take>takesA", "N"}, {"take>takesB", "N"}}},
      {"six uses", {"takesA", "takesB", "takesA", "takesB", "takesBytes", "takesA"}},
      {"an i8 and one structure", {"takesA", "takesBytes"}},
      {"an always-inline callee", {"takesA", "takesB"}, true, false, false, {{"take>takesA", "N"}}},
      {"a bodiless callee", {"takesA", "takesB"}, false, true, false, {{"take>takesA", "N"}}},
      {"a callee not using it", {"takesA", "takesB"}, false, false, true, {{"take>takesA", "N"}}},
  };
  for (const Row& row : rows) {
    const std::string ir =
        GenericPointerModule(row.calls, row.alwaysInlineB, row.bodilessB, row.unusedB);
    EXPECT_EQ(RunPass(ir), row.marks) << row.name;
  }
}

TEST(ForceInline, ArenaStringAllocatorsOnlyUnderTheirOption) {
  const std::string ir = FamilyModule({"the family"});
  // The kept methods get "N" and the auxiliary gets "P". other.run is in the module too, but no
  // family method calls it, so it has no mark.
  const MarkMap expected = {{"sa.0", "N"}, {"ra.alloc", "N"}, {"so.ctor", "N"},
                            {"so.dtor", "N"}, {"aux.0", "P"}};
  EXPECT_EQ(RunPass(ir, true), expected);
  EXPECT_EQ(RunPass(ir, false), MarkMap{});
  // Auxiliaries too large: nothing.
  FamilyMethods heavy{"13 uses"};
  // One past the limit of 12 uses makes the split fail. The family's methods then lose their marks
  // as well, not just the auxiliary.
  heavy.auxUses = 13;
  EXPECT_EQ(RunPass(FamilyModule(heavy), true), MarkMap{});
}

std::string Printed(const Module& M) {
  std::string text;
  raw_string_ostream stream(text);
  M.print(stream, nullptr);
  return text;
}

// Kernels of our front end, plain and annotated from their debug types,
// and the annotated C programs: the pass adds no attribute, the module
// stays as it was.
TEST(ForceInline, RealModulesKeepTheirAttributes) {
  const std::string kernels = ZEMYX_KT_INPUTS;
  const std::string paths[] = {kernels + "/structs-g.ll", kernels + "/work_groups-g.ll",
                               kernels + "/called_kernels-g.ll",
                               ZEMYX_DTRANS_FIXTURES "/programs.ll",
                               ZEMYX_DTRANS_FIXTURES "/oddities.ll"};
  for (const std::string& path : paths)
    for (bool annotate : {false, true}) {
      SCOPED_TRACE(path + (annotate ? " annotated" : ""));
      // Switched on so that the arena part of the pass is tried on these modules too.
      BoolOption memManage("dtrans-memmanagetrans-inline", true);
      LLVMContext ctx;
      std::unique_ptr<Module> M = DTransTest::Load(ctx, path);
      ASSERT_TRUE(M);
      if (annotate)
        DTransTest::AnnotateFromDebugTypes(*M);
      // Taken after the annotation, so the metadata added by the test itself is not mistaken for a
      // change by the pass.
      const std::string before = Printed(*M);
      DTransTest::LibraryInfo tli(*M);
      DTransForceInlineOPPass().runImpl(
          *M, [&](const llvm::Function&) -> const TargetLibraryInfo& { return tli.info; });
      EXPECT_EQ(Marks(*M), MarkMap{});
      // Comparing inside EXPECT_TRUE keeps a failure from printing two whole modules.
      EXPECT_TRUE(Printed(*M) == before) << "the module changed";
    }
}

// Classes of C++ programs as clang writes them at -O0, annotated from their
// debug types. A structure of two arrays: its and the arrays' methods are
// kept out of line; its generic pointer is stored to its stack slot before
// any call sees it, so no call is marked. A class of two vector-like
// members: their methods too, the helpers whose results the class's method
// passes on, and the calls made by the method of a class derived from a
// vector.
TEST(ForceInline, ClassesOfCppPrograms) {
  // Functions are given by their mangled names: _ZN8IntArray5countEv is IntArray::count(). The
  // entry with ">" is a marked call site, here the call of note() in Counted::grow().
  struct Row {
    const char* fixture;
    MarkMap marks;
  } const rows[] = {
      {"classes.ll",
       {{"_ZN10FloatArray4pushEPf", "N"},
        {"_ZN7Columns3addEPiPf", "N"},
        {"_ZN7Columns5clearEv", "N"},
        {"_ZN8IntArray4pushEPi", "N"},
        {"_ZN8IntArray5countEv", "N"}}},
      {"vectors.ll",
       {{"_ZN5Table4fillEv", "N"},
        {"_ZN9IntVector4pushEPi", "N"},
        {"_ZN11FloatVector4pushEPf", "N"},
        {"_Z7makeIntv", "N"},
        {"_Z9makeFloatv", "N"},
        {"_ZN7Counted4growEv>_Z4notev", "N"}}},
  };
  for (const Row& row : rows) {
    LLVMContext ctx;
    std::unique_ptr<Module> M =
        DTransTest::Load(ctx, std::string(ZEMYX_DTRANS_FIXTURES) + "/" + row.fixture);
    ASSERT_TRUE(M);
    // The annotation has to come before the pass, which reads the type metadata that this step
    // derives from the debug types.
    DTransTest::AnnotateFromDebugTypes(*M);
    DTransTest::LibraryInfo tli(*M);
    // A true answer shows that the derived metadata could be read, so a wrong set of marks below
    // is not due to missing types.
    EXPECT_TRUE(DTransForceInlineOPPass().runImpl(
        *M, [&](const llvm::Function&) -> const TargetLibraryInfo& { return tli.info; }))
        << row.fixture;
    EXPECT_EQ(Marks(*M), row.marks) << row.fixture;
  }
}

} // namespace
