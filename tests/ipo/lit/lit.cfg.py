# lit configuration of the interprocedural analyses' tests. The site
# configuration made by CMake sets the tool folders and loads this file.
import os
import sys

import lit.formats

config.name = "ipo"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".ll", ".test"]
# Inputs folders hold the files RUN lines read, not tests.
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)

# zemyx-opt first, then FileCheck, not and count of the LLVM tools folder.
config.environment["PATH"] = os.pathsep.join(
    [config.zemyx_tools_dir, config.llvm_tools_dir, config.environment.get("PATH", "")]
)
# Generators of large fixtures.
config.substitutions.append(("%python", sys.executable))
