#!/usr/bin/env bash
# Builds libjpeg for the WebAssembly player from Debian's own source of the
# library the native player uses (libjpeg-turbo, fetched with apt-get source
# and patched as Debian patches it), once, into build/web-jpeg/:
# include/ (jpeglib.h and what it includes) and libjpeg.a. Its C code only
# (no SIMD): the decoded pixels are the same.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(pwd)/build/web-jpeg"
[ -f "$out/libjpeg.a" ] && [ -f "$out/include/jpeglib.h" ] && exit 0
version="$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo)"
upstream="${version#*:}"
upstream="${upstream%-*}"
work="$out/source"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/parts"
# A source list of its own, so the system's apt setup is left as it is.
. /etc/os-release
cat >"$work/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists")
apt-get "${apt_options[@]}" update -qq
(cd "$work" && apt-get "${apt_options[@]}" source -qq --download-only "libjpeg-turbo=$version")
tar -xzf "$work"/libjpeg-turbo_"$upstream".orig.tar.gz -C "$work"
src="$work/libjpeg-turbo-$upstream"
tar -xJf "$work"/libjpeg-turbo_"${version#*:}".debian.tar.xz -C "$src"
if [ -f "$src/debian/patches/series" ]; then
    while read -r patch _; do
        case "$patch" in "" | \#*) continue ;; esac
        patch -d "$src" -p1 -s <"$src/debian/patches/$patch"
    done <"$src/debian/patches/series"
fi
# emscripten's compiler answers CMake's type-size checks wrongly: wasm32
# sizes are given.
emcmake cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=OFF \
    -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DHAVE_SIZE_T=1 -DSIZE_T=4 \
    -DHAVE_UNSIGNED_LONG=1 -DUNSIGNED_LONG=4 >/dev/null
cmake --build "$work/build" -j"$(nproc)" --target jpeg-static >/dev/null
mkdir -p "$out/include"
cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$work/build/jconfig.h" "$out/include/"
cp "$work/build/libjpeg.a" "$out/libjpeg.a"
rm -rf "$work"
