/*
 * Builds the Servers window: a row of buttons, a search field, a count label, a delete button and
 * a scrolling tree of server rows. The tree draws each row in icon, name, user and description
 * columns laid out by RowColumns. It widens the description column to the longest description
 * noted so far. Root rows are told apart by Flags: 0 marks the bookmark root, whose children draw
 * no user column. Row insertions and removals made inside an update are collected and applied as
 * one resize and refresh in EndUpdate.
 */
#include "CMyServerWindow.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "Corvane.h"
#include "UEditText.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UIcon.h"
#include "UMemory.h"
#include "UText.h"
#include "UUserInterface.h"
#include "UWindow.h"
#include <algorithm>

namespace {

enum { kWinWidth = 330, kWinHeight = 334, kMinWidth = 300, kMinHeight = 150, kAutoCentred = 2, kAutoReference = 4 };
enum : u32 { kCollapseIcon = 240, kDiscloseIcon = 241, kTreeBehaviour = 97 };
enum : u32 { kSysColor_ButtonText = 6, kSysColor_HighlightText = 9 };
enum : u16 { kIconAlign = 96, kSelectedIconMode = 0x4000, kTextLeft = 0x40, kTextRight = 0x42 };
enum : s32 {
	kIconInset = 4, kIconTop = 2, kIconSize = 16, kNameGap = 10, kNameWidth = 220, kRootNameShorter = 14,
	kUserGap = 12, kUserWidth = 62, kRootUserWider = 14, kDescGap = 14, kDescExtra = 14, kDescMeasureExtra = 10,
	kRightMargin = 14
};
const s32 kMaxLimit = 0x7FFF;
const u16 kDefaultPort = 5500;

CIconButtonView *MakeIconButton(CContainerView *inContainer, const SRect &inBounds, s32 inIcon, u32 inID,
	u32 inCommand, const char *inTooltip)
{
	CIconButtonView *b = new CIconButtonView(inContainer, inBounds, inCommand, nullptr, inIcon, 0, nullptr);
	b->mID = inID;
	b->SetTooltipMsg((const u8 *)inTooltip);
	b->SetVisible(true);
	return b;
}

CLabelView *MakeLabel(CContainerView *inContainer, const SRect &inBounds, const u8 *inText)
{
	CLabelView *l = new CLabelView(inContainer, inBounds, inText, UFontDesc::New(nullptr, 0, 9, 0));
	l->SetVisible(true);
	return l;
}

// Levels 0 and 1 both count as root.
bool IsRoot(u32 inLevel) { return inLevel <= 1; }

// The columns of a row, from the content's left edge (past the disclosure column and the level's indent).
struct SColumns {
	SRect icon, name, user, desc;
};

// Worked for a root at content left 0, with level width L and description width M: icon 4 to 20,
// name 30 to 236, user 248 to 324 + L, description 338 + L to 352 + L + M. A deeper row's name
// runs from 30 to 250 and its user column from 262 to 324.
SColumns RowColumns(const SRect &inContent, bool inRoot, s32 inLevelWidth, u32 inMaxWidth)
{
	SColumns c;
	s32 top = inContent.top, bottom = inContent.bottom;
	s32 iconLeft = inContent.left + kIconInset;
	c.icon = SRect(iconLeft, top + kIconTop, iconLeft + kIconSize, top + kIconTop + kIconSize);
	s32 nameLeft = c.icon.right + kNameGap;
	s32 nameRight = c.icon.right + kNameGap + kNameWidth - (inRoot ? kRootNameShorter : 0);
	c.name = SRect(nameLeft, top, nameRight, bottom);
	s32 userLeft = nameRight + kUserGap;
	s32 userRight = userLeft + kUserWidth + (inRoot ? inLevelWidth + kRootUserWider : 0);
	c.user = SRect(userLeft, top, userRight, bottom);
	s32 descLeft = userRight + kDescGap;
	c.desc = SRect(descLeft, top, descLeft + (s32)inMaxWidth + kDescExtra, bottom);
	return c;
}

}

// Prints the address's four bytes in memory order, lowest address first, and adds the port only
// when it is not 5500.
void _FormatServerAddress(u32 inAddress, u16 inPort, u8 *outText)
{
	const u8 *b = (const u8 *)&inAddress;
	if (inPort == kDefaultPort)
		outText[0] = (u8)UText::Format(outText + 1, 255, "%hu.%hu.%hu.%hu", (u16)b[0], (u16)b[1], (u16)b[2], (u16)b[3]);
	else
		outText[0] = (u8)UText::Format(outText + 1, 255, "%hu.%hu.%hu.%hu:%hu", (u16)b[0], (u16)b[1], (u16)b[2],
			(u16)b[3], inPort);
}

// ---- The tree view ----

CMyServerTreeView::CMyServerTreeView(CScrollerView *inScroller, const SRect &inBounds, CMyServerWindow *inWin)
	: CTreeView<SMyServerInfo>(inScroller, inBounds, kCollapseIcon, kDiscloseIcon), mServerWin(inWin),
	  mScroller(inScroller), mMaxWidth(0), mBigDescChanged(false),
	  mPostOnExpand(true), mUpdateDepth(0), mRowsChanged(false)
{
	mBigDesc[0] = 0;
	mCellHeight = kServersRowHeight;
	SetBehaviour(kTreeBehaviour);
	mCommandID = kSrvCmd_TreeOpen;
	mSizing = sizing_FullHeight | sizing_FullWidth;
}

void CMyServerTreeView::SelectionChanged(u32 inIndex, SMyServerInfo *inItem, bool inSelected)
{
	if (!mServerWin || !mServerWin->mTrash) return;
	if (inSelected) {
		// Delete is enabled only for a root row with nonzero Flags, so the bookmark root (Flags 0)
		// and every child row leave it disabled.
		mServerWin->mTrash->SetEnable(IsRoot(GetTreeItemLevel(inIndex)) && inItem && inItem->Flags != 0);
		return;
	}
	// On a deselection the first row still selected decides, and Delete is disabled when no row is
	// selected.
	u32 first = GetFirstSelectedTreeItem();
	SMyServerInfo *item = first ? GetTreeItem(first) : nullptr;
	mServerWin->mTrash->SetEnable(item && IsRoot(GetTreeItemLevel(first)) && item->Flags != 0);
}

void CMyServerTreeView::DisclosureChanged(u32 inIndex, SMyServerInfo *inItem, u8 inState)
{
	// Only the expansion of a row that has no children yet asks for a refresh, with the row's
	// Flags as the tracker's id; mPostOnExpand can turn this off.
	if (inState != disclosure_Expanded || !inItem || !mPostOnExpand || GetChildTreeCount(inIndex) != 0 || !gApp)
		return;
	u16 id = inItem->Flags;
	gApp->PostAppMessage(msg_RefreshTracker, &id, sizeof(id));
}

void CMyServerTreeView::ItemsInserted(u32 inRow, u32 inCount)
{
	// While an update is open the base class is not told; EndUpdate resizes and refreshes once
	// instead.
	if (mUpdateDepth) mRowsChanged = true;
	else CTreeView<SMyServerInfo>::ItemsInserted(inRow, inCount);
}

void CMyServerTreeView::ItemsRemoved(u32 inRow, u32 inCount)
{
	if (mUpdateDepth) mRowsChanged = true;
	else CTreeView<SMyServerInfo>::ItemsRemoved(inRow, inCount);
}

void CMyServerTreeView::EndUpdate()
{
	// Only the outermost EndUpdate acts; one called with no update open acts at once.
	if (mUpdateDepth && --mUpdateDepth) return;
	if (!mRowsChanged) return;
	mRowsChanged = false;
	ResizeToSizing();
	Refresh();
}

void CMyServerTreeView::NoteDesc(const u8 *inDesc)
{
	// Keeps the longest description by byte count, not by drawn width; its width is measured in
	// Draw, where an image to measure with is at hand.
	if (!inDesc || inDesc[0] <= mBigDesc[0]) return;
	UMemory::Copy(mBigDesc, inDesc, inDesc[0] + 1u);
	mBigDescChanged = true;
}

u32 CMyServerTreeView::GetFullWidth() const
{
	s32 levelWidth = mLevelWidth;
	SRect row(0, 0, 0, 0);
	SColumns c = RowColumns(row, true, levelWidth, mMaxWidth);
	// Root columns give the widest row, and 24 more is added for the disclosure column. With level
	// width L and description width M the tree needs 390 + L + M, or the scroller's visible width
	// when that is more.
	u32 needed = (u32)(c.desc.right + kRightMargin) + 24;	// the disclosure column comes first
	u32 visible = mScroller ? mScroller->GetVisibleContentWidth() : (u32)mBounds.GetWidth();
	return std::max(needed, visible);
}

void CMyServerTreeView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	UGraphics::SetFont(inImage, fd_Default9);
	if (mBigDescChanged) {
		mBigDescChanged = false;
		u32 width = UGraphics::GetTextWidth(inImage, mBigDesc + 1, mBigDesc[0]) + kDescMeasureExtra;
		// The description column only ever widens, never narrows.
		if (width > mMaxWidth) {
			mMaxWidth = width;
			SetFullWidth();
		}
	}
	CTreeView<SMyServerInfo>::Draw(inImage, inUpdate, inDepth);
}

void CMyServerTreeView::ItemDraw(u32 inIndex, u32 inLevel, SMyServerInfo *inItem, STreeViewItem *inNode,
	TImage inImage, const SRect &inContent, const SRect &, u32)
{
	if (!inItem) return;
	bool root = IsRoot(inLevel);
	// A root's user text is rebuilt on every draw as its child count over its Address value, such
	// as "12/40". This replaces any status message set there while Address is not 0.
	if (root && inItem->Address)
		inItem->User[0] = (u8)UText::Format(inItem->User + 1, kMaxUserText, "%lu/%lu",
			(unsigned long)GetChildTreeCount(inIndex), (unsigned long)inItem->Address);
	// Highlight colours are used only while the row is selected, focused and enabled.
	bool lit = inNode && inNode->bIsSelected && mState == viewState_Focused && IsEnabled();
	SColor color;
	UUserInterface::GetSysColor(lit ? kSysColor_HighlightText : kSysColor_ButtonText, color);
	SColumns c = RowColumns(inContent, root, (s32)mLevelWidth, mMaxWidth);
	UIcon::Draw(inItem->Icon, inImage, c.icon, kIconAlign, lit ? kSelectedIconMode : 0);
	// A font brings its own colour: the row's colour goes on after it.
	UGraphics::SetFont(inImage, fd_Default9Bold);
	UGraphics::SetInkColor(inImage, color);
	if (inItem->Name) UGraphics::DrawTruncText(inImage, c.name, inItem->Name + 1, inItem->Name[0], 0, kTextLeft);
	UGraphics::SetFont(inImage, fd_Default9);
	UGraphics::SetInkColor(inImage, color);
	u32 parent = root ? 0 : GetParentTreeIndex(inIndex);
	SMyServerInfo *parentItem = parent ? GetTreeItem(parent) : nullptr;
	// Children of the bookmark root draw no user column.
	bool bookmark = parentItem && parentItem->Flags == 0;
	if (root || !bookmark) UGraphics::DrawText(inImage, c.user, inItem->User + 1, inItem->User[0], 0, kTextRight);
	if (inItem->Desc) UGraphics::DrawTruncText(inImage, c.desc, inItem->Desc + 1, inItem->Desc[0], 0, kTextLeft);
}

u32 CMyServerTreeView::GetRootIndex(u16 inFlags) const
{
	SMyServerInfo *item = nullptr;
	u32 index = 0;
	// Walks the rows with GetNextTreeItem and answers the first whose Flags match; 0 means no such
	// row, which the callers check.
	while (GetNextTreeItem(item, index, true))
		if (item->Flags == inFlags) return index;
	return 0;
}

void CMyServerTreeView::SetStatusMsg(u16 inID, const u8 *inText)
{
	u32 index = GetRootIndex(inID);
	SMyServerInfo *item = index ? GetTreeItem(index) : nullptr;
	if (!item) return;
	// The text goes into the root's user column, cut to kMaxUserText.
	_CopyPString(item->User, inText, kMaxUserText);
	RefreshTreeItem(index);
}

SMyServerInfo *CMyServerTreeView::GetSelectedServInfo(bool *outIsBookmark) const
{
	if (outIsBookmark) *outIsBookmark = false;
	u32 index = GetFirstSelectedTreeItem();
	// Null when nothing is selected or when the first selected row is a root.
	if (!index || IsRoot(GetTreeItemLevel(index))) return nullptr;
	u32 parent = GetParentTreeIndex(index);
	SMyServerInfo *parentItem = parent ? GetTreeItem(parent) : nullptr;
	if (outIsBookmark) *outIsBookmark = parentItem && parentItem->Flags == 0;
	return GetTreeItem(index);
}

// ---- The window ----

CMyServerWindow::CMyServerWindow()
	: CWindow(SRect(0, 0, kWinWidth, kWinHeight), windowLayer_Document, windowOption_Resizable),
	  mServerNumLabl(nullptr), mTxtChatz(nullptr), mFilterText(nullptr), mTrash(nullptr), mScrChatz(nullptr),
	  mServerTreeView(nullptr)
{
	mAddy[0] = 0;
	UWindow::SetTitle(mWindow, (const u8 *)"\x07" "Servers");
	UWindow::SetLimits(mWindow, kMinWidth, kMinHeight, kMaxLimit, kMaxLimit);
	CContainerView *root = new CContainerView(this, SRect(0, 0, kWinWidth, kWinHeight));
	root->SetVisible(true);
	MakeIconButton(root, SRect(3, 3, 27, 27), 411, kSrvID_Connect, 0, "\x11" "Connect to Server");
	MakeIconButton(root, SRect(30, 3, 54, 27), 232, 0, kSrvCmd_AddTracker, "\x0B" "Add Tracker");
	MakeIconButton(root, SRect(57, 3, 81, 27), 205, kSrvID_Refresh, 0, "\x07" "Refresh");
	MakeLabel(root, SRect(88, 8, 135, 24), (const u8 *)"\x07" "Search:");
	CScrollerView *search = CTextView::MakeTextFieldView(root, SRect(140, 2, 222, 28), scrollerOpt_StandardBox,
		&mFilterText);
	search->mSizing = sizing_RightSticky;
	if (fd_Default9) mFilterText->SetFont(fd_Default9);
	mFilterText->mCommandID = kSrvCmd_Search;
	mFilterText->SetEnterKeyAction(2, 2);
	search->SetVisible(true);
	mServerNumLabl = MakeLabel(root, SRect(230, 8, 300, 24), (const u8 *)"\x03" "0/0");
	mServerNumLabl->mSizing = sizing_LeftSticky | sizing_RightSticky;
	mTrash = MakeIconButton(root, SRect(303, 3, 327, 27), 212, kSrvID_Delete, 0, "\x06" "Delete");
	mTrash->mSizing = sizing_LeftSticky | sizing_RightSticky;
	mTrash->SetEnable(false);
	mScrChatz = new CScrollerView(root, SRect(-2, 30, 332, 336),
		scrollerOpt_HorizBar | scrollerOpt_VertBar | scrollerOpt_StandardBox, 0);
	mScrChatz->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mScrChatz->SetCanFocus(true);
	mScrChatz->SetVisible(true);
	// The tree starts as wide as the scroller's visible content and zero high; its sizing flags
	// cover both directions from there.
	SRect content(0, 0, (s32)mScrChatz->GetVisibleContentWidth(), 0);
	mServerTreeView = new CMyServerTreeView(mScrChatz, content, this);
	mServerTreeView->SetCanFocus(true);
	mServerTreeView->SetVisible(true);
	root->SetFocusView(mScrChatz);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

void CMyServerWindow::UserZoom(const SMouseMsgData &)
{
	SRect r, zoomed;
	UWindow::GetBounds(mWindow, r);
	r.right = r.left + (s32)mServerTreeView->GetFullWidth() + 15;
	r.bottom = r.top + (s32)mServerTreeView->GetFullHeight() + 46;
	// The platform chooses the zoomed bounds around the tree's full size; when it answers false
	// the window stays as it is.
	if (UWindow::GetZoomBounds(mWindow, r, zoomed)) SetBounds(zoomed);
}

void CMyServerWindow::GetSearchText(u8 *outText) const
{
	// At most 255 bytes, with the length byte in front.
	outText[0] = (u8)UEditText::GetText(mFilterText->mText, outText + 1, 255);
}
