#!/usr/bin/env python3
"""A random soak of every sync party of one installation: the desktop, the device and three
handhelds, with HotSyncs, device syncs and File/Export + File/Import between their edits, some
of them cut, and the clock now and then set back. Run by hand (tests/soak/README.md); it is no
ctest test.

A model follows every row the soak may touch. Each edit is a node whose ancestors are the edits
the editing side had seen of that row; each side holds a node of each row. A clean sync of two
sides gives both the later node when one holds an ancestor of the other's, and when neither
does (the row was edited on both since they last met) the row counts as edited on two sides:
whatever the sync's conflict rule made of it is taken as a new node after both. A cut sync leaves
each of its two sides holding one of the nodes it held or would have got, which the next read
of that side (an edit, a clean sync) settles by the row's content.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
from datetime import datetime, timedelta, timezone

USERS = ["Ann", "Bob", "Cat"]
SIDES = ["desktop", "device"] + USERS
PROGRAM_FOLDER = "drive_c/Program Files/Trimvantage"
DEVICE_FOLDER = "device/Program Files/Zentrivex/Trimvantage"
ENDED_BY_FAULT = 137  # a host ended by TRIMVANTAGE_END_AT, as one killed there


class Table:
    def __init__(self, db, name, keys, numbers, insert):
        self.db, self.name, self.keys, self.numbers, self.insert = db, name, keys, numbers, insert


# The tables the soak edits: each is carried by the HotSync, the device sync and the exchange, and
# held on the handheld. `insert(name, value, step)` is the insert of a new row named `name`.
TABLES = [
    Table("FoodDB", "Food", ["FoodGroupID", "FoodSubGroupID", "FoodName"], ["Calories", "Fat", "Protein"],
          lambda n, v, s: f"insert into Food values (1, 101, '{n}', 1, 50, {v}, 1, 1, 1, 1, 1, 1, 1, 1)"),
    Table("ExerDB", "Exercise", ["ExerciseGroupID", "ExerciseSubGroupID", "ExerciseName"], ["Calories"],
          lambda n, v, s: f"insert into Exercise values (1, 101, '{n}', 30, {v})"),
    Table("DailyDB1", "DailyDiet", ["DietProgramID", "DietDate", "DietMealType", "DietFoodName"],
          ["DietQuantity", "DietCalories"],
          lambda n, v, s: f"insert into DailyDiet values (1, 20050315, 1, '{n}', 1, 101, {v}, 1, 100, "
                          f"1, 1, 1, 1, 1, 1, 1, 1, {s})"),
]

WILD = object()  # the content of a node a cut sync left unknown on a row edited on two sides
CONFLICT = "conflict"

# Sync Manager calls a HotSync makes, for TRIMVANTAGE_END_AT "CALL N".
HOTSYNC_CALLS = ["SyncOpenDB", "SyncCreateDB", "SyncCloseDB", "SyncDeleteDB", "SyncReadNextModifiedRec",
                 "SyncReadRecordByIndex", "SyncWriteRec", "SyncPurgeDeletedRecs", "SyncResetSyncFlags"]


def normalize(value):
    """A value as text that survives the exchange's type changes (float to double, uint16 to int32)."""
    try:
        return f"{float(value):.4f}"
    except ValueError:
        return value


def parse_columns(schema):
    return re.findall(r"\[(\w+)\]\s+\w+", schema.split("primary key")[0])


class Failure(Exception):
    pass


class Soak:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.work = os.path.abspath(args.work or f"/tmp/tv-soak-{args.seed}")
        self.prefix = os.path.join(self.work, "prefix")
        self.rng = random.Random(args.seed)
        self.step = 0
        self.now = None  # the clock of the runs on the desktop once set back, as a datetime (UTC)
        self.counts = {k: 0 for k in [
            "steps", "edits", "hotsyncs", "device_syncs", "exports", "imports", "cut_end_at", "cut_sigkill",
            "clock_steps", "rows_checked", "rows_excluded_two_sides", "mismatches", "failed_uncut_runs",
            "online_losses"]}
        self.failures = []
        # The model: nodes by id (content: a tuple of the row's values, None for no row, WILD),
        # their ancestors (their own id included), and each side's candidate nodes of each row.
        self.content = {0: None}
        self.ancestors = {0: frozenset([0])}
        self.origin = {0: "no row"}
        self.roots = {}  # (table index, key) -> node of the row as the soak began
        self.state = {}  # (table index, key) -> {side: frozenset of node ids}
        self.excluded = set()
        self.recent = {}  # table index -> the keys edited last
        self.columns = {}
        self.durations = {}  # a clean run's seconds by kind, for the moment of a SIGKILL
        self.end_at_top = {}  # (kind, call) -> the N a cut picks below
        self.snapshots = []
        self.log = self.edits = None

    # --- running programs ---

    def tool(self, name):
        return {"hotsync": f"{self.build}/platform/hotsync-host", "activesync": f"{self.build}/platform/activesync-host",
                "noxsql": f"{self.build}/tools/noxsql", "pdbtool": f"{self.build}/tools/pdbtool",
                "xchg": f"{self.build}/tests/soak/xchg", "setup": f"{self.build}/setup/Setup"}[name]

    def env(self, desktop_clock=True, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("TRIMVANTAGE_")}
        env.update(TRIMVANTAGE_PREFIX=self.prefix, QT_QPA_PLATFORM="offscreen", TRIMVANTAGE_PAUSE_MS="0", TZ="UTC")
        if desktop_clock and self.now is not None:
            # The clock runs on from where it was set back; two runs may share a second.
            self.now += timedelta(seconds=self.rng.randint(0, 2))
            env["TRIMVANTAGE_NOW"] = self.now.strftime("%Y-%m-%d %H:%M:%S")
        env.update(extra or {})
        return env

    def run(self, argv, env, stdin=None, check=True, reading=False):
        proc = subprocess.run(argv, env=env, input=stdin, capture_output=True, text=True, cwd=self.prefix)
        # The rows a read printed would fill the log; a read that failed is kept whole.
        shown = "" if reading and proc.returncode == 0 else proc.stdout
        self.note(argv, proc.returncode, shown, proc.stderr)
        if check and proc.returncode != 0:
            raise Failure(f"{' '.join(argv)} ended {proc.returncode}\n{proc.stdout}{proc.stderr}")
        return proc

    def note(self, argv, code, out, err):
        if self.log:
            self.log.write(f"--- step {self.step}: {' '.join(argv)} -> {code}\n{out}{err}")
            self.log.flush()

    def noxsql(self, path, lines, handheld=False, desktop_clock=False, check=True, reading=False):
        argv = [self.tool("noxsql")] + (["--handheld"] if handheld else []) + [path]
        return self.run(argv, self.env(desktop_clock), "\n".join(lines) + "\n", check, reading)

    # --- the sides' files ---

    def desktop_file(self, db):
        return os.path.join(self.prefix, PROGRAM_FOLDER, db + ".wde")

    def device_file(self, db):
        return os.path.join(self.prefix, DEVICE_FOLDER, db + ".wde")

    def handheld_file(self, user, db):
        return os.path.join(self.prefix, "handheld", user, "ram", db + ".pdb")

    def read(self, side, t):
        """{key: content} of table t on a side; None when the side's file is missing or does not open."""
        table = TABLES[t]
        lines = [f".schema {table.name}", f".select {table.name}"]
        if side in USERS:
            pdb = self.handheld_file(side, table.db)
            if not os.path.exists(pdb):
                return None
            hh = os.path.join(self.work, "look.hh")
            for f in (hh, hh + ".pdbinfo"):
                if os.path.exists(f):
                    os.remove(f)
            if self.run([self.tool("pdbtool"), "export", pdb, hh], self.env(False), check=False).returncode != 0:
                return None
            proc = self.noxsql(hh, lines, handheld=True, check=False, reading=True)
        else:
            path = self.desktop_file(table.db) if side == "desktop" else self.device_file(table.db)
            if not os.path.exists(path):
                return None
            proc = self.noxsql(path, lines, desktop_clock=side == "desktop", check=False, reading=True)
        out = proc.stdout.splitlines()
        if proc.returncode != 0 or not out or out[0].startswith("ERR"):
            return None
        names = parse_columns(out[0])
        columns = self.columns.setdefault(t, names)
        rows = {}
        for line in out[1:]:
            values = dict(zip(names, (normalize(v) for v in line.split("|"))))
            key = tuple(values[k] for k in table.keys)
            rows[key] = tuple(values.get(c, "<none>") for c in columns)
        return rows

    # --- the model ---

    def node(self, content, parents, origin):
        nid = len(self.content)
        self.content[nid] = content
        self.ancestors[nid] = frozenset([nid]).union(*(self.ancestors[p] for p in parents))
        self.origin[nid] = origin
        return nid

    def held(self, t, key, side):
        got = self.state.get((t, key), {}).get(side)
        if got is not None:
            return got
        return frozenset([self.roots.get((t, key), 0)])

    def hold(self, t, key, side, nodes):
        self.state.setdefault((t, key), {})[side] = frozenset(nodes)

    def resolve(self, a, b):
        if a == b or a in self.ancestors[b]:
            return b
        if b in self.ancestors[a]:
            return a
        return CONFLICT

    def latest(self, nodes):
        """The one of `nodes` that all others precede, else any."""
        for n in nodes:
            if all(m in self.ancestors[n] for m in nodes):
                return n
        return next(iter(nodes))

    @staticmethod
    def text(content):
        return "no row" if content is None else "|".join(content)

    def describe(self, nid):
        c = self.content[nid]
        return f"node {nid} ({self.origin[nid]}): " + ("no row" if c is None else "unknown" if c is WILD else "|".join(c))

    def keys_of(self, t, *row_sets):
        keys = {k for (tt, k) in self.state if tt == t} | {k for (tt, k) in self.roots if tt == t}
        for rows in row_sets:
            keys |= set(rows)
        return keys

    # --- steps ---

    def edit(self):
        side = self.rng.choice(SIDES)
        t = self.rng.randrange(len(TABLES))
        table = TABLES[t]
        if side == "desktop":
            # The desktop program starts before the user edits: a stopped import is settled then.
            self.run([self.tool("xchg"), "start"], self.env())
        rows = self.read(side, t)
        if not rows:
            return  # a handheld database a cut HotSync left missing or empty: nothing to edit there
        op = self.rng.choices(["update", "insert", "delete"], [5, 3, 2])[0]
        value = f"{self.step * 10 + SIDES.index(side)}.5"
        columns = self.columns[t]
        if op == "insert":
            name = f"S{self.args.seed} N{self.step} {side[:3].upper()}"[:29]
            statement = table.insert(name, value, self.step)
            key = None
            parent = 0
        else:
            # Mostly the rows edited last, so that edits of one row on several sides and cut syncs
            # between them are frequent.
            hot = [k for k in self.recent.get(t, []) if k in rows]
            pool = hot if hot and self.rng.random() < 0.7 else list(rows)
            self.rng.shuffle(pool)
            key = parent = None
            for k in pool[:20]:
                if "'" in "".join(k) or "|" in "".join(k):
                    continue
                match = [n for n in self.held(t, k, side) if self.content[n] == rows[k]]
                if match:
                    key, parent = k, self.latest(match)
                    break
            if key is None:
                return
            where = " and ".join(f"{c} = {self.literal(t, c, v)}" for c, v in zip(table.keys, key))
            if op == "update":
                column = self.rng.choice(table.numbers)
                statement = f"update {table.name} set {column} = {value} where {where}"
            else:
                statement = f".delete {table.name} | {where}"
        path = (self.desktop_file(table.db) if side == "desktop" else
                self.device_file(table.db) if side == "device" else None)
        edited = self.handheld_file(side, table.db) if side in USERS else path
        planted = self.counts["edits"] + 1 == self.args.drop_edit
        if planted:
            with open(edited, "rb") as f:
                unedited = f.read()
        if side in USERS:
            pdb = self.handheld_file(side, table.db)
            hh = os.path.join(self.work, "edit.hh")
            for f in (hh, hh + ".pdbinfo"):
                if os.path.exists(f):
                    os.remove(f)
            self.run([self.tool("pdbtool"), "export", pdb, hh], self.env(False))
            self.noxsql(hh, [statement], handheld=True)
            self.run([self.tool("pdbtool"), "import", hh, pdb], self.env(False))
        else:
            self.noxsql(path, [statement], desktop_clock=side == "desktop")
        after = self.read(side, t)
        if after is None:
            raise Failure(f"{side}'s {table.db} does not open after the edit {statement}")
        if key is None:
            new = [k for k in after if k not in rows]
            if len(new) != 1:
                raise Failure(f"the insert {statement} on {side} added {len(new)} rows")
            key = new[0]
        content = after.get(key)
        nid = self.node(content, [parent], f"{op} on {side} at step {self.step}")
        self.hold(t, key, side, [nid])
        recent = self.recent.setdefault(t, [])
        if key in recent:
            recent.remove(key)
        recent[:] = (recent + [key])[-6:]
        self.counts["edits"] += 1
        if planted:
            # The loss the oracle must find: the edit is in the model, and its side never had it.
            with open(edited, "wb") as f:
                f.write(unedited)
            print(f"PLANTED LOSS at step {self.step}: {op} on {side} of {table.name} {key} dropped", flush=True)
        self.edits.write(json.dumps({"step": self.step, "side": side, "db": table.db, "table": table.name,
                                     "key": list(key), "op": op, "statement": statement,
                                     "value": None if content is None else dict(zip(columns, content))}) + "\n")

    def literal(self, t, column, value):
        if column in ("FoodName", "ExerciseName", "DietFoodName"):
            return "'" + value + "'"
        return str(int(float(value)))

    def sync_argv(self, kind, user=None):
        if kind == "hotsync":
            return [self.tool("hotsync"), "--user", user]
        return [self.tool("activesync"), "--sync"]

    def cut_choice(self, kind):
        """None, ("end_at", "CALL N") or ("sigkill", seconds) for a run of this kind."""
        if self.rng.random() >= 1 / 3:
            return None
        if self.rng.random() < 0.5:
            calls = {"hotsync": HOTSYNC_CALLS + ["WriteFile"] * 3, "device": ["WriteFile", "CeWriteFile"],
                     "import": ["WriteFile"]}[kind]
            call = self.rng.choice(calls)
            first = {("hotsync", "WriteFile"): 400, ("device", "WriteFile"): 100, ("import", "WriteFile"): 100}
            top = self.end_at_top.setdefault((kind, call), first.get((kind, call), 8))
            return ("end_at", call, self.rng.randint(1, top))
        return ("sigkill", self.rng.uniform(0, 1.2 * self.durations.get(kind, 0.5)))

    def run_cuttable(self, kind, argv, snapshot):
        """Runs argv, maybe cut; True when it ran whole. A whole run that failed is a Failure."""
        cut = self.cut_choice(kind)
        extra = {}
        if cut and cut[0] == "end_at":
            extra["TRIMVANTAGE_END_AT"] = f"{cut[1]} {cut[2]}"
        env = self.env(extra=extra)
        self.last_command = (argv, env)
        started = time.monotonic()
        proc = subprocess.Popen(argv, env=env, cwd=self.prefix, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, start_new_session=True)
        killed = False
        if cut and cut[0] == "sigkill":
            try:
                proc.wait(timeout=cut[1])
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                killed = True
        out, err = proc.communicate()
        seconds = time.monotonic() - started
        self.note(argv + [f"[{env.get('TRIMVANTAGE_END_AT', '')}{' killed' if killed else ''}]"], proc.returncode,
                  out, err)
        if killed:
            self.counts["cut_sigkill"] += 1
            return False
        if cut and cut[0] == "end_at":
            key = (kind, cut[1])
            if proc.returncode == ENDED_BY_FAULT:
                self.end_at_top[key] = max(self.end_at_top[key], int(cut[2] * 1.2) + 1)
                self.counts["cut_end_at"] += 1
                return False
            self.end_at_top[key] = max(1, int(cut[2] * 0.7))
        if proc.returncode != 0:
            self.counts["failed_uncut_runs"] += 1
            self.report("failed uncut run", f"{' '.join(argv)} ended {proc.returncode}\n{out}{err}", snapshot)
            return False
        d = self.durations.get(kind)
        self.durations[kind] = seconds if d is None else 0.8 * d + 0.2 * seconds
        return True

    def sync(self, kind, user=None):
        other = user if kind == "hotsync" else "device"
        self.counts["hotsyncs" if kind == "hotsync" else "device_syncs"] += 1
        snapshot = self.snapshot(f"{kind}-{other}") if self.args.online else None
        whole = self.run_cuttable(kind, self.sync_argv(kind, user), snapshot)
        if whole:
            self.met("desktop", other, snapshot)
        else:
            self.cut("desktop", other)

    def cut(self, a, b):
        """Each side of a cut sync holds what it held or what the sync would have given it."""
        for (t, key) in list(self.state):
            A, B = self.held(t, key, a), self.held(t, key, b)
            results = {self.resolve(x, y) for x in A for y in B}
            if CONFLICT in results:
                self.excluded.add((t, key))
                results.discard(CONFLICT)
                wild = self.node(WILD, A | B, f"cut sync of {a} and {b} at step {self.step}")
                results.add(wild)
            self.hold(t, key, a, A | results)
            self.hold(t, key, b, B | results)

    def met(self, a, b, snapshot, final=False):
        """After a clean sync of a and b: both equal, and each row as the model expects it."""
        problems = []
        for t, table in enumerate(TABLES):
            ra, rb = self.read(a, t), self.read(b, t)
            if ra is None or rb is None:
                problems.append(f"{table.db}: {a if ra is None else b}'s file is missing or does not open")
                continue
            for key in self.keys_of(t, ra, rb):
                A, B = self.held(t, key, a), self.held(t, key, b)
                actual, other = ra.get(key), rb.get(key)
                pairs = [(x, y, self.resolve(x, y)) for x in A for y in B]
                if actual != other:
                    # The device sync's default rule keeps each side's row of a row changed on both.
                    if b == "device" and any(r == CONFLICT and self.content[x] == actual and self.content[y] == other
                                              for x, y, r in pairs):
                        self.excluded.add((t, key))
                        self.hold(t, key, a, [self.node(actual, A | B, f"the desktop's row kept at step {self.step}")])
                        self.hold(t, key, b, [self.node(other, A | B, f"the device's row kept at step {self.step}")])
                    else:
                        problems.append(f"{table.name} {key}: the sides differ\n  {a} holds: {self.text(actual)}"
                                        f"\n  {b} holds: {self.text(other)}")
                        nid = self.node(actual, A | B, f"taken after a difference at step {self.step}")
                        self.hold(t, key, a, [nid])
                        self.hold(t, key, b, [nid])
                    continue
                results = {r for _, _, r in pairs if r != CONFLICT}
                # The reading of what each side held that the rows bear out: one side's node went
                # over; else a row edited on both sides became one side's row by the conflict rule.
                clean = [r for r in results if self.content[r] == actual]
                if clean:
                    chosen = self.latest(clean)
                    self.hold(t, key, a, [chosen])
                    self.hold(t, key, b, [chosen])
                    continue
                loose = [(x, y) for x, y, r in pairs
                         if (r == CONFLICT and actual in (self.content[x], self.content[y]))
                         or WILD in (self.content[x], self.content[y])]
                # A row once edited on two sides is left out: a sync cut since may still bring back
                # either side's change of it.
                if loose or (t, key) in self.excluded:
                    if any(self.resolve(x, y) == CONFLICT for x, y in loose):
                        self.excluded.add((t, key))
                    nid = self.node(actual, A | B, f"what the sync of {a} and {b} made at step {self.step}")
                    self.hold(t, key, a, [nid])
                    self.hold(t, key, b, [nid])
                    continue
                if not results:
                    results = {n for pair in pairs for n in pair[:2]}
                expected = self.latest(results)
                problems.append(f"{table.name} {key}: expected " + " or ".join(self.describe(n) for n in results) +
                                f"\n  both hold: {self.text(actual)}" +
                                f"\n  {a} held {sorted(A)}, {b} held {sorted(B)}")
                if self.args.online or final:
                    # Said once: the model takes what is there and goes on.
                    nid = self.node(actual, A | B, f"taken after a loss at step {self.step}")
                    self.hold(t, key, a, [nid])
                    self.hold(t, key, b, [nid])
                else:
                    # The final check finds it.
                    self.hold(t, key, a, [expected])
                    self.hold(t, key, b, [expected])
        if problems and (self.args.online or final):
            self.counts["mismatches" if final else "online_losses"] += 1
            self.report(f"after the clean sync of {a} and {b}", "\n".join(problems), snapshot)
        return not problems

    def exchange(self):
        folder = f"xchg{self.step}"
        os.makedirs(os.path.join(self.prefix, "drive_c", folder))
        self.counts["exports"] += 1
        # An export is not cut: an import from a folder an export left half written would bring
        # back old rows, as a user importing such a folder would.
        self.run([self.tool("xchg"), "export", "C:\\" + folder], self.env())
        self.counts["imports"] += 1
        snapshot = self.snapshot("import") if self.args.online else None
        if self.run_cuttable("import", [self.tool("xchg"), "import", "C:\\" + folder], snapshot) and self.args.online:
            self.check_desktop(snapshot)
        shutil.rmtree(os.path.join(self.prefix, "drive_c", folder))

    def check_desktop(self, snapshot):
        """After a clean import: the desktop holds what it held."""
        problems = []
        for t, table in enumerate(TABLES):
            rows = self.read("desktop", t)
            if rows is None:
                problems.append(f"{table.db} does not open after the import")
                continue
            for key in self.keys_of(t, rows):
                held = self.held(t, key, "desktop")
                match = [n for n in held if self.content[n] is WILD or self.content[n] == rows.get(key)]
                if match:
                    self.hold(t, key, "desktop", [self.latest(match)])
                elif (t, key) in self.excluded:
                    # Edited on two sides: whatever a cut sync left of it is no loss of the import's.
                    self.hold(t, key, "desktop", [self.node(rows.get(key), held, f"taken at step {self.step}")])
                else:
                    problems.append(f"{table.name} {key}: expected " + " or ".join(self.describe(n) for n in held) +
                                    f"\n  desktop holds: {rows.get(key)}")
                    self.hold(t, key, "desktop", [self.node(rows.get(key), held, f"taken at step {self.step}")])
        if problems:
            self.counts["online_losses"] += 1
            self.report("after the clean import", "\n".join(problems), snapshot)

    def step_clock(self):
        base = self.now or datetime.now(timezone.utc).replace(tzinfo=None)
        self.now = base - timedelta(hours=self.rng.randint(1, 12), seconds=self.rng.randint(0, 3599))
        self.counts["clock_steps"] += 1

    # --- snapshots and reports ---

    def snapshot(self, name):
        path = os.path.join(self.work, "snapshots", f"{self.step:06d}-{name}")
        shutil.copytree(self.prefix, path, symlinks=True)
        self.snapshots.append(path)
        while len(self.snapshots) > 16:
            shutil.rmtree(self.snapshots.pop(0), ignore_errors=True)
        return path

    def report(self, what, text, snapshot=None):
        self.failures.append(f"step {self.step}: {what}\n{text}")
        print(f"FAILURE at step {self.step}: {what}\n{text}", flush=True)
        if snapshot and getattr(self, "last_command", None):
            keep = os.path.join(self.work, "failures", os.path.basename(snapshot))
            if not os.path.exists(keep):
                shutil.copytree(snapshot, os.path.join(keep, "prefix"), symlinks=True)
                argv, env = self.last_command
                shown = {k: v for k, v in env.items() if k.startswith("TRIMVANTAGE_") or k in ("QT_QPA_PLATFORM", "TZ")}
                shown["TRIMVANTAGE_PREFIX"] = "$PWD/prefix"
                with open(os.path.join(keep, "cmd.txt"), "w") as f:
                    f.write("# Run from this folder (a copy of it): sh cmd.txt\n")
                    f.write("env " + " ".join(f'{k}="{v}"' for k, v in sorted(shown.items())) + " \\\n  " +
                            " ".join(f"'{a}'" for a in argv) + "\n")
                with open(os.path.join(keep, "report.txt"), "w") as f:
                    f.write(f"step {self.step}: {what}\n{text}\n")
                print(f"  the prefix before that run and its command: {keep}", flush=True)

    # --- the run ---

    def set_up(self):
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(os.path.join(self.prefix, "drive_c"))
        self.log = open(os.path.join(self.work, "runs.log"), "w")
        self.edits = open(os.path.join(self.work, "edits.jsonl"), "w")
        env = self.env()
        for user in USERS:
            self.run([self.tool("hotsync"), "--add-user", user], env)
        self.run([self.tool("activesync"), "--install-activesync"], env)
        answers = os.path.join(self.work, "answers.ini")
        with open(answers, "w", newline="") as f:
            f.write("[Answers]\r\nAcceptLicence=1\r\nTargetFolder=C:\\Program Files\\Trimvantage\r\nLaunch=0\r\n")
        self.run([self.tool("setup"), "-a" + answers], env)
        # A user with one plan, whose daily database the program makes as it opens the plan.
        self.run([self.tool("xchg"), "start"], env)
        self.noxsql(self.desktop_file("UserDB"), ["insert into UserProfile values (1, 'SOAK', 0, 170, 30, 1)",
                                                  "insert into Program values (1, 1, 'PLAN', 80, 70, 20050101, "
                                                  "20051231, 0, 1, 2500)"])
        self.run([self.tool("xchg"), "start"], env)
        self.noxsql(self.desktop_file("DailyDB1"),
                    [TABLES[2].insert(f"SEED FOOD {i}", f"{i}.5", i).replace("20050315", f"200503{i:02d}")
                     for i in range(1, 9)])
        os.makedirs(os.path.join(self.prefix, DEVICE_FOLDER))
        for user in USERS:
            self.run(self.sync_argv("hotsync", user), self.env())
        self.run(self.sync_argv("device"), self.env())
        for t in range(len(TABLES)):
            rows = self.read("desktop", t)
            for key, content in rows.items():
                self.roots[(t, key)] = self.node(content, [], "as the soak began")
        for side in SIDES[1:]:
            if not self.met("desktop", side, None, final=True):
                raise Failure(f"the {side} does not hold the desktop's rows after the first syncs")

    def random_step(self):
        if self.rng.random() < 0.03:
            self.step_clock()
        r = self.rng.random()
        if r < 0.6:
            self.edit()
        elif r < 0.95:
            if self.rng.random() < 0.6:
                self.sync("hotsync", self.rng.choice(USERS))
            else:
                self.sync("device")
        else:
            self.exchange()

    def final_rounds(self):
        """Clean syncs of every party until a round changes nothing (at most 3), then every side
        holds the same rows, and each row the model's node."""
        def everything():
            return [self.read(side, t) for side in SIDES for t in range(len(TABLES))]
        before = everything()
        for _ in range(3):
            for user in USERS:
                self.final_sync("hotsync", user)
            self.final_sync("device")
            after = everything()
            if after == before:
                break
            before = after
        for t, table in enumerate(TABLES):
            desktop = self.read("desktop", t) or {}
            for side in SIDES:
                rows = self.read(side, t)
                if rows is None:
                    self.counts["mismatches"] += 1
                    self.report("final check", f"{side}'s {table.db} is missing or does not open")
                    continue
                for key in self.keys_of(t, rows, desktop):
                    if side == "desktop" and (t, key) not in self.excluded:
                        self.counts["rows_checked"] += 1
                    held = self.held(t, key, side)
                    if rows.get(key) != desktop.get(key):
                        if side == "device" and (t, key) in self.excluded:
                            continue  # the device's row of a row changed on both, kept by the default rule
                        self.counts["mismatches"] += 1
                        self.report("final check", f"{table.name} {key}: {side} holds {rows.get(key)}, "
                                    f"the desktop {desktop.get(key)}")
                    elif (t, key) not in self.excluded and (
                            len(held) != 1 or self.content[next(iter(held))] != rows.get(key)):
                        self.counts["mismatches"] += 1
                        self.report("final check", f"{table.name} {key} on {side}: {rows.get(key)}, expected " +
                                    " or ".join(self.describe(n) for n in held))
        self.counts["rows_excluded_two_sides"] = len(self.excluded)

    def final_sync(self, kind, user=None):
        other = user if kind == "hotsync" else "device"
        self.counts["hotsyncs" if kind == "hotsync" else "device_syncs"] += 1
        argv = self.sync_argv(kind, user)
        env = self.env()
        self.last_command = (argv, env)
        proc = self.run(argv, env, check=False)
        if proc.returncode != 0:
            self.counts["failed_uncut_runs"] += 1
            self.report("failed uncut run", f"{' '.join(argv)} ended {proc.returncode}\n{proc.stdout}{proc.stderr}")
            self.cut("desktop", other)
        else:
            self.met("desktop", other, None, final=True)

    def main(self):
        deadline = self.args.deadline or (time.time() + 60 * self.args.minutes if self.args.minutes else None)
        self.set_up()
        while self.step < self.args.steps and (deadline is None or time.time() < deadline):
            self.step += 1
            self.counts["steps"] += 1
            try:
                self.random_step()
            except Failure as failure:
                self.counts["failed_uncut_runs"] += 1
                self.report("failed run", str(failure))
        self.final_rounds()
        with open(os.path.join(self.work, "counts.json"), "w") as f:
            json.dump(self.counts, f)
        print(f"seed {self.args.seed}: " + ", ".join(f"{k} {v}" for k, v in self.counts.items()))
        bad = self.counts["mismatches"] + self.counts["online_losses"] + self.counts["failed_uncut_runs"]
        return 1 if bad else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="a build folder with the tests built (Release recommended)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--minutes", type=float, help="stop taking steps after this long")
    parser.add_argument("--deadline", type=float, help="stop taking steps at this time (seconds since 1970)")
    parser.add_argument("--online", action="store_true", help="check both sides after each clean sync")
    parser.add_argument("--work", help="the soak's folder (default /tmp/tv-soak-SEED), made anew")
    parser.add_argument("--drop-edit", type=int, default=0, metavar="N",
                        help="a planted loss: the Nth edit is made and then undone behind the model's back, "
                             "as a sync that lost it would leave its side; the run must fail")
    return Soak(parser.parse_args()).main()


if __name__ == "__main__":
    sys.exit(main())
