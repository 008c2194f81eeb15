"""The device's register answers as bytes, for the seed-corpus scripts beside this file."""

HEAD = [0xF0, 0x00, 0x01, 0x54]


def pack(values):
    """Eight-bit values packed into seven-bit bytes, high bits first."""
    out, pending, bits = [], 0, 0
    for v in values:
        pending = (pending << 8) | v
        bits += 8
        while bits >= 7:
            bits -= 7
            out.append((pending >> bits) & 0x7F)
        pending &= (1 << bits) - 1
    if bits:
        out.append((pending << (7 - bits)) & 0x7F)
    return out


def short_answer(address, values):
    """An answer of up to 256 values from an address below 512."""
    count = len(values) - 1
    return HEAD + [0x70 | (address >> 5 & 7), (address & 0x1F) << 2 | (count >> 6 & 3),
                   (count & 0x3F) << 1 | (address >> 8 & 1)] + pack(values) + [0xF7]
