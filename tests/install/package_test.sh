#!/usr/bin/env bash
# CPack's Debian package of the build: the run tree under /usr/lib/candlewheel,
# the programs on /usr/bin, and the libraries it needs as dependencies.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package: $*" >&2
    exit 1
}
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log") || fail "cpack failed: $(cat "$work/cpack.log")"
deb="$(ls "$work"/candlewheel_*.deb)"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files.txt"
for file in ./usr/bin/CWPlayer ./usr/bin/CWEditor ./usr/bin/cwtool \
    ./usr/lib/candlewheel/player/CWPlayer ./usr/lib/candlewheel/player/audiodec.so \
    ./usr/lib/candlewheel/data/rot.cwk ./usr/lib/candlewheel/data/mirador.mp3; do
    grep -qx -- "$file" "$work/files.txt" || fail "the package has no $file"
done
[ "$(grep -c '^\./usr/lib/candlewheel/plugins/.*\.so$' "$work/files.txt")" -eq 9 ] ||
    fail "the package does not hold the nine plug-ins"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libsdl2 libfltk libavcodec; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
echo "$(basename "$deb"): $(wc -l <"$work/files.txt") entries"
