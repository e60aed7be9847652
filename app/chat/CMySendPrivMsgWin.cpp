/*
 * Lays out the frame the message dialogs share, and the private message dialog built on it.
 * BuildMessageFrame fills an SMyMessageFrame with the views it makes. CMySendPrivMsgWin copies the
 * views it needs and adds a hidden quote box over the top of the message box; SetQuotHandle
 * reveals that box after growing the window and pushing the message box down. CopyMessageText
 * hands out the typed text.
 */
#include "CMySendPrivMsgWin.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UFontDesc.h"
#include "UEditText.h"
#include "UMemory.h"
#include "UWindow.h"
#include <cstring>

namespace {

enum : s32 { kWidth = 340, kHeight = 264, kQuoteRoom = 70, kAutoCentred = 2, kAutoReference = 4 };

}	// namespace

void BuildMessageFrame(CWindow *inWindow, const char *inPrompt, SMyMessageFrame &outFrame)
{
	CContainerView *c = outFrame.root = new CContainerView(inWindow, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CIconView *icon = new CIconView(c, SRect(10, 10, 42, 42));
	icon->SetIconID(1001);
	icon->SetVisible(true);
	CLabelView *prompt = new CLabelView(c, SRect(50, 10, 321, 44));
	prompt->SetText(inPrompt, (u32)std::strlen(inPrompt));
	prompt->SetVisible(true);
	outFrame.toText = new CLabelView(c, SRect(50, 47, 320, 63));
	outFrame.toText->SetVisible(true);
	outFrame.msgScroll = CTextView::MakeTextBoxView(c, SRect(10, 70, 330, 220),
		scrollerOpt_VertBar | scrollerOpt_StandardBox, &outFrame.msgText);
	outFrame.msgScroll->mSizing = sizing_RightSticky | sizing_BottomSticky;
	outFrame.msgText->SetFont(FontID(fontID_Courier), 0, 12, 0);
	outFrame.msgScroll->SetVisible(true);
	// Send becomes the default and Cancel the cancel view; their ids are the hit ids that Run
	// passes to the caller.
	SButtons pair[2] = {{kMessageHit_Send, (const u8 *)"\x04" "Send", buttonOpt_Default, nullptr},
		{kMessageHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel, nullptr}};
	CButtonView::BuildButtons(c, SRect(150, 230, 330, 256), pair);
	// The two buttons are found among the container's views, counted from 1, and given top and
	// bottom sizing.
	for (u32 i = 1; i <= c->mViewList.GetItemCount(); i++)
		if (CButtonView *b = dynamic_cast<CButtonView *>(c->mViewList.GetItem(i)))
			b->mSizing = sizing_TopSticky | sizing_BottomSticky;
	c->SetFocusView(outFrame.msgScroll);
}

THdl CopyMessageText(CTextView *inView)
{
	THdl text = UEditText::GetTextHandle(inView->mText);
	// An empty or missing text gives null instead of an empty handle; any other text is cloned, so
	// the caller owns a separate copy.
	return text && UMemory::GetSize(text) ? UMemory::Clone(text) : nullptr;
}

CMySendPrivMsgWin::CMySendPrivMsgWin(const u8 *inName) : CMyDialogWin(SRect(0, 0, kWidth, kHeight)), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0C" "Send Message");
	SMyMessageFrame frame;
	BuildMessageFrame(this, "Type a message and click the 'Send' button to send it privately to:", frame);
	mViews.msgScroll = frame.msgScroll;
	mViews.msgText = frame.msgText;
	mViews.toText = frame.toText;
	if (inName) mViews.toText->SetText(inName + 1, inName[0]);
	// The quote box covers the top part of the message box's area and is not made visible here.
	mViews.quotScroll = CTextView::MakeTextBoxView(frame.root, SRect(10, 70, 330, 133),
		scrollerOpt_VertBar | scrollerOpt_StandardBox, &mViews.quotText);
	mViews.quotScroll->mSizing = sizing_RightSticky;
	mViews.quotText->SetFont(FontID(fontID_Courier), 0, 12, 0);
	UEditText::SetColor(mViews.quotText->mText, color_Gray);
	UEditText::SetEditable(mViews.quotText->mText, false);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

void CMySendPrivMsgWin::SetQuotHandle(THdl inQuote)
{
	mViews.quotText->SetTextHandle(inQuote);
	SRect b;
	UWindow::GetBounds(mWindow, b);
	// The window grows 70 and the message box's bottom follows it. Raising the box's top by 70
	// keeps its height at 150 (70..220 becomes 140..290) and clears room for the quote box at
	// 70..133.
	SetBounds(SRect(b.left, b.top, b.right, b.bottom + kQuoteRoom));
	SRect m = mViews.msgScroll->mBounds;	// its bottom followed the window's
	mViews.msgScroll->SetBounds(SRect(m.left, m.top + kQuoteRoom, m.right, m.bottom));
	mViews.quotScroll->SetVisible(true);
	SetAutoBounds(kAutoCentred, kAutoReference);
}
