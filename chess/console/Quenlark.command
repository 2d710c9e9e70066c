#!/bin/sh
# Starts the quenlark that sits beside this script, whatever the current folder.
here=$(cd "$(dirname "$0")" && pwd) || exit 1
cd "$here" || exit 1
exec "$here/quenlark"
