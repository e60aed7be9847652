"""Responses one after another, each behind its u16 length, after the target's choices: flags (bit 0 the server
closes after each response, bit 1 keep-alive, bit 2 HTTP/1.0) and a byte that chooses the piece sizes. The first
request is http://www.example.com/a/b.html."""
from wire import be16


def choices(flags, pieces):
    return bytes([flags, pieces])


def response(status, lines, body=b""):
    head = b"HTTP/1.1 " + status + b"\r\n" + b"".join(line + b"\r\n" for line in lines) + b"\r\n"
    return head + body


def follow(*responses):
    return b"".join(be16(len(r)) + r for r in responses)


def moved(location, *more):
    return response(b"302 Found", [b"Location: " + location, b"Content-Length: 0", *more])


def page(body=b"<html></html>", *more):
    return response(b"200 OK", [b"Content-Type: text/html", b"Content-Length: %d" % len(body), *more], body)


def seeds():
    return {
        "relative": choices(2, 5) + follow(moved(b"c/d.gif"), moved(b"../e.gif"), moved(b"/root.gif"), page()),
        "absolute": choices(2, 9) + follow(moved(b"http://other.example.com:8080/x"), moved(b"y"), page()),
        "cookies": choices(2, 3) + follow(
            moved(b"next.html", b"Set-Cookie: a=1; Path=/a", b"Set-Cookie: b=2; Path=/a/c; Domain=.example.com",
                  b"Set-Cookie: s=3; secure"),
            moved(b"c/more.html", b"Set-Cookie: a=1; Path=/a; Expires=Thu, 01 Jan 1970 00:00:00 GMT"),
            page(b"done", b"Set-Cookie: c=4")),
        "closing": choices(1, 7) + follow(
            response(b"302 Found", [b"Location: http://www.example.com/z.html"]),
            response(b"200 OK", [b"Transfer-Encoding: chunked"], b"5\r\nhello\r\n0\r\n\r\n")),
        "headerless": choices(1, 1) + follow(b"<html>no header</html>"),
        # Found by this target: a Location holding a line break wrote lines of its own into the next request.
        "location-line-break": choices(2, 4) + follow(moved(b"http://www.example.co\nm/x"), moved(b"b.gif\rX: 1"),
                                                       page()),
        # Found by this target too: a Set-Cookie value holding a line break went back out inside the Cookie line.
        "cookie-line-break": choices(2, 3) + follow(
            moved(b"next.html", b"Set-Cookie: a=1; Path=/a", b"Set-Cookie: b=2\n0\re-Cookie: a=1; Path=/a"), page()),
    }
