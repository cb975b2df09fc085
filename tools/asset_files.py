"""How the asset generators in tools/ write their files, so that every generated file is laid out
the same way and a rerun gives the same bytes."""
import json
import struct
import zlib


def png(width, height, rows):
    """An 8-bit RGBA PNG from rows of [r, g, b, a, r, g, b, a, ...] byte values."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dumps(v, indent=0, width=110):
    """JSON with every value that fits on a line of `width` characters written on one line."""
    flat = json.dumps(v, separators=(", ", ": "))
    if len(flat) + indent <= width or not isinstance(v, (list, dict)) or not v:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, list):
        return "[\n" + ",\n".join(pad + dumps(x, indent + 2, width) for x in v) + "\n" + " " * indent + "]"
    return ("{\n" + ",\n".join(pad + json.dumps(k) + ": " + dumps(x, indent + 2, width) for k, x in v.items()) + "\n" +
            " " * indent + "}")
