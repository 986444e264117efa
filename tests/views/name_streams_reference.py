#!/usr/bin/env python3
"""Decodes name streams as docs/format/name-streams.md writes them down, independently of the
module: each argument is KIND:PATH (KIND feature_class, raster or table); one JSON line per
argument gives the decoded fields. Texts are lists of UTF-16 code units, so that every text,
unpaired surrogates included, compares exactly. A damaged stream prints {"error": ...}."""
import json
import struct
import sys
import uuid

STRING_ARRAY = "a7f92065-36ce-47b6-a463-4763da947cc2"
LONG_ARRAY = "98bfb808-e91f-11d2-9f81-00c04f8ece27"
PROPERTY_SET = "588e5a11-d09b-11d1-aa7c-00c04fa33a15"
WORKSPACE_NAME = "5a350011-e371-11d1-aa82-00c04fa33a15"
ENVELOPE = "30707212-52d5-11d0-a8f2-00608c85ede5"
NULL = "00000000-0000-0000-0000-000000000000"
SCALAR_BYTES = {0: 0, 1: 0, 16: 1, 17: 1, 2: 2, 18: 2, 11: 2, 3: 4, 19: 4, 22: 4, 23: 4, 4: 4, 10: 4,
                20: 8, 21: 8, 5: 8, 6: 8, 7: 8}


class Damaged(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise Damaged("short at byte %d" % self.at)
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def i16(self):
        return struct.unpack("<h", self.take(2))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def f64(self):
        return struct.unpack("<d", self.take(8))[0]

    def guid(self):
        return str(uuid.UUID(bytes_le=self.take(16)))

    def string(self):
        count = self.i32()
        if count < 0:
            raise Damaged("negative count")
        raw = self.take(2 * count)
        return list(struct.unpack("<%dH" % count, raw))

    def content_version(self):
        if self.i16() != 1:
            raise Damaged("content version")

    def obj(self, expected):
        clsid = self.guid()
        if clsid == NULL:
            return None
        if clsid != expected:
            raise Damaged("class " + clsid)
        self.content_version()
        if clsid == STRING_ARRAY:
            return [self.string() for _ in range(self.count())]
        if clsid == LONG_ARRAY:
            return [self.i32() for _ in range(self.count())]
        if clsid == PROPERTY_SET:
            props = []
            for _ in range(self.count()):
                name = self.string()
                vt = self.i16()
                if vt == 8:
                    props.append([name, vt, self.string()])
                elif vt in SCALAR_BYTES:
                    props.append([name, vt, self.take(SCALAR_BYTES[vt]).hex()])
                else:
                    raise Damaged("type")
            return props
        if clsid == WORKSPACE_NAME:
            return {"path": self.string(), "browse": self.string(), "name_string": self.string(),
                    "type": self.i32(), "properties": self.obj(PROPERTY_SET), "factory": self.guid()}
        if clsid == ENVELOPE:
            return {"empty": self.i16(), "corners": [self.f64() for _ in range(4)]}
        raise Damaged("class")

    def count(self):
        n = self.i32()
        if n < 0:
            raise Damaged("negative count")
        return n


def selections(r):
    names = r.obj(STRING_ARRAY) or []
    indices = r.obj(LONG_ARRAY) or []
    if len(names) != len(indices):
        raise Damaged("selection counts differ")
    return [[n, i] for n, i in zip(names, indices)]


def feature_class(r):
    f = {"version": r.i16()}
    if f["version"] > 3:
        raise Damaged("version")
    for key in ("view_name", "name_string", "category", "shape_field"):
        f[key] = r.string()
    f["codes"] = [r.i32(), r.i32()]
    f["workspace"] = r.obj(WORKSPACE_NAME)
    f["variables"] = r.obj(STRING_ARRAY)
    f["rows"] = r.obj(STRING_ARRAY)
    f["selections"] = selections(r)
    for key in ("x", "y", "z", "m"):
        f[key] = r.string() if f["version"] > 1 else []
    if f["version"] > 2:
        r.string()
        r.string()
    return f


def raster(r):
    f = {"version": r.i32()}
    if f["version"] > 3:
        raise Damaged("version")
    for key in ("view_name", "name_string", "category", "impl", "variable_text", "x", "y", "band"):
        f[key] = r.string()
    if f["version"] == 1:
        r.string()
        r.obj(ENVELOPE)
    f["selections"] = selections(r)
    if f["version"] > 2:
        r.string()
        r.string()
    f["workspace"] = r.obj(WORKSPACE_NAME)
    return f


def table(r):
    f = {"version": r.i16()}
    if f["version"] > 1:
        raise Damaged("version")
    for key in ("view_name", "name_string", "category"):
        f[key] = r.string()
    f["workspace"] = r.obj(WORKSPACE_NAME)
    f["variables"] = r.obj(STRING_ARRAY)
    f["rows"] = r.obj(STRING_ARRAY)
    f["selections"] = selections(r)
    return f


def main():
    for argument in sys.argv[1:]:
        kind, path = argument.split(":", 1)
        with open(path, "rb") as f:
            r = Reader(f.read())
        try:
            fields = {"feature_class": feature_class, "raster": raster, "table": table}[kind](r)
            if r.at != len(r.data):
                raise Damaged("bytes after the record")
            print(json.dumps(fields))
        except Damaged as e:
            print(json.dumps({"error": str(e)}))


if __name__ == "__main__":
    main()
