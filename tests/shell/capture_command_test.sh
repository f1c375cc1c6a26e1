#!/usr/bin/env bash
# CWPlayer's options and --capture on the bundled production (run tree given
# as $1): the help, refused options, a file that cannot be written, two
# captures that make the same file, and Ctrl-C, which leaves a playable file
# of what was written.
set -euo pipefail
dist="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cd "$dist/player"

fail() {
    echo "capture command: $*" >&2
    exit 1
}

# Runs CWPlayer with the arguments; sets code, and the output in $out/stdout
# and $out/stderr.
run() {
    set +e
    ./CWPlayer "$@" >"$out/stdout" 2>"$out/stderr"
    code=$?
    set -e
}

run --help
[ "$code" -eq 0 ] || fail "--help exits with $code"
for option in --headless --capture --fps --size --has-display --help; do
    grep -q -- "$option" "$out/stdout" || fail "--help does not list $option"
done

# Refused: a message on stderr, exit status 2, nothing started.
refused() {
    local message="$1"
    shift
    run "$@"
    [ "$code" -eq 2 ] || fail "$* exits with $code"
    [ "$(head -n 1 "$out/stderr")" = "CWPlayer: $message" ] ||
        fail "$*: $(head -n 1 "$out/stderr")"
    [ ! -s "$out/stdout" ] || fail "$* printed $(cat "$out/stdout")"
}
refused "unknown option '--foo'" --foo
refused "unknown option '-x'" -x
refused "unexpected argument 'three'" one two three
refused "--capture needs a value" --capture
refused "--fps and --size go with --capture" --fps 30
refused "--fps takes a whole number from 1 to 240, not '0'" --capture "$out/x.mp4" --fps 0
refused "--size takes WIDTHxHEIGHT in even numbers from 16x16 to 7680x4320, not '641x480'" \
    --capture "$out/x.mp4" --size 641x480

run --capture "$out/missing/x.mp4"
[ "$code" -eq 1 ] || fail "an unwritable file exits with $code"
grep -qx "CWPlayer: Could not write $out/missing/x.mp4.part: No such file or directory" \
    "$out/stderr" || fail "unwritable: $(cat "$out/stderr")"

# A production named on the command line: its text form, relative to where
# the program was started; a file that does not open is named.
run --capture "$out/missing.mp4" "$out/none.toml"
[ "$code" -eq 1 ] || fail "a missing sequence exits with $code"
grep -qx "CWPlayer: cannot open $out/none.toml: No such file or directory" "$out/stderr" ||
    fail "missing sequence: $(cat "$out/stderr")"
"$dist/player/cwtool" dump ../data/rot.cwk "$out/piece.toml" >/dev/null 2>&1 ||
    fail "cwtool dump failed"
(cd "$out" && "$dist/player/CWPlayer" --capture text.mp4 --fps 5 --size 64x48 piece.toml \
    "$dist/data/mirador.mp3" >"$out/stdout" 2>"$out/stderr") ||
    fail "a text production does not capture: $(cat "$out/stderr")"
grep -q "^Wrote $out/text.mp4: " "$out/stdout" || fail "text capture: $(cat "$out/stdout")"

DISPLAY= ./CWPlayer --has-display && fail "--has-display without a display"
DISPLAY=:4711 ./CWPlayer --has-display && fail "--has-display with a display that does not answer"

# The whole production, twice, small: the same file both times.
for take in a b; do
    run --capture "$out/$take.mp4" --fps 30 --size 320x240
    [ "$code" -eq 0 ] || fail "capture exits with $code: $(cat "$out/stderr")"
    cp "$out/stdout" "$out/$take.txt"
done
cmp -s "$out/a.mp4" "$out/b.mp4" || fail "two captures differ"
summary=$(grep "^Wrote $out/a.mp4: [0-9:.]* ([0-9]* frames at 30 fps, 320 x 240) in " \
    "$out/a.txt") || fail "summary: $(cat "$out/a.txt")"
expected=$(echo "$summary" | sed 's/.*(\([0-9]*\) frames.*/\1/')
grep -q "^Frame times: $expected frames composed, median [0-9.]* ms, 99th percentile [0-9.]* ms, worst [0-9.]* ms; [0-9]* would be late for a 60 Hz refresh (over 16.7 ms); slowest at position [0-9]* " \
    "$out/a.txt" || fail "frame times: $(cat "$out/a.txt")"
# Not a terminal: a plain line at every tenth.
[ "$(grep -c ' frames .* fps ' "$out/a.txt")" -eq 11 ] || fail "progress: $(cat "$out/a.txt")"
probe=$(ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels \
    -of csv=p=0 "$out/a.mp4")
[ "$probe" = "h264,320,240
aac,44100,2" ] || fail "streams: $probe"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 "$out/a.mp4")
[ "$frames" = "$expected" ] || fail "$frames frames, the summary says $expected"

# Ctrl-C once the first frames are out.
./CWPlayer --capture "$out/c.mp4" >"$out/c.txt" 2>"$out/c.err" &
pid=$!
for _ in $(seq 3000); do
    grep -q ' frames ' "$out/c.txt" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -INT "$pid" 2>/dev/null || fail "the capture ended before Ctrl-C: $(cat "$out/c.txt")"
set +e
wait "$pid"
code=$?
set -e
[ "$code" -eq 130 ] || fail "Ctrl-C exits with $code: $(cat "$out/c.err")"
grep -q "^Stopped: $out/c.mp4 holds the first " "$out/c.txt" || fail "stopped: $(cat "$out/c.txt")"
[ ! -e "$out/c.mp4.part" ] || fail "Ctrl-C left the temporary file"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 "$out/c.mp4")
[ "$frames" -gt 0 ] && [ "$frames" -lt $((expected * 2)) ] ||
    fail "stopped capture holds $frames frames"
echo "capture command: ok"
