#!/bin/sh
# Installs the Debian packages that the named jobs need and that are still missing.
# Usage: install-packages.sh JOB...
set -eu

wanted=
for job in "$@"; do
    case $job in
        build) wanted="$wanted g++ cmake ninja-build" ;;
        # The tests run the scripts of scripts/ too, and the GNU parallel example of the docs.
        test) wanted="$wanted libgtest-dev libgmock-dev python3-vtk9 python3-numpy python3-matplotlib parallel" ;;
        bench) wanted="$wanted libbenchmark-dev libeigen3-dev libxml2-utils" ;;
        format) wanted="$wanted clang-format-14" ;;
        fuzz) wanted="$wanted clang-14 libclang-rt-14-dev" ;;
        plots) wanted="$wanted python3-matplotlib python3-numpy python3-vtk9" ;;
        *) echo "$0: unknown job '$job'" >&2; exit 2 ;;
    esac
done

if ! command -v dpkg-query >/dev/null; then
    echo "Not a Debian system; assuming that you have the equivalents of:$wanted"
    exit 0
fi

missing=
for package in $wanted; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
        missing="$missing $package"
done
[ -n "$missing" ] || exit 0

echo "Installing:$missing"
[ "$(id -u)" -eq 0 ] && as_root= || as_root=sudo
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
