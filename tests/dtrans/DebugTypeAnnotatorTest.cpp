// DTrans metadata written from debug types onto real modules (C programs
// and kernels compiled with -g), then read back.
#include "AnalysisManagers.h"
#include "DTransTestSupport.h"
#include "DebugTypeAnnotator.h"

#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"
#include "TypeMetadataReader.h"

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Verifier.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <gtest/gtest.h>

#include <string>

using namespace llvm;
using namespace llvm::dtransOP;
using namespace DTransTest;

namespace {

/// Reads `module` back and checks that writing what was read gives the
/// metadata the module carries: every descriptor, every function node and
/// index attribute.
void ExpectRewriteGivesTheSameMetadata(Module& module, TypeMetadataReader& reader,
                                       DTransTypeManager& tm) {
  NamedMDNode* types = TypeMetadataReader::getDTransTypesMetadata(module);
  ASSERT_TRUE(types);
  // Operand 1 of a descriptor is a constant wrapped as metadata, and only its type is used here:
  // it says which struct is described. getStructType does not create anything, so a descriptor
  // that the reader did not take in fails the test.
  for (MDNode* descriptor : types->operands()) {
    auto* typed = cast<ConstantAsMetadata>(descriptor->getOperand(1))->getValue();
    auto* ty = cast<StructType>(typed->getType());
    DTransStructType* read = tm.getStructType(ty->getName());
    ASSERT_TRUE(read) << ty->getName().str();
    // Metadata nodes with equal contents are one node within a context, so writing the type again
    // must give this very descriptor and not merely a similar one.
    EXPECT_EQ(read->createMetadataStructureDescriptor(), descriptor) << ty->getName().str();
  }
  ValueToValueMapTy map;
  // The rewriting is done on a copy, so the module that is being walked keeps its metadata. The
  // copy lives in the same context, which lets nodes and attributes of the two modules be compared
  // directly.
  std::unique_ptr<Module> copy = CloneModule(module, map);
  for (Function& function : module) {
    MDNode* node = function.getMetadata(DTransFuncTypeMDKind);
    if (!node)
      continue;
    auto* read = dyn_cast_or_null<DTransFunctionType>(reader.getDTransTypeFromMD(&function));
    ASSERT_TRUE(read) << function.getName().str();
    Function* rewritten = copy->getFunction(function.getName());
    // Null removes the node. The check after it proves that it is gone, so the node found later
    // can only come from the second call and not from the cloning.
    DTransTypeMetadataBuilder::setDTransFuncMetadata(rewritten, nullptr);
    ASSERT_FALSE(rewritten->getMetadata(DTransFuncTypeMDKind));
    DTransTypeMetadataBuilder::setDTransFuncMetadata(rewritten, read);
    MDNode* again = rewritten->getMetadata(DTransFuncTypeMDKind);
    ASSERT_TRUE(again) << function.getName().str();
    // The counts have to agree before the loop, which uses the operand count of the old node to
    // index both nodes.
    ASSERT_EQ(again->getNumOperands(), node->getNumOperands()) << function.getName().str();
    for (unsigned i = 0; i < node->getNumOperands(); ++i)
      EXPECT_EQ(again->getOperand(i).get(), node->getOperand(i).get()) << function.getName().str();
    // The whole attribute lists are compared, so a rewrite that adds, drops or moves some
    // unrelated attribute fails too.
    EXPECT_EQ(rewritten->getAttributes(), function.getAttributes()) << function.getName().str();
  }
}

} // namespace

TEST(DTransDebugTypeAnnotator, CProgramsAreDescribedAndReadBack) {
  LLVMContext ctx;
  auto module = Load(ctx, ZEMYX_DTRANS_FIXTURES "/programs.ll");
  ASSERT_TRUE(module);
  const AnnotationCounts counts = AnnotateFromDebugTypes(*module);
  EXPECT_EQ(counts.Structs, 5u);
  EXPECT_EQ(counts.SkippedStructs, 0u);
  // This is a lower bound, so further annotated functions do not break the test. The struct and
  // global counts are exact.
  EXPECT_GE(counts.Functions, 9u);
  EXPECT_EQ(counts.Globals, 2u);

  // The manager starts without types, so what the lookups below find was brought in through the
  // reader, from metadata and not from the annotator's own state.
  DTransTypeManager tm(ctx);
  TypeMetadataReader reader(tm);
  EXPECT_TRUE(reader.initialize(*module, /*Strict=*/true)) << reader.getVerdictReason();
  // In the IR a pointer field is only ptr. The pointee types expected here, such as the double
  // pointer in field 0 of struct.table, come from the debug types by way of the metadata.
  struct Row {
    const char* structName;
    unsigned field;
    const char* type;
  } rows[] = {
      {"struct.node", 0, "%struct.node*"},
      {"struct.node", 1, "i32"},
      {"struct.tree", 1, "%struct.tree*"},
      {"struct.tree", 3, "i8*"},
      {"struct.entry", 1, "i8*"},
      {"struct.table", 0, "%struct.entry**"},
      {"struct.table", 2, "void (%struct.entry*)*"},
      {"struct.sorter", 0, "i32 (i8*, i8*)*"},
      {"struct.sorter", 1, "[4 x %struct.node*]"},
  };
  for (const Row& row : rows) {
    DTransStructType* s = tm.getStructType(row.structName);
    ASSERT_TRUE(s) << row.structName;
    // A field without a type prints as "null", so a missing type shows up as a readable mismatch.
    EXPECT_EQ(Text(s->getFieldType(row.field)), row.type) << row.structName << " " << row.field;
  }
  struct Signature {
    const char* function;
    const char* type;
  } signatures[] = {
      {"push", "%struct.node* (%struct.node*, i32)"},
      {"sum", "i32 (%struct.node*)"},
      {"insert", "%struct.tree* (%struct.tree*, i64, i8*)"},
      {"xmalloc", "i8* (i64)"},
      {"table_put", "void (%struct.table*, i8*, double)"},
  };
  for (const Signature& row : signatures)
    EXPECT_EQ(Text(reader.getDTransTypeFromMD(module->getFunction(row.function))), row.type)
        << row.function;
  // A global is typed by what it holds, not by its address: head holds a %struct.node*, although
  // the global itself is a pointer to that.
  EXPECT_EQ(Text(reader.getDTransTypeFromMD(module->getNamedGlobal("head"))), "%struct.node*");
  ExpectRewriteGivesTheSameMetadata(*module, reader, tm);
}

// A union and a struct with bit-fields: their IR elements do not follow
// their members, so they get no descriptor and the verdict says so.
TEST(DTransDebugTypeAnnotator, UnionsAndBitFieldsGetNoDescriptor) {
  LLVMContext ctx;
  auto module = Load(ctx, ZEMYX_DTRANS_FIXTURES "/oddities.ll");
  ASSERT_TRUE(module);
  const AnnotationCounts counts = AnnotateFromDebugTypes(*module);
  EXPECT_EQ(counts.Structs, 0u);
  EXPECT_EQ(counts.SkippedStructs, 2u);
  DTransTypeManager tm(ctx);
  TypeMetadataReader reader(tm);
  // The verdict is false even without strict mode, because a struct with pointer fields was left
  // undescribed.
  EXPECT_FALSE(reader.initialize(*module));
  // Only a part of the reason is matched, so the text around it may change freely. The full reason
  // is printed on failure.
  EXPECT_NE(reader.getVerdictReason().find("has pointer fields and no descriptor"), std::string::npos)
      << reader.getVerdictReason();
}

// Kernels compiled with -g: the node struct of the shared-memory list gets
// its descriptor; every fixture reads back true and rewrites to itself.
TEST(DTransDebugTypeAnnotator, KernelFixturesAreDescribedAndReadBack) {
  for (const char* name : {"structs-g.ll", "work_groups-g.ll", "called_kernels-g.ll"}) {
    SCOPED_TRACE(name);
    // Struct names are unique within a context. With one context for all fixtures, a second
    // struct.node would be loaded under a changed name and the lookup by name below could miss it.
    LLVMContext ctx;
    auto module = Load(ctx, std::string(ZEMYX_KT_INPUTS "/") + name);
    ASSERT_TRUE(module);
    AnnotateFromDebugTypes(*module);
    DTransTypeManager tm(ctx);
    TypeMetadataReader reader(tm);
    EXPECT_TRUE(reader.initialize(*module, /*Strict=*/true)) << reader.getVerdictReason();
    ExpectRewriteGivesTheSameMetadata(*module, reader, tm);
    // Exact types are checked for this fixture only. The others have to pass the strict read and
    // the rewrite above.
    if (std::string(name) == "structs-g.ll") {
      DTransStructType* node = tm.getStructType("struct.node");
      ASSERT_TRUE(node);
      EXPECT_EQ(Text(node->getFieldType(0)), "%struct.node*");
      EXPECT_EQ(Text(reader.getDTransTypeFromMD(module->getFunction("walk"))),
                "void (%struct.node*, i32*)");
    }
  }
}

// LLVM's own O2 (argument promotion, scalar replacement, inlining, dead
// argument elimination) knows nothing of DTrans metadata: afterwards every
// type the reader gives still fits its value, or there is none.
TEST(DTransDebugTypeAnnotator, AfterLLVMsO2EveryTypeReadStillFits) {
  LLVMContext ctx;
  auto module = Load(ctx, ZEMYX_DTRANS_FIXTURES "/programs.ll");
  ASSERT_TRUE(module);
  AnnotateFromDebugTypes(*module);
  {
    // The inner block ends the life of the pass builder and the analysis managers before the
    // module is read back. The managers are set up from the builder, so they come after it.
    PassBuilder builder;
    ZemyxTest::AnalysisManagers managers(builder);
    builder.buildPerModuleDefaultPipeline(OptimizationLevel::O2).run(*module, managers.MAM);
  }
  // verifyModule returns true for a broken module, hence the ASSERT_FALSE. Reading types from
  // invalid IR would prove nothing.
  ASSERT_FALSE(verifyModule(*module, &errs()));
  DTransTypeManager tm(ctx);
  TypeMetadataReader reader(tm);
  // The verdict is not checked here: after optimization a strict read may fail. What counts is
  // that each type still given fits.
  reader.initialize(*module, /*Strict=*/true);
  unsigned typed = 0;
  for (Function& function : *module) {
    auto* type = dyn_cast_or_null<DTransFunctionType>(reader.getDTransTypeFromMD(&function));
    if (!type)
      continue;
    ++typed;
    // Passes that add or remove parameters can leave a function node with the wrong number of
    // entries. The counts must match before the loop below asks for a type by argument number.
    ASSERT_EQ(type->getNumArgs(), function.arg_size()) << function.getName().str();
    EXPECT_TRUE(reader.validateMDFieldType(type->getReturnType(), function.getReturnType()))
        << function.getName().str();
    for (Argument& argument : function.args())
      EXPECT_TRUE(reader.validateMDFieldType(type->getArgType(argument.getArgNo()), argument.getType()))
          << function.getName().str() << " argument " << argument.getArgNo();
  }
  // Functions without a type are skipped above, so without this check the test would also pass if
  // the reader gave no function type whatsoever.
  EXPECT_GT(typed, 0u);
  for (GlobalVariable& global : module->globals()) {
    if (DTransType* type = reader.getDTransTypeFromMD(&global)) {
      EXPECT_TRUE(reader.validateMDFieldType(type, global.getValueType())) << global.getName().str();
    }
  }
  for (Function& function : *module)
    for (Instruction& instruction : instructions(function)) {
      if (auto* alloca = dyn_cast<AllocaInst>(&instruction)) {
        if (DTransType* type = reader.getDTransTypeFromMD(alloca)) {
          // The type describes the memory the alloca reserves, so it is held against the allocated
          // type and not against the ptr that the instruction yields.
          EXPECT_TRUE(reader.validateMDFieldType(type, alloca->getAllocatedType()));
        }
      }
    }
  // The struct may have no type after the pipeline, and that is accepted. If it has one, field 0
  // must still point to its own struct.
  if (DTransStructType* node = tm.getStructType("struct.node")) {
    EXPECT_EQ(Text(node->getFieldType(0)), "%struct.node*");
  }
}
