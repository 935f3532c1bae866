#!/bin/sh
# Prepares or stops the Wine prefix of the end-to-end tests.
#   wine.sh setup PREFIX    create the prefix if needed, start its wineserver
#   wine.sh cleanup PREFIX  stop that wineserver
set -eu
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
loader=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver

case "$1" in
setup)
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Wine's first-use services inherit the caller's descriptors, so nothing
  # here may hold ctest's output pipe open.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot -i </dev/null >/dev/null 2>&1
    "$server" -w
  fi
  # Fails when the server already runs, which is just as good.
  "$server" -p </dev/null >/dev/null 2>&1 || true
  "$loader" cmd /c exit 0 </dev/null >/dev/null 2>&1
  ;;
cleanup)
  "$server" -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: wine.sh setup|cleanup PREFIX" >&2
  exit 2
  ;;
esac
