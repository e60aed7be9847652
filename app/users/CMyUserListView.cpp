/*
 * Shows the users held in mUserList as rows. Each change is made to mUserList first and then
 * reported to the base list view with 1-based rows through ItemsInserted, ItemsRemoved or
 * RefreshItem, so the view's row count, read through GetItemCount, follows the list. Draw sets the
 * bold system font once and raises mBoldNames, so ItemDraw does not switch bold on and off for
 * every row; a drag image, drawn outside Draw, sets its own font and bold. While the list is
 * empty, the status text of CMyListStatusView is drawn instead of rows. DragSelectedUser builds a
 * drag from the first selected row and checks afterwards that the list still exists.
 */
#include "CMyUserListView.h"
#include "UFontDesc.h"
#include "UDragAndDrop.h"
#include "UGraphics.h"
#include "UIcon.h"
#include "UMemory.h"
#include "URegion.h"
#include "UUserInterface.h"
#include <algorithm>

const u8 kNotConnectedStatus[] =
	"\x56" "You are not connected.\r\rClick the \"Connect\" or \"Servers\" button to connect to a Server";

namespace {

enum : u32 { kSysColor_Grid = 3, kSysColor_Text = 6, kSysColor_HiliteText = 9 };
enum : u16 { kIconAlign = 0x60, kIconSelectedMode = 0x4000, kNameAlign = 0x41 };
enum : s32 { kIconLeft = 10, kIconTop = 2, kIconSize = 16, kNameLeft = 36, kFlagRight = 10, kFlagGap = 4 };
enum : u32 { kDrawOption_DragImage = 4 };
enum : s32 { kDisconnectIconID = 192, kRefMessageIconID = 226, kRefChatIconID = 227 };

const SColor kPaleRed = {0xEEEE, 0x7777, 0x7777};
const SColor kRed = {0xDDDD, 0, 0};

// Picks the name's ink from its flags. Gray and red together give the pale red, and either one
// alone gives gray or red. Only a name with neither flag follows the system text colour, or the
// highlight text colour when the row is lit.
SColor NameColor(u16 inFlags, bool inLit)
{
	bool gray = (inFlags & kUserFlag_Gray) != 0, red = (inFlags & kUserFlag_Red) != 0;
	if (gray && red) return kPaleRed;
	if (gray) return color_Gray7;
	if (red) return kRed;
	SColor c;
	UUserInterface::GetSysColor(inLit ? kSysColor_HiliteText : kSysColor_Text, c);
	return c;
}

}	// namespace

CMyUserListView::CMyUserListView(CViewHandler *inHandler, const SRect &inBounds)
	: CMyListStatusView(inHandler, inBounds), mDisconnectIcon(nullptr), mRefMessageIcon(nullptr), mRefChatIcon(nullptr)
{
	// The three flag icons are loaded once for each view and released in the destructor; ItemDraw
	// skips any flag icon that is null.
	mDisconnectIcon = UIcon::Load(kDisconnectIconID);
	mRefMessageIcon = UIcon::Load(kRefMessageIconID);
	mRefChatIcon = UIcon::Load(kRefChatIconID);
}

CMyUserListView::~CMyUserListView()
{
	UIcon::Release(mDisconnectIcon);
	UIcon::Release(mRefMessageIcon);
	UIcon::Release(mRefChatIcon);
}

u32 CMyUserListView::GetItemCount() const { return mUserList.GetCount(); }

void CMyUserListView::AddListFromFields(TFieldData inList)
{
	// Rows are 1-based, so the new rows start one past the current last row: with 4 users and 3
	// added, rows 5 to 7 are reported. Nothing is reported when none were added.
	u32 first = mUserList.GetCount() + 1;
	if (u32 added = mUserList.AddFromFields(inList)) ItemsInserted(first, added);
}

void CMyUserListView::AddUser(u16 inID, s16 inIcon, u16 inFlags, const void *inName, u32 inSize)
{
	mUserList.Add(inID, inIcon, inFlags, inName, inSize);
	// The user is appended, so its row is the new count.
	ItemsInserted(mUserList.GetCount(), 1);
}

bool CMyUserListView::UpdateUser(u16 inID, s16 inIcon, u16 inFlags, const void *inName, u32 inSize, u8 *outOldName)
{
	// Update answers the user's 1-based row, or 0 when the id is not listed. Only a listed row is
	// redrawn; ProcessTran_NotifyChangeUser adds the user when this answers false.
	u32 index = mUserList.Update(inID, inIcon, inFlags, inName, inSize, outOldName);
	if (index) RefreshItem(index);
	return index != 0;
}

bool CMyUserListView::DeleteUserByID(u16 inID, u8 *outName)
{
	// Remove answers the row the user had, or 0 for an unknown id, so the view drops only a row
	// that existed.
	u32 index = mUserList.Remove(inID, outName);
	if (index) ItemsRemoved(index, 1);
	return index != 0;
}

void CMyUserListView::DeleteAll()
{
	// The count is read before Clear so that the removal of every row from row 1 can be reported.
	// An already empty list reports nothing but still gets the status text.
	u32 count = mUserList.GetCount();
	mUserList.Clear();
	if (count) ItemsRemoved(1, count);
	SetStatus(kNotConnectedStatus);
}

u16 CMyUserListView::GetSelectedUserID(u8 *outName) const
{
	// When no item is found, outName gets length 0 and the answer is 0.
	const SMyUserListItem *item = mUserList.GetItem(GetFirstSelectedItem());
	if (outName) {
		// A name longer than kUserDragNameMax keeps only its first kUserDragNameMax bytes, so it
		// fits the caller's buffer.
		outName[0] = item ? (u8)std::min<u32>(item->name[0], kUserDragNameMax) : 0;
		if (outName[0]) UMemory::Copy(outName + 1, item->name + 1, outName[0]);
	}
	return item ? item->id : 0;
}

u32 CMyUserListView::SearchNames(const u8 *inText) const
{
	return mUserList.Search(inText);
}

// The names are bold: the font is made once for the rows drawn, not twice a row.
void CMyUserListView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	// An empty list shows only its status text, such as the one DeleteAll sets.
	if (!GetItemCount()) {
		CMyListStatusView::Draw(inImage, inUpdate, inDepth);
		return;
	}
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	UGraphics::SetFontEffect(inImage, fontEffect_Bold);
	// mBoldNames tells ItemDraw that bold is already set for every row CListView::Draw draws. It
	// is lowered on the way out even when drawing throws, so a later drag image sets bold itself.
	mBoldNames = true;
	try {
		CListView::Draw(inImage, inUpdate, inDepth);
	} catch (...) {
		mBoldNames = false;
		throw;
	}
	mBoldNames = false;
	UGraphics::SetFontEffect(inImage, 0);
}

void CMyUserListView::ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &, u32 inOptions)
{
	SMyUserListItem *item = mUserList.GetItemToDraw(inItem);
	if (!item) return;
	// A drag image is drawn outside Draw, so it sets its own font, fills its whole bounds when
	// selected and leaves out the grid frame.
	bool dragImage = inOptions == kDrawOption_DragImage;
	if (dragImage) UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	const SRect &r = inBounds;
	bool selected = IsItemSelected(inItem);
	// A row is lit only when it is selected in a focused, enabled view. A lit row's selection is
	// filled and its icon and name take the selected look; a selected row that is not lit gets
	// only a frame.
	bool lit = selected && mState == viewState_Focused && IsEnabled();
	if (selected) {
		SColor back, text;
		UUserInterface::GetHighlightColor(&back, &text);
		UGraphics::SetInkColor(inImage, back);
		// The grid frame drawn next covers the outer pixel of r, so the mark is inset by one at
		// left, top and right to stay visible.
		SRect mark = dragImage ? r : SRect(r.left + 1, r.top + 1, r.right - 1, r.bottom);
		if (lit) UGraphics::FillRect(inImage, mark);
		else UGraphics::FrameRect(inImage, mark);
	}
	if (!dragImage) {
		SColor grid;
		UUserInterface::GetSysColor(kSysColor_Grid, grid);
		UGraphics::SetInkColor(inImage, grid);
		UGraphics::FrameRect(inImage, SRect(r.left, r.top, r.right, r.bottom + 1));
	}
	if (item->icon) {
		s32 x = r.left + kIconLeft, y = r.top + kIconTop;
		UIcon::Draw(item->icon, inImage, SRect(x, y, x + kIconSize, y + kIconSize), kIconAlign,
			lit ? kIconSelectedMode : 0);
	}
	UGraphics::SetInkColor(inImage, NameColor(item->flags, lit));
	// Bold is set for each row only when Draw has not set it already, which is the drag image
	// case.
	if (!mBoldNames) UGraphics::SetFontEffect(inImage, fontEffect_Bold);
	SRect nameRect(r.left + kNameLeft, r.top + 1, r.right, r.bottom);
	// A row narrower than the name offset of 36 draws no name.
	if (nameRect.right > nameRect.left) UGraphics::DrawText(inImage, nameRect, item->name + 1, item->name[0], 0, kNameAlign);
	if (!mBoldNames) UGraphics::SetFontEffect(inImage, 0);
	const struct {
		u16 flag;
		TIcon icon;
	} flagIcons[] = {{kUserFlag_Red, mDisconnectIcon}, {kUserFlag_RefusesMsg, mRefMessageIcon},
		{kUserFlag_RefusesChat, mRefChatIcon}};
	// Flag icons are laid out from the right edge leftwards. Each slot is 16 wide with a 4-pixel
	// gap, and a slot is kept even when its flag is clear, so each icon has a fixed place. For a
	// row spanning 0 to 200: disconnect at 174–190, refused messages at 154–170, refused chat at
	// 134–150.
	s32 right = r.right - kFlagRight, top = r.top + kIconTop;
	for (const auto &f : flagIcons) {
		if ((item->flags & f.flag) && f.icon)
			UIcon::Draw(f.icon, inImage, SRect(right - kIconSize, top, right, top + kIconSize), kIconAlign, 0);
		right -= kIconSize + kFlagGap;
	}
}

void CMyUserListView::DragEnter(const SDragMsgData &inMsg)
{
	CMyListStatusView::DragEnter(inMsg);
	// After the base handling, the view's drag and drop handler sets the drag action. This happens
	// on entry and on every move.
	if (CDragAndDropHandler *h = GetDragAndDropHandler()) h->HandleSetDragAction(this, inMsg);
}

void CMyUserListView::DragMove(const SDragMsgData &inMsg)
{
	CMyListStatusView::DragMove(inMsg);
	if (CDragAndDropHandler *h = GetDragAndDropHandler()) h->HandleSetDragAction(this, inMsg);
}

bool IsForeignUserDrag(TDrag inDrag, TDrag inOwn)
{
	// True only for a drag that carries the user flavour and is not inOwn; with inOwn null, any
	// user drag counts.
	return inDrag && UDragAndDrop::HasFlavor(inDrag, kUserDragFlavor) && !(inOwn && UDragAndDrop::Equals(inDrag, inOwn));
}

bool DragSelectedUser(CMyUserListView *inList, const SMouseMsgData &inMsg, TDrag *ioCurrent)
{
	// Nothing to drag still answers true, because the list is still there.
	if (!inList || !UDragAndDrop::IsAvailable()) return true;
	u8 name[kUserDragNameMax + 1];
	u16 id = inList->GetSelectedUserID(name);
	if (!id) return true;
	StDrag drag;
	u8 data[kUserDragSize];
	// The user id goes in the user flavour and the name goes in as text, both as item 1 of the
	// drag.
	WriteUserDragID(id, data);
	UDragAndDrop::AddFlavor(drag, 1, kUserDragFlavor, data, sizeof(data), 0);
	UDragAndDrop::AddTextFlavor(drag, 1, name + 1, name[0]);
	StRegion outline(URegion::New());
	inList->GetSelectedItemsRegion(outline);
	s32 dh = 0, dv = 0;
	inList->GetScreenDelta(dh, dv);
	// The selected rows' region is moved to screen coordinates and turned into an outline. The
	// start point is moved by the same delta, so Track draws the outline where the rows are.
	URegion::Move(outline, dh, dv);
	URegion::SetOutline(outline, 2, 2);
	SPoint start(inMsg.loc.x + dh, inMsg.loc.y + dv);
	// The owner can tell its own drag from a foreign one while this holds the drag.
	if (ioCurrent) *ioCurrent = drag;
	// The drag runs the event loop: a disconnect may delete the list and its window meanwhile.
	StItemsViewAlive alive(inList);
	UDragAndDrop::Track(drag, start, outline);
	// Once the list is gone, nothing more is touched, ioCurrent included, and false tells the
	// caller.
	if (!alive.IsAlive()) return false;
	if (ioCurrent) *ioCurrent = nullptr;
	return true;
}
