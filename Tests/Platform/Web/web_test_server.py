#!/usr/bin/env python3
"""Loopback HTTP server for the web request tests.

Listens on 127.0.0.1, port 0, and prints the port it got on its first line.
With --tls CERT KEY it speaks HTTPS with that certificate.
"""
import base64
import json
import socket
import ssl
import sys
import threading
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

CLOSED = {}
CLOSED_LOCK = threading.Lock()


def closed_event(name):
    with CLOSED_LOCK:
        return CLOSED.setdefault(name, threading.Event())


def pattern(size):
    block = bytes(range(256)) * 256
    whole, rest = divmod(size, len(block))
    return block, whole, rest


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.do_GET()

    def do_GET(self):
        url = urlparse(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        route = getattr(self, "route_" + url.path.strip("/").replace("-", "_"), None)
        if route is None:
            self.reply(404, b"no such page")
        else:
            route(query)

    def route_ok(self, query):
        self.reply(200, b"hello")

    def route_empty(self, query):
        self.reply(200, b"")

    def route_redirect(self, query):
        self.reply(302, b"", [("Location", query["to"])])

    def route_file(self, query):
        # Test fixtures made in the test's own temporary folder.
        with open(query["path"], "rb") as fixture:
            body = fixture.read()
        if query.get("length") == "0":
            self.send_response(200)
            self.end_headers()
            self.wfile.write(body)
        else:
            self.reply(200, body)

    def route_echo(self, query):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        answer = {
            "method": self.command,
            "line": self.requestline,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("latin-1"),
        }
        self.reply(200, json.dumps(answer).encode())

    def route_auth(self, query):
        expected = "Basic " + base64.b64encode(b"ann:secret").decode()
        if self.headers.get("Authorization") == expected:
            self.reply(200, ("welcome " + self.requestline).encode())
        else:
            self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="test"')])

    def route_hang(self, query):
        # Says nothing until the client gives up.
        self.rfile.read(1)

    def route_big(self, query):
        size = int(query["n"])
        self.send_response(200)
        if query.get("length") == "1":
            self.send_header("Content-Length", str(size))
        self.end_headers()
        block, whole, rest = pattern(size)
        try:
            for _ in range(whole):
                self.wfile.write(block)
            self.wfile.write(block[:rest])
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass  # a client that stopped reading: a limit or a cancel

    def route_lying(self, query):
        # Announces far more than it sends, then closes.
        self.send_response(200)
        self.send_header("Content-Length", query["announce"])
        self.end_headers()
        self.wfile.write(b"y" * int(query["n"]))
        self.wfile.flush()
        self.close_connection = True

    def route_drip(self, query):
        # Writes until the client closes the connection, then tells /closed.
        self.send_response(200)
        self.send_header("Content-Length", str(1 << 30))
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"x" * 1024)
                self.wfile.flush()
                threading.Event().wait(0.005)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            closed_event(query["id"]).set()

    def route_trickle(self, query):
        # One byte every few hundredths of a second, never idle and never done.
        self.send_response(200)
        self.send_header("Content-Length", str(1 << 20))
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"t")
                self.wfile.flush()
                threading.Event().wait(0.02)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def route_endless(self, query):
        # A body without a length that never ends, until the client closes;
        # with a path, the fixture's bytes come first; with a pace, a block
        # every that many seconds.
        self.send_response(200)
        self.end_headers()
        block = b"\x89PNG" * 4096
        pace = float(query.get("pace", "0"))
        try:
            if "path" in query:
                with open(query["path"], "rb") as fixture:
                    self.wfile.write(fixture.read())
            while True:
                self.wfile.write(block)
                if pace > 0:
                    threading.Event().wait(pace)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def route_coded(self, query):
        # 4 MB of zeros in the transfer codings named ("gzip, chunked"), in
        # one chunk of HTTP/1.1, though the request asked for none.
        codings = [c.strip() for c in query["codings"].split(",")]
        body = bytes(4 << 20)
        for coding in codings:
            if coding in ("gzip", "deflate"):
                packer = zlib.compressobj(wbits=31 if coding == "gzip" else 15)
                body = packer.compress(body) + packer.flush()
        head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: %s\r\nConnection: close\r\n\r\n" % query["codings"]
        self.wfile.write(head.encode() + b"%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n")
        self.close_connection = True

    def route_closed(self, query):
        seen = closed_event(query["id"]).wait(20)
        self.reply(200, b"closed" if seen else b"open")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
