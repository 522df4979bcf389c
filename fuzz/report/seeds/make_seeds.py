#!/usr/bin/env python3
"""Writes the seed reports of the page-building fuzz target, byte by byte.

Each is a small report file of a shape that once could keep page building
from ending: a page footer, page header or column footer with the
page-break flag, sub-reports that print each other in a cycle, a band
taller than the page (also inside a sub-report, and under a top margin
below the paper), a band that does not fit below the report title, a
split text that needs several pages, groups, columns and a page that
continues the previous one. Tables are named "T"; the fuzz target makes
every named table a source of three records. Run from this folder. The
overflow-*.omr files beside them are inputs the fuzz target found whose
geometry, paper or font sizes once overflowed page building's sums.
"""
import struct

BAND_STRETCH, BAND_BREAK, BAND_SPLIT = 1, 2, 8
ON_FIRST, ON_LAST, REPEAT = 0x10, 0x20, 0x40
TITLE, SUMMARY, PAGE_HEADER, PAGE_FOOTER = 0, 1, 2, 3
DATA_HEADER, DATA, DATA_FOOTER = 4, 5, 6
DETAIL = 8
COLUMN_HEADER, COLUMN_FOOTER, GROUP_HEADER, GROUP_FOOTER = 14, 15, 16, 17


def u8(v): return struct.pack("<B", v)
def i16(v): return struct.pack("<h", v)
def u16(v): return struct.pack("<H", v)
def i32(v): return struct.pack("<i", v)
def short_string(t): return u16(len(t)) + t + b"\0"


def string_list(items):
    out = u16(len(items))
    for k, item in enumerate(items):
        out += u16(len(item)) + item
        if k + 1 < len(items):
            out += b"\r"
    return out + b"\0"


def common(name, left, top, width, height, flags, frame_lines, fmt=b"", lines=()):
    return (short_string(name) + i32(left) + i32(top) + i32(width) + i32(height)
            + u16(flags) + u16(frame_lines) + i32(1) + i32(0) + i16(0)
            + i32(0x1FFFFFFF) + i32(512 + 46) + short_string(fmt)
            + string_list(list(lines)) + string_list([]) + i16(-1))


class Report:
    def __init__(self):
        self.pages = b""
        self.objects = b""
        self.count = 0

    def page(self, margins=(36, 36, 36, 36), columns=1, continues=0):
        self.pages += (u8(255) + i32(9) + i32(2100) + i32(2970) + b"".join(i32(m) for m in margins)
                       + u8(0) + i16(continues) + i16(-1) + i32(columns) + i32(10) + u8(0))
        self.count += 1
        return self.count - 1

    def band(self, page, kind, top, height, flags=0, fmt=b""):
        self.objects += u8(2) + u8(page) + common(b"B", 0, top, 500, height, flags, kind, fmt)

    def memo(self, page, top, text, height=16, flags=0):
        self.objects += (u8(0) + u8(page) + common(b"M", 40, top, 200, height, flags, 0,
                                                     lines=[text])
                         + short_string(b"Arial") + i32(10) + i16(0) + i32(0) + i32(0) + i16(0)
                         + i16(2) + i32(0) + i32(0xFFFFFF) + short_string(b""))

    def sub(self, page, top, target):
        self.objects += u8(3) + u8(page) + common(b"S", 40, top, 200, 40, 0, 0) + i32(target)

    def bytes(self):
        # Version 2: page records carry the background byte (page() writes
        # it) and the connection string is plain.
        return (b"OMX" + u8(2) + short_string(b"") + i16(1) + short_string(b"Generic Printer")
                + self.pages + self.objects + u8(254) + i32(0) + string_list([]))


def furniture_with_break(kind, name):
    r = Report()
    p = r.page()
    r.band(p, kind, 40 if kind != PAGE_FOOTER else 780, 20, ON_FIRST | ON_LAST | BAND_BREAK)
    r.memo(p, 42 if kind != PAGE_FOOTER else 782, b"[PAGE#]")
    r.band(p, DATA, 100, 300, 0, b"T")
    r.memo(p, 102, b"[LINE#]")
    return name, r


def sub_cycle(length):
    r = Report()
    master = r.page()
    pages = [r.page() for _ in range(length)]
    r.band(master, DATA, 60, 60, 0, b"T")
    r.sub(master, 62, pages[0])
    for k, p in enumerate(pages):
        r.band(p, DATA, 60, 60, 0, b"T")
        r.memo(p, 62, b"page %d" % k)
        r.sub(p, 80, pages[(k + 1) % length])
    return "sub-cycle-%d" % length, r


def tall(where):
    r = Report()
    p = r.page(margins=(36, 900, 36, 36) if where == "margin" else (36, 36, 36, 36))
    target = r.page() if where == "sub" else p
    if where == "sub":
        r.band(p, DATA, 60, 60, 0, b"T")
        r.sub(p, 62, target)
    r.band(target, PAGE_HEADER, 40, 20, ON_FIRST)
    r.memo(target, 42, b"header")
    r.band(target, DATA, 70, 1200, 0, b"T")
    r.memo(target, 72, b"tall [LINE#]", height=1100)
    return "tall-band-" + where, r


def after_title():
    r = Report()
    p = r.page()
    r.band(p, TITLE, 40, 500, 0)
    r.memo(p, 42, b"title")
    r.band(p, DATA, 560, 400, 0, b"T")
    r.memo(p, 562, b"row [LINE#]")
    return "band-after-title", r


def long_split():
    r = Report()
    p = r.page()
    r.band(p, DATA, 60, 20, BAND_STRETCH | BAND_SPLIT, b"T")
    r.memo(p, 62, b"[LINE#] " + b"word " * 700, flags=1 | 2)
    return "split-three-pages", r


def groups_columns():
    r = Report()
    p = r.page(columns=2)
    r.band(p, COLUMN_HEADER, 40, 20)
    r.memo(p, 42, b"col [COLUMN#]")
    r.band(p, GROUP_HEADER, 70, 20, REPEAT, b"[LINE#] div 2")
    r.memo(p, 72, b"group")
    r.band(p, DATA_HEADER, 95, 20, REPEAT)
    r.band(p, DATA, 120, 20, 0, b"T")
    r.memo(p, 122, b"[LINE#]")
    r.band(p, DETAIL, 145, 20, 0, b"U")
    r.memo(p, 147, b"detail")
    r.band(p, GROUP_FOOTER, 170, 20)
    r.memo(p, 172, b"[COUNT(B)]")
    r.band(p, COLUMN_FOOTER, 760, 20)
    r.memo(p, 762, b"foot")
    r.band(p, SUMMARY, 200, 20)
    q = r.page(continues=1)
    r.band(q, DATA, 60, 20, 0, b"V")
    r.memo(q, 62, b"next")
    return "groups-columns", r


def main():
    shapes = [furniture_with_break(PAGE_FOOTER, "page-footer-break"),
              furniture_with_break(PAGE_HEADER, "page-header-break"),
              furniture_with_break(COLUMN_FOOTER, "column-footer-break"),
              sub_cycle(1), sub_cycle(2), sub_cycle(3),
              tall("page"), tall("sub"), tall("margin"),
              after_title(), long_split(), groups_columns()]
    for name, r in shapes:
        with open(name + ".omr", "wb") as f:
            f.write(r.bytes())


main()
