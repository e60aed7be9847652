/*
 * Builds the main toolbar window: a left and a right row of icon buttons, a banner image area, and
 * a status line along the bottom. The status line view keeps two texts in handles, the normal one
 * and an alternate one, and shows the alternate text only while its timer runs. Setting or
 * clearing the banner image recomputes the window's height and then calls SetViewsPosition, which
 * places both button rows and the status line. SetAccess and UpdateInfoBar turn privileges and the
 * connection and task counts into button states and status text.
 */
#include "CorvaneToolbarWin.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CScrollerView.h"
#include "CorvaneWindows.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UText.h"
#include "UTimer.h"
#include "UUserInterface.h"
#include <algorithm>
#include <cstdarg>
#include <initializer_list>

namespace {

// The alternate text is shown for 2000 ms after ShowAltText.
enum { kAltTextMillisecs = 2000, kAutoKeepOnScreen = 1, kAutoReference = 4 };
const s32 kMinWidth = 400;


bool HoldsText(THdl inHdl, const void *inText, u32 inSize)
{
	// A null handle and a null or empty text both count as empty. Two empties match; one empty and
	// one not do not.
	if (!inHdl || !inText || !inSize) return !inHdl && (!inText || !inSize);
	if (UMemory::GetSize(inHdl) != inSize) return false;
	StHandleLocker lock(inHdl);
	return UMemory::Equal(lock.Data(), inText, inSize);
}

// False when the text was there already: nothing changed that needs drawing.
bool SetHandleText(THdl &ioHdl, u32 &outSize, const void *inText, u32 inSize)
{
	if (HoldsText(ioHdl, inText, inSize)) return false;
	// An empty text disposes the handle and leaves it null, as HoldsText expects for an empty
	// text.
	if (!inText || !inSize) {
		UMemory::Dispose(ioHdl);
		ioHdl = nullptr;
		outSize = 0;
		return true;
	}
	if (!ioHdl) ioHdl = UMemory::NewHandle(inText, inSize);
	else UMemory::Set(ioHdl, inText, inSize);
	outSize = inSize;
	return true;
}

// Appends a formatted piece to a length-prefixed text of at most 255 bytes.
void AppendFormat(u8 *ioText, const char *inFormat, ...)
{
	va_list args;
	va_start(args, inFormat);
	// Writes after the current text into what remains of 255 bytes. A text of 20 leaves 235, and
	// the length byte grows by the count FormatArg answers.
	ioText[0] = (u8)(ioText[0] + UText::FormatArg(ioText + 1 + ioText[0], 255u - ioText[0], inFormat, args));
	va_end(args);
}

}

// ---- Status line ----

CMyConnectedInfoView::CMyConnectedInfoView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mAltText(nullptr), mAltTextSize(0), mText(nullptr), mTextSize(0),
	  mFont(nullptr), mTimer(nullptr)
{
	mFont = UFontDesc::New(FontID(fontID_System), 0, 9, 0);
}

CMyConnectedInfoView::~CMyConnectedInfoView()
{
	UTimer::Dispose(mTimer);
	UMemory::Dispose(mAltText);
	UMemory::Dispose(mText);
	UFontDesc::Dispose(mFont);
}

void CMyConnectedInfoView::Draw(TImage inImage, const SRect &inUpdate, u32)
{
	UUserInterface::DrawSunkenBox(inImage, mBounds, nullptr);
	// While the timer runs, the alternate text is drawn in place of the normal one.
	THdl text = mTimer ? mAltText : mText;
	if (!text) return;
	UGraphics::SetFont(inImage, mFont);
	SRect box(mBounds.left + 3, mBounds.top + 1, mBounds.right - 3, mBounds.bottom - 1);
	StHandleLocker lock(text);
	UGraphics::DrawTextBox(inImage, box, inUpdate, lock.Data(), UMemory::GetSize(text), 0,
		UFontDesc::GetAlign(mFont));
}

void CMyConnectedInfoView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	// After the base handling, a click reports hit 1 to the view's handler.
	Hit(1);
}

void CMyConnectedInfoView::Timer(TTimer inTimer)
{
	// Only this view's own timer ends the alternate display.
	if (inTimer != mTimer) return;
	UTimer::Dispose(mTimer);
	// With the timer null, the view is back to the normal text, which the refresh draws.
	mTimer = nullptr;
	Refresh();
}

// A change to the normal text is redrawn only while it is the text being shown.
void CMyConnectedInfoView::SetText(const void *inText, u32 inSize)
{
	// Every task pass sets the status text; the same text again is not drawn again.
	if (SetHandleText(mText, mTextSize, inText, inSize) && !mTimer) Refresh();
}

void CMyConnectedInfoView::SetAltText(const void *inText, u32 inSize)
{
	// A change to the alternate text is redrawn only while it is the text being shown.
	if (SetHandleText(mAltText, mAltTextSize, inText, inSize) && mTimer) Refresh();
}

void CMyConnectedInfoView::ShowAltText()
{
	// A second call while the alternate text is shown ends it at once.
	if (mTimer) {
		Timer(mTimer);
		return;
	}
	if (!mAltText) return;
	// Starts a 2000 ms timer, whose expiry is routed to Timer.
	mTimer = UTimer::StartNew(CView::TimerHandler, this, kAltTextMillisecs, 0);
	Refresh();
}

// ---- Main window ----

CMyNewToolbarWin::CMyNewToolbarWin()
	: CMyBannerWin(SRect(0, 0, kMinWidth, 46), windowLayer_Float), mButtonHeight(24), mButtonWidth(24),
	  mButtonSpace(4), mButtonDepl(5), mButtonsTop(false), mImageHeight(0), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0F" "Corvane Connect");
	struct SButton {
		CIconButtonView **btn;
		s32 icon;
		u32 id;
		const char *tip;
	};
	const SButton left[] = {{&mViews.optionsBtn, 419, kCmd_Options, "\x07" "Options"},
		{&mViews.serversBtn, 233, kCmd_Servers, "\x07" "Servers"}, {&mViews.usersBtn, 237, kCmd_Users, "\x05" "Users"},
		{&mViews.chatBtn, 238, kCmd_Chat, "\x04" "Chat"}, {&mViews.newsBtn, 236, kCmd_News, "\x04" "News"},
		{&mViews.filesBtn, 235, kCmd_Files, "\x05" "Files"}, {&mViews.tasksBtn, 416, kCmd_Tasks, "\x05" "Tasks"},
		{&mViews.broadcastBtn, 239, kCmd_Broadcast, "\x09" "Broadcast"},
		{&mViews.newUserBtn, 234, kCmd_NewUser, "\x08" "New User"},
		{&mViews.openUserBtn, 418, kCmd_OpenUser, "\x09" "Open User"}};
	const SButton right[] = {{&mViews.quitBtn, 213, kCmd_Quit, "\x04" "Quit"},
		{&mViews.aboutBtn, 215, kCmd_About, "\x05" "About"},
		{&mViews.bannerNextBtn, 219, kCmd_NextBanner, "\x07" "Next Ad"},
		{&mViews.disconnectBtn, 412, kCmd_Disconnect, "\x0A" "Disconnect"}};
	// The left row starts at x 6, and each button sits 28 further right. Ten buttons end at 6 + 10
	// × 28 − 4 = 282.
	s32 x = 6;
	for (const SButton &b : left) {
		*b.btn = _MakeShellIconButton(mContainerView, SRect(x, 4, x + mButtonWidth, 4 + mButtonHeight), b.icon, b.id, b.tip);
		x += mButtonWidth + mButtonSpace;
	}
	// The right row runs leftwards from 395. Quit takes 371..395, then About 343..367, and so on.
	x = kMinWidth - mButtonDepl;
	for (const SButton &b : right) {
		// Only the next-banner button is given a second tip.
		const char *second = b.btn == &mViews.bannerNextBtn ? "\x0A" "Cha-Ching!" : nullptr;
		*b.btn = _MakeShellIconButton(mContainerView, SRect(x - mButtonWidth, 4, x, 4 + mButtonHeight), b.icon, b.id, b.tip,
			second);
		x -= mButtonWidth + mButtonSpace;
	}
	mViews.newsBtn->SetEnable(false);
	mViews.filesBtn->SetEnable(false);
	// These stay hidden until SetAccess shows each one according to its privilege.
	for (CView *v : {(CView *)mViews.broadcastBtn, (CView *)mViews.newUserBtn, (CView *)mViews.openUserBtn})
		v->SetVisible(false);
	mViews.connectInfo = new CMyConnectedInfoView(mContainerView, SRect(0, 31, kMinWidth, 46));
	mViews.connectInfo->mID = kCmd_StatusLine;
	// 13 is the byte length of "Not Connected".
	mViews.connectInfo->SetText("Not Connected", 13);
	mViews.connectInfo->SetVisible(true);
}

bool CMyNewToolbarWin::SetImageHdl(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel)
{
	if (inImage) {
		// When SetImage fails, the window is left as it was and false is answered.
		if (!SetImage(inImage, inType, inLink, inTooltip, inResolveLevel, 0)) return false;
	} else ClearViews();
	mImageHeight = mImageScrollerView ? mImageScrollerView->mBounds.GetHeight() : 0;
	SRect b;
	UWindow::GetBounds(mWindow, b);
	s32 height = mImageHeight + kToolbarChromeHeight;
	// With the buttons on top, the window grows downward from its top. Otherwise the top moves and
	// the bottom stays.
	if (mButtonsTop) b.bottom = b.top + height;
	else b.top = b.bottom - height;
	// The width never drops below 400.
	b.right = b.left + std::max<s32>(b.GetWidth(), kMinWidth);
	SetBounds(b);
	SetAutoBounds(kAutoKeepOnScreen, kAutoReference);
	SetViewsPosition();
	return true;
}

void CMyNewToolbarWin::SetIconButton(CView *inButton, s32 &ioLeft, s32 inTop)
{
	SRect r(ioLeft, inTop, ioLeft + mButtonWidth, inTop + mButtonHeight);
	// The bounds are set only when they change, so unmoved buttons are not touched.
	if (r != inButton->mBounds) inButton->SetBounds(r);
	ioLeft += mButtonWidth + mButtonSpace;
}

void CMyNewToolbarWin::SetViewsPosition()
{
	SRect b;
	UWindow::GetBounds(mWindow, b);
	s32 width = b.GetWidth(), height = b.GetHeight();
	s32 top = mButtonsTop ? kToolbarButtonsTop : mImageHeight + kToolbarButtonsTop;
	if (CScrollerView *s = mImageScrollerView) {
		s32 imageTop = mButtonsTop ? kToolbarImageTopBelowButtons : 0;
		// The image keeps its horizontal place and height. Only its top moves, to 0 or below the
		// buttons.
		s->SetBounds(SRect(s->mBounds.left, imageTop, s->mBounds.right, imageTop + s->mBounds.GetHeight()));
	}
	s32 x = 6;
	for (CView *v : {mViews.optionsBtn, mViews.serversBtn, mViews.usersBtn, mViews.chatBtn, mViews.newsBtn,
			 mViews.filesBtn, mViews.tasksBtn, mViews.broadcastBtn, mViews.newUserBtn, mViews.openUserBtn})
		SetIconButton(v, x, top);
	// The right-hand row runs leftwards: place each from its right edge.
	x = width - mButtonDepl;
	// SetIconButton advances its own copy, left, so x is stepped here. At width 400, Quit takes
	// 371..395 and About 343..367.
	for (CView *v : {mViews.quitBtn, mViews.aboutBtn, mViews.bannerNextBtn, mViews.disconnectBtn}) {
		s32 left = x - mButtonWidth;
		SetIconButton(v, left, top);
		x -= mButtonWidth + mButtonSpace;
	}
	// The status line spans the full width along the bottom, kToolbarStatusHeight high.
	mViews.connectInfo->SetBounds(SRect(0, height - kToolbarStatusHeight, width, height));
	UWindow::Refresh(mWindow);
}

void CMyNewToolbarWin::SetAccess(const SMyUserAccess &inAccess, u32 inBannerTasks)
{
	// Chat is enabled by either the read-chat or the send-chat privilege.
	mViews.chatBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_ReadChat) ||
		CMyAccess::HasAccess(inAccess, kPriv_SendChat));
	mViews.broadcastBtn->SetVisible(CMyAccess::HasAccess(inAccess, kPriv_Broadcast));
	mViews.newUserBtn->SetVisible(CMyAccess::HasAccess(inAccess, kPriv_CreateUsers));
	mViews.openUserBtn->SetVisible(CMyAccess::HasAccess(inAccess, kPriv_ReadUsers));
	// The next-banner button is enabled only when no banner tasks are running.
	mViews.bannerNextBtn->SetEnable(inBannerTasks == 0);
}

void CMyNewToolbarWin::UpdateInfoBar(const SMyInfoBarState &inState)
{
	u8 text[256] = {0};
	static const u8 kEmpty[] = {0};
	const u8 *name = inState.serverName ? inState.serverName : kEmpty;
	// Every piece is appended to one 256-byte buffer, and the whole text is cut at 255 bytes.
	if (!inState.isConnected) AppendFormat(text, "Not Connected    ");
	else if (inState.userCount == 1) AppendFormat(text, "Connected to: %#s    1 User Online    ", name);
	else AppendFormat(text, "Connected to: %#s    %lu Users Online    ", name, (unsigned long)inState.userCount);
	AppendFormat(text, "Tasks: %lu Active, %lu Queued    ", (unsigned long)inState.activeTasks,
		(unsigned long)inState.queuedTasks);
	mViews.connectInfo->SetText(text + 1, text[0]);
	const u8 *desc = inState.firstTaskDesc;
	// A null description clears the alternate text, and ShowAltText then does nothing.
	mViews.connectInfo->SetAltText(desc ? desc + 1 : nullptr, desc ? desc[0] : 0);
}

void CMyNewToolbarWin::SetStatusText(const u8 *inText)
{
	// A null text empties the status line.
	mViews.connectInfo->SetText(inText ? inText + 1 : nullptr, inText ? inText[0] : 0);
}
