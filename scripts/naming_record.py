#!/usr/bin/env python3
"""What the naming check has already passed, so `make test` parses only the
C++ that changed since (the whole tree is checked by `make lint`).

The record (scripts/naming-checked.txt) holds the SHA-256 of every C++ source
and header as it was when the whole tree last passed, and of the check's own
settings. A source is checked again when it, or any header of ours it
includes (directly or through other headers), differs from its record; when
the settings or the clang-tidy version differ, or there is no record, every
source is.

  naming_record.py sources RECORD FILE...  the sources among FILE to check, or
                                           every one of them
  naming_record.py write RECORD            records the tree as it stands
"""
import hashlib
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SETTINGS = ".clang-tidy"


def tree_files():
    listed = subprocess.run(
        ["git", "ls-files", "-co", "--exclude-standard", "--", "engine", "src"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout.split()
    return sorted(p for p in set(listed) if p.endswith((".cpp", ".hpp", ".h")) and os.path.isfile(p))


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


VERSION = re.compile(r"\bversion\s+(\d+(?:\.\d+)*)")
TOOL = "clang-tidy version"


def tool_version():
    printed = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True).stdout
    found = VERSION.search(printed)
    # An answer without a version number keys on all of it, so that it never
    # matches a record made by a tool that had one.
    number = found.group(1) if found else printed
    return hashlib.sha256(number.encode()).hexdigest()


def current(files):
    state = {p: digest(p) for p in files}
    state[SETTINGS] = digest(SETTINGS)
    state[TOOL] = tool_version()
    return state


def read_record(path):
    record = {}
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                value, name = line.rstrip("\n").split(" ", 1)
                record[name] = value
    return record


def includers(files):
    """Header basename -> the files that include a header of that name."""
    by_name = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            for included in INCLUDE.findall(f.read()):
                by_name.setdefault(os.path.basename(included), set()).add(path)
    return by_name


def sources_to_check(record_path, sources):
    files = tree_files()
    state = current(files)
    record = read_record(record_path)
    if any(record.get(key) != state[key] for key in (SETTINGS, TOOL)):
        return sources
    changed = [p for p in files if record.get(p) != state[p]]
    # A changed header makes every file that reaches it through includes
    # changed too; a header name may stand for several headers, all count.
    users = includers(files)
    stale = set(changed)
    pending = list(changed)
    while pending:
        for user in users.get(os.path.basename(pending.pop()), ()):
            if user not in stale:
                stale.add(user)
                pending.append(user)
    return [s for s in sources if s in stale]


def write_record(record_path):
    state = current(tree_files())
    with open(record_path, "w", encoding="utf-8") as f:
        f.write("# Written by scripts/check-naming.sh when the whole tree passed; see scripts/naming_record.py.\n")
        for name, value in state.items():
            f.write(f"{value} {name}\n")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "sources":
        print("\n".join(sources_to_check(sys.argv[2], sys.argv[3:])))
    elif len(sys.argv) == 3 and sys.argv[1] == "write":
        write_record(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
