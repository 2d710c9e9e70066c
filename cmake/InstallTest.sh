#!/bin/sh
# Installs the build folder $1 into a temporary prefix and runs each installed
# program once from another folder: each must start, find what it reads and end.
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quenlark-install-XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
bin=$prefix/bin
cd "$prefix" || exit 1
status=0

# expect NAME TEXT COMMAND...: the command's output (both streams) holds TEXT.
expect() {
  name=$1 text=$2
  shift 2
  output=$("$@" 2>&1)
  case $output in
    *"$text"*) echo "ok: $name" ;;
    *) echo "FAILED: $name: no \"$text\" in:"; echo "$output" | head -20; status=1 ;;
  esac
}

expect quenlark "Enter move or command: " sh -c "echo Q | '$bin/quenlark'"
expect Quenlark.command "Enter move or command: " sh -c "echo Q | '$bin/Quenlark.command'"
expect quenlark-uci "readyok" sh -c "printf 'uci\nisready\nquit\n' | '$bin/quenlark-uci'"
expect "quenlark-uci genfens" "info string genfens " "$bin/quenlark-uci" "genfens 1 seed 1 book None" quit
expect fourfall "Column (1 to 7) in which to drop: " sh -c "'$bin/fourfall' </dev/null"
# The sample found beside the installed program: its window's frame changed and printed.
expect framewright "{{100, 200}, {300, 400}}" "$bin/framewright"
expect quenlark-perft "nodes 400 time" "$bin/quenlark-perft" 2
expect quenlark-bench "eval " "$bin/quenlark-bench" eval "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"
expect quenlark-datagen "usage: quenlark-datagen" "$bin/quenlark-datagen"
expect quenlark-train "usage: quenlark-train" "$bin/quenlark-train"
expect quenlark-pgndata "usage: quenlark-pgndata" "$bin/quenlark-pgndata"
expect fourfall-bench "column" "$bin/fourfall-bench"
exit $status
