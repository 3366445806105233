#!/usr/bin/env bash
# Checks the folder layers declared in cmake/layers.txt: every #include in the
# product sources (and every custom-widget header named by a form) that goes
# from one folder to another must be declared as a dependency there, every
# folder with sources must be declared, and the declared graph must have no
# cycle; a folder's library (line_<folder>) may link only declared folders.
# Tests, benchmarks and fuzz targets are not checked.
#   bash scripts/check-layers.sh [build-dir]
# The build folder is not needed; it is accepted like the other checks take it.
# Exit status non-zero on any violation.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - cmake/layers.txt <<'PY'
import os, re, sys

layers_file = sys.argv[1]
not_layers = {"tests", "bench", "fuzz", "scripts", "cmake", "resources", "docs", "packaging", "debian", "translations"}
allowed, order = {}, []
for number, line in enumerate(open(layers_file, encoding="utf-8"), 1):
    line = line.split("#", 1)[0].strip()
    if not line:
        continue
    if ":" not in line:
        sys.exit(f"{layers_file}:{number}: expected 'folder: dependencies'")
    name, deps = line.split(":", 1)
    name = name.strip()
    if name in allowed:
        sys.exit(f"{layers_file}:{number}: {name} declared twice")
    allowed[name] = deps.split()
    order.append(name)

errors = []
for name, deps in allowed.items():
    for d in deps:
        if d not in allowed:
            errors.append(f"{layers_file}: {name} depends on undeclared folder {d}")
        if d == name:
            errors.append(f"{layers_file}: {name} depends on itself")

# A cycle in the declared graph.
state, stack = {}, []
def visit(u):
    state[u] = 1
    stack.append(u)
    for v in allowed.get(u, []):
        if state.get(v) == 1:
            return stack[stack.index(v):] + [v]
        if v in allowed and not state.get(v):
            found = visit(v)
            if found:
                return found
    stack.pop()
    state[u] = 2
    return None
for u in order:
    if not state.get(u):
        cycle = visit(u)
        if cycle:
            errors.append(f"{layers_file}: cycle " + " -> ".join(cycle))
            break

source_ext = (".h", ".hpp", ".cpp", ".cc")
quoted = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
ui_header = re.compile(r"<header[^>]*>([^<]+)</header>")
folders = sorted(d for d in os.listdir(".")
                 if os.path.isdir(d) and not d.startswith((".", "build")) and d not in not_layers)
checked = 0
for folder in folders:
    files = [os.path.join(root, n) for root, _, names in os.walk(folder)
             for n in names if n.endswith(source_ext + (".ui",))]
    if not files:
        continue
    if folder not in allowed:
        errors.append(f"{folder}/: folder with sources is not declared in {layers_file}")
        continue
    for path in sorted(files):
        checked += 1
        text = open(path, encoding="utf-8", errors="replace").read().splitlines()
        for number, line in enumerate(text, 1):
            m = (ui_header if path.endswith(".ui") else quoted).search(line)
            if not m:
                continue
            target = m.group(1).strip()
            here = os.path.normpath(os.path.join(os.path.dirname(path), target))
            if os.path.isfile(target):
                resolved = os.path.normpath(target)
            elif os.path.isfile(here):
                resolved = here
            elif os.path.basename(target).startswith("ui_") and target.endswith(".h"):
                # A generated form class: it belongs to the folder of its form.
                form = os.path.basename(target)[3:-2] + ".ui"
                hits = [os.path.join(r, form) for r, _, ns in os.walk(".")
                        if form in ns and not r.startswith(("./build", "./tests", "./.git"))]
                if not hits:
                    errors.append(f"{path}:{number}: {target}: no form {form}")
                    continue
                resolved = os.path.normpath(hits[0])
            elif not path.endswith(".ui") and os.path.isfile(
                    os.path.join("cmake", os.path.basename(target) + ".in")):
                continue  # configured into the build folder from cmake/<name>.in
            elif path.endswith(".ui") or (line.lstrip().startswith("#") and '"' in line
                                          and not target.endswith(".moc")
                                          and not os.path.basename(target).startswith("moc_")):
                # A form or a quoted include names a project header: it must exist.
                errors.append(f"{path}:{number}: {target}: no such file in the repository")
                continue
            else:
                continue  # a system or Qt header
            if os.sep not in resolved:
                continue  # a file at the top of the repository
            other = resolved.split(os.sep)[0]
            if other == folder:
                continue
            if other not in allowed:
                errors.append(f"{path}:{number}: includes {target} from {other}/, which is not a layer")
            elif other not in allowed[folder]:
                errors.append(f"{path}:{number}: {folder} -> {other} ({target}) is not declared in {layers_file}")

# The libraries may link only what their folder may include.
link_call = re.compile(r"target_link_libraries\(\s*line_(\w+)\b([^)]*)\)", re.S)
for folder in allowed:
    cmake = os.path.join(folder, "CMakeLists.txt")
    if not os.path.isfile(cmake):
        errors.append(f"{folder}/: no CMakeLists.txt declaring line_{folder}")
        continue
    text = open(cmake, encoding="utf-8").read()
    if not re.search(rf"add_library\(\s*line_{folder}\b", text):
        errors.append(f"{cmake}: does not declare the library line_{folder}")
    for target, args in link_call.findall(text):
        for dep in re.findall(r"\bline_(\w+)", args):
            if dep not in allowed.get(target, []):
                errors.append(f"{cmake}: line_{target} links line_{dep}, not declared in {layers_file}")

for e in errors:
    print("check-layers:", e, file=sys.stderr)
if errors:
    print(f"check-layers: FAILED, {len(errors)} violation(s)", file=sys.stderr)
    sys.exit(1)
print(f"check-layers: {checked} files in {len(allowed)} folders and their libraries follow {layers_file}; declared graph acyclic")
PY
