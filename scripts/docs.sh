#!/usr/bin/env bash
# Builds the API reference of include/tarvPPMorvane.h with Doxygen into
# build/docs/html (open build/docs/html/index.html). Fails when an export,
# an argument or a record field is left undocumented.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v doxygen >/dev/null || scripts/install-deps.sh
out=build/docs
rm -rf "$out/html"
mkdir -p "$out"
MORVANE_VERSION=$(sed -n 's/^__version__ = "\([0-9.]*\)"$/\1/p' python/morvane/_version.py) \
  MORVANE_DOCS_DIR=$out doxygen docs/Doxyfile
echo "API reference: $out/html/index.html"
