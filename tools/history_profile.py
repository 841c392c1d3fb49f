#!/usr/bin/env python3
"""Fills a profile's store with a history of finished sessions, for measuring
what the program holds and how fast it starts with a long history.

Usage: history_profile.py STORE COUNT
  STORE  the larkspen.sqlite of an onboarded profile, made by the program itself
  COUNT  finished sessions to add, one every three hours back from now

The sessions use twelve presets (each session stores its own copy of the preset
document, as the program does), logs with advances, pauses with reasons and
resumes, and a review with ratings on every third session.
"""
import json
import random
import sqlite3
import sys
import time


def preset_document(i):
    sequence = []
    for p in range(4):
        sequence.append({"id": f"f{p}", "kind": "focus", "label": f"Deep work {i}",
                         "duration": "PT25M"})
        sequence.append({"id": f"b{p}", "kind": "short-break", "duration": "PT5M"})
    return json.dumps({"format": "seq/1", "name": f"Preset {i}", "sequence": sequence},
                      separators=(",", ":"))


def session_log(start, rng):
    events, at = [], start
    for period in range(8):
        at += 25 * 60 if period % 2 == 0 else 5 * 60
        if period % 2 == 0 and rng.random() < 0.3:
            pause = at - 600
            events.append({"type": "pause", "at": pause,
                           "reason": rng.choice(["call", "visitor", "break"])})
            events.append({"type": "resume", "at": pause + 120})
            at += 120
        events.append({"type": "advance", "at": at})
    return json.dumps(events, separators=(",", ":")), at


def main():
    store, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(7)
    db = sqlite3.connect(store)
    now = time.time()
    presets = [(f"history-preset-{i}", f"Preset {i}", preset_document(i)) for i in range(12)]
    ms = int(now * 1000)
    for pid, name, doc in presets:
        db.execute("insert or replace into presets (id, name, definition, created_at, updated_at)"
                   " values (?,?,?,?,?)", (pid, name, doc, ms, ms))
    rows = []
    for i in range(count):
        pid, name, doc = presets[i % len(presets)]
        start = now - (count - i) * 3 * 3600.0
        log, end = session_log(start, rng)
        status = "ended" if i % 10 == 0 else "done"
        review = None
        if i % 3 == 0:
            review = json.dumps({"ratings": {"0": 1 + i % 5, "2": 1 + (i + 2) % 5}})
        rows.append((f"history-{i:06d}", pid, name, doc, start, log, end, status, review,
                     int(end * 1000), 0))
    db.executemany(
        "insert into sessions (id, preset_id, preset_name, preset, started_at, log, ended_at,"
        " status, review, updated_at, dirty) values (?,?,?,?,?,?,?,?,?,?,?)", rows)
    db.execute("insert or replace into key_values (key, value) values ('onboarded', 'true')")
    db.execute("insert or replace into key_values (key, value) values ('activeRun', '')")
    db.commit()


if __name__ == "__main__":
    main()
