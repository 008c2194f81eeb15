#!/usr/bin/env python3
"""Writes the OSC packet fuzzer's seeds to fuzz/corpus/osc_packet: messages as control surfaces
send them (sets, queries, pairs, pans, meters), bundles, and packets that must be refused."""
import os
import struct
import sys


def padded(s):
    b = s.encode() + b"\0"
    return b + b"\0" * (-len(b) % 4)


def message(address, tags=",", *args):
    out = padded(address) + padded(tags)
    for tag, a in zip(tags[1:], args):
        out += {"i": lambda v: struct.pack(">i", v), "f": lambda v: struct.pack(">f", v),
                "s": padded, "b": lambda v: struct.pack(">I", len(v)) + v + b"\0" * (-len(v) % 4)}[tag](a)
    return out


def bundle(*elements):
    return padded("#bundle") + struct.pack(">Q", 1) + b"".join(struct.pack(">I", len(e)) + e for e in elements)


SEEDS = {
    "set_volume": message("/tavo/1/output/monitor-l/volume", ",f", -12.0),
    "set_pair_mute": message("/tavo/1/output/monitor/mute", ",i", 1),
    "set_mix": message("/tavo/1/mix/monitor/line-in-l", ",f", -6.0),
    "set_pan": message("/tavo/1/mix/monitor/line-in-l/pan", ",f", -0.5),
    "set_clock_name": message("/tavo/1/clock/source", ",s", "Word Clock"),
    "set_clock_index": message("/tavo/1/clock/source", ",i", 1),
    "query": message("/tavo/1/output/monitor/level"),
    "meters": message("/tavo/1/meters", ",i", 10),
    "subscribe": message("/tavo/subscribe"),
    "bundle": bundle(message("/tavo/1/output/monitor-l/dim", ",f", 1.0), bundle(message("/tavo/1/refresh"))),
    "nan": message("/tavo/1/output/monitor-l/volume", ",f", float("nan")),
    "blob": message("/tavo/1/output/monitor-l/volume", ",b", b"abc"),
    "bad_tag": padded("/tavo/1/clock/source") + padded(",x") + b"\0\0\0\1",
    "truncated": message("/tavo/1/output/monitor-l/volume", ",f", -12.0)[:-3],
    "nested": bundle(bundle(bundle(bundle(bundle(bundle(bundle(bundle(bundle(message("/a", ",i", 1)))))))))),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "osc_packet")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
