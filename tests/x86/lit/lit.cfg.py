# lit configuration of the code-generation layer's tests. The site
# configuration made by CMake sets the tool folders and the plug-in.
import os

import lit.formats

config.name = "x86"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".ll", ".mir", ".test"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)

# zemyx-opt (our IR passes by pipeline name) first; llc, FileCheck and not
# of the LLVM tools folder.
config.environment["PATH"] = os.pathsep.join(
    [config.zemyx_tools_dir, config.llvm_tools_dir, config.environment.get("PATH", "")]
)
config.substitutions.append(("%plugin", config.codegen_plugin))

# A sanitizer build's plug-in needs the sanitizer's runtime in llc.
if config.sanitizer_preload:
    config.environment["LD_PRELOAD"] = config.sanitizer_preload
    config.environment["ASAN_OPTIONS"] = "detect_leaks=0"
