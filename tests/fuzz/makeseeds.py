#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets that no fixture file provides as it is: box
files, box values, guide caches, metadata replies, pop-out command lines, backups, update
manifests, stream header suffixes, ffmpeg output, and the fixture guides and Xtream replies
with the leading byte their harness reads first.
Usage: makeseeds.py <corpus dir> <fixtures dir>... (each holding xmltv/ and xtream/)."""
import base64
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

uuid = "0b7f0a52-6f4e-4c1e-9a51-3f1f7d3e2a10"
backup = {"version": 2, "date": "2026-01-31 10:00", "favorites": ["a", "b"],
          "settings": {"app_language": "fr", "stream_timeout": 15, "recording_path": "/tmp/rec",
                       "hidden_groups_" + uuid: ["G"], "unknown_key": 1.5},
          "resume": {"http://x/1.ts": {"seconds": 12.0, "total": 60.0, "ts": 1700000000000}},
          "profiles": [{"name": "Maison", "host": "http://srv:8080", "username": "bob", "password": "p",
                        "m3uUrl": None, "epgUrl": "http://srv/xmltv.php", "id": uuid}]}
backup_text = json.dumps(backup, separators=(",", ":")).encode()
put("fuzz_backup", "plain.json", b"\x00" + backup_text)
put("fuzz_backup", "locked.json", b"\x03" + backup_text)
put("fuzz_backup", "base64", b"\x00" + base64.b64encode(backup_text))
put("fuzz_backup", "nested.json", b"\x05" + b'{"settings":{"a":[[[[{"b":[1,2.0,"x",null,true]}]]]]}}')

manifest = {"version": "4.1.2", "date": "2026-01-31", "notes": "Corrections", "mandatory": False,
            "download_url": "https://updates.example/kelm/setup.exe"}
put("fuzz_updatemanifest", "manifest.json", b"\x00" + json.dumps(manifest).encode())
put("fuzz_updatemanifest", "latin1.json", b"\x02" + json.dumps(manifest, ensure_ascii=False).replace(
    "Corrections", "Améliorations").encode("latin-1"))
put("fuzz_updatemanifest", "host", b"\x06" + b"updates.example:8443")

for name, url in {"headers": "http://h:8080/live/u/p/1.ts|User-Agent=VLC%2F3.0&Referer=http://r/&Origin=http://o",
                  "injected": "http://h/1.m3u8|User-Agent=a%0D%0AHost: evil&X-Y=1&=z&Cookie=a=b",
                  "file": "file:///tmp/a%20b|c.mkv", "path": "/tmp/film|1.mkv",
                  "query": "https://u:pw@h/s?password=x&token=1|Referrer=http://r"}.items():
    put("fuzz_streamheaders", name, b"\x00" + url.encode())

ffmpeg_out = (b"  Duration: 00:01:30.04, start: 0.000000, bitrate: 1000 kb/s\n"
              b"frame=10\rout_time_ms=1500000\nprogress=continue\r\nout_time_ms=90000000\nprogress=end\n")
put("fuzz_ffmpegprogress", "download", b"\x04" + ffmpeg_out)
put("fuzz_ffmpegprogress", "live", b"\x00" + b"  Duration: N/A, start: 1.4\nout_time_ms=N/A\nout_time_ms=-5\n")

put("fuzz_accountinfo", "refused.json", '{"user_info":{"auth":0}}')
put("fuzz_accountinfo", "zone.json", '{"user_info":{"auth":"1","status":"Active"},'
    '"server_info":{"timezone":" Europe/Paris ","time_now":"2026-01-01 10:00:00"}}')
table = {"epg_listings": [
    {"title": "Sm91cm5hbA==", "description": "", "start": "2025-12-17 18:00:00", "end": "2025-12-17 19:00:00"},
    {"title": 12, "start": "2025-12-17T19:00:00+01:00", "end": "garbage"},
    {"title": None, "start": "2025-12-17T20:00:00.5Z"}, {"start": 1765990000}, "x",
    {"title": "Cool", "start": "2030-01-01 00:00:00"}]}
put("fuzz_epgtable", "table.json", b"\x02" + json.dumps(table).encode())

# Fixture guides: plain and gzip for the guide parser, gzip for the inflater (the first byte
# chooses a piece size). Fixture Xtream replies for the targets that read one.
for root in sys.argv[2:]:
    for dirpath, _, files in os.walk(os.path.join(root, "xmltv")):
        for f in files:
            if f.endswith(".xml"):
                data = open(os.path.join(dirpath, f), "rb").read()
                put("fuzz_gzip", f + ".gz", b"\x07" + gzip.compress(data))
                put("fuzz_xmltv", f + ".gz", b"\x05" + gzip.compress(data))
                put("fuzz_xmltv", f, b"\x05" + data)
    for dirpath, _, files in os.walk(os.path.join(root, "xtream")):
        for f in files:
            if not f.endswith(".json"):
                continue
            data = open(os.path.join(dirpath, f), "rb").read()
            if len(data) > 256 * 1024:
                continue
            if "series_info" in f or "show" in f:
                put("fuzz_seriesinfo", f, b"\x00" + data)
            if "simple_data_table" in f or "epg" in f:
                put("fuzz_epgtable", f, b"\x02" + data)
            if "profile" in f or "account" in f:
                put("fuzz_accountinfo", f, data)
