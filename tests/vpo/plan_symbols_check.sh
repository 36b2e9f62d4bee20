#!/bin/sh
# The vectoriser's plan classes live in llvm::vpo: no class of the library
# whose name begins with VP is defined in namespace llvm where the LLVM
# library exports one of the same name (llvm::VPTransformState among them).
#   plan_symbols_check.sh <nm> <library> <LLVM shared library>
set -u
nm=$1
library=$2
llvm=$3
classes() {
    sed -n 's/.* \(llvm::VP[A-Za-z0-9_]*\)::.*/\1/p' | sort -u
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$nm" -C --defined-only "$library" >"$work/all" || exit 1
classes <"$work/all" >"$work/ours"
# The exported names carry their symbol version (name@@LLVM_22.1), which LLVM's
# nm then leaves mangled: the version goes before the names are demangled.
"$nm" -D --defined-only "$llvm" | sed 's/@.*//' | c++filt | classes >"$work/theirs"
status=0
if ! grep -q 'llvm::vpo::VPTransformState' "$work/all"; then
    echo "the library names no llvm::vpo::VPTransformState: nothing to compare"
    status=1
fi
if ! grep -qx 'llvm::VPTransformState' "$work/theirs"; then
    echo "$llvm exports no llvm::VPTransformState: nothing to compare"
    status=1
fi
both=$(comm -12 "$work/ours" "$work/theirs")
if [ -n "$both" ]; then
    echo "classes defined in namespace llvm both here and by $llvm:"
    printf '%s\n' "$both"
    status=1
fi
exit $status
