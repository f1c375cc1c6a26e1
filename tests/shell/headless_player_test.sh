#!/usr/bin/env bash
# CWPlayer --headless in an installed layout whose plug-in folder holds good
# and faulty libraries and no sequence file: the status texts on stdout, one
# warning per faulty library and the path of the missing sequence on stderr,
# and cwtool plugins lists only the good ones.
set -euo pipefail
player="$1" tool="$2" plugins="$3" sound="$4"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/player" "$root/plugins" "$root/data"
cp "$player" "$tool" "$root/player/"
cp "$sound" "$root/player/audiodec.so"
cp "$plugins"/*.so "$root/plugins/"
cd "$root/player"
./CWPlayer --headless >"$root/out.txt" 2>"$root/err.txt"

expected_out="Status: Initializing.
good_effect.so
good_fader.so
kind_three.so
kind_zero.so
no_icon.so
no_newdata.so
not_a_library.so
twin_effect.so
underscored.so
wrong_version.so
Initializing sequences...
Loading sequence...
Rendering preview frames...
Ready."
p="$root/plugins/"
real="$(cd "$root" && pwd -P)"
expected_err="${p}kind_three.so: pluginto failed: must be fader or effect. (could also indicate a calling failure)
${p}kind_zero.so: pluginto failed: must be fader or effect. (could also indicate a calling failure)
${p}no_icon.so: no icon.
${p}no_newdata.so: Could not find plugin function: newdata.
${p}not_a_library.so: could not load dll.
${p}wrong_version.so: pluginto failed: wrong interface version.
Mirador 77: Could not open the sequence file ../data/rot.cwk (${real}/data/rot.cwk: No such file or directory)."
diff <(echo "$expected_out") "$root/out.txt"
diff <(echo "$expected_err") "$root/err.txt"

# Without a display the player says so, then does the same start-up.
env -u DISPLAY ./CWPlayer >"$root/out2.txt" 2>"$root/err2.txt"
diff <(echo "$expected_out") "$root/out2.txt"
diff <(echo "No display found (DISPLAY is not set): the start-up runs headless."
       echo "$expected_err") "$root/err2.txt"

./cwtool plugins 2>/dev/null >"$root/list.txt"
expected_list="Test Effect <Default> 
  Datasize:280
  Type: Effect
Test Fader <Fader> 
  Datasize:280
  Type: Fader
Test Effect <Default> 
  Datasize:280
  Type: Effect
Underscored <Default> 
  Datasize:280
  Type: Effect"
diff <(echo "$expected_list") "$root/list.txt"
echo "headless player: ok"
