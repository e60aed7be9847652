"""Banner pages after the target's page address (a length byte, then the address): the timing comment, a meta
refresh, an image with its link, level, nocache and tooltip, and the update marker."""


def page(address, body):
    return bytes([len(address)]) + address + body


def seeds():
    base = b"http://banners.test/cgi-bin/network/banner.cgi"
    return {
        "timing": page(base, b'<!-- CVBANNERTIME APP="300" SERV="300" TRAK="300" SERV_RATIO="3" TRAK_RATIO="6" -->'),
        "refresh": page(base, b'<META HTTP-EQUIV="Refresh" CONTENT="300; URL=../next.html">'),
        "image": page(base, b'<a href="/go" resolvelevel="3" nocache><img src="b.jpg" alt="Tip"></a>'),
        "marker": page(base, b"<UPDATE_CORVANE_VERSION>"),
        "relative": page(b"http://host.test", b"a.html"),
    }
