#pragma once

namespace llvm {
class Module;
}

namespace Zemyx::OpenCL::Krestfe {

/// Brings Clang's output into the form the back end reads:
/// - the annotation "zemyx_reqd_sub_group_size" (spelled by the pre-release
///   header) becomes the kernel metadata of that name, and a required
///   sub-group size Clang wrote under a key of its own is renamed to it;
/// - each kernel holds its body: Clang's "__clang_ocl_kern_imp_<k>" is
///   inlined into "<k>" and erased, or, when another kernel still calls it,
///   kept without the kernel_arg_* metadata.
void FixupKernelModule(llvm::Module& module);

} // namespace Zemyx::OpenCL::Krestfe
