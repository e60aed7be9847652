// Line breaking and typing in 1 MB of text at a 400-pixel width in Tahoma 8: the edit-text engine against a
// multi-line word-wrapping EDIT control given the same text, width and font, and against DrawText's word
// breaking. Line counts are printed beside the times so the three can be compared.
#include "Win.h"
#include "CApplication.h"
#include "UEditText.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UGraphics_W.h"
#include "UError.h"
#include <chrono>
#include <functional>
#include <cstdio>
#include <random>
#include <string>

namespace {

const u32 kTextSize = 1024 * 1024;
const s32 kWidth = 400;
const u32 kInserts = 1000;
// The EDIT control takes a fifth of a second a key on 1 MB here: it gets fewer keys, compared per key.
const u32 kEditInserts = 50;
// The keys typed: words, as a user types them (one growing word would re-wrap its whole paragraph every key).
const char kTyped[] = "words ";
const u8 kTahoma[] = "\x06Tahoma";
const u32 kFontSize = 8;

// Times one call of the callback in milliseconds on the steady clock, which no change of the
// system time can skew; any repeating is left to the loop inside the callback.
double Millisecs(const std::function<void()> &inRun)
{
	auto t0 = std::chrono::steady_clock::now();
	inRun();
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Words of 1 to 12 letters, paragraphs of 20 to 200 words.
std::string MakeText()
{
	// A fixed seed gives the same megabyte on every run, so the times and line counts of separate
	// runs compare.
	std::mt19937 rng(8);
	std::string s;
	s.reserve(kTextSize + 16);
	// A paragraph's word count is 20 plus 0 to 180; when the counter reaches zero, a carriage
	// return replaces the space and a new count is drawn.
	u32 left = 20 + rng() % 181;
	while (s.size() < kTextSize) {
		// A word is one letter repeated 1 to 12 times, as in "ccccc", since rng() % 12 gives 0 to
		// 11.
		s.append(1 + rng() % 12, (char)('a' + rng() % 26));
		if (--left) s += ' ';
		else {
			s += '\r';
			left = 20 + rng() % 181;
		}
	}
	// The last word may run past the size, so the text is cut to exactly kTextSize bytes, possibly
	// in mid-word.
	s.resize(kTextSize);
	return s;
}

// The engine takes bare carriage returns, while the EDIT control and DrawText get each one
// followed by a line feed; the reserve assumes about 5% growth, and more only reallocates.
std::string WithLineFeeds(const std::string &inText)
{
	std::string s;
	s.reserve(inText.size() * 21 / 20);
	for (char c : inText) {
		s += c;
		if (c == '\r') s += '\n';
	}
	return s;
}

struct SEditControl {
	explicit SEditControl(HFONT inFont)
	{
		// The hidden popup parent holds the EDIT child, and destroying it in the destructor takes
		// the child with it.
		parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, kWidth + 100, 600, nullptr, nullptr, nullptr,
			nullptr);
		// Without ES_AUTOHSCROLL a multi-line EDIT wraps words at its width, here kWidth like the
		// engine's rectangle.
		edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE | ES_LEFT, 0, 0, kWidth, 600, parent,
			nullptr, nullptr, nullptr);
		::SendMessageA(edit, WM_SETFONT, (WPARAM)inFont, FALSE);
		::SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
		::SendMessageA(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
	}
	~SEditControl() { ::DestroyWindow(parent); }
	u32 Lines() { return (u32)::SendMessageA(edit, EM_GETLINECOUNT, 0, 0); }
	void Insert(u32 inOffset, const char *inText)
	{
		::SendMessageA(edit, EM_SETSEL, inOffset, inOffset);
		::SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)inText);
	}
	HWND parent, edit;
};

void Report(const char *inWhat, double inOurs, double inTheirs, const char *inTheirName)
{
	// The ratio is the engine's time over the other's, so below 1 the engine is faster; a zero
	// reference prints 0.
	std::printf("%-34s %10.1f ms  %s %10.1f ms  ratio %.2f\n", inWhat, inOurs, inTheirName, inTheirs,
		inTheirs > 0 ? inOurs / inTheirs : 0.0);
}

void Run()
{
	std::string text = MakeText(), crlf = WithLineFeeds(text);
	TFontDesc font = UFontDesc::New(kTahoma, 0, kFontSize, 0);
	HFONT hfont = ::CreateFontIndirectA(&font->font);
	SEditText *e = UEditText::New(SRect(0, 0, kWidth, 600), 0);
	UEditText::SetFont(e, font);
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, font);
	u32 lineHeight = UGraphics::GetFontLineHeight(image);
	u32 ourLines = 0, editLines = 0, drawLines = 0;

	double ours = Millisecs([&] {
		UEditText::SetText(e, text.data(), (u32)text.size());
		// The engine's line count is its full height divided by one line's height, dropping any
		// partial line.
		ourLines = UEditText::GetFullHeight(e) / lineHeight;
	});
	SEditControl edit(hfont);
	double theirs = Millisecs([&] {
		::SendMessageA(edit.edit, WM_SETTEXT, 0, (LPARAM)crlf.c_str());
		editLines = edit.Lines();
	});
	HDC dc = ::CreateCompatibleDC(nullptr);
	HGDIOBJ old = ::SelectObject(dc, hfont);
	double drawn = Millisecs([&] {
		// DT_CALCRECT makes DrawText only measure: r.bottom grows from 0 to the wrapped text's
		// height, and nothing is drawn.
		RECT r = {0, 0, kWidth, 0};
		::DrawTextA(dc, crlf.c_str(), (int)crlf.size(), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
		TEXTMETRICA tm;
		::GetTextMetricsA(dc, &tm);
		drawLines = (u32)(r.bottom / (tm.tmHeight + tm.tmExternalLeading));
	});
	::SelectObject(dc, old);
	::DeleteDC(dc);
	std::printf("lines: engine %u, EDIT %u, DrawText %u (line height %u)\n", (unsigned)ourLines, (unsigned)editLines,
		(unsigned)drawLines, (unsigned)lineHeight);
	Report("full line breaking", ours, theirs, "EDIT");
	Report("full line breaking", ours, drawn, "DrawText");

	for (int where = 0; where < 2; where++) {
		// The offsets are read again on each pass because the first pass's keys lengthened the
		// text.
		u32 size = UEditText::GetTextSize(e), mid = size / 2;
		u32 editMid = (u32)(crlf.size() / 2);
		ours = Millisecs([&] {
			for (u32 i = 0; i < kInserts; i++) {
				// Each key lands one byte after the last, as typing does.
				u32 at = where ? size + i : mid + i;
				UEditText::InsertText(e, at, kTyped + i % 6, 1, true);
			}
		});
		theirs = Millisecs([&] {
			for (u32 i = 0; i < kEditInserts; i++) {
				char typed[2] = {kTyped[i % 6], 0};
				edit.Insert(where ? (u32)crlf.size() + i : editMid + i, typed);
			}
		});
		// Both are per-key figures: the engine's total is divided by 1000 keys and the EDIT's by
		// 50.
		Report(where ? "one-byte insert at the end, a key" : "one-byte insert in the middle, a key", ours / kInserts,
			theirs / kEditInserts, "EDIT");
		std::printf("  engine %u keys %.1f ms; lines: engine %u, EDIT %u\n", (unsigned)kInserts, ours,
			(unsigned)(UEditText::GetFullHeight(e) / lineHeight), (unsigned)edit.Lines());
	}
	// Offset 100 splits the first paragraph; the engine gets a bare carriage return and the EDIT a
	// CR LF pair, so each should gain a line.
	ours = Millisecs([&] { UEditText::InsertText(e, 100, "\r", 1, true); });
	theirs = Millisecs([&] { edit.Insert(100, "\r\n"); });
	Report("one carriage return near the top", ours, theirs, "EDIT");
	std::printf("  lines: engine %u, EDIT %u\n", (unsigned)(UEditText::GetFullHeight(e) / lineHeight),
		(unsigned)edit.Lines());
	UEditText::Dispose(e);
	::DeleteObject(hfont);
}

}

int main()
{
	try {
		CApplication app;
		Run();
	} catch (const SError &err) {
		std::printf("error %d/%d\n", (int)err.type, (int)err.id);
		return 1;
	}
	return 0;
}
