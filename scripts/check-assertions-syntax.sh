#!/usr/bin/env bash
# Compiles our sources as an assertions build would see them, without
# building anything: every command of a configured tree's
# compile_commands.json whose file lies under the given folders runs again
# with NDEBUG undefined and -fsyntax-only. Code that reads a module result
# through an outer analysis-manager proxy only compiles this way when the
# result answers the proxy's invalidation question.
#   scripts/check-assertions-syntax.sh <build dir> [folder ...]
# The folders are relative to the source tree (default: compiler lib
# opencl-zemyx). JOBS sets the parallelism (default 4).
set -euo pipefail
build=${1:?usage: check-assertions-syntax.sh <build dir> [folder ...]}
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
folders=("$@")
[[ ${#folders[@]} -gt 0 ]] || folders=(compiler lib opencl-zemyx)
db=$build/compile_commands.json
if [[ ! -r $db ]]; then
  echo "check-assertions-syntax: no compile_commands.json in $build" >&2
  exit 2
fi
list=$(mktemp)
trap 'rm -f "$list"' EXIT
python3 - "$db" "$source_dir" "${folders[@]}" >"$list" <<'EOF'
import json, shlex, sys
db, source, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
prefixes = tuple(f"{source}/{f.strip('/')}/" for f in folders)
for entry in json.load(open(db)):
    if not entry["file"].startswith(prefixes):
        continue
    args = shlex.split(entry["command"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        # The precompiled header was built with NDEBUG; its text is used.
        if a in ("-c", "-DNDEBUG", "-Winvalid-pch", "-MD", "-MMD"):
            continue
        out.append(a)
    out += ["-UNDEBUG", "-fsyntax-only"]
    print(shlex.quote(entry["directory"]) + "\t" + shlex.join(out))
EOF
count=$(wc -l <"$list")
echo "check-assertions-syntax: $count files" >&2
failed=0
xargs -d '\n' -P "${JOBS:-4}" -I{} bash -c \
  'dir=${1%%$'"'"'\t'"'"'*}; cmd=${1#*$'"'"'\t'"'"'}; cd "$dir" && eval "$cmd"' _ {} <"$list" ||
  failed=1
if [[ $failed -ne 0 ]]; then
  echo "check-assertions-syntax: some files do not compile with assertions on" >&2
  exit 1
fi
echo "check-assertions-syntax: all $count files compile with assertions on"
