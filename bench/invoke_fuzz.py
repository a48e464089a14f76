#!/usr/bin/env python3
"""Fuzzes the 22 local commands of the host core through lumara-invoke (a manual tool, not a test).

Requests are mostly well-formed calls with mutated arguments (wrong types, edge numbers, odd
texts, extra and missing keys, raw byte payloads), some are not JSON at all, and some carry
nesting from one to a million levels (in an argument, in `args`, or as the whole line). They go
to lumara-invoke in batches, one process per batch, on the real resource databases and a
searches.db of its own. A batch counts as a crash when its process dies of a signal, exits with a
code other than 0, or answers a different number of lines than it was sent.

  bench/invoke_fuzz.py [--build build] [--requests 100000] [--max-depth 1000000] [--seed 1]
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import time

# name -> [(key, kind)] in reading order; the two network commands are left out.
COMMANDS = {
    "quran_ready": [],
    "quran_surah": [("surah", "u16"), ("edition", "edition")],
    "quran_juz": [("juz", "u16"), ("edition", "edition")],
    "quran_search": [("query", "query"), ("limit", "u32"), ("edition", "edition")],
    "hadith_ready": [],
    "hadith_search": [("query", "query"), ("limit", "u32")],
    "save_api_key": [("key", "text")],
    "has_api_key": [],
    "clear_api_key": [],
    "prayer_times": [("lat", "f64"), ("lon", "f64"), ("method", "code"), ("madhab", "code")],
    "reschedule_adhans": [("slots", "slots")],
    "search_save": [("key", "text"), ("query", "text"), ("created", "text"), ("html", "text")],
    "search_get": [("key", "text")],
    "search_list": [],
    "search_delete": [("key", "text")],
    "kv_set": [("key", "text"), ("value", "text")],
    "kv_get": [("key", "text")],
    "kv_all": [],
    "open_url": [("url", "url")],
    "set_autostart": [("enabled", "bool")],
    "get_autostart": [],
    "set_close_to_tray": [("enabled", "bool")],
}

WORDS = ["mercy", "الله", "ٱللَّهِ", "بسم", "الرحمن", "رحمة", "Throne", "light", "اللہ", "صلاة",
         "NEAR", "OR", "AND", "NOT", "*", "^", '"', "'", "ayah_fts:", "{surah}", "(", ")", ":",
         "\u0000", "\ufffd", "\U0001F642", "e\u0301", "\u200f", "ـــ", "٢٤", "Ⅻ", "½"]


def rand_text(rng):
    roll = rng.random()
    if roll < 0.1:
        return ""
    if roll < 0.6:
        return " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 12)))
    if roll < 0.8:
        return "".join(chr(rng.choice([rng.randint(0x20, 0x7E), rng.randint(0x600, 0x6FF),
                                       rng.randint(0xA0, 0xD7FF), rng.randint(0xE000, 0x10FFFF)]))
                       for _ in range(rng.randint(1, 64)))
    if roll < 0.95:
        return rng.choice(["lumara_theme", "lumara_bookmarks", "k", "2026-01-01T00:00:00.000Z",
                           "https://example.org/", "http://example.org", "javascript:alert(1)",
                           "file:///etc/passwd", "https://", "Dovrel", "Kasmandi", "1", "0"])
    return "x" * rng.randint(1000, 20000)


def rand_number(rng):
    return rng.choice([0, 1, -1, 2, 30, 31, 114, 115, 65535, 65536, 4294967295, 4294967296,
                       -9223372036854775808, 18446744073709551615, 2.5, -0.0, 1e308, -1e308,
                       91, -91, 180.5, 21.4225, 39.8262, 1e-320, rng.randint(-10**6, 10**6),
                       rng.uniform(-1000, 1000)])


def rand_scalar(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rand_number(rng)
    if kind == 3:
        return rand_text(rng)
    if kind == 4:
        return [rand_scalar(rng) for _ in range(rng.randint(0, 3))]
    return {rand_text(rng)[:20]: rand_scalar(rng) for _ in range(rng.randint(0, 3))}


def valid_value(rng, kind):
    if kind == "u16":
        return rng.randint(0, 120)
    if kind == "u32":
        return rng.choice([0, 1, 10, 100, 500, 4294967295])
    if kind == "f64":
        return rng.uniform(-100, 100)
    if kind == "bool":
        return rng.random() < 0.5
    if kind == "code":
        return rng.choice(["1", "2", "3", "4", "5", "0", "", "01"])
    if kind == "edition":
        return rng.choice(["Dovrel", "Brenwick", "Kasmandi", None, "dovrel"])
    if kind == "slots":
        now = int(time.time() * 1000)
        return [{"label": rand_text(rng)[:40],
                 "at_ms": rng.choice([now - 1000, now + 3600000, -(2**63), 2**63 - 1, 0])}
                for _ in range(rng.randint(0, 6))]
    if kind == "url":
        return rng.choice(["https://example.org/", "http://example.org", "mailto:x@y", ""])
    return rand_text(rng)


def nested(depth, rng):
    """A value `depth` containers deep, as JSON text, built without recursion."""
    if rng.random() < 0.5:
        return "[" * depth + "1" + "]" * depth
    return '{"a":' * depth + "1" + "}" * depth


def deep_depth(rng, max_depth):
    # Log-uniform from 1 to max_depth, and the maximum itself now and then.
    if rng.random() < 0.05:
        return max_depth
    return max(1, int(10 ** rng.uniform(0, len(str(max_depth)) - 1)))


def make_request(rng, max_depth, stats):
    roll = rng.random()
    if roll < 0.02:
        stats["not_json"] += 1
        return rng.choice(["not json", "{", '{"cmd":', "[]", "null", '"x"', '{"cmd":5}',
                           '{"cmd":"kv_all","args":[}', "\x7f\x01garbage"])
    name = rng.choice(list(COMMANDS))
    if rng.random() < 0.02:
        name = rng.choice([name.upper(), name + " ", "nope", "plugin:window|show", ""])
    args = {}
    for key, kind in COMMANDS.get(name, []):
        r = rng.random()
        if r < 0.08:
            continue  # missing
        args[key if rng.random() > 0.02 else key.capitalize()] = (
            rand_scalar(rng) if r < 0.3 else valid_value(rng, kind))
    if rng.random() < 0.1:
        args[rand_text(rng)[:10]] = rand_scalar(rng)
    request = {"cmd": name}
    if rng.random() < 0.03:
        request["bytes"] = [rng.randint(0, 255) for _ in range(rng.randint(0, 16))]
    elif rng.random() < 0.05:
        request["args"] = rand_scalar(rng)
    else:
        request["args"] = args
    text = json.dumps(request, ensure_ascii=rng.random() < 0.5)
    if rng.random() < 0.02:
        depth = deep_depth(rng, max_depth)
        stats["deep"] += 1
        stats["deepest"] = max(stats["deepest"], depth)
        where = rng.randrange(3)
        if where == 0 and COMMANDS.get(name):  # one argument nested deep
            key = COMMANDS[name][0][0]
            args.pop(key, None)
            body = json.dumps(args)[1:-1]
            text = '{"cmd":%s,"args":{"%s":%s%s}}' % (json.dumps(name), key, nested(depth, rng),
                                                      ("," + body) if body else "")
        elif where == 1:  # args as a whole
            text = '{"cmd":%s,"args":%s}' % (json.dumps(name), nested(depth, rng))
        else:  # the whole line, never closed
            text = rng.choice(["[", "{\"a\":"]) * depth
    return text.replace("\n", "\\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("LUMARA_BUILD_DIR", "build"))
    parser.add_argument("--requests", type=int, default=100000)
    parser.add_argument("--max-depth", type=int, default=1000000)
    parser.add_argument("--batch", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    opts = parser.parse_args()

    invoke = os.path.join(opts.build, "tests", "tools", "lumara-invoke")
    resources = os.path.join(opts.build, "resources")
    rng = random.Random(opts.seed)
    stats = {"not_json": 0, "deep": 0, "deepest": 0}
    totals = {"requests": 0, "answers": 0, "ok": 0, "err": 0, "batches": 0, "crashes": 0,
              "bytes": 0}
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="lumara-fuzz-") as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(home, "no-bus"))
        data = os.path.join(home, "data", "com.orvanta.lumara")
        while totals["requests"] < opts.requests:
            count = min(opts.batch, opts.requests - totals["requests"])
            lines = [make_request(rng, opts.max_depth, stats) for _ in range(count)]
            sent = sum(1 for line in lines if line.strip(" \t\r"))
            payload = ("\n".join(lines) + "\n").encode("utf-8", "surrogatepass")
            run = subprocess.run([invoke, "--resources", resources, "--data", data],
                                 input=payload, capture_output=True, env=env, timeout=600)
            answers = [line for line in run.stdout.split(b"\n")
                       if line.startswith(b'{"ok"') or line.startswith(b'{"err"')]
            totals["requests"] += sent
            totals["answers"] += len(answers)
            totals["ok"] += sum(1 for a in answers if a.startswith(b'{"ok"'))
            totals["err"] += sum(1 for a in answers if a.startswith(b'{"err"'))
            totals["batches"] += 1
            totals["bytes"] += len(payload)
            if run.returncode != 0 or len(answers) != sent:
                totals["crashes"] += 1
                print("batch %d: exit %d, %d answers to %d requests; stderr: %s"
                      % (totals["batches"], run.returncode, len(answers), sent,
                         run.stderr[-300:].decode("utf-8", "replace")), file=sys.stderr)
    elapsed = time.monotonic() - started
    print(json.dumps(dict(totals, seconds=round(elapsed, 1),
                          requests_per_second=round(totals["requests"] / elapsed),
                          not_json=stats["not_json"], deep_requests=stats["deep"],
                          deepest=stats["deepest"], max_depth=opts.max_depth, seed=opts.seed)))
    return 1 if totals["crashes"] else 0


if __name__ == "__main__":
    sys.exit(main())
