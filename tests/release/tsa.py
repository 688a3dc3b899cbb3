# An RFC 3161 time-stamp server on 127.0.0.1 for the signing test: answers
# POSTed requests with `openssl ts -reply`, the first ANSWERS of them when
# given (later ones get an HTTP error, as from a server that went away).
# Writes its port to PORT-FILE once it listens, and serves until stopped.
#
#   python3 tsa.py CONFIG PORT-FILE [ANSWERS]
import http.server
import os
import subprocess
import sys

config, port_file = sys.argv[1], sys.argv[2]
answers = int(sys.argv[3]) if len(sys.argv) > 3 else -1


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        global answers
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if answers == 0:
            self.send_error(503)
            return
        answers -= 1
        r = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin",
                            "-out", "/dev/stdout"], input=query, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if r.returncode != 0:
            sys.stderr.write(r.stderr.decode("utf-8", "replace"))
            self.send_error(500)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(r.stdout)))
        self.end_headers()
        self.wfile.write(r.stdout)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".part", "w") as f:
    f.write("%d\n" % server.server_address[1])
os.rename(port_file + ".part", port_file)
server.serve_forever()
