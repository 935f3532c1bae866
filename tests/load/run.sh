#!/bin/sh
# Runs the load test under Wine, in a prefix whose server runs, in a delivery
# laid out in WORK from the windows build.
#   run.sh WINDOWS_BUILD PREFIX WORK [COUNT [ATTEMPTS]]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/wine.sh"
windows_build=$1 prefix=$2 work=$3
shift 3

wine_use "$prefix"
lay_out_delivery "$work/delivery" "$windows_build"
exec "$wine_loader" "$windows_build/load_test.exe" "$(windows_path "$work/delivery")" \
  "$(windows_path "$work/load")" "$@"
