"""Reads the screen dumps of xwd (24/32-bit TrueColor, ZPixmap) and writes PNG files."""
import struct
import zlib


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb  # rgb: bytes, 3 per pixel

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x0, y0, x1, y1):
        rows = [self.rgb[(y * self.width + x0) * 3:(y * self.width + x1) * 3] for y in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def write_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, data):
            c = struct.pack(">I", len(data)) + kind + data
            return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def read_xwd(path):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    ncolors = header[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unsupported xwd dump (format %d, %d bits)" % (pixmap_format, bits_per_pixel))
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    out = bytearray(width * height * 3)

    def shift(mask):
        s = 0
        while mask and not (mask & 1):
            mask >>= 1
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    # Channels of a byte each (the usual 32-bit dump): copied by slices, a channel at a time.
    lanes = [s // 8 if byte_order == 0 else step - 1 - s // 8 for s in (rs, gs, bs)]
    if all(m >> s == 0xFF and s % 8 == 0 for m, s in ((red_mask, rs), (green_mask, gs), (blue_mask, bs))):
        if bytes_per_line == width * step:
            pixels = data[offset:offset + height * bytes_per_line]
        else:
            pixels = b"".join(data[offset + y * bytes_per_line:offset + y * bytes_per_line + width * step]
                              for y in range(height))
        for c, lane in enumerate(lanes):
            out[c::3] = pixels[lane::step]
        return Image(width, height, bytes(out))
    endian = "<" if byte_order == 0 else ">"
    fmt = endian + ("I" if step == 4 else "I")
    for y in range(height):
        row = data[offset + y * bytes_per_line:offset + y * bytes_per_line + width * step]
        for x in range(width):
            chunk = row[x * step:x * step + step]
            if step == 3:
                chunk = chunk + b"\0" if endian == "<" else b"\0" + chunk
            v = struct.unpack(fmt, chunk)[0]
            o = (y * width + x) * 3
            out[o] = (v & red_mask) >> rs
            out[o + 1] = (v & green_mask) >> gs
            out[o + 2] = (v & blue_mask) >> bs
    return Image(width, height, bytes(out))
