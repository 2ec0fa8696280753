#!/usr/bin/env bash
# Static checks beside the formatting: the library's include layers, a
# run of shellcheck on every shell script (warnings and errors), mypy
# --strict on the Python package as it is in the tree and as pip installs
# it, and mypy on its tests.
#   scripts/check-static.sh
set -euo pipefail
cd "$(dirname "$0")/.."
python=/usr/bin/python3 # Debian's, which has python3-mypy
if ! command -v shellcheck >/dev/null || ! "$python" -m mypy --version >/dev/null 2>&1; then
  scripts/install-deps.sh
fi

scripts/check-layers.sh

# Shell scripts are found by their first line, whatever their name.
scripts=()
while IFS= read -r file; do
  IFS= read -r first <"$file" || true
  [[ $first =~ ^#!.*[/\ ](ba|da)?sh(\ .*)?$ ]] && scripts+=("$file")
done < <(git ls-files)
echo "shellcheck: ${#scripts[@]} scripts"
shellcheck --severity=warning "${scripts[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd python
"$python" -m mypy --cache-dir "$work/cache" --strict morvane morvane_build.py
"$python" -m mypy --cache-dir "$work/cache" --strict --platform win32 morvane
"$python" -m mypy --cache-dir "$work/cache" tests
# Installed, as the users' own code meets it.
"$python" -m pip install -q --root-user-action=ignore --no-index --no-deps --target "$work/site" .
cd "$work/site"
"$python" -m mypy --cache-dir "$work/cache" --strict -p morvane
