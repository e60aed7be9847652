#!/usr/bin/env python3
"""A host-side client for the test peer's console server: plays one scenario with bytes of its own and checks
what the server answers. Exit status 0 when every check passed; each failure is printed as 'FAIL: ...'."""
import socket
import struct
import sys

HANDSHAKE = b"TRTP" + b"CRVN" + struct.pack(">HH", 1, 2)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what)


def fields(items):
    out = struct.pack(">H", len(items))
    for fid, data in items:
        out += struct.pack(">HH", fid, len(data)) + data
    return out


def parse_fields(data):
    count, = struct.unpack_from(">H", data, 0)
    at, out = 2, []
    for _ in range(count):
        fid, size = struct.unpack_from(">HH", data, at)
        out.append((fid, data[at + 4:at + 4 + size]))
        at += 4 + size
    check(at == len(data), "a field list of %d bytes ends at %d" % (len(data), at))
    return out


def field(items, fid):
    return next((d for f, d in items if f == fid), None)


def integer(data):
    return int.from_bytes(data, "big") if data is not None and len(data) in (1, 2, 4) else None


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.next_id = 1

    def recv(self, count):
        out = b""
        while len(out) < count:
            piece = self.sock.recv(count - len(out))
            if not piece:
                break
            out += piece
        return out

    def request(self, kind, items):
        data = fields(items)
        tid = self.next_id
        self.next_id += 1
        self.sock.sendall(struct.pack(">BBHIIII", 0, 0, kind, tid, 0, len(data), len(data)) + data)
        return tid

    def packet(self):
        head = self.recv(20)
        if len(head) < 20:
            return None
        _, is_reply, kind, tid, error, total, size = struct.unpack(">BBHIIII", head)
        check(total == size, "packet %d: one packet, total %d size %d" % (kind, total, size))
        return {"reply": is_reply, "type": kind, "id": tid, "error": error, "fields": parse_fields(self.recv(size))}

    def closed(self):
        try:
            return self.sock.recv(1) == b""
        except socket.timeout:
            return False


def inverted(text):
    return bytes(~b & 0xFF for b in text)


def handshake(c, error=0, magic=b"TRTP"):
    c.sock.sendall(HANDSHAKE)
    check(c.recv(8) == magic + struct.pack(">I", error), "handshake reply %s %d" % (magic, error))


def login(c, packets_until, plain=False):
    code = (lambda t: t) if plain else inverted
    tid = c.request(107, [(105, code(b"guest")), (106, code(b"secret")), (160, struct.pack(">H", 151))])
    seen = []
    while not packets_until(seen):
        p = c.packet()
        check(p is not None, "the server's packets after the login")
        if p is None:
            break
        seen.append(p)
    reply = next((p for p in seen if p["reply"] and p["id"] == tid), None)
    return reply, seen


def has(kinds):
    return lambda seen: all(any(p["type"] == k for p in seen) for k in kinds)


def user_list(c, names):
    tid = c.request(300, [])
    p = c.packet()
    check(p and p["reply"] and p["id"] == tid and p["type"] == 300, "the user list reply")
    got = [r[1][8:8 + struct.unpack_from(">H", r[1], 6)[0]].decode() for r in p["fields"] if r[0] == 300] if p else []
    if p and len(got) == len(names) + 2:
        sizes = [struct.unpack_from(">H", r[1], 6)[0] for r in p["fields"] if r[0] == 300][-2:]
        check(got[-2:] == ["L" * 70, "Short"] and sizes == [70, 2000], "the odd users %r %r" % (got[-2:], sizes))
        got = got[:-2]
    check(got == names, "users %r, expected %r" % (got, names))


def main():
    scenario, port = sys.argv[1], int(sys.argv[2])
    names = sys.argv[3].split(",") if len(sys.argv) > 3 else []
    after = sys.argv[4] if len(sys.argv) > 4 else None
    c = Client(port)
    if scenario in ("refuse", "badmagic"):
        handshake(c, 1 if scenario == "refuse" else 0, b"HTTP" if scenario == "badmagic" else b"TRTP")
        check(c.closed(), "the server closes after refusing")
        return
    handshake(c)
    if scenario == "login-error":
        reply, _ = login(c, lambda seen: len(seen) >= 1)
        check(reply and reply["error"] == 1 and field(reply["fields"], 100), "a login error with its text")
        return
    if scenario == "old":
        reply, seen = login(c, lambda seen: len(seen) >= 2)
        check(reply and integer(field(reply["fields"], 160)) == 149, "version 149")
        check(not any(p["type"] == 109 for p in seen), "no agreement from an old server")
        c.request(304, [(102, b"Tester"), (104, struct.pack(">H", 128))])
        user_list(c, names)
        return
    # "plain" plays a faulty client that forgets to invert its texts.
    reply, seen = login(c, has([107, 109, 354]), scenario == "plain")
    check(reply and integer(field(reply["fields"], 160)) == 151, "version 151")
    check(reply and field(reply["fields"], 162) == b"Corvane Test Server", "the server name")
    order = [p["type"] for p in seen]
    early = scenario == "early-agreement"
    check(order.index(109) < order.index(107) if early else order.index(109) > order.index(107),
          "the agreement %s the login reply: %r" % ("before" if early else "after", order))
    agreement = next(p for p in seen if p["type"] == 109)
    text = field(agreement["fields"], 101) or b""
    check(text.startswith(b"Welcome to the Corvane test server.\r\r"), "the agreement text %r" % text)
    no_agreement = integer(field(agreement["fields"], 154))
    check(no_agreement == (1 if scenario == "no-agreement" else None), "154 is %r" % no_agreement)
    access = next(p for p in seen if p["type"] == 354)
    check(field(access["fields"], 110) == bytes.fromhex("FFFFFFFFFFFFFF00"), "the access bits")
    tid = c.request(121, [(102, b"Tester"), (104, struct.pack(">H", 128)), (113, struct.pack(">H", 0))])
    p = c.packet()
    check(p and p["reply"] and p["id"] == tid, "the agreed reply")
    user_list(c, names)
    if scenario == "odd":
        burst = [c.packet() for _ in range(4)]
        check([b and b["type"] for b in burst] == [354, 999, 122, 111], "the burst %r" % [b and b["type"] for b in burst])
        check(burst[0] and field(burst[0]["fields"], 110) == b"\xff" * 10, "10 privilege bytes")
        check(burst[3] and burst[3]["fields"] == [], "111 without text")
    if after:
        c.sock.settimeout(1)
        try:
            early = c.sock.recv(1)
        except socket.timeout:
            early = None
        check(early is None, "nothing before the file %s exists (got %r)" % (after, early))
        c.sock.settimeout(10)
        open(after, "w").close()
    if scenario.startswith("disconnect"):
        p = c.packet()
        text = b"" if scenario == "disconnect-bare" else b"The test server is closing now."
        check(p and p["type"] == 111 and (field(p["fields"], 101) or b"") == text, "the disconnect message")
    if scenario in ("disconnect", "disconnect-bare", "drop"):
        check(c.closed(), "the server closes the connection")
        return
    tid = c.request(999, [(101, b"?")])
    p = c.packet()
    check(p and p["reply"] and p["id"] == tid and p["fields"] == [], "an empty reply to an unknown request")


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
