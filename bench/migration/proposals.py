#!/usr/bin/python3
"""The benchmark of vekrec migrate's proposals.

Generates an application tree of about 2,000 paths, a new release of it
(folders renamed, leaves renamed to close and to unrelated names, leaves
moved, widgets removed and added), a suite of 200 recordings on the old
tree, and re-recordings on the new tree of the few scenarios that touch the
renamed and moved widgets. Then, with --known-paths alone and with --learn:

    vekrec migrate --known-paths known.txt [--learn old new] suite > edits
    vekrec apply -f edits --in-place suite

and compares every interaction of the result with what the generator knows
each old path became: fixed (its new path), fixed wrongly (any other change,
or a change of a path that was not stale or whose widget was removed), or
left stale. Prints one Markdown table row a run and kind of change.

    bench/migration/proposals.py VEKREC [--seed N]... [--keep DIR]

Only the standard library; the records are written by vekrec build --json.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

TOPS = ["MainWindow", "CustomerDialog", "OrderDialog", "InvoiceDialog", "SettingsDialog",
        "ReportWindow", "SearchDialog", "ProductDialog", "PrintDialog", "UserDialog",
        "ImportWizard", "ExportWizard", "StockWindow", "PaymentDialog"]
PANELS = ["General", "Address", "Contact", "Details", "Payment", "Shipping", "Notes", "History",
          "Filters", "Results", "Options", "Summary", "Toolbar", "Menu", "Items", "Totals",
          "Preview", "Advanced", "Security", "Display", "Layout", "Billing", "Profile", "Extras"]
NEW_PANELS = ["Overview", "Misc", "Sidebar", "Footer", "Header", "Actions", "Tools", "Status"]
HEADS = ["First", "Last", "Street", "City", "Post", "Country", "Phone", "Email", "Order",
         "Invoice", "Due", "Start", "End", "Unit", "Total", "Tax", "Discount", "Customer",
         "Product", "Account", "Bank", "Search", "Sort", "Page", "Font", "Color", "Margin",
         "Quantity", "Credit", "Delivery", "Vendor", "Stock"]
MIDS = ["", "Main", "Home", "Work", "Billing", "Shipping", "Primary", "Second", "Legal", "Local",
        "Net", "Gross", "Daily", "Yearly", "Default", "Custom"]
# New features: the names of added widgets are new to the application.
NEW_HEADS = ["Loyalty", "Voucher", "Coupon", "Gift", "Reward", "Promo", "Bonus", "Referral"]
TAILS = ["Name", "Code", "Date", "Field", "Box", "List", "Number", "Amount", "Label", "Check",
         "Combo", "Value", "Text", "Count", "Rate", "Mode"]
BUTTONS = ["OK", "Cancel", "Help", "Apply", "Close"]
WORDS = ["alpha", "bravo", "delta", "echo", "golf", "hotel", "india", "kilo", "lima", "mike",
         "oscar", "papa", "romeo", "sierra", "tango", "victor", "whiskey", "zulu"]


def close_names(a, b):
    """The rule migrate takes for close, to sort the generated renames."""
    la, lb = a.lower(), b.lower()
    if a == b:
        return False
    if la == lb:
        return True
    for x, y in ((la, lb), (lb, la)):
        if y in (x + "s", x + "es") or (len(x) > 1 and x.endswith("y") and y == x[:-1] + "ies"):
            return True
    s, l = (la, lb) if len(la) < len(lb) else (lb, la)
    return len(s) >= 2 and (l.startswith(s) or l.endswith(s))


class Tree:
    """Nodes by path; every node is a widget the application can record."""

    def __init__(self):
        self.children = {"": []}

    def add(self, parent, name):
        path = name if parent == "" else parent + "/" + name
        self.children[parent].append(name)
        self.children[path] = []
        return path

    def paths(self):
        return [p for p in self.children if p]


def leaf_names(rng, count, taken, heads=HEADS):
    names = []
    while len(names) < count:
        n = rng.choice(heads) + rng.choice(MIDS) + rng.choice(TAILS)
        if n not in taken and n not in names:
            names.append(n)
    return names


def make_tree(rng):
    t = Tree()
    for top in TOPS:
        w = t.add("", top)
        for b in BUTTONS[: rng.randint(2, 5)]:
            t.add(w, b)
        for panel in rng.sample(PANELS, rng.randint(6, 9)):
            p = t.add(w, panel)
            for n in leaf_names(rng, rng.randint(6, 14), []):
                t.add(p, n)
            if rng.random() < 0.35:
                for sub in rng.sample([x for x in PANELS if x != panel], rng.randint(2, 3)):
                    s = t.add(p, sub)
                    for n in leaf_names(rng, rng.randint(4, 9), t.children[p]):
                        t.add(s, n)
    return t


def is_leaf(t, p):
    return not t.children[p]


def below(t, p):
    out, todo = [], [p]
    while todo:
        x = todo.pop()
        out.append(x)
        todo.extend(x + "/" + c for c in t.children[x])
    return out


def parent_of(p):
    return p.rsplit("/", 1)[0] if "/" in p else ""


def name_of(p):
    return p.rsplit("/", 1)[-1]


def close_variant(rng, name):
    forms = [name + "Button" if name in BUTTONS else name + "Field", "Customer" + name,
             name + "s", name.lower() if name.lower() != name else name.upper()]
    return rng.choice(forms)


def change_tree(rng, old, reuse_names):
    """The new release: what each old path became (None: removed), the kind
    of each change, and the new tree's paths."""
    fate = {p: p for p in old.paths()}
    kind = {p: "unchanged" for p in old.paths()}
    touched = set()
    panels = [p for p in old.paths() if p.count("/") >= 1 and not is_leaf(old, p)]
    leaves = [p for p in old.paths() if is_leaf(old, p)]

    def free(ps):
        return all(x not in touched for x in ps)

    def siblings_new(parent):
        return {name_of(fate[parent + "/" + c]) for c in old.children[parent]
                if fate.get(parent + "/" + c)} if parent else set(TOPS)

    # Folders renamed, half to a close name and half to another word.
    for k, p in enumerate(rng.sample(panels, 14)):
        sub = below(old, p)
        if not free(sub + [parent_of(p)]):
            continue
        taken = set(old.children[parent_of(p)])
        if k % 2 == 0:
            new_name = name_of(p) + "Panel"
        else:
            options = [w for w in PANELS + NEW_PANELS if w not in taken and not close_names(w, name_of(p))]
            new_name = rng.choice(options)
        if new_name in taken:
            continue
        new = parent_of(p) + "/" + new_name
        for x in sub:
            fate[x] = new + x[len(p):]
            kind[x] = "folder renamed"
            touched.add(x)
    # Folders removed.
    for p in rng.sample(panels, 4):
        sub = below(old, p)
        if not free(sub):
            continue
        for x in sub:
            fate[x] = None
            kind[x] = "removed"
            touched.add(x)
    rng.shuffle(leaves)
    pool = iter(leaves)

    def next_leaf():
        for p in pool:
            if p not in touched and parent_of(p) not in touched:
                return p
        raise RuntimeError("the tree ran out of leaves")

    def take(p, new, what):
        fate[p] = new
        kind[p] = what
        touched.add(p)

    # Leaves renamed to a close name, and to an unrelated one.
    for _ in range(40):
        p = next_leaf()
        taken = set(old.children[parent_of(p)])
        new_name = close_variant(rng, name_of(p))
        if new_name in taken:
            continue
        take(p, parent_of(p) + "/" + new_name, "leaf renamed, close")
    for _ in range(25):
        p = next_leaf()
        taken = set(old.children[parent_of(p)])
        new_name = rng.choice(WORDS).capitalize() + rng.choice(TAILS)
        if new_name in taken or close_names(new_name, name_of(p)):
            continue
        take(p, parent_of(p) + "/" + new_name, "leaf renamed, unrelated")
    # Leaves moved to another folder that does not hold their name.
    for _ in range(25):
        p = next_leaf()
        targets = [q for q in panels if q not in touched and q != parent_of(p)
                   and name_of(p) not in old.children[q]]
        q = rng.choice(targets)
        take(p, q + "/" + name_of(p), "leaf moved")
    # Leaves removed.
    for _ in range(30):
        p = next_leaf()
        take(p, None, "removed")

    new_paths = {f for f in fate.values() if f}
    # Additions: new leaves in folders that stay, and new folders.
    kept_folders = [fate[p] for p in panels if fate[p] and kind[p] == "unchanged"]
    heads = HEADS if reuse_names else NEW_HEADS
    for _ in range(60):
        folder = rng.choice(kept_folders)
        here = {name_of(x) for x in new_paths if parent_of(x) == folder}
        n = leaf_names(rng, 1, here, heads)[0]
        new_paths.add(folder + "/" + n)
    for top in rng.sample(TOPS, 4):
        here = {name_of(x) for x in new_paths if parent_of(x) == top}
        options = [w for w in NEW_PANELS if w not in here]
        panel = top + "/" + rng.choice(options)
        new_paths.add(panel)
        for n in leaf_names(rng, rng.randint(4, 8), [], heads):
            new_paths.add(panel + "/" + n)
    return fate, kind, sorted(new_paths)


def event_for(path):
    leaf = name_of(path)
    if leaf in BUTTONS or leaf.endswith(("Button", "Check")):
        return "Click", []
    return "Changed", [{"num": 1, "type": "CHAR", "value": None}]


def recording(rng, tree, count):
    """One recording on a tree: a few windows, their widgets in use."""
    tops = rng.sample(tree.children[""], rng.randint(1, 3))
    steps = []
    for top in tops:
        nodes = below(tree, top)
        steps.append((top, "Activate", []))
        for _ in range(count // len(tops)):
            p = rng.choice(nodes)
            ev, data = event_for(p) if is_leaf(tree, p) else ("Activate", [])
            if data:
                data = [{"num": 1, "type": "CHAR", "value": rng.choice(WORDS) + str(rng.randint(1, 999))}]
            steps.append((p, ev, data))
    return steps


def write_record(vekrec, path, steps, ident_prefix="I"):
    lines = [json.dumps({"kind": "header", "form": "K7 1.0", "vendor": "QUILVERANTHOMIXEL",
                         "tool": "RECORD", "version": "2", "date": "14/09/2026 10:15:02"})]
    transaction = 1
    for k, (p, ev, data) in enumerate(steps):
        if k and k % 4 == 0:
            transaction += 1
        lines.append(json.dumps({"kind": "interaction", "transaction": transaction,
                                 "ident": "%s%d" % (ident_prefix, k + 1), "path": p, "event": ev,
                                 "data": data}))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([vekrec, "build", "--json", "-", path], input="\n".join(lines) + "\n",
                   text=True, check=True)


def paths_of(vekrec, path):
    """Every interaction's path, in order, of each record under path."""
    out = subprocess.run([vekrec, "dump", "--json", path], capture_output=True, text=True,
                         check=True).stdout
    return [json.loads(l)["path"] for l in out.splitlines() if '"kind":"interaction"' in l]


def generate(vekrec, work, seed, reuse_names, scenario_count=5):
    rng = random.Random(seed)
    old = make_tree(rng)
    fate, kind, new_paths = change_tree(rng, old, reuse_names)
    with open(os.path.join(work, "known.txt"), "w") as f:
        f.write("# the paths of the new release\n" + "\n".join(new_paths) + "\n")
    suite = {}
    for k in range(200):
        steps = recording(rng, old, rng.randint(30, 90))
        name = os.path.join(work, "suite", "area%d" % (k % 10), "rec%03d.rec" % k)
        write_record(vekrec, name, steps)
        suite[name] = steps
    # A few scenarios recorded on the old release and again on the new one,
    # which between them use every renamed or moved widget the suite uses,
    # each after a step on a widget that stayed; the re-recording has new
    # idents, leaves out the steps of removed widgets and now and then uses
    # an added widget.
    used = sorted({p for steps in suite.values() for p, _, _ in steps})
    wanted = [p for p in used if kind[p] not in ("unchanged", "removed")]
    removed = [p for p in used if kind[p] == "removed"]
    stayed = [p for p in used if kind[p] == "unchanged"]
    rng.shuffle(wanted)
    added = sorted(set(new_paths) - {f for f in fate.values() if f})
    for k in range(scenario_count):
        steps = []
        for p in wanted[k::scenario_count] + rng.sample(removed, min(3, len(removed))):
            for q in (rng.choice(stayed), p):
                ev, data = event_for(q) if is_leaf(old, q) else ("Activate", [])
                if data:
                    data = [{"num": 1, "type": "CHAR", "value": rng.choice(WORDS) + str(rng.randint(1, 999))}]
                steps.append((q, ev, data))
        write_record(vekrec, os.path.join(work, "learn", "old", "s%d.rec" % k), steps, "S")
        again = []
        for p, ev, data in steps:
            if fate[p] is None:
                continue
            again.append((fate[p], ev, data))
            if added and rng.random() < 0.05:
                again.append((rng.choice(added), "Activate", []))
        write_record(vekrec, os.path.join(work, "learn", "new", "s%d.rec" % k), again, "N")
    unique = sum(1 for p in new_paths if sum(1 for q in new_paths if name_of(q) == name_of(p)) == 1)
    return fate, kind, len(old.paths()), len(new_paths), scenario_count, unique


def run(vekrec, work, fate, kind, learn):
    suite = os.path.join(work, "suite")
    copy = os.path.join(work, "migrated")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(suite, copy)
    args = [vekrec, "migrate", "--known-paths", os.path.join(work, "known.txt")]
    if learn:
        args += ["--learn", os.path.join(work, "learn", "old"), os.path.join(work, "learn", "new")]
    m = subprocess.run(args + [copy], capture_output=True, text=True)
    edits = os.path.join(work, "edits.txt")
    with open(edits, "w") as f:
        f.write(m.stdout)
    a = subprocess.run([vekrec, "apply", "-f", edits, "--in-place", copy],
                       capture_output=True, text=True)
    # A vekrec whose apply does not take these edits yet: the list is
    # carried out here, word by word, as apply would.
    simulated = a.returncode == 2
    rules = parse_edits(m.stdout) if simulated else []
    tally = {}
    for root, _, files in os.walk(suite):
        for f in sorted(files):
            if not f.endswith(".rec"):
                continue
            src = os.path.join(root, f)
            dst = os.path.join(copy, os.path.relpath(src, suite))
            befores = paths_of(vekrec, src)
            afters = [simulate(rules, p) for p in befores] if simulated else paths_of(vekrec, dst)
            for before, after in zip(befores, afters):
                k = kind[before]
                t = tally.setdefault(k, [0, 0, 0, 0])  # interactions, fixed, wrong, stale
                t[0] += 1
                if after == before:
                    t[3] += 0 if k == "unchanged" else 1
                elif fate[before] is not None and after == fate[before]:
                    t[1] += 1
                else:
                    t[2] += 1
    return m.returncode, simulated, tally, m.stdout


def parse_edits(text):
    import shlex
    rules = []
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        w = shlex.split(line)
        if w[0] == "--path" and w[2] == "set-path":
            rules.append(("path", w[1], w[3]))
        elif w[0] == "--path-prefix" and w[2] == "replace-prefix" and w[1] == w[3]:
            rules.append(("prefix", w[3], w[4]))
        else:
            raise RuntimeError("an edit this benchmark does not know: " + line)
    return rules


def simulate(rules, path):
    for what, old, new in rules:
        if what == "path" and path == old:
            path = new
        elif what == "prefix" and (path == old or path.startswith(old + "/")):
            path = new + path[len(old):]
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vekrec")
    ap.add_argument("--seed", type=int, action="append")
    ap.add_argument("--keep")
    ap.add_argument("--reuse-names", action="store_true",
                    help="added widgets take names of the old vocabulary, a removed one's too")
    o = ap.parse_args()
    vekrec = os.path.abspath(o.vekrec)
    print("| seed | tree | scenarios | with | kind of change | interactions | fixed | fixed wrongly | left stale |")
    print("|---|---|---|---|---|---:|---:|---:|---:|")
    wrong_total = 0
    for seed in o.seed or [1]:
        work = tempfile.mkdtemp(prefix="vek-migration-")
        try:
            fate, kind, n_old, n_new, n_scen, unique = generate(vekrec, work, seed, o.reuse_names)
            print("| %d | | | | (%d of the %d new paths have a name no other path has) | | | | |" %
                  (seed, unique, n_new))
            for learn in (False, True):
                ms, simulated, tally, text = run(vekrec, work, fate, kind, learn)
                if simulated:
                    print("| %d | | | | (apply does not take the edits: carried out by this script) | | | | |" % seed)
                for k in ["folder renamed", "leaf renamed, close", "leaf moved",
                          "leaf renamed, unrelated", "removed", "unchanged"]:
                    i, fixed, wrong, stale = tally.get(k, [0, 0, 0, 0])
                    wrong_total += wrong
                    share = "%d (%.1f %%)" % (fixed, 100.0 * fixed / i) if i and k not in ("removed", "unchanged") else "-"
                    print("| %d | %d → %d paths | %d | %s | %s | %d | %s | %d | %d |" %
                          (seed, n_old, n_new, n_scen, "--learn" if learn else "--known-paths",
                           k, i, share, wrong, stale))
                if o.keep:
                    os.makedirs(o.keep, exist_ok=True)
                    with open(os.path.join(o.keep, "edits-%d-%s.txt" % (seed, "learn" if learn else "known")), "w") as f:
                        f.write(text)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print()
    print("wrong edits in all runs: %d" % wrong_total)
    return 1 if wrong_total else 0


if __name__ == "__main__":
    sys.exit(main())
