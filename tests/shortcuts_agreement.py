"""Checks edits of Steam's binary shortcuts.vdf with an independent parser (Debian's python3-vdf).

Usage: shortcuts_agreement.py CASE_DIR

CASE_DIR/cases.json lists edits that the tool made: {"before": file, "after": file, "key": the
shortcut's key in "shortcuts", "value": the launch options written, or null when the key was
taken out}. Both files must load; every value must be the same before and after, except the
shortcut's launch options (its key "LaunchOptions" in any letter case), which must be the written
value, or absent when null was written. A key that was absent comes back as "LaunchOptions".
"""

import json
import os
import sys

import vdf


def load(path):
    with open(path, "rb") as f:
        return vdf.binary_loads(f.read())


def flatten(node, path=(), out=None):
    """Every value as path -> (type name, value); a map gives "{}" and its children."""
    if out is None:
        out = {}
    for key, value in node.items():
        here = path + (key,)
        if isinstance(value, dict):
            out[here] = ("map", None)
            flatten(value, here, out)
        else:
            out[here] = (type(value).__name__, repr(value))
    return out


def check(case, directory):
    before = flatten(load(os.path.join(directory, case["before"])))
    after = flatten(load(os.path.join(directory, case["after"])))
    changed = sorted(set(before) ^ set(after) | {p for p in before if p in after and before[p] != after[p]})
    problems = []
    for path in changed:
        if len(path) != 3 or path[1] != case["key"] or path[0].lower() != "shortcuts" \
                or path[2].lower() != "launchoptions":
            problems.append("changed outside the edited value: %r: %r -> %r"
                            % (path, before.get(path), after.get(path)))
    if len(changed) > 1:
        problems.append("%d values changed: %r" % (len(changed), changed))
    written = [p for p in after
               if len(p) == 3 and p[1] == case["key"] and p[2].lower() == "launchoptions"]
    if case["value"] is None:
        if written:
            problems.append("launch options still there: %r" % written)
    elif len(written) != 1 or after[written[0]] != ("str", repr(case["value"])):
        problems.append("launch options read back as %r" % [after[p] for p in written])
    return problems


def main():
    directory = sys.argv[1]
    with open(os.path.join(directory, "cases.json"), encoding="utf-8") as f:
        cases = json.load(f)
    failed = 0
    for case in cases:
        try:
            problems = check(case, directory)
        except Exception as error:  # a file the parser cannot load is a failure too
            problems = ["cannot load: %r" % error]
        if problems:
            failed += 1
            print("%s: %s" % (case["after"], "; ".join(problems)))
    print("python3-vdf: %d edits checked, %d failed" % (len(cases), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
