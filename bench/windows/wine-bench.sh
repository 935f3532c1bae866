#!/bin/sh
# Runs the Windows benchmark programs under Wine, in a prefix whose server
# runs, in a delivery folder laid out from the windows build:
# bin\quorvel.exe and bin\reference_launcher.exe, with the stand-in runtime as
# python\python.exe.
#   wine-bench.sh bench WINDOWS_BUILD PREFIX WORK [TURNS_PER_ROUND [ROUNDS]]
#   wine-bench.sh load  WINDOWS_BUILD PREFIX WORK [COUNT]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/wine.sh"
mode=$1 windows_build=$2 prefix=$3 work=$4
shift 4

for program in reference_launcher launch_bench load_test; do
  if [ ! -f "$windows_build/$program.exe" ]; then
    echo "wine-bench: $windows_build/$program.exe is missing: build the windows preset" >&2
    exit 1
  fi
done
wine_use "$prefix"
delivery="$work/delivery"
lay_out_delivery "$delivery" "$windows_build"
cp "$windows_build/reference_launcher.exe" "$delivery/bin/"

case "$mode" in
bench) exec "$wine_loader" "$windows_build/launch_bench.exe" "$(windows_path "$delivery")" "$@" ;;
load) exec "$wine_loader" "$windows_build/load_test.exe" "$(windows_path "$delivery")" \
        "$(windows_path "$work/load")" "$@" ;;
*) echo "usage: wine-bench.sh bench|load WINDOWS_BUILD PREFIX WORK [...]" >&2; exit 2 ;;
esac
