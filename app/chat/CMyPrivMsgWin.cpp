/*
 * Shows one received private message in a resizable window. The constructor lays out a read-only
 * message box, a hidden quote box and labels, a "Received:" date, icon buttons for private chat
 * and client information, an optional Reply and a default Dismiss. SetTextHandle grows the window
 * for a long text, and SetQuotHandle moves the message down to make room for the quoted original.
 * Each window takes a serial from a counter of the run; FindBySerial uses it to tell a still-open
 * window from a new one at a reused address.
 */
#include "CMyPrivMsgWin.h"
#include "CMyDialogWin.h"
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "CWindowList.h"
#include "UFontDesc.h"
#include "UDateTime.h"
#include "UEditText.h"
#include "UText.h"
#include "UWindow.h"

u32 CMyPrivMsgWin::sReturnGuard = 500;

namespace {

enum : s32 { kWidth = 320, kHeight = 160, kMaxLimit = 0x7FFF, kAutoCentred = 2, kAutoReference = 4 };
enum : s32 { kMaxTextHeight = 250, kTextExtra = 74, kQuoteRoom = 100 };
enum : u32 { kDateTextMax = 63, kDateTextOptions = 33 };

// Incremented before use in the constructor, so the first window gets serial 1.
u32 gLastSerial = 0;

CLabelView *MakeLabel(CContainerView *inRoot, const SRect &inBounds, const u8 *inText, u8 inSizing)
{
	CLabelView *l = new CLabelView(inRoot, inBounds, inText, nullptr);
	l->mSizing = inSizing;
	return l;
}

}	// namespace

CMyPrivMsgWin::CMyPrivMsgWin(bool inCanReply)
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, windowOption_Resizable), mViews(), mUserID(0),
	  nStartTime(UDateTime::GetMilliseconds()), mSerial(++gLastSerial)
{
	mUserName[0] = 0;
	UWindow::SetLimits(mWindow, 250, 120, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 206);
	CContainerView *root = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	root->SetVisible(true);
	mViews.msgScroll = CTextView::MakeTextBoxView(root, SRect(10, 10, 310, 100),
		scrollerOpt_VertBar | scrollerOpt_StandardBox, &mViews.msgText);
	mViews.msgScroll->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mViews.msgText->SetFont(FontID(fontID_Courier), 0, 12, 0);
	mViews.msgText->SetEnterKeyAction(0, 0);
	UEditText::SetEditable(mViews.msgText->mText, false);
	mViews.msgScroll->SetVisible(true);
	// The quote box overlaps the top of the message box's area and stays hidden until
	// SetQuotHandle pushes the message box down.
	mViews.quotScroll = CTextView::MakeTextBoxView(root, SRect(10, 25, 310, 88),
		scrollerOpt_VertBar | scrollerOpt_StandardBox, &mViews.quotText);
	mViews.quotScroll->mSizing = sizing_RightSticky;
	mViews.quotText->SetFont(FontID(fontID_Courier), 0, 12, 0);
	UEditText::SetColor(mViews.quotText->mText, color_Gray);
	UEditText::SetEditable(mViews.quotText->mText, false);
	mViews.quotLabel = MakeLabel(root, SRect(10, 6, 310, 22), nullptr, sizing_RightSticky);
	mViews.msgLabel = MakeLabel(root, SRect(10, 90, 310, 106), nullptr, sizing_RightSticky);
	u8 received[kDateTextMax + 1];
	// Built in two steps: "Received: " first, then the date written after it into the room left of
	// 63 bytes, with the length byte summing both parts.
	received[0] = (u8)UText::Format(received + 1, kDateTextMax, "Received: ");
	received[0] = (u8)(received[0] + UDateTime::DateToText(received + 1 + received[0], kDateTextMax - received[0],
		kDateTextOptions));
	MakeLabel(root, SRect(10, 106, 310, 122), received, sizing_TopSticky | sizing_RightSticky | sizing_BottomSticky)
		->SetVisible(true);
	mViews.chatBtn = _MakeShellIconButton(root, SRect(10, 128, 34, 152), 415, kCmd_PrivateChat, "\x0C" "Private Chat",
		"\x07" "Ctrl-F4");
	mViews.infoBtn = _MakeShellIconButton(root, SRect(37, 128, 61, 152), 215, kCmd_GetClientInfo,
		"\x0F" "Get Client Info", "\x06" "Ctrl-I");
	for (CView *b : {(CView *)mViews.chatBtn, (CView *)mViews.infoBtn}) b->mSizing = sizing_TopSticky | sizing_BottomSticky;
	const u8 kCorner = sizing_LeftSticky | sizing_TopSticky | sizing_RightSticky | sizing_BottomSticky;
	if (inCanReply) {
		mViews.replyBtn = MakePlacedButton(root, SRect(130, 128, 200, 154), kCmd_ReplyMsg, (const u8 *)"\x08" "Reply...", 0);
		mViews.replyBtn->mSizing = kCorner;
	}
	MakePlacedButton(root, SRect(224, 128, 310, 154), kCloseWindowViewID, (const u8 *)"\x07" "Dismiss", buttonOpt_Default)
		->mSizing = kCorner;
	root->SetFocusView(mViews.msgScroll);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

CMyPrivMsgWin::~CMyPrivMsgWin() {}

void CMyPrivMsgWin::SetTextHandle(THdl inText)
{
	mViews.msgText->SetTextHandle(inText);
	s32 full = (s32)mViews.msgText->GetFullHeight();
	// A text that already fits leaves the window's size as it is.
	if (full <= (s32)mViews.msgScroll->GetVisibleContentHeight()) return;
	// Otherwise the window becomes the text height plus 74, with the height capped at 250. For
	// example, a text 180 high makes the window 254 tall from its top, and one 400 high makes it
	// 324.
	if (full > kMaxTextHeight) full = kMaxTextHeight;
	SRect b;
	UWindow::GetBounds(mWindow, b);
	SetBounds(SRect(b.left, b.top, b.right, b.top + full + kTextExtra));
	// The window is centred again after its size changes.
	SetAutoBounds(kAutoCentred, kAutoReference);
}

void CMyPrivMsgWin::SetQuotHandle(THdl inQuote)
{
	mViews.quotText->SetTextHandle(inQuote);
	mViews.quotLabel->SetText("Your original message:", 22);
	u8 label[kUserNameMax + 16];
	// %#s formats the length-prefixed mUserName, so the name must be set before this call.
	u32 n = UText::Format(label, sizeof(label), "<%#s> reply:", mUserName);
	mViews.msgLabel->SetText(label, n);
	SRect b;
	UWindow::GetBounds(mWindow, b);
	// The window grows 100 at the bottom, and the message box's bottom follows it. Pushing the
	// box's top down 100 then keeps its height (10..100 becomes 110..200), and the quote box at
	// 25..88 takes the space freed above.
	SetBounds(SRect(b.left, b.top, b.right, b.bottom + kQuoteRoom));
	SRect m = mViews.msgScroll->mBounds;	// its bottom followed the window's
	mViews.msgScroll->SetBounds(SRect(m.left, m.top + kQuoteRoom, m.right, m.bottom));
	for (CView *v : {(CView *)mViews.quotLabel, (CView *)mViews.msgLabel, (CView *)mViews.quotScroll}) v->SetVisible(true);
	// The minimum height rises from 120 to 230 once the quote is shown.
	UWindow::SetLimits(mWindow, 250, 230, kMaxLimit, kMaxLimit);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

void CMyPrivMsgWin::SetAccess(const SMyUserAccess &inAccess)
{
	// Private chat is enabled by either chat privilege, reading or sending.
	mViews.chatBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_ReadChat) ||
		CMyAccess::HasAccess(inAccess, kPriv_SendChat));
	mViews.infoBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_GetUserInfo));
}

void CMyPrivMsgWin::KeyDown(const SKeyMsgData &inMsg)
{
	bool isReturn = inMsg.keyCode == kKey_Return || inMsg.keyCode == kKey_Enter;
	// Return and Enter are dropped until sReturnGuard milliseconds after the constructor set
	// nStartTime. With 500, a Return 300 ms after arrival does nothing, while one at 600 ms goes
	// on to the checks below.
	if (isReturn && UDateTime::GetMilliseconds() - nStartTime < sReturnGuard) return;
	// R without Control or Alt flashes Reply and is taken here; Shift is allowed. Windows without
	// Reply let R fall through.
	if (mViews.replyBtn && (inMsg.keyCode == 'R' || inMsg.keyChar == 'r' || inMsg.keyChar == 'R') &&
		!(inMsg.mods & (kMod_Control | kMod_Alt))) {
		mViews.replyBtn->Flash();
		return;
	}
	if (inMsg.keyCode == kKey_Escape) {
		if (gApp) gApp->DoCloseWindow(this);
		return;
	}
	CWindow::KeyDown(inMsg);
}

CMyPrivMsgWin *CMyPrivMsgWin::GetFirst()
{
	// The framework's list counts from 1; the first window of this class in its order is answered.
	for (u32 i = 1; i <= gWindowList.GetCount(); i++)
		if (CMyPrivMsgWin *w = dynamic_cast<CMyPrivMsgWin *>(gWindowList.GetWindow(i))) return w;
	return nullptr;
}

CMyPrivMsgWin *CMyPrivMsgWin::FindBySerial(u32 inSerial)
{
	// A serial is compared rather than an address, since a freed window's address can belong to a
	// newer one.
	for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
		CMyPrivMsgWin *w = dynamic_cast<CMyPrivMsgWin *>(gWindowList.GetWindow(i));
		if (w && w->mSerial == inSerial) return w;
	}
	return nullptr;
}
