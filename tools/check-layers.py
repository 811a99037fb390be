#!/usr/bin/env python3
"""Holds the code to the layers of ARCHITECTURE.md.

Reads the rules from the tables between the layers: markers of ARCHITECTURE.md and every
#include "..." of src/, tests/ and bench/support/, and fails (exit 1, one line a fault) on
  - a file of src/ including a header its layer's row (or an exception) does not allow,
  - a source outside src/ reaching, through any chain of includes, a layer its folder does not link,
  - a folder of src/ that no layer claims, an exception nothing needs any more,
  - a cycle between folders, in the code or in the rules, other than inside one layer,
  - a library of CMakeLists.txt linking one of a layer its row does not name.
  tools/check-layers.py [--root DIR]   checks the tree (default: this repository)
  tools/check-layers.py --self-test    checks the checker on small trees of its own
"""

import argparse
import fnmatch
import os
import re
import shutil
import sys
import tempfile

BEGIN, END = "<!-- layers:begin -->", "<!-- layers:end -->"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


class Rules:
    def __init__(self, text):
        if BEGIN not in text or END not in text:
            raise ValueError("ARCHITECTURE.md has no %s ... %s section" % (BEGIN, END))
        tables = self._tables(text.split(BEGIN, 1)[1].split(END, 1)[0])
        if len(tables) != 3:
            raise ValueError("the rules need three tables (layers, exceptions, outside src/), found %d" % len(tables))
        self.layers = []  # names, bottom to top
        self.folders = {}  # layer -> folders under src/
        self.allowed = {}  # layer -> tokens
        for row in tables[0]:
            name, folders, may = (row + ["", "", ""])[:3]
            self.layers.append(name)
            self.folders[name] = self._list(folders)
            self.allowed[name] = self._list(may)
        self.layer_of_folder = {f: name for name, fs in self.folders.items() for f in fs}
        self.exceptions = {}  # file -> (tokens, kind)
        for row in tables[1]:
            path, may, kind = (row + ["", "", ""])[:3]
            self.exceptions[path] = (self._list(may), kind)
        self.outside = {}  # folder (or "tests/*") -> tokens
        for row in tables[2]:
            folders, links = (row + ["", ""])[:2]
            for folder in self._list(folders):
                self.outside[folder] = self._list(links)
        for name in self.layers:
            for token in self.allowed[name]:
                self._check_token(token, "the row of " + name)
        for path, (tokens, _) in self.exceptions.items():
            for token in tokens:
                self._check_token(token, "the exception of " + path)
        for folder, tokens in self.outside.items():
            if not folder.endswith("/*"):
                for token in tokens:
                    self._check_token(token, "the row of " + folder)

    @staticmethod
    def _tables(text):
        tables, current = [], None
        for line in text.splitlines():
            line = line.strip()
            if not line.startswith("|"):
                current = None
                continue
            cells = [c.strip() for c in line.strip("|").split("|")]
            if current is None:  # the header row
                current = []
                tables.append(current)
            elif not all(set(c) <= set("-: ") for c in cells):
                current.append(cells)
        return tables

    @staticmethod
    def _list(cell):
        return [t.strip() for t in cell.split(",") if t.strip()]

    def _check_token(self, token, where):
        if not self.expand(token):
            raise ValueError("%s names %r, which is no layer and no header of a layer" % (where, token))

    def expand(self, token):
        """The layers a token stands for (a header stands for its own layer)."""
        if token.endswith(SOURCES):
            layer = self.layer_of_path(token)
            return [layer] if layer else []
        return [n for n in self.layers if fnmatch.fnmatchcase(n, token)]

    def layer_of_path(self, path):
        """The layer of a path relative to src/, by its folder (engine's subfolders are layers of their own)."""
        parts = path.split("/")
        for depth in (2, 1):
            if len(parts) > depth and "/".join(parts[:depth]) in self.layer_of_folder:
                return self.layer_of_folder["/".join(parts[:depth])]
        return None

    def allows(self, layer, header, exception_tokens=()):
        """The token that lets the layer include the header (relative to src/), or None."""
        target = self.layer_of_path(header)
        if target == layer:
            return layer
        for token in list(exception_tokens) + self.allowed[layer]:
            if token.endswith(SOURCES):
                if token == header:
                    return token
            elif target in self.expand(token):
                return token
        return None

    def reach(self, tokens):
        """Every layer the tokens reach through the rows and the exceptions: what linking them brings."""
        seen, todo = set(), [l for t in tokens for l in self.expand(t)]
        while todo:
            layer = todo.pop()
            if layer in seen:
                continue
            seen.add(layer)
            more = list(self.allowed[layer])
            for path, (tokens_, _) in self.exceptions.items():
                if self.layer_of_path(path[len("src/"):]) == layer:
                    more += tokens_
            todo += [l for t in more for l in self.expand(t)]
        return seen

    def links_of(self, folder):
        """What an outside folder (tests/x, bench/support) links, or None when it is free."""
        if folder in self.outside:
            return self.reach(self.outside[folder])
        top = folder.split("/")[0]
        pattern = self.outside.get(top + "/*")
        if pattern is not None and top == "tests":
            layer = self.layer_of_folder.get(folder.split("/", 1)[1])
            return self.reach([layer]) if layer else set()
        return None


def strongly_connected(graph):
    """Tarjan's strongly connected components of {node: set(nodes)} with more than one node."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


class Tree:
    """The quoted includes of a source tree, resolved the way the build's include paths do."""

    # Where each top folder's includes are searched after the including file's own folder.
    SEARCH = {"src": ["src"], "tests": ["tests", "src"], "bench": ["bench", "src"], "tools": ["src", "bench"]}

    def __init__(self, root):
        self.root = root
        self.files = {}  # path -> [(line, text, resolved path or None)]
        for top in self.SEARCH:
            for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
                dirnames[:] = sorted(d for d in dirnames if d != "node_modules")
                for name in sorted(filenames):
                    if name.endswith(SOURCES):
                        path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                        self.files[path] = self._includes(path)

    def _includes(self, path):
        found = []
        with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    found.append((number, m.group(1), self._resolve(path, m.group(1))))
        return found

    def _resolve(self, path, text):
        for base in [os.path.dirname(path)] + self.SEARCH[path.split("/")[0]]:
            candidate = os.path.normpath(os.path.join(base, text)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(self.root, candidate)):
                return candidate
        return None  # not ours (a system or generated header)


def shared_header_faults(tree, rules, layer, path, number, text, target):
    """A single header a row names is vocabulary: what it includes in turn must be allowed to
    the layer including it too, or the header would carry in what the row keeps out."""
    faults, seen, todo = [], set(), [target]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        for _, sub_text, sub in tree.files.get(current, ()):
            if sub is None or not sub.startswith("src/"):
                continue
            token = rules.allows(layer, sub[len("src/"):])
            if token is None:
                faults.append('%s:%d: #include "%s" brings in "%s", which %s may not include'
                              % (path, number, text, sub_text, layer))
            elif token.endswith(SOURCES) and rules.layer_of_path(token) != layer:
                todo.append(sub)
    return faults


def check(root, rules):
    tree = Tree(root)
    faults = []
    used = set()  # (exception file, token)
    folder_graph = {}

    def src_layer(path):
        return rules.layer_of_path(path[len("src/"):]) if path.startswith("src/") else None

    # src/: each file against its layer's row.
    for path, includes in tree.files.items():
        if not path.startswith("src/"):
            continue
        layer = src_layer(path)
        if layer is None:
            faults.append("%s: its folder belongs to no layer of ARCHITECTURE.md" % path)
            continue
        extra = rules.exceptions.get(path, ((), ""))[0]
        for number, text, target in includes:
            if target is None:
                continue
            if not target.startswith("src/"):
                faults.append('%s:%d: #include "%s" reaches %s, outside src/: the product never includes '
                              "tests, benchmarks or tools" % (path, number, text, target))
                continue
            header = target[len("src/"):]
            token = rules.allows(layer, header, extra)
            if token is None:
                faults.append('%s:%d: #include "%s": %s may not include %s (its row: %s)'
                              % (path, number, text, layer, rules.layer_of_path(header) or "that folder",
                                 ", ".join(rules.allowed[layer]) or "nothing"))
            elif token in extra:
                used.add((path, token))
            elif token.endswith(SOURCES) and rules.layer_of_path(token) != layer:
                faults += shared_header_faults(tree, rules, layer, path, number, text, target)
            a, b = os.path.dirname(path), os.path.dirname(target)
            if a != b:
                folder_graph.setdefault(a, set()).add(b)

    for path, (tokens, kind) in rules.exceptions.items():
        if path not in tree.files:
            faults.append("ARCHITECTURE.md: the exception for %s names a file that is not there: remove it" % path)
            continue
        for token in tokens:
            if (path, token) not in used:
                faults.append("ARCHITECTURE.md: the %s exception %s -> %s is no longer needed: remove it"
                              % (kind or "", path, token))

    # Outside src/: each source and all it reaches against what its folder links.
    for path in sorted(tree.files):
        if path.startswith("src/") or not path.endswith((".cpp", ".cc")):
            continue
        parts = path.split("/")
        folder = "/".join(parts[:2]) if len(parts) > 2 else parts[0]
        links = rules.links_of(folder)
        if links is None:
            continue
        seen, todo = set(), [path]
        while todo:
            current = todo.pop()
            if current in seen:
                continue
            seen.add(current)
            for number, text, target in tree.files.get(current, ()):
                if target is None:
                    continue
                if target.startswith("src/"):
                    layer = src_layer(target)
                    if layer is not None and layer not in links:
                        via = "" if current == path else " (reached from %s)" % path
                        faults.append('%s:%d: #include "%s": %s links only %s, not %s%s'
                                      % (current, number, text, folder, ", ".join(sorted(links)) or "nothing",
                                         layer, via))
                    continue
                todo.append(target)

    # Cycles: between folders of different layers in the code, between layers in the rules.
    for comp in strongly_connected(folder_graph):
        layers = {src_layer(f + "/x") for f in comp}
        if len(layers) > 1 or None in layers:
            faults.append("cycle between folders: %s include each other (only one layer's folders may)"
                          % ", ".join(f[len("src/"):] for f in comp))
    rule_graph = {name: set() for name in rules.layers}
    for name in rules.layers:
        for token in rules.allowed[name]:
            rule_graph[name].update(l for l in rules.expand(token) if l != name)
    for path, (tokens, _) in rules.exceptions.items():
        layer = src_layer(path)
        if layer:
            for token in tokens:
                rule_graph[layer].update(l for l in rules.expand(token) if l != layer)
    for comp in strongly_connected(rule_graph):
        faults.append("ARCHITECTURE.md: the rows let %s include each other: layers must form no cycle"
                      % ", ".join(comp))
    return sorted(set(faults), key=faults.index)


LIBRARY = re.compile(r"^\s*quokka_library\((\w+)([^)]*)\)", re.M)
SET = re.compile(r"^\s*set\((\w+)\s+([^)]*)\)", re.M)


def check_links(root, rules):
    """Faults of CMakeLists.txt: a library of a layer linking a library its row does not allow."""
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    variables = {m.group(1): m.group(2).split() for m in SET.finditer(text)}

    def words(s):
        out = []
        for w in s.split():
            m = re.fullmatch(r"\$\{(\w+)\}", w)
            out += variables.get(m.group(1), []) if m else [w]
        return out

    libraries = {}  # target -> (line, layers, deps)
    for m in LIBRARY.finditer(text):
        name, rest = m.group(1), words(m.group(2))
        dirs, deps, key = [], [], None
        for w in rest:
            if w in ("DIRS", "DEPS"):
                key = w
            elif key == "DIRS":
                dirs.append(w)
            elif key == "DEPS":
                deps.append(w)
        layers = {rules.layer_of_path(d + "/x.h") for d in (dirs or [name])} - {None}
        libraries["quokka_" + name] = (text.count("\n", 0, m.start()) + 1, layers, deps)
    # The one umbrella target: every engine layer.
    engine = {l for l in rules.layers if l.startswith("engine/")}
    faults = []
    for target, (line, layers, deps) in libraries.items():
        for layer in layers:
            for dep in deps:
                if dep == "quokka_engine":
                    used = engine
                elif dep in libraries:
                    used = libraries[dep][1]
                else:
                    continue  # not ours
                for u in sorted(used - {layer}):
                    if not any(u in rules.expand(t) for t in rules.allowed[layer] if not t.endswith(SOURCES)):
                        faults.append("CMakeLists.txt:%d: %s links %s: %s may not use %s" % (line, target, dep, layer, u))
    return faults


def run(root):
    with open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8") as f:
        rules = Rules(f.read())
    return check(root, rules) + check_links(root, rules)


SELF_TEST_RULES = """
<!-- layers:begin -->
| Layer | Folders | May include |
|---|---|---|
| base | base | |
| mid | mid | base |
| game | g1, g2 | mid, base |
| face | face | mid, g1/Word.h |
| tool | tool | base |

| File | May also include | Kind | Why |
|---|---|---|---|
| src/face/Stream.cpp | g2/Reel.h | temporary | moving |

| Folder | Links |
|---|---|
| tests/* | the layer of src/* |
<!-- layers:end -->
"""

SELF_TEST_TREE = {
    "src/base/Math.h": "",
    "src/mid/Store.h": '#include "base/Math.h"\n',
    "src/mid/Store.cpp": '#include "mid/Store.h"\n#include "Store.h"\n',
    "src/g1/Word.h": "",
    "src/g1/Menu.h": "",
    "src/g2/Reel.h": '#include "g1/Menu.h"\n#include "mid/Store.h"\n',
    "src/face/Stream.cpp": '#include "g1/Word.h"\n#include "g2/Reel.h"\n#include <vector>\n',
    "tests/support/Fixture.h": '#include "g1/Menu.h"\n',
    "tests/mid/StoreTest.cpp": '#include "mid/Store.h"\n',
    "tests/g1/MenuTest.cpp": '#include "support/Fixture.h"\n',
}

# name -> (changes to the good tree (None removes a file), rules text or None, expected fault fragments)
SELF_TEST_CASES = {
    "a good tree passes": ({}, None, []),
    "a forbidden include": ({"src/tool/Bad.cpp": '#include "mid/Store.h"\n'}, None,
                            ['src/tool/Bad.cpp:1: #include "mid/Store.h": tool may not include mid']),
    "a header the row does not name": ({"src/face/Tap.cpp": '#include "g1/Menu.h"\n'}, None,
                                       ["src/face/Tap.cpp:1:"]),
    "a test reaching past its library through a fixture":
        ({"tests/mid/Bad.cpp": '#include "support/Fixture.h"\n'}, None,
         ['tests/support/Fixture.h:1: #include "g1/Menu.h": tests/mid links only base, mid, not game '
          "(reached from tests/mid/Bad.cpp)"]),
    "a new cycle in the code": ({"src/base/Math.h": '#include "mid/Store.h"\n'}, None,
                                ["src/base/Math.h:1: #include \"mid/Store.h\": base may not include mid",
                                 "cycle between folders: base, mid"]),
    "a new cycle in the rules": ({}, SELF_TEST_RULES.replace("| base | base | |", "| base | base | face |"),
                                 ["the rows let base, face, game, mid include each other"]),
    "a folder of no layer": ({"src/extra/New.h": ""}, None, ["src/extra/New.h: its folder belongs to no layer"]),
    "an exception nothing needs": ({"src/face/Stream.cpp": '#include "g1/Word.h"\n'}, None,
                                   ["exception src/face/Stream.cpp -> g2/Reel.h is no longer needed"]),
    "a shared header bringing in more": ({"src/g1/Word.h": '#include "g1/Menu.h"\n'}, None,
                                         ['src/face/Stream.cpp:1: #include "g1/Word.h" brings in "g1/Menu.h", '
                                          "which face may not include"]),
    "a library linking past its row": ({"CMakeLists.txt": "set(GAME g1 g2)\nquokka_library(mid DEPS quokka_base)\n"
                                        "quokka_library(game DIRS ${GAME} DEPS quokka_mid)\n"
                                        "quokka_library(tool DEPS quokka_game)\n"}, None,
                                       ["CMakeLists.txt:4: quokka_tool links quokka_game: tool may not use game"]),
}


def self_test():
    failed = 0
    for name, (changes, rules_text, expected) in SELF_TEST_CASES.items():
        root = tempfile.mkdtemp(prefix="check-layers-")
        try:
            files = dict(SELF_TEST_TREE)
            files.update(changes)
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            rules = Rules(rules_text or SELF_TEST_RULES)
            faults = check(root, rules) + check_links(root, rules)
        finally:
            shutil.rmtree(root)
        ok = all(any(e in f for f in faults) for e in expected) and (expected or not faults)
        ok = ok and len(faults) == len(expected)
        print("%s: %s" % ("ok  " if ok else "FAIL", name))
        if not ok:
            failed += 1
            print("  expected: %s\n  got:      %s" % (expected, faults))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--self-test", action="store_true", help="check the checker")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    try:
        faults = run(os.path.abspath(args.root))
    except (OSError, ValueError) as e:
        print("check-layers: %s" % e, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        print("check-layers: %d fault(s); the rules are in ARCHITECTURE.md" % len(faults), file=sys.stderr)
        return 1
    print("check-layers: every include keeps to ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
