#!/usr/bin/python3
"""Image files made by ImageMagick and the Python imaging library (PIL) for the
decoder tests, and what PIL decodes from them.

  image_files.py DIRECTORY   writes DIRECTORY/KIND for every kind below, and
                             DIRECTORY/KIND.rgba with what PIL decodes from it
                             ("WIDTH HEIGHT\\n", then the RGBA bytes) when PIL
                             decodes it

Some kinds are real files patched the way other writers lay them out (a
header ImageMagick cannot write, a stray byte); each says how.
"""
import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image, ImageFile, PngImagePlugin


def colours(width, height, alpha=False):
    """A picture with a different colour in (nearly) every pixel."""
    image = Image.new("RGBA" if alpha else "RGB", (width, height))
    pixels = []
    for y in range(height):
        for x in range(width):
            i = y * width + x
            pixel = ((i * 37 + x) % 256, (i * 91 + 13) % 256, (255 - i * 7 - y) % 256)
            pixels.append(pixel + ((x * 40 + y * 17) % 256,) if alpha else pixel)
    image.putdata(pixels)
    return image


def convert(image, path, *options):
    """Writes `path` with ImageMagick's convert from a PIL picture."""
    source = path + ".source.png"
    image.save(source)
    subprocess.run(["convert", source, *options], check=True)
    os.remove(source)


def save(image, path, format_name, **options):
    image.save(path, format_name, **options)


def read(path):
    with open(path, "rb") as f:
        return bytearray(f.read())


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def bmp_offset(data):
    return struct.unpack_from("<I", data, 10)[0]


def insert_before_pixels(data, extra, header_size=None):
    """Puts `extra` between a BMP's headers (and table) and its pixels."""
    offset = bmp_offset(data)
    data = data[:offset] + extra + data[offset:]
    struct.pack_into("<I", data, 10, offset + len(extra))
    struct.pack_into("<I", data, 2, len(data))
    return data


def os2_v2(path):
    # OS/2 2.x bitmap: a 64-byte header (the Windows 40 plus 24 bytes of OS/2
    # fields), as OS/2 tools wrote them; ImageMagick writes only 1.x (BMP2).
    convert(colours(16, 16), path, "-type", "palette", "-compress", "none", "BMP3:" + path)
    data = read(path)
    data = data[:54] + bytearray(24) + data[54:]
    struct.pack_into("<I", data, 14, 64)
    struct.pack_into("<I", data, 10, bmp_offset(data) + 24)
    struct.pack_into("<I", data, 2, len(data))
    write(path, data)


def table_before_24bit(path):
    # Some writers put a colour table (here 16 entries, counted in the
    # header) in front of true-colour pixels.
    convert(colours(7, 5), path, "-compress", "none", "BMP3:" + path)
    data = read(path)
    struct.pack_into("<I", data, 46, 16)
    write(path, insert_before_pixels(data, bytes(range(64))))


def gap_before_24bit(path):
    convert(colours(7, 5), path, "-compress", "none", "BMP3:" + path)
    write(path, insert_before_pixels(read(path), bytes(12)))


def index_beyond_table(path):
    # A 4-entry table with one pixel that names entry 200.
    image = Image.new("P", (5, 3))
    image.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
    image.putdata([i % 4 for i in range(15)])
    image.save(path, "BMP")
    data = read(path)
    data[bmp_offset(data) + 2] = 200
    write(path, data)


def png_index_beyond_table(path):
    # A 2-entry PLTE with pixels that name entries 5 and 200, written chunk by
    # chunk (PIL writes a table that covers every pixel).
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes([0, 1, 5, 200]) for _ in range(2))
    write(path, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 2, 8, 3, 0, 0, 0)) +
          chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0])) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def gif_without_colour_table(path):
    # Neither a global nor a local colour table: the flag and the table of a
    # PIL-written GIF taken out.
    buffer = io.BytesIO()
    Image.new("P", (4, 4)).save(buffer, "GIF")
    data = bytearray(buffer.getvalue())
    flags = data[10]
    table = 3 * (2 << (flags & 7)) if flags & 0x80 else 0
    data[10] = flags & 0x7F
    write(path, data[:13] + data[13 + table:])


def jpeg_with(stray):
    # `stray` put between the frame header and the Huffman tables.
    def make(path):
        convert(colours(8, 8), path, "-quality", "95", "JPEG:" + path)
        data = read(path)
        tables = data.find(b"\xff\xc4")
        write(path, data[:tables] + stray + data[tables:])
    return make


def png_wrong_crc(path):
    buffer = io.BytesIO()
    colours(6, 4).save(buffer, "PNG")
    data = bytearray(buffer.getvalue())
    idat = data.find(b"IDAT")
    length = struct.unpack_from(">I", data, idat - 4)[0]
    data[idat + 4 + length] ^= 0xFF
    write(path, data)


def tga_opaque(path):
    convert(colours(9, 6), path, "-compress", "none", "TGA:" + path)


def truncated_tga(path):
    # The first two of six rows; they are stored bottom-up, so the four top
    # rows are cut off.
    tga_opaque(path)
    data = read(path)
    write(path, data[:18 + 9 * 3 * 2])


def right_to_left_tga(image, origin, *options):
    # ImageMagick sets the descriptor's origin bits but writes the rows as
    # they are, so a mirrored picture stored with a right-hand origin is the
    # picture itself.
    def make(path):
        convert(image, path, "-flop", "-define", "tga:image-origin=" + origin, *options, "TGA:" + path)
    return make


KINDS = {
    # BMPs with a colour table.
    "os2_8bit": lambda p: convert(colours(16, 16), p, "-type", "palette", "-compress", "none", "BMP2:" + p),
    "os2_4bit": lambda p: convert(colours(4, 4), p, "-type", "palette", "-compress", "none", "BMP2:" + p),
    "os2_1bit": lambda p: convert(colours(9, 3), p, "-type", "bilevel", "-compress", "none", "BMP2:" + p),
    "windows_8bit": lambda p: convert(colours(16, 16), p, "-type", "palette", "-compress", "none", "BMP3:" + p),
    "windows_4bit": lambda p: convert(colours(4, 4), p, "-type", "palette", "-compress", "none", "BMP3:" + p),
    "pil_short_table": lambda p: save(colours(6, 3).quantize(5), p, "BMP"),
    "index_beyond_table": index_beyond_table,
    "png_index_beyond_table": png_index_beyond_table,
    # BMPs of true colour.
    "os2_24bit": lambda p: convert(colours(7, 5), p, "BMP2:" + p),
    "windows_24bit": lambda p: convert(colours(7, 5), p, "-compress", "none", "BMP3:" + p),
    "bi_rgb_32bit": lambda p: save(colours(7, 5, alpha=True), p, "BMP"),
    "bitfields_32bit_alpha": lambda p: convert(colours(7, 5, alpha=True), p, "BMP:" + p),
    # TGAs.
    "tga": lambda p: convert(colours(7, 5, alpha=True), p, "TGA:" + p),
    "tga_right_to_left": right_to_left_tga(colours(7, 5), "TopRight", "-compress", "none"),
    "tga_right_to_left_bottom_up": right_to_left_tga(colours(7, 5), "BottomRight", "-compress", "none"),
    "tga_right_to_left_rle": right_to_left_tga(colours(7, 5), "TopRight", "-compress", "RLE"),
    "tga_right_to_left_alpha": right_to_left_tga(colours(6, 4, alpha=True), "BottomRight"),
    # Others.
    "png_grey_alpha": lambda p: save(colours(5, 4, alpha=True).convert("LA"), p, "PNG"),
    "gif": lambda p: save(colours(6, 4).quantize(20), p, "GIF"),
    # Refused, or read loosely.
    "bmp_rle8": lambda p: convert(colours(16, 16), p, "-type", "palette", "-compress", "RLE", "BMP3:" + p),
    "bmp_rle4": lambda p: convert(colours(4, 4), p, "-type", "palette", "-compress", "RLE", "BMP3:" + p),
    "os2_v2": os2_v2,
    "table_before_24bit": table_before_24bit,
    "gap_before_24bit": gap_before_24bit,
    "gif_without_colour_table": gif_without_colour_table,
    "jpeg_stray_bytes": jpeg_with(b"\x12\x34"),
    "jpeg_unknown_marker": jpeg_with(b"\xff\x12"),
    "png_wrong_crc": png_wrong_crc,
    "tga_opaque": tga_opaque,
    "truncated_tga": truncated_tga,
}


def decode(path):
    # As the decoder does: a cut-off file is read as far as it goes, the rest
    # zeros, and a PNG's chunk CRCs are not checked.
    ImageFile.LOAD_TRUNCATED_IMAGES = True
    PngImagePlugin.ChunkStream.crc = PngImagePlugin.ChunkStream.crc_skip
    with Image.open(path) as image:
        image.load()
        rgba = image.convert("RGBA")
    return b"%d %d\n" % rgba.size + rgba.tobytes()


def main():
    directory = sys.argv[1]
    for kind, make in KINDS.items():
        path = os.path.join(directory, kind)
        make(path)
        try:
            write(path + ".rgba", decode(path))
        except Exception:
            pass  # PIL refuses it too


if __name__ == "__main__":
    main()
