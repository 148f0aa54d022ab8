#!/bin/sh
# The include rules of the tree: which folder may include which, and no file reaching itself
# through its includes. Prints each broken rule as file:line and fails when there is one.
#   kit/        only kit/
#   sitefiles/  kit/kit.h and sitefiles/
#   screens/    kit/kit.h, sitefiles/ and screens/
#   options/    kit/kit.h and options/
#   check/      kit/kit.h, options/, sitefiles/, screens/ and check/
#   menu/       kit/kit.h and all of the program, the generated gatewell_version.h too
#   loop/       kit/kit.h, options/ (the options as Gatewell reads them), gatewell_version.h
#               and loop/
# tests/ and fuzz/ may include anything, the kit's insides included; cycles count everywhere.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
exec python3 - "$top" <<'EOF'
import os
import re
import sys

top = sys.argv[1]
folders = ["kit", "options", "sitefiles", "screens", "check", "menu", "loop", "tests", "fuzz"]
generated = {"gatewell_version.h": "menu/gatewell_version.h.in"}
program = ("options/", "sitefiles/", "screens/", "check/", "menu/")
rules = {
    "kit": lambda t: t.startswith("kit/"),
    "sitefiles": lambda t: t == "kit/kit.h" or t.startswith("sitefiles/"),
    "screens": lambda t: t == "kit/kit.h" or t.startswith(("sitefiles/", "screens/")),
    "options": lambda t: t == "kit/kit.h" or t.startswith("options/"),
    "check": lambda t: t == "kit/kit.h" or t.startswith(("options/", "sitefiles/", "screens/", "check/")),
    "menu": lambda t: t == "kit/kit.h" or t in generated or t.startswith(program),
    "loop": lambda t: t == "kit/kit.h" or t in generated or t.startswith(("options/", "loop/")),
}
# Files held to a rule of their own, before their folder's.
own_rules = {}
include = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

files = []
for folder in folders:
    for root, _, names in os.walk(os.path.join(top, folder)):
        for name in names:
            if name.endswith((".cc", ".h")):
                files.append(os.path.relpath(os.path.join(root, name), top))
files.sort()

problems = []
edges = {}  # file -> [(included file, line)]
for path in files:
    edges[path] = []
    folder = path.split("/")[0]
    with open(os.path.join(top, path), encoding="utf-8", errors="replace") as source:
        for number, text in enumerate(source, 1):
            match = include.match(text)
            if not match:
                continue
            kind, name = match.groups()
            where = f"{path}:{number}"
            if kind == "<":
                if name.split("/")[0] in folders:
                    problems.append(f'{where}: #include <{name}>: the tree\'s own headers take ""')
                continue
            if name in generated:
                target = name
            elif os.path.isfile(os.path.join(top, name)):
                target = name
            else:
                problems.append(f'{where}: #include "{name}" names no file of the tree')
                continue
            rule = own_rules.get(path, rules.get(folder))
            if rule and not rule(target):
                who = path if path in own_rules else folder + "/"
                problems.append(f'{where}: {who} may not include "{target}"')
            if target in edges or target in files:
                edges[path].append((target, number))

# Cycles: a depth-first walk; an include back onto the walk's own path closes one.
state = {}  # 1 on the path, 2 done
path_stack = []
cycles = set()


def walk(node):
    state[node] = 1
    path_stack.append(node)
    for target, _ in edges.get(node, []):
        if state.get(target) == 1:
            loop = path_stack[path_stack.index(target):]
            start = loop.index(min(loop))
            cycles.add(tuple(loop[start:] + loop[:start]))
        elif target not in state:
            walk(target)
    path_stack.pop()
    state[node] = 2


sys.setrecursionlimit(10000)
for path in files:
    if path not in state:
        walk(path)
for loop in sorted(cycles):
    problems.append("include cycle: " + " -> ".join(loop + (loop[0],)))

for problem in problems:
    print(problem)
if problems:
    print(f"check-includes: {len(problems)} broken rule(s)", file=sys.stderr)
    sys.exit(1)
print(f"{len(files)} files, include rules kept, no cycles")
EOF
