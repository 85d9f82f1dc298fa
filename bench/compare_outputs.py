#!/usr/bin/env python3
"""Renders a corpus of pictures through two builds' qv and compares what they made, byte for byte.

Usage: bench/compare_outputs.py BUILD_A BUILD_B [--work DIR] [--keep]

The pictures are made by ImageMagick and netpbm (every reader's format, several
depths and odd sizes); each is shown in several modes (a PNG screenshot and the
result strings) and printed by every printer language with several switch sets
(the PCL and PostScript files). Exit 0 when every output of A equals B's, 1
with the differing outputs listed otherwise.
"""
import argparse
import concurrent.futures
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

CONVERT = "/usr/bin/convert"

# name: shell command writing {out} from the seed picture {seed} (a colour PPM) or {bits} (a PBM page).
PICTURES = {
    "gif256.gif": f"{CONVERT} {{seed}} +dither -colors 256 {{out}}",
    "gif16.gif": f"{CONVERT} {{seed}} -colors 16 {{out}}",
    "gif2.gif": f"{CONVERT} {{seed}} -monochrome {{out}}",
    "bmp24.bmp": f"{CONVERT} {{seed}} BMP3:{{out}}",
    "bmp8.bmp": f"{CONVERT} {{seed}} -colors 200 -type palette BMP3:{{out}}",
    "bmp4.bmp": f"{CONVERT} {{seed}} -colors 16 -type palette BMP3:{{out}}",
    "bmp1.bmp": "ppmtopgm {seed} | pgmtopbm -fs | ppmtobmp > {out}",
    "pcx256.pcx": f"{CONVERT} {{seed}} -colors 256 {{out}}",
    "pcx16.pcx": "pnmquant 16 {seed} | ppmtopcx -planes 4 > {out}",
    "pcx24.pcx": "ppmtopcx -24bit {seed} > {out}",
    "dcx.dcx": f"{CONVERT} {{seed}} -colors 256 DCX:{{out}}",
    "tga24.tga": f"{CONVERT} {{seed}} -compress RLE {{out}}",
    "tga8.tga": "ppmtopgm {seed} | pamtotga -mono > {out}",
    "tiff24.tif": f"{CONVERT} {{seed}} -compress none {{out}}",
    "tifflzw.tif": f"{CONVERT} {{seed}} -compress LZW -define tiff:predictor=2 {{out}}",
    "tiffzip.tif": f"{CONVERT} {{seed}} -compress Zip {{out}}",
    "tiffgrey.tif": "ppmtopgm {seed} | pnmtotiff -packbits > {out}",
    "tiffpal.tif": f"{CONVERT} {{seed}} -colors 64 -type palette {{out}}",
    "g4.tif": "pnmtotiff -g4 {bits} > {out}",
    "g4min.tif": "pnmtotiff -g4 -minisblack {bits} > {out}",
    "g3.tif": "pnmtotiff -g3 {bits} > {out}",
    "g3_2d.tif": "pnmtotiff -g3 -2d {bits} > {out}",
    "png24.png": f"{CONVERT} {{seed}} PNG24:{{out}}",
    "png8.png": f"{CONVERT} {{seed}} -colors 100 PNG8:{{out}}",
    "pnggrey.png": f"{CONVERT} {{seed}} -colorspace Gray PNG:{{out}}",
    "jpeg.jpg": f"{CONVERT} {{seed}} -quality 85 -sampling-factor 4:2:0 JPEG:{{out}}",
    "jpegprog.jpg": f"{CONVERT} {{seed}} -quality 75 -interlace Plane JPEG:{{out}}",
    "jpeggrey.jpg": f"{CONVERT} {{seed}} -colorspace Gray -quality 90 JPEG:{{out}}",
}

SHOWS = ["/M43 /SB", "/M41 /SS", "/M43 /SB /PS", "/M19 /SB"]
PRINTERS = ["/OD0", "/OD1", "/OD2", "/OD3", "/OD4", "/OD5"]
SWITCH_SETS = ["", "/DS0", "/REV /BR-30", "/ROT90", "/ROT180 /BR40", "/LAN", "/SS", "/SO",
               "/WR2 /WB1.5", "/WL1 /WT2 /WR5 /WB4 /ROT270", "/IL10 /IT5 /IR150 /IB90", "/RES /X2"]


def sh(command):
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_pictures(folder: Path):
    folder.mkdir(parents=True, exist_ok=True)
    seed = folder / "seed.ppm"
    bits = folder / "page.pbm"
    # Odd sizes: rows that end in a part byte, scaling that is no whole factor.
    sh(f"{CONVERT} -seed 3 -size 157x103 plasma:fractal -resize 317x211! -depth 8 ppm:{seed}")
    sh(f"{CONVERT} -size 1203x1701 xc:white -fill black -draw 'rectangle 100,100 700,160' "
       f"-draw 'circle 600,900 600,1300' -draw 'line 0,0 1202,1700' -depth 1 pbm:{bits}")
    for name, command in PICTURES.items():
        out = folder / name
        if not out.exists():
            try:
                sh(command.format(seed=seed, bits=bits, out=out))
            except subprocess.CalledProcessError:
                print(f"compare: could not make {name}, left out", file=sys.stderr)
    return sorted(p.name for p in folder.iterdir() if p.name in PICTURES)


def jobs(pictures):
    """(output name, qv arguments) of every job; the output file is D:{output name}."""
    for picture in pictures:
        stem = picture.replace(".", "_")
        for i, show in enumerate(SHOWS):
            yield f"{stem}_show{i}.png", ["--screenshot", "{out}", "--video", "svga:14:1024",
                                          "ANYID", f"/NC:{picture}", "ANY", f"/NC:{picture} {show}"]
        for printer in PRINTERS:
            for j, switches in enumerate(SWITCH_SETS):
                out = f"{stem}_{printer[1:]}_{j}.PRN"
                yield out, ["PRANY", f"/NC:{picture} {printer} {switches} /PRD:{out}".replace("  ", " ")]


def render(qv: Path, pictures_dir: Path, out_dir: Path, pictures):
    out_dir.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["PIXMATE_DRIVES"] = f"C={pictures_dir};D={out_dir}"

    def run(job):
        out, arguments = job
        args = [str(qv)] + [a.replace("{out}", str(out_dir / out)) for a in arguments]
        result = subprocess.run(args, env=env, cwd=out_dir, capture_output=True, timeout=120)
        (out_dir / f"{out}.answer").write_bytes(result.stdout + f"exit {result.returncode}\n".encode())

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(run, jobs(pictures)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_a")
    parser.add_argument("build_b")
    parser.add_argument("--work", help="folder for the pictures and outputs (default: a temporary one)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    qvs = [Path(b).resolve() / "apps" / "qv" for b in (args.build_a, args.build_b)]
    for qv in qvs:
        if not qv.exists():
            sys.exit(f"compare: {qv} not built")
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="pixmate-compare-"))
    try:
        pictures = make_pictures(work / "pictures")
        outs = [work / "a", work / "b"]
        for qv, out in zip(qvs, outs):
            shutil.rmtree(out, ignore_errors=True)
            render(qv, work / "pictures", out, pictures)
        names = sorted(p.name for p in outs[0].iterdir())
        other = sorted(p.name for p in outs[1].iterdir())
        differing = sorted(set(names) ^ set(other))
        differing += [n for n in names if n in other and not filecmp.cmp(outs[0] / n, outs[1] / n, shallow=False)]
        total_bytes = sum((outs[0] / n).stat().st_size for n in names)
        print(f"compare: {len(pictures)} pictures, {len(names)} outputs ({total_bytes} bytes) from each build")
        if differing:
            print(f"compare: {len(differing)} outputs differ:")
            for name in differing:
                print(f"  {name}")
            return 1
        print("compare: every output identical")
        return 0
    finally:
        if not args.work and not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
