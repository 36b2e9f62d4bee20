#!/usr/bin/env bash
# Fails when a build log holds compiler warnings, and names them; a clean
# build of the project is warning-free.
#   scripts/check-build-warnings.sh <build log>
set -euo pipefail
log=${1:?usage: check-build-warnings.sh <build log>}
if [[ ! -r $log || ! -s $log ]]; then
  echo "check-build-warnings: cannot read a build log at $log" >&2
  exit 2
fi
warnings=$(grep -E 'warning: ' "$log" | sort -u || true)
if [[ -n $warnings ]]; then
  printf '%s\n' "$warnings"
  echo "build warnings: $(printf '%s\n' "$warnings" | wc -l) (a clean build has none)" >&2
  exit 1
fi
echo "build warnings: 0"
