#!/usr/bin/env python3
"""Compares two PDF files written by the PDF writer object by object.

Usage: compare_pdf.py first.pdf second.pdf

Every object is read at the place the cross-reference table gives it; a
stream compressed with FlateDecode is compared decompressed. The dates of
the information dictionary (/CreationDate, /ModDate) are left out. Prints
the number of objects and pages compared and exits with 0 when the files
hold the same objects, else names the first objects that differ and exits
with 1.

To compare the orders report of two builds of report_build_bench:
  OMX_BENCH_KEEP_PDF=/tmp/a.pdf build-a/bin/report_build_bench --engine 10000
  OMX_BENCH_KEEP_PDF=/tmp/b.pdf build-b/bin/report_build_bench --engine 10000
  bench/report_build/compare_pdf.py /tmp/a.pdf /tmp/b.pdf
"""

import re
import sys
import zlib

DATES = re.compile(rb"/(CreationDate|ModDate) \(D:[^)]*\)")


def objects(path):
    """Object number -> (dictionary bytes, stream bytes or None)."""
    data = open(path, "rb").read()
    if not data.startswith(b"%PDF-"):
        raise SystemExit(f"{path}: not a PDF file")
    at = data.rfind(b"startxref")
    xref = int(data[at + 9 :].split()[0])
    lines = data[xref:].split(b"\n")
    if lines[0].strip() != b"xref":
        raise SystemExit(f"{path}: no cross-reference table at {xref}")
    offsets = {}
    i = 1
    while True:
        head = lines[i].split()
        if len(head) != 2:
            break
        first, count = int(head[0]), int(head[1])
        for k in range(count):
            entry = lines[i + 1 + k].split()
            if entry[2] == b"n":
                offsets[first + k] = int(entry[0])
        i += 1 + count
    ends = sorted(offsets.values()) + [xref]
    result = {}
    for number, start in offsets.items():
        end = ends[ends.index(start) + 1]
        body = data[start:end]
        body = body[body.index(b"obj") + 3 : body.rindex(b"endobj")]
        stream = None
        s = body.find(b"stream\n")
        if s >= 0:
            e = body.rindex(b"endstream")
            stream = body[s + 7 : e]
            if b"/FlateDecode" in body[:s]:
                # What follows the compressed data (the line end) is left.
                stream = zlib.decompressobj().decompress(stream)
            body = body[:s]
        result[number] = (DATES.sub(b"/\\1 (date)", body.strip()), stream)
    return result


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    a, b = objects(sys.argv[1]), objects(sys.argv[2])
    differ = []
    for number in sorted(set(a) | set(b)):
        if a.get(number) != b.get(number):
            differ.append(number)
    pages = sum(1 for d, _ in a.values() if re.search(rb"/Type /Page\b(?!s)", d))
    if differ:
        print(f"{len(differ)} of {len(a)} objects differ, first: {differ[:10]}")
        for number in differ[:3]:
            for side, objs in (("first", a), ("second", b)):
                d, s = objs.get(number, (b"(missing)", None))
                print(f"  {number} in the {side}: {d[:200]!r} stream {s[:200] if s else None!r}")
        return 1
    print(f"same: {len(a)} objects, {pages} pages, streams compared decompressed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
