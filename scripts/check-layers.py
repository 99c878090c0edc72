#!/usr/bin/env python3
"""Checks the layer rule of docs/ARCHITECTURE.md against the sources.

Every file under src/ belongs to the row of the layer table whose folder is the
longest prefix of its path. A file may include the files of its own row and
what the "may include" cell of that row names: a folder (`device/`, every file
below it), a single header (`device/pacer.h`), "Qt" (headers of the Qt
libraries) or "everything". Besides, the includes between the project's files
form no cycle, and in the folders of ACYCLIC_UNITS not even when a header and
its source file count as one unit (the device layer builds the transport,
discovery, the commands and the list model on each other in one direction).

Usage: check-layers.py [--root DIR]   (DIR defaults to the repository)
Exit status 0 when the tree keeps the rule, 1 with one line per fault when not.
"""

import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".cpp"}
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ANGLE_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.MULTILINE)
QT_HEADER = re.compile(r"^Qt[A-Za-z]*/|^Q[A-Z][A-Za-z]*$")
ACYCLIC_UNITS = ("device/",)


class Row:
    def __init__(self, folder, allowed):
        self.folder = folder  # "device/", "platform/hid/"
        self.allowed = allowed  # backticked paths of the "may include" cell
        self.qt = False
        self.everything = False

    def permits(self, target):
        if self.everything:
            return True
        for path in self.allowed:
            if path.endswith("/") and target.startswith(path):
                return True
            if target == path:
                return True
        return False


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def read_table(architecture):
    """The rows of the first table under "## Layers" with a "may include" column."""
    text = architecture.read_text(encoding="utf-8")
    section = text.split("\n## Layers", 1)
    if len(section) < 2:
        raise ValueError(f"{architecture}: no '## Layers' section")
    lines = section[1].splitlines()
    rows = []
    column = None
    for line in lines:
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            if rows:
                break
            continue
        row = cells(line)
        if column is None:
            if "may include" in row:
                column = row.index("may include")
            continue
        if set("".join(row)) <= set("-: "):
            continue
        folders = re.findall(r"`([^`]+/)`", row[0])
        if len(folders) != 1:
            raise ValueError(f"{architecture}: row without one `folder/`: {line}")
        allowed_cell = row[column]
        entry = Row(folders[0], re.findall(r"`([^`]+)`", allowed_cell))
        words = re.sub(r"`[^`]*`", "", allowed_cell)
        entry.qt = re.search(r"\bQt\b", words) is not None
        entry.everything = re.search(r"\beverything\b", words) is not None
        rows.append(entry)
    if column is None or not rows:
        raise ValueError(f"{architecture}: no layer table with a 'may include' column")
    return rows


def row_of(rows, path):
    best = None
    for row in rows:
        if path.startswith(row.folder) and (best is None or len(row.folder) > len(best.folder)):
            best = row
    return best


def unit(path):
    """A header and its source are one unit in ACYCLIC_UNITS; elsewhere each file is its own."""
    if path.startswith(ACYCLIC_UNITS):
        return str(pathlib.PurePosixPath(path).with_suffix(""))
    return path


def find_cycles(graph):
    """Strongly connected components with more than one unit (Tarjan)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    components = []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return components


def check(root):
    src = root / "src"
    rows = read_table(root / "docs" / "ARCHITECTURE.md")
    faults = []
    graph = {}
    for file in sorted(src.rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
            continue
        path = file.relative_to(src).as_posix()
        row = row_of(rows, path)
        if row is None:
            faults.append(f"src/{path}: no row of the layer table covers this folder")
            continue
        text = file.read_text(encoding="utf-8", errors="replace")
        for included in QUOTED_INCLUDE.findall(text):
            if (src / included).is_file():
                target = included
            elif (file.parent / included).is_file():
                target = (file.parent / included).resolve().relative_to(src.resolve()).as_posix()
            else:
                continue  # generated at build time
            if unit(target) != unit(path):
                graph.setdefault(unit(path), set()).add(unit(target))
            if row_of(rows, target) is row or row.permits(target):
                continue
            faults.append(f"src/{path}: includes \"{included}\", which the row "
                          f"`{row.folder}` of the layer table does not allow")
        if not row.qt and not row.everything:
            for included in ANGLE_INCLUDE.findall(text):
                if QT_HEADER.search(included):
                    faults.append(f"src/{path}: includes <{included}>, but the row "
                                  f"`{row.folder}` of the layer table does not allow Qt")
    for component in find_cycles(graph):
        faults.append("include cycle between " + ", ".join(f"src/{u}" for u in component))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    args = parser.parse_args()
    try:
        faults = check(args.root)
    except ValueError as error:
        print(error, file=sys.stderr)
        return 1
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
