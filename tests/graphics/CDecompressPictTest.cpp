/*
 * Tests CDecompressPict, which decodes the first bitmap or pixmap opcode of a PICT file fed as
 * growing prefixes, along with the UPictRows routines it uses to unpack and widen rows. PictWriter
 * builds files byte by byte after a 512-byte filler. WriteCase adds one pixel opcode with its
 * record, colour table and rows, whose values PixelValue derives from the coordinates, so that
 * ExpectedRGBA knows every decoded colour exactly. Tests feed each file in every way Feed offers
 * and compare the probe's pixmap, the screen image, or the message thrown and shown. The later
 * tests wrap JPEG streams in compressed-picture opcodes as bands and compare them with libjpeg's
 * decode, stacked.
 */
#include "CDecompressPict.h"
#include "CDecompressPictRows.h"
#include "DecompressTest.h"
#include "UMemory.h"
#include <algorithm>
#include <functional>

namespace {

// Exposes the decoded pixmap, to compare colour indices and colours exactly.
class CPictProbe : public CDecompressPict {
public:
	using CDecompressPict::CDecompressPict;
	const SPixmap &Pixmap() const { return mPixmap; }
	u32 ReadRows() const { return mReadRows; }
};

// Writes a picture the way the format's tables lay it out.
class PictWriter {
public:
	// Lays out the file's fixed start: 512 filler bytes, a zero size word and the frame as top,
	// left, bottom, right, so the version opcode starts at offset 522. Version 1 then has the
	// bytes 0x11 0x01. Version 2 has the words 0x0011 and 0x02FF, then the 0x0C00 header opcode
	// and its 24 zero bytes, which makes 552 bytes before the first opcode.
	PictWriter(u8 inVersion, s16 inWidth, s16 inHeight) : mVersion(inVersion)
	{
		b.assign(512, 0xEE);	// never read
		Word(0);
		Rect(0, 0, inHeight, inWidth);
		if (inVersion == 1) {
			Byte(0x11);
			Byte(1);
		} else {
			Word(0x0011);
			Word(0x02FF);
			Op(0x0C00);
			Fill(24, 0);
		}
	}
	void Byte(u32 v) { b.push_back((u8)v); }
	void Word(u32 v) { Byte(v >> 8); Byte(v); }
	void Long(u32 v) { Word(v >> 16); Word(v); }
	void Rect(s16 t, s16 l, s16 bo, s16 r) { Word((u16)t); Word((u16)l); Word((u16)bo); Word((u16)r); }
	void Fill(u32 n, u8 v) { b.insert(b.end(), n, v); }
	void Append(const Bytes &d) { b.insert(b.end(), d.begin(), d.end()); }
	// Version 1 opcodes are single bytes. Version 2 opcodes are words at even offsets of the file,
	// so a zero byte pads after data of odd length.
	void Op(u16 op)
	{
		if (mVersion == 1) return Byte(op);
		if (b.size() & 1) Byte(0);
		Word(op);
	}
	// The file being built, filler included; tests slice and edit it directly.
	Bytes b;
private:
	u8 mVersion;
};

// A plain PackBits encoder: runs of 2 or more units repeat, the rest is literal.
Bytes PackRow(const Bytes &inRow, u32 inUnit)
{
	Bytes out;
	// inUnit is the repeated unit in bytes, 2 for 16-bit rows, so n counts units, not bytes.
	u32 n = (u32)inRow.size() / inUnit, i = 0;
	auto same = [&](u32 a, u32 c) { return std::equal(&inRow[a * inUnit], &inRow[a * inUnit] + inUnit, &inRow[c * inUnit]); };
	while (i < n) {
		u32 run = 1;
		while (i + run < n && run < 128 && same(i, i + run)) run++;
		if (run >= 2) {
			// A run of n units is written as the header 257 - n and one copy of the unit: 4 copies
			// become 0xFD and the unit, as the PackBits test expects; runs stop at 128.
			out.push_back((u8)(257 - run));
			out.insert(out.end(), &inRow[i * inUnit], &inRow[i * inUnit] + inUnit);
			i += run;
			continue;
		}
		u32 lit = 1;
		while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) lit++;
		out.push_back((u8)(lit - 1));
		out.insert(out.end(), &inRow[i * inUnit], &inRow[(i + lit) * inUnit]);
		i += lit;
	}
	return out;
}

struct SDepthCase {
	const char *name;
	u8 version;
	u16 opcode;	// 0x98 (indexed or bitmap) or 0x9A (direct)
	bool bitmap;
	u32 pixelSize, components;
	s16 width, height;
	// Bytes in one stored row before packing, which may be more than the pixels need: the 4-bit
	// case of 33 pixels has 18, not 17.
	u16 rowBytes;
};

// The colour as red, green, blue, alpha that the case's pixel (x, y) must decode to, and its stored value.
u32 PixelValue(const SDepthCase &c, u32 x, u32 y)
{
	// x / 3 keeps small x in groups of equal values, so packed rows get runs as well as literals.
	// At 8 bits or less the value is cut to an index below 2^pixelSize, at 16 bits to 15 bits, and
	// at 32 bits it holds red, green, blue and alpha from the high byte down.
	u32 v = (x / 3) * 7 + y * 5 + (x * x) / 5;
	if (c.pixelSize <= 8) return v % (1u << c.pixelSize);
	if (c.pixelSize == 16) return (v * 2654435761u) & 0x7FFF;
	return v * 2654435761u;
}

// Bitmaps are white for 0 and black for 1; other indices map to a colour made from the index,
// packed red, green, blue, alpha from the high byte down, always opaque.
u32 PaletteColour(u32 inIndex, bool inBitmap)
{
	if (inBitmap) return inIndex ? 0x000000FF : 0xFFFFFFFF;
	return (inIndex * 37 & 0xFF) << 24 | (inIndex * 91 & 0xFF) << 16 | (inIndex * 53 & 0xFF) << 8 | 0xFF;
}

// Widens a 5-bit component to 8 bits by repeating its top bits below it: 31 gives 248 | 7 = 255,
// 16 gives 128 | 4 = 132, and 1 gives 8.
u32 Widen5(u32 v)
{
	return (v << 3) | (v >> 2);
}

u32 ExpectedRGBA(const SDepthCase &c, u32 x, u32 y)
{
	u32 v = PixelValue(c, x, y);
	if (c.pixelSize <= 8) return PaletteColour(v, c.bitmap);
	// A 16-bit value holds red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, each widened;
	// with 3 components a 32-bit value's alpha is forced opaque, since none is stored.
	if (c.pixelSize == 16) return Widen5(v >> 10 & 31) << 24 | Widen5(v >> 5 & 31) << 16 | Widen5(v & 31) << 8 | 0xFF;
	return c.components == 3 ? (v | 0xFF) : v;
}

// One stored row of the case, before packing.
Bytes StoredRow(const SDepthCase &c, u32 y, u32 inRowWidth)
{
	// 32-bit rows are planar and only as long as their components need: 23 pixels of 3 components
	// take 69 bytes, though rowBytes is 92. Other rows are rowBytes long, with zero padding.
	Bytes row(c.pixelSize == 32 ? c.components * (u32)c.width : inRowWidth, 0);
	for (u32 x = 0; x < (u32)c.width; x++) {
		u32 v = PixelValue(c, x, y);
		if (c.pixelSize <= 8) {
			// Indices are packed high bits first: a 2-bit pixel at x = 5 starts at bit 10, so it
			// goes into byte 1 shifted left by 8 - 2 - 2 = 4.
			u32 bit = x * c.pixelSize;
			row[bit / 8] |= (u8)(v << (8 - c.pixelSize - bit % 8));
		} else if (c.pixelSize == 16) {
			row[x * 2] = (u8)(v >> 8);
			row[x * 2 + 1] = (u8)v;
		} else {
			u32 w = (u32)c.width;
			u32 planes[4] = {v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF};	// red, green, blue, alpha
			// With 3 components the row holds all reds, then greens, then blues; with 4, an alpha
			// plane comes first.
			if (c.components == 3) {
				for (u32 p = 0; p < 3; p++) row[p * w + x] = (u8)planes[p];
			} else {
				row[x] = (u8)planes[3];
				for (u32 p = 0; p < 3; p++) row[(p + 1) * w + x] = (u8)planes[p];
			}
		}
	}
	return row;
}

// Writes the record that follows the opcode: rowBytes with its high bit set, the bounds, a zero
// word, the pack type, then the remaining fields. Among these, 16 marks direct pixels, then come
// the pixel size, 1 component for indexed or the case's count for direct, and a component size of
// 5 at 16 bits and 8 at 32. The failure test's offsets into the record depend on this exact
// layout.
void WritePixmapRecord(PictWriter &w, const SDepthCase &c, u16 inPackType)
{
	w.Word(c.rowBytes | 0x8000);
	w.Rect(0, 0, c.height, c.width);
	w.Word(0);
	w.Word(inPackType);
	w.Long(0);
	w.Long(0x00480000);
	w.Long(0x00480000);
	w.Word(c.pixelSize > 8 ? 16 : 0);
	w.Word(c.pixelSize);
	w.Word(c.pixelSize > 8 ? c.components : 1);
	w.Word(c.pixelSize == 16 ? 5 : c.pixelSize == 32 ? 8 : c.pixelSize);
	w.Long(0);
	w.Long(0);
	w.Long(0);
}

// Rows under 8 bytes are stored as they are, without a length, except 32-bit rows, which are
// always packed. A packed row is preceded by its packed length: a byte while rowBytes is 250 or
// less, a word above that, as in the 251-byte bitmap case. 16-bit rows pack in 2-byte units.
void WriteRows(PictWriter &w, const SDepthCase &c)
{
	u32 rowWidth = c.rowBytes;
	for (u32 y = 0; y < (u32)c.height; y++) {
		Bytes row = StoredRow(c, y, rowWidth);
		if (rowWidth < 8 && c.pixelSize != 32) {
			w.Append(row);
			continue;
		}
		Bytes packed = PackRow(row, c.pixelSize == 16 ? 2 : 1);
		if (rowWidth <= 250) w.Byte((u32)packed.size());
		else w.Word((u32)packed.size());
		w.Append(packed);
	}
}

// The case's picture, with inBefore written between the header and the pixel opcode.
Bytes WriteCase(const SDepthCase &c, const std::function<void(PictWriter &)> &inBefore = nullptr)
{
	PictWriter w(c.version, c.width, c.height);
	if (inBefore) inBefore(w);
	w.Op(c.opcode);
	// A bitmap carries only its rowBytes, without the pixmap flag, and its bounds: no record and
	// no table, yet it decodes with two colours.
	if (c.bitmap) {
		w.Word(c.rowBytes);
		w.Rect(0, 0, c.height, c.width);
	} else {
		// A direct pixmap has a long before its record.
		if (c.opcode == 0x9A) w.Long(0x000000FF);
		// Pack type 4 for 32 bits, 3 for 16 bits, 0 otherwise.
		WritePixmapRecord(w, c, c.pixelSize == 32 ? 4 : c.pixelSize == 16 ? 3 : 0);
		if (c.opcode == 0x98) {
			// The table has all 2^pixelSize entries after a seed long, a zero flags word and the
			// count less one. Each entry is its index and 16-bit red, green and blue, each made by
			// repeating its byte (0x12 becomes 0x1212).
			u32 entries = 1u << c.pixelSize;
			w.Long(0);
			w.Word(0);
			w.Word(entries - 1);
			for (u32 i = entries; i-- > 0;) {	// stored out of order: each at the index of its value
				u32 rgba = PaletteColour(i, false);
				w.Word(i);
				w.Word((rgba >> 24) * 0x101);
				w.Word((rgba >> 16 & 0xFF) * 0x101);
				w.Word((rgba >> 8 & 0xFF) * 0x101);
			}
		}
	}
	// Source and destination rectangles, both the whole frame, then a transfer mode of 0, the rows
	// and the end opcode.
	w.Rect(0, 0, c.height, c.width);
	w.Rect(0, 0, c.height, c.width);
	w.Word(0);
	WriteRows(w, c);
	w.Op(0x00FF);
	return w.b;
}

// Reads pixel (x, y) as red, green, blue, alpha from the high byte down. An 8-bit pixmap looks its
// index up in the colour table and takes the entry's first three bytes as red, green and blue,
// with opaque alpha; a 32-bit pixmap stores the four bytes in that order.
u32 PixmapRGBA(const SPixmap &inPixmap, u32 x, u32 y)
{
	const u8 *p = (const u8 *)inPixmap.data + (size_t)y * inPixmap.rowBytes;
	if (inPixmap.depth == 8) {
		// An index past the table's count is reported as well.
		EXPECT_LT(p[x], inPixmap.colorCount);
		const u8 *e = (const u8 *)&inPixmap.colorTab[p[x]];
		return (u32)e[0] << 24 | e[1] << 16 | e[2] << 8 | 0xFF;
	}
	p += x * 4;
	return (u32)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Counts every wrong pixel but reports at most five, so a broken decode gives a readable failure.
void ExpectPixmap(const CPictProbe &inDecoder, const std::function<u32(u32, u32)> &inExpected, u32 inWidth,
	u32 inHeight)
{
	const SPixmap &pm = inDecoder.Pixmap();
	ASSERT_EQ(pm.width, inWidth);
	ASSERT_EQ(pm.height, inHeight);
	u32 wrong = 0;
	for (u32 y = 0; y < inHeight; y++)
		for (u32 x = 0; x < inWidth; x++)
			if (PixmapRGBA(pm, x, y) != inExpected(x, y) && wrong++ < 5)
				ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << PixmapRGBA(pm, x, y) << " not "
							  << inExpected(x, y);
	EXPECT_EQ(wrong, 0u);
}

// The message the decoder throws, and what it showed.
std::string DecodeError(const Bytes &inFile, bool inSilent, std::vector<std::string> &outShown)
{
	StErrorRecorder recorder;
	CDecompressPict decoder((u32)inFile.size(), inSilent);
	std::string text = ThrownText([&] { decoder.Decompress(inFile.data(), (u32)inFile.size()); });
	outShown = StErrorRecorder::Shown();
	return text;
}

// Each case gives name, version, opcode, bitmap flag, pixel size, components, width, height and
// rowBytes. Rows under 8 bytes are stored as they are, as in the 2-bit case of 13 pixels in 4
// bytes; 2001 one-bit pixels need 251 bytes, past 250, so their lengths are words.
const SDepthCase kDepthCases[] = {
	{"v1 bitmap, stored rows (7 bytes)", 1, 0x90, true, 1, 1, 50, 9, 7},
	{"v2 bitmap, stored rows", 2, 0x90, true, 1, 1, 50, 9, 7},
	{"v1 bitmap, byte lengths", 1, 0x98, true, 1, 1, 61, 7, 8},
	{"v2 bitmap, word lengths (251 bytes)", 2, 0x98, true, 1, 1, 2001, 3, 251},
	{"1-bit pixmap", 2, 0x98, false, 1, 1, 70, 5, 10},
	{"2-bit pixmap, stored", 2, 0x98, false, 2, 1, 13, 6, 4},
	{"2-bit pixmap", 2, 0x98, false, 2, 1, 45, 6, 12},
	{"4-bit pixmap", 2, 0x98, false, 4, 1, 33, 8, 18},
	{"8-bit pixmap", 2, 0x98, false, 8, 1, 40, 6, 40},
	{"8-bit pixmap, word lengths", 2, 0x98, false, 8, 1, 300, 3, 300},
	{"16-bit direct", 2, 0x9A, false, 16, 3, 21, 5, 42},
	{"16-bit direct, word lengths", 2, 0x9A, false, 16, 3, 130, 3, 260},
	{"32-bit direct, 3 components", 2, 0x9A, false, 32, 3, 23, 7, 92},
	{"32-bit direct, 4 components", 2, 0x9A, false, 32, 4, 17, 5, 68},
	{"32-bit direct, 2 pixels", 2, 0x9A, false, 32, 3, 1, 2, 4},
};

}

// Each case unpacks into a row of room bytes followed by four guard bytes of 0xAA; the returned
// count is how many bytes were written, and no guard may change. 0x80 does nothing, 0x81 repeats
// 128 times but is cut at room, and with 2-byte units an odd room ends on half a unit.
TEST(PictRows, PackBits)
{
	struct {
		const char *name;
		Bytes packed;
		u32 unit, room;
		Bytes out;
	} cases[] = {
		{"literal", {2, 1, 2, 3}, 1, 8, {1, 2, 3}},
		{"repeat", {0xFD, 9}, 1, 8, {9, 9, 9, 9}},
		{"128 is nothing", {0x80, 0, 5}, 1, 8, {5}},
		{"16-bit repeat repeats both bytes", {0xFF, 0x12, 0x34}, 2, 8, {0x12, 0x34, 0x12, 0x34}},
		{"repeat past the row is cut", {0x81, 7}, 1, 5, {7, 7, 7, 7, 7}},
		{"literal past the row is cut", {5, 1, 2, 3, 4, 5, 6, 0xFE, 9}, 1, 4, {1, 2, 3, 4}},
		{"literal past the data", {9, 1, 2}, 1, 8, {1, 2}},
		{"repeat without its unit", {4, 1, 2, 3, 4, 5, 0xFE}, 1, 8, {1, 2, 3, 4, 5}},
		{"odd room at 16 bits", {0xFE, 1, 2}, 2, 5, {1, 2, 1, 2, 1}},
	};
	for (auto &c : cases) {
		Bytes out(c.room + 4, 0xAA);
		u32 n = UPictRows::UnpackPackBits(out.data(), c.room, c.packed.data(), (u32)c.packed.size(), c.unit);
		EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.out) << c.name;
		for (u32 i = c.room; i < out.size(); i++) EXPECT_EQ(out[i], 0xAA) << c.name << ": written past the row";
	}
}

// Components widen as in Widen5; the top bit is ignored, so 0xFFFF is white like 0x7FFF, and alpha
// is always 255.
TEST(PictRows, SixteenBitColoursWidenToTheFullRange)
{
	struct {
		u16 pixel;
		u8 rgb[3];
	} cases[] = {{0x7FFF, {255, 255, 255}}, {0x0000, {0, 0, 0}}, {0x7C00, {255, 0, 0}}, {0x03E0, {0, 255, 0}},
		{0x001F, {0, 0, 255}}, {0x0421, {8, 8, 8}}, {0x4210, {132, 132, 132}}, {0xFFFF, {255, 255, 255}}};
	for (auto &c : cases) {
		u8 out[4];
		UPictRows::Expand16Bpp(out, c.pixel);
		EXPECT_EQ(Bytes(out, out + 4), Bytes({c.rgb[0], c.rgb[1], c.rgb[2], 255})) << std::hex << c.pixel;
	}
}

TEST(PictRows, IndicesMostSignificantBitsFirst)
{
	// 0xA5 is 1010 0101: read high bits first as eight 1-bit indices, four 2-bit ones (10 10 01
	// 01) or two 4-bit ones.
	u8 out[8];
	const u8 one[] = {0xA5};
	UPictRows::ExpandBuf8(out, one, 8, 1);
	EXPECT_EQ(Bytes(out, out + 8), Bytes({1, 0, 1, 0, 0, 1, 0, 1}));
	UPictRows::ExpandBuf8(out, one, 4, 2);
	EXPECT_EQ(Bytes(out, out + 4), Bytes({2, 2, 1, 1}));
	UPictRows::ExpandBuf8(out, one, 2, 4);
	EXPECT_EQ(Bytes(out, out + 2), Bytes({0xA, 0x5}));
}

TEST(Pict, EveryDepthDecodesExactlyWholeBytewiseAndInPieces)
{
	InitGraphics();
	for (const SDepthCase &c : kDepthCases) {
		Bytes file = WriteCase(c);
		for (EFeed feed : kAllFeeds) {
			SCOPED_TRACE(std::string(c.name) + " " + FeedName(feed));
			CPictProbe decoder((u32)file.size(), true);
			EXPECT_GT(Feed(decoder, file, feed), 0u);
			EXPECT_TRUE(decoder.IsComplete());
			EXPECT_EQ(decoder.ReadRows(), (u32)c.height);
			// Direct pixmaps decode to 32 bits per pixel; indexed ones and bitmaps decode to 8-bit
			// indices, with a table of 2 entries for bitmaps and 2^pixelSize otherwise.
			EXPECT_EQ(decoder.Pixmap().depth, c.pixelSize > 8 ? 32u : 8u);
			if (c.pixelSize <= 8) {
				EXPECT_EQ(decoder.Pixmap().colorCount, c.bitmap ? 2u : 1u << c.pixelSize);
			}
			ExpectPixmap(decoder, [&](u32 x, u32 y) { return ExpectedRGBA(c, x, y); }, (u32)c.width, (u32)c.height);
		}
	}
}

TEST(Pict, PixelsReachTheScreenImage)
{
	const SDepthCase c = {"16-bit", 2, 0x9A, false, 16, 3, 9, 4, 18};
	Bytes file = WriteCase(c);
	CPictProbe decoder((u32)file.size(), true);
	decoder.Decompress(file.data(), (u32)file.size());
	InitGraphics();
	TImage image = decoder.GetImagePtr();
	ASSERT_TRUE(image);
	for (u32 y = 0; y < 4; y++)
		for (u32 x = 0; x < 9; x++) {
			u32 rgba = ExpectedRGBA(c, x, y);
			// A screen pixel holds red in its low byte, green next and blue above, so the expected
			// RGBA is shifted into that order and its alpha dropped.
			EXPECT_EQ(PixelAt(image, (s32)x, (s32)y), (rgba >> 24) | (rgba >> 8 & 0xFF00) | (rgba << 8 & 0xFF0000));
		}
}

TEST(Pict, RowsArriveOneAtATimeAndWaitWhole)
{
	const SDepthCase c = {"8-bit", 2, 0x98, false, 8, 1, 40, 6, 40};
	Bytes file = WriteCase(c);
	CPictProbe decoder((u32)file.size(), true);
	u32 rows = 0;
	// Hands over one more byte each call: a call returns true exactly when the count of rows read
	// grew, and by at most one, so a row is only decoded once all its bytes are there.
	for (u32 n = 1; n <= file.size(); n++) {
		bool grew = decoder.Decompress(file.data(), n);
		EXPECT_EQ(grew, decoder.ReadRows() > rows) << n;
		EXPECT_LE(decoder.ReadRows(), rows + 1) << n;
		rows = decoder.ReadRows();
	}
	EXPECT_EQ(rows, 6u);
	// A repeat call with no new bytes reports no change.
	EXPECT_FALSE(decoder.Decompress(file.data(), (u32)file.size()));
}

TEST(Pict, VersionOneAndTwoGiveTheSamePixels)
{
	SDepthCase v1 = {"v1", 1, 0x98, true, 1, 1, 77, 6, 10}, v2 = v1;
	v2.version = 2;
	Bytes f1 = WriteCase(v1), f2 = WriteCase(v2);
	CPictProbe d1((u32)f1.size(), true), d2((u32)f2.size(), true);
	d1.Decompress(f1.data(), (u32)f1.size());
	d2.Decompress(f2.data(), (u32)f2.size());
	ASSERT_TRUE(d1.IsComplete() && d2.IsComplete());
	const SPixmap &a = d1.Pixmap(), &b = d2.Pixmap();
	EXPECT_TRUE(UMemory::Equal(a.data, b.data, a.rowBytes * a.height));
	// A bitmap is expanded to one byte per pixel, so 77 pixels give 77 row bytes in both versions.
	EXPECT_EQ(a.rowBytes, 77u);
}

// Every kind of opcode before the pixels, each skipped exactly by its data (a wrong length lands elsewhere).
void WriteOpcodesBefore(PictWriter &w, u8 inVersion)
{
	// Region and polygon data start with a size word that counts itself: the clip's 10 is 2 plus
	// the 8-byte rectangle.
	w.Op(0x0001); w.Word(10); w.Rect(0, 0, 5, 5);	// clip
	w.Op(0x0000);
	w.Op(0x0003); w.Word(4);
	w.Op(0x0004); w.Byte(1);
	w.Op(0x0009); w.Fill(8, 0x11);
	w.Op(0x0011); w.Byte(2);
	w.Op(0x001A); w.Fill(6, 0x22);
	w.Op(0x0020); w.Fill(8, 0x33);
	w.Op(0x0022); w.Fill(6, 0x44);
	w.Op(0x0023); w.Fill(2, 0x55);
	w.Op(0x0028); w.Fill(4, 0); w.Byte(3); w.Fill(3, 'a');	// LongText
	w.Op(0x0029); w.Byte(1); w.Byte(2); w.Fill(2, 'b');
	w.Op(0x002A); w.Byte(1); w.Byte(0);
	w.Op(0x002B); w.Byte(1); w.Byte(1); w.Byte(4); w.Fill(4, 'c');
	w.Op(0x002C); w.Word(5); w.Fill(5, 0x66);
	w.Op(0x0031); w.Fill(8, 0x77);
	w.Op(0x003A);
	w.Op(0x0061); w.Fill(12, 0x88);
	w.Op(0x0069); w.Fill(4, 0x99);
	w.Op(0x0071); w.Word(18); w.Fill(16, 0xAA);	// polygon
	w.Op(0x007A);
	w.Op(0x0081); w.Word(12); w.Fill(10, 0xBB);	// region
	w.Op(0x0086); w.Word(8); w.Fill(6, 0xBC);	// reserved, with a region
	w.Op(0x008A);
	w.Op(0x0095); w.Word(3); w.Fill(3, 0xCC);
	w.Op(0x009D); w.Word(1); w.Fill(1, 0xCD);
	w.Op(0x00A0); w.Word(100);	// short comment
	w.Op(0x00A1); w.Word(100); w.Word(7); w.Fill(7, 0xDD);	// long comment
	w.Op(0x0012); w.Word(2); w.Fill(8, 0); w.Fill(6, 0xEE);	// dithered pattern
	// A pixel pattern of 4 rows of 8 bytes with byte lengths and a two-entry table.
	w.Op(0x0013); w.Word(1); w.Fill(8, 0);
	// The pattern's pixmap: rowBytes 8 flagged as a pixmap, bounds 4 rows by 64 pixels, then the
	// rest of its record as zeros.
	w.Word(0x8008); w.Rect(0, 0, 4, 64); w.Fill(36, 0);
	// A two-entry table: index 0 white, index 1 black.
	w.Long(0); w.Word(0); w.Word(1); w.Word(0); w.Fill(6, 0xFF); w.Word(1); w.Fill(6, 0);
	// Each row packs to 2 bytes: 0xF9 repeats 0x0F eight times, filling the 8-byte row.
	for (int i = 0; i < 4; i++) { w.Byte(2); w.Byte(0xF9); w.Byte(0x0F); }
	// Version 1 pictures stop here; the opcodes below are word-sized.
	if (inVersion == 1) return;
	w.Op(0x00A3); w.Word(3); w.Fill(3, 0xA3);
	w.Op(0x00B5);
	// From 0x0100 upwards, an opcode carries two bytes for each step of its high byte: 0x0100
	// carries 2, 0x02FF carries 4 and 0x7FFF carries 254.
	w.Op(0x0100); w.Fill(2, 0x01);
	w.Op(0x0180); w.Fill(2, 0x81);	// two bytes for each step of the high byte, not (opcode >> 7)
	w.Op(0x02FF); w.Fill(4, 0x02);
	w.Op(0x0280); w.Fill(4, 0x02);
	// 0x00D1 and the opcodes from 0x8100 carry a long length and that many bytes; 0x8000 to 0x80FF
	// carry nothing.
	w.Op(0x00D1); w.Long(5); w.Fill(5, 0xD1);
	w.Op(0x8000);
	w.Op(0x80FF);
	w.Op(0x7FFF); w.Fill(254, 0x7F);
	w.Op(0x8100); w.Long(9); w.Fill(9, 0x81);
	w.Op(0xFFFE); w.Long(2); w.Fill(2, 0xFE);
}

TEST(Pict, OpcodesBeforeThePixelsAreSkippedByTheirData)
{
	InitGraphics();
	for (u8 version : {1, 2}) {
		const SDepthCase c = {"8-bit", version, 0x98, false, 8, 1, 20, 3, 20};
		// The opcodes sit between the header and the pixel opcode, so any misjudged length leaves
		// the decoder off the pixel data.
		Bytes file = WriteCase(c, [&](PictWriter &w) { WriteOpcodesBefore(w, version); });
		for (EFeed feed : kAllFeeds) {
			SCOPED_TRACE("version " + std::to_string(version) + " " + FeedName(feed));
			CPictProbe decoder((u32)file.size(), true);
			Feed(decoder, file, feed);
			EXPECT_TRUE(decoder.IsComplete());
			ExpectPixmap(decoder, [&](u32 x, u32 y) { return ExpectedRGBA(c, x, y); }, 20, 3);
		}
	}
}

TEST(Pict, OnlyTheFirstPixelOpcodeIsDecoded)
{
	const SDepthCase c = {"8-bit", 2, 0x98, false, 8, 1, 12, 2, 12};
	Bytes file = WriteCase(c);
	// Drops the end opcode so the file runs on into a second pixel opcode, taken from offset 552
	// of another picture, past its filler, size, frame and version 2 header.
	file.pop_back();
	file.pop_back();
	Bytes second = WriteCase({"1-bit", 2, 0x90, true, 1, 1, 30, 30, 4});
	file.insert(file.end(), second.begin() + 512 + 40, second.end());
	CPictProbe decoder((u32)file.size(), true);
	decoder.Decompress(file.data(), (u32)file.size());
	EXPECT_TRUE(decoder.IsComplete());
	ExpectPixmap(decoder, [&](u32 x, u32 y) { return ExpectedRGBA(c, x, y); }, 12, 2);
}

TEST(Pict, IndexedPixmapsHaveAFullTable)
{
	// A 4-bit pixmap whose table has 2 entries, with pixels of index 15: the table still has 16 entries.
	PictWriter w(2, 4, 1);
	w.Op(0x98);
	SDepthCase c = {"4-bit", 2, 0x98, false, 4, 1, 4, 1, 2};
	WritePixmapRecord(w, c, 0);
	w.Long(0); w.Word(0); w.Word(1);
	// The count less one is 1; entry 0 is red and entry 1 is green.
	w.Word(0); w.Word(0xFFFF); w.Word(0); w.Word(0);
	w.Word(1); w.Word(0); w.Word(0xFFFF); w.Word(0);
	w.Rect(0, 0, 1, 4); w.Rect(0, 0, 1, 4); w.Word(0);
	// Two stored bytes give the indices 0, 1, 15 and 15; entries missing from the table decode as
	// black.
	w.Byte(0x01); w.Byte(0xFF);
	w.Op(0xFF);
	CPictProbe decoder((u32)w.b.size(), true);
	decoder.Decompress(w.b.data(), (u32)w.b.size());
	ASSERT_TRUE(decoder.IsComplete());
	EXPECT_EQ(decoder.Pixmap().colorCount, 16u);
	const u32 expected[] = {0xFF0000FF, 0x00FF00FF, 0x000000FF, 0x000000FF};
	ExpectPixmap(decoder, [&](u32 x, u32) { return expected[x]; }, 4, 1);
}

TEST(Pict, PackedRowsNeverPassTheirRow)
{
	InitGraphics();
	// Row 0 unpacks to 200 bytes for a 10-byte row: the surplus is dropped, row 1 decodes as written.
	PictWriter w(2, 10, 2);
	w.Op(0x98);
	SDepthCase c = {"8-bit", 2, 0x98, false, 8, 1, 10, 2, 10};
	WritePixmapRecord(w, c, 0);
	// The table's flags word has its high bit set and every entry's index word is 0; the 256
	// entries are greys from 0 up to 255.
	w.Long(0); w.Word(0x8000); w.Word(255);
	for (u32 i = 0; i < 256; i++) { w.Word(0); w.Word(i * 0x101); w.Word(i * 0x101); w.Word(i * 0x101); }
	w.Rect(0, 0, 2, 10); w.Rect(0, 0, 2, 10); w.Word(0);
	// Row 0 has a length of 4 and then two full-length runs, of 7 and of 8, far more than 10
	// bytes, so only 7s fit. Row 1 has a length of 2, and 0xF7 repeats 3 ten times.
	w.Byte(4); w.Byte(0x81); w.Byte(7); w.Byte(0x81); w.Byte(8);
	w.Byte(2); w.Byte(0xF7); w.Byte(3);
	w.Op(0xFF);
	// Checked whole and a byte at a time.
	for (EFeed feed : {feed_Whole, feed_Bytewise}) {
		CPictProbe decoder((u32)w.b.size(), true);
		Feed(decoder, w.b, feed);
		ASSERT_TRUE(decoder.IsComplete());
		ExpectPixmap(decoder, [&](u32, u32 y) { return y ? 0x030303FFu : 0x070707FFu; }, 10, 2);
	}
}

TEST(Pict, FailuresAreShownOnceUnlessSilent)
{
	const SDepthCase base = {"8-bit", 2, 0x98, false, 8, 1, 4, 2, 4};
	Bytes good = WriteCase(base);
	auto edit = [&](u32 inAt, Bytes inBytes) {
		Bytes f = good;
		std::copy(inBytes.begin(), inBytes.end(), f.begin() + inAt);
		return f;
	};
	auto opcodes = [](u8 inVersion, const std::function<void(PictWriter &)> &inWrite) {
		PictWriter w(inVersion, 4, 2);
		inWrite(w);
		return w.b;
	};
	// The record follows the 0x98 opcode at 552 and its rowBytes word, so it starts at 556. From
	// there, +6 is the bounds' right edge, +26 the pixel size, +44 the colour table, and +52 the
	// index word of its first entry.
	const u32 pixmap = 512 + 10 + 6 + 26 + 2;	// the 0x98 pixmap record, after its rowBytes
	// Offset 522 is the version opcode, 524 the high byte of 0x02FF and 525 its low byte. The
	// first table entry written is index 255, so changing it to 256 puts it past the table's size.
	// Bounds from -32768 to 32767 on both axes pass the size cap.
	struct {
		const char *name;
		Bytes file;
		const char *text;
	} cases[] = {
		{"no version opcode", edit(522, {0, 0x12}), "Version number missing"},
		{"version 3", edit(524, {3}), "Illegal version number"},
		{"version 2 without 0xFF", edit(525, {0xFE}), "Illegal version number"},
		{"shapes only", opcodes(2, [](PictWriter &w) { w.Op(0x0030); w.Fill(8, 0); w.Op(0x00FF); }),
			"PICT contained only vector data"},
		{"version 1 shapes only", opcodes(1, [](PictWriter &w) { w.Op(0x0030); w.Fill(8, 0); w.Op(0xFF); }),
			"PICT contained only vector data"},
		{"pattern type 3", opcodes(2, [](PictWriter &w) { w.Op(0x0012); w.Word(3); w.Fill(20, 0); }),
			"Unknown pattern type"},
		{"table value 256 of 256", edit(pixmap + 44 + 8, {1, 0}), "Pixel value greater than colour table size"},
		{"pixel size 3", edit(pixmap + 26, {0, 3}), "Unknown format"},
		{"32 bits of 2 components", edit(pixmap + 26, {0, 32, 0, 2}), "Unknown format"},
		{"negative width", edit(pixmap + 6, {0xFF, 0xF0}), "Invalid file structure"},
		{"rows narrower than the bounds", edit(pixmap - 2, {0x80, 3}), "Invalid file structure"},
		{"past the size cap", edit(pixmap, {0x80, 0, 0x80, 0, 0x7F, 0xFF, 0x7F, 0xFF}), "Unsupported format"},
		{"region smaller than its size word", opcodes(2, [](PictWriter &w) { w.Op(0x0001); w.Word(1); }),
			"Invalid file structure"},
		{"QuickTime", opcodes(2, [](PictWriter &w) { w.Op(0x8200); w.Long(100); w.Fill(100, 0); }),
			"PICT file contains unrecognized quicktime data"},
		{"cut short", Bytes(good.begin(), good.end() - 5), "Unexpected end"},
		{"a skip past the end", opcodes(2, [](PictWriter &w) { w.Op(0x00D0); w.Long(0xFFFFFFF0); w.Op(0); }),
			"Unexpected end"},
	};
	// Each case is decoded silent and not: the same text must be thrown either way, and displayed
	// exactly once only when not silent.
	for (auto &c : cases) {
		for (bool silent : {true, false}) {
			std::vector<std::string> shown;
			EXPECT_EQ(DecodeError(c.file, silent, shown), c.text) << c.name;
			EXPECT_EQ(shown, silent ? std::vector<std::string>() : std::vector<std::string>{c.text}) << c.name;
		}
	}
	std::vector<std::string> shown;
	// The unedited file decodes without throwing.
	EXPECT_EQ(DecodeError(good, false, shown), "");
}

TEST(Pict, ZeroSizedPixmapsFailAsEmptyBlocks)
{
	// A width of 0 with 4 row bytes.
	SDepthCase c = {"8-bit", 2, 0x98, false, 8, 1, 0, 2, 4};
	Bytes file = WriteCase(c);
	CDecompressPict decoder((u32)file.size(), true);
	ExpectError(1, 2, [&] { decoder.Decompress(file.data(), (u32)file.size()); });
}

TEST(DecompressFixtures, PictMatchesReferenceDecoders)
{
	if (FixtureFolder().empty()) GTEST_SKIP() << "run by tests/graphics_images.sh";
	std::vector<std::string> cases = FixtureCases("pict");
	ASSERT_GE(cases.size(), 7u);
	InitGraphics();
	for (const std::string &name : cases) {
		Bytes file;
		SReference expected;
		ASSERT_TRUE(ReadFile(FixtureFolder() + "\\" + name, file)) << name;
		ASSERT_TRUE(ReadPpm(FixtureFolder() + "\\" + name + ".ppm", expected)) << name;
		// Decoded silently, so only completion and pixels are checked here.
		for (EFeed feed : kAllFeeds) {
			CDecompressPict decoder((u32)file.size(), true);
			Feed(decoder, file, feed);
			EXPECT_TRUE(decoder.IsComplete()) << name << " " << FeedName(feed);
			ExpectPixels(decoder.GetImagePtr(), expected, name + " " + FeedName(feed));
		}
	}
}

namespace {

void WriteFourCC(PictWriter &w, const char *inCode)
{
	for (int i = 0; i < 4; i++) w.Byte((u8)inCode[i]);
}

// The compressed-picture opcode around one JPEG stream: its header, the image description, then the stream.
void WriteJpegOp(PictWriter &w, const Bytes &inJpeg, u32 inWidth, u32 inHeight)
{
	w.Op(0x8200);
	// The opcode's length counts a 68-byte header, an 86-byte image description and the stream;
	// the writes below add up to exactly those sizes.
	w.Long(68 + 86 + (u32)inJpeg.size());
	w.Word(0);
	const u32 matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
	for (u32 m : matrix) w.Long(m);
	w.Long(0);	// no matte
	w.Rect(0, 0, 0, 0);
	w.Word(0x40);
	w.Rect(0, 0, (s16)inHeight, (s16)inWidth);
	w.Long(0);
	w.Long(0);	// no mask
	w.Long(86);
	WriteFourCC(w, "jpeg");
	w.Long(0);
	w.Word(0);
	w.Word(0);
	w.Word(1);
	w.Word(1);
	WriteFourCC(w, "appl");
	w.Long(0);
	w.Long(0x200);
	w.Word(inWidth);
	w.Word(inHeight);
	w.Long(0x00480000);
	w.Long(0x00480000);
	w.Long((u32)inJpeg.size());
	w.Word(1);
	const char kName[] = "Photo - JPEG";
	// The codec name is a length byte and its characters, padded with zeros to 32 bytes.
	w.Byte(sizeof(kName) - 1);
	for (const char *c = kName; *c; c++) w.Byte((u8)*c);
	w.Fill(31 - (sizeof(kName) - 1), 0);
	w.Word(24);
	w.Word(0xFFFF);	// no colour table: ends in 0xFF just before the stream's own
	w.Append(inJpeg);
}

// The frame size a JPEG stream announces; 0 by 0 without a frame header.
void FrameSize(const Bytes &inJpeg, u32 &outWidth, u32 &outHeight)
{
	outWidth = outHeight = 0;
	for (size_t i = 0; i + 8 < inJpeg.size(); i++)
		if (inJpeg[i] == 0xFF && (inJpeg[i + 1] == 0xC0 || inJpeg[i + 1] == 0xC2)) {
			outHeight = (u32)inJpeg[i + 5] << 8 | inJpeg[i + 6];
			outWidth = (u32)inJpeg[i + 7] << 8 | inJpeg[i + 8];
			return;
		}
}

// A picture of the given JPEG streams, one opcode each, its frame as wide and high as the first.
Bytes WriteBands(const std::vector<Bytes> &inBands)
{
	u32 width, height;
	FrameSize(inBands[0], width, height);
	PictWriter w(2, (s16)width, (s16)height);
	// A 10-byte clip region covering the frame comes before the bands.
	w.Op(0x0001);
	w.Word(10);
	w.Rect(0, 0, (s16)height, (s16)width);
	for (const Bytes &band : inBands) {
		// Each band's opcode gets that band's own frame size, which may differ from the picture's
		// frame.
		FrameSize(band, width, height);
		WriteJpegOp(w, band, width, height);
	}
	w.Op(0x00FF);
	return w.b;
}

// What the picture must show: libjpeg's own decode of each band, stacked; bands of another width than the first
// left out.
SReference StackedBands(const std::vector<Bytes> &inBands)
{
	SReference stacked;
	for (const Bytes &band : inBands) {
		SReference screen = ScreenPixels(ReferenceJpeg(band));
		// The first band's width decides which bands count; the heights of the bands kept add up.
		if (stacked.width && screen.width != stacked.width) continue;
		stacked.width = screen.width;
		stacked.height += screen.height;
		stacked.pixels.insert(stacked.pixels.end(), screen.pixels.begin(), screen.pixels.end());
	}
	return stacked;
}

// The bands are 24 pixels wide except kWiderBand at 30, which must be left out; kCommentedBand
// carries a 2500-byte comment.
const SEncoding kRgbBand = {24, 16, 3, false, 0, 0, 0}, kGreyBand = {24, 8, 1, false, 0, 0, 0},
	kProgressiveBand = {24, 9, 1, true, 0, 0, 0}, kWiderBand = {30, 6, 3, false, 0, 0, 0},
	kCommentedBand = {24, 5, 3, false, 0, 2500, 0}, kLargeProgressiveBand = {160, 120, 3, true, 0, 0, 0};

}

TEST(PictBands, BandsGiveLibjpegsPixelsStacked)
{
	InitGraphics();
	Bytes rgb = EncodeJpeg(kRgbBand), grey = EncodeJpeg(kGreyBand);
	// Cut inside the scan: the stream ends without its end marker.
	Bytes startOfScan = {0xFF, 0xDA};
	// scan is the offset of the start-of-scan marker; the cut ends halfway between it and the end
	// of the stream.
	size_t scan = std::search(rgb.begin(), rgb.end(), startOfScan.begin(), startOfScan.end()) - rgb.begin();
	Bytes cut(rgb.begin(), rgb.begin() + (scan + rgb.size()) / 2);
	struct {
		const char *name;
		std::vector<Bytes> bands;
		bool cutShort;	// the file ends inside the last band
	} cases[] = {
		{"one band", {rgb}, false},
		{"one progressive band", {EncodeJpeg(kProgressiveBand)}, false},
		{"two bands", {rgb, grey}, false},
		{"a band of another width left out", {grey, EncodeJpeg(kWiderBand), rgb, EncodeJpeg(kCommentedBand)}, false},
		{"the file ends inside the last band", {grey, cut}, true},
	};
	for (auto &c : cases) {
		Bytes file = WriteBands(c.bands);
		// Drops the end opcode's two bytes, so the file ends inside the last band.
		if (c.cutShort) file.resize(file.size() - 2);	// no end opcode
		// The expected picture comes from libjpeg decoding the same bands, the cut one included.
		SReference expected = StackedBands(c.bands);
		for (EFeed feed : kAllFeeds) {
			std::string what = std::string(c.name) + " " + FeedName(feed);
			StErrorRecorder recorder;
			// Not silent, so the recorder would catch any displayed error.
			CDecompressPict decoder((u32)file.size(), false);
			EXPECT_EQ(ThrownText([&] { EXPECT_GT(Feed(decoder, file, feed), 0u) << what; }), "") << what;
			EXPECT_TRUE(decoder.IsComplete()) << what;
			u32 width = 0, height = 0;
			EXPECT_TRUE(decoder.GetSize(width, height)) << what;
			EXPECT_EQ(width, expected.width) << what;
			EXPECT_EQ(height, expected.height) << what;
			ExpectPixels(decoder.GetImagePtr(), expected, what);
			EXPECT_TRUE(StErrorRecorder::Shown().empty()) << what;
		}
	}
}

TEST(PictBands, ThePictureShowsTheFirstBandThenGrowsByTheSecond)
{
	InitGraphics();
	// The band decoder reads its stream in pieces of 2048 bytes, so the bands are long enough that the first is
	// done while the second is still arriving; and short enough that it reads the first's header at once (the rest
	// of the file is its stream, and one of 7168 bytes or more waits for that many).
	Bytes first = EncodeJpeg(kCommentedBand), second = EncodeJpeg({24, 16, 3, false, 0, 2500, 0});
	Bytes file = WriteBands({first, second});
	ASSERT_LT(file.size(), 7168u + 512);
	SReference firstOnly = StackedBands({first}), both = StackedBands({first, second});
	for (u32 step : {1u, 97u, 1460u}) {
		SCOPED_TRACE(step);
		CPictProbe decoder((u32)file.size(), true);
		bool sawFirstAlone = false;
		for (u32 have = 0; have < file.size();) {
			have = std::min<u32>(have + step, (u32)file.size());
			bool grew = decoder.Decompress(file.data(), have);
			u32 width = 0, height = 0;
			if (!decoder.GetSize(width, height)) continue;
			EXPECT_EQ(width, 24u);
			// Once the size is known, the width is 24 and the height either the first band's 5 or
			// both bands' 21.
			EXPECT_TRUE(height == 5 || height == 21) << height;
			// The first call after which all 5 rows of the first band are read, while the size is
			// still 5, must have returned true and must show that band alone.
			if (height == 5 && decoder.ReadRows() == 5 && !sawFirstAlone) {
				EXPECT_TRUE(grew);
				ExpectPixels(decoder.GetImagePtr(), firstOnly, "the first band alone");
				sawFirstAlone = true;
			}
		}
		EXPECT_TRUE(sawFirstAlone);
		EXPECT_TRUE(decoder.IsComplete());
		EXPECT_EQ(decoder.ReadRows(), 21u);
		ExpectPixels(decoder.GetImagePtr(), both, "both bands");
	}
}

// A caller redraws only after a call that returned true; what it last fetched must be the finished picture.
TEST(PictBands, EveryPassOfAProgressiveBandIsReported)
{
	InitGraphics();
	// A small baseline band, then a progressive band over 4000 bytes, fed 61 bytes at a time.
	Bytes first = EncodeJpeg({160, 4, 3, false, 0, 0, 0}), second = EncodeJpeg(kLargeProgressiveBand);
	ASSERT_GT(second.size(), 4000u);
	Bytes file = WriteBands({first, second});
	CPictProbe decoder((u32)file.size(), true);
	TImage shown = nullptr;
	u32 redraws = 0;
	for (u32 have = 0; have < file.size();) {
		have = std::min<u32>(have + 61, (u32)file.size());
		// shown is refreshed only after calls that returned true, as a redrawing caller would.
		if (!decoder.Decompress(file.data(), have)) continue;
		shown = decoder.GetImagePtr();
		redraws++;
	}
	EXPECT_TRUE(decoder.IsComplete());
	EXPECT_GT(redraws, 3u);
	ExpectPixels(shown, StackedBands({first, second}), "last redraw");
}

TEST(PictBands, FailuresAreShownOnceUnlessSilent)
{
	Bytes rgb = EncodeJpeg(kRgbBand);
	Bytes badPrecision = rgb;
	for (size_t i = 0; i + 4 < badPrecision.size(); i++)
		if (badPrecision[i] == 0xFF && badPrecision[i + 1] == 0xC0) {
			badPrecision[i + 4] = 9;	// 9-bit samples
			break;
		}
	// A start marker, then 0xFF 0x01 and filler bytes.
	Bytes garbage = {0xFF, 0xD8, 0xFF, 0x01};
	garbage.resize(400, 0x42);
	// Found by fuzzing: the skip put the band's offset at the end of the file, and fed in pieces the band was taken
	// as done before it had failed.
	Bytes markerPastTheEnd = {0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xF0};
	markerPastTheEnd.resize(5000, 0);	// handed to libjpeg in pieces
	PictWriter noStream(2, 24, 16);
	noStream.Op(0x8200);
	// The opcode's length of 200 covers the 200 bytes written after it.
	noStream.Long(200);
	noStream.Fill(100, 0xFF);	// 0xFF 0xD8 without a marker after it is no start
	noStream.Byte(0xD8);
	noStream.Fill(99, 0xD8);
	noStream.Op(0x00FF);
	Bytes startAtTheEnd = noStream.b;
	startAtTheEnd.insert(startAtTheEnd.end(), {0xFF, 0xD8, 0xFF});	// no room for a stream after it
	struct {
		const char *name;
		Bytes file;
		const char *text;
	} cases[] = {
		{"no JPEG stream", noStream.b, "PICT file contains unrecognized quicktime data"},
		{"a start with nothing after it", startAtTheEnd, "PICT file contains unrecognized quicktime data"},
		{"a band of garbage", WriteBands({garbage}), "PICT contained a corrupt JPEG image"},
		{"a corrupt band", WriteBands({badPrecision}), "PICT contained a corrupt JPEG image"},
		{"a good band, then a corrupt one", WriteBands({rgb, badPrecision}), "PICT contained a corrupt JPEG image"},
		{"a marker past the end", WriteBands({markerPastTheEnd}), "PICT contained a corrupt JPEG image"},
		{"a CMYK band", WriteBands({rgb, EncodeJpeg({24, 8, 4, false, 0, 0, 0})}),
			"PICT contained a corrupt JPEG image"},
	};
	InitGraphics();
	// Each case runs silent and not, with every feed: the same text is thrown, it is displayed
	// once only when not silent, and the picture never completes.
	for (auto &c : cases)
		for (bool silent : {true, false})
			for (EFeed feed : kAllFeeds) {
				std::string what = std::string(c.name) + (silent ? " silent " : " shown ") + FeedName(feed);
				StErrorRecorder recorder;
				CDecompressPict decoder((u32)c.file.size(), silent);
				EXPECT_EQ(ThrownText([&] { Feed(decoder, c.file, feed); }), c.text) << what;
				EXPECT_EQ(StErrorRecorder::Shown(), silent ? std::vector<std::string>() : std::vector<std::string>{c.text})
					<< what;
				EXPECT_FALSE(decoder.IsComplete()) << what;
			}
}
