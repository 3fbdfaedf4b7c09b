"""Checks localconfig.vdf edits with an independent VDF parser (Debian's python3-vdf).

Usage: localconfig_agreement.py CASE_DIR

CASE_DIR/cases.json lists edits that the writer made: {"before": file, "after": file,
"appid": id, "value": line as stored}. Whenever the parser reads the file before the edit, it
must read the file after it, and every key must have the same value as before, except the
launch-options keys inside the edited app's block, which must hold the written line. A new key
may only be that app's "LaunchOptions", directly in its block, or the app's new block.

Steam keeps the games in the block "apps" directly inside UserLocalConfigStore > Software >
Valve > Steam, and compares keys without regard to letter case: where the file has that path
(the parser's dicts are case-sensitive, so it is walked here in any case), the edited app's block
is the first one keyed by its id in that block, and "LaunchOptions" counts in any letter case.
A file without the path is edited in some block keyed exactly "apps", under "LaunchOptions"
exactly.
"""

import json
import os
import sys

import vdf


UNREADABLE = object()
STEAM_PATH = ["userlocalconfigstore", "software", "valve", "steam", "apps"]


def load(path):
    with open(path, encoding="utf-8", newline="") as f:
        return vdf.loads(f.read(), mapper=vdf.VDFDict, merge_duplicate_keys=False)


def folded(key):
    """The key with ASCII capitals in lower case, as Steam compares keys."""
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in key)


def flatten(node, path=(), out=None):
    """Every leaf as (key, occurrence) path -> value; blocks give their children."""
    if out is None:
        out = {}
    seen = {}
    for key, value in node.items():
        n = seen.get(key, 0)
        seen[key] = n + 1
        here = path + ((key, n),)
        if isinstance(value, vdf.VDFDict):
            out[here + (("{}", 0),)] = "{}"
            flatten(value, here, out)
        else:
            out[here] = value
    return out


def steam_path(node, level=0, path=()):
    """The (key, occurrence) path of the first block on Steam's path, or None."""
    seen = {}
    for key, value in node.items():
        n = seen.get(key, 0)
        seen[key] = n + 1
        if not isinstance(value, vdf.VDFDict) or folded(key) != STEAM_PATH[level]:
            continue
        here = path + ((key, n),)
        if level == len(STEAM_PATH) - 1:
            return here
        found = steam_path(value, level + 1, here)
        if found:
            return found
    return None


def check(case, directory):
    try:
        tree = load(os.path.join(directory, case["before"]))
    except SyntaxError:
        return UNREADABLE  # nothing to compare
    before = flatten(tree)
    try:
        after = flatten(load(os.path.join(directory, case["after"])))
    except SyntaxError as e:
        return "the edited file no longer parses: %s" % e
    appid = case["appid"]
    expected = vdf.loads('"k" "%s"' % case["value"])["k"]
    apps = steam_path(tree)

    def in_app(path):
        """Inside a block keyed by the app id in the games' block; the first block keyed by the
        id is the app's, even one nested in another app's block."""
        keys = [k for k, _ in path]
        if apps is not None:
            return path[:len(apps)] == apps and appid in keys[len(apps):-1]
        return "apps" in keys and appid in keys[keys.index("apps") + 1:-1]

    def is_key(key):
        return folded(key) == "launchoptions" if apps is not None else key == "LaunchOptions"

    def is_new_block(path):
        keys = [k for k, _ in path]
        if apps is not None:
            return path[:len(apps)] == apps and keys[len(apps):] == [appid, "{}"]
        return keys[-3:-1] == ["apps", appid]

    for path in sorted(set(before) | set(after), key=repr):
        old, new = before.get(path), after.get(path)
        if old == new:
            continue
        keys = [k for k, _ in path]
        is_entry = is_key(keys[-1]) and in_app(path)
        if new is None:
            return "key %r disappeared" % (path,)
        if old is None:
            if keys[-1] == "{}" and is_new_block(path):
                continue  # the app's new block
            if not (is_entry and keys[-2] == appid and keys[-1] == "LaunchOptions"):
                return "unexpected new key %r" % (path,)
        elif not is_entry:
            return "key %r changed from %r to %r" % (path, old, new)
        if new != expected:
            return "key %r holds %r, not %r" % (path, new, expected)
    return None


def main():
    directory = sys.argv[1]
    with open(os.path.join(directory, "cases.json"), encoding="utf-8") as f:
        cases = json.load(f)
    failures = unreadable = 0
    for case in cases:
        problem = check(case, directory)
        if problem is UNREADABLE:
            unreadable += 1
        elif problem:
            failures += 1
            print("%s (app %s): %s" % (case["before"], case["appid"], problem))
    print("%d edits, %d of them on files the parser cannot read; %d disagreements"
          % (len(cases), unreadable, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
