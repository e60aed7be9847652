/*
 * Checks the line tables that UEditText keeps, then the editor record built on them. Each table
 * holds one u32 start offset per line plus the text's end offset. SLowText builds a table with
 * LowCalcLines and applies LowInsert, LowDelete or LowReplace to it. ExpectMatchesFullBuild then
 * compares the patched table with a fresh full build of the same text. SEditor wraps an editor
 * record and collects every rectangle its draw handler is asked to redraw, so tests can see both
 * the text and the redraws. All measuring goes through one dummy image with the default font, so
 * test widths match the widths the line builder sees.
 */
#include "ViewTest.h"
#include "UClipboard.h"
#include "UEditText.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include <random>
#include <string>
#include <vector>

namespace {

// Makes sure the test app exists, then resets the dummy image to the default font (a null font
// description). Widths taken here and line breaks built from this image therefore use the same
// metrics.
TImage Measuring()
{
	TestApp();
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, (TFontDesc) nullptr);
	return image;
}

u32 Width(const std::string &inText)
{
	return UGraphics::GetTextWidth(Measuring(), inText.data(), (u32)inText.size());
}

// Copies inLineCount + 1 entries: one start offset per line plus the final end offset. For
// example, "ab\r" has two lines and gives 0 3 3. The handle stays locked by the locker while it is
// read, and it must hold at least that many entries.
std::vector<u32> Entries(THdl inTable, u32 inLineCount)
{
	StHandleLocker lock(inTable);
	const u32 *e = (const u32 *)lock.Data();
	return std::vector<u32>(e, e + inLineCount + 1);
}

// A text with its table, edited through the low operations and checked against a full build.
struct SLowText {
	// The full build here sets count, the number of lines that every later edit call receives by
	// reference.
	SLowText(const std::string &inText, u32 inWidth)
		: text(UMemory::NewHandle(inText.data(), (u32)inText.size())), table(UMemory::NewHandle(0)), width(inWidth)
	{
		UEditText::LowCalcLines(Measuring(), text, table, width, count);
	}
	~SLowText()
	{
		UMemory::Dispose(text);
		UMemory::Dispose(table);
	}
	std::string Text() const
	{
		std::string s(UMemory::GetSize(text), '\0');
		UMemory::Read(text, 0, &s[0], (u32)s.size());
		return s;
	}
	// Rebuilds a table for the current text into a scratch handle. This is the reference each
	// patched table must equal after an edit.
	std::vector<u32> Fresh() const
	{
		THdl t = UMemory::NewHandle(0);
		u32 n = 0;
		UEditText::LowCalcLines(Measuring(), text, t, width, n);
		std::vector<u32> e = Entries(t, n);
		UMemory::Dispose(t);
		return e;
	}
	THdl text, table;
	u32 width;
	u32 count = 0;
	// These receive the first and last changed line that the edit calls report. They stay 0 until
	// an edit call is given their addresses.
	u32 first = 0, last = 0;
};

// Turns a table into one string, so a failed comparison prints every entry at once.
std::string Describe(const std::vector<u32> &inEntries)
{
	std::string s;
	for (u32 e : inEntries) s += std::to_string(e) + " ";
	return s;
}

// Besides the entries, checks that the reported changed lines are in order and lie within the
// table. max(count, 1) still lets last be 0 when count is 0.
void ExpectMatchesFullBuild(const SLowText &inText, const std::string &inWhat)
{
	std::vector<u32> fresh = inText.Fresh();
	EXPECT_EQ(Describe(Entries(inText.table, inText.count)), Describe(fresh)) << inWhat << " on \"" << inText.Text()
		<< "\"";
	EXPECT_LE(inText.first, inText.last) << inWhat;
	EXPECT_LT(inText.last, std::max<u32>(inText.count, 1)) << inWhat;
}

}

// Each expected list is the line starts plus the end offset. A carriage return ends its line, and
// a trailing one opens an empty line: "a\r\rb" gives 0 2 3 4, which is the lines "a\r", "\r" and
// "b".
TEST(EditTextLines, FullBuildFollowsTheBreakRule)
{
	u32 w = Width("aaa bbb ");
	struct {
		std::string text;
		u32 width;
		std::vector<u32> entries;
	} cases[] = {
		{"", w, {0, 0}},
		{"ab\r", w, {0, 3, 3}},
		{"aaa bbb ccc", w, {0, 8, 11}},
		{"aaa   bbb", Width("aaa   "), {0, 6, 9}},	// spaces at a break stay on the upper line
		{"a\r\rb", w, {0, 2, 3, 4}},
		{"WWWWWWWWWW", Width("WWWW"), {0, 4, 8, 10}},	// a word wider than the width is cut
		{"WW", 1, {0, 1, 2}},	// a character wider than the width still makes a line
	};
	for (const auto &c : cases) {
		SLowText t(c.text, c.width);
		EXPECT_EQ(Describe(Entries(t.table, t.count)), Describe(c.entries)) << "\"" << c.text << "\"";
	}
	SLowText empty("", w);
	// The empty text has one line (entries 0 0), yet its table handle is 16 bytes, which is room
	// for four u32 entries.
	EXPECT_EQ(UMemory::GetSize(empty.table), 16u) << "an empty text has the four-entry table";
}

// Each bad input must throw: a zero width, a null text, a null table, a count of zero for a built
// table, and a count whose count + 1 entries would run past the table's size.
TEST(EditTextLines, NullHandlesOrZeroWidthRaise)
{
	THdl text = UMemory::NewHandle("ab", 2), table = UMemory::NewHandle(0);
	u32 n = 0;
	EXPECT_ANY_THROW(UEditText::LowCalcLines(Measuring(), text, table, 0, n));
	EXPECT_ANY_THROW(UEditText::LowCalcLines(Measuring(), nullptr, table, 100, n));
	EXPECT_ANY_THROW(UEditText::LowInsert(Measuring(), text, nullptr, 100, n, 0, "x", 1));
	UEditText::LowCalcLines(Measuring(), text, table, 100, n);
	u32 zero = 0;
	EXPECT_ANY_THROW(UEditText::LowInsert(Measuring(), text, table, 100, zero, 0, "x", 1));
	u32 tooMany = UMemory::GetSize(table) / 4;
	EXPECT_ANY_THROW(UEditText::LowDelete(Measuring(), text, table, 100, tooMany, 0, 1));
	UMemory::Dispose(text);
	UMemory::Dispose(table);
}

// Every case applies one edit to a freshly built table and must return true and leave exactly the
// table a full build gives.
TEST(EditTextLines, EachEditLeavesTheTableOfAFullBuild)
{
	u32 w = Width("aaa bbb ");
	enum { ins, del, rep };
	struct {
		std::string text;
		int op;
		u32 offset, size;
		std::string data;
	} cases[] = {
		{"aaa bbb ccc", ins, 11, 0, "d"},
		{"aaa bbb ccc", ins, 0, 0, "xx "},
		{"aaa bbb ccc ddd", del, 4, 8, ""},	// two whole lines go
		{"aaa bbb ccc ddd eee", del, 3, 9, ""},	// from inside one line into another
		{"aaa bbb ccc ddd eee", del, 8, 4, ""},
		{"ab\r", del, 2, 1, ""},	// the final carriage return: one line "ab" is left
		{"a\rb\rc\rd", del, 1, 4, ""},
		{"a\rb\rc\rd", del, 0, 99, ""},	// past the end: everything
		{"aaa bbb ccc ddd eee", rep, 4, 8, "b"},	// a shrinking replace over lines
		{"aaa bbb ccc ddd eee", rep, 4, 1, "zzzzzzzzzzzz "},
		{"aaa bbb ccc ddd", rep, 4, 4, "yyy "},
		{"aaa bbb\rccc ddd", rep, 7, 1, " "},
		{"aaa bbbb cc dddd", rep, 3, 10, "\r"},
		{"aaa bbb", rep, 7, 0, "\r"},	// a replace of nothing inserts
		{"aaa bbb", rep, 2, 3, ""},	// a replace by nothing deletes
	};
	for (const auto &c : cases) {
		SLowText t(c.text, w);
		bool done;
		if (c.op == ins)
			done = UEditText::LowInsert(Measuring(), t.text, t.table, w, t.count, c.offset, c.data.data(),
				(u32)c.data.size(), &t.first, &t.last);
		else if (c.op == del)
			done = UEditText::LowDelete(Measuring(), t.text, t.table, w, t.count, c.offset, c.size, &t.first, &t.last);
		else
			done = UEditText::LowReplace(Measuring(), t.text, t.table, w, t.count, c.offset, c.size, c.data.data(),
				(u32)c.data.size(), &t.first, &t.last);
		EXPECT_TRUE(done) << c.text;
		ExpectMatchesFullBuild(t, "edit of \"" + c.text + "\"");
	}
	// Deleting the last carriage return also drops the empty line after it, so count falls from 2
	// to 1.
	SLowText ab("ab\r", w);
	UEditText::LowDelete(Measuring(), ab.text, ab.table, w, ab.count, 2, 1);
	EXPECT_EQ(ab.count, 1u);
}

TEST(EditTextLines, TypingReportsOnlyTheChangedLines)
{
	u32 w = Width("aaa bbb xx");
	SLowText t("aaa bbb ccc ddd", w);	// lines: "aaa bbb ", "ccc ddd"
	ASSERT_EQ(Describe(Entries(t.table, t.count)), "0 8 15 ");
	ASSERT_TRUE(UEditText::LowInsert(Measuring(), t.text, t.table, w, t.count, 15, "x", 1, &t.first, &t.last));
	EXPECT_EQ(t.first, 1u);
	EXPECT_EQ(t.last, 1u);
	ASSERT_TRUE(UEditText::LowInsert(Measuring(), t.text, t.table, w, t.count, 9, "y", 1, &t.first, &t.last));
	EXPECT_EQ(t.first, 1u) << "a letter inside a line that still fits changes that line";
	EXPECT_EQ(t.last, 1u);
	ExpectMatchesFullBuild(t, "typing");
}

// Inserting zero bytes, deleting zero bytes, deleting from the end offset (3 of "abc") or from
// past it all return false. The text and the table must both be left as they were.
TEST(EditTextLines, NothingToDoReturnsFalse)
{
	SLowText t("abc", 200);
	std::vector<u32> before = Entries(t.table, t.count);
	EXPECT_FALSE(UEditText::LowInsert(Measuring(), t.text, t.table, 200, t.count, 1, "x", 0));
	EXPECT_FALSE(UEditText::LowDelete(Measuring(), t.text, t.table, 200, t.count, 1, 0));
	EXPECT_FALSE(UEditText::LowDelete(Measuring(), t.text, t.table, 200, t.count, 3, 5));
	EXPECT_FALSE(UEditText::LowDelete(Measuring(), t.text, t.table, 200, t.count, 9, 1));
	EXPECT_EQ(t.Text(), "abc");
	EXPECT_EQ(Describe(Entries(t.table, t.count)), Describe(before));
}

// The fixed seed makes every run replay the same 600 edits, so a failing step can be reproduced by
// its number.
TEST(EditTextLines, SeededRandomEditsKeepTheTableOfAFullBuild)
{
	std::mt19937 rng(20261215);
	// A bound of 0 gives 0 instead of taking a remainder by zero, which happens for n when the
	// offset is at the end.
	auto pick = [&rng](u32 inBelow) { return inBelow ? (u32)(rng() % inBelow) : 0u; };
	auto word = [&]() {
		// A word is 1 to 9 copies of one lowercase letter, followed by a space 7 times in 10, a
		// carriage return 2 times in 10, or nothing.
		std::string s(1 + pick(9), 'a' + (char)pick(26));
		u32 r = pick(10);
		s += r < 7 ? " " : r < 9 ? "\r" : "";
		return s;
	};
	std::string start;
	for (int i = 0; i < 60; i++) start += word();
	u32 w = Width("abcdefgh abcdefgh ");
	SLowText t(start, w);
	for (int step = 0; step < 600; step++) {
		u32 size = UMemory::GetSize(t.text);
		// The offset may equal the size, so edits at the very end are covered. n never reaches
		// past the end and is at most 40.
		u32 offset = pick(size + 1);
		// Three times in four the data is a word; otherwise it is a single carriage return, space
		// or "x".
		std::string data = pick(4) ? word() : std::string(1, "\r x"[pick(3)]);
		u32 n = pick(std::min<u32>(size - offset, 40) + 1);
		switch (pick(3)) {
		case 0:
			UEditText::LowInsert(Measuring(), t.text, t.table, w, t.count, offset, data.data(), (u32)data.size(),
				&t.first, &t.last);
			break;
		case 1:
			// A false return means nothing changed, so the check is skipped, and so is the refill
			// below.
			if (!UEditText::LowDelete(Measuring(), t.text, t.table, w, t.count, offset, n, &t.first, &t.last))
				continue;
			break;
		default:
			// Only a prefix of the data is used, from 0 bytes up to all of it, so replaces that
			// only delete are also drawn.
			UEditText::LowReplace(Measuring(), t.text, t.table, w, t.count, offset, n, data.data(),
				(u32)pick((u32)data.size() + 1), &t.first, &t.last);
			break;
		}
		ExpectMatchesFullBuild(t, "step " + std::to_string(step));
		// Stops at the first mismatch so one bad step does not repeat its failure 600 times.
		if (::testing::Test::HasFailure()) break;
		// Keeps the text from shrinking away by putting bytes from the starting text back at
		// offset 0.
		if (UMemory::GetSize(t.text) < 50) UEditText::LowInsert(Measuring(), t.text, t.table, w, t.count, 0,
			start.data(), 200, &t.first, &t.last);
	}
}

namespace {

// An editor with recorded redraws.
struct SEditor {
	// The comma expression runs TestApp before UEditText::New inside the member initializer. The
	// ref and the handler are set before SetText, so Record can already find this editor. The
	// redraws SetText caused are then dropped, leaving each test only its own.
	explicit SEditor(const std::string &inText, const SRect &inBounds = SRect(0, 0, 200, 100), u16 inMargin = 0)
		: e((TestApp(), UEditText::New(inBounds, inMargin)))
	{
		UEditText::SetRef(e, this);
		UEditText::SetDrawHandler(e, Record);
		UEditText::SetText(e, inText.data(), (u32)inText.size());
		redraws.clear();
	}
	~SEditor() { UEditText::Dispose(e); }
	// A static draw handler: it gets back to its SEditor through the ref stored on the editor
	// record.
	static void Record(SEditText *inEditText, const SRect &inRect)
	{
		((SEditor *)UEditText::GetRef(inEditText))->redraws.push_back(inRect);
	}
	std::string Text()
	{
		std::string s(UEditText::GetTextSize(e), '\0');
		UEditText::GetText(e, &s[0], (u32)s.size());
		return s;
	}
	std::pair<u32, u32> Sel()
	{
		u32 s, t;
		UEditText::GetSelect(e, s, t);
		return {s, t};
	}
	SEditText *e;
	std::vector<SRect> redraws;
};

typedef std::pair<u32, u32> Range;

}

// An end past the text clamps to its size (11 here). Setting the selection it already has records
// no redraw.
TEST(EditTextOperations, SelectionIsClampedAndUnchangedSelectionsRedrawNothing)
{
	SEditor ed("hello world");
	UEditText::SetSelect(ed.e, 0, 0xFFFFFFFF);
	EXPECT_EQ(ed.Sel(), Range(0, 11));
	ed.redraws.clear();
	UEditText::SetSelect(ed.e, 0, 11);
	EXPECT_TRUE(ed.redraws.empty());
	UEditText::SetSelect(ed.e, 7, 3);
	EXPECT_EQ(ed.Sel(), Range(3, 7)) << "the ends are put in order";
}

// Tracing "abcdef" with the caret at 4: inserting "XY" at 1 without selectAfter leaves the caret
// at 4. Inserting "12" at 0 with selectAfter puts the caret at 2, just after the inserted text. In
// "12aXYbcdef", deleting from 6 cuts to "12aXYb" and clamps 9..10 to 6. MoveText returns the moved
// text's new start: 1 when the target is inside or just after the range, and 4 when "12" goes to
// offset 6.
TEST(EditTextOperations, InsertDeleteAndMoveKeepTheSelectionRules)
{
	SEditor ed("abcdef");
	UEditText::SetSelect(ed.e, 4, 4);
	UEditText::InsertText(ed.e, 1, "XY", 2, false);
	EXPECT_EQ(ed.Text(), "aXYbcdef");
	EXPECT_EQ(ed.Sel(), Range(4, 4)) << "without selectAfter the offsets stay";
	UEditText::InsertText(ed.e, 0, "12", 2, true);
	EXPECT_EQ(ed.Sel(), Range(2, 2));
	UEditText::SetSelect(ed.e, 9, 10);
	UEditText::DeleteText(ed.e, 6, 100, false);
	EXPECT_EQ(ed.Text(), "12aXYb");
	EXPECT_EQ(ed.Sel(), Range(6, 6)) << "a selection past the new end is clamped";
	EXPECT_EQ(UEditText::MoveText(ed.e, 1, 3, 2, false), 1u) << "into the range itself";
	EXPECT_EQ(UEditText::MoveText(ed.e, 1, 3, 4, false), 1u) << "just after the range";
	EXPECT_EQ(ed.Text(), "12aXYb");
	EXPECT_EQ(UEditText::MoveText(ed.e, 0, 2, 6, true), 4u);
	EXPECT_EQ(ed.Text(), "aXYb12");
	EXPECT_EQ(ed.Sel(), Range(6, 6));
}

// With a margin of 3 the full height is 2 * 3 plus one line height per line. The empty text counts
// as one line, and "a\rb\r" counts three because the trailing carriage return adds an empty line.
TEST(EditTextOperations, EmptyingAndHeights)
{
	SEditor ed("", SRect(0, 0, 200, 100), 3);
	u32 line = UGraphics::GetFontLineHeight(Measuring());
	EXPECT_EQ(UEditText::GetFullHeight(ed.e), 6 + line);
	UEditText::SetText(ed.e, nullptr, 0);
	EXPECT_TRUE(ed.redraws.empty()) << "emptying an empty text redraws nothing";
	UEditText::SetText(ed.e, "a\rb\r", 4);
	EXPECT_EQ(UEditText::GetFullHeight(ed.e), 6 + 3 * line);
	UEditText::SetSelect(ed.e, 4, 4);
	UEditText::SetText(ed.e, nullptr, 0);
	EXPECT_EQ(ed.Sel(), Range(0, 0));
	EXPECT_TRUE(UEditText::IsEmpty(ed.e));
	EXPECT_EQ(UEditText::GetFullHeight(nullptr), 0u);
	EXPECT_EQ(UEditText::GetText(ed.e, 0, 1, nullptr, 0), 0u) << "an empty text gives nothing, not an error";
}

// Asking for 10 bytes from offset 1 of "abc" gives the 2 that exist, but starting at the end
// offset throws. On a null record, GetText returns 0, SetSelect and KeyChar throw, and Dispose and
// Draw return without throwing.
TEST(EditTextOperations, GetTextBoundsAndNullRecords)
{
	SEditor ed("abc");
	char buf[8] = {};
	EXPECT_EQ(UEditText::GetText(ed.e, 1, 10, buf, 8), 2u);
	EXPECT_EQ(std::string(buf, 2), "bc");
	EXPECT_ANY_THROW(UEditText::GetText(ed.e, 3, 1, buf, 8));
	EXPECT_EQ(UEditText::GetText(nullptr, buf, 8), 0u);
	EXPECT_ANY_THROW(UEditText::SetSelect(nullptr, 0, 0));
	EXPECT_ANY_THROW(UEditText::KeyChar(nullptr, Key(kKey_Left)));
	UEditText::Dispose(nullptr);
	UEditText::Draw(nullptr, nullptr, SRect(0, 0, 1, 1), 0);
}

TEST(EditTextOperations, ClipCopyTakesTheSelectionOnly)
{
	SEditor ed("copy this");
	UClipboard::SetData("text/plain", "before", 6);
	UEditText::SetSelect(ed.e, 2, 2);
	UEditText::ClipCopy(ed.e);
	THdl h = UClipboard::GetData("text/plain");
	ASSERT_TRUE(h);
	EXPECT_EQ(UMemory::GetSize(h), 6u) << "a caret leaves the clipboard alone";
	UMemory::Dispose(h);
	UEditText::SetSelect(ed.e, 5, 9);
	UEditText::ClipCopy(ed.e);
	h = UClipboard::GetData("text/plain");
	ASSERT_TRUE(h);
	std::string got(UMemory::GetSize(h), '\0');
	UMemory::Read(h, 0, &got[0], (u32)got.size());
	EXPECT_EQ(got, "this");
	UMemory::Dispose(h);
}

// Only the height changes, so the lines and the caret rectangle stay the same. Moving the bounds
// by 10 and 20 moves the caret by the same amounts.
TEST(EditTextOperations, HeightOnlyBoundsChangeKeepsLinesAndCaret)
{
	SEditor ed("one two three four five six seven");
	UEditText::SetSelect(ed.e, 10, 10);
	SRect before, after;
	ASSERT_TRUE(UEditText::GetCaretRect(ed.e, before));
	UEditText::SetBounds(ed.e, SRect(0, 0, 200, 400));
	ASSERT_TRUE(UEditText::GetCaretRect(ed.e, after));
	EXPECT_EQ(before, after);
	UEditText::SetBounds(ed.e, SRect(10, 20, 210, 400));
	ASSERT_TRUE(UEditText::GetCaretRect(ed.e, after));
	EXPECT_EQ(after.left, before.left + 10);
	EXPECT_EQ(after.top, before.top + 20);
}
