/*
 * Converts between the toolkit's drag vocabulary and the platform's clipboard formats, media and
 * effects, and encodes and decodes the byte blocks that carry flavour data. Text blocks are
 * zero-terminated, with each CR expanded to CR LF and bytes mapped through _UTCharMap_KLToPC. Raw
 * blocks carry a four-byte little-endian length ahead of the data. Every reader is bounded by the
 * block size it is given. Promise waits register their flag in gPromiseWaits for as long as they
 * run, so a late _DDEndPromise cannot write into a finished frame.
 */
#include "UDragAndDrop.h"
#include "UApplication.h"
#include "UFileSys.h"
#include "UGraphics.h"
#include "UMemory.h"
#include <algorithm>
#include <vector>

namespace {

bool gInitialized = false;

struct SFlavMap {
	u32 flavor;
	u16 format;
	u32 medium;
};
const SFlavMap kFlavMap[] = {
	{ kDragFlavor_Text, kDDFormat_Text, kDDMedium_Global },
	{ kDragFlavor_Picture, kDDFormat_Bitmap, kDDMedium_Picture },
	{ kDragFlavor_Files, kDDFormat_Files, kDDMedium_Global },
	{ kDragFlavor_Path, kDDFormat_Path, kDDMedium_File },
};
const u32 kFlavMapCount = sizeof(kFlavMap) / sizeof(kFlavMap[0]);
const u8 kUnmappable = '?';
const u8 kCR = 13, kLF = 10;

// Bytes the other side cannot show become '?': a zero would end the text there.
u8 ToPC(u8 inByte)
{
	u8 c = _UTCharMap_KLToPC[inByte];
	// A zero stays zero, and any other byte whose table entry is zero becomes '?'.
	return c || !inByte ? c : kUnmappable;
}

const u8 *PCToKL()
{
	// The reverse table is built on the first call. Bytes below 128 map to themselves and the rest
	// to '?', then each mapped high byte is written back at its image; when two bytes share an
	// image, the higher one wins.
	static u8 sTable[256];
	static bool sMade = false;
	if (!sMade) {
		for (u32 i = 0; i < 256; i++) sTable[i] = i < 128 ? (u8)i : kUnmappable;
		for (u32 k = 128; k < 256; k++)
			if (_UTCharMap_KLToPC[k]) sTable[_UTCharMap_KLToPC[k]] = (u8)k;
		sMade = true;
	}
	return sTable;
}

u32 ReadNative32(const u8 *inData)
{
	// The byte order is fixed as little-endian whatever the host: {5, 1, 0, 0} reads as 261.
	return (u32)inData[0] | ((u32)inData[1] << 8) | ((u32)inData[2] << 16) | ((u32)inData[3] << 24);
}

void WriteNative32(u8 *outData, u32 inValue)
{
	for (u32 i = 0; i < 4; i++) outData[i] = (u8)(inValue >> (8 * i));
}

}

bool UDragAndDrop::IsAvailable()
{
	return true;
}

void UDragAndDrop::Init()
{
	gInitialized = true;
}

bool UDragAndDrop::IsInitialized()
{
	return gInitialized;
}

SDDForm _DDFormOf(u32 inFlavor)
{
	// An unmapped flavour keeps its low 16 bits as the format with the global medium: 0x12345678
	// gives format 0x5678.
	for (u32 i = kFlavMapCount; i > 0; i--)
		if (kFlavMap[i - 1].flavor == inFlavor) return { kFlavMap[i - 1].format, kFlavMap[i - 1].medium };
	return { (u16)(inFlavor & 0xFFFF), kDDMedium_Global };
}

u32 _DDMediumOfFormat(u16 inFormat)
{
	for (u32 i = kFlavMapCount; i > 0; i--)
		if (kFlavMap[i - 1].format == inFormat) return kFlavMap[i - 1].medium;
	return kDDMedium_Global;
}

u32 _DDEffectOfAction(u16 inAction)
{
	switch (inAction) {
		case dragAction_None: return kDDEffect_None;
		case dragAction_Copy: return kDDEffect_Copy;
		case dragAction_Move: return kDDEffect_Move;
		case dragAction_Link: return kDDEffect_Link;
		// An unknown action is treated as a copy.
		default: return kDDEffect_Copy;
	}
}

u32 _DDNarrowEffect(u32 inEffect, u32 inAllowed)
{
	// No effect passes through unchanged. For example, a move (2) with allowed copy plus link (5)
	// fails the test and becomes copy; with allowed 0 the result is none.
	if (!inEffect || (inEffect & inAllowed)) return inEffect;
	static const u32 kPreferred[] = { kDDEffect_Copy, kDDEffect_Move, kDDEffect_Link };
	for (u32 e : kPreferred)
		if (inAllowed & e) return e;
	return kDDEffect_None;
}

u32 _DDTextBlockSize(const void *inText, u32 inSize)
{
	const u8 *text = static_cast<const u8 *>(inText);
	// The size is one byte per input byte, one more per CR, and one for the terminator, so "a\rb"
	// needs 5. It is counted in 64 bits so a count near the u32 limit cannot wrap.
	u64 size = (u64)inSize + 1;
	for (u32 i = 0; i < inSize; i++)
		if (text[i] == kCR) size++;
	return size > kDDMaxBlockSize ? 0 : (u32)size;
}

// outBlock must hold the size _DDTextBlockSize gave for the same text.
void _DDWriteTextBlock(const void *inText, u32 inSize, u8 *outBlock)
{
	const u8 *text = static_cast<const u8 *>(inText);
	for (u32 i = 0; i < inSize; i++) {
		if (text[i] == kCR) {
			*outBlock++ = kCR;
			*outBlock++ = kLF;
		} else {
			*outBlock++ = ToPC(text[i]);
		}
	}
	*outBlock = 0;
}

u32 _DDReadTextBlock(const u8 *inBlock, u32 inBlockSize, u32 inOffset, void *outData, u32 inMaxSize)
{
	u8 *out = static_cast<u8 *>(outData);
	const u8 *map = PCToKL();
	u32 n = 0;
	// inOffset counts block bytes, dropped line feeds included, so it is not an offset into the
	// returned text.
	for (u32 i = inOffset; i < inBlockSize && inBlock[i] && n < inMaxSize; i++)
		if (inBlock[i] != kLF) out[n++] = map[inBlock[i]];
	return n;
}

u32 _DDTextBlockDataSize(const u8 *inBlock, u32 inBlockSize)
{
	u32 n = 0;
	// The count matches what _DDReadTextBlock returns from offset 0 with no limit.
	for (u32 i = 0; i < inBlockSize && inBlock[i]; i++)
		if (inBlock[i] != kLF) n++;
	return n;
}

void _DDWriteSizedBlock(const void *inData, u32 inSize, u8 *outBlock)
{
	WriteNative32(outBlock, inSize);
	if (inSize) UMemory::Copy(outBlock + kDDSizeHeader, inData, inSize);
}

u32 _DDReadSizedBlock(const u8 *inBlock, u32 inBlockSize, u32 inOffset, void *outData, u32 inMaxSize)
{
	u32 size = _DDSizedBlockDataSize(inBlock, inBlockSize);
	if (inOffset >= size) return 0;
	// The copy is the smaller of what remains after the offset and inMaxSize.
	u32 n = size - inOffset < inMaxSize ? size - inOffset : inMaxSize;
	UMemory::Copy(outData, inBlock + kDDSizeHeader + inOffset, n);
	return n;
}

u32 _DDSizedBlockDataSize(const u8 *inBlock, u32 inBlockSize)
{
	if (inBlockSize < kDDSizeHeader) return 0;
	u32 stored = ReadNative32(inBlock);
	// The stored length is clamped to what the block holds: a 10-byte block claiming 100 yields 6.
	return stored < inBlockSize - kDDSizeHeader ? stored : inBlockSize - kDDSizeHeader;
}

u32 _DDPromisedFilePath(const char *inFolder, u32 inFolderLength, const char *inName, u32 inNameLength,
	char *outPath, u32 inMaxSize)
{
	// The name must be 1 to 255 bytes long.
	if (!inName || !inNameLength || inNameLength > 255) return 0;
	u64 size = (u64)inFolderLength + inNameLength;
	// The sum must stay below inMaxSize, which leaves room for the terminator.
	if (size >= inMaxSize) return 0;
	UMemory::Copy(outPath, inFolder, inFolderLength);
	UMemory::Copy(outPath + inFolderLength, inName, inNameLength);
	// The name rules may change its length, so the terminator and the result use the returned n.
	u32 n = UFileSys::ValidateFileName(outPath + inFolderLength, inNameLength, 0);
	outPath[inFolderLength + n] = 0;
	return inFolderLength + n;
}

// Checked before the system reads names from a list another program made: every name and the empty one
// that ends the list lie inside the block.
bool _DDFileListIsSound(const u8 *inBlock, u32 inBlockSize)
{
	if (inBlockSize < kDDFileListHeader) return false;
	u32 start = ReadNative32(inBlock);
	// The 32-bit value at offset 16 selects two-byte names; otherwise names use one byte per
	// character.
	u32 unit = ReadNative32(inBlock + 16) ? 2 : 1;
	if (start < kDDFileListHeader || start >= inBlockSize) return false;
	bool atNameStart = true;
	// Every unit must fit wholly inside the block. In narrow "a\0\0", the first zero ends the name
	// "a" and the second, found at the start of a name, ends the list. Reaching the end of the
	// block first means the list is not sound.
	for (u32 i = start; i + unit <= inBlockSize; i += unit) {
		bool zero = !inBlock[i] && (unit == 1 || !inBlock[i + 1]);
		if (zero && atNameStart) return true;
		atNameStart = zero;
	}
	return false;
}

namespace {

// The flags of the promise waits now running: whoever ends one later finds it gone.
std::vector<bool *> gPromiseWaits;

class StPromiseWait {
public:
	explicit StPromiseWait(bool *inDone) : mDone(inDone) { gPromiseWaits.push_back(inDone); }
	// Each wait removes only its own flag, so nested waits may end in any order.
	~StPromiseWait() { gPromiseWaits.erase(std::find(gPromiseWaits.begin(), gPromiseWaits.end(), mDone)); }
	StPromiseWait(const StPromiseWait &) = delete;
	StPromiseWait &operator=(const StPromiseWait &) = delete;
private:
	bool *mDone;
};

}

void _DDEndPromise(bool *inDone)
{
	// The flag is a local in a _DDKeepPromise frame; it is written only while that frame's wait is
	// still registered.
	if (inDone && std::find(gPromiseWaits.begin(), gPromiseWaits.end(), inDone) != gPromiseWaits.end()) *inDone = true;
}

void _DDKeepPromise(TDragSendProc inProc, TDrag inDrag, void *inContext)
{
	bool done = false;
	StPromiseWait wait(&done);
	try {
		// The callback is asked for item 1, with 0 as the flavour.
		inProc(inDrag, 1, 0, inContext, &done);
	} catch (...) {
		// If the callback throws, there is nothing to wait for; the destructor of wait unregisters
		// the flag.
		return;
	}
	while (!done && !UApplication::IsQuitting()) {
		UApplication::Process();
		// The check repeats after processing so the loop does not sleep once the promise has ended
		// or the program is quitting.
		if (done || UApplication::IsQuitting()) break;
		UApplication::Sleep();
	}
}

void UDragAndDrop::DrawHilite(TImage inImage, const SRect &inRect)
{
	const SColor kHilite = { 0x6666, 0x9999, 0xCCCC };
	UGraphics::SetInkMode(inImage, 1);
	UGraphics::SetInkColor(inImage, kHilite);
	UGraphics::SetPenSize(inImage, 2);
	UGraphics::FrameRect(inImage, inRect);
	// The pen goes back to 1 after the 2-pixel frame.
	UGraphics::SetPenSize(inImage, 1);
}

void CDragAndDropHandler::HandleDrag(CDragAndDroppable *, const SMouseMsgData &) {}

void CDragAndDropHandler::HandleSetDragAction(CDragAndDroppable *, const SDragMsgData &) {}

bool CDragAndDropHandler::HandleDrop(CDragAndDroppable *, const SDragMsgData &)
{
	// By default a drop is not taken.
	return false;
}

void CDragAndDroppable::SetDragAndDropHandler(CDragAndDropHandler *inHandler)
{
	// The pointer is only stored; nothing here deletes the handler.
	mDragAndDropHandler = inHandler;
}
