#!/bin/sh
# Runs the Windows benchmark programs under Wine in a delivery folder laid out
# from the windows build: bin\quorvel.exe and bin\reference_launcher.exe, with
# the stand-in runtime as python\python.exe.
#   wine-bench.sh bench WINDOWS_BUILD PREFIX WORK [TURNS_PER_ROUND [ROUNDS]]
#   wine-bench.sh load  WINDOWS_BUILD PREFIX WORK [COUNT]
set -eu
mode=$1 windows_build=$2 prefix=$3 work=$4
shift 4
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64

for program in quorvel reference_launcher standin launch_bench load_test; do
  if [ ! -f "$windows_build/$program.exe" ]; then
    echo "wine-bench: $windows_build/$program.exe is missing: build the windows preset" >&2
    exit 1
  fi
done
mkdir -p "$(dirname "$prefix")"
delivery="$work/delivery"
rm -rf "$delivery"
mkdir -p "$delivery/bin" "$delivery/python"
cp "$windows_build/quorvel.exe" "$windows_build/reference_launcher.exe" "$delivery/bin/"
cp "$windows_build/standin.exe" "$delivery/python/python.exe"

# Wine sees the host's root as drive Z:.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

case "$mode" in
bench) exec "$wine" "$windows_build/launch_bench.exe" "$(windows_path "$delivery")" "$@" ;;
load) exec "$wine" "$windows_build/load_test.exe" "$(windows_path "$delivery")" \
        "$(windows_path "$work/load")" "$@" ;;
*) echo "usage: wine-bench.sh bench|load WINDOWS_BUILD PREFIX WORK [...]" >&2; exit 2 ;;
esac
