# lit configuration of the kernel pass tests. The site configuration made by
# CMake sets the tool folders and loads this file.
import os

import lit.formats

config.name = "kernel_transforms"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".ll", ".test"]
# Inputs folders hold the files RUN lines read, not tests.
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)

# zemyx-opt first, then FileCheck, not, count and split-file of the LLVM
# tools folder (they are not on the usual PATH).
config.environment["PATH"] = os.pathsep.join(
    [config.zemyx_tools_dir, config.llvm_tools_dir, config.environment.get("PATH", "")]
)
config.substitutions.append(("%builtin_library_dir", config.builtin_library_dir))
config.substitutions.append(("%builtin_catalogue_dir", config.builtin_catalogue_dir))
