/*
 * Turns a SPIR 1.2 module into bitcode for the back end, in two layers: the entry that takes `out`
 * gates, parses and serializes the bytes, and the static overload rewrites a parsed module in
 * place. The rewrite moves kernel metadata from a module-level list to the functions, renames
 * built-in declarations, then visits the calls block by block. The helpers share no state but the
 * module itself. Functions are renamed, merged and erased through RenameOrMerge, so a function
 * pointer may be dead after it.
 */
#include "ClangFECompilerMaterializeSPIRTask.h"

#include "DTransMetadataNames.h"
#include "ForeignBitcodeGate.h"
#include "OCLFEBinaryResult.h"
#include "builtin_names/NameMangleAPI.h"

#include <llvm/ADT/StringSwitch.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Casting.h>
#include <llvm/Support/raw_ostream.h>

#include <array>
#include <memory>

using namespace llvm;

namespace Zemyx::OpenCL::ClangFE {

namespace {

// Only entries with these names are carried over to the functions; entries under other names
// vanish when the module-level list is erased.
constexpr std::array<StringLiteral, 12> kKernelMetadataNames = {
    "vec_type_hint",         "work_group_size_hint",   "reqd_work_group_size",   "max_work_group_size",
    "zemyx_reqd_sub_group_size", "required_num_sub_groups", "kernel_arg_addr_space", "kernel_arg_access_qual",
    "kernel_arg_type",       "kernel_arg_base_type",   "kernel_arg_name",        "kernel_arg_type_qual",
};

constexpr unsigned kGlobalAddressSpace = 1;
constexpr unsigned kConstantAddressSpace = 2;

// Each operand of `opencl.kernels` is a node that holds the kernel function first and then its
// attribute nodes, which in turn start with their name. The remaining operands of an attribute
// become function metadata under that name, so {"reqd_work_group_size", 8, 8, 1} ends as
// !reqd_work_group_size !{8, 8, 1} on the kernel.
void MoveKernelMetadata(Module& module)
{
  NamedMDNode* kernels = module.getNamedMetadata("opencl.kernels");
  if (!kernels)
    return;
  LLVMContext& context = module.getContext();
  for (MDNode* node : kernels->operands()) {
    if (node->getNumOperands() == 0)
      continue;
    auto* function = mdconst::dyn_extract_or_null<Function>(node->getOperand(0));
    if (!function)
      continue;
    for (unsigned i = 1; i < node->getNumOperands(); ++i) {
      auto* entry = dyn_cast_or_null<MDNode>(node->getOperand(i).get());
      if (!entry || entry->getNumOperands() == 0)
        continue;
      auto* name = dyn_cast_or_null<MDString>(entry->getOperand(0).get());
      if (!name || llvm::find(kKernelMetadataNames, name->getString()) == kKernelMetadataNames.end())
        continue;
      SmallVector<Metadata*, 8> values;
      for (unsigned j = 1; j < entry->getNumOperands(); ++j)
        values.push_back(entry->getOperand(j).get());
      function->setMetadata(name->getString(), MDNode::get(context, values));
    }
  }
  module.eraseNamedMetadata(kernels);
  for (Function& function : module)
    for (BasicBlock& block : function)
      for (Instruction& instruction : block)
        instruction.setMetadata(LLVMContext::MD_tbaa, nullptr);
}

/// Gives `function` the name `name`. When another function already has it:
/// with the same type, the uses move to that function and `function` is
/// erased; with another type nothing changes. Returns the function now
/// called `name`, or null.
Function* RenameOrMerge(Function* function, const std::string& name)
{
  // Without this check the lookup below would find `function` itself, and the merge would erase
  // it.
  if (function->getName() == name)
    return function;
  Module& module = *function->getParent();
  if (Function* existing = module.getFunction(name)) {
    if (existing->getFunctionType() != function->getFunctionType())
      return nullptr;
    function->replaceAllUsesWith(existing);
    function->eraseFromParent();
    return existing;
  }
  function->setName(name);
  return function;
}

// Demangles `_Z` declarations and mangles them again in the built-in library's form. A name that
// yields no descriptor, or whose new name belongs to a function of another type, stays as it is.
void RemangleDeclarations(Module& module, bool isSpir12)
{
  // Collected first, because RenameOrMerge can erase functions and that would break the walk over
  // the module's list.
  SmallVector<Function*, 32> declarations;
  for (Function& function : module) {
    if (!function.isDeclaration() || !function.getName().starts_with("_Z"))
      continue;
    bool hasPointer = any_of(function.getFunctionType()->params(), [](Type* type) { return type->isPointerTy(); });
    // Takes names with an `S`, the letter that starts substitutions in Itanium mangling, and
    // functions with pointer parameters; `_Z3sinf` has neither and keeps its name. The letter may
    // also belong to a plain identifier, and such a name is taken too.
    if (function.getName().contains('S') || hasPointer)
      declarations.push_back(&function);
  }
  for (Function* function : declarations) {
    std::string name = function->getName().str();
    reflection::FunctionDescriptor descriptor = NameMangleAPI::demangle(name, isSpir12);
    if (descriptor.isNull())
      continue;
    RenameOrMerge(function, NameMangleAPI::mangle(descriptor));
  }
}

/// The image kind of an access-qualified image type name; PRIMITIVE_NONE
/// for names outside the 24.
reflection::TypePrimitiveEnum ImageKind(StringRef name)
{
  for (int kind = reflection::PRIMITIVE_FIRST_NAMED; kind <= reflection::PRIMITIVE_LAST; ++kind) {
    auto primitive = static_cast<reflection::TypePrimitiveEnum>(kind);
    StringRef readable = reflection::readablePrimitiveString(primitive);
    if (readable.starts_with("image") &&
        (readable.ends_with("_ro_t") || readable.ends_with("_wo_t") || readable.ends_with("_rw_t")) &&
        readable == name)
      return primitive;
  }
  return reflection::PRIMITIVE_NONE;
}

// Looks the name up before creating it, because StructType::create gives a second struct of the
// same name a numeric suffix.
StructType* NamedStruct(LLVMContext& context, StringRef name)
{
  if (StructType* type = StructType::getTypeByName(context, name))
    return type;
  return StructType::create(context, name);
}

bool IsSamplerParameter(const reflection::RefParamType& parameter)
{
  const auto* primitive = dyn_cast<reflection::PrimitiveType>(parameter.get());
  return primitive && primitive->getPrimitive() == reflection::PRIMITIVE_SAMPLER_T;
}

/// Builds the access-qualified replacement of one image built-in call, or
/// returns null when the call is left alone.
CallInst* RewriteImageCall(CallInst& call, Function& callee)
{
  reflection::FunctionDescriptor descriptor = NameMangleAPI::demangle(callee.getName());
  if (descriptor.isNull() || descriptor.parameters.empty())
    return nullptr;
  auto* image = dyn_cast<reflection::PrimitiveType>(descriptor.parameters[0].get());
  if (!image || call.arg_size() == 0)
    return nullptr;
  std::string typeName = image->toString();
  if (StringRef(typeName).contains("_ro_t") || StringRef(typeName).contains("_wo_t") ||
      StringRef(typeName).contains("_rw_t"))
    return nullptr;

  // Only the three write functions get `wo_`; reads and queries alike get `ro_`.
  bool writes = descriptor.name == "write_imagef" || descriptor.name == "write_imagei" ||
                descriptor.name == "write_imageui";
  std::string prefix = writes ? "wo_" : "ro_";
  // The qualifier goes between the underscore and the `t`: in `image2d_t` the underscore is at 7,
  // so `image2d_` + `ro_` + `t` gives `image2d_ro_t`.
  size_t underscore = typeName.find("_t");
  std::string qualified = underscore == std::string::npos
                              ? prefix + typeName
                              : typeName.substr(0, underscore + 1) + prefix + typeName.substr(underscore + 1);

  LLVMContext& context = call.getContext();
  NamedStruct(context, qualified);
  NamedStruct(context, "opencl.sampler_t");
  Type* imagePointer = PointerType::get(context, kGlobalAddressSpace);
  Type* samplerPointer = PointerType::get(context, kConstantAddressSpace);

  // Argument types first: nothing is inserted before the call is known to
  // be rewritten.
  SmallVector<Type*, 8> types;
  // Remembers for each argument whether it needs an inttoptr later. Argument 0 is the image and
  // never counts as a sampler.
  SmallVector<bool, 8> samplerCast;
  for (size_t i = 0; i < call.arg_size(); ++i) {
    Type* type = call.getArgOperand(i)->getType();
    bool sampler = i > 0 && i < descriptor.parameters.size() && IsSamplerParameter(descriptor.parameters[i]) &&
                   type->isIntegerTy();
    samplerCast.push_back(sampler);
    types.push_back(i == 0 ? imagePointer : sampler ? samplerPointer : type);
  }
  if (!call.getArgOperand(0)->getType()->isPointerTy())
    return nullptr;
  auto* type = FunctionType::get(call.getType(), types, call.getFunctionType()->isVarArg());

  // `image` points into `descriptor`, so changing its primitive changes the name that mangle()
  // builds next; these two steps can't be swapped.
  image->setPrimitive(ImageKind(qualified));
  std::string newName = NameMangleAPI::mangle(descriptor);

  Module& module = *callee.getParent();
  // Calls to the same built-in share one replacement: the first call creates it, later ones find
  // it here by name.
  Function* replacement = module.getFunction(newName);
  // Another type under that name: the call stays as it was.
  if (replacement && replacement->getFunctionType() != type)
    return nullptr;

  SmallVector<Value*, 8> arguments(call.args());
  arguments[0] = CastInst::CreatePointerCast(arguments[0], imagePointer, "", call.getIterator());
  for (size_t i = 1; i < arguments.size(); ++i)
    if (samplerCast[i])
      arguments[i] = new IntToPtrInst(arguments[i], samplerPointer, "", call.getIterator());

  if (!replacement) {
    replacement = Function::Create(type, callee.getLinkage(), newName);
    module.getFunctionList().insert(callee.getIterator(), replacement);
    // Attributes of parameters whose type changed may not fit the new type.
    AttributeList attributes = callee.getAttributes();
    AttributeList kept = AttributeList::get(context, attributes.getFnAttrs(), attributes.getRetAttrs(), {});
    // For example, a `zeroext` of an integer sampler must not land on the pointer that replaces
    // it, which the verifier would reject.
    for (unsigned i = 0; i < type->getNumParams() && i < callee.arg_size(); ++i)
      if (callee.getFunctionType()->getParamType(i) == type->getParamType(i))
        kept = kept.addParamAttributes(context, i, AttrBuilder(context, attributes.getParamAttrs(i)));
    replacement->setAttributes(kept);
    replacement->copyMetadata(&callee, 0);
    replacement->setCallingConv(callee.getCallingConv());
  }

  auto* newCall = CallInst::Create(replacement, arguments, "", call.getIterator());
  newCall->setCallingConv(call.getCallingConv());
  newCall->setAttributes(replacement->getAttributes());
  newCall->setDebugLoc(call.getDebugLoc());
  // A musttail call becomes a plain tail call, because musttail ties the prototypes of caller and
  // callee together and the callee's may have changed.
  if (call.isTailCall() || call.isMustTailCall())
    newCall->setTailCallKind(CallInst::TCK_Tail);
  return newCall;
}

// Reduces a mangled address-space cast built-in to its bare name after two underscores, so
// `to_global` becomes `__to_global`. Overloads then meet under one name: those of equal type merge
// into one function, and one of another type keeps its mangled name.
void RenameAddressSpaceCast(Function& callee)
{
  StringRef name = callee.getName();
  if (!NameMangleAPI::isMangledName(name))
    return;
  if (!name.contains("to_global") && !name.contains("to_local") && !name.contains("to_private"))
    return;
  StringRef bare = NameMangleAPI::stripName(name);
  if (bare.empty())
    return;
  RenameOrMerge(&callee, ("__" + bare).str());
}

void RewriteCalls(Module& module)
{
  for (Function& function : module) {
    for (BasicBlock& block : function) {
      // Replaced calls are gathered and erased after the block, since erasing the current
      // instruction would invalidate the iterator. New calls are inserted before the current one,
      // so the walk doesn't meet them.
      SmallVector<CallInst*, 8> replaced;
      for (Instruction& instruction : block) {
        auto* call = dyn_cast<CallInst>(&instruction);
        if (!call)
          continue;
        Function* callee = call->getCalledFunction();
        if (!callee || call->getFunctionType() != callee->getFunctionType())
          continue;
        StringRef name = callee->getName();
        if (NameMangleAPI::isMangledName(name) && name.contains("image")) {
          if (CallInst* newCall = RewriteImageCall(*call, *callee)) {
            call->replaceAllUsesWith(newCall);
            replaced.push_back(call);
            continue;
          }
        }
        // Must stay the last use of `callee` in this step, as a merge erases it.
        RenameAddressSpaceCast(*callee);
      }
      for (CallInst* call : replaced)
        call->eraseFromParent();
    }
  }
}

} // namespace

// Reads the first version node only. A missing node, too few operands or operands that are no
// integer constants all give false.
bool ClangFECompilerMaterializeSPIRTask::IsSpir12(const Module& module)
{
  NamedMDNode* version = module.getNamedMetadata("opencl.spir.version");
  if (!version || version->getNumOperands() == 0)
    return false;
  MDNode* node = version->getOperand(0);
  if (node->getNumOperands() < 2)
    return false;
  auto* major = mdconst::dyn_extract_or_null<ConstantInt>(node->getOperand(0));
  auto* minor = mdconst::dyn_extract_or_null<ConstantInt>(node->getOperand(1));
  return major && minor && major->getZExtValue() == 1 && minor->getZExtValue() == 2;
}

// RewriteImageCall demangles callee names without the SPIR 1.2 flag, so RemangleDeclarations has
// to come before RewriteCalls.
int ClangFECompilerMaterializeSPIRTask::MaterializeSPIR(Module& module, bool isSpir12)
{
  MoveKernelMetadata(module);
  RemangleDeclarations(module, isSpir12);
  RewriteCalls(module);
  return 0;
}

int ClangFECompilerMaterializeSPIRTask::MaterializeSPIR(IOCLFEBinaryResult** out)
{
  auto* result = new OCLFEBinaryResult();
  int code = 0;
  {
    // The module is declared after the context and so is destroyed first, as LLVM requires. The
    // result outlives both, as it holds the serialized bitcode.
    LLVMContext context;
    StringRef bytes(static_cast<const char*>(m_request->container),
                    m_request->container ? m_request->containerSize : 0);
    std::string refusal;
    if (!CheckForeignBitcode(bytes, m_limits, refusal)) {
      result->errorLog = "Can't parse SPIR 1.2 module: " + refusal + "\n";
      code = -44;
    } else if (auto parsed = parseBitcodeFile(MemoryBufferRef(bytes, ""), context); !parsed) {
      // An llvm::Error must be consumed before it is destroyed, or builds with checks abort.
      consumeError(parsed.takeError());
      result->errorLog = "Can't parse SPIR 1.2 module\n";
      code = -44;
    } else {
      std::unique_ptr<Module> module = std::move(*parsed);
      dtransOP::stripDTransTypeMetadata(*module);
      MaterializeSPIR(*module, IsSpir12(*module));
      raw_svector_ostream stream(result->irBytes);
      WriteBitcodeToFile(*module, stream);
      result->irType = 3;
      result->irName = module->getModuleIdentifier();
    }
  }
  // The caller gets the object on failure too, since it carries the log; without `out` it is
  // released here.
  if (out)
    *out = result;
  else
    result->Release();
  return code;
}

} // namespace Zemyx::OpenCL::ClangFE
