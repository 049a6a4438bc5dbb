#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here from scratch (the JPEGs through cjpeg from pictures drawn here) or
copied from the project's own resources, so a fresh checkout can remake them. Files already in
a corpus folder (inputs a finding was fixed for) are left alone. Small on purpose:
a seed shows the fuzzer a structure, the fuzzer does the rest.

    fuzz/make_corpus.py [--cli build/bin/kelvamiron-cli]

cjpeg (libjpeg-turbo-progs) makes the JPEG seeds; with --cli the configuration corpus also gets
the program's own export of a fresh store and of one with a preset saved.
"""
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
CORPUS = HERE / "corpus"
RESOURCES = HERE.parent / "resources"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))


def pixels(width, height, channels):
    """A small gradient with some edges, row-major, 8 bits a channel."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            values = [(x * 255) // max(width - 1, 1), (y * 255) // max(height - 1, 1), ((x ^ y) * 40) & 255, 128 + x * 9]
            out += bytes(values[:channels])
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# ICC: a minimal matrix/TRC RGB profile (v2) and a grey one, so the colour conversion is reached.

def s15(value):
    return struct.pack(">i", round(value * 65536))


def icc_profile(grey=False):
    def xyz(x, y, z):
        return b"XYZ \0\0\0\0" + s15(x) + s15(y) + s15(z)

    curve = b"curv\0\0\0\0" + struct.pack(">I", 1) + struct.pack(">H", 0x0233) + b"\0\0"  # gamma 2.2
    desc_text = b"kelvaMIRON fuzz seed\0"
    desc = b"desc\0\0\0\0" + struct.pack(">I", len(desc_text)) + desc_text + b"\0" * 12 + b"\0" * 67
    if grey:
        tags = [(b"desc", desc), (b"wtpt", xyz(0.9642, 1.0, 0.8249)), (b"kTRC", curve)]
    else:
        tags = [(b"desc", desc), (b"wtpt", xyz(0.9642, 1.0, 0.8249)),
                (b"rXYZ", xyz(0.4361, 0.2225, 0.0139)), (b"gXYZ", xyz(0.3851, 0.7169, 0.0971)),
                (b"bXYZ", xyz(0.1431, 0.0606, 0.7141)), (b"rTRC", curve), (b"gTRC", curve), (b"bTRC", curve)]
    table = struct.pack(">I", len(tags))
    body = b""
    offset = 128 + 4 + 12 * len(tags)
    for sig, data in tags:
        while (offset + len(body)) % 4:
            body += b"\0"
        table += sig + struct.pack(">II", offset + len(body), len(data))
        body += data
    size = 128 + len(table) + len(body)
    header = struct.pack(">I", size) + b"lcms" + struct.pack(">I", 0x02100000) + b"mntr"
    header += (b"GRAY" if grey else b"RGB ") + b"XYZ " + b"\0" * 12 + b"acsp" + b"\0" * 24
    header += struct.pack(">I", 0) + s15(0.9642) + s15(1.0) + s15(0.8249) + b"\0" * 48
    assert len(header) == 128
    return header + table + body


# ---------------------------------------------------------------------------------------------
# PNG

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def png_rows(width, height, channels, depth=8):
    data = pixels(width, height, channels)
    rows = []
    for y in range(height):
        row = data[y * width * channels:(y + 1) * width * channels]
        rows.append(b"".join(bytes([v, v ^ 0x5A]) for v in row) if depth == 16 else row)
    return rows


def adam7_rows(width, height, channels):
    data = pixels(width, height, channels)
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    rows = []
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            row = b"".join(data[(y * width + x) * channels:(y * width + x + 1) * channels] for x in range(x0, width, dx))
            if row:
                rows.append(row)
    return rows


def make_png():
    t = "png_decode_fuzz"
    write(t, "rgb8.png", png(6, 4, 2, 8, png_rows(6, 4, 3)))
    write(t, "rgba8.png", png(5, 5, 6, 8, png_rows(5, 5, 4)))
    write(t, "grey16.png", png(4, 3, 0, 16, png_rows(4, 3, 1, 16)))
    write(t, "grey_alpha8.png", png(3, 3, 4, 8, png_rows(3, 3, 2)))
    palette = png_chunk(b"PLTE", bytes(range(0, 48))) + png_chunk(b"tRNS", b"\x00\x80\xff")
    write(t, "palette4_trns.png", png(8, 2, 3, 4, [bytes([0x01, 0x23, 0x45, 0x67])] * 2, palette))
    write(t, "grey1.png", png(9, 2, 0, 1, [b"\xaa\x80", b"\x55\x00"]))
    write(t, "interlaced_rgb.png", png(9, 9, 2, 8, adam7_rows(9, 9, 3), interlace=1))
    iccp = png_chunk(b"iCCP", b"seed\0\0" + zlib.compress(icc_profile()))
    gamma = png_chunk(b"gAMA", struct.pack(">I", 45455)) + png_chunk(b"sRGB", b"\0")
    write(t, "rgb_iccp.png", png(4, 4, 2, 8, png_rows(4, 4, 3), iccp))
    write(t, "rgb_gamma_srgb.png", png(4, 2, 2, 8, png_rows(4, 2, 3), gamma))


# ---------------------------------------------------------------------------------------------
# GIF: LZW with a clear code before the code size would grow, so the encoder stays trivial.

def gif_lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    size = min_code_size + 1
    codes = [clear]
    since_clear = 0
    for index in indices:
        if since_clear >= (1 << size) - end - 2:
            codes.append(clear)
            since_clear = 0
        codes.append(index)
        since_clear += 1
    codes.append(end)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += size
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 255)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
    return bytes([min_code_size]) + blocks + b"\0"


def gif_image(left, top, width, height, indices, local_table=b"", interlaced=False, bits=2):
    flags = (0x40 if interlaced else 0) | ((0x80 | (bits - 1)) if local_table else 0)
    return b"," + struct.pack("<HHHHB", left, top, width, height, flags) + local_table + gif_lzw(indices, max(bits, 2))


def make_gif():
    t = "gif_decode_fuzz"
    table = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])  # 4 colours
    screen = b"GIF89a" + struct.pack("<HHBBB", 6, 4, 0x81, 0, 0) + table
    indices = [(x + y) % 4 for y in range(4) for x in range(6)]
    write(t, "still.gif", screen + gif_image(0, 0, 6, 4, indices) + b";")
    gce = b"!\xf9\x04\x01\x0a\x00\x02\x00"  # transparent index 2
    write(t, "transparent.gif", screen + gce + gif_image(0, 0, 6, 4, indices) + b";")
    local = bytes(range(12))
    write(t, "offset_local_interlaced.gif",
          screen + gif_image(1, 1, 3, 3, [i % 4 for i in range(9)], local, True) + b";")
    app = b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00" + b"!\xfe\x04seed\x00"
    two = screen + app + gce + gif_image(0, 0, 6, 4, indices) + gif_image(0, 0, 2, 2, [3, 3, 3, 3]) + b";"
    write(t, "two_frames.gif", two)
    zero_screen = b"GIF87a" + struct.pack("<HHBBB", 0, 0, 0x81, 0, 0) + table
    write(t, "zero_screen.gif", zero_screen + gif_image(0, 0, 3, 2, [1, 2, 3, 0, 1, 2]) + b";")


# ---------------------------------------------------------------------------------------------
# BMP

def bmp(width, height, bits, pixel_bytes, palette=b"", compression=0, header_size=40, masks=b""):
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                       len(pixel_bytes), 3780, 3780, len(palette) // 4, 0)
    info += masks
    info += b"\0" * (header_size - len(info))
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixel_bytes), 0, 0, offset) + info + palette + pixel_bytes


def padded(rows):
    return b"".join(row + b"\0" * (-len(row) % 4) for row in rows)


def make_bmp():
    t = "bmp_decode_fuzz"
    rgb = pixels(5, 3, 3)
    write(t, "rgb24.bmp", bmp(5, 3, 24, padded([rgb[i * 15:(i + 1) * 15] for i in range(3)])))
    write(t, "rgb24_top_down.bmp", bmp(5, -3, 24, padded([rgb[i * 15:(i + 1) * 15] for i in range(3)])))
    rgba = pixels(4, 2, 4)
    write(t, "bgra32.bmp", bmp(4, 2, 32, rgba))
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    write(t, "bitfields32_v5.bmp", bmp(4, 2, 32, rgba, compression=3, header_size=124, masks=masks))
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write(t, "rgb565_v4.bmp", bmp(3, 2, 16, padded([b"\x1f\xf8\xe0\x07\x00\xf8"] * 2), compression=3,
                                  header_size=108, masks=masks565))
    write(t, "rgb555.bmp", bmp(3, 2, 16, padded([b"\x1f\x7c\xe0\x03\x00\x7c"] * 2)))
    palette = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
    write(t, "palette8.bmp", bmp(5, 2, 8, padded([bytes([0, 1, 2, 3, 0])] * 2), palette))
    write(t, "palette4.bmp", bmp(5, 2, 4, padded([b"\x01\x23\x00"] * 2), palette))
    write(t, "mono1.bmp", bmp(10, 2, 1, padded([b"\xaa\x40"] * 2), palette[:8]))
    rle8 = b"\x03\x01\x00\x03\x02\x03\x00" + b"\x00\x00" + b"\x02\x02\x00\x02\x01\x01" + b"\x00\x00\x00\x01"
    write(t, "rle8.bmp", bmp(5, 3, 8, rle8, palette, compression=1))
    rle4 = b"\x05\x12\x00\x00" + b"\x00\x03\x21\x30" + b"\x00\x00\x00\x01"
    write(t, "rle4.bmp", bmp(5, 2, 4, rle4, palette, compression=2))
    core = struct.pack("<IHHHH", 12, 2, 2, 1, 24)
    write(t, "core_header.bmp", b"BM" + struct.pack("<IHHI", 26 + 16, 0, 0, 26) + core + padded([b"\x10" * 6] * 2))


# ---------------------------------------------------------------------------------------------
# TIFF

def tiff(width, height, entries, data, big_endian=False):
    """entries: (tag, type, values or bytes); data blobs are laid out after the directory."""
    e = ">" if big_endian else "<"
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1}
    fmt = {1: "B", 2: "B", 3: "H", 4: "I", 7: "B"}
    out_entries = []
    blobs = bytearray()
    dir_offset = 8
    blob_base = dir_offset + 2 + 12 * len(entries) + 4
    blob_base += len(data)  # pixel data first, right after the directory
    for tag, kind, values in sorted(entries, key=lambda x: x[0]):
        raw = values if isinstance(values, bytes) else b"".join(struct.pack(e + fmt[kind], v) for v in values)
        count = len(raw) // sizes[kind]
        if len(raw) <= 4:
            field = raw + b"\0" * (4 - len(raw))
        else:
            if len(blobs) % 2:
                blobs += b"\0"
            field = struct.pack(e + "I", blob_base + len(blobs))
            blobs += raw
        out_entries.append(struct.pack(e + "HHI", tag, kind, count) + field)
    head = (b"MM\0*" if big_endian else b"II*\0") + struct.pack(e + "I", dir_offset)
    directory = struct.pack(e + "H", len(entries)) + b"".join(out_entries) + struct.pack(e + "I", 0)
    return head + directory + data + bytes(blobs)


def tiff_basic(width, height, samples, bits, photometric, data, compression=1, extra=(), big_endian=False):
    header_end = 8 + 2 + 12 * (9 + len(extra)) + 4
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples), (259, 3, [compression]),
               (262, 3, [photometric]), (273, 4, [header_end]), (277, 3, [samples]), (278, 4, [height]),
               (279, 4, [len(data)])] + list(extra)
    return tiff(width, height, entries, data, big_endian)


def packbits(data):
    out = bytearray()
    for i in range(0, len(data), 128):
        chunk = data[i:i + 128]
        out += bytes([len(chunk) - 1]) + chunk
    return bytes(out)


def make_tiff():
    t = "tiff_decode_fuzz"
    rgb = pixels(4, 3, 3)
    write(t, "rgb8.tif", tiff_basic(4, 3, 3, 8, 2, rgb))
    write(t, "rgb8_big_endian.tif", tiff_basic(4, 3, 3, 8, 2, rgb, big_endian=True))
    write(t, "rgba8_extrasamples.tif", tiff_basic(3, 2, 4, 8, 2, pixels(3, 2, 4), extra=[(338, 3, [2])]))
    write(t, "grey16.tif", tiff_basic(3, 2, 1, 16, 1, bytes(range(12))))
    write(t, "mono1_white_is_zero.tif", tiff_basic(10, 2, 1, 1, 0, b"\xaa\x40\x55\x80"))
    colormap = [(i * 0x1111) & 0xFFFF for i in range(16)] * 3
    write(t, "palette4.tif", tiff_basic(4, 2, 1, 4, 3, b"\x01\x23\x45\x67", extra=[(320, 3, colormap)]))
    write(t, "rgb_deflate.tif", tiff_basic(4, 3, 3, 8, 2, zlib.compress(rgb), compression=8))
    write(t, "rgb_packbits.tif", tiff_basic(4, 3, 3, 8, 2, packbits(rgb), compression=32773))
    write(t, "rgb_icc.tif", tiff_basic(4, 3, 3, 8, 2, rgb, extra=[(34675, 7, icc_profile())]))
    write(t, "separated_cmyk.tif", tiff_basic(2, 2, 4, 8, 5, bytes([0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0])))


# ---------------------------------------------------------------------------------------------
# EMF

def emf_record(kind, *fields, payload=b""):
    body = b"".join(struct.pack("<i", f) for f in fields) + payload
    body += b"\0" * (-len(body) % 4)
    return struct.pack("<II", kind, 8 + len(body)) + body


def emf(width_px, height_px, records):
    frame = (0, 0, round(width_px * 2540 / 96), round(height_px * 2540 / 96))
    body = b"".join(records) + emf_record(14, 0, 16, 20)
    header_fields = [0, 0, width_px - 1, height_px - 1, *frame, 0x464D4520, 0x10000, 0, 0, 8, 0, 0, 0,
                     1024, 768, 320, 240]
    header = emf_record(1, *header_fields)
    size = len(header) + len(body)
    header = header[:48] + struct.pack("<I", size) + struct.pack("<I", 2 + len(records)) + header[56:]
    return header + body


def make_emf():
    t = "emf_decode_fuzz"
    brush = emf_record(39, 1, 0, 0x0000FF, 0) + emf_record(37, 1)
    pen = emf_record(38, 2, 0, 2, 0, 0x00FF00) + emf_record(37, 2)
    write(t, "rectangle.emf", emf(8, 6, [brush, emf_record(43, 1, 1, 6, 5)]))
    points = struct.pack("<iiii", 0, 0, 0, 0) + struct.pack("<i", 3) + struct.pack("<6i", 0, 0, 7, 2, 3, 5)
    write(t, "polygon_polyline.emf",
          emf(8, 6, [brush, pen, emf_record(3, payload=points), emf_record(4, payload=points)]))
    poly16 = struct.pack("<iiii", 0, 0, 0, 0) + struct.pack("<i", 4) + struct.pack("<8h", 0, 0, 5, 1, 6, 5, 1, 4)
    write(t, "polygon16_ellipse.emf", emf(8, 6, [brush, emf_record(86, payload=poly16), emf_record(42, 2, 2, 7, 5)]))
    mapping = [emf_record(17, 8), emf_record(9, 100, 100), emf_record(11, 8, 6), emf_record(10, 0, 0),
               emf_record(33), emf_record(35, payload=struct.pack("<6f", 1, 0.2, 0, 1, 1, 0)), brush,
               emf_record(43, 10, 10, 90, 90), emf_record(34, -1)]
    write(t, "mapping_transform.emf", emf(8, 6, mapping))
    path = [emf_record(59), emf_record(27, 1, 1), emf_record(54, 6, 1), emf_record(54, 6, 5), emf_record(61),
            emf_record(60), brush, emf_record(63, 0, 0, 8, 6)]
    write(t, "path.emf", emf(8, 6, path))
    dib_header = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0)
    dib_bits = b"\x00\x00\xff\x00\xff\x00\x00\x00" + b"\xff\x00\x00\xff\xff\xff\x00\x00"
    sdb_fixed = struct.pack("<4i", 0, 0, 7, 5) + struct.pack("<4i", 1, 1, 0, 0) + struct.pack("<4i", 2, 2, 0, 0)
    off_bmi = 8 + 72
    sdb_fixed += struct.pack("<IIII", off_bmi, 40, off_bmi + 40, 16) + struct.pack("<Ii", 0, 0xCC0020)
    sdb_fixed += struct.pack("<ii", 6, 4)
    write(t, "stretch_dibits.emf", emf(8, 6, [emf_record(81, payload=sdb_fixed + dib_header + dib_bits)]))
    text = "Hi".encode("utf-16-le")
    logfont = struct.pack("<5i", -12, 0, 0, 0, 400) + bytes(8) + "Sans".encode("utf-16-le").ljust(64, b"\0")
    font = emf_record(82, 3, payload=logfont + bytes(104 - 8 - 4 - len(logfont)))
    emr_text = struct.pack("<4i", 0, 0, 8, 6) + struct.pack("<iff", 2, 1.0, 1.0)
    emr_text += struct.pack("<ii", 1, 4) + struct.pack("<II", len(text) // 2, 76) + struct.pack("<I", 0)
    emr_text += struct.pack("<4i", 0, 0, 8, 6) + struct.pack("<I", 0)
    write(t, "text.emf", emf(8, 6, [font, emf_record(37, 3), emf_record(24, 0xFF),
                                    emf_record(84, payload=emr_text + text)]))


# ---------------------------------------------------------------------------------------------
# JPEG, through cjpeg from pictures drawn here

def ppm(width, height, grey=False):
    channels = 1 if grey else 3
    return (b"P5" if grey else b"P6") + b"\n%d %d\n255\n" % (width, height) + pixels(width, height, channels)


def exif_app1(orientation):
    ifd = struct.pack("<H", 1) + struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack("<I", 0)
    tiff_bytes = b"II*\0" + struct.pack("<I", 8) + ifd
    payload = b"Exif\0\0" + tiff_bytes
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def make_jpeg():
    t = "jpeg_decode_fuzz"
    cjpeg = shutil.which("cjpeg")
    if not cjpeg:
        sys.exit("make_corpus: cjpeg not found (Debian: libjpeg-turbo-progs)")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        (tmp / "rgb.ppm").write_bytes(ppm(24, 16))
        (tmp / "grey.pgm").write_bytes(ppm(9, 7, grey=True))
        (tmp / "profile.icc").write_bytes(icc_profile())
        variants = {
            "baseline_420.jpg": ["-quality", "50", "-sample", "2x2", "rgb.ppm"],
            "baseline_444.jpg": ["-quality", "80", "-sample", "1x1", "rgb.ppm"],
            "progressive.jpg": ["-progressive", "-quality", "60", "rgb.ppm"],
            "restart_optimized.jpg": ["-restart", "1", "-optimize", "-quality", "40", "rgb.ppm"],
            "arithmetic.jpg": ["-arithmetic", "-quality", "40", "rgb.ppm"],
            "grey.jpg": ["-quality", "70", "grey.pgm"],
            "icc.jpg": ["-icc", "profile.icc", "-quality", "30", "rgb.ppm"],
            "422_restart.jpg": ["-sample", "2x1", "-restart", "2B", "-quality", "30", "rgb.ppm"],
        }
        for name, args in variants.items():
            data = subprocess.run([cjpeg, *args], cwd=tmp, check=True, capture_output=True).stdout
            if name == "baseline_444.jpg":
                data = data[:2] + exif_app1(6) + data[2:]  # turned by Exif
            write(t, name, data)


# ---------------------------------------------------------------------------------------------
# Skin definitions and the catalogue (the targets put frame.bmp, horz.bmp and vert.bmp beside them)

SKIN_ONE = """[Info]
ver=1.0
title=Seed frame
direction=0

[Skin]
file=frame.bmp
upleft=3 2
upmid=6 2
upright=3 2
ctleft=3 6
ctright=3 6
btleft=3 2
btmid=6 2
btright=3 2

[Make]
stretch_mode={stretch}
extraspace=6 4
pic_drawpt=3 2
"""

SKIN_TWO = """[Info]
ver=1.5
title=Two ways
direction=1
type={type}

[Skin-Horz]
file=horz.bmp
upleft=4 3
upmid=4 3
upright=4 3
ctleft=4 4
ctright=4 4
btleft=4 3
btmid=4 3
btright=4 3

[Make-Horz]
stretch_mode=1
extraspace=8 6
pic_drawpt=4 3

[Skin-Vert]
file=vert.bmp
upleft=2 2
upmid=8 2
upright=2 2
ctleft=2 6
ctright=2 6
btleft=2 2
btmid=8 2
btright=2 2

[Make-Vert]
stretch_mode=0
extraspace=4 4
pic_drawpt=2 2
"""


def make_skins():
    t = "skin_definition_fuzz"
    write(t, "one_stretched.ini", SKIN_ONE.format(stretch=0))
    write(t, "one_tiled_crlf.ini", SKIN_ONE.format(stretch=1).replace("\n", "\r\n"))
    for kind in ("transparent", "transparent_fit", "0"):
        write(t, f"two_{kind}.ini", SKIN_TWO.format(type=kind))
    write(t, "utf8_bom.ini", b"\xef\xbb\xbf" + SKIN_ONE.format(stretch=0).replace("Seed frame", "액자 ✓").encode())
    write(t, "utf16le_bom.ini", b"\xff\xfe" + SKIN_TWO.format(type="transparent").encode("utf-16-le"))
    write(t, "cp949_title.ini", SKIN_ONE.format(stretch=0).replace("Seed frame", "액자").encode("cp949"))
    for path in sorted((RESOURCES / "skin").glob("*.ini"))[:4]:
        write(t, "shipped_" + path.name, path.read_bytes())


def utf16_field(text, chars):
    raw = text.encode("utf-16-le")[:chars * 2 - 2]
    return raw + b"\0" * (chars * 2 - len(raw))


def catalogue_record(version, title, direction, kind, definition, bitmaps):
    record = bytearray(3868)
    record[0:32] = utf16_field(version, 16)
    record[32:544] = utf16_field(title, 256)
    record[544:548] = struct.pack("<i", direction)
    record[548:550] = struct.pack("<h", kind)
    record[550:1592] = utf16_field(definition, 521)
    for index, bitmap in enumerate(bitmaps):
        base = (1596, 2728)[index]
        record[base:base + 1040] = utf16_field(bitmap, 520)
        sizes = struct.pack("<16i", 3, 2, 6, 2, 3, 2, 3, 6, 3, 6, 3, 2, 6, 2, 3, 2)
        record[base + 1040:base + 1104] = sizes
        record[base + 1104:base + 1120] = struct.pack("<4i", 6, 4, 3, 2)
        record[base + 1120:base + 1124] = struct.pack("<i", index)
    return bytes(record)


def catalogue(records, unusable, date_sum=12345, time_sum=6789):
    header = struct.pack("<5I", len(records) + len(unusable), date_sum, time_sum, len(records), len(unusable))
    return header + b"".join(utf16_field(n, 260) for n in unusable) + b"".join(records)


def make_catalogue():
    t = "skin_catalogue_fuzz"
    no_frame = bytes(3868)
    one = catalogue_record("1.0", "Usable", 0, 0, "usable.ini", ["frame.bmp"])
    two = catalogue_record("1.5", "[Both] ways", 1, 1, "usable.ini", ["frame.bmp", "frame.bmp"])
    write(t, "no_frame_only.db", catalogue([no_frame], []))
    write(t, "one_skin.db", catalogue([no_frame, one], []))
    write(t, "two_skins_one_unusable.db", catalogue([no_frame, two, one], ["unusable.ini"]))
    write(t, "unusable_only.db", catalogue([no_frame], ["unusable.ini", "other.ini"]))


# ---------------------------------------------------------------------------------------------
# Configuration key files

def key_file(lines, encoding="utf-8"):
    head = [' <?xml version="1.0" encoding="UTF-8"?>', " <registry>", '  <k name="HKEY_CURRENT_USER">',
            '   <k name="Software">', '    <k name="tarsel">', '     <k name="kelvaMIRON">']
    tail = ["     </k>", "    </k>", "   </k>", "  </k>", " </registry>"]
    return ("\r\n".join(head + lines + tail) + "\r\n").encode(encoding)


def make_config():
    t = "config_import_fuzz"
    frame = " ".join("%02x" % b for b in b"1 0 0 640 2\0\0\0\0\0")
    options = ['      <k name="1.0">',
               '       <v name="FileNamePrefix" value="p_ &amp; &quot;q&quot;"/>',
               f'       <v name="FrameInfo" value="{frame}" type="REG_BINARY"/>',
               '       <v name="OutputPath" value="/tmp/out"/>',
               '       <v name="LastPage" value="3"/>',
               '      </k>']
    preset = ['      <k name="preset2">', '       <v name="Title" value="두번째"/>',
              '       <v name="ResizeInfo" value="32 00 00 00 ff" type="REG_BINARY"/>', '      </k>']
    write(t, "options_utf8.reg", key_file(options + preset))
    write(t, "preset_cp949.reg", key_file(preset, "cp949"))
    others = ['      <k name="1.0">', '       <v name="Count" value="0x0000002a (42)" type="REG_DWORD"/>',
              '       <v name="Many" value="61 00 00 00 62 00 00 00 00 00" type="REG_MULTI_SZ"/>',
              '       <v name="Env" value="%HOME%" type="REG_EXPAND_SZ"/>',
              '       <v name="Big" value="01 02 03 04 05 06 07 08" type="REG_QWORD"/>',
              '      </k>', '      <k name="preset31">', '       <v name="Title" value="x"/>', '      </k>']
    write(t, "value_types_and_refused.reg", key_file(others))
    write(t, "long_line.reg", key_file(['      <k name="preset1">',
                                        '       <v name="Title" value="' + "a" * 6200 + '"/>', '      </k>']))


def export_with_cli(cli):
    t = "config_import_fuzz"
    with tempfile.TemporaryDirectory() as tmp:
        env = {"KELVAMIRON_REGISTRY": str(Path(tmp) / "store.db"), "KELVAMIRON_LANG": "en", "PATH": "/usr/bin:/bin"}
        run = lambda *args: subprocess.run([cli, "settings", *args], env=env, check=True, capture_output=True)
        run("export", str(Path(tmp) / "fresh.reg"))
        run("set", "resizeLength=800", "firstFileFolderName=seed out")
        run("save-preset", "3", "--title", "Seed preset")
        run("export", str(Path(tmp) / "preset.reg"))
        write(t, "exported_fresh.reg", (Path(tmp) / "fresh.reg").read_bytes())
        # The preset slot alone: slot 0 holds the same fields, and the seed stays small.
        lines = (Path(tmp) / "preset.reg").read_bytes().split(b"\r\n")
        start = lines.index(b'      <k name="1.0">')
        end = lines.index(b"      </k>", start)
        write(t, "exported_preset.reg", b"\r\n".join(lines[:start] + lines[end + 1:]))


def main():
    make_png()
    make_gif()
    make_bmp()
    make_tiff()
    make_emf()
    make_jpeg()
    make_skins()
    make_catalogue()
    make_config()
    if len(sys.argv) == 3 and sys.argv[1] == "--cli":
        export_with_cli(sys.argv[2])


if __name__ == "__main__":
    main()
