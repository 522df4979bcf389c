#!/usr/bin/env python3
"""Builds the picture fixtures and their reference pixels.

Run by a developer on a machine with Debian's imagemagick, netpbm,
libtiff-tools, giflib-tools, icoutils and libjpeg-turbo-progs; CI only reads
the committed results. Sources: the third-party suites under
/work/shared/data (copied with their licence files) and pictures made here
from ImageMagick's built-in test picture.

Each reference is decoded by a decoder independent of ours (ImageMagick for
BMP and PCX, netpbm's giftopnm for GIF, libtiff's tifftopnm for TIFF, the
libpng tools for PNG, icotool for ICO, djpeg for JPEG) and stored as PPM
(colour) and PGM (alpha). manifest.txt lists one fixture per line:
    <fixture> <reference.ppm or -> [flags]
flags: 1bit (the bitmap must be 1 bit per pixel), tol=N (largest channel
difference allowed where our reader keeps fewer bits than the reference
decoder scales to), alpha=<ref.pgm> (alpha bitmap expected), opaque-only
(colours compared only where the reference alpha is 255), bad (the load
must fail), any (a malformed file: loading must merely be safe), index=N
(picture number inside the file).
"""
import gzip
import os
import shutil
import subprocess
import sys

DATA = os.environ.get("OMX_SHARED_DATA", "/work/shared/data")
HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"
manifest = []


def run(*args, stdin=None):
    return subprocess.run(args, check=True, capture_output=True, input=stdin).stdout


def sh(cmd):
    subprocess.run(cmd, shell=True, check=True)


def out(rel):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def copy(src, rel):
    shutil.copyfile(src, out(rel))
    return rel


def write(rel, data):
    with open(out(rel), "wb") as f:
        f.write(data)
    return rel


def write_ref(rel, pnm):
    """References are PPM or PGM, gzip-compressed."""
    rel += ".gz"
    with open(out(rel), "wb") as f:
        f.write(gzip.compress(pnm, 9, mtime=0))
    return rel


# Malformed files that must load nothing (the others of the bad folders load
# what their data allows, as the readers are meant to).
MUST_FAIL = ("png/bad/", "bmp/b/badwidth.bmp", "bmp/b/reallybig.bmp", "bmp/b/badbitcount.bmp",
             "gif/bad/decompression_bomb.gif", "gif/bad/zero_width.gif", "tiff/bad/quad-tile.jpg.tiff",
             "jpeg/bad/header-only.jpg", "pcx/bad/ossfuzz.pcx")


def add(rel, ref, *flags):
    if ref is None:  # the reference decoder refused the file
        ref, flags = "-", ("any",)
    if flags == ("any",) and rel.startswith(MUST_FAIL):
        flags = ("bad",)
    manifest.append(" ".join([rel, ref] + list(flags)))


def tolerant(make):
    def wrapped(*args, **kwargs):
        try:
            return make(*args, **kwargs)
        except subprocess.CalledProcessError:
            return None
    return wrapped


@tolerant
def ref_im(rel, frame=""):
    ppm = run(CONVERT, out(rel) + frame, "-depth", "8", "ppm:-")
    return write_ref(rel + ".ppm", ppm)


# ---- BMP: BMP Suite -------------------------------------------------------------
def bmp():
    suite = os.path.join(DATA, "bmpsuite")
    for f in ("COPYING.txt", "readme.txt", "SOURCE.md"):
        copy(os.path.join(suite, f), "bmp/" + f)
    tolerances = {"rgb16.bmp": 7, "rgb16-565.bmp": 7, "rgb16-565pal.bmp": 7, "rgb16bfdef.bmp": 7,
                  "rgb16-231.bmp": None, "rgb16-3103.bmp": None}
    one_bit = {"pal1.bmp", "pal1wb.bmp"}
    skip = {"pal1bg.bmp", "rgb32bf.bmp"}  # coloured 1-bit palette; 32-bit masks (kept raw)
    for name in sorted(os.listdir(os.path.join(suite, "g"))):
        rel = copy(os.path.join(suite, "g", name), "bmp/g/" + name)
        if name in skip:
            add(rel, "-", "any")
            continue
        flags = ["1bit"] if name in one_bit else []
        if tolerances.get(name):
            flags.append("tol=%d" % tolerances[name])
        add(rel, ref_im(rel), *flags)
    for name in sorted(os.listdir(os.path.join(suite, "b"))):
        add(copy(os.path.join(suite, "b", name), "bmp/b/" + name), "-", "any")
    add(copy(os.path.join(suite, "q", "pal8os2v2.bmp"), "bmp/q/pal8os2v2.bmp"), "-", "any")
    for name in ("pal8offs.bmp", "pal8oversizepal.bmp", "rgb24largepal.bmp"):
        rel = copy(os.path.join(suite, "q", name), "bmp/q/" + name)
        add(rel, ref_im(rel))
    for name in ("pal4rlecut.bmp", "pal8rlecut.bmp", "rgb24jpeg.bmp", "rgb24png.bmp", "rgba64.bmp"):
        add(copy(os.path.join(suite, "q", name), "bmp/q/" + name), "-", "any")


# ---- PNG: PngSuite ---------------------------------------------------------------
def png():
    suite = os.path.join(DATA, "pngsuite")
    for f in ("PngSuite.LICENSE", "PngSuite.README", "SOURCE.md"):
        copy(os.path.join(suite, f), "png/" + f)
    good = ["basn0g01", "basn0g02", "basn0g04", "basn0g08", "basn0g16", "basn2c08", "basn2c16",
            "basn3p02", "basn3p04", "basn3p08", "basn4a08", "basn4a16", "basn6a08", "basn6a16",
            "basi0g01", "basi0g08", "basi2c08", "basi3p08", "basi4a08", "basi6a08", "basi6a16",
            "tbbn3p08", "tp0n2c08", "tbrn2c08", "s09i3p02", "s39n3p04", "ct1n0g04",
            "f02n2c08", "f04n2c08", "z09n2c08", "cdsn2c08", "bgan6a08"]
    for name in good:
        rel = copy(os.path.join(suite, "png", name + ".png"), "png/" + name + ".png")
        ppm = run("pngtopam", out(rel))
        ppm = run("pamtopnm", stdin=ppm) if b"TUPLTYPE" in ppm[:80] else ppm
        ref = write_ref(rel + ".ppm", run("pnmtopnm", stdin=ppm) if False else run("pamdepth", "255", stdin=ppm))
        flags = ["1bit"] if name.endswith(("g01", "p01")) else []
        if name.endswith("16"):
            flags.append("tol=1")  # our reader keeps the high byte, pngtopam rounds
        colour_type = int(name[4]) if name[4].isdigit() else 0
        if colour_type in (4, 6):
            alpha = run("pngtopam", "-alphapam", out(rel))
            mask = run("pamchannel", "-infile=-", "-tupletype=GRAYSCALE", str(3 if colour_type == 6 else 1), stdin=alpha)
            flags.append("alpha=" + write_ref(rel + ".alpha.pgm", run("pamtopnm", stdin=run("pamdepth", "255", stdin=mask))))
        add(rel, ref, *flags)
    # 1-bit palette pictures show as black and white, whatever the palette.
    for name in ("basn3p01", "s01i3p01", "s01n3p01"):
        add(copy(os.path.join(suite, "png", name + ".png"), "png/" + name + ".png"), "-", "1bit")
    for name in sorted(os.listdir(os.path.join(suite, "png"))):
        if name.startswith("x"):
            add(copy(os.path.join(suite, "png", name), "png/bad/" + name), "-", "any")


# ---- TIFF: libtiff's images and pictures made with tiffcp --------------------------
def tiff():
    suite = os.path.join(DATA, "libtiff-images")
    for f in ("LICENSE.md", "SOURCE.md", "README.txt"):
        copy(os.path.join(suite, f), "tiff/" + f)
    cases = {"rgb-3c-8b.tiff": [], "minisblack-1c-8b.tiff": [], "minisblack-1c-16b.tiff": ["tol=1"],
             "miniswhite-1c-1b.tiff": ["1bit"], "palette-1c-8b.tiff": [], "palette-1c-4b.tiff": [],
             "lzw-single-strip.tiff": ["1bit"], "testfax4.tiff": ["1bit"],
             "test_two_ifds.tif": []}
    for name, flags in cases.items():
        rel = copy(os.path.join(suite, "images", name), "tiff/" + name)
        add(rel, tiff_ref(rel), *flags)
    for name in ("test_ifd_loop_to_self.tif", "test_ifd_loop_to_first.tif", "test_ifd_loop_subifd.tif",
                 "quad-tile.jpg.tiff", "testfax3_bug_513.tiff", "deflate-last-strip-extra-data.tiff", "testfax3_bug54_1dnoEOL.tif"):
        add(copy(os.path.join(suite, "images", name), "tiff/bad/" + name), "-", "any")
    base = out("tiff/made/source.tif")
    sh(f"{CONVERT} rose: -compress none {base}")
    sh(f"{CONVERT} rose: -colorspace gray -threshold 50% -type bilevel -depth 1 -compress none {out('tiff/made/bilevel.tif')}")
    made = {
        "lzw-pred.tif": "-c lzw:2", "lzw-pred-be.tif": "-c lzw:2 -B", "lzw.tif": "-c lzw",
        "packbits.tif": "-c packbits", "strips.tif": "-c lzw -r 7", "planar.tif": "-p separate",
        "planar-lzw.tif": "-p separate -c lzw -r 10",
    }
    for name, opts in made.items():
        rel = "tiff/made/" + name
        sh(f"tiffcp {opts} {base} {out(rel)}")
        add(rel, tiff_ref(rel))
    fax = {"g3-1d.tif": "-c g3:1d", "g3-2d.tif": "-c g3:2d", "g3-fill.tif": "-c g3:2d:fill",
           "g4.tif": "-c g4", "g4-lsb.tif": "-c g4 -f lsb2msb", "g3-lsb.tif": "-c g3:1d -f lsb2msb",
           "none-1b.tif": "-c none", "packbits-1b.tif": "-c packbits"}
    for name, opts in fax.items():
        rel = "tiff/made/" + name
        sh(f"tiffcp {opts} -r 9 {out('tiff/made/bilevel.tif')} {out(rel)}")
        add(rel, tiff_ref(rel), "1bit")
    os.remove(base)
    os.remove(out("tiff/made/bilevel.tif"))


@tolerant
def tiff_ref(rel):
    return write_ref(rel + ".ppm", run("pamdepth", "255", stdin=to_ppm(run("tifftopnm", "-quiet", out(rel)))))


def to_ppm(pnm):
    return run("pnmtoplainpnm", stdin=pnm) and run("ppmtoppm", stdin=pnm)


# ---- GIF ------------------------------------------------------------------------------
def gif():
    pillow = os.path.join(DATA, "pillow-gif-ico-cur-pcx")
    imagers = os.path.join(DATA, "image-rs-gif-ico-pcx")
    copy(os.path.join(pillow, "LICENSE"), "gif/LICENSE.pillow")
    copy(os.path.join(pillow, "SOURCE.md"), "gif/SOURCE.pillow.md")
    copy(os.path.join(imagers, "LICENSE-MIT"), "gif/LICENSE-MIT.image-rs")
    copy(os.path.join(imagers, "SOURCE.md"), "gif/SOURCE.image-rs.md")
    # Its encoder goes on after the code table is full without a clear code:
    # our reader stops there (gif_test.cpp checks the part before).
    rel = copy(os.path.join(pillow, "gif", "iss634.gif"), "gif/iss634.gif")
    gif_ref(rel)
    add(rel, "-")
    for name in ("hopper.gif", "chi.gif", "transparent.gif", "text_mono.gif",
                 "no_palette_with_background.gif", "dispose_bgnd.gif", "test.colors.gif"):
        rel = copy(os.path.join(pillow, "gif", name), "gif/" + name)
        add(rel, gif_ref(rel))
    for sub, name in (("simple", "sample_1.gif"), ("anim", "interlaced.gif")):
        rel = copy(os.path.join(imagers, "images/gif", sub, name), "gif/" + name)
        add(rel, gif_ref(rel))
    for name in ("zero_width.gif", "decompression_bomb.gif", "decompression_bomb_extents.gif", "no_palette.gif"):
        add(copy(os.path.join(pillow, "gif", name), "gif/bad/" + name), "-", "any")
    sh(f"{CONVERT} rose: {out('gif/made/rose.gif')}")
    sh(f"{CONVERT} rose: -interlace GIF {out('gif/made/rose-interlaced.gif')}")
    sh(f"{CONVERT} rose: -colorspace gray -threshold 50% -type bilevel {out('gif/made/bilevel.gif')}")
    sh(f"{CONVERT} -size 30x20 xc:red -size 30x20 xc:blue -size 30x20 xc:lime +adjoin -adjoin {out('gif/made/three.gif')}")
    for name in ("rose.gif", "rose-interlaced.gif"):
        add("gif/made/" + name, gif_ref("gif/made/" + name))
    add("gif/made/bilevel.gif", gif_ref("gif/made/bilevel.gif"), "1bit")
    add("gif/made/three.gif", gif_ref("gif/made/three.gif"))
    add("gif/made/three.gif", gif_ref("gif/made/three.gif", 1), "index=1")


@tolerant
def gif_ref(rel, image=0):
    ppm = run("giftopnm", "--image=%d" % (image + 1), out(rel))
    suffix = "" if image == 0 else ".%d" % image
    return write_ref(rel + suffix + ".ppm", run("pamdepth", "255", stdin=run("ppmtoppm", stdin=ppm)))


@tolerant
def ref_pcx(rel):
    """netpbm's pcxtoppm; ImageMagick for the files it refuses."""
    try:
        return write_ref(rel + ".ppm", run("ppmtoppm", stdin=run("pcxtoppm", out(rel))))
    except subprocess.CalledProcessError:
        return ref_im(rel)


# ---- PCX ------------------------------------------------------------------------------
def pcx():
    pillow = os.path.join(DATA, "pillow-gif-ico-cur-pcx")
    imagers = os.path.join(DATA, "image-rs-gif-ico-pcx")
    copy(os.path.join(pillow, "LICENSE"), "pcx/LICENSE.pillow")
    copy(os.path.join(imagers, "LICENSE-MIT"), "pcx/LICENSE-MIT.image-rs")
    for name in ("01r_00.pcx", "odd_stride.pcx", "p_4_planes.pcx", "pil184.pcx"):
        rel = copy(os.path.join(pillow, "pcx", name), "pcx/" + name)
        add(rel, ref_pcx(rel), *(["1bit"] if name == "pil184.pcx" else []))
    for name in ("24bit.pcx", "256-palette.pcx"):
        rel = copy(os.path.join(imagers, "images/pcx/images", name), "pcx/" + name)
        add(rel, ref_pcx(rel))
    add(copy(os.path.join(pillow, "pcx", "ossfuzz-4836216264589312.pcx"), "pcx/bad/ossfuzz.pcx"), "-", "any")
    sh(f"{CONVERT} rose: {out('pcx/made/rose24.pcx')}")
    sh(f"{CONVERT} rose: -colors 200 {out('pcx/made/rose8.pcx')}")
    sh(f"{CONVERT} rose: -colorspace gray -threshold 50% -type bilevel {out('pcx/made/bilevel.pcx')}")
    for name in ("rose24.pcx", "rose8.pcx", "bilevel.pcx"):
        add("pcx/made/" + name, ref_pcx("pcx/made/" + name))


# ---- ICO ------------------------------------------------------------------------------
def ico():
    pillow = os.path.join(DATA, "pillow-gif-ico-cur-pcx")
    imagers = os.path.join(DATA, "image-rs-gif-ico-pcx")
    copy(os.path.join(pillow, "LICENSE"), "ico/LICENSE.pillow")
    copy(os.path.join(imagers, "LICENSE-MIT"), "ico/LICENSE-MIT.image-rs")
    sources = [(os.path.join(pillow, "ico", n), n) for n in ("python.ico", "hopper.ico", "pillow.ico")]
    sources += [(os.path.join(imagers, "images/ico/images", n), n) for n in
                ("smile.ico", "bmp-24bpp-mask.ico", "bmp-32bpp-alpha.ico", "png-32bpp-alpha.ico",
                 "multiple_entries_with_different_bit_depth.ico", "two-entry-order-test.ico")]
    for src, name in sources:
        rel = copy(src, "ico/" + name)
        try:
            add_ico(rel)
        except subprocess.CalledProcessError:
            add(rel, None)
    for name in ("truncated_mask_32bpp.ico", "lenient-bpp.ico", "bmp_v5_with_icc.ico"):
        add(copy(os.path.join(imagers, "images/ico/images", name), "ico/bad/" + name), "-", "any")
    add(copy(os.path.join(pillow, "ico", "decompression_bomb.ico"), "ico/bad/decompression_bomb.ico"), "-", "any")


def add_ico(rel):
    listing = run("icotool", "-l", out(rel)).decode().splitlines()
    entries = []
    for line in listing:
        fields = dict(f.lstrip("-").split("=", 1) for f in line.split() if "=" in f)
        entries.append(fields)
    chosen = 0
    if len(entries) > 1:
        for i, e in enumerate(entries):
            if e.get("width") == "32" and e.get("height") == "32":
                chosen = i
    tmp = out(rel + ".tmp.png")
    sh(f"icotool -x --index={chosen + 1} -o {tmp} {out(rel)}")
    colour = run("pamdepth", "255", stdin=run("pngtopam", tmp))
    colour = run("ppmtoppm", stdin=colour) if colour[:2] != b"P6" else colour
    alpha = run("pngtopam", "-alphapam", tmp)
    has_alpha = b"RGB_ALPHA" in alpha[:100] or b"GRAYSCALE_ALPHA" in alpha[:100]
    flags = ["opaque-only"]
    # A 24-bit icon keeps no mask: its pictures are opaque.
    if has_alpha and "bit-depth=24" not in listing[chosen]:
        depth = 4 if b"RGB_ALPHA" in alpha[:100] else 2
        mask = run("pamchannel", "-infile=-", "-tupletype=GRAYSCALE", str(depth - 1), stdin=alpha)
        flags.append("alpha=" + write_ref(rel + ".alpha.pgm", run("pamtopnm", stdin=run("pamdepth", "255", stdin=mask))))
    os.remove(tmp)
    add(rel, write_ref(rel + ".ppm", colour), *flags)


# ---- JPEG -----------------------------------------------------------------------------
def jpeg():
    src = out("jpeg/source.ppm")
    sh(f"{CONVERT} rose: {src}")
    for name, opts in (("baseline.jpg", ""), ("progressive.jpg", "-progressive"),
                       ("grey.jpg", "-grayscale"), ("q30.jpg", "-quality 30 -optimize")):
        rel = "jpeg/" + name
        sh(f"cjpeg {opts} -outfile {out(rel)} {src}")
        add(rel, write_ref(rel + ".ppm", run("ppmtoppm", stdin=run("djpeg", "-dct", "int", "-pnm", out(rel)))))
    os.remove(src)
    # Adobe CMYK (inverted values), checked by pcx_jpeg_test.cpp.
    sh(f"{CONVERT} rose: -colorspace CMYK -quality 95 {out('jpeg/cmyk.jpg')}")
    ref_im("jpeg/cmyk.jpg")
    whole = open(out("jpeg/baseline.jpg"), "rb").read()
    add(write("jpeg/bad/truncated.jpg", whole[: len(whole) // 2]), "-", "any")
    add(write("jpeg/bad/header-only.jpg", whole[:200]), "-", "any")


# ---- metafiles and blobs: seeds for the fuzz targets --------------------------------
def metafiles():
    import struct

    def emf(records):
        body = b"".join(struct.pack("<II", t, 8 + 4 * len(p)) + struct.pack("<%di" % len(p), *p) for t, p in records)
        body += struct.pack("<IIIII", 14, 20, 0, 16, 20)
        header = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, 99, 49, 0, 0, 2646, 1323,
                             0x464D4520, 0x10000, 88 + len(body), len(records) + 2, 4, 0, 0, 0, 0, 1000, 1000, 264, 264)
        return header + body

    def wmf(records):
        body = b"".join(struct.pack("<IH", 3 + len(p), f) + struct.pack("<%dh" % len(p), *p) for f, p in records)
        body += struct.pack("<IH", 3, 0)
        words = (18 + len(body)) // 2
        placeable = struct.pack("<IH4hHIH", 0x9AC6CDD7, 0, 0, 0, 1000, 500, 1000, 0, 0)
        return placeable + struct.pack("<HHHIHIH", 1, 9, 0x300, words, 4, 10, 0) + body

    write("metafile/shapes.emf", emf([(39, [1, 0, 0xFF, 0]), (37, [1]), (43, [10, 10, 90, 40]),
                                      (86, [0, 0, 0, 0, 3, 0x00050005, 0x00140005, 0x0014000A]),
                                      (27, [1, 1]), (54, [50, 30]), (84, [0, 0, 0, 0, 1, 0, 0, 5, 5, 2, 88, 0, 0, 0, 0, 0, 0x00420041])]))
    write("metafile/shapes.wmf", wmf([(0x02FC, [0, 0xFF, 0, 0]), (0x012D, [0]), (0x041B, [400, 900, 100, 100]),
                                      (0x0418, [450, 950, 50, 50]), (0x0325, [2, 0, 0, 500, 250])]))


def blobs():
    def trailer(ext):
        padded = ext.ljust(3, "\0")
        short = "jpg" if ext.lower() == "jpeg" else padded[:3]
        before = padded.encode() if len(padded) > 3 else b""
        return before + bytes([2]) + b"DR" + bytes([len(padded), 4]) + b"DAZE" + bytes([3]) + short.encode()

    jpeg = open(out("jpeg/baseline.jpg"), "rb").read()
    png = open(out("png/basn2c08.png"), "rb").read()
    bmp_ = open(out("bmp/g/pal4.bmp"), "rb").read()
    write("blob/jpeg-trailer.bin", jpeg + trailer("jpeg"))
    write("blob/png-trailer.bin", png + trailer("png"))
    write("blob/old-trailer.bin", png + bytes([4]) + b"DAZE" + bytes([3]) + b"png")
    write("blob/wrapped-bmp.bin", bytes([1, 0, 0, 1, 0, 0, 0, 0]) + bmp_)
    write("blob/wrapped-jpeg.bin", b"OLE wrapper " * 4 + jpeg)


def add_crashers():
    """Files that once made a reader fail under the sanitizers: loading them
    must stay safe."""
    for name in sorted(os.listdir(os.path.join(HERE, "crashers"))):
        add("crashers/" + name, "-", "any")


STEPS = {"bmp": bmp, "png": png, "tiff": tiff, "gif": gif, "pcx": pcx, "ico": ico, "jpeg": jpeg,
         "metafiles": metafiles, "blobs": blobs}


def main():
    if len(sys.argv) > 1:  # only some steps, the manifest untouched
        for name in sys.argv[1:]:
            STEPS[name]()
        return
    if os.path.exists(os.path.join(HERE, "manifest.txt")):
        os.remove(os.path.join(HERE, "manifest.txt"))
    for step in STEPS.values():
        step()
    add_crashers()
    with open(os.path.join(HERE, "manifest.txt"), "w") as f:
        f.write("# fixture reference [flags]; made by make_fixtures.py\n")
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
