/*
 * Implements the list pane of a file window, along with the row drawing, hit test and drop
 * handling that the tree view also uses. AddListFromFields reads items from a reply's fields into
 * mFileList, which SortList keeps in SortFileItems order. DeleteAll or the destructor frees them.
 * Selection changes go to the owning CMyFileWin. Drag enter and move ask that window's handler for
 * the action. Dropped local files wait in mUploadList until the window takes them one at a time
 * through GetItemToUpload.
 */
#include "CMyFileListView.h"
#include "CMyFileWin.h"
#include "SMyItemDrop.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UIcon.h"
#include "UMemory.h"
#include "UText.h"
#include "UUserInterface.h"
#include <vector>

namespace {

enum : u32 { kSysColor_Grid = 3, kSysColor_Text = 6, kSysColor_HiliteText = 9 };
enum : u16 { kIconAlign = 0x60, kIconSelectedMode = 0x4000, kNameAlign = 0x41, kSizeAlign = 0x42 };
enum : s32 { kIconSize = 16, kIconTop = 2, kSizeRightInset = 10, kNameSizeGap = 8 };
enum : u32 { kDrawOption_Whole = 4 };
const u32 kHfsFlavor = 0x68667320;	// 'hfs '

void AddToList(SMyFileItem *inItem, void *inContext)
{
	static_cast<CPtrList<SMyFileItem> *>(inContext)->AddItem(inItem);
}

// Only ASCII A–Z fold ('A', 65, becomes 'a', 97), and every other byte is kept. outName needs room
// for the length byte plus up to 255 characters.
void LowerName(const u8 *inName, u8 *outName)
{
	outName[0] = inName[0];
	for (u32 i = 1; i <= inName[0]; i++) {
		u8 c = inName[i];
		outName[i] = c >= 'A' && c <= 'Z' ? (u8)(c + 32) : c;
	}
}

// The dragged server item's name and folder as a hit's data; 0 when it cannot be carried whole.
u32 ReadItemDropFlavors(TDrag inDrag, u32 inItem, u8 *outData, u32 inMaxSize)
{
	u8 name[255];
	u32 nameSize = UDragAndDrop::GetFlavorDataSize(inDrag, inItem, kItemFlavor_Name);
	// A drag item with no name, or a name over 255 bytes, cannot be rebuilt, so it is skipped.
	if (!nameSize || nameSize > sizeof(name)) return 0;
	nameSize = UDragAndDrop::GetFlavorData(inDrag, inItem, kItemFlavor_Name, name, sizeof(name), 0);
	u32 pathSize = UDragAndDrop::GetFlavorDataSize(inDrag, inItem, kItemFlavor_Path);
	// inMaxSize is sizeof(hit) from DropFileItems, which equals kMaxHitDataSize, so this check
	// also bounds the copy into path. An empty path is passed on as null.
	if (pathSize > inMaxSize) return 0;
	u8 path[kMaxHitDataSize];
	if (pathSize) pathSize = UDragAndDrop::GetFlavorData(inDrag, inItem, kItemFlavor_Path, path, sizeof(path), 0);
	return WriteItemDrop(name, nameSize, pathSize ? path : nullptr, pathSize, outData, inMaxSize);
}

u32 SizeText(const SMyFileItem *inItem, u8 *outText, u32 inMax)
{
	// Aliases show "-". Folders show their fileSize in parentheses, e.g. 12 becomes "(12)". Files
	// show SizeToText's text. A return of 0 means no size is drawn.
	if (inItem->type == kFileType_Alias) return UText::Format(outText, inMax, "-");
	if (IsFolderItem(inItem)) return UText::Format(outText, inMax, "(%lu)", (unsigned long)inItem->fileSize);
	return UText::SizeToText(inItem->fileSize, outText, inMax, 1);
}

}

void DrawFileItem(SMyFileItem *inItem, TImage inImage, const SRect &inRow, s32 inLeft, s32 inIconIndent,
	s32 inNameIndent, bool inLit, bool inRowLit)
{
	if (inItem->icon) {
		s32 x = inLeft + inIconIndent, y = inRow.top + kIconTop;
		UIcon::Draw(inItem->icon, inImage, SRect(x, y, x + kIconSize, y + kIconSize), kIconAlign,
			inLit ? kIconSelectedMode : 0);
	}
	SColor ink, rowInk;
	UUserInterface::GetSysColor(inRowLit ? kSysColor_HiliteText : kSysColor_Text, rowInk);
	// An alias name stays gray even when selected, while its size still takes the row's ink.
	if (inItem->type == kFileType_Alias) ink = color_Gray7;
	else UUserInterface::GetSysColor(inLit ? kSysColor_HiliteText : kSysColor_Text, ink);
	// The size first: the name ends before it, cut with an ellipsis (nameSize keeps the whole name's width).
	u8 size[32];
	u32 n = SizeText(inItem, size, sizeof(size));
	SRect sizeRect(inRow.left, inRow.top, inRow.right - kSizeRightInset, inRow.bottom);
	s32 nameRight = sizeRect.right;
	// The name's right edge moves left by the size text's width plus the 8-pixel gap. For a row
	// ending at 300 with a 40-pixel size, the size is right-aligned to 290 and the name is cut at
	// 242.
	if (n) {
		nameRight -= (s32)UGraphics::GetTextWidth(inImage, size, n) + kNameSizeGap;
		UGraphics::SetInkColor(inImage, rowInk);
		if (sizeRect.right > sizeRect.left) UGraphics::DrawText(inImage, sizeRect, size, n, 0, kSizeAlign);
	}
	// Ink is set again only when the size did not already leave the same color in place.
	if (!n || !(ink == rowInk)) UGraphics::SetInkColor(inImage, ink);
	UGraphics::SetFontEffect(inImage, fontEffect_Bold);
	const u8 *name = inItem->name;
	// The width is measured once, on the first draw, in the bold face set just above.
	// IsOnIconOrName reads it, so an item that has never been drawn has width 0 there.
	if (!inItem->nameSize && name[0]) inItem->nameSize = UGraphics::GetTextWidth(inImage, name + 1, name[0]);
	SRect nameRect(inLeft + inNameIndent, inRow.top, nameRight, inRow.bottom);
	// A wide size can leave no room for the name, and the name is then skipped.
	if (nameRect.right > nameRect.left) UGraphics::DrawTruncText(inImage, nameRect, name + 1, name[0], 0, kNameAlign);
	UGraphics::SetFontEffect(inImage, 0);
}

bool IsOnIconOrName(const SMyFileItem *inItem, s32 inX, s32 inLeft, s32 inIconIndent, s32 inNameIndent)
{
	// The grab area runs from the icon's left edge to the end of the drawn name. With the list
	// indents 10 and 36 and a 50-pixel name, it covers x from left+10 to left+86.
	return inItem && inX >= inLeft + inIconIndent && inX <= inLeft + inNameIndent + (s32)inItem->nameSize;
}

bool DropFileItems(CSelectableItemsView *inView, CPtrList<TFileSysRefObj> &ioUploadList, const SDragMsgData &inMsg)
{
	CDragAndDropHandler *handler = inView->GetDragAndDropHandler();
	TDrag drag = inMsg.drag;
	if (!handler || !drag) return false;
	// The handler sets the drag's action first. When there is no action, nothing is taken.
	handler->HandleSetDragAction(inView, inMsg);
	if (UDragAndDrop::GetDragAction(drag) == dragAction_None) return false;
	bool used = false, announced = false;
	u32 count = UDragAndDrop::GetItemCount(drag);
	for (u32 i = 1; i <= count; i++) {
		u32 item = UDragAndDrop::GetItem(drag, i);
		// A drag item with a name flavor is a server item and becomes a hit. Any other item is
		// read as a local file.
		if (UDragAndDrop::GetFlavorDataSize(drag, item, kItemFlavor_Name)) {
			u8 hit[kMaxHitDataSize];
			u32 size = ReadItemDropFlavors(drag, item, hit, sizeof(hit));
			if (!size) continue;	// more than a hit can carry: moving a cut name would move another item
			inView->Hit(kDropHitType, inMsg.mods, kItemFlavor_Name, hit, size);
			used = true;
			continue;
		}
		StFileSysRef ref(UDragAndDrop::GetFileSysFlavor(drag, i));
		// Missing references and files that no longer exist are skipped without a message.
		if (!ref.mRef || !UFileSys::Exists(ref.mRef, nullptr)) continue;
		if (!announced) {
			inView->Hit(kDropHitType, 1, kHfsFlavor);
			announced = true;
		}
		ioUploadList.AddItem(ref.mRef);
		// The upload list now holds the reference, so the guard is cleared and no longer owns it.
		ref.mRef = nullptr;
		used = true;
	}
	return used;
}

CMyFileListView::CMyFileListView(CViewHandler *inHandler, const SRect &inBounds, CMyFileWin *inWin, bool inListExpl)
	: CMyListStatusView(inHandler, inBounds), mFileWin(inWin), mListExpl(inListExpl)
{
	SetBehaviour(kFileItemBehaviour);
	SetCanFocus(true);
	mSizing = sizing_RightSticky | sizing_FullHeight;
	// The owning window also acts as the drag-and-drop handler. CMyFileListWin's destructor clears
	// it again.
	SetDragAndDropHandler(inWin);
}

CMyFileListView::~CMyFileListView()
{
	// The list owns its items and frees them one by one. Queued uploads are disposed as well.
	for (u32 i = 1; i <= mFileList.GetItemCount(); i++) FreeFileItem(mFileList.GetItem(i));
	ClearUploadList();
}

void CMyFileListView::ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &, u32 inOptions)
{
	SMyFileItem *item = mFileList.GetItem(inItem);
	if (!item) return;
	bool whole = (inOptions & kDrawOption_Whole) != 0;
	// A whole draw sets its own font and fills the selection even when the view is not focused.
	if (whole) UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	bool selected = IsItemSelected(inItem);
	bool active = mState == viewState_Focused && IsEnabled();
	if (selected) {
		SColor hilite;
		UUserInterface::GetHighlightColor(&hilite, nullptr);
		UGraphics::SetInkColor(inImage, hilite);
		// An unfocused, partial draw frames the selection one pixel inside the row, while the
		// other draws fill it.
		SRect band = whole ? inBounds : SRect(inBounds.left + 1, inBounds.top + 1, inBounds.right - 1, inBounds.bottom);
		if (active || whole) UGraphics::FillRect(inImage, band);
		else UGraphics::FrameRect(inImage, band);
	}
	if (!whole) {
		SColor grid;
		UUserInterface::GetSysColor(kSysColor_Grid, grid);
		UGraphics::SetInkColor(inImage, grid);
		// The frame reaches one pixel below the row, so adjoining rows share a grid line.
		UGraphics::FrameRect(inImage, SRect(inBounds.left, inBounds.top, inBounds.right, inBounds.bottom + 1));
	}
	// In a whole draw of an inactive view, the row is filled but the icon and name keep their
	// unselected look.
	DrawFileItem(item, inImage, inBounds, inBounds.left, kListIconIndent, kListNameIndent, selected && active,
		selected && (active || whole));
}

void CMyFileListView::SetItemSelect(u32 inItem, bool inSelect)
{
	CMyListStatusView::SetItemSelect(inItem, inSelect);
	// mFileWin is null once the list window is being destroyed.
	if (mFileWin) mFileWin->ItemSelectionChanged(this);
}

// Without the handler's answer on entering and moving, the system would take the drag as refused and never drop.
void CMyFileListView::DragEnter(const SDragMsgData &inMsg)
{
	CMyListStatusView::DragEnter(inMsg);
	if (CDragAndDropHandler *handler = GetDragAndDropHandler()) handler->HandleSetDragAction(this, inMsg);
}

void CMyFileListView::DragMove(const SDragMsgData &inMsg)
{
	CMyListStatusView::DragMove(inMsg);
	if (CDragAndDropHandler *handler = GetDragAndDropHandler()) handler->HandleSetDragAction(this, inMsg);
}

bool CMyFileListView::Drop(const SDragMsgData &inMsg)
{
	return DropFileItems(this, mUploadList, inMsg);
}

bool CMyFileListView::AddListFromFields(TFieldData inFields)
{
	// The 1-based index that the first new item takes, read before anything is added.
	u32 first = mFileList.GetItemCount() + 1;
	if (inFields) mFileList.Preallocate(UFieldData::GetFieldCount(inFields));
	u32 added = AddFileItemsFromFields(inFields, false, AddToList, &mFileList);
	// Null or unreadable fields leave the list unchanged, and false lets the caller show its empty
	// status.
	if (!added) return false;
	SortList();
	ItemsInserted(first, added);
	return true;
}

void CMyFileListView::SortList()
{
	u32 count = mFileList.GetItemCount();
	// The pointers are copied into a contiguous array for SortFileItems and put back in sorted
	// order. The items themselves are not copied.
	std::vector<SMyFileItem *> items;
	items.reserve(count);
	for (u32 i = 1; i <= count; i++) items.push_back(mFileList.GetItem(i));
	SortFileItems(items.data(), count);
	mFileList.Truncate(0);
	mFileList.Preallocate(count);
	for (SMyFileItem *item : items) mFileList.AddItem(item);
}

void CMyFileListView::DeleteAll()
{
	u32 count = mFileList.GetItemCount();
	// Returns early so ItemsRemoved is never told about zero rows.
	if (!count) return;
	for (u32 i = 1; i <= count; i++) FreeFileItem(mFileList.GetItem(i));
	mFileList.Clear();
	// Removal is reported only after the items are freed and the list is cleared.
	ItemsRemoved(1, count);
}

u32 CMyFileListView::SelectNames(const u8 *inName)
{
	u8 wanted[256], name[256];
	LowerName(inName, wanted);
	for (u32 i = 1; i <= mFileList.GetItemCount(); i++) {
		LowerName(mFileList.GetItem(i)->name, name);
		if (name[0] != wanted[0] || !UMemory::Equal(name + 1, wanted + 1, name[0])) continue;
		// Single selection: the match replaces any earlier choice.
		DeselectAll();
		SetItemSelect(i, true);
		MakeItemVisible(i, kItemShowOptions);
		return i;
	}
	return 0;
}

u32 CMyFileListView::SearchNames(const u8 *inText)
{
	// A null or empty search text matches nothing.
	if (!inText || !inText[0]) return 0;
	for (u32 i = 1; i <= mFileList.GetItemCount(); i++) {
		const u8 *name = mFileList.GetItem(i)->name;
		if (UText::SearchInsensitive(inText + 1, inText[0], name + 1, name[0])) return i;
	}
	return 0;
}

SMyFileItem *CMyFileListView::GetSelectedItem() const
{
	u32 selected = GetFirstSelectedItem();
	return selected ? mFileList.GetItem(selected) : nullptr;
}

TFileSysRef CMyFileListView::GetItemToUpload()
{
	// Uploads come out oldest first, in drop order.
	return mUploadList.GetItemCount() ? mUploadList.RemoveItem(1u) : nullptr;
}

// Removes from the end of the list and disposes each reference until none remain.
void CMyFileListView::ClearUploadList()
{
	while (u32 count = mUploadList.GetItemCount()) UFileSys::Dispose(mUploadList.RemoveItem(count));
}
