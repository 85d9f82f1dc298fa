#!/usr/bin/env python3
"""Times qv beside the tools a user would otherwise reach for.

Usage: bench/run_benchmarks.py BUILD_DIR [--runs N] [--only NAME] [--out FILE] [--note TEXT]
                               [--no-instructions]

Makes the benchmark pictures once (under BUILD_DIR/bench/pictures), runs every
case N times (median wall time, largest peak resident size of any process of
the command), and writes the table as Markdown, with each case's targets and
whether they are met. The readers' jobs are also timed against a peer and
against floors built from the libraries' own APIs (bench/floors/*.c, compiled
here), ours and theirs interleaved run by run, with callgrind's instruction
counts beside the times when valgrind is there. Nothing here fails a build: a tool that is missing is
reported and its row left out, and a missed target is only written down.
"""
import argparse
import os
import re
import resource
import shlex
import shutil
import statistics
import subprocess
import sys
import time
from collections import namedtuple
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CONVERT = "/usr/bin/convert"  # ImageMagick itself, not a stand-in on PATH
WIDTH, HEIGHT = 4000, 3000
G4_SHORT = (2480, 3508)
G4_TALL = (2480, 30000)
LETTER_DOTS = "2550 3300"  # a letter page at 300 dpi

# One timed case: our command beside [(their name, their command, tools needed)],
# and the targets ours should meet (see time_target and peak_target).
Case = namedtuple("Case", "group label ours theirs targets", defaults=((),))
TARGET_NOTES = (
    "Each target compares the median times (or our peak) of the case's rows above. The JPEG is baseline, "
    "quality 90 with 4:2:0 chroma, about 0.7 MB: the smooth plasma costs a decoder less than a camera "
    "photograph of that size (3 to 5 MB) would. ImageMagick 6 reduces a JPEG as it reads it only by the whole "
    "factor between the stored and the asked size, so `-define jpeg:size=2048x1536` reads this picture whole; "
    "the `jpeg:size=1024x768` row shows its reduced read (3/8). qv reads it at 1/2 (2000x1500) to show it and "
    "whole to print it. The LZW TIFF has the horizontal differencing predictor, as ImageMagick writes it. "
    "avifdec (libavif 0.11) decodes with one thread unless given -j; qv decodes AV1 with dav1d's threads, one a "
    "core, and turns its rows into RGB on up to four, so the AVIF target is avifdec -j all."
)


START_UP_NOTES = (
    "The start-up target is held back by the shared C++ runtime's own start, the loader's symbol lookups for "
    "libstdc++'s relocations: callgrind counts 1.72 million instructions for an empty C++ program on the shared "
    "libstdc++, 0.16 million with it linked in, and about 0.25 million for giftext's whole run. The runtime stays "
    "shared because the host modules and libheif, loaded when chosen, bring it in any case. qv ANYID counted 39.4 "
    "million instructions when libheif (with libde265's tables) and libcups were loaded at start, 2.7 million "
    "since they are opened at their first use."
)


# A reader's job against its peer and its floors: (name, command, tools needed)
# each, and targets as ("text", name, limit): ours at most limit x that one.
FloorJob = namedtuple("FloorJob", "label ours peers targets")
FLOOR_NOTES = (
    "Each job's commands ran interleaved (ours, then each other, then ours again, the given number of runs), so "
    "the load of the machine falls on all of them alike. Floors are small C programs against the libraries' own "
    "APIs (bench/floors): libtiff's TIFFReadScanline over every row, zlib's inflate over the PNG's IDAT data and "
    "nothing else, libpng's png_read_row with no transformation; the peer of the PNG is libspng's progressive "
    "decode to 8-bit RGB. Instructions are callgrind's count for one run of the command (ours includes starting "
    "the engine and its emulated machine). Debian's libpng is built without its SSE2 filter code, so its "
    "scalar unfilter (Paeth, for these rows) is more than half of its own row decode's instructions; the engine "
    "reads a plain PNG's data itself (zlib's inflate and Adler-32, its own unfilter, Paeth in vector "
    "lanes two rows at once), and of the PNG view's instructions inflate is about two fifths and the Paeth "
    "unfilter about as much."
)
FLOOR_SOURCES = {
    "tiff_rows": ("tiff_rows.c", "libtiff-4"),
    "png_inflate": ("png_inflate.c", "zlib"),
    "png_rows": ("png_rows.c", "libpng"),
    "spng_rows": ("spng_rows.c", "spng"),
}


def sh(command, **kwargs):
    subprocess.run(command, shell=True, check=True, **kwargs)


def make_pictures(folder: Path):
    """The pictures are procedural (a seeded plasma), so every run is alike."""
    folder.mkdir(parents=True, exist_ok=True)
    base = folder / "base.ppm"
    if not base.exists():
        print("bench: making the 4000x3000 picture", flush=True)
        sh(f"{CONVERT} -seed 7 -size {WIDTH // 4}x{HEIGHT // 4} plasma:fractal -blur 0x1 "
           f"-resize {WIDTH}x{HEIGHT}! -depth 8 ppm:{base}.part")
        os.rename(f"{base}.part", base)
    targets = {
        "bmp24.bmp": f"{CONVERT} {base} BMP3:{{out}}",
        "gif256.gif": f"{CONVERT} {base} +dither -colors 256 {{out}}",
        # PCX holds at most 8 bits per pixel for the engine: the GIF's 256 colours.
        "pcx256.pcx": f"{CONVERT} {folder}/gif256.gif {{out}}",
        "tga24.tga": f"{CONVERT} {base} -compress RLE {{out}}",
        "tiff24.tif": f"{CONVERT} {base} -compress none {{out}}",
        "tifflzw.tif": f"{CONVERT} {base} -compress LZW -define tiff:predictor=2 {{out}}",
        "png24.png": f"{CONVERT} {base} -define png:bit-depth=8 PNG24:{{out}}",
        # A baseline camera-style JPEG: quality 90, chroma halved both ways.
        "jpeg90.jpg": f"{CONVERT} {base} -quality 90 -sampling-factor 4:2:0 -interlace none JPEG:{{out}}",
        # The photographs of a phone or a browser, each made by its format's own encoder.
        "webp80.web": f"cwebp -quiet -q 80 {base} -o {{out}}",
        "heic80.hei": f"heif-enc -q 80 {folder}/png24.png -o {{out}}.heic && mv {{out}}.heic {{out}}",
        "avif.avi": f"avifenc -s 8 -j 4 {folder}/png24.png {{out}}.avif > /dev/null && mv {{out}}.avif {{out}}",
        # A small picture: what a start-up costs, before any work.
        "small.gif": f"{CONVERT} {base} -resize 64x48 -colors 16 {{out}}",
        "g4_short.tif": [CONVERT, "-size", f"{G4_SHORT[0]}x{G4_SHORT[1]}", "xc:white",
                         "-font", "DejaVu-Sans-Mono", "-pointsize", "34", "-fill", "black",
                         "-annotate", "+150+200", "{text}", "-threshold", "50%", "-monochrome",
                         "-compress", "Group4", "{out}"],
        # ImageMagick's pixel cache refuses pages this tall: stack the short page with netpbm.
        "g4_tall.tif": (f"tifftopnm {folder}/g4_short.tif > {folder}/g4_short.pbm && "
                        f"pnmcat -tb {' '.join([f'{folder}/g4_short.pbm'] * 9)} "
                        f"| pamcut -top 0 -height {G4_TALL[1]} | pamtotiff -g4 > {{out}} && "
                        f"rm {folder}/g4_short.pbm"),
    }
    page_text = folder / "page.txt"
    if not page_text.exists():
        # A typed page: seeded pseudo-words, 78 lines of about 100 characters.
        import random
        rng = random.Random(11)
        letters = "etaoinshrdlucmfwypvbgkjqxz"
        def word():
            return "".join(rng.choice(letters[:rng.randint(8, 26)]) for _ in range(rng.randint(2, 10)))
        lines = []
        for _ in range(78):
            line = ""
            while len(line) < 95:
                line += word() + " "
            lines.append(line.rstrip())
        page_text.write_text("\n".join(lines))
    for name, command in targets.items():
        final = folder / name
        if not final.exists():
            print(f"bench: making {name}", flush=True)
            out = folder / f"part-{name}"  # renamed when whole, so a broken run is redone
            if isinstance(command, list):
                text = page_text.read_text()
                subprocess.run([a.format(out=out, text=text) if "{" in a else a for a in command], check=True)
            else:
                sh(command.format(out=out))
            out.rename(final)
    palette = folder / "palette.ppm"
    if not palette.exists():
        # A 256-colour map for the remap tools: a 6x7x6 colour cube and four greys.
        colours = [(r * 51, g * 255 // 6, b * 51) for r in range(6) for g in range(7) for b in range(6)]
        colours += [(v, v, v) for v in (32, 96, 160, 224)]
        with open(palette, "wb") as f:
            f.write(f"P6\n{len(colours)} 1\n255\n".encode())
            f.write(bytes(c for rgb in colours for c in rgb))
    return folder


def run_once(command, cwd, env, check_answer):
    """Wall seconds and the peak resident size (KiB) of the command's largest process.

    GNU time reports the size: measured from Python, the forked interpreter's own
    pages would count as the child's peak."""
    peak_file = Path(cwd) / "peak.txt"
    start = time.perf_counter()
    process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peak_file), "/bin/sh", "-c", command],
                             cwd=cwd, env=env, capture_output=True)
    elapsed = time.perf_counter() - start
    if process.returncode != 0:
        lines = process.stderr.decode(errors="replace").strip().splitlines() or [""]
        raise RuntimeError(f"{command}: exit {process.returncode}", lines[0][:120])
    if check_answer:
        answers = process.stdout.decode(errors="replace").split()
        if not answers or not all(a.startswith("00") for a in answers):
            raise RuntimeError(command, f"answered {answers}")
    return elapsed, int(peak_file.read_text().split()[-1])


def measure(command, runs, cwd, env, check_answer=False):
    times, peaks = [], []
    for _ in range(runs):
        elapsed, peak = run_once(command, cwd, env, check_answer)
        times.append(elapsed)
        peaks.append(peak)
    return statistics.median(times), max(peaks)


def have(*tools):
    return all(shutil.which(t.split()[0]) for t in tools)


def time_target(limit, *tools):
    """Ours takes at most `limit` times the fastest of `tools` (their names in the case)."""
    def check(ours, theirs):
        times = [theirs[t][0] for t in tools if t in theirs]
        if not times:
            return None, "not measured"
        best = min(times)
        return ours[0] <= limit * best, f"{ours[0]:.3f} s against {best:.3f} s ({ours[0] / best:.2f})"
    best = "the fastest of " if len(tools) > 1 else ""
    return f"time at most {limit:g} x {best}{' / '.join(tools)}", check


def peak_target(limit_mib):
    """Our peak resident size stays under `limit_mib`."""
    def check(ours, _theirs):
        return mib(ours[1]) < limit_mib, f"{mib(ours[1]):.1f} MiB"
    return f"peak under {limit_mib:g} MiB", check


def netpbm_fed(to_pnm, stages):
    """The name of a netpbm pipeline: its decoder named when another package's (netpbm's are XtoY)."""
    decoder = to_pnm.split()[0]
    outside = not re.search(r"to(pnm|ppm|pgm|pam)$", decoder)
    return f"{to_pnm} | netpbm {stages}" if outside else f"netpbm {stages}"


def cases(qv, pics, scratch):
    """The Case of every comparison."""
    p = pics
    o = scratch
    view43 = "--video svga:14:1024 ANY"
    decode = [
        ("GIF 256 colours", "gif256.gif", [
            ("giflib gif2rgb", f"gif2rgb -1 -o {o}/out.rgb {p}/gif256.gif", ["gif2rgb"]),
            ("netpbm giftopnm", f"giftopnm {p}/gif256.gif > {o}/out.pnm", ["giftopnm"]),
            ("ImageMagick", f"{CONVERT} {p}/gif256.gif ppm:{o}/out.pnm", [CONVERT]),
        ]),
        ("BMP 24-bit", "bmp24.bmp", [
            ("netpbm bmptopnm", f"bmptopnm {p}/bmp24.bmp > {o}/out.pnm", ["bmptopnm"]),
            ("ImageMagick", f"{CONVERT} {p}/bmp24.bmp ppm:{o}/out.pnm", [CONVERT]),
        ]),
        ("PCX 256 colours", "pcx256.pcx", [
            ("netpbm pcxtoppm", f"pcxtoppm {p}/pcx256.pcx > {o}/out.pnm", ["pcxtoppm"]),
            ("ImageMagick", f"{CONVERT} {p}/pcx256.pcx ppm:{o}/out.pnm", [CONVERT]),
        ]),
        ("TGA 24-bit RLE", "tga24.tga", [
            ("netpbm tgatoppm", f"tgatoppm {p}/tga24.tga > {o}/out.pnm", ["tgatoppm"]),
            ("ImageMagick", f"{CONVERT} {p}/tga24.tga ppm:{o}/out.pnm", [CONVERT]),
        ]),
        ("TIFF 24-bit", "tiff24.tif", [
            ("libtiff tiff2rgba", f"tiff2rgba {p}/tiff24.tif {o}/out.tif", ["tiff2rgba"]),
            ("netpbm tifftopnm", f"tifftopnm {p}/tiff24.tif > {o}/out.pnm", ["tifftopnm"]),
            ("ImageMagick", f"{CONVERT} {p}/tiff24.tif ppm:{o}/out.pnm", [CONVERT]),
        ]),
        ("TIFF 24-bit LZW", "tifflzw.tif", [
            ("libtiff tiff2rgba", f"tiff2rgba {p}/tifflzw.tif {o}/out.tif", ["tiff2rgba"]),
            ("netpbm tifftopnm", f"tifftopnm {p}/tifflzw.tif > {o}/out.pnm", ["tifftopnm"]),
            ("ImageMagick", f"{CONVERT} {p}/tifflzw.tif ppm:{o}/out.pnm", [CONVERT]),
        ], [time_target(1, "netpbm tifftopnm")]),
        ("PNG RGB 8-bit", "png24.png", [
            ("netpbm pngtopam", f"pngtopam {p}/png24.png > {o}/out.pnm", ["pngtopam"]),
            ("ImageMagick", f"{CONVERT} {p}/png24.png ppm:{o}/out.pnm", [CONVERT]),
        ], [time_target(1, "netpbm pngtopam")]),
    ]
    result = []
    for label, name, theirs, *targets in decode:
        result.append(Case("Showing a 4000x3000 picture best-fit in mode 43 (the whole view) against decoding it",
                           label, f'{qv} {view43} "/NC:{name} /M43 /SB"', theirs, *targets))

    def imagemagick_remap(name, read_options=""):
        # Read options go before the file name: they tell the reader, not the picture.
        read = f"{read_options} " if read_options else ""
        return (f"ImageMagick {read}-resize -dither FloydSteinberg -remap",
                f"{CONVERT} {read}{p}/{name} -resize 1024x768 -dither FloydSteinberg "
                f"-remap {p}/palette.ppm ppm:{o}/out.ppm", [CONVERT])

    def netpbm_remap(name, to_pnm):
        return (netpbm_fed(to_pnm, "pamscale | pnmremap -fs"),
                f"{to_pnm} {p}/{name} | pamscale -xyfit 1024 768 | pnmremap -fs -mapfile={p}/palette.ppm "
                f"> {o}/out.ppm", [to_pnm, "pamscale", "pnmremap"])

    remap_group = "Showing the 4000x3000 picture best-fit in mode 43 with the standard palette (1024x768, 256 colours)"
    for label, name, to_pnm in (("BMP 24-bit", "bmp24.bmp", "bmptopnm"), ("GIF 256 colours", "gif256.gif", "giftopnm")):
        result.append(Case(remap_group, label, f'{qv} {view43} "/NC:{name} /M43 /SB /PS"',
                           [imagemagick_remap(name), netpbm_remap(name, to_pnm)]))
    # The last three ask the library for a reduced decode. ImageMagick reduces by the
    # whole factor between stored and asked size: 4000 / 2048 reads the whole
    # picture, 4000 / 1024 reads it at 3/8.
    jpeg_tools = [imagemagick_remap("jpeg90.jpg"),
                  imagemagick_remap("jpeg90.jpg", "-define jpeg:size=2048x1536"),
                  imagemagick_remap("jpeg90.jpg", "-define jpeg:size=1024x768"),
                  netpbm_remap("jpeg90.jpg", "djpeg -scale 1/4")]
    plain, *others = [tool for tool, _, _ in jpeg_tools]
    result.append(Case(remap_group, "JPEG quality 90, 4:2:0", f'{qv} {view43} "/NC:jpeg90.jpg /M43 /SB /PS"',
                       jpeg_tools, [time_target(0.1, plain), time_target(0.5, *others), peak_target(16)]))

    # A WebP, a HEIC and an AVIF photograph fitted likewise: beside their own decoders alone
    # (to a PNM, no fitting) and ImageMagick fitting them.
    # ImageMagick knows them by their first bytes, whatever the extension.
    # Each view within its decoder's time alone. avifdec decodes with one thread
    # unless told (-j); qv's AV1 decoder takes one a core, so its target is
    # avifdec with as many (-j all).
    photos = (("WebP photo, quality 80", "webp80.web",
               [("libwebp dwebp", f"dwebp -quiet {p}/webp80.web -ppm -o {o}/out.ppm", ["dwebp"])]),
              ("HEIC photo, quality 80", "heic80.hei",
               [("libheif heif-convert", f"heif-convert {p}/heic80.hei {o}/out.y4m > /dev/null", ["heif-convert"])]),
              ("AVIF photo, avifenc defaults", "avif.avi",
               [("libavif avifdec", f"avifdec {p}/avif.avi {o}/out.y4m > /dev/null", ["avifdec"]),
                ("libavif avifdec -j all", f"avifdec -j all {p}/avif.avi {o}/out.y4m > /dev/null", ["avifdec"])]))
    for label, name, decoders in photos:
        result.append(Case(remap_group, label, f'{qv} {view43} "/NC:{name} /M43 /SB /PS"',
                           decoders + [imagemagick_remap(name)], [time_target(1, decoders[-1][0])]))

    def laserjet_pipeline(name, to_pnm):
        return (netpbm_fed(to_pnm, "pamscale | ppmtopgm | pgmtopbm -fs | pbmtolj"),
                f"{to_pnm} {p}/{name} | pamscale -xyfit {LETTER_DOTS} | ppmtopgm | pgmtopbm -fs "
                f"| pbmtolj -resolution 300 > {o}/out.pcl",
                [to_pnm, "pamscale", "ppmtopgm", "pgmtopbm", "pbmtolj"])

    result.append(Case(
        "Printing the 24-bit BMP on a letter page at 300 dpi",
        "LaserJet PCL, dithered",
        f'{qv} PRANY "/NC:bmp24.bmp /OD0 /PRD:OUT.PCL"',
        [laserjet_pipeline("bmp24.bmp", "bmptopnm")]))
    result.append(Case(
        "Printing the 24-bit BMP on a letter page at 300 dpi",
        "PostScript grey",
        f'{qv} PRANY "/NC:bmp24.bmp /OD2 /PRD:OUT.PS"',
        [("netpbm pamscale | ppmtopgm | pnmtops",
          f"bmptopnm {p}/bmp24.bmp | pamscale -xyfit {LETTER_DOTS} | ppmtopgm "
          f"| pnmtops -dpi 300 -nocenter -imagewidth 8.5 > {o}/out.ps",
          ["bmptopnm", "pamscale", "ppmtopgm", "pnmtops"])]))
    result.append(Case(
        "Printing the 24-bit BMP two inches wide at 300 dpi",
        "PostScript colour",
        f'{qv} PRANY "/NC:bmp24.bmp /OD1 /WR2 /WB1.5 /PRD:OUT.PS"',
        [("netpbm pamscale | pnmtops",
          f"bmptopnm {p}/bmp24.bmp | pamscale -xyfit 597 447 "
          f"| pnmtops -dpi 300 -nocenter -imagewidth 2 > {o}/out.ps",
          ["bmptopnm", "pamscale", "pnmtops"])]))
    jpeg_print = laserjet_pipeline("jpeg90.jpg", "djpeg")
    result.append(Case(
        "Printing the JPEG (quality 90, 4:2:0) on a letter page at 300 dpi",
        "JPEG as LaserJet PCL, dithered",
        f'{qv} PRANY "/NC:jpeg90.jpg /OD0 /PRD:OUT.PCL"',
        [jpeg_print], [time_target(0.2, jpeg_print[0])]))
    for name, size in (("g4_short.tif", G4_SHORT), ("g4_tall.tif", G4_TALL)):
        result.append(Case(
            "Printing a G4 fax page as LaserJet PCL",
            f"G4 {size[0]}x{size[1]}",
            f'{qv} PRANY "/NC:{name} /OD0 /PRD:OUT.PCL"',
            [("netpbm tifftopnm | pbmtolj", f"tifftopnm {p}/{name} | pbmtolj -resolution 300 > {o}/out.pcl",
              ["tifftopnm", "pbmtolj"]),
             ("ImageMagick", f"{CONVERT} {p}/{name} pcl:{o}/out.pcl", [CONVERT])]))
    return result


# One job timed against its peer (the programs a user would otherwise run) and
# its floor (the least work the job needs, from the libraries' own programs or
# APIs), the three run in turn so that a change of load meets all of them; the
# target is a limit on ours / peer or ours / floor. `calls` runs each command
# that many times a sample (the times shown are per call). A case measured on
# one core runs the three pinned to one processor, so that a pipeline's stages
# share it as one program's work does.
FloorCase = namedtuple("FloorCase", "label ours peer floor target calls one_core", defaults=(1, False))


def on_one_core(command):
    """The command pinned to the first processor this run may use."""
    cpu = min(os.sched_getaffinity(0))
    return f"taskset -c {cpu} /bin/sh -c {shlex.quote(command)}"


def build_floor_programs(build: Path):
    """The floors that are small C programs against a library, compiled here; None when no compiler or library."""
    out = build / "bench" / "g4_decode_floor"
    source = ROOT / "bench" / "g4_decode_floor.c"
    if not out.exists() or out.stat().st_mtime < source.stat().st_mtime:
        result = subprocess.run(["cc", "-O2", "-o", str(out), str(source), "-ltiff"], capture_output=True)
        if result.returncode != 0:
            print(f"bench: g4_decode_floor not built: {result.stderr.decode(errors='replace')[:200]}")
            return None
    return out


def floor_cases(qv, pics, scratch, g4_floor):
    p, o = pics, scratch
    repeat = 20

    def calls(command):
        return f"i=0; while [ $i -lt {repeat} ]; do {command} > /dev/null; i=$((i + 1)); done"

    result = [
        FloorCase("Grey PostScript print of the JPEG (letter, 300 dpi), on one core",
                  f'{qv} PRANY "/NC:jpeg90.jpg /OD2 /PRD:OUT.PS"',
                  ("djpeg -grayscale | pnmtops",
                   f"djpeg -grayscale {p}/jpeg90.jpg | pnmtops -dpi 300 -nocenter -imagewidth 8.5 > {o}/out.ps"),
                  ("djpeg -grayscale", f"djpeg -grayscale {p}/jpeg90.jpg > /dev/null"),
                  ("peer", 0.8), one_core=True),
        FloorCase("JPEG to a dithered LaserJet page, on one core",
                  f'{qv} PRANY "/NC:jpeg90.jpg /OD0 /PRD:OUT.PCL"',
                  ("djpeg | pamscale | ppmtopgm | pgmtopbm -fs | pbmtolj",
                   f"djpeg {p}/jpeg90.jpg | pamscale -xyfit {LETTER_DOTS} | ppmtopgm | pgmtopbm -fs "
                   f"| pbmtolj -resolution 300 > {o}/out.pcl"),
                  ("djpeg", f"djpeg {p}/jpeg90.jpg > /dev/null"),
                  ("floor", 2), one_core=True),
        FloorCase(f"qv ANYID on a small GIF, per call ({repeat} calls a sample)",
                  calls(f'{qv} ANYID "/NC:small.gif"'),
                  ("giftext", calls(f"giftext {p}/small.gif")),
                  ("/bin/true", calls("/bin/true")),
                  ("peer", 1.5), repeat),
    ]
    if g4_floor:
        result.insert(1, FloorCase(
            f"G4 {G4_SHORT[0]}x{G4_SHORT[1]} page to LaserJet",
            f'{qv} PRANY "/NC:g4_short.tif /OD0 /PRD:OUT.PCL"',
            ("tifftopnm -byrow | pbmtolj", f"tifftopnm -byrow {p}/g4_short.tif | pbmtolj -resolution 300 > {o}/out.pcl"),
            ("libtiff decode (bench/g4_decode_floor.c)", f"{g4_floor} {p}/g4_short.tif > /dev/null"),
            ("floor", 2)))
    return result


def measure_side_by_side(case, runs, cwd, env):
    """Median seconds a call of ours, the peer and the floor, their runs interleaved."""
    times = ([], [], [])
    commands = (case.ours, case.peer[1], case.floor[1])
    if case.one_core:
        commands = tuple(on_one_core(command) for command in commands)
    for _ in range(runs):
        for k, command in enumerate(commands):
            elapsed, _ = run_once(command, cwd, env, check_answer=(k == 0 and case.calls == 1))
            times[k].append(elapsed / case.calls)
    return [statistics.median(t) for t in times]


def side_by_side_section(cases_, runs, cwd, env):
    """The Markdown lines of the interleaved cases and their targets."""
    lines = ["", "## The print path and start-up beside their peer and floor (interleaved runs)", "",
             "Each sample runs ours, the peer and the floor in turn; medians of the samples. "
             "The ratios are ours / peer and ours / floor. A case \"on one core\" runs all three pinned to one "
             "processor (`taskset`), so that a pipeline's stages share it as one program's work does: "
             "the print targets are set in wall time on one core of work.", "", START_UP_NOTES, "",
             "| case | ours s | peer | peer s | floor | floor s | ours/peer | ours/floor | target | met |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    commands = []
    for case in cases_:
        try:
            ours, peer, floor = measure_side_by_side(case, runs, cwd, env)
        except RuntimeError as error:
            print(f"bench: {case.label} failed: {error}")
            continue
        against, limit = case.target
        ratio = ours / (peer if against == "peer" else floor)
        met = "met" if ratio <= limit else "**missed**"
        print(f"bench: {case.label}: ours {ours:.4f} s, peer {peer:.4f} s, floor {floor:.4f} s; "
              f"target ours/{against} at most {limit:g}: {ratio:.2f}, {met}", flush=True)
        lines.append(f"| {cell(case.label)} | {ours:.4f} | {cell(case.peer[0])} | {peer:.4f} | {cell(case.floor[0])} "
                     f"| {floor:.4f} | {ours / peer:.2f} | {ours / floor:.2f} | ours/{against} at most {limit:g} "
                     f"| {ratio:.2f}, {met} |")
        commands += [(case.label, "ours", case.ours), (case.label, case.peer[0], case.peer[1]),
                     (case.label, case.floor[0], case.floor[1])]
    return lines, commands
def build_floors(folder: Path):
    """Compiles the floor programs whose libraries are there; their paths by name."""
    folder.mkdir(parents=True, exist_ok=True)
    built = {}
    for name, (source, package) in FLOOR_SOURCES.items():
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", package], capture_output=True, text=True)
        if flags.returncode != 0:
            print(f"bench: {package} development files missing, {name} left out")
            continue
        program = folder / name
        compile_line = ["cc", "-O2", "-o", str(program), str(ROOT / "bench" / "floors" / source)]
        if subprocess.run(compile_line + flags.stdout.split()).returncode == 0:
            built[name] = program
    return built


def floor_jobs(qv, pics, scratch, floors):
    """The readers' jobs: the view fitted to 1024x768, against a peer and the floors."""
    p, o = pics, scratch
    view = f'{qv} --video svga:14:1024 ANY "/NC:{{}} /M43 /SB"'
    def floor(name, argument):
        return f"{floors[name]} {argument}" if name in floors else None
    jobs = [
        FloorJob("LZW TIFF (predictor)", view.format("tifflzw.tif"), [
            ("tiffcp -c none", f"tiffcp -c none {p}/tifflzw.tif {o}/out.tif", ["tiffcp"]),
            ("libtiff row decode", floor("tiff_rows", f"{p}/tifflzw.tif"), []),
        ], [("time at most 0.7 x tiffcp -c none", "tiffcp -c none", 0.7),
            ("time under libtiff's row decode", "libtiff row decode", 1.0)]),
        FloorJob("PNG RGB 8-bit", view.format("png24.png"), [
            ("libspng", floor("spng_rows", f"{p}/png24.png"), []),
            ("zlib inflate", floor("png_inflate", f"{p}/png24.png"), []),
            ("libpng png_read_row", floor("png_rows", f"{p}/png24.png"), []),
        ], [("time at most 1.7 x zlib inflate", "zlib inflate", 1.7),
            ("time at most 0.6 x libspng", "libspng", 0.6)]),
        FloorJob("GIF 256 colours", view.format("gif256.gif"), [
            ("giflib gif2rgb", f"gif2rgb -1 -o {o}/out.rgb {p}/gif256.gif", ["gif2rgb"]),
        ], [("time at most 0.4 x giflib gif2rgb", "giflib gif2rgb", 0.4)]),
    ]
    return [job._replace(peers=[(n, c, t) for n, c, t in job.peers if c and have(*t)]) for job in jobs]


def instructions(command, cwd, env):
    """Callgrind's instruction count for one run of the command and its children."""
    logs = Path(cwd) / "callgrind-logs"
    shutil.rmtree(logs, ignore_errors=True)
    logs.mkdir()
    # A log a process: the shell's own count is left out with it.
    subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes", "--callgrind-out-file=/dev/null",
                    f"--log-file={logs}/%p.log", "/bin/sh", "-c", command], cwd=cwd, env=env, capture_output=True)
    counts = [int(c) for log in logs.glob("*.log") if "/bin/sh -c" not in log.read_text()
              for c in re.findall(r"Collected : (\d+)", log.read_text())]
    shutil.rmtree(logs, ignore_errors=True)
    return sum(counts) if counts else None


def run_floor_jobs(jobs, runs, cwd, env, count_instructions, only):
    """Times every job's commands interleaved; the Markdown lines and target rows."""
    lines = ["", "## Readers against their peer and their floor: the view fitted to 1024x768", "", FLOOR_NOTES, "",
             "| case | command | median s | instructions | ours / this (time) | ours / this (instructions) |",
             "|---|---|---|---|---|---|"]
    goals, commands = [], []
    for job in jobs:
        if only and only.lower() not in job.label.lower():
            continue
        named = [("ours", job.ours)] + [(name, command) for name, command, _ in job.peers]
        times = {name: [] for name, _ in named}
        for _ in range(runs):
            for name, command in named:
                times[name].append(run_once(command, cwd, env, check_answer=name == "ours")[0])
        medians = {name: statistics.median(values) for name, values in times.items()}
        counts = {name: instructions(command, cwd, env) if count_instructions else None for name, command in named}
        for name, command in named:
            count = counts[name]
            time_ratio = medians["ours"] / medians[name]
            count_ratio = f"{counts['ours'] / count:.2f}" if count and counts["ours"] else ""
            print(f"bench: {job.label}: {name} {medians[name]:.3f} s, {count or '-'} instructions", flush=True)
            lines.append(f"| {job.label} | {cell(name)} | {medians[name]:.3f} | {count or ''} | {time_ratio:.2f} | "
                         f"{count_ratio} |")
            commands.append((job.label, name, command))
        for text, other, limit in job.targets:
            if other not in medians:
                goals.append(f"| {job.label} | {cell(text)} | not measured | not measured |")
                continue
            ratio = medians["ours"] / medians[other]
            met = ratio < limit if limit == 1.0 else ratio <= limit
            figure = f"{medians['ours']:.3f} s against {medians[other]:.3f} s ({ratio:.2f})"
            if counts["ours"] and counts[other]:
                figure += f"; instructions {counts['ours'] / counts[other]:.2f}"
            verdict = "met" if met else "**missed**"
            print(f"bench:   target {text}: {figure}, {verdict}", flush=True)
            goals.append(f"| {job.label} | {cell(text)} | {figure} | {verdict} |")
    return lines, goals, commands


def cell(text):
    """Text for a Markdown table cell: a pipeline's bars escaped."""
    return text.replace("|", "\\|")


def mib(kib):
    return kib / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--only", default="")
    parser.add_argument("--out", default=str(ROOT / "docs" / "benchmarks.md"))
    parser.add_argument("--note", default="", help="a sentence on the run for the header (e.g. other load)")
    parser.add_argument("--side-by-side-only", action="store_true",
                        help="only the print path and start-up beside their peer and floor")
    parser.add_argument("--no-instructions", action="store_true", help="leave out callgrind's instruction counts")
    args = parser.parse_args()

    build = Path(args.build).resolve()
    qv = build / "apps" / "qv"
    if not qv.exists():
        sys.exit(f"bench: {qv} not built")
    pics = make_pictures(build / "bench" / "pictures")
    scratch = build / "bench" / "scratch"
    scratch.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["PIXMATE_DRIVES"] = f"C={pics};D={scratch}"

    lines = []
    commands = []
    goals = []
    current_group = None
    load = os.getloadavg()[0]
    for group, label, ours, theirs, targets in ([] if args.side_by_side_only else cases(qv, pics, scratch)):
        if args.only and args.only.lower() not in (group + " " + label).lower():
            continue
        if group != current_group:
            current_group = group
            lines += ["", f"## {group}", "",
                      "| case | ours s | ours MiB | tool | tool s | tool MiB | time ours/theirs | memory ours/theirs |",
                      "|---|---|---|---|---|---|---|---|"]
        our_time, our_peak = measure(ours, args.runs, scratch, env, check_answer=True)
        print(f"bench: {label}: ours {our_time:.3f} s {mib(our_peak):.1f} MiB", flush=True)
        measured = {}
        for tool, command, needs in theirs:
            if not have(*needs):
                print(f"bench: {tool} missing, skipped")
                continue
            try:
                their_time, their_peak = measure(command, args.runs, scratch, env)
            except RuntimeError as error:
                print(f"bench: {tool} failed: {error}")
                reason = error.args[-1].replace("|", "\\|").replace("`", "'")
                lines.append(f"| {label} | {our_time:.3f} | {mib(our_peak):.1f} | {cell(tool)} | failed: {reason} | | | |")
                continue
            print(f"bench:   {tool}: {their_time:.3f} s {mib(their_peak):.1f} MiB", flush=True)
            measured[tool] = (their_time, their_peak)
            lines.append(f"| {label} | {our_time:.3f} | {mib(our_peak):.1f} | {cell(tool)} | {their_time:.3f} | "
                         f"{mib(their_peak):.1f} | {our_time / their_time:.2f} | {our_peak / their_peak:.2f} |")
        for text, check in targets:
            met, figure = check((our_time, our_peak), measured)
            verdict = "not measured" if met is None else "met" if met else "**missed**"
            print(f"bench:   target {text}: {figure}, {verdict}", flush=True)
            goals.append(f"| {cell(label)} | {cell(text)} | {figure} | {verdict} |")
        commands.append((label, "ours", ours))
        commands += [(label, tool, command) for tool, command, _ in theirs]

    floors = [c for c in floor_cases(qv, pics, scratch, build_floor_programs(build))
              if not args.only or args.only.lower() in c.label.lower()]
    if floors:
        floor_lines, floor_commands = side_by_side_section(floors, args.runs, scratch, env)
        lines += floor_lines
        commands += floor_commands
    floors = build_floors(build / "bench" / "floors")
    count_instructions = not args.no_instructions and have("valgrind")
    floor_lines, floor_goals, floor_commands = run_floor_jobs(
        floor_jobs(qv, pics, scratch, floors), args.runs, scratch, env, count_instructions, args.only)
    if len(floor_lines) > 7:  # a job ran
        lines += floor_lines
    goals += floor_goals
    commands += floor_commands

    header = [
        "# Benchmarks",
        "",
        f"Made by `make bench` (bench/run_benchmarks.py) on {time.strftime('%Y-%m-%d')}, "
        f"{os.cpu_count()} cores; median wall time of {args.runs} runs, peak resident size of the largest "
        "process of the command (a pipeline's stages run at once, so their sum can be higher). Ratios below 1 "
        "mean ours is faster or smaller. Pictures are procedural (seeded ImageMagick plasma) and made once "
        "under BUILD/bench/pictures; `qv` runs headless with `PIXMATE_DRIVES=C=PICS;D=OUT`. "
        f"Load average (1 minute) when the run began: {load:.2f}." + (f" {args.note}" if args.note else ""),
    ]
    if goals:
        lines += ["", "## Targets", "", TARGET_NOTES, "",
                  "| case | target | measured | met |", "|---|---|---|---|"] + goals
    def plain(command):
        return command.replace(str(pics), "PICS").replace(str(scratch), "OUT").replace(str(build), "BUILD")
    appendix = ["", "## Commands", ""] + [f"- {label}, {who}: `{plain(c)}`" for label, who, c in commands]
    text = "\n".join(header + lines + appendix) + "\n"
    Path(args.out).parent.mkdir(parents=True, exist_ok=True)
    Path(args.out).write_text(text)
    print(f"bench: results in {args.out}")


if __name__ == "__main__":
    main()
