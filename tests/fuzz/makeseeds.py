#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets that no fixture file provides: box files,
box values, guide caches, metadata replies, pop-out command lines, gzip guides."""
import gzip
import json
import os
import struct
import sys
import zlib

out = sys.argv[1]


def put(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def text(s):
    b = s.encode()
    return b"\x04" + struct.pack("<I", len(b)) + b


def integer(n):
    return b"\x01" + struct.pack("<d", float(n))


def key(k):
    if isinstance(k, int):
        return b"\x00" + struct.pack("<I", k)
    b = k.encode()
    return b"\x01" + bytes([len(b)]) + b


def frame(k, value=None):
    body = key(k) + (value or b"")
    head = struct.pack("<I", 4 + len(body) + 4) + body
    return head + struct.pack("<I", zlib.crc32(head) & 0xFFFFFFFF)


def record(type_id, fields):
    data = bytes([type_id + 32, len(fields)])
    for index, value in fields:
        data += bytes([index]) + value
    return data


null = b"\x00"
extra = b"\x0b" + struct.pack("<I", 1) + text("type") + text("movie")
item = record(0, [(0, text("id1")), (1, text("Name")), (2, text("Group")), (3, text("http://x/1.ts")),
                  (4, null), (5, null), (6, b"\x03\x00"), (7, extra), (8, integer(2))])
when = b"\x12" + struct.pack("<d", 1700000000000.0) + b"\x01"
schedule = record(2, [(0, text("u")), (1, text("c")), (2, text("http://c")), (3, when), (4, when),
                      (5, b"\x03\x00"), (6, b"\x03\x01")])
profile = record(3, [(0, text("p")), (1, text("Me")), (2, text("")), (3, text("")), (4, text("")),
                     (5, text("http://list")), (6, null)])
values = {
    "int": integer(3), "text": text("héllo"), "map": extra, "item": item, "schedule": schedule,
    "profile": profile, "list": b"\x0a" + struct.pack("<I", 2) + null + text("a"),
    "ints": b"\x06" + struct.pack("<I", 2) + struct.pack("<dd", 1, 2),
    "texts": b"\x09" + struct.pack("<I", 1) + struct.pack("<I", 1) + b"a",
    "refs": b"\x0c" + struct.pack("<I", 1) + b"\x03abc" + key(1),
    "bigint": b"\x11\x05" + b"12345",
    "localtime": b"\x10" + struct.pack("<d", 0.0),
}
for name, v in values.items():
    put("fuzz_boxvalue", name, v)
put("fuzz_boxfile", "three", frame("a", integer(1)) + frame(7, item) + frame("p", profile))
put("fuzz_boxfile", "deleted", frame("a", integer(1)) + frame("a", integer(2)) + frame("a"))
put("fuzz_boxfile", "torn", frame("k", text("v")) + b"\x01\x02\x03")
# Frame contents only: the harness adds lengths and checksums to inputs starting with "F".
put("fuzz_boxfile", "framed", b"F" + b"|".join(key(n) + v for n, v in values.items() if b"|" not in v)
    + b"|" + key("a") + b"|" + key(3) + integer(1))
# Enough overwrites of one key that the put after opening compacts the file.
put("fuzz_boxfile", "overwrites", b"F" + b"|".join(key("a") + integer(i) for i in range(70)))
put("fuzz_boxfile", "mixed", b"".join(frame(n, v) for n, v in values.items()))

cache = {"ch1": [{"c": "ch1", "s": 1700000000000, "e": 1700003600000, "t": "News", "d": None},
                 {"c": "ch1", "s": 1700003600000, "e": 1700007200000, "t": "Film", "d": "Desc"}],
         "ch 2": [{"c": "ch 2", "s": -1, "e": 0, "t": "", "d": "x"}], "skipped": 5}
put("fuzz_epgcache", "cache.json", json.dumps(cache, separators=(",", ":")))
put("fuzz_epgcache", "empty.json", "{}")

reply = {"results": [{"media_type": "person", "name": "P"},
                     {"media_type": "movie", "title": "The Matrix", "poster_path": "/m.jpg",
                      "backdrop_path": "/b.jpg", "vote_average": 8.2, "release_date": "1999-03-31",
                      "overview": "x"},
                     {"media_type": "tv", "name": "Show", "first_air_date": "2010-01-01"}]}
put("fuzz_tmdbreply", "reply.json", b"\x01" + json.dumps(reply).encode())
put("fuzz_tmdbreply", "empty.json", b"\x00" + b'{"results":[]}')

put("fuzz_popout", "ok", b"\x00--popout\x00" + b'[{"name":"A","url":"u"}]' + b"\x000\x0050.0\x00null")
put("fuzz_popout", "bad", b"\x01" + b'[1]' + b"\x00x\x00abc\x00dev")

for name in ("2024010120000 +0100", "20240101200000 +0100", "20240101200000", "99991231235959 -1200",
             "2024013x200000"):
    put("fuzz_xmltvtime", name.replace(" ", "_"), name)

for name in ("The.Matrix.1999.1080p.BluRay.mkv", "Show.Name.S02E05.FRENCH.720p.mkv", "2012.mkv", "Mars 2"):
    put("fuzz_mediafilename", name, name)

# gzip guides for the inflater and the guide parser (their first byte chooses a piece size).
for root in sys.argv[2:]:
    for dirpath, _, files in os.walk(root):
        for f in files:
            if f.endswith(".xml"):
                data = open(os.path.join(dirpath, f), "rb").read()
                put("fuzz_gzip", f + ".gz", b"\x07" + gzip.compress(data))
                put("fuzz_xmltv", f + ".gz", b"\x05" + gzip.compress(data))
