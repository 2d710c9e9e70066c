#!/bin/sh
# Starts the quenlark that sits beside this script, whatever the current folder.
# The script may be reached through links (~/bin/quenlark, for one): its own path is
# followed through each of them first, since the program sits beside the script itself.
self=$0
while [ -L "$self" ]; do
  target=$(readlink "$self") || exit 1
  case $target in
    /*) self=$target ;;
    *) self=$(dirname "$self")/$target ;;
  esac
done
here=$(cd -P "$(dirname "$self")" && pwd -P) || exit 1
cd "$here" || exit 1
exec "$here/quenlark"
