#!/usr/bin/env bash
# Runs models/bean-roots.xml at several branching densities and node spacings, each in an empty
# folder, and prints for each the segments and roots on the last day (from its tube file), the
# best processor time of a few runs and the peak memory. Runs that share their number of roots
# and differ in nodes tell what a node adds; runs that share a spacing tell what a root adds.
#
# usage: bench/node-and-root-cost.sh [SIMULATE [RUNS]]   (from the project's root)
#   SIMULATE defaults to build/simulate, RUNS (the best of which is printed) to 3.
set -eu
simulate=$(readlink -f "${1:-build/simulate}")
runs=${2:-3}
models=$(readlink -f models)
# branching multiplier, node spacing in cm
variants=("1 1" "1 0.5" "1 0.25" "0.5 1" "0.3 1" "0.2 2" "0.2 1" "0.2 0.5")
printf '%-10s %-8s %9s %8s %11s %10s\n' branching spacing segments roots "best user s" "peak MiB"
for variant in "${variants[@]}"; do
    read -r multiplier spacing <<<"$variant"
    work=$(mktemp -d)
    # The shipped model with absolute includes, its spacing and, on every root but the
    # hypocotyl, the branching multiplier.
    sed -e "s#fileName=\"\\(templates\\|plants\\|environments\\)/#fileName=\"$models/\\1/#" \
        -e "s#\\(name=\"defaultSpatialIntegrationLength\" unit=\"cm\">\\)1<#\\1$spacing<#" \
        -e "s#^\\(.*environments/bean-box.xml\"/>\\)\$#\\1\\n<OstrelDirective path=\"/siblingRootTemplate/growthpoint\"><OstrelConstant name=\"branchingFrequencyMultiplier\">$multiplier</OstrelConstant></OstrelDirective>#" \
        models/bean-roots.xml >"$work/model.xml"
    best=
    for _ in $(seq "$runs"); do
        (cd "$work" && /usr/bin/time -f '%U %M' -o time.txt "$simulate" model.xml >log.txt 2>&1) ||
            { echo "$variant: failed, see $work"; continue 2; }
        read -r user kilobytes <"$work/time.txt"
        best=$(awk -v a="$user" -v b="${best:-$user}" 'BEGIN { print (a < b) ? a : b }')
    done
    tube=$(ls "$work"/roots*.vtu 2>/dev/null | tail -1)
    [ -n "$tube" ] || { echo "$variant: no tube file written, see $work"; continue; }
    points=$(grep -o 'NumberOfPoints="[0-9]*"' "$tube" | tail -1 | tr -dc 0-9)
    cells=$(grep -o 'NumberOfCells="[0-9]*"' "$tube" | tail -1 | tr -dc 0-9)
    # Ten points a ring, a ring at every node and tip; a tube's cell joins two rings.
    printf '%-10s %-8s %9d %8d %11.2f %10.1f\n' "$multiplier" "$spacing" "$cells" \
        $((points / 10 - cells)) "$best" "$(awk -v k="$kilobytes" 'BEGIN { print k / 1024 }')"
    rm -rf "$work"
done
