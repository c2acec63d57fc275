"""Minimal PNG reading and writing for the icon generator (8-bit RGBA, no external modules)."""

import struct
import zlib


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_rgba(data):
    """Decodes a non-interlaced 8-bit RGB or RGBA PNG; returns (width, height, RGBA bytes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, bytearray(), None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG layout (depth %d, colour %d)" % (depth, colour))
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(bytes(idat))
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
        out += line
        previous = line
    if channels == 3:
        rgba = bytearray()
        for i in range(0, len(out), 3):
            rgba += out[i : i + 3] + b"\xff"
        out = rgba
    return width, height, bytes(out)


def normalise(rgba):
    """Clears the colour of fully transparent pixels so that equal pictures compare equal."""
    out = bytearray(rgba)
    for i in range(0, len(out), 4):
        if out[i + 3] == 0:
            out[i : i + 4] = b"\0\0\0\0"
    return bytes(out)


def _chunk(kind, body):
    """One PNG chunk: length, kind, body and CRC."""
    return (
        struct.pack(">I", len(body))
        + kind
        + body
        + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    )


def write_rgba(width, height, rgba):
    """Encodes RGBA bytes as a PNG; the output depends only on the pixels."""

    stride = width * 4
    raw = b"".join(b"\0" + rgba[y * stride : (y + 1) * stride] for y in range(height))
    return (
        b"\x89PNG\r\n\x1a\n"
        + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
        + _chunk(b"IDAT", zlib.compress(raw, 9))
        + _chunk(b"IEND", b"")
    )


def _filtered(kind, line, previous, bpp):
    """One scan line with PNG filter `kind` applied (the filter byte not included)."""
    if kind == 0:
        return bytes(line)
    out = bytearray(len(line))
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        if kind == 1:
            predicted = left
        elif kind == 2:
            predicted = up
        elif kind == 3:
            predicted = (left + up) >> 1
        else:
            predicted = _paeth(left, up, previous[i - bpp] if i >= bpp else 0)
        out[i] = (line[i] - predicted) & 0xFF
    return bytes(out)


def _encodings(width, height, rgba):
    """(colour type, bytes per pixel, scan lines, extra chunks) for each lossless layout that
    fits the pixels: RGBA always, RGB when nothing is transparent, a palette for few colours."""
    stride = width * 4
    rows = [rgba[y * stride : (y + 1) * stride] for y in range(height)]
    yield 6, 4, rows, []
    if all(rgba[i] == 255 for i in range(3, len(rgba), 4)):
        yield 2, 3, [bytes(b for i, b in enumerate(row) if i % 4 != 3) for row in rows], []
    colours = sorted({rgba[i : i + 4] for i in range(0, len(rgba), 4)},
                     key=lambda c: (c[3] == 255, c))  # translucent entries first: short tRNS
    if len(colours) <= 256:
        index = {c: i for i, c in enumerate(colours)}
        lines = [bytes(index[row[x : x + 4]] for x in range(0, stride, 4)) for row in rows]
        palette = b"".join(c[:3] for c in colours)
        alpha = bytes(c[3] for c in colours if c[3] != 255)
        extra = [(b"PLTE", palette)] + ([(b"tRNS", alpha)] if alpha else [])
        yield 3, 1, lines, extra


def write_rgba_small(width, height, rgba):
    """Encodes RGBA bytes as the smallest PNG of a few lossless layouts and filter choices (the
    same pixels as write_rgba); the output depends only on the pixels."""

    best = None
    for colour, bpp, lines, extra in _encodings(width, height, rgba):
        # Palette lines are not filtered; others try each filter for every line, and per line
        # the one with the smallest sum of absolute differences.
        kinds = [0] if colour == 3 else [0, 1, 2, 3, 4, None]
        for kind in kinds:
            raw, previous = bytearray(), bytes(len(lines[0]))
            for line in lines:
                if kind is None:
                    choices = [(k, _filtered(k, line, previous, bpp)) for k in range(5)]
                    k, data = min(choices, key=lambda c: sum(min(b, 256 - b) for b in c[1]))
                else:
                    k, data = kind, _filtered(kind, line, previous, bpp)
                raw += bytes([k]) + data
                previous = line
            png = (
                b"\x89PNG\r\n\x1a\n"
                + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
                + b"".join(_chunk(k, body) for k, body in extra)
                + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + _chunk(b"IEND", b"")
            )
            if best is None or len(png) < len(best):
                best = png
    return best
