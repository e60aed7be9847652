/*
 * Lists one bundle's entries as a flat list and draws the rows that the list and tree views share.
 * The window hands a server reply to AddListFromFields; AddNewsCatItemsFromFields turns its fields
 * into items, and AddToList appends each one to mList. The list is then sorted by CompareNewsNames
 * and the new rows are announced to the base view. Selection changes are passed to the owning
 * window through mNewsWin, and the view frees every item it holds when it is cleared or destroyed.
 * Name matching lowercases only ASCII A–Z, on length-prefixed names.
 */
#include "CMyNewsCategoryListView.h"
#include "CMyNewsCategoryWin.h"
#include "Corvane.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UIcon.h"
#include "UMemory.h"
#include "UText.h"
#include "UUserInterface.h"

namespace {

enum : u32 { kSysColor_Grid = 3 };
enum : u16 { kIconAlign = 0x60, kIconSelectedMode = 0x4000, kNameAlign = 0x41, kCountAlign = 0x42 };
enum : s32 { kIconSize = 16, kIconTop = 2, kNameGap = 8, kNameRightInset = 30, kCountLeftInset = 25,
	kCountRightInset = 5, kListIconLeft = 5 };

// Callback for AddNewsCatItemsFromFields: inContext is the view's mList.
void AddToList(SNewsCatItm *inItem, void *inContext)
{
	static_cast<CPtrList<SNewsCatItm> *>(inContext)->AddItem(inItem);
}

s32 CompareItems(SNewsCatItm *inA, SNewsCatItm *inB, void *)
{
	return CompareNewsNames(inA, inB);
}

}	// namespace

// outName gets the same length byte, and only 'A'..'Z' are shifted by 32, so other bytes pass
// unchanged; outName must hold inName[0] + 1 bytes.
void LowerNewsName(const u8 *inName, u8 *outName)
{
	outName[0] = inName[0];
	for (u32 i = 1; i <= inName[0]; i++) {
		u8 c = inName[i];
		outName[i] = c >= 'A' && c <= 'Z' ? (u8)(c + 32) : c;
	}
}

bool NewsNameIs(const SNewsCatItm *inItem, const u8 *inLoweredName)
{
	// A null item or a different length byte fails at once, before any lowering.
	if (!inItem || inItem->name[0] != inLoweredName[0]) return false;
	u8 lowered[256];
	LowerNewsName(inItem->name, lowered);
	return UMemory::Equal(lowered + 1, inLoweredName + 1, lowered[0]);
}

// With a row from 0 to 200 and inIconLeft 5, the icon fills 5..21, the name gets 29..170 and the
// count gets 135..195.
void DrawNewsCatItem(const SNewsCatItm *inItem, TImage inImage, const SRect &inRow, s32 inIconLeft, bool inLit,
	const SColor &inText)
{
	if (inItem->icon) {
		s32 y = inRow.top + kIconTop;
		UIcon::Draw(inItem->icon, inImage, SRect(inIconLeft, y, inIconLeft + kIconSize, y + kIconSize), kIconAlign,
			inLit ? kIconSelectedMode : 0);
	}
	UGraphics::SetInkColor(inImage, inText);
	// Only bundles and categories show a count, as "(n)", and it is drawn plain before the name's
	// effect is set.
	if (inItem->type == kNewsType_Bundle || inItem->type == kNewsType_Category) {
		u8 count[16];
		u32 n = UText::Format(count, sizeof(count), "(%lu)", (unsigned long)inItem->count);
		UGraphics::SetFontEffect(inImage, 0);
		SRect countRect(inRow.right - kCountLeftInset - 40, inRow.top, inRow.right - kCountRightInset, inRow.bottom);
		UGraphics::DrawText(inImage, countRect, count, n, 0, kCountAlign);
	}
	// Bold for every type except a category whose unread count is zero.
	bool bold = !(inItem->type == kNewsType_Category && !inItem->unread);
	UGraphics::SetFontEffect(inImage, bold ? fontEffect_Bold : 0);
	SRect nameRect(inIconLeft + kIconSize + kNameGap, inRow.top, inRow.right - kNameRightInset, inRow.bottom);
	// A row too narrow for the name skips it.
	if (nameRect.right > nameRect.left)
		UGraphics::DrawTruncText(inImage, nameRect, inItem->name + 1, inItem->name[0], 0, kNameAlign);
	// The effect is reset so that later drawing into the image is not left bold.
	UGraphics::SetFontEffect(inImage, 0);
}

CMyNewsCategoryListView::CMyNewsCategoryListView(CViewHandler *inHandler, const SRect &inBounds,
	CMyNewsCategoryWin *inWin)
	: CMyListStatusView(inHandler, inBounds), mNewsWin(inWin)
{
	// The owning window is also the drag-and-drop handler; the window's destructor clears it,
	// along with mNewsWin.
	SetBehaviour(kNewsItemBehaviour);
	SetCanFocus(true);
	mSizing = sizing_RightSticky | sizing_FullHeight;
	SetDragAndDropHandler(inWin);
}

CMyNewsCategoryListView::~CMyNewsCategoryListView()
{
	// The view owns its items, so each is freed here; mList holds only pointers.
	for (u32 i = 1; i <= mList.GetItemCount(); i++) FreeNewsCatItem(mList.GetItem(i));
}

void CMyNewsCategoryListView::ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &, u32)
{
	SNewsCatItm *item = mList.GetItem(inItem);
	if (!item) return;
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	bool selected = IsItemSelected(inItem);
	// A selected row is filled only while the view is focused and enabled; otherwise it is just
	// framed.
	bool active = mState == viewState_Focused && IsEnabled();
	SColor hilite, hiliteText;
	UUserInterface::GetHighlightColor(&hilite, &hiliteText);
	if (selected) {
		UGraphics::SetInkColor(inImage, hilite);
		SRect band(inBounds.left + 1, inBounds.top + 1, inBounds.right - 1, inBounds.bottom);
		if (active) UGraphics::FillRect(inImage, band);
		else UGraphics::FrameRect(inImage, band);
	}
	SColor grid;
	UUserInterface::GetSysColor(kSysColor_Grid, grid);
	UGraphics::SetInkColor(inImage, grid);
	// The frame reaches bottom + 1 so that the bottom line of a row overlaps the top line of the
	// next.
	UGraphics::FrameRect(inImage, SRect(inBounds.left, inBounds.top, inBounds.right, inBounds.bottom + 1));
	bool lit = selected && active;
	DrawNewsCatItem(item, inImage, inBounds, inBounds.left + kListIconLeft, lit, lit ? hiliteText : color_Black);
}

void CMyNewsCategoryListView::SetItemSelect(u32 inItem, bool inSelect)
{
	CMyListStatusView::SetItemSelect(inItem, inSelect);
	// Lets the window update its buttons; mNewsWin is null once the window is being destroyed.
	if (mNewsWin) mNewsWin->ItemSelectionChanged();
}

bool CMyNewsCategoryListView::AddListFromFields(TFieldData inFields)
{
	// New items are appended after the current ones, so they start at count + 1.
	u32 first = mList.GetItemCount() + 1;
	u32 added = AddNewsCatItemsFromFields(inFields, gApp ? gApp->mNZHist : nullptr, AddToList, &mList);
	// Nothing was added, so there is no sort and no announcement, and the caller shows the empty
	// status.
	if (!added) return false;
	// Items read before a cut older field are kept, sorted and counted like the others.
	mList.Sort(CompareItems, nullptr);
	// Announces `added` rows from `first`, after the whole list has been sorted.
	ItemsInserted(first, added);
	return true;
}

void CMyNewsCategoryListView::DeleteAll()
{
	u32 count = mList.GetItemCount();
	// An empty list returns early, so ItemsRemoved is never called with a count of zero.
	if (!count) return;
	// Items are freed before Clear drops the pointers.
	for (u32 i = 1; i <= count; i++) FreeNewsCatItem(mList.GetItem(i));
	mList.Clear();
	ItemsRemoved(1, count);
}

// Returns the 1-based index of the first item whose name matches inName regardless of ASCII case,
// or 0. The match becomes the only selection, which reaches the window through SetItemSelect, and
// is scrolled into view.
u32 CMyNewsCategoryListView::SelectNames(const u8 *inName)
{
	u8 wanted[256];
	LowerNewsName(inName, wanted);
	for (u32 i = 1; i <= mList.GetItemCount(); i++) {
		if (!NewsNameIs(mList.GetItem(i), wanted)) continue;
		DeselectAll();
		SetItemSelect(i, true);
		MakeItemVisible(i, kItemShowOptions);
		return i;
	}
	return 0;
}

SNewsCatItm *CMyNewsCategoryListView::GetSelectedItem() const
{
	u32 selected = GetFirstSelectedItem();
	// Null when nothing is selected.
	return selected ? mList.GetItem(selected) : nullptr;
}
