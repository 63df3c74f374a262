#!/usr/bin/env python3
"""Splits the self cost of a callgrind profile into lookups, strings, allocation and the rest.

    valgrind --tool=callgrind --callgrind-out-file=cg.out build/simulate models/bean-roots.xml
    scripts/profile-shares.py cg.out [N]

Each line of callgrind_annotate names a file and a function; code inlined from a header is
listed under the header's file, so both are matched. With N, the N largest entries of each
group are listed too."""

import re
import subprocess
import sys
from collections import defaultdict

GROUPS = (
    ("allocation", re.compile(
        r"malloc|_int_free|\bfree\b|cfree|operator new|operator delete|tcache|new_allocator\.h|"
        r"alloc_traits\.h|unlink_chunk|sysmalloc|calloc|realloc")),
    ("strings", re.compile(
        r"basic_string|char_traits\.h|memcmp|strcmp|strlen|strncmp|to_chars|ostream|sstream|"
        r"snprintf|vfprintf|printf_fp|__printf|convertToString|num_put|_IO_|string_view|"
        r"TextWriter|__strchr|strtod|__mpn_")),
    ("lookups", re.compile(
        r"Database::find|Database::get\b|Database::existing|Database::getPath|Database::walk|"
        r"Database::findAlive|Database::getNext|Database::getPrevious|ReferenceList|_Hash_bytes|"
        r"hashtable|stl_tree\.h|_Rb_tree|stl_map\.h|stl_multimap\.h|unordered_map|Name\.h|"
        r"lower_bound|upper_bound|stl_algo\.h|referenceOrFail|PositionIndex|visitCells|"
        r"Registry|unitNamed|Unit::Unit|Units\.cpp")),
)


def main():
    annotated = subprocess.run(["callgrind_annotate", "--threshold=100", "--auto=no", sys.argv[1]],
                               capture_output=True, text=True, check=True).stdout
    shown = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    total = 0
    costs = defaultdict(int)
    entries = defaultdict(list)
    for line in annotated.splitlines():
        match = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)$", line)
        if not match:
            continue
        cost = int(match.group(1).replace(",", ""))
        what = match.group(2)
        if "PROGRAM TOTALS" in what:
            total = cost
            continue
        file, _, function = what.partition(":")
        group = next((name for name, pattern in GROUPS
                      if pattern.search(file) or pattern.search(function.split("(")[0])), "other")
        costs[group] += cost
        entries[group].append((cost, what))
    print(f"instructions {total:,}")
    for group in ("lookups", "strings", "allocation", "other"):
        print(f"{group:11s} {100 * costs[group] / total:6.2f} %")
    together = costs["lookups"] + costs["strings"] + costs["allocation"]
    print(f"{'together':11s} {100 * together / total:6.2f} %")
    for group in ("lookups", "strings", "allocation"):
        if shown:
            print(f"-- {group}")
        for cost, what in sorted(entries[group], reverse=True)[:shown]:
            print(f"  {100 * cost / total:5.2f}  {what[:150]}")


if __name__ == "__main__":
    main()
