# The Wine set-up of every script that runs the Windows build, sourced, never
# run. Debian's wine64 package leaves its programs in /usr/lib/wine and puts
# nothing on PATH, so they are called by these paths only. The end-to-end
# tests' CMake reads the wine_* settings below for the C++ harness.
wine_loader=/usr/lib/wine/wine64
wine_server=/usr/lib/wine/wineserver
# No debug output, and no installer prompts for the .NET and HTML runtimes.
wine_debug=-all
wine_dll_overrides=mscoree,mshtml=

# Prints the first of Wine's programs that is not where it is looked for.
wine_missing() {
  for program in "$wine_loader" "$wine_server"; do
    if [ ! -x "$program" ]; then
      echo "$program"
      return 0
    fi
  done
  return 1
}

# Sets the environment of every Wine process that follows for prefix $1.
wine_use() {
  export WINEPREFIX="$1" WINEDEBUG="$wine_debug" WINEDLLOVERRIDES="$wine_dll_overrides"
}

# Creates prefix $1 when it has none and starts its server for the whole run,
# so that no later program pays for either. Wine's first-use services inherit
# the caller's descriptors and keep them open, so they are started here by a
# throwaway program with every stream away from any pipe.
wine_start() {
  if absent=$(wine_missing); then
    echo "$absent is missing: scripts/setup installs Wine" >&2
    return 1
  fi
  wine_use "$1"
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    if ! "$wine_loader" wineboot -i </dev/null >/dev/null 2>&1; then
      echo "wineboot could not create the Wine prefix $WINEPREFIX" >&2
      return 1
    fi
    "$wine_server" -w
  fi
  # Fails when the server already runs, which is just as good.
  "$wine_server" -p </dev/null >/dev/null 2>&1 || true
  "$wine_loader" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
}

# Stops the server of prefix $1.
wine_stop() {
  wine_use "$1"
  "$wine_server" -k </dev/null >/dev/null 2>&1 || true
}

# The Windows name of host path $1: the prefix maps drive Z: to the root.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Lays out a delivery in folder $1 from the windows build in $2: the launcher
# as bin\quorvel.exe and the end-to-end tests' stand-in as python\python.exe.
lay_out_delivery() {
  for program in quorvel standin; do
    if [ ! -f "$2/$program.exe" ]; then
      echo "$2/$program.exe is missing: build the windows preset" >&2
      return 1
    fi
  done
  rm -rf "$1"
  mkdir -p "$1/bin" "$1/python"
  cp "$2/quorvel.exe" "$1/bin/quorvel.exe"
  cp "$2/standin.exe" "$1/python/python.exe"
}
