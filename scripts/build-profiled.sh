#!/bin/sh
# Builds build-profiled/simulate, optimised with a profile of its own runs (GCC only): the folder
# is first built with counters, that program runs every model of models/, and the folder is then
# built again from what those runs counted. The compiler inlines and lays out the code along the
# paths that the models take most (which of a value's kinds a request meets, which branch of a
# table's search), and nothing else changes: no floating-point rule is relaxed, so the program
# writes the same files as the release build, bit for bit. Functions that no model of models/
# runs, such as model functions of your own, are optimised as in the release build.
#
# usage: scripts/build-profiled.sh [JOBS]    (CMAKE_OPTIONS in the environment go to CMake)
set -eu
cd "$(dirname "$0")/.."
root=$PWD
jobs=${1:-$(nproc)}
dir=build-profiled
counts=$root/$dir/profile

configure() {
    # shellcheck disable=SC2086
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$1" \
        ${CMAKE_OPTIONS:-}
}

rm -rf "$counts"
configure "-fprofile-generate=$counts -fprofile-update=single"
cmake --build "$dir" --parallel "$jobs" --target simulate

runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
for model in models/*.xml; do
    name=$(basename "$model" .xml)
    echo "Running $model to count its paths"
    mkdir "$runs/$name"
    if ! (cd "$runs/$name" && "$root/$dir/simulate" "$root/$model" >run.log 2>&1); then
        tail -5 "$runs/$name/run.log" >&2
        echo "$0: $model failed with the counting build" >&2
        exit 1
    fi
done

# The same folder again, so that each object file finds the counts its own counting build
# wrote. -fprofile-partial-training keeps code that no run reached optimised as usual.
configure "-fprofile-use=$counts -fprofile-partial-training -Wno-missing-profile"
cmake --build "$dir" --parallel "$jobs" --target simulate
echo "Built $dir/simulate"
