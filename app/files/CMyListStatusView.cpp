/*
 * A list view that, while it holds no rows, draws a grey status text first and then its normal
 * list drawing on top. The status is a code, and a custom status owns a length-prefixed copy of
 * its text, which is freed on replacement and in the destructor.
 */
#include "CMyListStatusView.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"

void DrawItemsStatus(TImage inImage, const SRect &inBounds, const SRect &inUpdate, u32 inStatus, TPtr inCustom)
{
	const char *text = nullptr;
	u32 size = 0;
	// The sizes are the byte lengths of the literals.
	if (inStatus == kStatus_Loading) text = "Loading...", size = 10;
	else if (inStatus == kStatus_Empty) text = "0 items in list", size = 15;
	else if (inStatus == kStatus_Custom && inCustom) {
		const u8 *custom = (const u8 *)inCustom;
		text = (const char *)custom + 1;
		size = custom[0];
	}
	// kStatus_None, unknown codes and a custom status with no text or an empty text draw nothing.
	if (!size) return;
	UGraphics::SetInkColor(inImage, color_Gray);
	SRect box(inBounds.left + 4, inBounds.top + 4, inBounds.right - 4, inBounds.bottom - 4);
	UGraphics::DrawTextBox(inImage, box, inUpdate, text, size, 0, 1);
}

CMyListStatusView::CMyListStatusView(CViewHandler *inHandler, const SRect &inBounds)
	: CListView(inHandler, inBounds), mStatus(kStatus_Loading), mCustStatMsg(nullptr)
{
	mCellHeight = kStatusRowHeight;
	mRefreshSelectedOnSetActive = 1;
}

CMyListStatusView::~CMyListStatusView()
{
	UMemory::Dispose(mCustStatMsg);
}

void CMyListStatusView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
	// The status shows only while the list is empty and its status is not kStatus_None.
	if (GetItemCount() == 0 && mStatus != kStatus_None) DrawItemsStatus(inImage, mBounds, inUpdate, mStatus, mCustStatMsg);
	CListView::Draw(inImage, inUpdate, inDepth);
}

u32 CMyListStatusView::GetFullHeight() const
{
	// With rows, the height is rows times cell height plus 1: 3 rows of 19 give 58.
	if (u32 count = GetItemCount()) return count * mCellHeight + 1;
	SRect visible;
	// With no handler, or no visible rect from it, an empty list reports 0.
	if (!mHandler || !mHandler->HandleGetVisibleRect(const_cast<CMyListStatusView *>(this), visible)) return 0;
	return visible.bottom > visible.top ? (u32)(visible.bottom - visible.top) : 0;
}

void CMyListStatusView::GetFullSize(u32 &outWidth, u32 &outHeight) const
{
	outWidth = GetFullWidth();
	outHeight = GetFullHeight();
}

void CMyListStatusView::SetStatus(u32 inStatus)
{
	mStatus = inStatus;
	Refresh();
}

void CMyListStatusView::SetStatus(const u8 *inText)
{
	// The copy is made before the old block is disposed, so passing the current message itself
	// stays valid; a null text leaves a custom status that draws nothing.
	TPtr copy = inText ? UMemory::New(inText, inText[0] + 1u) : nullptr;
	UMemory::Dispose(mCustStatMsg);
	mCustStatMsg = copy;
	mStatus = kStatus_Custom;
	Refresh();
}
