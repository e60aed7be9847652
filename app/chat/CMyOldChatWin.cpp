/*
 * Holds the transcript-and-entry handling that both chat windows share, and the public chat window
 * itself. SMyChatTextViews builds the two text boxes in a splitter, appends received text and
 * client-written lines to the read-only transcript, recolours both boxes and takes Escape and
 * Control+S. CMyOldChatWin builds one in its pane view and routes keys through it before the
 * window's default handling.
 */
#include "CMyOldChatWin.h"
#include "CMyChatText.h"
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "CContainerView.h"
#include "CPaneView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UDateTime.h"
#include "UFontDesc.h"
#include "UEditText.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 360, kHeight = 193, kMaxLimit = 0x7FFF };
enum : u32 { kDateTextMax = 63, kDateTextOptions = 33 };

}	// namespace

bool SMyChatTextViews::Append(const void *inText, u32 inSize, bool inLeadingCRRule)
{
	u32 offset = 0, size = inSize;
	u32 end = UEditText::GetTextSize(allText->mText);
	// GetChatInsertRange narrows offset and size to the part to insert, told whether the
	// transcript is still empty; a false answer adds nothing.
	if (inLeadingCRRule && !GetChatInsertRange((const u8 *)inText, inSize, end == 0, offset, size)) return false;
	// Checked after the narrowing, so a range narrowed to nothing also adds nothing.
	if (!inText || !size) return false;
	allText->InsertText(end, (const u8 *)inText + offset, size, false);
	// A focused transcript keeps its scroll position; otherwise the new text is brought into view.
	if (allText->mState != viewState_Focused) allScroll->ScrollToBottom();
	return true;
}

void SMyChatTextViews::AppendLine(EMyChatLine inKind, const u8 *inName, const u8 *inNewName, bool inLeadingCRRule)
{
	// The line comes back length-prefixed; its length byte is passed as the size and not inserted.
	u8 line[kChatLineMax + 1];
	FormatChatLine(line, inKind, inName, inNewName);
	Append(line + 1, line[0], inLeadingCRRule);
}

void SMyChatTextViews::AppendDateLine(EMyChatLine inKind, bool inLeadingCRRule)
{
	u8 date[kDateTextMax + 1];
	// Prefixing the date with its length lets it go through AppendLine as the name.
	date[0] = (u8)UDateTime::DateToText(date + 1, kDateTextMax, kDateTextOptions);
	AppendLine(inKind, date, nullptr, inLeadingCRRule);
}

void SMyChatTextViews::SetTextColor(const SMyColorInfo &inColors)
{
	SMyColorInfo c = inColors;
	// The clamp works on a copy, leaving the caller's colours unchanged.
	CMyPrefs::ClampTextSize(c);
	for (CScrollerView *s : {allScroll, sendScroll}) s->SetContentColor(c.backColor);
	for (CTextView *t : {allText, sendText}) {
		UEditText::SetColor(t->mText, c.textColor);
		t->SetFontSize(c.textSize);
		t->Refresh();
	}
}

void SMyChatTextViews::Make(CPaneView *inPanes, u32 inEntryID, s32 inMinWidth)
{
	allScroll = CTextView::MakeTextBoxView(inPanes, SRect(5, 5, 355, 140), scrollerOpt_VertBar | scrollerOpt_StandardBox,
		&allText);
	allScroll->mSizing = sizing_RightSticky | sizing_BottomSticky;
	UEditText::SetEditable(allText->mText, false);
	sendScroll = CTextView::MakeTextBoxView(inPanes, SRect(5, 145, 355, 188), scrollerOpt_StandardBox, &sendText);
	sendScroll->mSizing = sizing_RightSticky | sizing_TopSticky | sizing_BottomSticky;
	sendText->mID = inEntryID;
	sendText->SetEnterKeyAction(2, 2);
	for (CTextView *t : {allText, sendText}) t->SetFont(FontID(fontID_Courier), 0, 12, 0);
	// The splitter keeps the transcript at least 70 high and the entry at least 30.
	inPanes->SetViewLimits(allScroll, inMinWidth, 70);
	inPanes->SetViewLimits(sendScroll, inMinWidth, 30);
	allScroll->SetVisible(true);
	sendScroll->SetVisible(true);
	inPanes->SetFocusView(sendScroll);
}

bool SMyChatTextViews::ChatKey(const SKeyMsgData &inMsg)
{
	if (inMsg.keyCode == kKey_Escape) {
		sendText->SetText(nullptr, 0);
		return true;
	}
	bool isS = inMsg.keyCode == 'S' || inMsg.keyChar == 's' || inMsg.keyChar == 'S' || inMsg.keyChar == 19;
	// mods must equal Control exactly; with Shift or Alt also held, the key falls through to the
	// window.
	if (isS && inMsg.mods == kMod_Control) {
		if (gApp) gApp->SaveTextAs(allText);
		return true;
	}
	return false;
}

CMyOldChatWin::CMyOldChatWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, windowOption_Resizable), mViews(), mPanes(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x04" "Chat");
	UWindow::SetLimits(mWindow, 300, 130, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 238);
	CPaneView *panes = mPanes = new CPaneView(this, SRect(0, 0, kWidth, kHeight));
	panes->mSizing = sizing_RightSticky | sizing_BottomSticky;
	// The entry's id becomes kCmd_ChatSend, and each pane is kept at least 250 wide.
	mViews.Make(panes, kCmd_ChatSend, 250);
	panes->SetVisible(true);
}

void CMyOldChatWin::KeyDown(const SKeyMsgData &inMsg)
{
	if (!mViews.ChatKey(inMsg)) CWindow::KeyDown(inMsg);
}

void CMyOldChatWin::ClearText()
{
	mViews.allText->SetText(nullptr, 0);
}

void CMyOldChatWin::SetTextColor(const SMyColorInfo &inColors)
{
	mViews.SetTextColor(inColors);
}
