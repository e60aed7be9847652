#pragma once
// The public chat window: the transcript over the entry, split by a movable gap; and what both chat windows do
// with their transcripts.
#include "CWindow.h"
#include "CMyChatText.h"
#include "CorvanePrefs.h"

class CPaneView;
class CScrollerView;
class CTextView;

// The views of a chat window's text.
struct SMyChatTextViews {
	CTextView *allText;	// the transcript, read-only
	CTextView *sendText;	// the entry
	CScrollerView *allScroll;
	CScrollerView *sendScroll;

	// Received text at the end of the transcript: with inLeadingCRRule a leading carriage return is dropped while
	// the transcript is empty; then scrolled to the bottom unless the transcript has the focus. False when nothing
	// was added.
	bool Append(const void *inText, u32 inSize, bool inLeadingCRRule);
	// A line the client writes (FormatChatLine), appended the same way; a date line with the current date.
	void AppendLine(EMyChatLine inKind, const u8 *inName, const u8 *inNewName, bool inLeadingCRRule);
	void AppendDateLine(EMyChatLine inKind, bool inLeadingCRRule);
	void SetTextColor(const SMyColorInfo &inColors);	// the size clamped to 4..50
	// Escape clears the entry; Control+S (exactly) saves the transcript. True when the key was taken.
	bool ChatKey(const SKeyMsgData &inMsg);
	// The read-only transcript (5, 5, 355, 140) over the entry (5, 145, 355, 188) in the splitter, both shown, the
	// entry with the focus and the id whose Return and Enter post hits; each pane at least inMinWidth wide.
	void Make(CPaneView *inPanes, u32 inEntryID, s32 inMinWidth);
};

class CMyOldChatWin : public CWindow {
public:
	CMyOldChatWin();	// hidden, titled "Chat"; the entry has the focus
	void KeyDown(const SKeyMsgData &inMsg) override;
	void ClearText();	// the transcript
	void SetTextColor(const SMyColorInfo &inColors);

	SMyChatTextViews mViews;
	CPaneView *mPanes;
};
