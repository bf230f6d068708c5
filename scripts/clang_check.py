#!/usr/bin/env python3
"""Compiles every source of the libraries and of the fuzz targets with clang, syntax only, with the flags of a
GCC build's compile_commands.json.

The fuzz build (docs/testing.md, "Fuzz one reader") is made with clang; the test build with GCC. A change that only GCC
accepts would break the fuzz build without any test noticing; this check makes the test command notice it, at
the cost of a parse of each file (no code is generated).

    python3 scripts/clang_check.py build/test/compile_commands.json [jobs]

Ends with 0 when every file compiles, 1 with clang's errors of each file that does not, 2 when clang or the
commands file is missing.
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# what the fuzz build compiles: everything but the test executables' own sources (tests/fuzz/ is kept)
SKIP_PREFIXES = ("tests/",)
KEEP_PREFIXES = ("tests/fuzz/",)
# GCC-only options of our build files that clang would warn about
DROP = {"-fno-tree-ter"}


def clang_command(entry, root):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = ["clang++" if args[0].endswith("++") else "clang"]
    skip_next = False
    for a in args[1:]:
        if skip_next:
            skip_next = False
            continue
        if a == "-o":
            skip_next = True
            continue
        if a in DROP or a.startswith("-fsanitize"):
            continue
        out.append(a)
    out += ["-fsyntax-only", "-Wno-unknown-warning-option", "-Wno-ignored-optimization-argument"]
    return out


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip())
        return 2
    if not shutil.which("clang++"):
        print("clang_check: clang++ is not installed (Debian package clang)")
        return 2
    path = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1
    try:
        with open(path) as f:
            entries = json.load(f)
    except OSError as e:
        print(f"clang_check: {path}: {e.strerror}")
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    todo = []
    for e in entries:
        rel = os.path.relpath(e["file"], root)
        if rel.startswith(SKIP_PREFIXES) and not rel.startswith(KEEP_PREFIXES):
            continue
        if rel.startswith("build/") or not rel.endswith((".cpp", ".cc", ".c")):
            continue
        todo.append((rel, e))

    def run(item):
        rel, e = item
        r = subprocess.run(clang_command(e, root), cwd=e["directory"], capture_output=True, text=True)
        return rel, r.returncode, r.stderr

    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for rel, rc, err in pool.map(run, todo):
            if rc != 0:
                failed.append(rel)
                print(f"clang_check: {rel} does not compile with clang:\n{err}")
    print(f"clang_check: {len(todo) - len(failed)} of {len(todo)} files compile with clang")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
