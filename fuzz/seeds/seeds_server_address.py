"""Server addresses as a user types them, a bookmark or a corvane: URL holds."""


def seeds():
    return {
        "host": b"server.example.com",
        "host-port": b"server.example.com:5500",
        "ip-port": b"127.0.0.1:5500",
        "zero": b"0",
        "zero-port": b"0:5501",
        "url": b"corvane://guest@server.example.com:5500/Files/a",
        "url-upper": b"CORVANE:server.example.com",
        "bad-port": b"host:99999",
        "colons": b"a:b:5500",
    }
