/*
 * Draws and keeps the tasks window. Its list view holds one heap record per titled task (the task
 * pointer, progress values and an owned copy of the text) in a one-based pointer list. AddTask,
 * RemoveTask and SetTaskProgress change these records and then tell the list view which rows to
 * insert, remove or redraw. Removing a row or changing the selection makes the window recompute
 * its Kill and Begin buttons through a callback the application sets.
 */
#include "CorvaneTasksWin.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CScrollerView.h"
#include "CorvaneWindows.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UProgressBar.h"
#include "UUserInterface.h"

namespace {

enum { kSysColor_ButtonHighlight = 3, kSysColor_ButtonText = 6 };
const s32 kMaxLimit = 0x7FFF;
// This is also the width of the box, and the scroller's width before its two overhanging pixels.
const s32 kTasksWidth = 270;	// the window's least width


}

// Stays null until the application sets it. UpdateButtons then disables both buttons.
CMyTasksWin::TTaskButtonsProc CMyTasksWin::sTaskButtonsProc = nullptr;

CMyTaskListView::CMyTaskListView(CViewHandler *inHandler, const SRect &inBounds, CMyTasksWin *inWin)
	: CListView(inHandler, inBounds), mWin(inWin)
{
	// 39 pixels fit ItemDraw's layout: text at inner top + 4 to + 14, then the bar at + 18 to +
	// 31.
	mCellHeight = 39;
	mRefreshSelectedOnSetActive = 1;
}

CMyTaskListView::~CMyTaskListView()
{
	// Counts down from the last item, so removing an item never shifts one still to be visited.
	// The loop stops once i reaches 0.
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
	// The record is zeroed, so a new row has null text and a 0/0 bar.
	SMyTaskNameInfo *info = (SMyTaskNameInfo *)UMemory::NewClear(sizeof(SMyTaskNameInfo));
	try {
		info->task = inTask;
		if (inTitle[0]) {
			info->textData = UMemory::New(inTitle + 1, inTitle[0]);
			info->textSize = inTitle[0];
		}
		mTaskList.AddItem(info);
	} catch (...) {
		// The record and any copied text are freed before the exception goes on.
		UMemory::Dispose(info->textData);
		UMemory::Dispose((TPtr)info);
		throw;
	}
	// The new row is the last one, so it is inserted at the current count.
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
	// The record leaves the list before ItemsRemoved, so the view already sees the smaller count.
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
		// The new text is copied before the old one is disposed. An empty text is stored as null
		// with size 0.
		TPtr text = inText[0] ? UMemory::New(inText + 1, inText[0]) : nullptr;
		UMemory::Dispose(info->textData);
		info->textData = text;
		info->textSize = inText[0];
		changed = true;
	}
	// Only rows whose progress or text changed are redrawn.
	if (changed) RefreshItem(index);
}

void CMyTaskListView::ShowFinishedBar(CMyTask *inTask)
{
	u32 index;
	SMyTaskNameInfo *info = TaskToInfo(inTask, &index);
	// A full bar is left alone. Otherwise max 0, or for example 40/80, becomes 100/100.
	if (!info || (info->progMax != 0 && info->progVal >= info->progMax)) return;
	info->progVal = info->progMax = 100;
	RefreshItem(index);
}

CMyTask *CMyTaskListView::GetSelectedTask() const
{
	u32 item = GetFirstSelectedItem();
	// A selection index beyond the item count answers null.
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
	// The font is set before the base class draws the rows, since ItemDraw relies on it.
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
	// The highlight is filled only when the view is focused and enabled. Otherwise a selected row
	// gets only an outline.
	bool lit = selected && mState == viewState_Focused && IsEnabled();
	SColor hiBack, hiText, color;
	UUserInterface::GetHighlightColor(&hiBack, &hiText);
	if (selected) {
		UGraphics::SetInkColor(inImage, hiBack);
		if (lit) UGraphics::FillRect(inImage, inner);
		else UGraphics::FrameRect(inImage, inner);
	}
	UGraphics::SetInkColor(inImage, SColor{0, 0, 0});
	// A one-pixel black line along the bottom of each row separates it from the next row.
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
	// Least size is kTasksWidth by 100, and the largest is kMaxLimit each way.
	UWindow::SetLimits(mWindow, kTasksWidth, 100, kMaxLimit, kMaxLimit);
	_SetWinIcon(mWindow, 416);
	CContainerView *root = new CContainerView(this, SRect(0, 0, kTasksWidth, 120));
	root->SetVisible(true);
	mViews.box = new CBoxView(root, SRect(0, 0, kTasksWidth, 30), boxStyle_Raised, nullptr, nullptr);
	mViews.box->mSizing = sizing_RightSticky;
	mViews.box->SetVisible(true);
	mViews.stopTaskIcon = _MakeShellIconButton(root, SRect(3, 3, 27, 27), 412, kCmd_StopTask, "\x09" "Kill Task");
	mViews.startTaskIcon = _MakeShellIconButton(root, SRect(30, 3, 54, 27), 216, kCmd_StartTask, "\x0A" "Begin Task");
	mViews.stopTaskIcon->SetEnable(false);
	mViews.startTaskIcon->SetEnable(false);
	// The scroller reaches one pixel past each side of the root view and one pixel below it.
	CScrollerView *s = mViews.scroller = new CScrollerView(root, SRect(-1, 30, kTasksWidth + 1, 121), 0x76, 0);
	s->mSizing = sizing_RightSticky | sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	root->SetFocusView(s);
	// The list starts at the scroller's visible content size.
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
	// With no selected task or no callback, the answer is 0 and both buttons are disabled. Bit 1
	// enables Kill and bit 2 enables Begin.
	u32 allowed = task && sTaskButtonsProc ? sTaskButtonsProc(task) : 0;
	mViews.stopTaskIcon->SetEnable((allowed & kTaskButton_Kill) != 0);
	mViews.startTaskIcon->SetEnable((allowed & kTaskButton_Begin) != 0);
}

void CMyTasksWin::UserZoom(const SMouseMsgData &)
{
	SRect r, zoomed;
	UWindow::GetBounds(mWindow, r);
	// The zoomed height is the list's full height plus 31 for the box. For example, a full height
	// of 117 gives a window 148 high.
	r.bottom = r.top + (s32)mViews.list->GetFullHeight() + 31;
	if (UWindow::GetZoomBounds(mWindow, r, zoomed)) SetBounds(zoomed);
}
