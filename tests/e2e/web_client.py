"""A small HTTP and WebSocket client for the web remote's tests and benchmark: plain sockets, so a
test can also send what no well-behaved client sends (a frame unmasked, a continuation without a
start, a header too long)."""

import base64
import json
import os
import socket
import struct
import time


class Closed(Exception):
    """The server closed the WebSocket: code is its close code (None without a close frame)."""

    def __init__(self, code):
        super().__init__("closed with %r" % (code,))
        self.code = code


def http_request(host, port, request, timeout=10):
    """Sends raw request bytes; the status code and the whole answer (None when the connection
    was closed without one)."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        try:
            s.sendall(request)
        except (BrokenPipeError, ConnectionResetError):
            pass  # refused before it was all sent: the answer may be there
        answer = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
                if b"\r\n\r\n" in answer and b"Connection: close" not in answer and b"connection: close" not in answer:
                    head, body = answer.split(b"\r\n\r\n", 1)
                    length = [int(l.split(b":")[1]) for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")]
                    if length and len(body) >= length[0]:
                        break
        except (ConnectionResetError, socket.timeout):
            pass
    if not answer.startswith(b"HTTP/1.1 "):
        return None, answer
    return int(answer[9:12]), answer


def get(host, port, path, headers=None, timeout=10):
    lines = ["GET %s HTTP/1.1" % path, "Host: %s:%d" % (host, port), "Connection: close"]
    lines += ["%s: %s" % kv for kv in (headers or {}).items()]
    return http_request(host, port, ("\r\n".join(lines) + "\r\n\r\n").encode(), timeout)


def frame(opcode, payload, fin=True, mask=True):
    """One WebSocket frame as a client sends it (masked unless told otherwise)."""
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    bit = 0x80 if mask else 0
    if n < 126:
        head += bytes([bit | n])
    elif n < 65536:
        head += bytes([bit | 126]) + struct.pack("!H", n)
    else:
        head += bytes([bit | 127]) + struct.pack("!Q", n)
    if not mask:
        return head + payload
    key = os.urandom(4)
    return head + key + bytes(b ^ key[i % 4] for i, b in enumerate(payload))


class WebSocket:
    def __init__(self, host, port, path="/ws", headers=None, timeout=10):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        key = base64.b64encode(os.urandom(16)).decode()
        lines = ["GET %s HTTP/1.1" % path, "Host: %s:%d" % (host, port), "Upgrade: websocket",
                 "Connection: Upgrade", "Sec-WebSocket-Key: " + key, "Sec-WebSocket-Version: 13"]
        lines += ["%s: %s" % kv for kv in (headers or {}).items()]
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            self.buffer += chunk
        head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
        self.status = int(head[9:12]) if head.startswith(b"HTTP/1.1 ") else None
        self.next_id = 1
        self.notifications = []

    def send_raw(self, data):
        self.sock.sendall(data)

    def send_text(self, text):
        self.sock.sendall(frame(1, text.encode()))

    def _take(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Closed(None)
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def receive(self):
        """The next text message; pings answered; Closed at a close frame or the end."""
        while True:
            b0, b1 = self._take(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._take(8))[0]
            payload = self._take(n)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise Closed(struct.unpack("!H", payload[:2])[0] if len(payload) >= 2 else None)
            if opcode == 9:
                self.sock.sendall(frame(10, payload))
                continue
            if opcode in (1, 0):
                return payload.decode()

    def call(self, method, timeout=10, **params):
        request = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params:
            request["params"] = params
        self.next_id += 1
        self.send_text(json.dumps(request))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            message = json.loads(self.receive())
            if message.get("id") == request["id"]:
                return message
            self.notifications.append(message)
        raise TimeoutError("no answer to " + method)

    def close_code(self, timeout=5):
        """Reads until the server closes: its close code (None for a plain end)."""
        self.sock.settimeout(timeout)
        try:
            while True:
                self.receive()
        except Closed as closed:
            return closed.code
        except (ConnectionResetError, BrokenPipeError):
            return None

    def close(self):
        self.sock.close()
