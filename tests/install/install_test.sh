#!/usr/bin/env bash
# cmake --install into a temporary prefix, then the installed programs run
# from another folder through PREFIX/bin: cwtool finds the nine plug-ins, the
# headless player the production and its music library, a short capture
# writes its file where it was asked, and the editor (with a display) opens
# with the plug-ins.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"

fail() {
    echo "install: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
for program in CWPlayer CWEditor cwtool; do
    [ -x "$prefix/bin/$program" ] || fail "no $prefix/bin/$program"
done
cd "$elsewhere"

"$prefix/bin/cwtool" plugins >"$work/plugins.txt"
[ "$(grep -c '^  Type: ' "$work/plugins.txt")" -eq 9 ] ||
    fail "cwtool plugins lists $(grep -c '^  Type: ' "$work/plugins.txt") plug-ins, not 9"
for name in "Static Background" Slidewipe "Ramp Wipe" "Scrolling Picture" Sprites Dots Outline \
    "Blur 2x2" "3ds Player"; do
    grep -q "^$name <" "$work/plugins.txt" || fail "cwtool plugins does not list $name"
done

"$prefix/bin/CWPlayer" --headless >"$work/out.txt" 2>"$work/err.txt" ||
    fail "CWPlayer --headless exits with $?"
[ ! -s "$work/err.txt" ] || fail "CWPlayer --headless complains: $(cat "$work/err.txt")"
[ "$(tail -n 1 "$work/out.txt")" = "Ready." ] || fail "CWPlayer --headless did not get ready"
[ "$(grep -c '\.so$' "$work/out.txt")" -eq 9 ] || fail "CWPlayer --headless scanned: $(cat "$work/out.txt")"

# The whole production at two frames a second: 2:49 of pictures and music.
"$prefix/bin/CWPlayer" --capture short.mp4 --fps 2 --size 64x48 >"$work/capture.txt" 2>&1 ||
    fail "the capture failed: $(cat "$work/capture.txt")"
[ -s short.mp4 ] || fail "the capture's file is not where it was asked for"
grep -q "(33[0-9] frames at 2 fps, 64 x 48)" "$work/capture.txt" ||
    fail "the capture did not play the production: $(cat "$work/capture.txt")"

if [ -n "${DISPLAY:-}" ]; then
    "$prefix/bin/CWEditor" --screenshot "$work/editor.png" >"$work/editor.txt" 2>&1 ||
        fail "CWEditor failed: $(cat "$work/editor.txt")"
    [ -s "$work/editor.png" ] || fail "CWEditor wrote no screenshot"
fi
echo "installed tree runs from $prefix"
