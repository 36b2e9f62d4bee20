#!/bin/sh
# Compares the dynamic symbols the library defines with the exported names of
# the function table, and checks there is no version node.
#   export_check.sh <nm> <readelf> <library> <ApiFunctions.def>
set -u
nm=$1
readelf=$2
library=$3
table=$4
expected=$(sed -n 's/^ZEMYX_API(\([A-Za-z0-9_]*\), *-\{0,1\}[0-9]*, *EXPORTED,.*/\1/p' "$table" | sort)
actual=$("$nm" -D --defined-only "$library" | awk '{print $3}' | sort)
status=0
TMPDIR_EXPORT=$(mktemp -d)
trap 'rm -rf "$TMPDIR_EXPORT"' EXIT
if [ "$expected" != "$actual" ]; then
    echo "exported names differ from the table (< table, > library):"
    printf '%s\n' "$expected" > "$TMPDIR_EXPORT/expected"
    printf '%s\n' "$actual" | diff "$TMPDIR_EXPORT/expected" -
    status=1
fi
count=$(printf '%s\n' "$actual" | grep -c .)
if [ "$count" -ne 140 ]; then
    echo "the library exports $count names, not 140"
    status=1
fi
if "$readelf" -V --wide "$library" | grep -q 'Version definition'; then
    echo "the library defines a version node"
    status=1
fi
exit $status
