"""Tests of the resource builder: python3 -m unittest test_mkrez (from tools/)."""
import struct
import tempfile
import unittest
from pathlib import Path

import mkrez


class Sources(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, text, name="item.txt"):
        path = Path(self.folder.name) / name
        path.write_text(text, encoding="utf-8")
        return path

    def refused(self, kind, text, where):
        """The builder stops with a message naming the file and, where given, the line."""
        path = self.write(text)
        with self.assertRaises(SystemExit) as raised:
            kind(path)
        self.assertIn(f"{path}{':' + str(where) if where else ''}", str(raised.exception))
        return str(raised.exception)


class MessageBoxes(Sources):
    def test_bytes(self):
        path = self.write("# a comment\n"
                          "icon: 1002\n"
                          "sound: 1\n"
                          "buttonStyle: -2\n"
                          "title: Caf\u00e9\n"
                          "message: Open %#s: 100%%\n"
                          "button1: OK\n"
                          "button2: Cancel\n")
        self.assertEqual(mkrez.msgb(path), bytes.fromhex(
            "03EA 0000 0001 0000 FFFE 0000"
            "04 4361668E"
            "0F 4F70656E20252373 3A20313030 2525"
            "02 4F4B"
            "06 43616E63656C"
            "00"))

    def test_nothing_but_numbers(self):
        self.assertEqual(mkrez.msgb(self.write("picture: 300\n")), bytes.fromhex("0000 012C 0000 0000 0000 0000 0000000000"))

    def test_longest_string(self):
        item = mkrez.msgb(self.write("title: " + "x" * 255 + "\n"))
        self.assertEqual(item[12:13], b"\xff")
        self.assertEqual(len(item), 12 + 256 + 4)

    def test_refusals(self):
        cases = [
            ("title: ok\nbutton1: " + "\u00e9" * 256 + "\n", 2, "256 bytes"),
            ("message: %s\n", 1, "%#s"),
            ("message: %d items\n", 1, "%#s"),
            ("message: 100%\n", 1, "%#s"),
            ("message: %#d\n", 1, "%#s"),
            ("message: %%%\n", 1, "%#s"),
            ("colour: red\n", 1, "expected one of"),
            ("title a colon is missing\n", 1, "expected one of"),
            ("icon: 1\nicon: 2\n", 2, "twice"),
            ("sound: 32768\n", 1, "-32768"),
            ("sound: -32769\n", 1, "-32768"),
            ("script: one\n", 1, "number"),
            ("title: \u2713\n", 1, "Mac Roman"),
        ]
        for text, line, words in cases:
            with self.subTest(text=text):
                self.assertIn(words, self.refused(mkrez.msgb, text, line))

    def test_percent_signs_outside_the_message_are_text(self):
        item = mkrez.msgb(self.write("title: 50% off\nmessage: 100%% of %#s\n"))
        self.assertEqual(item[12:20], b"\x0750% off")


PALETTE = "colour . ffffff transparent\ncolour R cc0000\ncolour k 000000\n"


class Pixmaps(Sources):
    def test_two_layers(self):
        path = self.write(PALETTE + "layer\nR.\n.k\n# between layers\nlayer\nRRkk.\n")
        record1 = ("00000002 00000002 00000004 00000000 00000000 0000000C 00000000 FFFFFF00"
                   "0000 0003 00000000 08 00000000 01 0000")
        record2 = ("00000005 00000001 00000008 00000000 00000000 00000014 00000000 FFFFFF00"
                   "0000 0003 00000000 08 00000000 01 0000")
        data = "FFFFFF00 CC000000 00000000" "01000000 00020000" "01010202 00000000"
        self.assertEqual(mkrez.pixm(path), bytes.fromhex("00" * 14 + "0002" + record1 + record2 + data))

    def test_without_transparency(self):
        item = mkrez.pixm(self.write("colour R cc0000\ncolour k 000000\nlayer\nRk\n"))
        self.assertEqual(item[16 + 28:16 + 32], bytes(4))
        self.assertEqual(item[16 + 45], 0)
        self.assertEqual(item[16 + 48:], bytes.fromhex("CC000000 00000000 00010000"))

    def test_most_colours(self):
        chars = [chr(0x100 + n) for n in range(256)]
        text = "".join(f"colour {c} {n:06x}\n" for n, c in enumerate(chars)) + "layer\n" + chars[255] + "\n"
        item = mkrez.pixm(self.write(text))
        self.assertEqual(struct.unpack_from(">H", item, 16 + 34)[0], 256)
        self.assertEqual(item[-4], 255)

    def test_refusals(self):
        many = "".join(f"colour {chr(0x100 + n)} {n:06x}\n" for n in range(257)) + "layer\n\u0100\n"
        cases = [
            (many, None, "257 colours, over 256"),
            ("colour . ffffff transparent\ncolour , 000000 transparent\nlayer\n.,\n", 2, "one colour"),
            ("colour . ff00ff transparent\ncolour M ff00ff\nlayer\n.M\n", 2, "equals the transparent"),
            (PALETTE + "layer\nRx\n", 5, "not in the palette: x"),
            (PALETTE + "layer\nRR\nR\n", 6, "one width"),
            (PALETTE + "layer\nRR\nlayer\n", None, "needs rows"),
            (PALETTE, None, "needs rows"),
            ("layer\n..\n", 2, "not in the palette"),
            ("colour # 000000\nlayer\n", 1, "comment"),
            ("colour R red\nlayer\nR\n", 1, "RRGGBB"),
            ("colour R ff0000 clear\nlayer\nR\n", 1, "RRGGBB"),
            ("colour R ff0000\ncolour R 00ff00\nlayer\nR\n", 2, "once each"),
            (PALETTE + "layer\nR\ncolour g 00ff00\n", 6, "before the first layer"),
            ("R..\n", 1, "expected a colour line"),
            (PALETTE + "layer\n" + "R" * 1025 + "\n", None, "at most 1024"),
            (PALETTE + "layer\nR\n" * 65, None, "65 layers, over 64"),
        ]
        for text, line, words in cases:
            with self.subTest(words=words):
                self.assertIn(words, self.refused(mkrez.pixm, text, line))

    def test_layers_that_leave_their_item_are_refused(self):
        path = self.write(PALETTE + "layer\nR.\n.k\n")
        item = mkrez.pixm(path)
        mkrez.check_pixm(path, item)
        bent = [
            item[:-1],                                         # the last row cut short
            item[:16 + 20] + struct.pack(">I", 13) + item[16 + 24:],  # rows start too late
            item[:16 + 16] + struct.pack(">I", 9) + item[16 + 20:],   # the table runs past the end
            item[:16 + 8] + struct.pack(">I", 1) + item[16 + 12:],    # rowBytes below the width
            item[:16 + 4] + struct.pack(">I", 0x40000001) + item[16 + 8:],  # rowBytes x height far past the end
        ]
        for n, damaged in enumerate(bent):
            with self.subTest(case=n), self.assertRaises(SystemExit) as raised:
                mkrez.check_pixm(path, damaged)
            self.assertIn("layer 1 does not fit", str(raised.exception))


class HexItems(Sources):
    def test_bytes(self):
        path = self.write("# header\n0001 02\n  ff # trailing words\n\nAB cd\n")
        self.assertEqual(mkrez.hex_bytes(path), bytes.fromhex("000102ffabcd"))

    def test_refusals(self):
        self.refused(mkrez.hex_bytes, "00\n0\n", 2)
        self.refused(mkrez.hex_bytes, "zz\n", 1)


class Manifests(Sources):
    def test_new_kinds_in_a_manifest(self):
        self.write("title: T\n", "box.txt")
        self.write(PALETTE + "layer\nR\n", "pic.txt")
        self.write("0102\n", "bytes.txt")
        manifest = self.write("MSGB 128 msgb box.txt\nPIXM 128 pixm pic.txt\nMSGB 129 hex bytes.txt\n", "manifest.txt")
        items = mkrez.read_manifest(manifest)
        self.assertEqual(items[(0x4D534742, 128)], bytes(12) + b"\x01T" + bytes(4))
        self.assertEqual(items[(0x4D534742, 129)], b"\x01\x02")
        self.assertEqual(items[(0x5049584D, 128)][14:16], b"\x00\x01")


class Archives(Sources):
    def test_bytes(self):
        (Path(self.folder.name) / "run.exe").write_bytes(b"MZ")
        manifest = self.write("folder Tools\nfile raw Tools/run.exe run.exe\nlaunch 2\n", "update.txt")
        data = mkrez.carc(manifest)
        stream = (b"FILP\x00\x01" + bytes(16) + b"\x00\x02" + b"INFO" + bytes(8) + struct.pack(">I", 81) + b"MWINBINAdosa" +
                  bytes(58) + b"\x00\x07run.exe\x00\x00" + b"DATA" + bytes(8) + b"\x00\x00\x00\x02MZ")
        folder = b"fldr" + bytes(4) + b"\x00\x0a" + b"\x00\x01\x00\x00\x05Tools" + b"\x00\x00" + b"raw " + bytes(8)
        file = (b"file" + bytes(4) + b"\x00\x14" + b"\x00\x02\x00\x00\x05Tools\x00\x00\x07run.exe" + b"\x00\x00" + b"raw " +
                struct.pack(">II", len(stream), len(stream)) + stream)
        header = (b"carc\x00\x00\x00\x01" + struct.pack(">I", 98 + len(folder) + len(file)) + bytes(16) +
                  b"\x06update".ljust(64, b"\0") + b"\x00\x02\x00\x02\x00\x00")
        self.assertEqual(data, header + folder + file)

    def test_zlib_is_zlibs_own_stream(self):
        import zlib
        (Path(self.folder.name) / "a.txt").write_bytes(b"abc" * 100)
        data = mkrez.carc(self.write("file zlib a.txt a.txt\n", "update.txt"))
        head = 98 + 10 + 10 + 2
        self.assertEqual(data[head:head + 4], b"zlib")
        size, packed = struct.unpack(">II", data[head + 4:head + 12])
        self.assertEqual(len(zlib.decompress(data[head + 12:])), size)
        self.assertEqual(len(data), head + 12 + packed)

    def test_refusals(self):
        self.refused(mkrez.carc, "file raw ../x.txt x\n", 1)
        self.refused(mkrez.carc, "file lzma a a\n", 1)
        self.refused(mkrez.carc, "folder a:b\n", 1)
        self.refused(mkrez.carc, "folder A\nlaunch 2\n", None)


if __name__ == "__main__":
    unittest.main()
