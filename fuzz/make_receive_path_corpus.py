#!/usr/bin/env python3
"""Writes the seed corpus of the receive-path fuzzer: malformed and awkward byte streams.

Each file is two plan bytes (how the stream is cut, when the clock jumps or the connection
breaks) followed by the bytes the device sends. The files are committed; run this again only to
change them. The corpus is also replayed by protocol_tests."""

import os
import random

from sysex_frames import HEAD, pack, short_answer

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "receive_path")


def long_fields(address, count):
    return [address >> 9 & 0x7F, address >> 2 & 0x7F, (address & 3) << 5 | count >> 11 & 0x1F,
            count >> 4 & 0x7F, (count & 0x0F) << 3]


def long_answer(address, values, count=None):
    count = len(values) - 1 if count is None else count
    return HEAD + [0x77] + long_fields(address, count) + pack(values) + [0xF7]


def meter(seed):
    return long_answer(128, [(seed + 37 * i) & 0xFF for i in range(128)])


rng = random.Random(2024)
noise = lambda n, avoid=(0xF0,): [b for b in (rng.randrange(256) for _ in range(n * 2)) if b not in avoid][:n]

cases = {
    "noise_without_f0": [0x12, 0x34] + noise(9000) + short_answer(20, [0x77]),
    "f0_without_f7": [0x00, 0x07] + [0xF0] + noise(6000, (0xF0, 0xF7)) + meter(1),
    "answer_fields_cut_short": [0x11, 0x11] + HEAD + [0x77, 0x00, 0xF7] + HEAD + [0x70, 0xF7],
    "count_too_long": [0x22, 0x22] + HEAD + [0x77] + long_fields(0, 4095) + [0x01] * 40 + [0xF7],
    "count_wraps_to_zero": [0x23, 0x01] + HEAD + [0x77] + long_fields(128, 0xFFFF) + [0xF7],
    "data_missing": [0x33, 0x33] + HEAD + [0x70, 0x14, 0x14, 0x59, 0x40, 0xF7],
    "past_register_space": [0x44, 0x44] + long_answer(8185, list(range(1, 21))) + long_answer(0xFFFF, [1, 2]),
    "a5_in_register_27": [0x55, 0x55] + short_answer(26, [1, 0xA5, 2]) + short_answer(27, [0xA5]),
    "nested_f0": [0x66, 0x66] + HEAD + [0x77] + HEAD + short_answer(40, [1, 2, 3]),
    "high_bit_data": [0x77, 0x77] + HEAD + [0x77] + long_fields(600, 15) + [0x80 + i for i in range(18)] + [0xF7],
    "only_f7": [0x01, 0x02] + [0xF7] * 3000,
    "zero_before_f0": [0x02, 0x03] + [0x00] + short_answer(5, [0xB3]),
    "wrong_header": [0x03, 0x04] + [0xF0, 0x00, 0x02, 0x54, 0x70, 0x14, 0x00, 0x59, 0x40, 0xF7],
    "echoed_requests": [0x04, 0x05] + HEAD + [0x68, 0x04, 0x3C, 0xF7] + HEAD + [0x6F, 0, 0x40, 0, 0x0F, 0x78, 0xF7],
    "meters_with_noise_and_a_flood": [0x05, 0x06] + sum((meter(k) + noise(k % 7) for k in range(120)), []),
}

os.makedirs(HERE, exist_ok=True)
for name, data in cases.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))
