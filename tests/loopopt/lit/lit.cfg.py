# lit configuration of the loop-optimiser tests. The site
# configuration made by CMake sets the tool folders and loads this file.
import os

import lit.formats

config.name = "loopopt"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".ll", ".test"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)

# zemyx-opt first, then FileCheck and not of the LLVM tools folder.
config.environment["PATH"] = os.pathsep.join(
    [config.zemyx_tools_dir, config.llvm_tools_dir, config.environment.get("PATH", "")]
)
