#!/usr/bin/python3
"""The page's WebAssembly sleeps through Asyncify, which instruments only the functions the
build names (may_sleep.txt, written by the web build); one that can be on the stack when
page_sleep is called but is not instrumented breaks that sleep at run time, perhaps only on
a path the browser tests never take (a run-time error raised from a new place, a wait the
optimiser no longer inlines). This reads the built module's call graph and fails, naming
them, when a function on a way from main to page_sleep matches none of the names.

The edges: direct calls; calls through the invoke_ wrappers of calls that may throw, to the
function whose table index they pass (or, where that is not a constant, as an indirect
call); and indirect calls, which reach the hosts' Idle only from the PC, the run-time, the
script and the start host (the one virtual call on the way to the page's sleep), since
every other indirect call of that type is a library's or an image kind's.

usage: asyncify_check.py WEB_BUILD   (needs binaryen's wasm-dis)"""
import collections
import os
import re
import subprocess
import sys

build = sys.argv[1]
wasm = os.path.join(build, "site-js", "korvanel.wasm")
symbols_file = os.path.join(build, "site-js", "korvanel.js.symbols")
with open(os.path.join(build, "may_sleep.txt")) as f:
    patterns = [line.strip() for line in f if line.strip()]


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


names = {}
with open(symbols_file) as f:
    for line in f:
        index, _, name = line.rstrip("\n").partition(":")
        names[int(index)] = unescape(name)

text = subprocess.run(["wasm-dis", wasm], capture_output=True, text=True, check=True).stdout
imports = len(re.findall(r"^ \(import \"[^\"]*\" \"[^\"]*\" \(func ", text, re.M))


def index_of(ref):
    return int(ref[len("fimport$"):]) if ref.startswith("fimport$") else int(ref) + imports


LETTERS = {"v": (), "i": ("i32",), "j": ("i64",), "f": ("f32",), "d": ("f64",)}


def signature(header):
    params = tuple(t for group in re.findall(r"\(param (?:\$\S+ )?([^)]*)\)", header)
                   for t in group.split())
    results = re.findall(r"\(result ([^)]*)\)", header)
    return params, tuple(results[0].split()) if results else ()


def type_signature(name):
    params, results = name.split("_=>_")
    return (() if params == "none" else tuple(params.split("_")),
            () if results == "none" else tuple(results.split("_")))


def invoke_signature(name):
    letters = name[len("invoke_"):]
    return tuple(LETTERS[c][0] for c in letters[1:]), LETTERS[letters[0]]


signatures = {}
edges = collections.defaultdict(set)  # caller -> {("call", f) | ("table", i) | ("indirect", sig)}
table = {}
current = None
invoke = None  # the invoke_ wrapper whose first operand, the table index, comes next
for line in text.split("\n"):
    m = re.match(r" \(func \$(\S+)(.*)", line)
    if m:
        current, invoke = index_of(m.group(1)), None
        signatures[current] = signature(m.group(2))
        continue
    m = re.match(r" \(elem \(i32\.const (\d+)\)(.*)", line)
    if m:
        for i, ref in enumerate(re.findall(r"\$([\w$]+)", m.group(2))):
            table[int(m.group(1)) + i] = index_of(ref)
        continue
    if current is None:
        continue
    if invoke is not None:
        m = re.match(r"\s*\(i32\.const (\d+)\)", line)
        edges[current].add(("table", int(m.group(1))) if m else ("indirect", invoke_signature(invoke)))
        invoke = None
    m = re.search(r"\(call \$([\w$]+)", line)
    if m:
        callee = index_of(m.group(1))
        if names.get(callee, "").startswith("invoke_"):
            invoke = names[callee]
        else:
            edges[current].add(("call", callee))
    m = re.search(r"\(call_indirect \(type \$(\S+)\)", line)
    if m:
        edges[current].add(("indirect", type_signature(m.group(1))))

idlers = {f for f in table.values() if re.search(r"::Idle\(korvanel::pc::HostLink&", names.get(f, ""))}


def may_call_idle(f):
    name = names.get(f, "")
    return (name.startswith(("korvanel::pc::", "korvanel::runtime::", "korvanel::script::",
                             "korvanel::front::StartHost::", "main"))
            and not name.startswith(("korvanel::pc::Ega", "korvanel::pc::File")))


def targets(caller, edge):
    kind, what = edge
    if kind == "call":
        return {what}
    if kind == "table":
        return {table[what]} if what in table else set()
    return {f for f in idlers if signatures.get(f) == what} if may_call_idle(caller) else set()


sleep = [i for i, name in names.items() if name == "page_sleep"]
if not sleep:
    sys.exit("FAIL: the module imports no page_sleep")
reach = set(sleep)
grown = True
while grown:
    grown = False
    for caller, out in edges.items():
        if caller not in reach and any(targets(caller, e) & reach for e in out):
            reach.add(caller)
            grown = True


# Only main sleeps: the page's other calls (the converter's among them, whose PCs have hosts
# that never sleep) return at once. What counts lies on a way from main to page_sleep.
entry = [i for i, name in names.items() if name == "main"]
on_way = set(entry)
grown = True
while grown:
    grown = False
    for caller in list(on_way):
        for e in edges[caller]:
            new = (targets(caller, e) & reach) - on_way
            if new:
                on_way |= new
                grown = True
reach &= on_way


def matches(name):
    # Functions the optimiser merged after instrumenting keep the first one's name.
    name = name.removeprefix("byn$mgfn-shared$")
    return any(re.fullmatch(".*".join(map(re.escape, p.split("*"))), name) for p in patterns)


missing = sorted(names[f] for f in reach - set(sleep) if not matches(names.get(f, "?")))
if missing:
    print("FAIL: these can be on the stack when the page sleeps, but Asyncify leaves them as "
          "they are (add them to may_sleep in src/front/web/CMakeLists.txt):")
    for name in missing:
        print("  " + name)
    sys.exit(1)
print(f"ok: the {len(reach) - 1} functions that can be on the stack when the page sleeps are all "
      "instrumented")
