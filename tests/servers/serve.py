#!/usr/bin/python3
"""A real server on 127.0.0.1 for one update test or benchmark.

    serve.py KIND ROOT CONTROL_DIR

KIND is "http" (nginx), "ftp" (pyftpdlib, anonymous, read-only; a download of a file named
"reply-NNN..." is refused with the FTP reply NNN) or "dropping-http" (answers every GET
with the full Content-Length but sends only the first half of the body, then closes). ROOT is the folder
served. The caller and this script talk through files in CONTROL_DIR only, because a Windows test program
under Wine cannot wait on a Linux process:

    port     written once the server accepts connections: the port number and a newline
    failed   written instead when the server could not be started: the reason
    stop     created by the caller to ask for the end
    stopped  written when the server has closed its port, just before the script exits

The script also ends when CONTROL_DIR disappears or after a lifetime limit, so that no server outlives a
test that crashed. Run it with /usr/bin/python3, which has pyftpdlib.
"""
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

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


def nginx_config(root, control, port):
    def inside(name):
        return nginx_quoted(os.path.join(control, name))

    return f"""daemon off;
master_process off;
pid {inside("nginx.pid")};
error_log {inside("error.log")} warn;
events {{
    worker_connections 64;
}}
http {{
    access_log {inside("access.log")};
    client_body_temp_path {inside("temp-body")};
    proxy_temp_path {inside("temp-proxy")};
    fastcgi_temp_path {inside("temp-fastcgi")};
    uwsgi_temp_path {inside("temp-uwsgi")};
    scgi_temp_path {inside("temp-scgi")};
    default_type application/octet-stream;
    sendfile on;
    server {{
        listen 127.0.0.1:{port};
        root {nginx_quoted(root)};
        autoindex off;
    }}
}}
"""


def start_nginx(root, control):
    """nginx binds the port itself, so another program may take the free port first: then nginx ends at
    once and the next attempt uses another port."""
    config = os.path.join(control, "nginx.conf")
    for _ in range(NGINX_ATTEMPTS):
        port = free_port()
        with open(config, "w") as out:
            out.write(nginx_config(root, control, port))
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


def serve_nginx(root, control, deadline):
    server, port = start_nginx(root, control)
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


# dropping HTTP -------------------------------------------------------------------------------------------

def served_file(root, request_path):
    """The file under root that the request names, or None; nothing outside root is served."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(request_path).path)
    full = os.path.realpath(os.path.join(root, path.lstrip("/")))
    top = os.path.realpath(root)
    if full != top and not full.startswith(top + os.sep):
        return None
    return full if os.path.isfile(full) else None


class DroppingHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def do_GET(self):
        path = served_file(self.root, self.path)
        if path is None:
            self.send_error(404)
            return
        with open(path, "rb") as source:
            body = source.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        self.close_connection = True
        # A clean close after half the body: the client sees the end of data, not a reset.
        self.connection.shutdown(socket.SHUT_WR)

    def log_message(self, format, *args):
        sys.stderr.write("dropping-http: " + (format % args) + "\n")


def serve_dropping_http(root, control, deadline):
    handler = type("RootedDroppingHandler", (DroppingHandler,), {"root": root})
    server = HTTPServer(("127.0.0.1", 0), handler)
    server.timeout = POLL_SECONDS
    port = server.server_address[1]
    write_control_file(control, "port", f"{port}\n")
    try:
        while not stop_requested(control, deadline):
            server.handle_request()
    finally:
        server.server_close()


SERVERS = {"http": serve_nginx, "ftp": serve_ftp, "dropping-http": serve_dropping_http}


def main(argv):
    if len(argv) != 4 or argv[1] not in SERVERS:
        sys.stderr.write("usage: serve.py http|ftp|dropping-http ROOT CONTROL_DIR\n")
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
