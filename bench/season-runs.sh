#!/usr/bin/env bash
# Runs the season-scale cases of bench/models/ (the flagship for 100 days, and four of its plants
# in one coupled soil for 40 days), each in an empty folder, and prints for each its wall time,
# its peak memory, the root nodes and soil nodes at the end, and the cost per node.
#
# usage: bench/season-runs.sh [SIMULATE [CASE ...]]   (from the project's root)
#   SIMULATE defaults to build/simulate; CASE is maize-nitrate-100-days or maize-field-4-plants.
#   Root nodes are the points of the roots-as-lines file written at the end (nodes and tips),
#   soil nodes the points of the soil's last field file.
set -eu
simulate=$(readlink -f "${1:-build/simulate}")
[ $# -gt 0 ] && shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(maize-nitrate-100-days maize-field-4-plants)
root=$(pwd)
points() { grep -o 'NumberOfPoints="[0-9]*"' "$1" | head -1 | tr -dc 0-9; }
printf '%-24s %9s %10s %11s %10s %14s %14s\n' case "wall s" "peak MiB" "root nodes" \
    "soil nodes" "B/root node" "ms/root node"
for name in "${cases[@]}"; do
    work=$(mktemp -d)
    (cd "$work" && /usr/bin/time -f '%e %M' -o time.txt "$simulate" \
        "$root/bench/models/$name.xml" >log.txt 2>&1) || { echo "$name: failed, see $work"; continue; }
    read -r wall kilobytes <"$work/time.txt"
    nodes=$(points "$(ls "$work"/roots*.vtp | tail -1)")
    soil=$(points "$(ls "$work"/fem*.vtu | tail -1)")
    awk -v n="$name" -v w="$wall" -v k="$kilobytes" -v r="$nodes" -v s="$soil" 'BEGIN {
        printf "%-24s %9.1f %10.1f %11d %10d %14.0f %14.2f\n", n, w, k / 1024, r, s,
            k * 1024 / r, 1000 * w / r }'
    rm -rf "$work"
done
