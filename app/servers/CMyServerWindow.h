#pragma once
// The Servers window: the Bookmarks row and one row per tracker with their servers below, a search box, and the
// buttons to connect, add a tracker, refresh and delete a tracker.
#include "CTreeView.h"
#include "CWindow.h"

class CIconButtonView;
class CLabelView;
class CScrollerView;
class CTextView;
class CMyServerWindow;

// One row of the server tree; the model tree owns it and its strings.
struct SMyServerInfo {
	TIcon Icon;
	u32 Address;	// server rows: IPv4 in network order; root rows: their server rows in the model
	u16 Port;	// host order; 0 for bookmarks
	u16 uCount;	// users online
	u16 Flags;	// root rows: the tracker's id, 0 for the Bookmarks row; server rows: 0
	u8 User[50];	// length-prefixed, at most 49: a status text or a count
	u8 *Name;	// heap length-prefixed strings
	u8 *Desc;
	u8 *SearchName;	// lower-cased copies for server rows and bookmarks
	u8 *SearchDesc;
};

// Commands of the Servers window and the tracker editor, taken by the tracker from any window.
enum : u32 {
	kSrvCmd_AddTracker = 202,
	kSrvCmd_Search = 204,
	kSrvCmd_TreeOpen = 209,
	kSrvCmd_Guest = 210,
	kSrvCmd_Account = 211,
	kSrvCmd_SaveTracker = 212,
	kSrvCmd_Disclose = 213,
	kSrvCmd_CancelTracker = 10001
};
// View ids of the Servers window that reach the application's own routing.
enum : u32 { kSrvID_Connect = 1001, kSrvID_Refresh = 1027, kSrvID_Delete = 1102 };

enum : u32 {
	kBookmarksRowIcon = 401,
	kTrackerRowIcon = 232,
	kServerRowIcon = 233,
	kBookmarkRowIcon = 408,
	kServersWinIcon = 420,
	kMaxUserText = 49,
	kServersRowHeight = 19
};

class CMyServerTreeView : public CTreeView<SMyServerInfo> {
public:
	CMyServerTreeView(CScrollerView *inScroller, const SRect &inBounds, CMyServerWindow *inWin);
	void SelectionChanged(u32 inIndex, SMyServerInfo *inItem, bool inSelected) override;
	void DisclosureChanged(u32 inIndex, SMyServerInfo *inItem, u8 inState) override;
	using CTreeView<SMyServerInfo>::ItemDraw;
	void ItemDraw(u32 inIndex, u32 inLevel, SMyServerInfo *inItem, STreeViewItem *inNode, TImage inImage,
		const SRect &inContent, const SRect &inUpdate, u32 inOptions) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	u32 GetFullWidth() const override;
	void ItemsInserted(u32 inRow, u32 inCount) override;
	void ItemsRemoved(u32 inRow, u32 inCount) override;

	// Between these, rows come and go without a redraw or a new size each: one of both at the end. They nest.
	void BeginUpdate() { mUpdateDepth++; }
	void EndUpdate();

	// Keeps the longest description by length; every row added to the view passes its Desc here first.
	void NoteDesc(const u8 *inDesc);
	u32 GetRootIndex(u16 inFlags) const;	// view index of the root with these Flags, 0 when none
	void SetStatusMsg(u16 inID, const u8 *inText);	// cut to 49 characters; the row is redrawn
	// The first selected row when it is a server row; outIsBookmark: its parent is the Bookmarks row.
	SMyServerInfo *GetSelectedServInfo(bool *outIsBookmark) const;

	CMyServerWindow *mServerWin;
	CScrollerView *mScroller;
	u32 mMaxWidth;	// of the description column, only grows
	u8 mBigDesc[256];
	bool mBigDescChanged;
	bool mPostOnExpand;	// off while the tracker expands a row itself: only the user's expansions list
	u32 mUpdateDepth;
	bool mRowsChanged;	// while updating
};

// Holds the tree view's update for a scope.
class StServerTreeUpdate {
public:
	explicit StServerTreeUpdate(CMyServerTreeView *inView) : mView(inView) { mView->BeginUpdate(); }
	~StServerTreeUpdate() { mView->EndUpdate(); }
	StServerTreeUpdate(const StServerTreeUpdate &) = delete;
	StServerTreeUpdate &operator=(const StServerTreeUpdate &) = delete;

private:
	CMyServerTreeView *mView;
};

class CMyServerWindow : public CWindow {
public:
	CMyServerWindow();	// hidden, centred, titled "Servers"
	void UserZoom(const SMouseMsgData &inMsg) override;
	void GetSearchText(u8 *outText) const;	// length-prefixed, at most 255

	CLabelView *mServerNumLabl;
	CTextView *mTxtChatz;	// no operation sets it
	CTextView *mFilterText;
	CIconButtonView *mTrash;
	CScrollerView *mScrChatz;
	CMyServerTreeView *mServerTreeView;
	u8 mAddy[256];	// kept empty
};

// The row's texts as drawn: the root's count, the server's address.
void _FormatServerAddress(u32 inAddress, u16 inPort, u8 *outText);	// length-prefixed, 255 at most
