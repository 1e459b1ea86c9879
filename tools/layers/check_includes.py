#!/usr/bin/env python3
"""Checks that every folder includes only what its library links.

    check_includes.py <layers.txt> <source root>

layers.txt, which CMake writes (vantor_check_layers in cmake/Vantor.cmake), has a line per library:
its target, the folders whose sources build it, the project's libraries it links and whether it
links JUCE, separated by " | ". A file of a folder (header or source, so that what only a header
includes counts too) may include the headers of its own library and of every library it links,
directly or through another, and a JUCE header only when its library reaches JUCE that way.
Prints every include that breaks this and exits 1 when there is one.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".inl")


def read_layers(path):
    """Returns ({target: folders}, {target: linked targets}, {target: links JUCE itself})."""
    folders, links, juce = {}, {}, {}
    with open(path, encoding="utf-8") as text:
        for line in text:
            if not line.strip():
                continue
            target, owned, linked, with_juce = (part.strip() for part in line.split("|"))
            folders[target] = owned.split(";")
            links[target] = [t for t in linked.split(";") if t]
            juce[target] = with_juce == "yes"
    return folders, links, juce


def reachable(target, links):
    """The target and every target it links, directly or through another."""
    seen, waiting = set(), [target]
    while waiting:
        current = waiting.pop()
        if current not in seen:
            seen.add(current)
            waiting.extend(links.get(current, []))
    return seen


def folder_of(path, folders):
    """The deepest of the folders that holds path (relative to the root), or None."""
    holding = [folder for folder in folders if path.startswith(folder + "/")]
    return max(holding, key=len) if holding else None


def problems_of(path, target, allowed, with_juce, folder_targets, root):
    """What the file's includes break."""
    problems = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, included = match.groups()
            where = "%s:%d includes %s" % (path, number, included)
            if kind == "<":
                if included.startswith(("juce_", "JuceHeader")) and not with_juce:
                    problems.append("%s, but %s does not link JUCE" % (where, target))
            elif os.path.isfile(os.path.join(root, included)):  # else beside the file, or generated
                folder = folder_of(included, folder_targets)
                if folder is None:
                    problems.append("%s, which no library of the project holds" % where)
                elif folder_targets[folder] not in allowed:
                    problems.append("%s, but %s does not link %s" % (where, target, folder_targets[folder]))
    return problems


def main():
    layers, root = sys.argv[1], sys.argv[2]
    folders, links, juce = read_layers(layers)
    folder_targets = {folder: target for target, owned in folders.items() for folder in owned}
    problems = []
    for folder, target in sorted(folder_targets.items()):
        allowed = reachable(target, links)
        with_juce = any(juce[t] for t in allowed)
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                # A deeper folder's file is checked with that folder.
                if name.endswith(SOURCES) and folder_of(path, folder_targets) == folder:
                    problems += problems_of(path, target, allowed, with_juce, folder_targets, root)
    for problem in problems:
        print(problem)
    print("%d includes break the layers" % len(problems) if problems else "every folder includes only what it links")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
