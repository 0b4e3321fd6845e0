#!/usr/bin/python3
"""A real server on 127.0.0.1 for one update test or benchmark.

    serve.py KIND ROOT CONTROL_DIR

KIND is "http" (nginx), "untrusted-https" (nginx with a self-signed certificate), "ftp" (pyftpdlib, anonymous, read-only; a download of a file named
"reply-NNN..." is refused with the FTP reply NNN) or "<mode>-http", a small HTTP server that misbehaves
as FAULTY_MODES says ("dropping-http" answers every GET with the full Content-Length but sends only the
first half of the body, then closes). ROOT is the folder served. The caller and this script talk through files in CONTROL_DIR only, because a Windows test program
under Wine cannot wait on a Linux process:

    port     written once the server accepts connections: the port number and a newline
    failed   written instead when the server could not be started: the reason
    stop     created by the caller to ask for the end
    stopped  written when the server has closed its port, just before the script exits
    options  written by the caller before the start, KEY=VALUE lines for the faulty servers
             (drop_every: bytes per connection; stall_seconds: how long a stall lasts; stalls: how
             many requests of a file stall)
    requests.log  one line per file requested: "GET <path> <status> <Range or -> <bytes sent>", the faulty
             servers add the request's arrival (seconds since 1970) and write "STALL <path> - - - <time>"
             when a stall begins; the FTP server writes "RETR <path> - <bytes=N- after REST N, or -> -"

The script also ends when CONTROL_DIR disappears or after a lifetime limit, so that no server outlives a
test that crashed. Run it with /usr/bin/python3, which has pyftpdlib.
"""
import mmap
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.parse
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

POLL_SECONDS = 0.1
LIFETIME_SECONDS = 20 * 60
NGINX = "/usr/sbin/nginx"
NGINX_START_SECONDS = 5.0
NGINX_ATTEMPTS = 5


def write_control_file(control, name, text):
    """Writes the file whole or not at all: the reader may poll it at any moment."""
    partial = os.path.join(control, name + ".partial")
    with open(partial, "w") as out:
        out.write(text)
    os.replace(partial, os.path.join(control, name))


def stop_requested(control, deadline):
    if not os.path.isdir(control):
        return True
    if os.path.exists(os.path.join(control, "stop")):
        return True
    return time.monotonic() > deadline


def detach_standard_streams(control):
    """Wine hands its own standard handles to the program it starts; holding them would keep a caller's
    pipe open for as long as the server runs. Everything the servers print goes to server.log."""
    log = os.open(os.path.join(control, "server.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    nothing = os.open(os.devnull, os.O_RDONLY)
    os.dup2(nothing, 0)
    os.dup2(log, 1)
    os.dup2(log, 2)
    os.close(nothing)
    os.close(log)
    sys.stdout = os.fdopen(1, "w", buffering=1)
    sys.stderr = os.fdopen(2, "w", buffering=1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts_connections(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


# nginx ---------------------------------------------------------------------------------------------------

def nginx_quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def nginx_config(root, control, port, tls=False):
    def inside(name):
        return nginx_quoted(os.path.join(control, name))

    listen = f"listen 127.0.0.1:{port}"
    if tls:
        listen += (f" ssl;\n        ssl_certificate {inside('server.crt')};\n"
                   f"        ssl_certificate_key {inside('server.key')}")

    return f"""daemon off;
master_process off;
pid {inside("nginx.pid")};
error_log {inside("error.log")} warn;
events {{
    worker_connections 64;
}}
http {{
    log_format requests '$request_method $uri $status $http_range $body_bytes_sent';
    access_log {inside("access.log")};
    access_log {inside("requests.log")} requests;
    client_body_temp_path {inside("temp-body")};
    proxy_temp_path {inside("temp-proxy")};
    fastcgi_temp_path {inside("temp-fastcgi")};
    uwsgi_temp_path {inside("temp-uwsgi")};
    scgi_temp_path {inside("temp-scgi")};
    default_type application/octet-stream;
    sendfile on;
    server {{
        {listen};
        root {nginx_quoted(root)};
        autoindex off;
    }}
}}
"""


def start_nginx(root, control, tls=False):
    """nginx binds the port itself, so another program may take the free port first: then nginx ends at
    once and the next attempt uses another port."""
    config = os.path.join(control, "nginx.conf")
    for _ in range(NGINX_ATTEMPTS):
        port = free_port()
        with open(config, "w") as out:
            out.write(nginx_config(root, control, port, tls))
        server = subprocess.Popen(
            [NGINX, "-p", control, "-e", os.path.join(control, "error.log"), "-c", config],
            stdin=subprocess.DEVNULL, stdout=sys.stdout, stderr=sys.stderr)
        deadline = time.monotonic() + NGINX_START_SECONDS
        while time.monotonic() < deadline and server.poll() is None:
            if accepts_connections(port):
                return server, port
            time.sleep(0.05)
        stop_process(server)
    return None, 0


def stop_process(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)  # nginx: fast shutdown
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def make_certificate(control):
    """A self-signed certificate for 127.0.0.1 that no client trusts: what a server with a certificate
    error looks like."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-keyout", os.path.join(control, "server.key"),
                    "-out", os.path.join(control, "server.crt")],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=sys.stderr, check=True, timeout=60)


def serve_nginx(root, control, deadline, tls=False):
    if tls:
        make_certificate(control)
    server, port = start_nginx(root, control, tls)
    if server is None:
        write_control_file(control, "failed", "nginx did not start; see error.log\n")
        return
    write_control_file(control, "port", f"{port}\n")
    while not stop_requested(control, deadline) and server.poll() is None:
        time.sleep(POLL_SECONDS)
    stop_process(server)


# FTP -----------------------------------------------------------------------------------------------------

def serve_ftp(root, control, deadline):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elr")  # list and read only

    class ReadOnlyHandler(FTPHandler):
        def ftp_RETR(self, file):
            # "reply-NNN<anything>" is refused with the FTP reply NNN, as a busy or failing server refuses
            # a download ("421 try later", "450 busy"); the file need not exist.
            name = os.path.basename(file)
            if name.startswith("reply-") and name[6:9].isdigit():
                self.respond(name[6:9] + " Refused by the test server, try again later.")
                return
            with open(os.path.join(control, REQUEST_LOG), "a") as out:
                rest = self._restart_position
                out.write(f"RETR /{os.path.relpath(file, root)} - {'bytes=%d-' % rest if rest else '-'} -\n")
            return FTPHandler.ftp_RETR(self, file)

    ReadOnlyHandler.authorizer = authorizer
    # Passive data connections listen on the control connection's address, 127.0.0.1, on a free port.
    server = FTPServer(("127.0.0.1", 0), ReadOnlyHandler)
    port = server.socket.getsockname()[1]
    write_control_file(control, "port", f"{port}\n")
    try:
        while not stop_requested(control, deadline):
            server.ioloop.loop(POLL_SECONDS, blocking=False)
    finally:
        server.close_all()


# faulty HTTP --------------------------------------------------------------------------------------------

OPTIONS_FILE = "options"
REQUEST_LOG = "requests.log"
EXTRA_BYTES = 64 * 1024


def served_file(root, request_path):
    """The file under root that the request names, or None; nothing outside root is served."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(request_path).path)
    full = os.path.realpath(os.path.join(root, path.lstrip("/")))
    top = os.path.realpath(root)
    if full != top and not full.startswith(top + os.sep):
        return None
    return full if os.path.isfile(full) else None


def mapped_file(path):
    """The file's bytes without reading them all first: the benchmark serves hundreds of megabytes in
    pieces, and a copy per request would cost more than the sending."""
    with open(path, "rb") as source:
        if os.fstat(source.fileno()).st_size == 0:
            return memoryview(b"")
        return memoryview(mmap.mmap(source.fileno(), 0, access=mmap.ACCESS_READ))


def read_options(control):
    """KEY=VALUE lines of CONTROL_DIR/options, written by the caller before the start; values are
    integers."""
    options = {}
    try:
        with open(os.path.join(control, OPTIONS_FILE)) as source:
            for line in source:
                key, _, value = line.strip().partition("=")
                if key:
                    options[key] = int(value)
    except OSError:
        pass
    return options


def range_start(header):
    """N of "bytes=N-", or None for no header or any other form."""
    if not header or not header.startswith("bytes=") or not header.endswith("-"):
        return None
    number = header[6:-1]
    return int(number) if number.isdigit() else None


class FaultyHandler(BaseHTTPRequestHandler):
    """One misbehaving HTTP server per mode (see FAULTY_MODES). Every answer is logged to requests.log as
    "GET <path> <status> <Range header or -> <body bytes sent>", the form of nginx's log here."""
    protocol_version = "HTTP/1.1"
    root = "."
    control = "."
    mode = "dropping"
    options = {}
    requests_by_path = {}
    lock = threading.Lock()

    def log_request_line(self, status, sent):
        line = (f"GET {urllib.parse.urlsplit(self.path).path} {status} {self.headers.get('Range') or '-'} {sent} "
                f"{self.arrived:.3f}\n")
        with self.lock:
            with open(os.path.join(self.control, REQUEST_LOG), "a") as out:
                out.write(line)

    def count_request(self, path):
        with self.lock:
            count = self.requests_by_path.get(path, 0) + 1
            self.requests_by_path[path] = count
            return count

    def send_body(self, data, limit=None):
        """Sends data, at most limit bytes of it; the count sent (a client may hang up on us)."""
        data = memoryview(data)  # slices without copies: the benchmark serves hundreds of megabytes
        if limit is not None:
            data = data[:limit]
        sent = 0
        try:
            while sent < len(data):
                piece = data[sent:sent + 1048576]
                self.wfile.write(piece)
                sent += len(piece)
            self.wfile.flush()
        except OSError:
            pass
        return sent

    def hang_up(self):
        """A clean close: the client sees the end of data, not a reset."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def do_GET(self):
        self.arrived = time.time()
        path = served_file(self.root, self.path)
        if path is None:
            self.send_error(404)
            self.log_request_line(404, 0)
            return
        body = mapped_file(path)
        count = self.count_request(path)
        FAULTY_MODES[self.mode](self, body, range_start(self.headers.get("Range")), count)

    def log_message(self, format, *args):
        sys.stderr.write(f"{self.mode}-http: " + (format % args) + "\n")


def whole_then_close(handler, status, data, sent_limit=None, content_range=None, length=None):
    handler.send_response(status)
    handler.send_header("Content-Type", "application/octet-stream")
    if length is not None:
        handler.send_header("Content-Length", str(length))
    else:
        handler.send_header("Connection", "close")
    if content_range:
        handler.send_header("Content-Range", content_range)
    handler.end_headers()
    sent = handler.send_body(data, sent_limit)
    handler.log_request_line(status, sent)
    handler.hang_up()


def ranged(handler, body, start, limit=None, content=None):
    """An answer that honours "Range: bytes=N-" as nginx does: 206 with its Content-Range, 416 past the end,
    200 without a range. content replaces the bytes sent (the same size), limit cuts the sending short."""
    content = body if content is None else content
    if start is None:
        whole_then_close(handler, 200, content, limit, length=len(body))
    elif start >= len(body):
        whole_then_close(handler, 416, b"", content_range=f"bytes */{len(body)}", length=0)
    else:
        whole_then_close(handler, 206, content[start:], limit,
                         content_range=f"bytes {start}-{len(body) - 1}/{len(body)}", length=len(body) - start)


def mode_dropping(handler, body, start, count):
    # The full Content-Length, half the body, then a close; a range is not honoured.
    whole_then_close(handler, 200, body, len(body) // 2, length=len(body))


def mode_oversize(handler, body, start, count):
    # Another file than the listed one: the listed bytes and 64 KB more, all of it announced.
    data = bytes(body) + bytes(EXTRA_BYTES)
    whole_then_close(handler, 200, data, length=len(data))


def mode_unsized(handler, body, start, count):
    # The same, with no Content-Length: the end of the data is the close.
    whole_then_close(handler, 200, bytes(body) + bytes(EXTRA_BYTES))


def mode_flaky(handler, body, start, count):
    # Honours ranges; every connection is dropped after drop_every bytes of body.
    ranged(handler, body, start, handler.options.get("drop_every", len(body) // 2))


def mode_stalling(handler, body, start, count):
    # The first request of a file gets the headers and half the body (the rest when a range is asked),
    # then nothing until stall_seconds have passed (or the server stops); the next ones up to the
    # "stalls"-th get the headers only, then the same silence. Later ones are served, ranges honoured.
    if count > handler.options.get("stalls", 1):
        ranged(handler, body, start)
        return
    first = start or 0
    handler.send_response(206 if start else 200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(len(body) - first))
    if start:
        handler.send_header("Content-Range", f"bytes {first}-{len(body) - 1}/{len(body)}")
    handler.end_headers()
    sent = handler.send_body(body[first:], (len(body) - first) // 2 if count == 1 else 0)
    handler.log_request_line(206 if start else 200, sent)
    with handler.lock:
        with open(os.path.join(handler.control, REQUEST_LOG), "a") as out:
            out.write(f"STALL {urllib.parse.urlsplit(handler.path).path} - - - {time.time():.3f}\n")
    deadline = time.monotonic() + handler.options.get("stall_seconds", 60)
    while time.monotonic() < deadline and not stop_requested(handler.control, deadline):
        time.sleep(POLL_SECONDS)
    handler.hang_up()


def first_drops_half(mode_after):
    """The first request of each file is dropped half-way, so that the client has a partial to resume;
    the later ones are answered by mode_after."""
    def mode(handler, body, start, count):
        if count == 1:
            ranged(handler, body, start, len(body) // 2)
        else:
            mode_after(handler, body, start, count)
    return mode


def ignores_range(handler, body, start, count):
    whole_then_close(handler, 200, body, length=len(body))


def wrong_content_range(handler, body, start, count):
    # A range is answered with 206 and a Content-Range that starts one byte later than asked.
    if start is None or start + 1 >= len(body):
        ranged(handler, body, start)
        return
    later = start + 1
    whole_then_close(handler, 206, body[later:], content_range=f"bytes {later}-{len(body) - 1}/{len(body)}",
                     length=len(body) - later)


def swapped_file(handler, body, start, count):
    # The rest of another file of the same size: every byte inverted.
    ranged(handler, body, start, content=bytes(b ^ 0xFF for b in body) if start is not None else None)


FAULTY_MODES = {
    "dropping": mode_dropping,
    "oversize": mode_oversize,
    "unsized": mode_unsized,
    "flaky": mode_flaky,
    "stalling": mode_stalling,
    "norange": first_drops_half(ignores_range),
    "badrange": first_drops_half(wrong_content_range),
    "swapping": first_drops_half(swapped_file),
    # Every request answered with 200 and the whole file, as python3 -m http.server does: no resuming.
    "whole": ignores_range,
}


def serve_faulty_http(mode, root, control, deadline):
    handler = type("RootedFaultyHandler", (FaultyHandler,),
                   {"root": root, "control": control, "mode": mode, "options": read_options(control),
                    "requests_by_path": {}})
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    server.timeout = POLL_SECONDS
    port = server.server_address[1]
    write_control_file(control, "port", f"{port}\n")
    try:
        while not stop_requested(control, deadline):
            server.handle_request()
    finally:
        server.server_close()


SERVERS = {"http": serve_nginx, "ftp": serve_ftp,
           "untrusted-https": lambda root, control, deadline: serve_nginx(root, control, deadline, tls=True)}
SERVERS.update({name + "-http": (lambda mode: lambda root, control, deadline:
                                 serve_faulty_http(mode, root, control, deadline))(name) for name in FAULTY_MODES})


def main(argv):
    if len(argv) != 4 or argv[1] not in SERVERS:
        sys.stderr.write("usage: serve.py KIND ROOT CONTROL_DIR\n")
        return 2
    kind, root, control = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    if not os.path.isdir(control):
        sys.stderr.write(f"serve.py: no control folder {control}\n")
        return 2
    detach_standard_streams(control)
    deadline = time.monotonic() + LIFETIME_SECONDS
    try:
        if not os.path.isdir(root):
            write_control_file(control, "failed", f"no folder {root}\n")
            return 1
        SERVERS[kind](root, control, deadline)
    except Exception as error:  # the caller learns of it through "failed" instead of waiting in vain
        sys.stderr.write(f"serve.py: {error!r}\n")
        if os.path.isdir(control) and not os.path.exists(os.path.join(control, "port")):
            write_control_file(control, "failed", f"{error!r}\n")
        return 1
    finally:
        if os.path.isdir(control):
            write_control_file(control, "stopped", "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
