/*
 * Shows a category's articles as a threaded tree drawn in columns, and keeps their read marks in
 * step with a shared read list. SetItemsFromData parses a listing, threads it and fills the tree
 * with each parent before its replies. ItemDraw paints each row from right to left. Mouse, key and
 * focus handlers flip marks or notify the owner through the installed callbacks. The read list is
 * reference counted through SetReadList, and the destructor calls it with null to let the list go.
 */
#include "CMyNewsArticleTreeView.h"
#include "CMyNewsCategoryListView.h"
#include "CMyNewsReadHistory.h"
#include "UDateTime.h"
#include "UError.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UIcon.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UText.h"
#include "UUserInterface.h"
#include <algorithm>

namespace {

enum : u32 { kSysColor_HiliteText = 9, kDateOption_Time = 0x10, kDateOption_ShortDate = 1 };
enum : u16 { kLeftAlign = 0x41, kRightAlign = 0x42, kIconAlign = 0x60 };
// Pixel widths of the columns laid out leftwards from the row's right edge, each followed by
// kColumnGap; the title gets what is left after kTitleLeft.
enum : s32 { kColumnGap = 10, kTimeWidth = 50, kDateWidth = 50, kPosterWidth = 60, kSizeWidth = 20, kTitleLeft = 24,
	kRootIconLeft = 2, kRootIconRight = 18 };

// Given to the base as the item disposer, so articles the tree owns are freed with UMemory when
// rows are removed.
void FreeArticle(SMyNewsArticle *inArticle)
{
	UMemory::Dispose((TPtr)inArticle);
}

}	// namespace

// Shared by all instances and loaded by the first constructor that finds it unset.
TIcon CMyNewsArticleTreeView::sThreadRootIcon = nullptr;

CMyNewsArticleTreeView::CMyNewsArticleTreeView(CViewHandler *inHandler, const SRect &inBounds, CNZReadList *inReadList)
	: CMyTreeStatusView<SMyNewsArticle>(inHandler, inBounds, FreeArticle), mSelectionProc(nullptr),
	  mFocusProc(nullptr), mSelectionContext(nullptr), mKeyDownTime(0), mReadList(nullptr)
{
	SetBehaviour(kNewsItemBehaviour);
	SetCanFocus(true);
	mSizing = sizing_RightSticky | sizing_FullHeight;
	if (!sThreadRootIcon) sThreadRootIcon = UIcon::Load(223);
	SetReadList(inReadList);
}

CMyNewsArticleTreeView::~CMyNewsArticleTreeView()
{
	SetReadList(nullptr);
}

void CMyNewsArticleTreeView::SetReadList(CNZReadList *inList)
{
	// Reassigning the list the view already holds returns here, so its reference count is left as
	// it was.
	if (inList == mReadList) return;
	if (inList) inList->Retain();
	if (mReadList) mReadList->Release();
	mReadList = inList;
}

void CMyNewsArticleTreeView::DeleteAll()
{
	RemoveChildItems(0);
}

bool CMyNewsArticleTreeView::SetItemsFromData(const void *inData, u32 inSize)
{
	SMyArticleListing listing;
	// A listing too short for its header returns before DeleteAll, so the view keeps its old rows;
	// past this point the old rows are gone even if the listing turns out empty.
	if (!ReadArticleListing(inData, inSize, listing)) return false;
	DeleteAll();
	if (!listing.count) return false;
	if (mReadList) mReadList->mTotalCount = listing.count;
	// Without a read list every article starts unread, so every title draws bold.
	for (SMyNewsArticle *a : listing.articles) a->read = mReadList && mReadList->CheckRead(a->id);
	std::vector<s32> parent;
	std::vector<u32> order;
	// The fill loop below needs each parent ahead of its replies in order, because a reply looks
	// up treeIndex of its parent, which must already be set.
	ThreadArticles(listing, parent, order);
	std::vector<u32> treeIndex(listing.articles.size(), 0), children(listing.articles.size(), 0);
	// Counts replies so each node knows whether it gets a disclosure control; for parent {-1, 0,
	// 0, 1}, children becomes {2, 1, 0, 0}.
	for (size_t i = 0; i < parent.size(); i++)
		if (parent[i] >= 0) children[parent[i]]++;
	// EndFilling must run on both the normal and the throwing path, hence the catch that calls it
	// before rethrowing.
	mFilling = true;
	try {
		for (u32 k : order) {
			u32 parentIndex = parent[k] >= 0 ? treeIndex[parent[k]] : 0;
			SMyNewsArticle *a = listing.articles[k];
			u32 index = AddTreeItem(parentIndex, a, children[k] != 0);
			if (!index) index = AddTreeItem(0, a, children[k] != 0);	// past the deepest level: a thread root
			if (!index) __Fail(errorType_General, 2);
			// Hands ownership of the article to the tree so the listing does not free it as well.
			listing.Take(k);
			treeIndex[k] = index;
			// A thread root starts collapsed, a reply deeper down expanded.
			if (children[k] && GetTreeItemLevel(index) > 1) SetDisclosure(index, disclosure_Expanded);
		}
	} catch (...) {
		EndFilling();
		throw;
	}
	EndFilling();
	// A truncated listing still shows the articles read before the cut, then raises.
	if (listing.cut) __Fail(errorType_General, 9);
	// Only a whole listing tells which ids are no longer on the server.
	if (mReadList) mReadList->PurgeUnchecked();
	return GetTreeCount() != 0;
}

// Checks only the descendants from inIndex + 1 to the subtree end; for a leaf the end equals
// inIndex, the loop is empty and the answer is false.
bool CMyNewsArticleTreeView::IsSubtreeUnread(u32 inIndex) const
{
	u32 end = mTreeView.GetSubtreeEnd(inIndex);
	for (u32 i = inIndex + 1; i <= end; i++)
		if (!GetTreeItem(i)->read) return true;
	return false;
}

void CMyNewsArticleTreeView::ItemDraw(u32 inIndex, u32 inLevel, SMyNewsArticle *inItem, STreeViewItem *inNode,
	TImage inImage, const SRect &inContent, const SRect &, u32)
{
	if (!inItem) return;
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	bool lit = inNode->bIsSelected && mState == viewState_Focused && IsEnabled();
	SColor ink = color_Black;
	if (lit) UUserInterface::GetSysColor(kSysColor_HiliteText, ink);
	UGraphics::SetInkColor(inImage, ink);
	SRect area(inContent.left, inContent.top + 3, inContent.right, inContent.bottom - 2);
	// With content right 500: time 440–490, date 380–430, poster 310–370, the size column ends at
	// 300, and the title runs from left + 24 to 270.
	s32 right = area.right - kColumnGap;
	u8 text[64];
	u32 n = UDateTime::DateToText(inItem->dts, text, sizeof(text), kDateOption_Time);
	UGraphics::DrawTruncText(inImage, SRect(right - kTimeWidth, area.top, right, area.bottom), text, n, 0, kLeftAlign);
	right -= kTimeWidth + kColumnGap;
	n = UDateTime::DateToText(inItem->dts, text, sizeof(text), kDateOption_ShortDate);
	UGraphics::DrawTruncText(inImage, SRect(right - kDateWidth, area.top, right, area.bottom), text, n, 0, kLeftAlign);
	right -= kDateWidth + kColumnGap;
	UGraphics::DrawTruncText(inImage, SRect(right - kPosterWidth, area.top, right, area.bottom), inItem->poster + 1,
		inItem->poster[0], 0, kLeftAlign);
	right -= kPosterWidth + kColumnGap;
	// Rounds up to whole kilobytes, so 1 byte and 1024 bytes give 1K while 1025 gives 2K; widening
	// to u64 keeps size + 1023 from wrapping.
	n = UText::Format(text, sizeof(text), "%luK", (unsigned long)(((u64)inItem->size + 1023) / 1024));
	UGraphics::DrawText(inImage, SRect(right - kSizeWidth - 20, area.top, right, area.bottom), text, n, 0, kRightAlign);
	right -= kSizeWidth + kColumnGap;
	// A collapsed parent is also bold when any hidden reply is unread, so unread replies stay
	// visible in a closed thread.
	bool bold = !inItem->read || (inNode->nDisclosure == disclosure_Collapsed && IsSubtreeUnread(inIndex));
	if (!inItem->flavCount && !lit) UGraphics::SetInkColor(inImage, color_Gray);
	UGraphics::SetFontEffect(inImage, bold ? fontEffect_Bold : 0);
	SRect title(inContent.left + kTitleLeft, area.top, right, area.bottom);
	// Columns can leave no room in a narrow view; the title is skipped then.
	if (title.right > title.left)
		UGraphics::DrawTruncText(inImage, title, inItem->title + 1, inItem->title[0], 0, kLeftAlign);
	UGraphics::SetFontEffect(inImage, 0);
	// Only top-level rows, which are the thread roots, get the icon, centred vertically in a
	// 16-pixel band.
	if (inLevel == 1 && sThreadRootIcon) {
		s32 y = inContent.top + (inContent.GetHeight() - 16) / 2;
		UIcon::Draw(sThreadRootIcon, inImage,
			SRect(inContent.left + kRootIconLeft, y, inContent.left + kRootIconRight, y + 16), kIconAlign, 0);
	}
}

// An Alt-click only toggles the mark: selecting the article would fetch it and mark it read again.
void CMyNewsArticleTreeView::ItemMouseDown(u32 inRow, const SMouseMsgData &inMsg)
{
	if (inMsg.mods & kMod_Alt) TreeItemMouseDown(ConvertListToTree(inRow), inMsg);
	else CMyTreeStatusView<SMyNewsArticle>::ItemMouseDown(inRow, inMsg);
}

void CMyNewsArticleTreeView::TreeItemMouseDown(u32 inIndex, const SMouseMsgData &inMsg)
{
	SMyNewsArticle *a = (inMsg.mods & kMod_Alt) ? GetTreeItem(inIndex) : nullptr;
	if (!a) return;
	a->read = !a->read;
	if (mReadList) mReadList->SetRead(a->id, a->read != 0);
	RefreshTreeItem(inIndex);
	// Ancestors are redrawn as well, because a collapsed ancestor's bold depends on the marks in
	// its subtree.
	for (u32 up = GetParentTreeIndex(inIndex); up; up = GetParentTreeIndex(up)) RefreshTreeItem(up);
}

bool CMyNewsArticleTreeView::KeyDown(const SKeyMsgData &inMsg)
{
	// Arrow keys stamp the time; the explorer compares it with its delay to defer loading while
	// the user steps through rows.
	if (inMsg.keyCode >= kKey_Up && inMsg.keyCode <= kKey_Right) mKeyDownTime = UDateTime::GetMilliseconds();
	return CMyTreeStatusView<SMyNewsArticle>::KeyDown(inMsg);
}

// The explorer's Delete button deletes articles exactly while this list has the keys.
bool CMyNewsArticleTreeView::ChangeState(u16 inState)
{
	bool wasFocused = mState == viewState_Focused;
	bool changed = CMyTreeStatusView<SMyNewsArticle>::ChangeState(inState);
	// The callback fires only when focus is actually gained or lost, not on every state change.
	if (changed && wasFocused != (mState == viewState_Focused) && mFocusProc) mFocusProc(mSelectionContext);
	return changed;
}

void CMyNewsArticleTreeView::SelectionChanged(u32, SMyNewsArticle *, bool)
{
	if (mSelectionProc) mSelectionProc(mSelectionContext);
}

u32 CMyNewsArticleTreeView::GetSelectedItemNameAndID(u8 *outTitle) const
{
	u32 index = GetFirstSelectedTreeItem();
	SMyNewsArticle *a = index ? GetTreeItem(index) : nullptr;
	if (outTitle) {
		// The title is copied length-prefixed, so outTitle must hold the title's length byte plus
		// up to 255 bytes; passing null asks for the id only.
		outTitle[0] = a ? a->title[0] : 0;
		if (a) UMemory::Copy(outTitle + 1, a->title + 1, a->title[0]);
	}
	return a ? a->id : 0;
}

u32 CMyNewsArticleTreeView::ReadSelectedItemNameAndID(u8 *outTitle)
{
	u32 index = GetFirstSelectedTreeItem();
	u32 id = GetSelectedItemNameAndID(outTitle);
	// Marks only the view's copy; the read list is left untouched here.
	if (index && !GetTreeItem(index)->read) {
		GetTreeItem(index)->read = 1;
		RefreshTreeItem(index);
	}
	return id;
}

u32 CMyNewsArticleTreeView::FindArticle(u32 inID) const
{
	// Linear scan over every tree index, returning the first match.
	for (u32 i = 1; i <= GetTreeCount(); i++)
		if (GetTreeItem(i)->id == inID) return i;
	return 0;
}

void CMyNewsArticleTreeView::SetSelectedItem(u32 inID)
{
	// Deselection comes first, so an id that is not found leaves nothing selected.
	DeselectAllTreeItems();
	u32 index = FindArticle(inID);
	if (!index) return;
	MakeTreeItemVisible(index);
	SelectTreeItem(index, true);
	MakeTreeItemVisibleInList(index, kItemShowOptions);
}

void CMyNewsArticleTreeView::SetCurrentItem(u32 inID)
{
	SetSelectedItem(inID);
	// Looked up again because SetSelectedItem does not hand back the index.
	u32 index = FindArticle(inID);
	if (!index) return;
	GetTreeItem(index)->read = 1;
	RefreshTreeItem(index);
}
