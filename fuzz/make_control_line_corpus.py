#!/usr/bin/env python3
"""Writes the seed corpus of the control-line fuzzer: what a client of the control socket sends,
after two bytes that seed how the harness cuts it into chunks and moves the clock. Requests of
every method, and the hostile lines the service must answer with an error or a close. The files
are committed; run this again only to change them. The corpus is also replayed by ./test
(service_tests)."""

import json
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "control_line")


def req(method, params=None, id=1):
    m = {"jsonrpc": "2.0", "id": id, "method": method}
    if params is not None:
        m["params"] = params
    return json.dumps(m)


def lines(*items):
    return ("\n".join(items) + "\n").encode()


SET_VOLUME = req("set", {"name": "Monitor Out L volume", "value": "-12 dB"}, 2)

SEEDS = {
    # Requests of every method, one after another.
    "every_method": lines(req("version"), req("list", id=2), req("get", {"names": ["clock source", "Monitor Out L volume"]}, 3),
                          req("get", id=4), req("subscribe", id=5), req("meters", {"rate": 30}, 6), req("unsubscribe", id=7),
                          req("meters", {"rate": 0}, 8), req("show", id=9)),
    "set_and_read_back": lines(req("subscribe"), SET_VOLUME, req("set", {"name": "Monitor Out L mute", "value": True}, 3),
                               req("set", {"name": "clock source", "value": "Word Clock"}, 4)),
    "subscribe_since": lines(req("subscribe", {"since": 0, "epoch": "0000000000000000"}),
                             req("subscribe", {"since": -1}, 2), req("subscribe", {"since": 1.5}, 3)),
    "notifications_only": lines(json.dumps({"jsonrpc": "2.0", "method": "set", "params": {"name": "Phones L volume", "value": -30}}),
                                json.dumps({"jsonrpc": "2.0", "method": "version"})),
    "pipelined_sets": lines(*[req("set", {"name": "Monitor Out L volume", "value": "%d dB" % -k}, k) for k in range(60)]),
    "crlf_and_empty_lines": b"\r\n\n" + req("version").encode() + b"\r\n\r\n\n" + req("list", id=2).encode() + b"\r\n",
    # Hostile lines.
    "not_json": lines('{"jsonrpc":"2.0","id":1,"method":"set",', "}{", "nul", "[", '"'),
    "not_utf8": b'{"jsonrpc":"2.0","id":1,"method":"\xff\xfe"}\n{"jsonrpc":"2.0","id":"\xc0\xaf","method":"version"}\n'
                b'{"jsonrpc":"2.0","id":1,"method":"version","params":{"x":"\xed\xa0\x80"}}\n\xf4\x90\x80\x80\n\xe2\x82\n',
    "nul_inside": b'{"jsonrpc":"2.0","id":1,"method":"ver\x00sion"}\n\x00\x00\x00\n{"jsonrpc":"2.0",\x00"id":2}\n',
    "nested_too_deep": lines("[" * 200 + "]" * 200, '{"a":' * 17 + "1" + "}" * 17, '{"jsonrpc":"2.0","id":1,"method":"version","params":' + '{"a":' * 15 + "1" + "}" * 16),
    "brackets_inside_strings": lines('{"jsonrpc":"2.0","id":1,"method":"get","params":{"names":["' + "[{" * 40 + '\\"' + "[" * 40 + '"]}}',
                                     '{"jsonrpc":"2.0","id":2,"method":"version","params":{"x":"\\\\"}}', '"\\'),
    "unbalanced_closers": lines("]" * 100 + "[" * 16, "}}}}{" * 20),
    "not_requests": lines("42", "null", "true", '"version"', "[]", '[{"jsonrpc":"2.0","id":1,"method":"version"}]',
                          '{"id":1,"method":"version"}', '{"jsonrpc":"2.0","id":{},"method":"version"}',
                          '{"jsonrpc":"2.0","id":[1],"method":"version"}', '{"jsonrpc":"2.0","id":1,"method":7}',
                          '{"jsonrpc":"2.0","id":1,"method":""}', '{"jsonrpc":2.0,"id":1,"method":"version"}'),
    "bad_params": lines(req("format"), req("set", ["Monitor Out L mute", 1]), req("set", {"name": "Monitor Out Z mute", "value": 1}),
                        req("set", {"name": "Monitor Out L volume", "value": "-200 dB"}), req("set", {"name": 5, "value": 1}),
                        req("set", {"name": "Monitor Out L volume", "value": [1]}), req("set", {"name": "Monitor Out L volume"}),
                        req("set", {"converter": "7", "name": "Monitor Out L mute", "value": 1}), req("get", {"converter": 7}),
                        req("get", {"names": "clock source"}), req("get", {"names": [1, None, {}]}), req("meters", {"rate": 31}),
                        req("meters", {"rate": -1}), req("meters"), req("meters", {"rate": "30"}), req("subscribe", {"converter": ""})),
    "extreme_numbers": lines('{"jsonrpc":"2.0","id":1e400,"method":"version"}', '{"jsonrpc":"2.0","id":-0,"method":"version"}',
                             '{"jsonrpc":"2.0","id":99999999999999999999999,"method":"version"}',
                             '{"jsonrpc":"2.0","id":1,"method":"meters","params":{"rate":1e308}}',
                             '{"jsonrpc":"2.0","id":2,"method":"meters","params":{"rate":1e-308}}',
                             '{"jsonrpc":"2.0","id":3,"method":"set","params":{"name":"Monitor Out L volume","value":-1e308}}',
                             '{"jsonrpc":"2.0","id":4,"method":"subscribe","params":{"since":18446744073709551616}}'),
    "escapes": lines('{"jsonrpc":"2.0","id":"\\ud800","method":"version"}', '{"jsonrpc":"2.0","id":"\\u0000","method":"ver\\u0073ion"}',
                     '{"jsonrpc":"2.0","id":1,"method":"set","params":{"name":"Monitor\\u0020Out L volume","value":"-12\\tdB"}}',
                     '{"jsonrpc":"2.0","id":"\\x","method":"version"}'),
    "duplicate_keys": lines('{"jsonrpc":"2.0","id":1,"id":{},"method":"version","method":"set"}',
                            '{"jsonrpc":"2.0","jsonrpc":"1.0","id":2,"method":"version"}'),
    # Once run up to the NUL, nested past the cap behind a single-quoted string, and answered
    # with a \a escape that is not JSON: refused, refused, and answered in JSON now.
    "nul_after_a_request": b'{"jsonrpc":"2.0","id":1,"method":"version"}\x00\xff{"jsonrpc":"2.0","id":2,"method":"set"}\n',
    "single_quote_hides_nesting": lines('{"jsonrpc":"2.0","id":1,"method":"version","params":{"a":[\'"\',' + "[" * 3000 + "]" * 3000 + "]}}"),
    "bell_in_a_method_name": lines('{"jsonrpc":"2.0","id":1,"method":"ring\\u0007"}', '{"jsonrpc":"2.0","id":2,"method":"\x07\x1f"}'),
    "long_method": lines(req("m" * 60000)),
    "line_over_the_cap": lines(req("version", {"x": "a" * 70000}), req("list", id=2)),
    "endless_line": b'{"jsonrpc":"2.0","id":1,"method":"version","params":{"x":"' + b"b" * 90000,
    "half_a_line": b'{"jsonrpc":"2.0","id":1,',
    "request_then_half": lines(SET_VOLUME) + b'{"jsonrpc":"2.0","id":3,"method":"li',
}

# The plan bytes: chunking and clock moves differ per seed, so the seeds also cover a client
# that sends one byte at a time, one that stops reading, and one that goes silent.
PLANS = {"endless_line": b"\x00\x07", "half_a_line": b"\x30\x01", "request_then_half": b"\x7f\x13",
         "pipelined_sets": b"\x02\x02", "every_method": b"\x11\x22"}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(PLANS.get(name, b"\x5a\xa5") + data)


if __name__ == "__main__":
    main()
