// The resource items that are decoded after loading: 'MSGB' message box layouts, and 'PIXM' and 'ICON' layered
// pixmaps measured, matched and drawn onto a stand-in image. The item lies in a handle of its own size.
#include "FuzzPlatform.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"
#include "UMsgBoxItem.h"
#include "UPixmap.h"
#include <cstdlib>
#include <initializer_list>

// Makes an image with a colour table of inCount entries, for the indexed drawing path.
TImage _FuzzNewIndexedImage(u32 inWidth, u32 inHeight, const u32 *inTable, u32 inCount);

namespace {

const u32 kMaxImageSide = 64;
const u32 kMaxLayersTried = 8;
const u16 kModes[] = {pixmapMode_Plain, pixmapMode_Lighten, pixmapMode_Darken, 2};

// A string must start after the 12-byte header and end, length byte and text, inside the item; at
// offset 12 in a 20-byte item its length may be at most 7.
void CheckString(const u8 *inString, const u8 *inItem, u32 inSize)
{
	if (!inString) return;
	if (inString < inItem + 12 || inString + 1 + inString[0] > inItem + inSize) std::abort();
}

void DecodeMsgBox(const u8 *inItem, u32 inSize)
{
	SMsgBox box;
	try {
		_DecodeMsgBox(inItem, inSize, box);
	} catch (const SError &err) {
		// Only an item shorter than 12 bytes may fail to decode, and only with error 1/9.
		if (inSize >= 12 || err.type != 1 || err.id != 9) std::abort();
		return;
	}
	// The icon is read from bytes 0–1 and the script from bytes 10–11, big-endian.
	if (inSize < 12 || box.icon != (s16)ReadBE16(inItem) || box.script != (s16)ReadBE16(inItem + 10)) std::abort();
	bool absent = false;
	// The strings lie end to end from byte 12, each starting where the last one's text ended.
	const u8 *expected = inItem + 12;
	for (const u8 *s : {box.title, box.message, box.button1, box.button2, box.button3}) {
		if (absent && s) std::abort();	// after an absent string every one is absent
		if (s && s != expected) std::abort();
		CheckString(s, inItem, inSize);
		absent = !s;
		if (s) expected = s + 1 + s[0];
	}
}

void Measure(THdl inPixmap, const SRect &inRect)
{
	u32 count = 0;
	// Layer 0 must always fail with 1/2; the first failing layer above it must give 1/12 and ends
	// the probe, leaving count at the last layer that had a size.
	for (u32 layer = 0; layer <= kMaxLayersTried; layer++) {
		u32 width, height;
		try {
			UPixmap::GetLayerSize(inPixmap, layer, width, height);
			if (!layer) std::abort();
			count = layer;
		} catch (const SError &err) {
			if (err.type != 1 || err.id != (layer ? 12 : 2)) std::abort();
			if (layer) break;
		}
	}
	u32 nearest = UPixmap::GetNearestLayer(inPixmap, nullptr, inRect);
	// The nearest layer may not exceed the count unless the probe hit its limit, and a pixmap with
	// layers must give a nonzero one.
	if (nearest > count && count < kMaxLayersTried) std::abort();
	if (count && count < kMaxLayersTried && !nearest) std::abort();
}

void DrawPixmap(CFuzzInput &ioInput)
{
	// Indices 0 to 9, so layer 0 and indices beyond the probed ones are drawn too.
	u8 layer = ioInput.TakeByte() % (kMaxLayersTried + 2);
	u16 mode = kModes[ioInput.TakeByte() % 4];
	u16 align = ioInput.TakeWord();
	bool indexed = ioInput.TakeByte() & 1;
	u32 width = ioInput.TakeByte() % kMaxImageSide + 1, height = ioInput.TakeByte() % kMaxImageSide + 1;
	// View coordinates; the rectangle is the caller's, not the item's.
	SRect rect((s16)ioInput.TakeWord(), (s16)ioInput.TakeWord(), (s16)ioInput.TakeWord(), (s16)ioInput.TakeWord());
	u32 rest;
	const u8 *item = ioInput.TakeRest(rest);
	THdl pixmap = UMemory::NewHandle(item, rest);
	static const u32 kTable[] = {0x00000000, 0xFFFFFF00, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x80808000};
	TImage image = indexed ? _FuzzNewIndexedImage(width, height, kTable, 6) : UGraphics::NewCompatibleImage(width, height);
	try {
		Measure(pixmap, rect);
	} catch (const SError &) {
		std::abort();	// measuring raises only for the layer asked
	}
	// None of these draws is inside a try, so an error thrown while drawing ends the run.
	UPixmap::Draw(pixmap, layer, image, rect, align, mode);
	UPixmap::Draw(pixmap, 0, image, rect, align, mode);
	UPixmap::Draw(nullptr, 0, image, rect, align, mode);
	UGraphics::DisposeImage(image);
	UMemory::Dispose(pixmap);
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	FuzzPlatform::SCounts before = FuzzPlatform::Counts();
	CFuzzInput input(inData, inSize);
	// The first byte's low bit chooses pixmap drawing or message box decoding.
	if (input.TakeByte() & 1) {
		DrawPixmap(input);
	} else {
		u32 size;
		const u8 *item = input.TakeRest(size);
		THdl hdl = UMemory::NewHandle(item, size);
		{
			StHandleLocker lock(hdl);
			DecodeMsgBox((const u8 *)lock.Data(), size);
		}
		UMemory::Dispose(hdl);
	}
	FuzzPlatform::CheckNothingLeft(before);
	return 0;
}
