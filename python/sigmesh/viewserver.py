"""The web server of sigmesh.view: a fixed table of paths and the bytes they answer with.

No path of a request reaches the file system: the server answers the paths it was given
with what it holds in memory (or computes, for the progress), and every other request,
whatever its path, method or host, with 404.
"""

import http.server
import threading

LOOPBACK = "127.0.0.1"

# Every answer: nothing is cached across runs of the viewer (its data changes), nothing is
# sniffed into another type, and the page may load nothing but what this server serves.
_HEADERS = {
    "Cache-Control": "no-store",
    "X-Content-Type-Options": "nosniff",
    "Content-Security-Policy": "default-src 'self'; img-src 'self' data:; style-src 'self'",
    "Referrer-Policy": "no-referrer",
}


class ViewServer:
    """An HTTP server on the loopback address that answers a table of exact paths.

    publish(path, content_type, data) adds a path: data is bytes, or a callable that
    returns the bytes at each request. Requests for any other path, with a method other
    than GET or HEAD, or with a Host header that does not name this server (a page of
    another site whose name was made to resolve to the loopback address), get 404.
    """

    def __init__(self, port=0):
        self._routes = {}
        self._lock = threading.Lock()
        self._httpd = http.server.ThreadingHTTPServer((LOOPBACK, port), _handler_for(self))
        self._httpd.daemon_threads = True
        self._thread = None

    @property
    def port(self):
        return self._httpd.server_address[1]

    @property
    def address(self):
        return f"http://{LOOPBACK}:{self.port}/"

    def publish(self, path, content_type, data):
        with self._lock:
            self._routes[path] = (content_type, data)

    def answer(self, path):
        """(content type, bytes) of a path, or None for a path the server does not know."""
        with self._lock:
            route = self._routes.get(path)
        if route is None:
            return None
        content_type, data = route
        return content_type, data() if callable(data) else data

    def hosts(self):
        """The Host header values a request of this server's own page carries."""
        return {f"{LOOPBACK}:{self.port}", f"localhost:{self.port}"}

    def start(self):
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True,
                                        name="sigmesh.view server")
        self._thread.start()

    def stop(self):
        self._httpd.shutdown()
        self._httpd.server_close()
        if self._thread is not None:
            self._thread.join()


def _handler_for(server):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "sigmesh.view"
        sys_version = ""

        def do_GET(self):
            self._respond(with_body=True)

        def do_HEAD(self):
            self._respond(with_body=False)

        def refuse(self):
            self._send(404, "text/plain; charset=utf-8", b"Not found\n", True)

        # Every other method is a request the server does not know.
        do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_TRACE = do_CONNECT = refuse

        def _respond(self, with_body):
            # The path is matched as sent, undecoded: "/%2e%2e/" or "/a/../b" is no path of
            # the table, so it is refused like any other.
            path = self.path.split("?", 1)[0]
            answer = server.answer(path) if self.headers.get("Host") in server.hosts() else None
            if answer is None:
                self._send(404, "text/plain; charset=utf-8", b"Not found\n", with_body)
            else:
                self._send(200, answer[0], answer[1], with_body)

        def _send(self, status, content_type, body, with_body):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for name, value in _HEADERS.items():
                self.send_header(name, value)
            self.end_headers()
            if with_body:
                self.wfile.write(body)

        def log_message(self, format, *args):
            pass  # the terminal shows the viewer's progress, not every request

    return Handler
