#!/usr/bin/env python3
"""A small download site for the update tests, on 127.0.0.1 only.

Serves the files below --root with an ETag and a Last-Modified date made
from each file's size and modification time, answers conditional requests
(If-None-Match, If-Modified-Since) with 304 and a request for the rest of a
file ("Range: bytes=N-", with or without If-Range) with 206.

The faults file (--faults), read at every request, is made of lines
"PATH FAULT" (PATH below the root, or * for every path):
  corrupt  the body is sent with one byte in its middle changed
  cut      the header promises the whole body, half of it is sent, and the
           connection is closed
  stall    nothing is sent at all, the connection is held open
  whole    a Range header is ignored: the whole file comes, with 200

Every request is appended to --log as one line "METHOD PATH STATUS RANGE"
(RANGE the Range header, or -).  The server writes the port it listens on
to --port-file and ends by itself after --lifetime seconds.
"""
import argparse
import email.utils
import http.server
import os
import signal
import sys
import threading
import time


def read_faults(path):
    faults = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    faults[parts[0]] = parts[1]
    except FileNotFoundError:
        pass
    return faults


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    options = None
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self, status):
        with self.log_lock, open(self.options.log, "a", encoding="utf-8") as log:
            log.write(f"{self.command} {self.path} {status} "
                      f"{self.headers.get('Range') or '-'}\n")

    def answer(self, status, headers=(), body=b""):
        self.record(status)
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD" and body:
            self.wfile.write(body)

    def serve(self):
        relative = self.path.lstrip("/").split("?")[0]
        faults = read_faults(self.options.faults)
        fault = faults.get(relative) or faults.get("*")
        if fault == "stall":
            self.record("stall")
            time.sleep(self.options.lifetime)
            return
        full = os.path.join(self.options.root, relative)
        if ".." in relative.split("/") or not os.path.isfile(full):
            self.answer(404, [("Content-Length", "0")])
            return
        st = os.stat(full)
        etag = '"%x-%x"' % (st.st_size, st.st_mtime_ns)
        modified = email.utils.formatdate(int(st.st_mtime), usegmt=True)
        validators = [("ETag", etag), ("Last-Modified", modified)]
        none_match = self.headers.get("If-None-Match")
        since = self.headers.get("If-Modified-Since")
        if none_match is not None:
            if etag in [tag.strip() for tag in none_match.split(",")]:
                self.answer(304, validators)
                return
        elif since is not None:
            try:
                when = email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError):
                when = None
            if when is not None and int(st.st_mtime) <= when:
                self.answer(304, validators)
                return
        with open(full, "rb") as f:
            body = f.read()
        if fault == "corrupt" and body:
            middle = len(body) // 2
            body = body[:middle] + bytes([body[middle] ^ 0x55]) + body[middle + 1:]
        start = 0
        wanted = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range")
        if (fault != "whole" and wanted.startswith("bytes=") and
                wanted.endswith("-") and (if_range is None or if_range in (etag, modified))):
            try:
                start = int(wanted[6:-1])
            except ValueError:
                start = 0
            if start >= len(body):
                self.answer(416, [("Content-Range", f"bytes */{len(body)}"),
                                  ("Content-Length", "0")])
                return
        headers = list(validators)
        if start:
            status = 206
            headers.append(("Content-Range", f"bytes {start}-{len(body) - 1}/{len(body)}"))
        else:
            status = 200
        part = body[start:]
        headers.append(("Content-Length", str(len(part))))
        if fault == "cut" and self.command == "GET":
            self.record("cut")
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(part[:len(part) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.answer(status, headers, part)

    def do_GET(self):
        self.serve()

    def do_HEAD(self):
        self.serve()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--faults", required=True)
    parser.add_argument("--lifetime", type=int, default=120)
    options = parser.parse_args()
    Handler.options = options
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    # Bounded in time, whatever becomes of the test that started it.
    signal.signal(signal.SIGALRM, lambda *_: os._exit(0))
    signal.alarm(options.lifetime)
    temporary = options.port_file + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.replace(temporary, options.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
