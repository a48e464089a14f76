#!/usr/bin/env python3
"""A stand-in for the adhan recordings host: serves one MP3 over HTTPS for every path (with byte
ranges, which media players ask for) and writes each request to a log: the moment it arrived (ms
since 1970), the path and the range asked for.
   python3 recordings_host.py ADDRESS CERT KEY MP3 LOG"""
import http.server
import ssl
import sys
import time

address, cert, key, mp3, log = sys.argv[1:6]
with open(mp3, "rb") as f:
    BODY = f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(log, "a") as f:
            f.write(f"{int(time.time() * 1000)} GET {self.path} {self.headers.get('Range', '-')}\n")
        start, end, status = 0, len(BODY) - 1, 200
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and "," not in wanted:
            first, _, last = wanted[6:].partition("-")
            try:
                if first:
                    start = int(first)
                    end = min(int(last), end) if last else end
                elif last:
                    start = max(0, len(BODY) - int(last))
                status = 206
            except ValueError:
                start, end, status = 0, len(BODY) - 1, 200
            if start > end:
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{len(BODY)}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        self.send_response(status)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(end - start + 1))
        if status == 206:
            self.send_header("Content-Range", f"bytes {start}-{end}/{len(BODY)}")
        self.end_headers()
        try:
            self.wfile.write(BODY[start:end + 1])
        except (BrokenPipeError, ConnectionResetError):
            pass  # the player had enough

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer((address, 443), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
