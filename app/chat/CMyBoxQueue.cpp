/*
 * Queues copied message boxes in heap blocks that the queue owns. Add copies the texts in, Take
 * hands the oldest back by value and frees its block, and Clear, which the destructor also runs,
 * frees whatever is left.
 */
#include "CMyBoxQueue.h"
#include "UMemory.h"

namespace {

void CopyText(u8 *outText, const u8 *inText)
{
	// A null text is stored as empty. The length byte can be at most 255, so the copy always fits
	// the 256-byte field.
	outText[0] = inText ? inText[0] : 0;
	if (outText[0]) UMemory::Copy(outText + 1, inText + 1, outText[0]);
}

}	// namespace

CMyBoxQueue::~CMyBoxQueue()
{
	Clear();
}

bool CMyBoxQueue::Add(const u8 *inTitle, const u8 *inText, s16 inIcon, s16 inSound)
{
	// The check comes before the allocation, so a full queue allocates nothing.
	if (mBoxes.GetItemCount() >= kMaxQueuedBoxes) return false;
	SMyQueuedBox *box = (SMyQueuedBox *)UMemory::NewClear(sizeof(SMyQueuedBox));
	CopyText(box->title, inTitle);
	CopyText(box->text, inText);
	box->icon = inIcon;
	box->sound = inSound;
	// If the list cannot take the block, it is freed before the error goes on, so nothing leaks.
	try {
		mBoxes.AddItem(box);
	} catch (...) {
		UMemory::Dispose((TPtr)box);
		throw;
	}
	return true;
}

bool CMyBoxQueue::Take(SMyQueuedBox &outBox)
{
	if (!mBoxes.GetItemCount()) return false;
	// Index 1 is the oldest entry. The struct is copied out before its block is freed.
	SMyQueuedBox *box = mBoxes.RemoveItem(1u);
	outBox = *box;
	UMemory::Dispose((TPtr)box);
	return true;
}

void CMyBoxQueue::Clear()
{
	while (u32 n = mBoxes.GetItemCount()) UMemory::Dispose((TPtr)mBoxes.RemoveItem(n));
}
