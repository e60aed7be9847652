// The scene program of the end-to-end list tests. Window "Rows" (content at 100, 100): a 10,000-row list with
// the file list's behaviour bits (0x161) in a scroller. Window "Drops" (content at 600, 100): a 50-row list that
// extends the selection with Shift (0x65) in a scroller, and takes dropped text. Rows are drawn as the
// application's lists draw them: a grey grid line at each row's top, a selected row filled with the highlight
// colour when its list has the focus, else framed with it. The program prints each list's geometry at start,
// each list's selection, scroll and state when they change, and every hit, drag and drop.
//   list_scene
#include "CContainerView.h"
#include "CListView.h"
#include "CScrollerView.h"
#include "CWindow.h"
#include "UDragAndDrop.h"
#include "UGraphics.h"
#include "UUserInterface.h"
#include "UWindow.h"
#include "SceneApp.h"
#include <cstdio>
#include <string>

namespace {

enum { kWatchMillisecs = 100 };
const u16 kRowHeight = 19;

std::string RowName(u32 inRow)
{
	return "Row " + std::to_string(inRow);
}

class CSceneList : public CListView {
public:
	CSceneList(CViewHandler *inHandler, const SRect &inBounds, u32 inID, u32 inCount, u16 inBehaviour)
		: CListView(inHandler, inBounds), mCount(inCount)
	{
		mID = inID;
		mSizing = sizing_RightSticky | sizing_FullHeight;	// grows with its rows, as the application's lists do
		mCellHeight = kRowHeight;
		mRefreshSelectedOnSetActive = 1;
		SetCanFocus(true);
		SetBehaviour(inBehaviour);
		ItemsInserted(1, inCount);
		SetVisible(true);
	}

	u32 GetItemCount() const override { return mCount; }

	void ItemDraw(u32 inItem, TImage inImage, const SRect &inRect, const SRect &, u32) override
	{
		SColor grid, back, fore;
		UUserInterface::GetSysColor(4, grid);
		UUserInterface::GetHighlightColor(&back, &fore);
		UGraphics::SetInkColor(inImage, color_White);
		UGraphics::FillRect(inImage, inRect);
		UGraphics::SetInkColor(inImage, grid);
		UGraphics::FrameRect(inImage, SRect(inRect.left, inRect.top, inRect.right, inRect.bottom + 1));
		bool selected = IsItemSelected(inItem);
		bool active = mState == viewState_Focused && mIsEnabled;
		SRect inner(inRect.left + 1, inRect.top + 1, inRect.right - 1, inRect.bottom);
		if (selected) {
			UGraphics::SetInkColor(inImage, back);
			if (active)
				UGraphics::FillRect(inImage, inner);
			else
				UGraphics::FrameRect(inImage, inner);
		}
		UGraphics::SetInkColor(inImage, selected && active ? fore : color_Black);
		std::string name = RowName(inItem);
		UGraphics::DrawText(inImage, SRect(inner.left + 4, inner.top, inner.left + 120, inner.bottom), name.data(),
			(u32)name.size(), 0, align_Left | align_CenterVert);
	}

	// Takes text that is not its own.
	void DragEnter(const SDragMsgData &inMsg) override
	{
		CListView::DragEnter(inMsg);
		ChooseAction(inMsg);
	}
	void DragMove(const SDragMsgData &inMsg) override
	{
		CListView::DragMove(inMsg);
		ChooseAction(inMsg);
	}

	std::string State()
	{
		u32 count = 0;
		for (u32 i = 1; i <= mCount; i++)
			if (IsItemSelected(i)) count++;
		u32 h, v;
		mScroller->GetScroll(h, v);
		char s[128];
		std::snprintf(s, sizeof(s), "first=%u last=%u count=%u scroll=%u state=%u", (unsigned)GetFirstSelectedItem(),
			(unsigned)GetLastSelectedItem(), (unsigned)count, (unsigned)v, (unsigned)mState);
		return s;
	}

	CScrollerView *mScroller = nullptr;
	TDrag mOwnDrag = nullptr;
	std::string mLast;

private:
	void ChooseAction(const SDragMsgData &inMsg)
	{
		bool take = UDragAndDrop::HasFlavor(inMsg.drag, kDragFlavor_Text) && !UDragAndDrop::Equals(inMsg.drag, mOwnDrag);
		UDragAndDrop::SetDragAction(inMsg.drag, take ? (u16)dragAction_Copy : (u16)dragAction_None);
	}

	u32 mCount;
};

// Drags the pressed list's selected rows as text, one name a line; prints what a list takes.
class CSceneDragHandler : public CDragAndDropHandler {
public:
	void HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &inMsg) override
	{
		CSceneList *list = static_cast<CSceneList *>(inSource);
		std::string text;
		u32 item = 0;
		while (list->GetNextSelectedItem(item)) text += (text.empty() ? "" : "\r") + RowName(item);
		Say("drag list=%u first=%u at=%d,%d", (unsigned)list->mID, (unsigned)list->GetFirstSelectedItem(),
			(int)inMsg.loc.x, (int)inMsg.loc.y);
		StDrag drag;
		UDragAndDrop::AddTextFlavor(drag, 1, text.data(), (u32)text.size());
		list->mOwnDrag = drag;
		bool dropped = UDragAndDrop::Track(drag, inMsg.loc, nullptr);
		list->mOwnDrag = nullptr;
		Say("track list=%u dropped=%d", (unsigned)list->mID, dropped ? 1 : 0);
	}

	bool HandleDrop(CDragAndDroppable *inSource, const SDragMsgData &inMsg) override
	{
		CSceneList *list = static_cast<CSceneList *>(inSource);
		if (!UDragAndDrop::HasFlavor(inMsg.drag, kDragFlavor_Text)) return false;
		std::string text(UDragAndDrop::GetFlavorDataSize(inMsg.drag, 1, kDragFlavor_Text), '\0');
		text.resize(UDragAndDrop::GetFlavorData(inMsg.drag, 1, kDragFlavor_Text, &text[0], (u32)text.size(), 0));
		Say("drop list=%u row=%u text=%s", (unsigned)list->mID, (unsigned)list->PointToItem(inMsg.loc), text.c_str());
		return true;
	}
};

class CListSceneApp : public CSceneApplication {
public:
	CListSceneApp() : CSceneApplication(kWatchMillisecs) {}

	void Open()
	{
		mLists[0] = OpenWindow(SRect(100, 100, 420, 520), "\x04Rows", 1, 10000, 0x161);
		mLists[1] = OpenWindow(SRect(600, 100, 820, 420), "\x05" "Drops", 2, 50, 0x65);
	}

	void WindowHit(CWindow *, const SHitMsgData &inHit) override
	{
		Say("hit id=%u type=%u part=%u param=%u", (unsigned)inHit.id, (unsigned)inHit.type, (unsigned)inHit.part,
			(unsigned)inHit.param);
	}

private:
	void Watch() override
	{
		for (CSceneList *list : mLists) {
			std::string state = list->State();
			if (state == list->mLast) continue;
			list->mLast = state;
			Say("list%u %s", (unsigned)list->mID, state.c_str());
		}
	}

	// The scroller fills the window less 10 pixels a side; the list is as wide as the scroller shows.
	CSceneList *OpenWindow(const SRect &inContent, const char *inTitle, u32 inID, u32 inCount, u16 inBehaviour)
	{
		CWindow *win = new CWindow(inContent, windowLayer_Document, 0);
		UWindow::SetTitle(win->mWindow, (const u8 *)inTitle);
		s32 w = inContent.GetWidth(), h = inContent.GetHeight();
		CContainerView *root = new CContainerView(win, SRect(0, 0, w, h));
		root->SetVisible(true);
		// No focus ring: a change of focus then redraws only what the list itself asks for.
		CScrollerView *scroller = new CScrollerView(root, SRect(10, 10, w - 10, h - 10),
			scrollerOpt_VertBar | scrollerOpt_StandardBox | scrollerOpt_NoFocusRoom, 0);
		scroller->SetCanFocus(true);
		scroller->SetVisible(true);
		s32 width = (s32)scroller->GetVisibleContentWidth();
		CSceneList *list = new CSceneList(scroller, SRect(0, 0, width, 0), inID, inCount, inBehaviour);
		list->mScroller = scroller;
		list->SetDragAndDropHandler(&mDragHandler);
		scroller->CalcRects();
		const SRect &c = scroller->mContentRect;
		Say("geometry list=%u left=%d top=%d width=%d height=%d rowh=%u max=%u", (unsigned)inID,
			(int)(inContent.left + c.left), (int)(inContent.top + c.top), (int)c.GetWidth(), (int)c.GetHeight(),
			(unsigned)kRowHeight, (unsigned)(inCount * kRowHeight - (u32)c.GetHeight()));
		UWindow::SetVisible(win->mWindow, 1);
		return list;
	}

	CSceneList *mLists[2] = {};
	CSceneDragHandler mDragHandler;
};

}

int main()
{
	return RunScene([] {
		CListSceneApp app;
		SColor back, fore, grid;
		UUserInterface::GetHighlightColor(&back, &fore);
		UUserInterface::GetSysColor(4, grid);
		Say("colors highlight=%s highlighttext=%s grid=%s", HexColor(back).c_str(), HexColor(fore).c_str(),
			HexColor(grid).c_str());
		app.Open();
		Say("ready");
		app.Run();
	});
}
