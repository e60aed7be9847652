"""HTTP responses as servers send them, behind the target's choices: flags (bit 0 the server closes after the
bytes, bit 1 a 4 KiB body cap) and a byte that chooses the piece sizes."""


def choices(flags, pieces):
    return bytes([flags, pieces])


def response(status, lines, body=b""):
    head = b"HTTP/1.1 " + status + b"\r\n" + b"".join(line + b"\r\n" for line in lines) + b"\r\n"
    return head + body


def chunked(*parts, trailer=b""):
    out = b"".join(b"%x\r\n" % len(p) + p + b"\r\n" for p in parts)
    return out + b"0\r\n" + trailer + b"\r\n"


def seeds():
    return {
        "length": choices(0, 7) + response(b"200 OK", [b"Content-Type: text/html", b"Content-Length: 10"],
                                           b"0123456789"),
        "length-open": choices(1, 3) + response(b"200 OK", [b"Content-Length: 10"], b"012345"),
        "no-length-closed": choices(1, 20) + response(b"200 OK", [b"Content-Type: image/gif"], b"GIF89a"),
        "not-modified": choices(0, 5) + response(b"304 Not Modified",
                                                 [b"Last-Modified: Mon, 02 Jan 2023 10:00:00 GMT"]),
        "chunked": choices(0, 2) + response(b"200 OK", [b"Transfer-Encoding: chunked"],
                                            chunked(b"hello", b" world")),
        "chunked-trailer": choices(2, 9) + response(b"200 OK", [b"Transfer-Encoding: chunked"],
                                                    chunked(b"a" * 300, b"b" * 17, trailer=b"X-Sum: 1\r\n")),
        "cookies": choices(0, 11) + response(b"200 OK", [
            b"Set-Cookie: a=1; Path=/x",
            b"Set-Cookie: b=2; Path=/x/y; Domain=.example.com",
            b"Set-Cookie: c=3; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
            b"Set-Cookie: d=4; secure",
            b"Set-Cookie: a=5; Path=/x; expires=Wednesday, 09-Jun-38 10:18:14 GMT",
            b"Location: http://www.example.com/next",
            b"Content-Length: 0"]),
        "headerless": choices(1, 1) + b"<html>no header</html>",
        "bytes-past-length": choices(0, 4) + response(b"200 OK", [b"Content-Length: 2"], b"okHTTP/1.1 200"),
    }
