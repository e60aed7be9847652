/*
 * Keeps editable text in one handle and a table of display-line starts in another. The line table,
 * the selection region and the caret rectangle are caches: validity bits mark them stale and the
 * _EditTextCalc functions rebuild them on demand. The Low functions change the text and update the
 * table, wrapping again only from the line before the change until new breaks meet stored ones.
 * EditFrame runs them for the public edits and works out the band to repaint. Nothing is drawn
 * directly: each change asks drawHandler to repaint a rectangle, and Draw paints from the caches;
 * mouse, key and drag messages move the selection and edit the text.
 */
#include "UEditText.h"
#include "UClipboard.h"
#include "UDateTime.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UMouse.h"
#include "URegion.h"
#include "USound.h"
#include "UText.h"
#include "UTransport.h"
#include "UUserInterface.h"
#include <algorithm>

// The editor record, zero-filled by New. The line table uses lineCount + 1 entries: entry i is
// where display line i starts and the last equals the text's size, so line i spans entries i to i
// + 1. Empty text has one empty line.
struct SEditText {
	SRect textRect;
	SRect caretRect;
	SRect dropCaretRect;
	TFontDesc font;
	u16 lineHeight;
	// Cleared by anything that changes widths or wrapping.
	u8 linesValid : 1;
	u8 selectRgnValid : 1;
	u8 caretRectValid : 1;
	u8 isActive : 1;
	u8 isTracking : 1;
	u8 isMouseWithin : 1;
	u8 isCaretOn : 1;
	u8 isEditable : 1;
	// A press inside the selection that becomes a drag on the first move, or a caret on release.
	u8 isDragPending : 1;
	u8 isDragWithin : 1;
	u8 isDropCaretOn : 1;
	u8 isOneLine : 1;	// never wraps: lines end only at carriage returns
	s16 savedCursor;
	u32 selStart, selEnd;
	u32 dropOffset;
	// The end of the selection that stays put while the mouse extends it.
	u32 anchor;
	// The word or line first picked by a double or triple click, kept so that dragging extends by
	// whole words or lines.
	u32 clickRangeStart, clickRangeEnd;
	u32 lastClickTime;
	u32 lastClickOffset;
	// 0 after a single click, 1 after a double click (words), 2 or more after further clicks
	// (lines).
	u32 clickCount;
	TRegion selectRgn;
	SPoint dragStartPt;
	// Set only during the editor's own drag, so IsSelfDrag can recognise it.
	TDrag curDrag;
	TEditTextDrawProc drawHandler;
	TEditTextScreenDeltaProc screenDeltaHandler;
	void *ref;
	THdl text;
	// Cached size of text, refreshed after each edit and layout.
	u32 textSize;
	u32 lineCount;
	THdl lineStarts;
	u16 margin;
	u32 maxSize;	// 0: none
	bool *disposedDuringDrag;	// set while the editor's own drag loop runs
};

namespace {

// Capacities and growth steps of the line table, counted in 4-byte entries.
enum : u32 {
	kEmptyTableEntries = 4,
	kMinCalcCapacity = 64,
	kCalcGrowStep = 256,
	kCalcSpareEntries = 16,
	kDeleteGrowStep = 8,
	kMaxSpareEntries = 256,
	kTrimSpareEntries = 32,
	kEndGrowStep = 4
};

const u8 kCR = 13;

// The line table's handle, locked for the scope, with its capacity in entries.
class StLineTable {
public:
	// The handle stays locked for the object's life, so entry references are good only until the
	// next Resize.
	explicit StLineTable(THdl inHdl)
		: mHdl(inHdl), mCapacity(UMemory::GetSize(inHdl) / 4), mEntries((u32 *)UMemory::Lock(inHdl)) {}
	~StLineTable() { UMemory::Unlock(mHdl); }
	StLineTable(const StLineTable &) = delete;
	StLineTable &operator=(const StLineTable &) = delete;
	u32 &operator[](u32 inIndex) { return mEntries[inIndex]; }
	u32 Capacity() const { return mCapacity; }
	// The handle is unlocked to be resized and relocked even when resizing throws. That keeps the
	// destructor's unlock matched and mEntries valid; capacity changes only on success.
	void Resize(u32 inEntries)
	{
		UMemory::Unlock(mHdl);
		try {
			UMemory::SetSize(mHdl, inEntries * 4);
		} catch (...) {
			mEntries = (u32 *)UMemory::Lock(mHdl);
			throw;
		}
		mEntries = (u32 *)UMemory::Lock(mHdl);
		mCapacity = inEntries;
	}
	void MakeEmpty()
	{
		Resize(kEmptyTableEntries);
		UMemory::Clear(mEntries, kEmptyTableEntries * 4);
	}

private:
	THdl mHdl;
	u32 mCapacity;
	u32 *mEntries;
};

// The next line's length, measuring only a little more than can fit: the whole remainder is measured only when
// every byte of the piece fits (each byte is at least a pixel wide, so a piece of width + 1 bytes rarely does).
u32 NextLineLength(TImage inImage, const u8 *inText, u32 inRemaining, u32 inWidth)
{
	// The first piece is inWidth + 1 bytes, or the whole remainder when that is shorter; callers
	// always pass at least one byte.
	u32 piece = inWidth < inRemaining - 1 ? inWidth + 1 : inRemaining;
	for (;;) {
		u32 n = UGraphics::GetTextLineBreak(inImage, inText, piece, inWidth);
		// A break inside the piece is final; a piece that fit completely is grown, since the line
		// may go on past it.
		if (n < piece || piece == inRemaining) return n;
		// Doubling until past half the remainder, then the whole: with width 100 and 1000 bytes
		// left, pieces of 101, 202, 404, then 1000.
		piece = piece > inRemaining / 2 ? inRemaining : piece * 2;
	}
}

// More spare entries for bigger inserts: 32 below 256 bytes, 128 below 2048, otherwise 256.
u32 InsertGrowStep(u32 inSize)
{
	return inSize < 256 ? 32 : inSize < 2048 ? 128 : 256;
}

// The display line holding the offset; lineCount for an offset at or past the end.
u32 LineOf(StLineTable &inTable, u32 inLineCount, u32 inTextSize, u32 inOffset)
{
	if (inOffset >= inTextSize) return inLineCount;
	u32 lo = 0, hi = inLineCount;
	while (lo < hi) {
		u32 mid = (lo + hi) / 2;
		if (inOffset < inTable[mid]) hi = mid;
		else if (inOffset < inTable[mid + 1]) return mid;
		else lo = mid + 1;
	}
	// Reached only when no line strictly holds the offset; the last line is used.
	return lo < inLineCount ? lo : inLineCount - 1;
}

void CheckLowArgs(THdl inText, THdl inLineStarts, u32 inWidth)
{
	if (!inText || !inLineStarts || !inWidth) __Fail(errorType_General, 2);
}

void CheckLineCount(const char *inWho, u32 inLineCount, THdl inLineStarts)
{
	// Every edit reads the entry after the last line, so the table must have room for lineCount +
	// 1 entries.
	if (inLineCount + 1 > UMemory::GetSize(inLineStarts) / 4) {
		UDebug::DebugBreak("%s - line count exceeds allocated count", inWho);
		__Fail(errorType_General, 2);
	}
}

void TrimSpare(StLineTable &ioTable, u32 inLineCount)
{
	// Shrinks only when more than 256 entries are spare, leaving 32: a 400-entry table holding 50
	// lines is cut to 83.
	if (ioTable.Capacity() - (inLineCount + 1) > kMaxSpareEntries) ioTable.Resize(inLineCount + 1 + kTrimSpareEntries);
}

// Re-wraps from the line before inLine. Entries up to inEnd are stale seeds: the new breaks may only meet the
// stored ones past it, and never at the text's end, which the loop itself closes.
void Rewrap(TImage inImage, THdl inText, StLineTable &ioTable, u32 inWidth, u32 &ioLineCount, u32 inLine,
	u32 inEnd, u32 inGrowStep, u32 *outFirst, u32 *outLast)
{
	u32 size = UMemory::GetSize(inText);
	StHandleLocker lock(inText);
	const u8 *text = (const u8 *)lock.Data();
	// Starts at the line before inLine, since text removed or shortened on inLine can let words
	// move back onto it.
	u32 s = inLine > 0 ? inLine - 1 : 0;
	u32 i = s + 1, p = ioTable[s], last = 0;
	bool beforeSame = false, converged = false;
	while (p < size) {
		if (i >= ioTable.Capacity()) ioTable.Resize(ioTable.Capacity() + inGrowStep);
		p += NextLineLength(inImage, text + p, size - p, inWidth);
		// When the line before keeps its end, repainting can start at inLine.
		if (inLine > 0 && i == s + 1) {
			if (ioTable[i] == p) beforeSame = true;
		} else if (i > inEnd && i <= ioLineCount && p < size && ioTable[i] == p) {
			converged = true;
			last = i - 1;
			break;
		}
		ioTable[i++] = p;
	}
	// Wrapping reached the end. A trailing carriage return gets a final empty line that starts and
	// ends at the text's size, and the line count is what was written.
	if (!converged) {
		if (size && text[size - 1] == kCR) {
			if (i >= ioTable.Capacity()) ioTable.Resize(ioTable.Capacity() + kEndGrowStep);
			ioTable[i] = ioTable[i - 1];
			i++;
		}
		ioLineCount = i - 1;
		last = ioLineCount - 1;
	}
	// The first and last lines the caller must repaint.
	if (outFirst) *outFirst = beforeSame ? inLine : s;
	if (outLast) *outLast = last;
}

}

// Builds the whole table afresh, starting with one entry per 50 bytes and at least 64, so 10,000
// bytes start with 200 entries. Empty text gets the empty layout with one line. If "ab" and a
// carriage return wrap as one line, entries 0 and 3 are written, the carriage return adds another
// 3, and lineCount is 2.
void UEditText::LowCalcLines(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount)
{
	CheckLowArgs(inText, inLineStarts, inWidth);
	u32 size = UMemory::GetSize(inText);
	StLineTable table(inLineStarts);
	if (!size) {
		table.MakeEmpty();
		ioLineCount = 1;
		return;
	}
	table.Resize(std::max<u32>(size / 50, kMinCalcCapacity));
	StHandleLocker lock(inText);
	const u8 *text = (const u8 *)lock.Data();
	table[0] = 0;
	u32 i = 1, p = 0;
	while (p < size) {
		if (i >= table.Capacity()) table.Resize(table.Capacity() + kCalcGrowStep);
		p += NextLineLength(inImage, text + p, size - p, inWidth);
		table[i++] = p;
	}
	if (text[size - 1] == kCR) {
		if (i >= table.Capacity()) table.Resize(table.Capacity() + kEndGrowStep);
		table[i] = table[i - 1];
		i++;
	}
	// Leaves 16 spare entries for later edits.
	table.Resize(i + kCalcSpareEntries);
	ioLineCount = i - 1;
}

// Finds the line holding inOffset before inserting, moves every later start up by inSize, and
// wraps again from that line. With starts 0, 5, 10, inserting 3 bytes at 7 makes the third 13. An
// empty insert does nothing and returns false; a table with no lines fails.
bool UEditText::LowInsert(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount,
	u32 inOffset, const void *inData, u32 inSize, u32 *outFirst, u32 *outLast)
{
	CheckLowArgs(inText, inLineStarts, inWidth);
	if (!ioLineCount) __Fail(errorType_General, 2);
	CheckLineCount("LowInsert", ioLineCount, inLineStarts);
	if (!inSize) return false;
	u32 size = UMemory::GetSize(inText);
	inOffset = std::min(inOffset, size);
	StLineTable table(inLineStarts);
	u32 line = LineOf(table, ioLineCount, size, inOffset);
	UMemory::Insert(inText, inOffset, inData, inSize);
	for (u32 k = line + 1; k <= ioLineCount; k++) table[k] += inSize;
	Rewrap(inImage, inText, table, inWidth, ioLineCount, line, line, InsertGrowStep(inSize), outFirst, outLast);
	return true;
}

// Deleting all the text resets to the empty layout. Otherwise starts inside the removed range
// collapse to inOffset and later ones move down by inSize: with starts 0, 5, 10, 15, deleting 4
// bytes at 3 gives 0, 3, 6, 11. inSize is cut at the text's end, and an empty range or an offset
// past the end does nothing.
bool UEditText::LowDelete(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount,
	u32 inOffset, u32 inSize, u32 *outFirst, u32 *outLast)
{
	CheckLowArgs(inText, inLineStarts, inWidth);
	CheckLineCount("LowDelete", ioLineCount, inLineStarts);
	u32 size = UMemory::GetSize(inText);
	if (!inSize || !ioLineCount || inOffset > size) return false;
	inSize = std::min(inSize, size - inOffset);
	if (!size || !inSize) return false;
	StLineTable table(inLineStarts);
	if (inOffset == 0 && inSize == size) {
		UMemory::SetSize(inText, 0);
		table.MakeEmpty();
		ioLineCount = 1;
		if (outFirst) *outFirst = 0;
		if (outLast) *outLast = 0;
		return true;
	}
	u32 line = LineOf(table, ioLineCount, size, inOffset);
	u32 end = LineOf(table, ioLineCount, size, inOffset + inSize);
	UMemory::Remove(inText, inOffset, inSize);
	for (u32 k = line + 1; k <= end && k <= ioLineCount; k++) table[k] = inOffset;
	for (u32 k = end + 1; k <= ioLineCount; k++) table[k] -= inSize;
	Rewrap(inImage, inText, table, inWidth, ioLineCount, line, end, kDeleteGrowStep, outFirst, outLast);
	TrimSpare(table, ioLineCount);
	return true;
}

// An empty old range becomes an insert and empty new text a delete. When the text grows, starts
// after the last touched line move up by the difference; when it shrinks they are adjusted as for
// a delete; equal sizes move none. The touched lines are then wrapped again.
bool UEditText::LowReplace(TImage inImage, THdl inText, THdl inLineStarts, u32 inWidth, u32 &ioLineCount,
	u32 inOffset, u32 inSize, const void *inData, u32 inNewSize, u32 *outFirst, u32 *outLast)
{
	CheckLowArgs(inText, inLineStarts, inWidth);
	if (!ioLineCount) __Fail(errorType_General, 2);
	CheckLineCount("LowReplace", ioLineCount, inLineStarts);
	u32 size = UMemory::GetSize(inText);
	inOffset = std::min(inOffset, size);
	inSize = std::min(inSize, size - inOffset);
	if (!inSize)
		return LowInsert(inImage, inText, inLineStarts, inWidth, ioLineCount, inOffset, inData, inNewSize, outFirst,
			outLast);
	if (!inNewSize)
		return LowDelete(inImage, inText, inLineStarts, inWidth, ioLineCount, inOffset, inSize, outFirst, outLast);
	StLineTable table(inLineStarts);
	u32 line = LineOf(table, ioLineCount, size, inOffset);
	u32 end = LineOf(table, ioLineCount, size, inOffset + inSize);
	UMemory::Replace(inText, inOffset, inSize, inData, inNewSize);
	if (inNewSize > inSize) {
		for (u32 k = end + 1; k <= ioLineCount; k++) table[k] += inNewSize - inSize;
	} else if (inNewSize < inSize) {
		for (u32 k = line + 1; k <= end && k <= ioLineCount; k++) table[k] = inOffset;
		for (u32 k = end + 1; k <= ioLineCount; k++) table[k] -= inSize - inNewSize;
	}
	Rewrap(inImage, inText, table, inWidth, ioLineCount, line, end, InsertGrowStep(inNewSize), outFirst, outLast);
	TrimSpare(table, ioLineCount);
	return true;
}

namespace {

// Larger than any text; the selection code cuts it to the text's size, so 0 to kSelectAll selects
// everything.
const u32 kSelectAll = 0xFFFFFFFF;
const char kTextType[] = "text/plain";

void RequireRecord(SEditText *inEditText)
{
	if (!inEditText) __Fail(errorType_General, 2);
}

// A scratch image carrying the editor's font, used only to measure.
TImage MeasuringImage(SEditText *inEditText)
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, inEditText->font);
	return image;
}

// Wide enough for any text an editor can hold, and for the system's signed extents.
const u32 kOneLineWidth = 0x3FFFFFFF;

u32 WrapWidth(const SEditText *inEditText)
{
	// Wraps at the text rect's width, clamped at 0, a width the Low functions reject with a
	// failure.
	return inEditText->isOneLine ? kOneLineWidth : (u32)std::max(inEditText->textRect.GetWidth(), 0);
}

void InvalidateLayout(SEditText *inEditText)
{
	inEditText->linesValid = false;
	inEditText->selectRgnValid = false;
	inEditText->caretRectValid = false;
}

bool IsCaret(const SEditText *inEditText)
{
	return inEditText->selStart == inEditText->selEnd;
}

}

static void _EditTextCalcLines(SEditText *inEditText)
{
	// textSize is refreshed from the handle first. If wrapping throws, lineCount is zeroed and
	// linesValid stays clear, so the next call rebuilds the table.
	if (inEditText->linesValid) return;
	TImage image = MeasuringImage(inEditText);
	inEditText->textSize = UMemory::GetSize(inEditText->text);
	try {
		UEditText::LowCalcLines(image, inEditText->text, inEditText->lineStarts, WrapWidth(inEditText),
			inEditText->lineCount);
	} catch (...) {
		inEditText->lineCount = 0;
		throw;
	}
	inEditText->linesValid = true;
}

static void _EditTextCalcLineHeight(SEditText *inEditText)
{
	inEditText->lineHeight = (u16)UGraphics::GetFontLineHeight(MeasuringImage(inEditText));
}

static u32 _EditTextOffsetToLine(SEditText *inEditText, u32 inOffset)
{
	_EditTextCalcLines(inEditText);
	StLineTable table(inEditText->lineStarts);
	return LineOf(table, inEditText->lineCount, inEditText->textSize, inOffset);
}

static void _EditTextRedraw(SEditText *inEditText, const SRect &inRect)
{
	// Nothing is drawn without a draw handler or for an empty rectangle.
	if (inEditText->drawHandler && !inRect.IsEmpty()) inEditText->drawHandler(inEditText, inRect);
}

static void _EditTextRedrawAll(SEditText *inEditText)
{
	if (inEditText->drawHandler) inEditText->drawHandler(inEditText, inEditText->textRect);
}

// The start and end entries of a display line (the last line for an index past it).
static void _EditTextLineBounds(SEditText *inEditText, u32 inLine, u32 &outStart, u32 &outEnd)
{
	StLineTable table(inEditText->lineStarts);
	// An index past the last line uses the last line.
	inLine = std::min(inLine, inEditText->lineCount - 1);
	outStart = table[inLine];
	outEnd = table[inLine + 1];
}

// Where a line's first byte is drawn: alignment 2 right, 3 centred, else left.
static s32 _EditTextLineOrigin(SEditText *inEditText, TImage inImage, const u8 *inText, u32 inStart, u32 inEnd)
{
	const SRect &r = inEditText->textRect;
	u32 align = UFontDesc::GetAlign(inEditText->font);
	if (align != 2 && align != 3) return r.left;
	// Only the visible part of the line is measured. With a text rect from 0 to 200 and 80 pixels
	// of visible text, right alignment starts the line at 120 and centring at 60.
	u32 visible = UText::GetVisibleLength(inText + inStart, inEnd - inStart);
	s32 width = (s32)UGraphics::GetTextWidth(inImage, inText + inStart, visible);
	return align == 2 ? r.right - width : r.left + (r.GetWidth() - width) / 2;
}

// Gives the top left of the character cell: the line's top, and the line's origin plus the width
// of the bytes before the offset. An offset at the end lands on the last line, which after a
// trailing carriage return is the empty one at the left edge.
static SPoint _EditTextOffsetToPoint(SEditText *inEditText, u32 inOffset)
{
	_EditTextCalcLines(inEditText);
	const SRect &r = inEditText->textRect;
	if (!inEditText->textSize || !inEditText->lineCount) return SPoint(r.left, r.top);
	inOffset = std::min(inOffset, inEditText->textSize);
	u32 line = std::min(_EditTextOffsetToLine(inEditText, inOffset), inEditText->lineCount - 1);
	u32 start, end;
	_EditTextLineBounds(inEditText, line, start, end);
	TImage image = MeasuringImage(inEditText);
	StHandleLocker lock(inEditText->text);
	const u8 *text = (const u8 *)lock.Data();
	s32 x = _EditTextLineOrigin(inEditText, image, text, start, end);
	x += (s32)UGraphics::GetTextWidth(image, text + start, inOffset - start);
	return SPoint(x, r.top + (s32)(line * inEditText->lineHeight));
}

static u32 _EditTextPointToOffset(SEditText *inEditText, SPoint inPoint)
{
	if (!inEditText->text) return 0;
	_EditTextCalcLines(inEditText);
	const SRect &r = inEditText->textRect;
	s32 dy = inPoint.y - r.top;
	// The line comes from the distance below the rect's top and is clamped to the last; points
	// above or left of the rect give the line's start.
	u32 line = dy > 0 && inEditText->lineHeight ? (u32)dy / inEditText->lineHeight : 0;
	line = std::min(line, inEditText->lineCount - 1);
	u32 start, end;
	_EditTextLineBounds(inEditText, line, start, end);
	if (inPoint.x < r.left) return start;
	TImage image = MeasuringImage(inEditText);
	StHandleLocker lock(inEditText->text);
	const u8 *text = (const u8 *)lock.Data();
	s32 dx = inPoint.x - _EditTextLineOrigin(inEditText, image, text, start, end);
	if (dx <= 0) return start;
	u32 length = end - start;
	u32 at = UGraphics::WidthToChar(image, text + start, length, (u32)dx, nullptr);
	// A hit past the end of a line ending in hidden bytes, such as its carriage return, moves
	// before the last byte. Otherwise the caret would jump to the next line's start.
	if (at >= length && length && UText::GetVisibleLength(text + start, length) < length) at = length - 1;
	return start + std::min(at, length);
}

// The bounding rectangle of a range. On one line it is exact; otherwise it runs full width from
// the first line down, and a range ending at a line start stops above that line. With lineHeight
// 10, ends at (30, 0) and (left, 10) give 30, 0 to right, 10.
static SRect _EditTextSelectRect(SEditText *inEditText, u32 inA, u32 inB)
{
	if (inA == inB) return SRect(0, 0, 0, 0);
	if (inA > inB) std::swap(inA, inB);
	inB = std::min(inB, inEditText->textSize);
	const SRect &r = inEditText->textRect;
	s32 h = inEditText->lineHeight;
	SPoint p1 = _EditTextOffsetToPoint(inEditText, inA), p2 = _EditTextOffsetToPoint(inEditText, inB);
	if (p1.y == p2.y) return SRect(p1.x, p1.y, p2.x, p2.y + h);
	bool endsAtNextLine = p2.x == r.left && p2.y == p1.y + h;
	return SRect(endsAtNextLine ? p1.x : r.left, p1.y, r.right, p2.x == r.left ? p2.y : p2.y + h);
}

// Up to three rectangles: the first line from the start point to the right edge, a full-width band
// for the lines between, and the last line from the left edge to the end point. The last is empty
// when the range ends at a line start.
static void _EditTextSelectRgn(SEditText *inEditText, u32 inA, u32 inB, TRegion outRegion)
{
	URegion::SetEmpty(outRegion);
	if (inA == inB) return;
	if (inA > inB) std::swap(inA, inB);
	inB = std::min(inB, inEditText->textSize);
	const SRect &r = inEditText->textRect;
	s32 h = inEditText->lineHeight;
	SPoint p1 = _EditTextOffsetToPoint(inEditText, inA), p2 = _EditTextOffsetToPoint(inEditText, inB);
	if (p1.y == p2.y) {
		URegion::SetRect(outRegion, SRect(p1.x, p1.y, p2.x, p2.y + h));
		return;
	}
	URegion::SetRect(outRegion, SRect(p1.x, p1.y, r.right, p1.y + h));
	if (p1.y + h < p2.y) URegion::AddRect(outRegion, SRect(r.left, p1.y + h, r.right, p2.y));
	URegion::AddRect(outRegion, SRect(r.left, p2.y, p2.x, p2.y + h));
}

static void _EditTextCalcSelectRgn(SEditText *inEditText)
{
	if (inEditText->selectRgnValid) return;
	_EditTextSelectRgn(inEditText, inEditText->selStart, inEditText->selEnd, inEditText->selectRgn);
	inEditText->selectRgnValid = true;
}

// A caret is one pixel wide and a line tall; for a range the old rectangle is kept but marked
// valid.
static void _EditTextCalcCaretRect(SEditText *inEditText)
{
	if (inEditText->caretRectValid) return;
	if (IsCaret(inEditText)) {
		SPoint p = _EditTextOffsetToPoint(inEditText, inEditText->selStart);
		inEditText->caretRect = SRect(p.x, p.y, p.x + 1, p.y + inEditText->lineHeight);
	}
	inEditText->caretRectValid = true;
}

// Pulls both ends back inside a shortened text, invalidating only when something moved.
static void _EditTextClampSelect(SEditText *inEditText)
{
	if (inEditText->selStart <= inEditText->textSize && inEditText->selEnd <= inEditText->textSize) return;
	inEditText->selStart = std::min(inEditText->selStart, inEditText->textSize);
	inEditText->selEnd = std::min(inEditText->selEnd, inEditText->textSize);
	inEditText->selectRgnValid = false;
	inEditText->caretRectValid = false;
}

static void _EditTextShowCaret(SEditText *inEditText, bool inOn)
{
	if (inEditText->isCaretOn == inOn) return;
	// A caret turns on only in an editable editor or while the mouse is tracking, so a read-only
	// editor shows one only during a click.
	if (inOn && !inEditText->isEditable && !inEditText->isTracking) return;
	inEditText->isCaretOn = inOn;
	if (!inEditText->drawHandler) return;
	_EditTextCalcCaretRect(inEditText);
	_EditTextCalcSelectRgn(inEditText);
	_EditTextRedraw(inEditText, inEditText->caretRect);
}

// Sets the selection, cut to the text and ordered, and returns false when nothing changed. With
// outRedraw it also computes the area to repaint and turns the caret on for a new caret. An
// inactive editor repaints both ranges whole. The area is cut at the text rect's bottom.
static bool _EditTextSetSelect(SEditText *inEditText, u32 inA, u32 inB, SRect *outRedraw)
{
	_EditTextCalcLines(inEditText);
	if (inA > inB) std::swap(inA, inB);
	inA = std::min(inA, inEditText->textSize);
	inB = std::min(inB, inEditText->textSize);
	if (inA == inEditText->selStart && inB == inEditText->selEnd) {
		if (outRedraw) *outRedraw = SRect(0, 0, 0, 0);
		return false;
	}
	u32 s0 = inEditText->selStart, e0 = inEditText->selEnd;
	bool wasCaret = s0 == e0;
	if (wasCaret) _EditTextCalcCaretRect(inEditText);
	SRect oldCaret = inEditText->caretRect;
	inEditText->selStart = inA;
	inEditText->selEnd = inB;
	inEditText->selectRgnValid = false;
	if (inA == inB) inEditText->caretRectValid = false;
	if (!outRedraw) return true;
	SRect p(0, 0, 0, 0), q(0, 0, 0, 0);
	if (wasCaret || inA == inB) {
		if (!wasCaret) p = _EditTextSelectRect(inEditText, s0, e0);
		else if (inEditText->isCaretOn) p = oldCaret;
		if (inA != inB) q = _EditTextSelectRect(inEditText, inA, inB);
		else {
			_EditTextCalcCaretRect(inEditText);
			q = inEditText->caretRect;
			if (inEditText->isEditable || inEditText->isTracking) inEditText->isCaretOn = true;
		}
	} else if (inEditText->isActive) {
		// Between two ranges in an active editor only the changed ends are repainted. For old
		// 10–20 and new 10–25, m is 10 and n is 20, so the first part is empty and only 20–25 is
		// repainted.
		u32 m = std::min(std::max(s0, inA), std::min(e0, inB));
		u32 n = std::max(std::max(s0, inA), std::min(e0, inB));
		p = _EditTextSelectRect(inEditText, std::min(s0, inA), m);
		q = _EditTextSelectRect(inEditText, n, std::max(e0, inB));
	} else {
		p = _EditTextSelectRect(inEditText, s0, e0);
		q = _EditTextSelectRect(inEditText, inA, inB);
	}
	if (p.IsEmpty()) p = q;
	else if (!q.IsEmpty()) p |= q;
	p.bottom = std::min(p.bottom, inEditText->textRect.bottom);
	*outRedraw = p;
	return true;
}

static void _EditTextSelectAndRedraw(SEditText *inEditText, u32 inA, u32 inB)
{
	SRect r;
	if (_EditTextSetSelect(inEditText, inA, inB, &r)) _EditTextRedraw(inEditText, r);
}

static void _EditTextWordRange(SEditText *inEditText, u32 inOffset, u32 &outStart, u32 &outEnd)
{
	StHandleLocker lock(inEditText->text);
	u32 length;
	UText::FindWord(lock.Data(), inEditText->textSize, 0, inOffset, outStart, length);
	outEnd = outStart + length;
}

// The display line holding the offset, not the paragraph.
static void _EditTextLineRange(SEditText *inEditText, u32 inOffset, u32 &outStart, u32 &outEnd)
{
	u32 line = std::min(_EditTextOffsetToLine(inEditText, inOffset), inEditText->lineCount - 1);
	_EditTextLineBounds(inEditText, line, outStart, outEnd);
}

SEditText *UEditText::New(const SRect &inBounds, u16 inMargin)
{
	// Zero-filled first, so Dispose can undo a partly built editor when a later step throws.
	SEditText *e = (SEditText *)UMemory::NewClear(sizeof(SEditText));
	try {
		e->margin = inMargin;
		UEditText::SetBounds(e, inBounds);
		e->selectRgn = URegion::New();
		e->selectRgnValid = true;
		e->text = UMemory::NewHandle(0);
		e->lineStarts = UMemory::NewHandle(0);
		e->isActive = true;
		e->isEditable = true;
		_EditTextCalcLineHeight(e);
	} catch (...) {
		Dispose(e);
		throw;
	}
	return e;
}

void UEditText::Dispose(SEditText *inEditText)
{
	if (!inEditText) return;
	// A running drag of this editor is told the record is gone before it is freed, so it will not
	// touch it afterwards.
	if (inEditText->disposedDuringDrag) *inEditText->disposedDuringDrag = true;
	if (inEditText->font) UFontDesc::Dispose(inEditText->font);
	if (inEditText->selectRgn) URegion::Dispose(inEditText->selectRgn);
	if (inEditText->text) UMemory::Dispose(inEditText->text);
	if (inEditText->lineStarts) UMemory::Dispose(inEditText->lineStarts);
	UMemory::Dispose((TPtr)inEditText);
}

void UEditText::SetBounds(SEditText *inEditText, const SRect &inBounds)
{
	RequireRecord(inEditText);
	s32 m = inEditText->margin;
	// Inset by the margin on every side: margin 4 with bounds 0, 0, 100, 50 gives 4, 4, 96, 46.
	// Only a width change wraps again; a move just repositions selection and caret. Nothing is
	// repainted here.
	SRect r(inBounds.left + m, inBounds.top + m, inBounds.right - m, inBounds.bottom - m);
	const SRect &old = inEditText->textRect;
	if (r.GetWidth() != old.GetWidth()) InvalidateLayout(inEditText);
	else if (r.left != old.left || r.top != old.top) {
		inEditText->selectRgnValid = false;
		inEditText->caretRectValid = false;
	}
	inEditText->textRect = r;
}

void UEditText::SetOneLine(SEditText *inEditText, bool inOneLine)
{
	RequireRecord(inEditText);
	if ((bool)inEditText->isOneLine == inOneLine) return;
	inEditText->isOneLine = inOneLine;
	InvalidateLayout(inEditText);
	_EditTextRedrawAll(inEditText);
}

// A wrapping editor is as wide as its bounds; a one-line one as its widest line, with a column for the caret.
u32 UEditText::GetFullWidth(SEditText *inEditText)
{
	if (!inEditText) return 0;
	const SRect &r = inEditText->textRect;
	u32 margins = 2u * inEditText->margin;
	if (!inEditText->isOneLine) return margins + (u32)std::max(r.GetWidth(), 0);
	_EditTextCalcLines(inEditText);
	TImage image = MeasuringImage(inEditText);
	StHandleLocker lock(inEditText->text);
	const u8 *text = (const u8 *)lock.Data();
	StLineTable table(inEditText->lineStarts);
	u32 widest = 0;
	for (u32 i = 0; i < inEditText->lineCount; i++) {
		u32 start = table[i], length = table[i + 1] - start;
		// The carriage return that ends a line is not measured.
		if (length && text[start + length - 1] == kCR) length--;
		widest = std::max(widest, UGraphics::GetTextWidth(image, text + start, length));
	}
	return margins + widest + 1;
}

u32 UEditText::GetFullHeight(SEditText *inEditText)
{
	if (!inEditText) return 0;
	_EditTextCalcLines(inEditText);
	// At least one line high, plus the margin above and below.
	return 2u * inEditText->margin + std::max<u32>(inEditText->lineCount, 1) * inEditText->lineHeight;
}

void UEditText::SetFont(SEditText *inEditText, TFontDesc inFont)
{
	RequireRecord(inEditText);
	// The editor takes ownership of inFont and frees the old one unless the same font is set
	// again.
	if (inEditText->font && inEditText->font != inFont) UFontDesc::Dispose(inEditText->font);
	inEditText->font = inFont;
	InvalidateLayout(inEditText);
	_EditTextCalcLineHeight(inEditText);
	_EditTextRedrawAll(inEditText);
}

void UEditText::SetFont(SEditText *inEditText, const void *inFace, u32 inStyle, u32 inSize, u32 inEffect)
{
	RequireRecord(inEditText);
	SetFont(inEditText, UFontDesc::New(inFace, inStyle, inSize, inEffect));
}

TFontDesc UEditText::GetFont(SEditText *inEditText)
{
	RequireRecord(inEditText);
	return inEditText->font;
}

void UEditText::SetFontSize(SEditText *inEditText, u32 inSize)
{
	RequireRecord(inEditText);
	if (!inEditText->font) inEditText->font = UFontDesc::New(FontID(fontID_Default), 0, inSize, 0);
	else if (!UFontDesc::SetFontSize(inEditText->font, inSize)) return;
	InvalidateLayout(inEditText);
	_EditTextCalcLineHeight(inEditText);
	_EditTextRedrawAll(inEditText);
}

void UEditText::SetColor(SEditText *inEditText, const SColor &inColor)
{
	RequireRecord(inEditText);
	if (!inEditText->font) inEditText->font = UFontDesc::New(FontID(fontID_Default), 0, 0, 0);
	// Colour leaves widths alone, so only a repaint is needed.
	UFontDesc::SetColor(inEditText->font, inColor);
	_EditTextRedrawAll(inEditText);
}

void UEditText::SetSelect(SEditText *inEditText, u32 inStart, u32 inEnd)
{
	RequireRecord(inEditText);
	_EditTextSelectAndRedraw(inEditText, inStart, inEnd);
}

void UEditText::GetSelect(SEditText *inEditText, u32 &outStart, u32 &outEnd)
{
	RequireRecord(inEditText);
	outStart = inEditText->selStart;
	outEnd = inEditText->selEnd;
}

bool UEditText::SetActive(SEditText *inEditText, bool inActive)
{
	RequireRecord(inEditText);
	if ((bool)inEditText->isActive == inActive) return false;
	// Caches are brought up to date before the flag flips, so the repaint covers what was on
	// screen. A caret shows only in an active editable editor; a range is repainted because Draw
	// paints it differently when inactive.
	_EditTextCalcCaretRect(inEditText);
	_EditTextCalcSelectRgn(inEditText);
	inEditText->isActive = inActive;
	if (IsCaret(inEditText)) _EditTextShowCaret(inEditText, inActive && inEditText->isEditable);
	else {
		SRect r;
		URegion::GetBounds(inEditText->selectRgn, r);
		_EditTextRedraw(inEditText, r);
	}
	return true;
}

void UEditText::SetEditable(SEditText *inEditText, bool inEditable)
{
	RequireRecord(inEditText);
	inEditText->isEditable = inEditable;
	// Turning editing off also hides the caret; turning it on does not show it by itself.
	if (!inEditable) _EditTextShowCaret(inEditText, false);
}

bool UEditText::IsEditable(SEditText *inEditText)
{
	RequireRecord(inEditText);
	return inEditText->isEditable;
}

void UEditText::SetMaxSize(SEditText *inEditText, u32 inMaxSize)
{
	RequireRecord(inEditText);
	inEditText->maxSize = inMaxSize;
}

// How many of inSize new bytes fit in place of the selection.
static u32 _EditTextRoomFor(SEditText *inEditText, u32 inReplaced, u32 inSize)
{
	// 0 means no limit. Otherwise the bytes kept are the text less the replaced selection: with a
	// limit of 10, 8 bytes and 3 selected, 6 new bytes are cut to 5.
	if (!inEditText->maxSize) return inSize;
	u32 kept = inEditText->textSize - inReplaced;
	u32 room = kept < inEditText->maxSize ? inEditText->maxSize - kept : 0;
	return std::min(inSize, room);
}

void UEditText::SetRef(SEditText *inEditText, void *inRef)
{
	RequireRecord(inEditText);
	inEditText->ref = inRef;
}

void *UEditText::GetRef(SEditText *inEditText)
{
	RequireRecord(inEditText);
	return inEditText->ref;
}

void UEditText::SetDrawHandler(SEditText *inEditText, TEditTextDrawProc inProc)
{
	RequireRecord(inEditText);
	inEditText->drawHandler = inProc;
}

void UEditText::SetScreenDeltaHandler(SEditText *inEditText, TEditTextScreenDeltaProc inProc)
{
	RequireRecord(inEditText);
	inEditText->screenDeltaHandler = inProc;
}

void UEditText::SetText(SEditText *inEditText, const void *inData, u32 inSize)
{
	RequireRecord(inEditText);
	// Non-empty data replaces the text and keeps the selection, clamped to the new size. Null or
	// empty data empties the text and puts the caret at 0, doing nothing if it was already empty.
	if (inData && inSize) {
		if (inEditText->text) UMemory::Set(inEditText->text, inData, inSize);
		else inEditText->text = UMemory::NewHandle(inData, inSize);
		inEditText->textSize = inSize;
		InvalidateLayout(inEditText);
		_EditTextClampSelect(inEditText);
	} else {
		if (!inEditText->text || !UMemory::GetSize(inEditText->text)) return;
		UMemory::SetSize(inEditText->text, 0);
		inEditText->textSize = 0;
		InvalidateLayout(inEditText);
		inEditText->selStart = inEditText->selEnd = 0;
	}
	_EditTextRedrawAll(inEditText);
}

u32 UEditText::GetText(SEditText *inEditText, void *outData, u32 inMaxSize)
{
	if (!inEditText || !inEditText->text) return 0;
	return UMemory::Read(inEditText->text, 0, outData, std::min(inMaxSize, UMemory::GetSize(inEditText->text)));
}

u32 UEditText::GetText(SEditText *inEditText, u32 inOffset, u32 inSize, void *outData, u32 inMaxSize)
{
	if (!inEditText || !inEditText->text) return 0;
	u32 size = UMemory::GetSize(inEditText->text);
	if (!size) return 0;
	// Empty text gives 0, but an offset past the end of non-empty text fails.
	if (inOffset >= size) __Fail(errorType_General, 2);
	return UMemory::Read(inEditText->text, inOffset, outData, std::min({inSize, size - inOffset, inMaxSize}));
}

void UEditText::SetTextHandle(SEditText *inEditText, THdl inHdl)
{
	RequireRecord(inEditText);
	Require(inHdl);
	// The editor takes ownership of inHdl and frees the previous handle unless it is the same one.
	if (inHdl != inEditText->text) {
		if (inEditText->text) UMemory::Dispose(inEditText->text);
		inEditText->text = inHdl;
	}
	inEditText->textSize = UMemory::GetSize(inHdl);
	InvalidateLayout(inEditText);
	_EditTextClampSelect(inEditText);
	_EditTextRedrawAll(inEditText);
}

THdl UEditText::GetTextHandle(SEditText *inEditText)
{
	RequireRecord(inEditText);
	return inEditText->text;
}

THdl UEditText::DetachTextHandle(SEditText *inEditText)
{
	RequireRecord(inEditText);
	// The caller owns the returned handle; the editor continues with a new empty one and the caret
	// at 0.
	THdl old = inEditText->text;
	if (!old) return nullptr;
	inEditText->text = UMemory::NewHandle(0);
	inEditText->textSize = 0;
	inEditText->selStart = inEditText->selEnd = 0;
	inEditText->linesValid = false;
	inEditText->caretRectValid = false;
	inEditText->selectRgnValid = false;
	_EditTextRedrawAll(inEditText);
	return old;
}

namespace {

enum EEdit { edit_Insert, edit_Replace, edit_Delete };

// The frame shared by the three edits: the low operation, the changed lines' redraw and the selection.
void EditFrame(SEditText *inEditText, EEdit inKind, u32 inOffset, u32 inSize, const void *inData, u32 inNewSize,
	bool inSelectAfter)
{
	_EditTextCalcLines(inEditText);
	TImage image = MeasuringImage(inEditText);
	u32 oldCount = inEditText->lineCount, first = 0, last = 0;
	u32 width = WrapWidth(inEditText);
	u32 size = UMemory::GetSize(inEditText->text);
	// Insert and replace clamp the offset here; delete passes it on because LowDelete refuses an
	// offset past the end.
	u32 at = std::min(inOffset, size);
	bool done;
	try {
		if (inKind == edit_Insert)
			done = UEditText::LowInsert(image, inEditText->text, inEditText->lineStarts, width,
				inEditText->lineCount, at, inData, inSize, &first, &last);
		else if (inKind == edit_Replace)
			done = UEditText::LowReplace(image, inEditText->text, inEditText->lineStarts, width,
				inEditText->lineCount, at, inSize, inData, inNewSize, &first, &last);
		else
			done = UEditText::LowDelete(image, inEditText->text, inEditText->lineStarts, width,
				inEditText->lineCount, inOffset, inSize, &first, &last);
	} catch (...) {
		// After a failed edit the table can't be relied on. The line count is zeroed and the lines
		// marked stale so the next layout rebuilds them, and textSize is reread since the text may
		// have changed.
		inEditText->lineCount = 0;
		inEditText->linesValid = false;
		inEditText->textSize = UMemory::GetSize(inEditText->text);
		throw;
	}
	SRect redraw(0, 0, 0, 0);
	if (done) {
		if (inKind != edit_Insert && inEditText->lineCount < oldCount) last = std::max(last, oldCount - 1);
		const SRect &r = inEditText->textRect;
		s32 h = inEditText->lineHeight;
		redraw = SRect(r.left, r.top + (s32)first * h, r.right, r.top + (s32)(last + 1) * h);
		inEditText->selectRgnValid = false;
		inEditText->caretRectValid = false;
	}
	inEditText->textSize = UMemory::GetSize(inEditText->text);
	if (inSelectAfter) {
		// The caret goes after the new text, or to the delete point.
		u32 caret = inKind == edit_Insert ? at + inSize : inKind == edit_Replace ? at + inNewSize : at;
		SRect sel;
		_EditTextSetSelect(inEditText, caret, caret, &sel);
		if (redraw.IsEmpty()) redraw = sel;
		else if (!sel.IsEmpty()) redraw |= sel;
	} else if (inKind != edit_Insert) _EditTextClampSelect(inEditText);
	_EditTextRedraw(inEditText, redraw);
}

}

void UEditText::InsertText(SEditText *inEditText, u32 inOffset, const void *inData, u32 inSize, bool inSelectAfter)
{
	RequireRecord(inEditText);
	EditFrame(inEditText, edit_Insert, inOffset, inSize, inData, 0, inSelectAfter);
}

void UEditText::ReplaceTextA(SEditText *inEditText, u32 inOffset, u32 inSize, const void *inData, u32 inNewSize,
	bool inSelectAfter)
{
	RequireRecord(inEditText);
	EditFrame(inEditText, edit_Replace, inOffset, inSize, inData, inNewSize, inSelectAfter);
}

void UEditText::DeleteText(SEditText *inEditText, u32 inOffset, u32 inSize, bool inSelectAfter)
{
	RequireRecord(inEditText);
	EditFrame(inEditText, edit_Delete, inOffset, inSize, nullptr, 0, inSelectAfter);
}

// Moves text by deleting and reinserting it, returning where it now starts; a destination inside
// the moved range does nothing and returns inStart. With 20 bytes, moving 5 from 2 to 15 deletes
// them, shifts the destination to 10 and inserts there.
u32 UEditText::MoveText(SEditText *inEditText, u32 inStart, u32 inSize, u32 inDest, bool inSelectAfter)
{
	RequireRecord(inEditText);
	u32 size = UMemory::GetSize(inEditText->text);
	inStart = std::min(inStart, size);
	inDest = std::min(inDest, size);
	inSize = std::min(inSize, size - inStart);
	if (!inSize || inDest == inStart) return inDest;
	if (inDest > inStart && inDest < inStart + inSize) return inStart;
	StPtr copy(UMemory::New(inSize));
	UMemory::Read(inEditText->text, inStart, copy, inSize);
	DeleteText(inEditText, inStart, inSize, false);
	if (inDest > inStart) inDest -= inSize;
	InsertText(inEditText, inDest, copy, inSize, inSelectAfter);
	return inDest;
}

bool UEditText::IsEmpty(SEditText *inEditText)
{
	RequireRecord(inEditText);
	return !inEditText->text || !inEditText->textSize;
}

u32 UEditText::GetTextSize(SEditText *inEditText)
{
	RequireRecord(inEditText);
	return inEditText->textSize;
}

void UEditText::ClipCopy(SEditText *inEditText)
{
	RequireRecord(inEditText);
	if (IsCaret(inEditText) || !inEditText->text || !inEditText->textSize) return;
	if (inEditText->selStart >= inEditText->textSize) return;
	// The end is cut to the text's size before copying.
	u32 count = std::min(inEditText->selEnd, inEditText->textSize) - inEditText->selStart;
	StHandleLocker lock(inEditText->text);
	UClipboard::SetData(kTextType, (const u8 *)lock.Data() + inEditText->selStart, count);
}

namespace {

void DrawRun(TImage inImage, SEditText *inEditText, const u8 *inText, u32 inFrom, u32 inTo)
{
	// A trailing carriage return is not drawn.
	if (inTo > inFrom && inText[inTo - 1] == kCR) inTo--;
	if (inTo <= inFrom) return;
	SPoint p = _EditTextOffsetToPoint(inEditText, inFrom);
	const SRect &r = inEditText->textRect;
	UGraphics::DrawText(inImage, SRect(p.x, p.y, std::max(r.right, p.x) + 1000, p.y + inEditText->lineHeight),
		inText + inFrom, inTo - inFrom, 0, 1);
}

void DrawVerticalLine(TImage inImage, const SRect &inRect)
{
	static const SColor kBlackInk = {0, 0, 0};
	UGraphics::SetInkMode(inImage, 10);
	UGraphics::SetInkColor(inImage, kBlackInk);
	UGraphics::DrawLine(inImage, SLine{SPoint(inRect.left, inRect.top), SPoint(inRect.left, inRect.bottom)});
}

}

void UEditText::Draw(SEditText *inEditText, TImage inImage, const SRect &inUpdate, u16)
{
	if (!inEditText) return;
	_EditTextCalcLines(inEditText);
	_EditTextCalcSelectRgn(inEditText);
	_EditTextCalcCaretRect(inEditText);
	UGraphics::SetInkMode(inImage, inkMode_Copy);
	const SRect &r = inEditText->textRect;
	u32 h = std::max<u32>(inEditText->lineHeight, 1);
	u32 first = inUpdate.top > r.top ? (u32)(inUpdate.top - r.top) / h : 0;
	if (first < inEditText->lineCount) {
		s32 bottom = std::min(r.bottom, inUpdate.bottom);
		u32 end = bottom > r.top ? std::min<u32>((u32)(bottom - r.top) / h + 1, inEditText->lineCount) : 1;
		end = std::min(end, inEditText->lineCount);
		UGraphics::SetPenSize(inImage, 1);
		bool range = !IsCaret(inEditText);
		SRect box;
		URegion::GetBounds(inEditText->selectRgn, box);
		if (range && box.Intersects(inUpdate)) {
			SColor back, fore;
			UUserInterface::GetHighlightColor(&back, &fore);
			UGraphics::SetInkColor(inImage, back);
			UGraphics::DrawRegion(inImage, inEditText->selectRgn, inEditText->isActive ? 3 : 1);
		}
		UGraphics::SetFont(inImage, inEditText->font);
		u32 align = UFontDesc::GetAlign(inEditText->font);
		StHandleLocker textLock(inEditText->text);
		StLineTable table(inEditText->lineStarts);
		const u8 *text = (const u8 *)textLock.Data();
		const u32 *starts = &table[0];
		if (range && inEditText->isActive) {
			SColor back, fore, ink;
			UUserInterface::GetHighlightColor(&back, &fore);
			UGraphics::GetInkColor(inImage, ink);
			u32 a = inEditText->selStart, b = inEditText->selEnd;
			u32 la = std::min(LineOf(table, inEditText->lineCount, inEditText->textSize, a), inEditText->lineCount - 1);
			u32 lb = std::min(LineOf(table, inEditText->lineCount, inEditText->textSize, b), inEditText->lineCount - 1);
			UGraphics::DrawTextLines(inImage, r, text, inEditText->textSize, starts, first, std::min(la + 1, end),
				h, align);
			UGraphics::SetInkColor(inImage, fore);
			DrawRun(inImage, inEditText, text, a, la == lb ? b : starts[la + 1]);
			if (la < lb) {
				UGraphics::DrawTextLines(inImage, r, text, inEditText->textSize, starts, std::max(la + 1, first),
					std::min(lb, end), h, align);
				DrawRun(inImage, inEditText, text, starts[lb], b);
			}
			UGraphics::SetInkColor(inImage, ink);
			if (lb + 1 < end)
				UGraphics::DrawTextLines(inImage, r, text, inEditText->textSize, starts, std::max(lb + 1, first), end,
					h, align);
		} else {
			UGraphics::DrawTextLines(inImage, r, text, inEditText->textSize, starts, first, end, h, align);
			if (inEditText->isCaretOn && inEditText->isActive && !range) DrawVerticalLine(inImage, inEditText->caretRect);
		}
	}
	if (inEditText->isDropCaretOn) DrawVerticalLine(inImage, inEditText->dropCaretRect);
	UGraphics::SetInkMode(inImage, inkMode_Copy);
}

// Flips the caret for a caller's timer; only an active, editable caret blinks.
void UEditText::BlinkCaret(SEditText *inEditText)
{
	RequireRecord(inEditText);
	_EditTextCalcLines(inEditText);
	_EditTextCalcCaretRect(inEditText);
	if (!inEditText->isActive || !IsCaret(inEditText) || !inEditText->isEditable) return;
	inEditText->isCaretOn = !inEditText->isCaretOn;
	_EditTextRedraw(inEditText, inEditText->caretRect);
}

bool UEditText::GetCaretRect(SEditText *inEditText, SRect &outRect)
{
	RequireRecord(inEditText);
	if (!IsCaret(inEditText)) return false;
	_EditTextCalcCaretRect(inEditText);
	outRect = inEditText->caretRect;
	return true;
}

static void _EditTextDragSelection(SEditText *inEditText, SPoint inPoint);

// Clicks on empty text are ignored. Control-click opens the URL at the click or around the
// selection and selects what UTransport reports. A plain click inside the selection, with drag and
// drop available, only arms a drag; otherwise the selection is applied through MouseMove.
void UEditText::MouseDown(SEditText *inEditText, const SMouseMsgData &inMsg)
{
	RequireRecord(inEditText);
	if (!inEditText->text || !UMemory::GetSize(inEditText->text)) return;
	inEditText->isDragPending = false;
	u32 o = _EditTextPointToOffset(inEditText, inMsg.loc);
	bool inside = inEditText->selStart <= o && o < inEditText->selEnd;
	if (inMsg.mods & kMod_Control) {
		u32 s = inside ? inEditText->selStart : o, e = inside ? inEditText->selEnd : o;
		bool opened;
		{
			StHandleLocker lock(inEditText->text);
			opened = UTransport::LaunchURL(lock.Data(), inEditText->textSize, &s, &e);
		}
		if (opened) _EditTextSelectAndRedraw(inEditText, s, e);
		return;
	}
	u32 now = UDateTime::GetMilliseconds();
	// A click counts as repeated when it lands on the same offset within the double-click time;
	// the second click picks a word and later ones a line.
	bool repeated = now < inEditText->lastClickTime + UMouse::GetDoubleClickTime() && o == inEditText->lastClickOffset;
	inEditText->lastClickTime = now;
	inEditText->lastClickOffset = o;
	if (inMsg.mods & kMod_Shift) {
		// Shift anchors at the selection's end away from the click.
		inEditText->anchor = o > inEditText->selStart ? inEditText->selStart : inEditText->selEnd;
	} else if (repeated) {
		inEditText->clickCount++;
		if (inEditText->clickCount == 1)
			_EditTextWordRange(inEditText, o, inEditText->clickRangeStart, inEditText->clickRangeEnd);
		else _EditTextLineRange(inEditText, o, inEditText->clickRangeStart, inEditText->clickRangeEnd);
	} else if (inside && UDragAndDrop::IsAvailable()) {
		inEditText->dragStartPt = inMsg.loc;
		inEditText->isTracking = true;
		inEditText->isDragPending = true;
		return;
	} else {
		inEditText->clickCount = 0;
		inEditText->anchor = o;
	}
	inEditText->isTracking = true;
	MouseMove(inEditText, inMsg);
}

// Outside tracking, the cursor is an arrow over a selected range and a text cursor elsewhere. An
// armed drag starts on the first move, from where the button went down.
void UEditText::MouseMove(SEditText *inEditText, const SMouseMsgData &inMsg)
{
	RequireRecord(inEditText);
	_EditTextCalcSelectRgn(inEditText);
	if (inEditText->isMouseWithin) {
		bool overRange = !IsCaret(inEditText) && !inEditText->isTracking &&
			URegion::IsPointWithin(inEditText->selectRgn, inMsg.loc);
		UMouse::SetImage(overRange ? mouseImage_Arrow : mouseImage_Text);
	}
	if (!inEditText->isTracking) return;
	if (inEditText->isDragPending) {
		inEditText->isTracking = false;
		inEditText->isDragPending = false;
		// The drag loop runs other events, which may dispose this editor: nothing touches it afterwards.
		_EditTextDragSelection(inEditText, inEditText->dragStartPt);
		return;
	}
	u32 o = _EditTextPointToOffset(inEditText, inMsg.loc);
	if (inEditText->clickCount > 0) {
		u32 s, e;
		if (inEditText->clickCount == 1) _EditTextWordRange(inEditText, o, s, e);
		else _EditTextLineRange(inEditText, o, s, e);
		// After a word or line pick the selection grows by whole units from the far end of the
		// first pick. A double click on a word at 10–15 then a move to 30 anchors at 10 and ends
		// at the end of the word at 30.
		if (inEditText->clickRangeStart < o) {
			inEditText->anchor = inEditText->clickRangeStart;
			o = e;
		} else {
			o = s;
			inEditText->anchor = inEditText->clickRangeEnd;
		}
	}
	_EditTextSelectAndRedraw(inEditText, inEditText->anchor, o);
}

void UEditText::MouseUp(SEditText *inEditText, const SMouseMsgData &inMsg)
{
	RequireRecord(inEditText);
	inEditText->isTracking = false;
	if (!inEditText->isEditable) _EditTextShowCaret(inEditText, false);
	// An armed drag that never moved was a plain click in the selection, so the caret goes to the
	// release point.
	if (!inEditText->isDragPending) return;
	inEditText->isDragPending = false;
	u32 o = _EditTextPointToOffset(inEditText, inMsg.loc);
	_EditTextSelectAndRedraw(inEditText, o, o);
}

void UEditText::MouseEnter(SEditText *inEditText, const SMouseMsgData &inMsg)
{
	RequireRecord(inEditText);
	// Saved so MouseLeave can restore the cursor.
	inEditText->savedCursor = (s16)UMouse::GetImage();
	UMouse::SetImage(mouseImage_Text);
	inEditText->isMouseWithin = true;
	try {
		MouseMove(inEditText, inMsg);
	} catch (...) {
		// If MouseMove throws, the editor does not stay marked as under the mouse.
		inEditText->isMouseWithin = false;
		throw;
	}
}

void UEditText::MouseLeave(SEditText *inEditText, const SMouseMsgData &inMsg)
{
	RequireRecord(inEditText);
	inEditText->isMouseWithin = false;
	UMouse::SetImage((u32)inEditText->savedCursor);
	MouseMove(inEditText, inMsg);
}

namespace {

void Paste(SEditText *inEditText)
{
	THdl clip = UClipboard::GetData(kTextType);
	if (!clip) return;
	// The clipboard handle is owned here. Text beyond maxSize is cut with a beep, and nothing is
	// pasted when no byte fits.
	StHdl owned(clip);
	u32 replaced = inEditText->selEnd - inEditText->selStart, whole = UMemory::GetSize(clip);
	u32 size = _EditTextRoomFor(inEditText, replaced, whole);
	if (size < whole) {
		USound::Beep();
		if (!size) return;
	}
	StHandleLocker lock(clip);
	UEditText::ReplaceTextA(inEditText, inEditText->selStart, replaced, lock.Data(), size, true);
}

bool ControlKey(SEditText *inEditText, u8 inChar)
{
	// Setting bit 0x20 lowercases ASCII letters, so c and C match alike. Copy and select-all work
	// in any editor, cut and paste only in an editable one; false lets the caller handle other
	// keys.
	u8 c = (u8)(inChar | 0x20);
	bool editable = inEditText->isEditable;
	if (c == 'c') UEditText::ClipCopy(inEditText);
	else if (c == 'a') _EditTextSelectAndRedraw(inEditText, 0, kSelectAll);
	else if (c == 'x' && editable) {
		UEditText::ClipCopy(inEditText);
		if (!IsCaret(inEditText))
			UEditText::DeleteText(inEditText, inEditText->selStart, inEditText->selEnd - inEditText->selStart, true);
	} else if (c == 'v' && editable) Paste(inEditText);
	else return false;
	return true;
}

void DeleteSelection(SEditText *inEditText)
{
	UEditText::DeleteText(inEditText, inEditText->selStart, inEditText->selEnd - inEditText->selStart, true);
}

// The arrow keys: Shift moves one end and keeps the other, without Shift the selection collapses.
void ArrowKey(SEditText *inEditText, u8 inCode, u16 inMods)
{
	// With Shift, Left and Up move the start and Right and Down the end. Control with Left goes to
	// the display line's start, Right to its end, Up to the text's start and Down to its end. Up
	// and Down move through points one pixel above or one line below; landing on the same offset
	// goes to the start or end. A range without Shift collapses to its start or end.
	bool shift = inMods & kMod_Shift, control = inMods & (kMod_Control | kMod_Command);
	bool move = IsCaret(inEditText) || shift;
	u32 s = inEditText->selStart, e = inEditText->selEnd, size = inEditText->textSize;
	s32 h = inEditText->lineHeight;
	if (inCode == kKey_Left || inCode == kKey_Up) {
		if (control) {
			u32 lineEnd;
			if (inCode == kKey_Left) _EditTextLineRange(inEditText, s, s, lineEnd);
			else s = 0;
		} else if (move) {
			if (inCode == kKey_Left) s = s ? s - 1 : 0;
			else {
				SPoint p = _EditTextOffsetToPoint(inEditText, s);
				u32 o = _EditTextPointToOffset(inEditText, SPoint(p.x, p.y - 1));
				s = o == s ? 0 : o;
			}
		}
		if (!shift) e = s;
	} else {
		if (control) {
			if (inCode == kKey_Right) {
				SPoint p = _EditTextOffsetToPoint(inEditText, e);
				e = _EditTextPointToOffset(inEditText, SPoint(inEditText->textRect.right + 100, p.y));
			} else e = size;
		} else if (move) {
			if (inCode == kKey_Right) e = std::min(e + 1, size);
			else {
				SPoint p = _EditTextOffsetToPoint(inEditText, e);
				u32 o = _EditTextPointToOffset(inEditText, SPoint(p.x, p.y + h));
				e = o == e ? size : o;
			}
		}
		if (!shift) s = e;
	}
	_EditTextSelectAndRedraw(inEditText, s, e);
}

}

bool UEditText::KeyChar(SEditText *inEditText, const SKeyMsgData &inMsg)
{
	RequireRecord(inEditText);
	_EditTextCalcLines(inEditText);
	bool editable = inEditText->isEditable;
	// Editing and arrow keys are handled first and count as used even in a read-only editor.
	u8 code = (u8)(inMsg.keyCode & 0xFF);
	switch (code) {
	case kKey_Backspace:
		if (!editable) return true;
		if (!IsCaret(inEditText)) DeleteSelection(inEditText);
		else if (inEditText->selStart > 0) DeleteText(inEditText, inEditText->selStart - 1, 1, true);
		return true;
	case kKey_Clear:
		if (editable && !IsCaret(inEditText)) DeleteSelection(inEditText);
		return true;
	case kKey_Delete:
		if (!editable) return true;
		if (!IsCaret(inEditText)) DeleteSelection(inEditText);
		else if (inEditText->selStart < inEditText->textSize) DeleteText(inEditText, inEditText->selStart, 1, true);
		return true;
	case kKey_Left:
	case kKey_Right:
	case kKey_Up:
	case kKey_Down:
		ArrowKey(inEditText, code, inMsg.mods);
		return true;
	case kKey_Home:
		_EditTextSelectAndRedraw(inEditText, 0, 0);
		return true;
	case kKey_End:
		_EditTextSelectAndRedraw(inEditText, inEditText->textSize, inEditText->textSize);
		return true;
	default:
		break;
	}
	u8 c = (u8)(inMsg.keyChar & 0xFF);
	if (inMsg.mods & (kMod_Control | kMod_Command)) return ControlKey(inEditText, c);
	// Only printable ASCII and carriage returns are typed, each replacing the selection; false
	// tells the caller the key was not used.
	if (!editable || !((c >= 32 && c <= 126) || c == kCR)) return false;
	// A full editor beeps and types nothing.
	if (!_EditTextRoomFor(inEditText, inEditText->selEnd - inEditText->selStart, 1)) {
		USound::Beep();
		return true;
	}
	ReplaceTextA(inEditText, inEditText->selStart, inEditText->selEnd - inEditText->selStart, &c, 1, true);
	return true;
}

static void _EditTextShowDropCaret(SEditText *inEditText, u32 inOffset)
{
	// A drop caret two pixels wide; the old one's area is repainted with the new, and nothing
	// happens when it is already at the offset.
	inOffset = std::min(inOffset, inEditText->textSize);
	if (inEditText->isDropCaretOn && inEditText->dropOffset == inOffset) return;
	SPoint p = _EditTextOffsetToPoint(inEditText, inOffset);
	SRect r(p.x, p.y, p.x + 2, p.y + inEditText->lineHeight);
	SRect redraw = r;
	if (inEditText->isDropCaretOn) redraw |= inEditText->dropCaretRect;
	inEditText->dropCaretRect = r;
	inEditText->dropOffset = inOffset;
	inEditText->isDropCaretOn = true;
	_EditTextRedraw(inEditText, redraw);
}

static void ForgetDrag(SEditText *inEditText)
{
	inEditText->curDrag = nullptr;
	inEditText->disposedDuringDrag = nullptr;
}

// Drags the selected text as a text flavour, moving the start point and selection outline by the
// screen offsets screenDeltaHandler reports; without that handler or a range nothing happens.
// disposed lives in this frame and Dispose sets it, so after Track the record is touched only if
// it still exists.
static void _EditTextDragSelection(SEditText *inEditText, SPoint inPoint)
{
	if (IsCaret(inEditText) || !inEditText->screenDeltaHandler) return;
	_EditTextCalcSelectRgn(inEditText);
	s32 dx = 0, dy = 0;
	inEditText->screenDeltaHandler(inEditText, dx, dy);
	SPoint start(inPoint.x + dx, inPoint.y + dy);
	StDrag drag;
	{
		StHandleLocker lock(inEditText->text);
		UDragAndDrop::AddTextFlavor(drag, 1, (const u8 *)lock.Data() + inEditText->selStart,
			inEditText->selEnd - inEditText->selStart);
	}
	UMouse::SetImage(mouseImage_Arrow);
	StRegion outline(URegion::New(inEditText->selectRgn));
	URegion::Move(outline, dx, dy);
	URegion::SetOutline(outline, 2, 2);
	// The drag loop delivers other events, which may dispose the editor: afterwards only a live one is touched.
	bool disposed = false;
	// Lets IsSelfDrag recognise this drag when it comes back over the editor.
	inEditText->curDrag = drag;
	inEditText->disposedDuringDrag = &disposed;
	try {
		UDragAndDrop::Track(drag, start, outline);
	} catch (...) {
		if (!disposed) ForgetDrag(inEditText);
		throw;
	}
	if (!disposed) ForgetDrag(inEditText);
}

void UEditText::DragEnter(SEditText *inEditText, const SDragMsgData &inMsg)
{
	RequireRecord(inEditText);
	inEditText->isDragWithin = true;
	// The caret is hidden while the drop caret is shown.
	_EditTextShowCaret(inEditText, false);
	DragMove(inEditText, inMsg);
}

void UEditText::DragMove(SEditText *inEditText, const SDragMsgData &inMsg)
{
	RequireRecord(inEditText);
	// A read-only editor, or a drag without text, refuses with action 0.
	if (!inEditText->isEditable || !UDragAndDrop::HasFlavor(inMsg.drag, kDragFlavor_Text)) {
		UDragAndDrop::SetDragAction(inMsg.drag, 0);
		return;
	}
	u32 o = _EditTextPointToOffset(inEditText, inMsg.loc);
	bool own = IsSelfDrag(inEditText, inMsg.drag);
	// This editor's own drag without Alt gets action 2, which Drop carries out as a move; any
	// other drag gets 1 and is inserted as a copy.
	UDragAndDrop::SetDragAction(inMsg.drag, own && !(inMsg.mods & kMod_Alt) ? 2 : 1);
	_EditTextShowDropCaret(inEditText, o);
}

void UEditText::DragLeave(SEditText *inEditText, const SDragMsgData &)
{
	RequireRecord(inEditText);
	inEditText->isDragWithin = false;
	if (!inEditText->isDropCaretOn) return;
	inEditText->isDropCaretOn = false;
	_EditTextRedraw(inEditText, inEditText->dropCaretRect);
}

bool UEditText::Drop(SEditText *inEditText, const SDragMsgData &inMsg)
{
	RequireRecord(inEditText);
	// Only a drop over a shown drop caret is taken.
	if (!inEditText->isDropCaretOn) return false;
	u32 dest = std::min(inEditText->dropOffset, inEditText->textSize);
	// This editor's own drag without Alt moves the selection and selects it in its new place.
	if (IsSelfDrag(inEditText, inMsg.drag) && !(inMsg.mods & kMod_Alt)) {
		u32 size = inEditText->selEnd - inEditText->selStart;
		u32 at = MoveText(inEditText, inEditText->selStart, size, dest, false);
		_EditTextSelectAndRedraw(inEditText, at, at + size);
		return true;
	}
	StHdl dropped(UMemory::NewHandle(0));
	u32 count = UDragAndDrop::GetItemCount(inMsg.drag);
	// Otherwise the text of every item is gathered, cut to maxSize with a beep, inserted at the
	// drop point and selected.
	for (u32 k = 1; k <= count; k++) {
		u32 item = UDragAndDrop::GetItem(inMsg.drag, k);
		u32 size = UDragAndDrop::GetFlavorDataSize(inMsg.drag, item, kDragFlavor_Text);
		if (!size) continue;
		StPtr part(UMemory::New(size));
		u32 got = UDragAndDrop::GetFlavorData(inMsg.drag, item, kDragFlavor_Text, part, size, 0);
		// Only the bytes actually read are added, at most the size reported.
		UMemory::Append(dropped, part, std::min(got, size));
	}
	u32 size = _EditTextRoomFor(inEditText, 0, UMemory::GetSize(dropped));
	if (size < UMemory::GetSize(dropped)) USound::Beep();
	if (!size) return false;
	{
		StHandleLocker lock(dropped);
		InsertText(inEditText, dest, lock.Data(), size, false);
	}
	_EditTextSelectAndRedraw(inEditText, dest, dest + size);
	return true;
}

bool UEditText::IsSelfDrag(SEditText *inEditText, TDrag inDrag)
{
	// True only during this editor's own drag, for a drag that UDragAndDrop::Equals matches with
	// it.
	return inEditText && inEditText->curDrag && UDragAndDrop::Equals(inEditText->curDrag, inDrag);
}
