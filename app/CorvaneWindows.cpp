#include "CorvaneWindows.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CPictureView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UFieldData.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UProgressBar.h"
#include "UText.h"
#include "UTimer.h"
#include "UUserInterface.h"
#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

enum { kAutoKeepOnScreen = 1, kAutoCentred = 2, kAutoReference = 4 };
enum { kSysColor_ButtonHighlight = 3, kSysColor_ButtonText = 6 };
enum { kAltTextMillisecs = 2000 };

const s32 kMaxLimit = 0x7FFF;
const s32 kTasksWidth = 270;	// the tasks window's least width

CContainerView *MakeRoot(CWindow *inWindow, s32 inWidth, s32 inHeight)
{
	CContainerView *c = new CContainerView(inWindow, SRect(0, 0, inWidth, inHeight));
	c->SetVisible(true);
	return c;
}

CLabelView *MakeLabel(CContainerView *inContainer, const SRect &inBounds, const char *inText)
{
	CLabelView *l = new CLabelView(inContainer, inBounds, nullptr, nullptr);
	l->SetText(inText, (u32)std::strlen(inText));
	l->SetVisible(true);
	return l;
}

// The title is length-prefixed.
CButtonView *MakeButton(CContainerView *inContainer, const SRect &inBounds, u32 inID, const char *inTitle)
{
	CButtonView *b = new CButtonView(inContainer, inBounds, 0, (const u8 *)inTitle, false, nullptr);
	b->mID = inID;
	b->SetVisible(true);
	return b;
}

void SetHandleText(THdl &ioHdl, u32 &outSize, const void *inText, u32 inSize)
{
	if (!inText || !inSize) {
		UMemory::Dispose(ioHdl);
		ioHdl = nullptr;
		outSize = 0;
		return;
	}
	if (!ioHdl) ioHdl = UMemory::NewHandle(inText, inSize);
	else UMemory::Set(ioHdl, inText, inSize);
	outSize = inSize;
}

// Appends a formatted piece to a length-prefixed text of at most 255 bytes.
void AppendFormat(u8 *ioText, const char *inFormat, ...)
{
	va_list args;
	va_start(args, inFormat);
	ioText[0] = (u8)(ioText[0] + UText::FormatArg(ioText + 1 + ioText[0], 255u - ioText[0], inFormat, args));
	va_end(args);
}

CMyAgreementWin *gRunningAgreement = nullptr;

}

CIconButtonView *_MakeShellIconButton(CContainerView *inContainer, const SRect &inBounds, s32 inIcon, u32 inID,
	const char *inTooltip, const char *inTooltip2)
{
	CIconButtonView *b = new CIconButtonView(inContainer, inBounds, inID, nullptr, inIcon, 0, nullptr);
	b->mID = inID;
	b->SetTooltipMsg((const u8 *)inTooltip, (const u8 *)inTooltip2);
	b->SetVisible(true);
	return b;
}

// ---- Banner base ----

CMyBannerWin::CMyBannerWin(const SRect &inBounds, u16 inLayer, u16 inOptions)
	: CWindow(inBounds, inLayer, inOptions), mContainerView(nullptr), mImageContainerView(nullptr),
	  mImageScrollerView(nullptr), mImageView(nullptr)
{
	mContainerView = MakeRoot(this, inBounds.GetWidth(), inBounds.GetHeight());
}

bool CMyBannerWin::SetImage(THdl, u32, const u8 *, const u8 *, u8, u16)
{
	return false;
}

void CMyBannerWin::ClearViews()
{
	delete mImageView;
	delete mImageContainerView;
	delete mImageScrollerView;
	mImageView = nullptr;
	mImageContainerView = nullptr;
	mImageScrollerView = nullptr;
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
	Hit(1);
}

void CMyConnectedInfoView::Timer(TTimer inTimer)
{
	if (inTimer != mTimer) return;
	UTimer::Dispose(mTimer);
	mTimer = nullptr;
	Refresh();
}

void CMyConnectedInfoView::SetText(const void *inText, u32 inSize)
{
	SetHandleText(mText, mTextSize, inText, inSize);
	if (!mTimer) Refresh();
}

void CMyConnectedInfoView::SetAltText(const void *inText, u32 inSize)
{
	SetHandleText(mAltText, mAltTextSize, inText, inSize);
	if (mTimer) Refresh();
}

void CMyConnectedInfoView::ShowAltText()
{
	if (mTimer) {
		Timer(mTimer);
		return;
	}
	if (!mAltText) return;
	mTimer = UTimer::StartNew(CView::TimerHandler, this, kAltTextMillisecs, 0);
	Refresh();
}

// ---- Main window ----

CMyNewToolbarWin::CMyNewToolbarWin()
	: CMyBannerWin(SRect(0, 0, 400, 46), windowLayer_Float), mButtonHeight(24), mButtonWidth(24), mButtonSpace(4),
	  mButtonDepl(5), mButtonsTop(false), mImageHeight(0), mViews()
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
	s32 x = 6;
	for (const SButton &b : left) {
		*b.btn = _MakeShellIconButton(mContainerView, SRect(x, 4, x + mButtonWidth, 4 + mButtonHeight), b.icon, b.id, b.tip);
		x += mButtonWidth + mButtonSpace;
	}
	x = 400 - mButtonDepl;
	for (const SButton &b : right) {
		const char *second = b.btn == &mViews.bannerNextBtn ? "\x0A" "Cha-Ching!" : nullptr;
		*b.btn = _MakeShellIconButton(mContainerView, SRect(x - mButtonWidth, 4, x, 4 + mButtonHeight), b.icon, b.id, b.tip,
			second);
		x -= mButtonWidth + mButtonSpace;
	}
	mViews.newsBtn->SetEnable(false);
	mViews.filesBtn->SetEnable(false);
	for (CView *v : {(CView *)mViews.broadcastBtn, (CView *)mViews.newUserBtn, (CView *)mViews.openUserBtn})
		v->SetVisible(false);
	mViews.connectInfo = new CMyConnectedInfoView(mContainerView, SRect(0, 31, 400, 46));
	mViews.connectInfo->mID = kCmd_StatusLine;
	mViews.connectInfo->SetText("Not Connected", 13);
	mViews.connectInfo->SetVisible(true);
}

bool CMyNewToolbarWin::SetImageHdl(THdl, u32, const u8 *, const u8 *, u8)
{
	return false;
}

void CMyNewToolbarWin::SetIconButton(CView *inButton, s32 &ioLeft, s32 inTop)
{
	SRect r(ioLeft, inTop, ioLeft + mButtonWidth, inTop + mButtonHeight);
	if (r != inButton->mBounds) inButton->SetBounds(r);
	ioLeft += mButtonWidth + mButtonSpace;
}

void CMyNewToolbarWin::SetViewsPosition()
{
	SRect b;
	UWindow::GetBounds(mWindow, b);
	s32 width = b.GetWidth(), height = b.GetHeight();
	s32 top = mButtonsTop ? 5 : (s32)mImageHeight + 5;
	s32 x = 6;
	for (CView *v : {mViews.optionsBtn, mViews.serversBtn, mViews.usersBtn, mViews.chatBtn, mViews.newsBtn,
			 mViews.filesBtn, mViews.tasksBtn, mViews.broadcastBtn, mViews.newUserBtn, mViews.openUserBtn})
		SetIconButton(v, x, top);
	// The right-hand row runs leftwards: place each from its right edge.
	x = width - mButtonDepl;
	for (CView *v : {mViews.quitBtn, mViews.aboutBtn, mViews.bannerNextBtn, mViews.disconnectBtn}) {
		s32 left = x - mButtonWidth;
		SetIconButton(v, left, top);
		x -= mButtonWidth + mButtonSpace;
	}
	mViews.connectInfo->SetBounds(SRect(0, height - 15, width, height));
	UWindow::Refresh(mWindow);
}

void CMyNewToolbarWin::SetAccess(const SMyUserAccess &inAccess, u32 inBannerTasks)
{
	mViews.chatBtn->SetEnable(CMyAccess::HasAccess(inAccess, kPriv_ReadChat) ||
		CMyAccess::HasAccess(inAccess, kPriv_SendChat));
	mViews.broadcastBtn->SetVisible(CMyAccess::HasAccess(inAccess, kPriv_Broadcast));
	mViews.newUserBtn->SetVisible(CMyAccess::HasAccess(inAccess, kPriv_CreateUsers));
	mViews.openUserBtn->SetVisible(CMyAccess::HasAccess(inAccess, kPriv_ReadUsers));
	mViews.bannerNextBtn->SetEnable(inBannerTasks == 0);
}

void CMyNewToolbarWin::UpdateInfoBar(const SMyInfoBarState &inState)
{
	u8 text[256] = {0};
	static const u8 kEmpty[] = {0};
	const u8 *name = inState.serverName ? inState.serverName : kEmpty;
	if (!inState.isConnected) AppendFormat(text, "Not Connected    ");
	else if (inState.userCount == 1) AppendFormat(text, "Connected to: %#s    1 User Online    ", name);
	else AppendFormat(text, "Connected to: %#s    %lu Users Online    ", name, (unsigned long)inState.userCount);
	AppendFormat(text, "Tasks: %lu Active, %lu Queued    ", (unsigned long)inState.activeTasks,
		(unsigned long)inState.queuedTasks);
	mViews.connectInfo->SetText(text + 1, text[0]);
	const u8 *desc = inState.firstTaskDesc;
	mViews.connectInfo->SetAltText(desc ? desc + 1 : nullptr, desc ? desc[0] : 0);
}

void CMyNewToolbarWin::SetStatusText(const u8 *inText)
{
	mViews.connectInfo->SetText(inText ? inText + 1 : nullptr, inText ? inText[0] : 0);
}

// ---- Tasks window ----

CMyTasksWin::TTaskButtonsProc CMyTasksWin::sTaskButtonsProc = nullptr;

CMyTaskListView::CMyTaskListView(CViewHandler *inHandler, const SRect &inBounds, CMyTasksWin *inWin)
	: CListView(inHandler, inBounds), mWin(inWin)
{
	mCellHeight = 39;
	mRefreshSelectedOnSetActive = 1;
}

CMyTaskListView::~CMyTaskListView()
{
	for (u32 i = mTaskList.GetItemCount(); i >= 1; i--) {
		SMyTaskNameInfo *info = mTaskList.RemoveItem(i);
		UMemory::Dispose(info->textData);
		UMemory::Dispose((TPtr)info);
	}
}

u32 CMyTaskListView::GetItemCount() const { return mTaskList.GetItemCount(); }

void CMyTaskListView::AddTask(CMyTask *inTask, const u8 *inTitle)
{
	if (!inTitle) return;
	SMyTaskNameInfo *info = (SMyTaskNameInfo *)UMemory::NewClear(sizeof(SMyTaskNameInfo));
	try {
		info->task = inTask;
		if (inTitle[0]) {
			info->textData = UMemory::New(inTitle + 1, inTitle[0]);
			info->textSize = inTitle[0];
		}
		mTaskList.AddItem(info);
	} catch (...) {
		UMemory::Dispose(info->textData);
		UMemory::Dispose((TPtr)info);
		throw;
	}
	ItemsInserted(mTaskList.GetItemCount(), 1);
}

SMyTaskNameInfo *CMyTaskListView::TaskToInfo(CMyTask *inTask, u32 *outIndex) const
{
	for (u32 i = 1; i <= mTaskList.GetItemCount(); i++) {
		SMyTaskNameInfo *info = mTaskList.GetItem(i);
		if (info->task == inTask) {
			if (outIndex) *outIndex = i;
			return info;
		}
	}
	if (outIndex) *outIndex = 0;
	return nullptr;
}

void CMyTaskListView::RemoveTask(CMyTask *inTask)
{
	u32 index;
	SMyTaskNameInfo *info = TaskToInfo(inTask, &index);
	if (!info) return;
	mTaskList.RemoveItem(index);
	UMemory::Dispose(info->textData);
	UMemory::Dispose((TPtr)info);
	ItemsRemoved(index, 1);
}

void CMyTaskListView::SetTaskProgress(CMyTask *inTask, u32 inValue, u32 inMax, const u8 *inText)
{
	u32 index;
	SMyTaskNameInfo *info = TaskToInfo(inTask, &index);
	if (!info) return;
	bool changed = false;
	if (info->progVal != inValue || info->progMax != inMax) {
		info->progVal = inValue;
		info->progMax = inMax;
		changed = true;
	}
	if (inText) {
		TPtr text = inText[0] ? UMemory::New(inText + 1, inText[0]) : nullptr;
		UMemory::Dispose(info->textData);
		info->textData = text;
		info->textSize = inText[0];
		changed = true;
	}
	if (changed) RefreshItem(index);
}

void CMyTaskListView::ShowFinishedBar(CMyTask *inTask)
{
	u32 index;
	SMyTaskNameInfo *info = TaskToInfo(inTask, &index);
	if (!info || (info->progMax != 0 && info->progVal >= info->progMax)) return;
	info->progVal = info->progMax = 100;
	RefreshItem(index);
}

CMyTask *CMyTaskListView::GetSelectedTask() const
{
	u32 item = GetFirstSelectedItem();
	return item && item <= mTaskList.GetItemCount() ? mTaskList.GetItem(item)->task : nullptr;
}

void CMyTaskListView::ItemsRemoved(u32 inFirst, u32 inCount)
{
	CListView::ItemsRemoved(inFirst, inCount);
	if (mWin) mWin->UpdateButtons();
}

void CMyTaskListView::SetItemSelect(u32 inItem, bool inSelect)
{
	CListView::SetItemSelect(inItem, inSelect);
	if (mWin) mWin->UpdateButtons();
}

void CMyTaskListView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	CListView::Draw(inImage, inUpdate, inDepth);
}

void CMyTaskListView::ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &, u32)
{
	SMyTaskNameInfo *info = mTaskList.GetItem(inItem);
	if (!info) return;
	const SRect &r = inBounds;
	SRect inner(r.left + 1, r.top + 1, r.right - 1, r.bottom - 2);
	bool selected = IsItemSelected(inItem);
	bool lit = selected && mState == viewState_Focused && IsEnabled();
	SColor hiBack, hiText, color;
	UUserInterface::GetHighlightColor(&hiBack, &hiText);
	if (selected) {
		UGraphics::SetInkColor(inImage, hiBack);
		if (lit) UGraphics::FillRect(inImage, inner);
		else UGraphics::FrameRect(inImage, inner);
	}
	UGraphics::SetInkColor(inImage, SColor{0, 0, 0});
	UGraphics::FillRect(inImage, SRect(r.left, r.bottom - 1, r.right, r.bottom));
	UUserInterface::GetSysColor(kSysColor_ButtonHighlight, color);
	UGraphics::SetInkColor(inImage, color);
	UGraphics::FrameRect(inImage, SRect(r.left, r.top, r.right, r.bottom - 1));
	if (info->textData) {
		if (lit) color = hiText;
		else UUserInterface::GetSysColor(kSysColor_ButtonText, color);
		UGraphics::SetInkColor(inImage, color);
		UGraphics::DrawText(inImage, SRect(inner.left + 5, inner.top + 4, inner.right, inner.top + 14), info->textData,
			info->textSize, 0, 0x41);
	}
	SProgressBarInfo bar = {info->progVal, info->progMax, 0};
	UProgressBar::Draw(inImage, SRect(inner.left + 4, inner.top + 18, inner.right - 4, inner.top + 31), bar);
}

// Built at its own width limit: narrower, it is placed at one width and widened after, past the screen's edge.
CMyTasksWin::CMyTasksWin() : CWindow(SRect(0, 0, kTasksWidth, 120), windowLayer_Document, 7), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x05" "Tasks");
	UWindow::SetLimits(mWindow, kTasksWidth, 100, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 416);
	CContainerView *root = MakeRoot(this, kTasksWidth, 120);
	mViews.box = new CBoxView(root, SRect(0, 0, kTasksWidth, 30), boxStyle_Raised, nullptr, nullptr);
	mViews.box->mSizing = sizing_RightSticky;
	mViews.box->SetVisible(true);
	mViews.stopTaskIcon = _MakeShellIconButton(root, SRect(3, 3, 27, 27), 412, kCmd_StopTask, "\x09" "Kill Task");
	mViews.startTaskIcon = _MakeShellIconButton(root, SRect(30, 3, 54, 27), 216, kCmd_StartTask, "\x0A" "Begin Task");
	mViews.stopTaskIcon->SetEnable(false);
	mViews.startTaskIcon->SetEnable(false);
	CScrollerView *s = mViews.scroller = new CScrollerView(root, SRect(-1, 30, kTasksWidth + 1, 121), 0x76, 0);
	s->mSizing = sizing_RightSticky | sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	root->SetFocusView(s);
	SRect content(0, 0, (s32)s->GetVisibleContentWidth(), (s32)s->GetVisibleContentHeight());
	mViews.list = new CMyTaskListView(s, content, this);
	mViews.list->SetBehaviour(0x41);
	mViews.list->SetCanFocus(true);
	mViews.list->mSizing = 20;
	mViews.list->SetVisible(true);
}

void CMyTasksWin::UpdateButtons()
{
	CMyTask *task = mViews.list ? mViews.list->GetSelectedTask() : nullptr;
	u32 allowed = task && sTaskButtonsProc ? sTaskButtonsProc(task) : 0;
	mViews.stopTaskIcon->SetEnable((allowed & kTaskButton_Kill) != 0);
	mViews.startTaskIcon->SetEnable((allowed & kTaskButton_Begin) != 0);
}

void CMyTasksWin::UserZoom(const SMouseMsgData &)
{
	SRect r, zoomed;
	UWindow::GetBounds(mWindow, r);
	r.bottom = r.top + (s32)mViews.list->GetFullHeight() + 31;
	if (UWindow::GetZoomBounds(mWindow, r, zoomed)) SetBounds(zoomed);
}

// ---- Agreement ----

CMyAgreementWin::CMyAgreementWin()
	: CMyBannerWin(SRect(0, 0, 400, 10), windowLayer_Modal), mTextScrollerView(nullptr), mTextView(nullptr),
	  mAgreeBtn(nullptr), mDisagreeBtn(nullptr), mAlive(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x09" "Agreement");
}

CMyAgreementWin::~CMyAgreementWin()
{
	if (mAlive) *mAlive = false;
	if (gRunningAgreement == this) gRunningAgreement = nullptr;
}

bool CMyAgreementWin::SetImageHdl(THdl, u32, const u8 *, const u8 *, u8)
{
	return false;
}

CMyAgreementWin *CMyAgreementWin::GetRunning() { return gRunningAgreement; }

void CMyAgreementWin::SetTextHdl(THdl inText)
{
	if (!inText) return;
	if (!mTextView) LayoutText();
	mTextView->SetTextHandle(inText);
	SRect b;
	UWindow::GetBounds(mWindow, b);
	s32 width = b.GetWidth(), c = width / 2, top = 62;
	s32 fullH = (s32)mTextView->GetFullHeight() + 10;
	s32 height = std::min(top + fullH + 104, 400);
	SetBounds(SRect(b.left, b.top, b.left + width, b.top + height));
	mContainerView->SetBounds(SRect(0, 0, width, height));
	mTextScrollerView->SetBounds(SRect(11, top, width - 10, height - 50));
	s32 contentW = (s32)mTextScrollerView->GetVisibleContentWidth();
	CContainerView *inner = (CContainerView *)mTextView->mHandler;
	inner->SetBounds(SRect(0, 0, contentW, fullH + 50));
	mTextView->SetBounds(SRect(-2, -2, contentW + 2, fullH));
	mAgreeBtn->SetBounds(SRect(c - 48, fullH + 14, c + 24, fullH + 38));
	mDisagreeBtn->SetBounds(SRect(c - 36, height - 36, c + 36, height - 12));
	mTextScrollerView->CalcValuesAndRefresh();
	SetAutoBounds(kAutoCentred, kAutoReference);
}

// The views the text needs; SetTextHdl sizes them to the text.
void CMyAgreementWin::LayoutText()
{
	CContainerView *root = mContainerView;
	s32 width = 400;
	CIconView *icon = new CIconView(root, SRect(10, 8, 42, 40));
	icon->SetIconID(1002);
	icon->SetVisible(true);
	MakeLabel(root, SRect(50, 8, width - 10, 60), "Please read this agreement carefully.  By clicking on the "
		"\xD2" "Agree" "\xD3" " button, you are agreeing to be bound by the terms of this agreement.");
	mTextScrollerView = new CScrollerView(root, SRect(10, 62, width - 10, 72), scrollerOpt_VertBar | scrollerOpt_StandardBox, 0);
	mTextScrollerView->SetCanFocus(true);
	mTextScrollerView->SetVisible(true);
	CContainerView *inner = new CContainerView(mTextScrollerView, SRect(0, 0, width - 40, 60));
	inner->SetVisible(true);
	mTextView = new CTextView(inner, SRect(-2, -2, width - 38, 10), 0);
	mTextView->SetFont(FontID(fontID_Courier), 0, 12, 0);
	UEditText::SetEditable(mTextView->mText, false);
	mTextView->SetVisible(true);
	mAgreeBtn = MakeButton(inner, SRect(0, 20, 72, 44), kAgreementHit_Agree, "\x05" "Agree");
	mDisagreeBtn = MakeButton(root, SRect(164, 0, 236, 24), kAgreementHit_Disagree, "\x08" "Disagree");
	root->SetFocusView(mTextScrollerView);
}

u32 CMyAgreementWin::Process(TWhileProc inWhile, void *inContext, bool *outAlive)
{
	if (outAlive) *outAlive = true;
	if (gRunningAgreement) return 0;
	gRunningAgreement = this;
	bool alive = true;
	mAlive = &alive;
	mIsModal = 1;
	auto going = [&] { return alive && !UApplication::IsQuitting() && (!inWhile || inWhile(inContext)); };
	u32 answer = 0;
	try {
		UWindow::SetVisible(mWindow, 1);
		// Look between processing and sleeping, as a modal loop must.
		while (going() && !answer) {
			if (!HasHit()) {
				UApplication::Process();
				if (!going()) break;
				if (!HasHit()) UApplication::Sleep();
				continue;
			}
			u32 id = GetHitID();
			if (id == kAgreementHit_Agree || id == kAgreementHit_Disagree) answer = id;
		}
	} catch (...) {
		if (alive) {
			mAlive = nullptr;
			gRunningAgreement = nullptr;
		}
		throw;
	}
	if (alive) {
		mAlive = nullptr;
		gRunningAgreement = nullptr;
	}
	if (outAlive) *outAlive = alive;
	return alive ? answer : 0;
}

// ---- Picture windows ----

CMyClickPicView::CMyClickPicView(CViewHandler *inHandler, const SRect &inBounds, s32 inPictureID)
	: CPictureView(inHandler, inBounds, inPictureID)
{
}

void CMyClickPicView::MouseUp(const SMouseMsgData &inMsg)
{
	CPictureView::MouseUp(inMsg);
	Hit(1);
}

CWindow *MakeClickPicWin(const SRect &inBounds, s32 inPictureID, const u8 *inCaption)
{
	CWindow *win = new CWindow(inBounds, windowLayer_Modal);
	try {
		SRect all(0, 0, inBounds.GetWidth(), inBounds.GetHeight());
		if (!inCaption) {
			(new CMyClickPicView(win, all, inPictureID))->SetVisible(true);
			return win;
		}
		CContainerView *c = MakeRoot(win, all.right, all.bottom);
		(new CMyClickPicView(c, all, inPictureID))->SetVisible(true);
		TFontDesc font = UFontDesc::New(FontID(fontID_System), 0, 9, 0);
		UFontDesc::SetColor(font, SColor{0xFFFF, 0xFFFF, 0xFFFF});
		(new CLabelView(c, SRect(0, 0, all.right, 16), inCaption, font))->SetVisible(true);
	} catch (...) {
		delete win;
		throw;
	}
	return win;
}

CWindow *MakeAboutWin(const u8 *inVersion)
{
	CWindow *win = MakeClickPicWin(SRect(0, 0, 216, 333), 130, inVersion);
	win->SetAutoBounds(kAutoCentred, kAutoReference);
	return win;
}

// ---- Wizard ----

CMyWizardWin::CMyWizardWin() : CWindow(SRect(0, 0, 340, 240), windowLayer_Modal), mCancelBtn(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x13" "Welcome to Corvane!");
	CContainerView *root = MakeRoot(this, 340, 240);
	MakeLabel(root, SRect(40, 15, 300, 200), "Welcome To Corvane!\r\rAs a first-time user of Corvane, please "
		"complete these steps to setup your options.\r\rThe options you set will be visible to others online.");
	SButtons cancel = {kWizardHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel, &mCancelBtn};
	CButtonView::BuildButton(root, SRect(10, 208, 90, 232), &cancel);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

bool CMyWizardWin::Process(bool *outAlive)
{
	if (outAlive) *outAlive = true;
	UWindow::SetVisible(mWindow, 1);
	while (ProcessModal()) {
		if (!HasHit() || GetHitID() == kWizardHit_Cancel) {
			UWindow::SetVisible(mWindow, 0);
			return false;
		}
	}
	if (outAlive) *outAlive = false;
	return false;
}
