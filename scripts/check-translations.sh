#!/usr/bin/env bash
# Checks the English translation against the sources: lupdate is run over
# the product sources (the list CMake wrote into the build folder) into a
# temporary copy of translations/line-station_en.ts. Fails when a text has no
# finished translation (new or missing), when an entry's source text vanished
# from the code (obsolete), or when a translation lacks a %N placeholder of
# its source text or adds one.
#   bash scripts/check-translations.sh <build-dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
LIST="$BUILD/translations/lupdate-sources.lst"
TS=translations/line-station_en.ts
if [ ! -f "$LIST" ]; then
    echo "check-translations: $LIST missing (configure the build folder first)" >&2
    exit 1
fi
LUPDATE=""
for candidate in /usr/lib/qt6/bin/lupdate "$(command -v lupdate6 || true)" "$(command -v lupdate || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        LUPDATE=$candidate
        break
    fi
done
if [ -z "$LUPDATE" ]; then
    echo "check-translations: lupdate not found (package qt6-l10n-tools)" >&2
    exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$TS" "$tmp/line-station_en.ts"
"$LUPDATE" -locations none -I . "@$LIST" -ts "$tmp/line-station_en.ts" >"$tmp/lupdate.log" 2>&1 || {
    cat "$tmp/lupdate.log" >&2
    echo "check-translations: lupdate failed" >&2
    exit 1
}
python3 - "$tmp/line-station_en.ts" <<'PY'
import re, sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
problems, total = [], 0
for context in root.iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        total += 1
        source = message.findtext("source") or ""
        translation = message.find("translation")
        kind = translation.get("type") if translation is not None else "unfinished"
        text = (translation.text or "") if translation is not None else ""
        where = f"{name}: {source!r}"
        if kind in ("vanished", "obsolete"):
            problems.append(f"obsolete (no longer in the sources) {where}")
        elif kind == "unfinished" or not text.strip():
            problems.append(f"unfinished {where}")
        elif sorted(set(re.findall(r"%\d", source))) != sorted(set(re.findall(r"%\d", text))):
            problems.append(f"placeholders differ {where} -> {text!r}")
for p in problems:
    print("check-translations:", p)
print(f"check-translations: {total} entries, {len(problems)} problem(s)")
sys.exit(1 if problems else 0)
PY
