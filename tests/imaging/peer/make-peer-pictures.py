#!/usr/bin/python3
"""Writes pictures of the formats read by hand or through a library, made by other programs
(Pillow, ImageMagick's convert, libtiff's tools), and beside each what Pillow reads of it.

    make-peer-pictures.py OUT_DIR

Each picture NAME.EXT comes with NAME.EXT.expect: a line "WIDTH HEIGHT TOLERANCE INDEXED", then
Pillow's pixels as RGBA (4 bytes a pixel, top row first), then with INDEXED 1 the index of each
pixel (a palette picture's index, a grey picture's grey) that the reader must give exactly.
TOLERANCE is how far a channel may differ: 0 for palettes and greys, more for lossy or rounded
true colour.
"""
import os
import subprocess
import sys

from PIL import Image

PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"


def photo(width=37, height=23):
    """A corner of a photo: every pixel its own colour, odd sizes."""
    im = Image.open(os.path.join(PHOTOS, "astronaut.png")).convert("RGB")
    return im.crop((180, 60, 180 + width, 60 + height))


def expect(path, tolerance=0, indexed=None, rgba=None, scale16=False, given=None):
    """Writes PATH.expect from what Pillow reads of PATH, or from the picture it was `given` to
    write where its own reading is wrong."""
    im = given or Image.open(path)
    im.seek(0)
    im.load()
    if scale16 and im.mode in ("I", "I;16", "I;16B"):
        # 16-bit greys as the reader rounds them: to the nearest of 0..255.
        values = [(v * 255 + 32767) // 65535 for v in im.getdata()]
        grey = Image.new("L", im.size)
        grey.putdata(values)
        im = grey
    if indexed is None:
        indexed = im.mode in ("P", "L", "1")
    pixels = (rgba or im.convert("RGBA")).tobytes()
    with open(path + ".expect", "wb") as out:
        out.write(b"%d %d %d %d\n" % (im.size[0], im.size[1], tolerance, 1 if indexed else 0))
        out.write(pixels)
        if indexed:
            out.write((im if im.mode == "P" else im.convert("L")).tobytes())


def oriented(path, stored):
    """The `stored` picture as the orientation tag of PATH says it stands: Pillow turns what
    libtiff decodes for it and not what it decodes itself, so the turn is made here."""
    im = Image.open(path)
    turn = {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180,
            4: Image.Transpose.FLIP_TOP_BOTTOM, 5: Image.Transpose.TRANSPOSE,
            6: Image.Transpose.ROTATE_270, 7: Image.Transpose.TRANSVERSE,
            8: Image.Transpose.ROTATE_90}.get(im.tag_v2.get(274, 1))
    stored = Image.open(stored)
    return stored.transpose(turn) if turn is not None else stored


def convert(out_dir, name, *args):
    path = os.path.join(out_dir, name)
    subprocess.run(["convert", *args, path], check=True)
    return path


def pnm(out_dir):
    source = os.path.join(out_dir, "source.png")
    photo().save(source)
    for name, mode in (("pillow_bitmap.pbm", "1"), ("pillow_grey.pgm", "L"),
                       ("pillow_colour.ppm", "RGB")):
        path = os.path.join(out_dir, name)
        photo().convert(mode).save(path)
        expect(path)
    grey16 = os.path.join(out_dir, "pillow_grey_16.pgm")
    # 16-bit samples off the multiples of 257, so that rounding them shows.
    wide = Image.new("I", photo().size)
    wide.putdata([v * 257 - (v > 128) * 100 for v in photo().convert("L").getdata()])
    wide.save(grey16)
    expect(grey16, scale16=True)
    expect(convert(out_dir, "magick_plain_bitmap.pbm", source, "-monochrome", "-compress",
                   "none"))
    expect(convert(out_dir, "magick_plain_grey.pgm", source, "-colorspace", "gray", "-compress",
                   "none"))
    expect(convert(out_dir, "magick_plain_colour_16.ppm", source, "-depth", "16", "-compress",
                   "none"), tolerance=1)
    expect(convert(out_dir, "magick_colour_16.ppm", source, "-depth", "16"), tolerance=1)
    os.remove(source)


def ico(out_dir):
    # A corner made transparent, and a band half transparent, for the masks and alpha.
    picture = photo(48, 48).convert("RGBA")
    alpha = Image.new("L", picture.size, 255)
    alpha.paste(0, (0, 0, 12, 12))
    alpha.paste(128, (0, 40, 48, 44))
    picture.putalpha(alpha)
    path = os.path.join(out_dir, "pillow_png.ico")
    picture.save(path, sizes=[(16, 16), (48, 48), (32, 32)])
    expect(path)
    # Bitmap entries of each depth. Below 32 bits Pillow writes an empty mask (all opaque) with
    # its rows not padded to four bytes, and reads masks padded, so that it garbles the last rows
    # of its own file: what it was given is the picture there.
    for name, source in (("8", picture.convert("RGB").quantize(16)), ("1", picture.convert("1")),
                         ("24", picture.convert("RGB")), ("32", picture)):
        path = os.path.join(out_dir, "pillow_bitmap_%s.ico" % name)
        source.save(path, bitmap_format="bmp", sizes=[(48, 48)])
        expect(path, given=None if name == "32" else source, indexed=name == "8")
    source = os.path.join(out_dir, "source.png")
    picture.save(source)
    expect(convert(out_dir, "magick_sizes.ico", source, "-define", "icon:auto-resize=48,16"))
    expect(convert(out_dir, "magick_cursor.cur", source, "-resize", "32x32"))
    os.remove(source)


def tiff(out_dir):
    colour = photo()
    palette = colour.quantize(200)
    alpha = colour.convert("RGBA")
    alpha.putalpha(Image.linear_gradient("L").resize(colour.size))
    kinds = {"palette": palette, "grey": colour.convert("L"), "bitmap": colour.convert("1"),
             "rgb": colour, "rgba": alpha, "cmyk": colour.convert("CMYK")}
    for compression in ("raw", "tiff_lzw", "tiff_deflate", "packbits"):
        for kind, picture in kinds.items():
            path = os.path.join(out_dir, "pillow_%s_%s.tif" % (kind, compression))
            picture.save(path, compression=compression)
            expect(path)
    path = os.path.join(out_dir, "pillow_rgb_jpeg.tif")
    colour.save(path, compression="jpeg", quality=90)
    expect(path, tolerance=2)
    wide = os.path.join(out_dir, "pillow_grey_16.tif")
    Image.frombytes("I;16", colour.size, bytes(
        b for v in colour.convert("L").getdata() for b in ((v * 257 - (v > 128) * 100) & 0xFF,
                                                           (v * 257 - (v > 128) * 100) >> 8))
    ).save(wide)
    expect(wide, scale16=True)

    source = os.path.join(out_dir, "source.png")
    colour.save(source)
    # ImageMagick: tiles, 4-bit palettes, 16-bit colour, the orientation tag, several pages.
    expect(convert(out_dir, "magick_tiles_lzw.tif", source, "-compress", "lzw", "-define",
                   "tiff:tile-geometry=16x16"))
    expect(convert(out_dir, "magick_palette_4.tif", source, "-colors", "16", "-type", "palette",
                   "-depth", "4", "-compress", "zip"))
    expect(convert(out_dir, "magick_rgb_16.tif", source, "-depth", "16", "-compress", "zip"),
           tolerance=1)
    for orientation in ("TopRight", "BottomRight", "LeftTop", "RightTop", "LeftBottom"):
        path = convert(out_dir, "magick_orient_%s.tif" % orientation, source, "-orient",
                       orientation)
        expect(path, given=oriented(path, source))
    pages = convert(out_dir, "magick_pages.tif", source, source + "[16x8]", "-compress", "lzw")
    expect(pages)
    # libtiff's own tools: tiles, JPEG in YCbCr, a palette in tiles of PackBits.
    for name, args in (("tiffcp_tiles_deflate.tif", ["-c", "zip", "-t", "-w", "16", "-l", "16"]),
                       ("tiffcp_palette_tiles.tif", ["-c", "packbits", "-t", "-w", "32",
                                                     "-l", "16"]),
                       ("tiffcp_jpeg_ycbcr.tif", ["-c", "jpeg:90", "-r", "16"])):
        given = os.path.join(out_dir, "pillow_rgb_raw.tif")
        if "palette" in name:
            given = os.path.join(out_dir, "pillow_palette_raw.tif")
        path = os.path.join(out_dir, name)
        subprocess.run(["tiffcp", *args, given, path], check=True)
        expect(path, tolerance=2 if "jpeg" in name else 0)
    os.remove(source)


FORMATS = {"pnm": pnm, "ico": ico, "tiff": tiff}


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for make in FORMATS.values():
        make(out_dir)


if __name__ == "__main__":
    main()
