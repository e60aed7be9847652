#!/usr/bin/env python3
"""A host-side client for the test peer's console server: plays one scenario with bytes of its own and checks
what the server answers. Exit status 0 when every check passed; each failure is printed as 'FAIL: ...'."""
import socket
import struct
import time
import sys
import time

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
        raw = self.raw_packet()
        if raw is None:
            return None
        _, is_reply, kind, tid, error, total, size = struct.unpack_from(">BBHIIII", raw)
        check(total == size, "packet %d: one packet, total %d size %d" % (kind, total, size))
        return {"reply": is_reply, "type": kind, "id": tid, "error": error, "fields": parse_fields(raw[20:])}

    def raw_packet(self):
        head = self.recv(20)
        if len(head) < 20:
            return None
        size, = struct.unpack_from(">I", head, 16)
        return head + self.recv(size)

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


def path_data(levels):
    out = struct.pack(">H", len(levels))
    for level in levels:
        out += struct.pack(">HB", 0, len(level)) + level
    return out


def record(kind, creator, size, name):
    return struct.pack(">4s4sIIHH", kind, creator, size, 0, 0, len(name)) + name


def folder(name, count):
    return record(b"fldr", b"\0\0\0\0", count, name)


def reply_bytes(kind, tid, items, error=0):
    data = fields(items)
    return struct.pack(">BBHIIII", 0, 1, kind, tid, error, len(data), len(data)) + data


def listing(records):
    return [(200, r) for r in records]


# The sample tree of world.txt as the server must list it: the root and the folder Software, byte for byte.
ROOT = [
    record(b"TEXT", b"ttxt", 1843, b"Welcome.txt"),
    folder(b"Uploads", 2),
    folder(b"DROP BOX", 0),
    folder(b"Documents", 3),
    folder(b"Pictures", 3),
    folder(b"Music", 1),
    folder(b"Video", 1),
    folder(b"Software", 6),
    folder(b"Manuals", 2),  # an alias of a folder lists as the folder
    record(b"alis", b"\0\0\0\0", 0, b"Old Link"),  # its target is missing
    folder(b"Empty", 0),
]
SOFTWARE = [
    record(b"APPL", b"CRVN", 2097152, b"Installer"),
    record(b"ZIP ", b"ZIP ", 786432, b"Tools.zip"),
    record(b"SIT!", b"SIT!", 65536, b"Archive.sit"),
    record(b"dImg", b"ddsk", 10485760, b"Disk Image.img"),
    record(b"CRbm", b"CRVN", 460, b"Test Server.cbm"),
    record(b"PDF ", b"CARO", 1048576, b"Guide"),  # an alias of a file lists as the file
]


def ask(c, kind, items):
    tid = c.request(kind, items)
    p = c.packet()
    check(p and p["reply"] and p["id"] == tid and p["type"] == kind, "the reply to %d id %d" % (kind, tid))
    return p or {"error": None, "fields": []}


def listed_names(c, levels):
    p = ask(c, 200, [(202, path_data(levels))] if levels else [])
    check(p["error"] == 0, "listing %r: error %r" % (levels, p["error"]))
    return [r[20:20 + struct.unpack_from(">H", r, 18)[0]] for f, r in p["fields"] if f == 200]


def listed_sizes(c, levels):
    p = ask(c, 200, [(202, path_data(levels))] if levels else [])
    return {r[20:20 + struct.unpack_from(">H", r, 18)[0]]: struct.unpack_from(">I", r, 8)[0]
            for f, r in p["fields"] if f == 200}


def until(condition, seconds=120):
    """True once the condition holds, false when the watchdog's seconds run out first."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def refused(c, kind, items, text):
    p = ask(c, kind, items)
    got = field(p["fields"], 100)
    check(p["error"] == 1 and got == text, "%d refused with %r, got error %r %r" % (kind, text, p["error"], got))


def browse(c):
    tid = c.request(200, [])
    check(c.raw_packet() == reply_bytes(200, tid, listing(ROOT)), "the root listing, byte for byte")
    tid = c.request(200, [(202, path_data([b"Software"]))])
    check(c.raw_packet() == reply_bytes(200, tid, listing(SOFTWARE)), "the listing of Software, byte for byte")
    check(listed_names(c, [b"Manuals"]) == [b"Guide.pdf", b"Old"], "a folder listed through its alias")
    check(listed_names(c, [b"Documents", b"Manuals", b"Old"]) == [b"First notes.txt", b"Older"], "three levels down")
    for levels in ([b"Nowhere"], [b"Welcome.txt"], [b"Old Link"]):
        refused(c, 200, [(202, path_data(levels))], b"The folder could not be found.")

    tid = c.request(206, [(201, b"Welcome.txt")])
    stamps = [(208, struct.pack(">HHI", 2024, 0, 34200 + 86400)), (209, struct.pack(">HHI", 2025, 0, 6357930))]
    expected = [(201, b"Welcome.txt"), (205, b"TEXT"), (206, b"ttxt"), (207, struct.pack(">H", 1843))] + stamps + \
        [(210, b"Read this first."), (213, b"TEXT")]
    check(c.raw_packet() == reply_bytes(206, tid, expected), "the information on Welcome.txt, byte for byte")
    p = ask(c, 206, [(201, b"DROP BOX")])
    check(field(p["fields"], 213) == b"fldr" and field(p["fields"], 205) == b"Folder" and
          field(p["fields"], 206) is None, "the information on a folder")

    empty = [(202, path_data([b"Empty"]))]
    check(ask(c, 205, [(201, b"New")] + empty)["error"] == 0, "a new folder")
    refused(c, 205, [(201, b"New")] + empty, b"An item of that name already exists there.")
    check(ask(c, 207, [(201, b"New")] + empty + [(211, b"Renamed"), (210, b"A comment")])["error"] == 0, "a rename")
    check(ask(c, 208, [(201, b"Welcome.txt"), (212, path_data([b"Empty"]))])["error"] == 0, "a move from the root")
    check(listed_names(c, [b"Empty"]) == [b"Renamed", b"Welcome.txt"], "the folder after the new folder, rename and move")
    p = ask(c, 206, [(201, b"Renamed")] + empty)
    check(field(p["fields"], 210) == b"A comment", "the comment set")
    check(ask(c, 209, [(201, b"Harbour.jpg"), (202, path_data([b"Pictures"]))])["error"] == 0, "an alias in the root")
    root = listed_names(c, [])
    check(b"Welcome.txt" not in root and root[-1] == b"Harbour.jpg", "the root after the move and the alias")
    check(ask(c, 204, [(201, b"Guide.pdf"), (202, path_data([b"Documents", b"Manuals"]))])["error"] == 0,
          "a delete")
    tid = c.request(200, [(202, path_data([b"Software"]))])
    gone = SOFTWARE[:-1] + [record(b"alis", b"\0\0\0\0", 0, b"Guide")]
    check(c.raw_packet() == reply_bytes(200, tid, listing(gone)), "an alias whose file was deleted lists as alis")
    refused(c, 204, [(201, b"Guide.pdf"), (202, path_data([b"Documents", b"Manuals"]))],
            b"The file or folder could not be found.")
    refused(c, 208, [(201, b"Documents"), (212, path_data([b"Documents", b"Manuals"]))],
            b"A folder cannot be moved into itself.")
    refused(c, 209, [(201, b"Song.mp3"), (202, path_data([b"Music"])), (212, path_data([b"Nowhere"]))],
            b"The folder could not be found.")


def news_item(data):
    kind, count = struct.unpack_from(">HH", data, 0)
    if kind == 3:
        guid, add_sn, del_sn = data[4:20], *struct.unpack_from(">II", data, 20)
        return ("category", data[29:29 + data[28]], count, guid, add_sn, del_sn)
    return ("bundle", data[5:5 + data[4]], count)


def bundle(c, levels):
    p = ask(c, 370, [(325, path_data(levels))] if levels else [])
    check(p["error"] == 0, "bundle %r: error %r" % (levels, p["error"]))
    return [news_item(d) for f, d in p["fields"] if f == 323]


def articles(c, levels):
    p = ask(c, 371, [(325, path_data(levels))])
    data = field(p["fields"], 321) or b""
    check(p["error"] == 0 and len(data) >= 10, "the articles of %r" % levels)
    if len(data) < 10:
        return []
    count, = struct.unpack_from(">I", data, 4)
    at = 8
    at += 1 + data[at]
    at += 1 + data[at]
    out = []
    for _ in range(count):
        aid, year, msecs, secs, parent, flags, flavors = struct.unpack_from(">IHHIIIH", data, at)
        at += 22
        title = data[at + 1:at + 1 + data[at]]
        at += 1 + data[at]
        poster = data[at + 1:at + 1 + data[at]]
        at += 1 + data[at]
        for _ in range(flavors):
            at += 1 + data[at] + 2
        out.append((aid, parent, title, poster))
    check(at == len(data), "the article list ends with its last record (%d of %d bytes)" % (at, len(data)))
    return out


def news(c):
    announcements = [b"General", b"Announcements"]
    root = bundle(c, [])
    check([r[:3] for r in root] == [("bundle", b"General", 3), ("category", b"Help", 1),
                                    ("category", b"Empty Category", 0)], "the root bundle %r" % root)
    check(root[1][3] == b"\xc0" + b"\0" * 14 + b"\x06" and root[1][4] == 1 and root[1][5] == 0,
          "a category's GUID and serials %r" % (root[1][3:],))
    check([r[1] for r in bundle(c, [b"General"])] == [b"Announcements", b"Chatter", b"Archive"], "a bundle's entries")
    check([a[:3] for a in articles(c, announcements)] == [
        (1, 0, b"Welcome to the news"), (2, 1, b"Re: Welcome to the news"), (3, 2, b"Re: Welcome to the news"),
        (4, 0, b"Server hours")], "the threads of Announcements")
    p = ask(c, 400, [(325, path_data(announcements)), (326, struct.pack(">H", 2)), (327, b"text/plain")])
    links = [integer(field(p["fields"], f)) for f in (331, 332, 335, 336)]
    check(links == [0, 0, 1, 3], "article 2's previous, next, parent and first reply %r" % links)
    check(field(p["fields"], 333) == b"Thank you, it works." and field(p["fields"], 327) == b"text/plain",
          "article 2's text")
    p = ask(c, 400, [(325, path_data(announcements)), (326, struct.pack(">H", 1)), (327, b"text/plain")])
    check(field(p["fields"], 333) == b"Threads, replies and read marks work here.\rReply with R.", "a line break")
    post = [(325, path_data(announcements)), (326, struct.pack(">H", 1)), (328, b"Re: Welcome"),
            (334, struct.pack(">H", 0)), (327, b"text/plain"), (333, b"A reply.")]
    check(ask(c, 410, post)["error"] == 0, "a reply posted")
    listed = articles(c, announcements)
    check([a[:2] for a in listed] == [(1, 0), (2, 1), (3, 2), (5, 1), (4, 0)], "the reply after its thread %r" % listed)
    check(listed[3][3] == b"guest", "the poster is the login")
    check(ask(c, 411, [(325, path_data(announcements)), (326, struct.pack(">H", 2)),
                       (337, struct.pack(">H", 1))])["error"] == 0, "a delete with replies")
    check([a[0] for a in articles(c, announcements)] == [1, 5, 4], "articles 2 and 3 gone")
    check(ask(c, 382, [(322, b"Fresh"), (325, path_data([b"General"]))])["error"] == 0, "a new category")
    check(ask(c, 381, [(201, b"Sub")])["error"] == 0, "a new bundle in the root")
    check(bundle(c, [b"General"])[-1] == ("category", b"Fresh", 0, b"\xc0" + b"\0" * 14 + b"\x08", 0, 0),
          "the new category listed")
    refused(c, 382, [(322, b"Fresh"), (325, path_data([b"General"]))], b"An item of that name already exists there.")
    check(ask(c, 380, [(325, path_data([b"General", b"Fresh"]))])["error"] == 0, "a category deleted")
    check([r[1] for r in bundle(c, [])] == [b"General", b"Help", b"Empty Category", b"Sub"], "the root after")
    refused(c, 371, [(325, path_data([b"Nowhere"]))], b"The news category could not be found.")
    refused(c, 370, [(325, path_data([b"Help"]))], b"The news bundle could not be found.")
    refused(c, 400, [(325, path_data(announcements)), (326, struct.pack(">H", 99)), (327, b"text/plain")],
            b"The article could not be found.")


def board(c):
    p = ask(c, 101, [])
    check(field(p["fields"], 101) == b"From Admin:\rThe board is open. Post with the button at the top.",
          "the board %r" % field(p["fields"], 101))
    ask(c, 103, [(101, b"Hello board")])
    push = c.packet()
    check(push and not push["reply"] and push["type"] == 102 and
          field(push["fields"], 101) == b"From guest:\rHello board\r\r", "the post pushed back as 102")
    p = ask(c, 101, [])
    check((field(p["fields"], 101) or b"").startswith(b"From guest:\rHello board\r\rFrom Admin:"), "the post on top")


def pushed(c):
    p = c.packet()
    check(p is not None and not p["reply"], "a transaction of the server's own")
    return p or {"type": None, "fields": []}


# Chat echoed, a message answered, a private chat, client information, the accounts and a broadcast; then a line
# of the push file sent as it is.
def community(c, push):
    c.request(105, [(101, b"hello")])
    p = pushed(c)
    check(p["type"] == 106 and field(p["fields"], 101) == b"\r Tester:  hello" and field(p["fields"], 114) is None,
          "public chat echoed: %r" % p["fields"])
    c.request(105, [(101, b"waves"), (109, struct.pack(">H", 1))])
    p = pushed(c)
    check(field(p["fields"], 101) == b"\r *** Tester waves", "alternate chat echoed: %r" % p["fields"])
    check(ask(c, 108, [(103, struct.pack(">H", 1)), (113, struct.pack(">H", 1)), (101, b"Hi Ada")])["error"] == 0,
          "a private message")
    p = pushed(c)
    check(p["type"] == 104 and integer(field(p["fields"], 103)) == 1 and field(p["fields"], 102) == b"Ada" and
          field(p["fields"], 214) == b"Hi Ada" and integer(field(p["fields"], 113)) == 1, "the answer %r" % p["fields"])
    p = ask(c, 112, [(103, struct.pack(">H", 1))])
    chat = integer(field(p["fields"], 114))
    check(chat == 7 and field(p["fields"], 102) == b"Ada" and integer(field(p["fields"], 103)) == 1,
          "a new private chat %r" % p["fields"])
    c.request(120, [(114, struct.pack(">H", 7)), (115, b"Plans")])
    p = pushed(c)
    check(p["type"] == 119 and field(p["fields"], 115) == b"Plans", "the subject announced %r" % p["fields"])
    p = ask(c, 115, [(114, struct.pack(">H", 7))])
    members = [r[8:8 + struct.unpack_from(">H", r, 6)[0]] for f, r in p["fields"] if f == 300]
    check(field(p["fields"], 115) == b"Plans" and members == [b"Ada", b"Tester"], "joined: %r" % p["fields"])
    c.request(113, [(103, struct.pack(">H", 3)), (114, struct.pack(">H", 7))])
    p = pushed(c)
    check(p["type"] == 117 and integer(field(p["fields"], 103)) == 3, "the invited user joins %r" % p["fields"])
    c.request(105, [(101, b"in private"), (114, struct.pack(">H", 7))])
    p = pushed(c)
    check(p["type"] == 106 and integer(field(p["fields"], 114)) == 7, "private chat echoed %r" % p["fields"])
    p = ask(c, 303, [(103, struct.pack(">H", 3))])
    info = field(p["fields"], 101) or b""
    check(field(p["fields"], 102) == b"Admin" and b"Account:    admin\rAddress:    " in info, "information %r" % info)
    refused(c, 303, [(103, struct.pack(">H", 77))], b"That user is not online.")
    p = ask(c, 352, [(105, b"ada")])
    check(field(p["fields"], 102) == b"Ada" and field(p["fields"], 105) == inverted(b"ada") and
          field(p["fields"], 106) == inverted(b"lovelace") and len(field(p["fields"], 110) or b"") == 8,
          "the opened account %r" % p["fields"])
    account = [(105, inverted(b"ada")), (106, b"\0"), (102, b"Ada L."), (110, bytes(8))]
    check(ask(c, 353, account)["error"] == 0, "an account modified")
    p = ask(c, 352, [(105, b"ada")])
    check(field(p["fields"], 102) == b"Ada L." and field(p["fields"], 106) == inverted(b"lovelace"),
          "the unchanged password kept %r" % p["fields"])
    refused(c, 352, [(105, b"nobody")], b"There is no account of that login.")
    check(ask(c, 350, [(105, inverted(b"new")), (106, inverted(b"pw")), (102, b"New"), (110, bytes(8))])["error"] == 0,
          "an account created")
    refused(c, 350, [(105, inverted(b"new")), (106, b""), (102, b"New"), (110, bytes(8))], b"That login is taken.")
    check(ask(c, 351, [(105, inverted(b"new"))])["error"] == 0, "an account deleted")
    check(ask(c, 110, [(103, struct.pack(">H", 2)), (113, struct.pack(">H", 1))])["error"] == 0, "a disconnect")
    check(ask(c, 355, [(101, b"To all")])["error"] == 0, "a broadcast")
    p = pushed(c)
    check(p["type"] == 355 and field(p["fields"], 101) == b"To all", "the broadcast sent back %r" % p["fields"])
    with open(push, "a") as f:
        f.write("113\t114=9\t103=1\t102:Ada\n301\t103=4\t104=0\t112=15\t102:Quiet\\x20One\n106\t101:\\rx\\xCA\n")
    kinds = [pushed(c) for _ in range(3)]
    check([k["type"] for k in kinds] == [113, 301, 106], "the pushed lines %r" % [k["type"] for k in kinds])
    check(integer(field(kinds[0]["fields"], 114)) == 9 and field(kinds[0]["fields"], 102) == b"Ada", "113 pushed")
    check(integer(field(kinds[1]["fields"], 112)) == 15 and field(kinds[1]["fields"], 102) == b"Quiet One", "301 pushed")
    check(field(kinds[2]["fields"], 101) == b"\rx\xca", "escapes of a pushed text")


def flat_data(stream):
    """The DATA bytes of a flattened stream, or None when it is malformed."""
    if len(stream) < 24 or stream[:4] != b"FILP":
        return None
    at, data = 24, None
    while at + 16 <= len(stream):
        kind, size = stream[at:at + 4], struct.unpack_from(">I", stream, at + 12)[0]
        at += 16
        if kind == b"DATA":
            data = stream[at:at + size]
        at += size
    return data


def flat_stream(name, data):
    info = b"MWIN" + b"BINA" + b"dosa" + bytes(58) + struct.pack(">H", len(name)) + name + b"\0\0"
    fork = lambda kind, body: kind + struct.pack(">III", 0, 0, len(body)) + body
    return b"FILP" + struct.pack(">H", 1) + bytes(16) + struct.pack(">H", 2) + fork(b"INFO", info) + fork(b"DATA", data)


def resume_record(held):
    return b"RFLT" + struct.pack(">H", 1) + bytes(34) + struct.pack(">H", 2) + b"DATA" + struct.pack(">I", held) + bytes(8)


def transfer(port, ref, size, send=b"", receive=0):
    t = socket.create_connection(("127.0.0.1", port + 1), timeout=10)
    t.sendall(b"CRXF" + struct.pack(">IIHH", ref, size, 0, 0) + send)
    out = b""
    while len(out) < receive:
        piece = t.recv(receive - len(out))
        if not piece:
            break
        out += piece
    t.close()
    return out


def exact(t, count):
    out = b""
    while len(out) < count:
        piece = t.recv(count - len(out))
        if not piece:
            return None
        out += piece
    return out


def levels_of(path):
    count, at, levels = struct.unpack_from(">H", path)[0], 2, []
    for _ in range(count):
        n = path[at + 2]
        levels.append(path[at + 3:at + 3 + n])
        at += 3 + n
    return b"/".join(levels)


def folder_download(port, ref, count, answers):
    """Takes a folder's items, answering each file by answers (path: 1, 3 or ("resume", held)); returns
    [(is_folder, path, data or None)]."""
    t = socket.create_connection(("127.0.0.1", port + 1), timeout=10)
    t.sendall(b"CRXF" + struct.pack(">IIHHH", ref, 0, 1, 0, 3))
    items = []
    for i in range(count):
        header = exact(t, struct.unpack(">H", exact(t, 2))[0])
        is_folder, path = header[1] & 1 == 1, levels_of(header[2:])
        answer = 3 if is_folder else answers.get(path, 1)
        if answer == 3:
            items.append((is_folder, path, None))
            t.sendall(struct.pack(">H", 3))
            continue
        if answer == 1:
            t.sendall(struct.pack(">H", 1))
        else:
            t.sendall(struct.pack(">HH", 2, 58) + resume_record(answer[1]))
        stream = exact(t, struct.unpack(">I", exact(t, 4))[0])
        items.append((False, path, flat_data(stream)))
        if i + 1 < count:
            t.sendall(struct.pack(">H", 3))
    t.close()
    return items


def folder_upload(port, ref, items, cut_in=None):
    """Sends items ((path, None) a folder, (path, data) a file) as the server asks; stops in the middle of the
    file cut_in. Returns the server's answer per file."""
    t = socket.create_connection(("127.0.0.1", port + 1), timeout=10)
    t.sendall(b"CRXF" + struct.pack(">IIHH", ref, 0, 1, 0))
    answers, ask_next = {}, True
    for path, data in items:
        if ask_next and struct.unpack(">H", exact(t, 2))[0] != 3:
            break
        levels = path.split(b"/")
        item = struct.pack(">H", 0 if data is not None else 1) + path_data(levels)
        t.sendall(struct.pack(">H", len(item)) + item)
        ask_next = True
        if data is None:
            continue
        answer = struct.unpack(">H", exact(t, 2))[0]
        held = 0
        if answer == 2:
            record = exact(t, struct.unpack(">H", exact(t, 2))[0])
            held = struct.unpack_from(">I", record, 46)[0]
        answers[path] = (answer, held)
        if answer == 3:
            ask_next = False
            continue
        stream = flat_stream(levels[-1], data[held:])
        if path == cut_in:
            t.sendall(struct.pack(">I", len(stream)) + stream[:len(stream) - len(data) // 2])
            break
        t.sendall(struct.pack(">I", len(stream)) + stream)
    if ask_next and path != cut_in:
        exact(t, 2)	# the last action 3: the walk is over
    t.close()
    return answers


def move_folders(c, port):
    """A folder downloaded with its items in order, one resumed and one skipped; a folder uploaded, cut, resumed."""
    docs = [(202, path_data([b"Documents"]))]
    p = ask(c, 202, [(201, b"Read Me.txt")] + docs)
    read_me = flat_data(transfer(port, integer(field(p["fields"], 107)), 0, receive=integer(field(p["fields"], 108))))
    p = ask(c, 210, [(201, b"Documents")])
    count, total = integer(field(p["fields"], 220)), integer(field(p["fields"], 108))
    check(count == 7 and total == 2417 + 6150 + 1048576 + 512, "Documents: %r items, %r bytes" % (count, total))
    items = folder_download(port, integer(field(p["fields"], 107)), count,
                            {b"Read Me.txt": ("resume", 100), b"Price List": 3})
    order = [(f, path) for f, path, _ in items]
    check(order == [(False, b"Read Me.txt"), (False, b"Price List"), (True, b"Manuals"), (False, b"Manuals/Guide.pdf"),
                    (True, b"Manuals/Old"), (False, b"Manuals/Old/First notes.txt"), (True, b"Manuals/Old/Older")],
          "the folder's items in order: %r" % order)
    check(items[0][2] == read_me[100:], "Read Me.txt resumed at 100")
    check(items[1][2] is None and len(items[3][2] or b"") == 1048576, "Price List skipped, Guide.pdf whole")
    check(ask(c, 210, [(201, b"Empty")])["fields"] and integer(field(ask(c, 210, [(201, b"Empty")])["fields"], 220)) == 0,
          "an empty folder offers 0 items")
    refused(c, 210, [(201, b"Welcome.txt")], b"The file or folder could not be found.")
    a, b = bytes((i * 5) & 0xFF for i in range(3000)), bytes((i * 11) & 0xFF for i in range(9000))
    tree = [(b"sub", None), (b"sub/a.bin", a), (b"b.bin", b)]
    up = [(201, b"Up"), (202, path_data([b"Uploads"]))]
    p = ask(c, 213, up + [(108, struct.pack(">I", 12000)), (220, struct.pack(">H", 3))])
    answers = folder_upload(port, integer(field(p["fields"], 107)), tree, cut_in=b"b.bin")
    check(answers == {b"sub/a.bin": (1, 0), b"b.bin": (1, 0)}, "a new folder's files are asked for: %r" % answers)
    p = ask(c, 213, up + [(108, struct.pack(">I", 12000)), (220, struct.pack(">H", 3)), (204, struct.pack(">H", 1))])
    answers = folder_upload(port, integer(field(p["fields"], 107)), tree)
    check(answers == {b"sub/a.bin": (3, 0), b"b.bin": (2, 4500)}, "the resumed folder upload's answers: %r" % answers)
    for levels, name, data in (([b"Uploads", b"Up"], b"b.bin", b), ([b"Uploads", b"Up", b"sub"], b"a.bin", a)):
        p = ask(c, 202, [(201, name), (202, path_data(levels))])
        back = flat_data(transfer(port, integer(field(p["fields"], 107)), 0, receive=integer(field(p["fields"], 108))))
        check(back == data, "%r comes back as it was uploaded" % name)


def move_files(c, port):
    """Downloads over the transfer port, whole and resumed, and an upload cut and resumed."""
    p = ask(c, 202, [(201, b"Welcome.txt")])
    ref, size = integer(field(p["fields"], 107)), integer(field(p["fields"], 108))
    whole = flat_data(transfer(port, ref, 0, receive=size))
    check(whole is not None and len(whole) == 1843, "Welcome.txt whole: %r bytes" % (whole and len(whole)))
    p = ask(c, 202, [(201, b"Welcome.txt"), (203, resume_record(1000))])
    ref, size = integer(field(p["fields"], 107)), integer(field(p["fields"], 108))
    rest = flat_data(transfer(port, ref, 0, receive=size))
    check(rest == whole[1000:], "Welcome.txt resumed at 1000")
    check(transfer(port, 12345, 0, receive=1) == b"", "an unknown reference gets nothing")
    data = bytes((i * 7) & 0xFF for i in range(5000))
    stream = flat_stream(b"up.bin", data)
    uploads = [(202, path_data([b"Uploads"]))]
    p = ask(c, 203, [(201, b"up.bin")] + uploads + [(108, struct.pack(">I", len(stream)))])
    transfer(port, integer(field(p["fields"], 107)), len(stream), send=stream[:len(stream) - 3000])
    # The server stores what came once it has read to the connection's end, which may be after this client's
    # next request reaches it.
    check(until(lambda: listed_sizes(c, [b"Uploads"]).get(b"up.bin.cpf") == 2000),
          "a cut upload lists as up.bin.cpf holding 2000 bytes: %r" % listed_sizes(c, [b"Uploads"]))
    p = ask(c, 203, [(201, b"up.bin")] + uploads + [(204, struct.pack(">H", 1))])
    record = field(p["fields"], 203) or b""
    held = struct.unpack_from(">I", record, 46)[0] if len(record) == 58 else -1
    check(held == 2000, "the resume record holds %r" % held)
    rest = flat_stream(b"up.bin", data[held:])
    transfer(port, integer(field(p["fields"], 107)), len(rest), send=rest)
    # The transfer port stores what came on its own thread: the listing may come first.
    deadline = time.time() + 30
    names = listed_names(c, [b"Uploads"])
    while b"up.bin.cpf" in names and time.time() < deadline:
        time.sleep(0.1)
        names = listed_names(c, [b"Uploads"])
    check(b"up.bin" in names and b"up.bin.cpf" not in names, "the resumed upload is whole: %r" % names)
    p = ask(c, 202, [(201, b"up.bin")] + uploads)
    back = flat_data(transfer(port, integer(field(p["fields"], 107)), 0, receive=integer(field(p["fields"], 108))))
    check(back == data, "the uploaded file comes back as it was sent")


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
    if scenario in ("old", "board"):
        reply, seen = login(c, lambda seen: len(seen) >= 2)
        check(reply and integer(field(reply["fields"], 160)) == 149, "version 149")
        check(not any(p["type"] == 109 for p in seen), "no agreement from an old server")
        c.request(304, [(102, b"Tester"), (104, struct.pack(">H", 128))])
        user_list(c, names)
        if scenario == "board":
            board(c)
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
    if scenario == "files":
        browse(c)
        return
    if scenario == "news":
        news(c)
    if scenario == "community":
        community(c, after)
    if scenario == "transfers":
        move_files(c, port)
        move_folders(c, port)
        return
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
