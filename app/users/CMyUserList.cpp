/*
 * Keeps users in server order, with a parallel id vector for look-ups. Items come from blocks
 * allocated together and are recycled through a free list, so a reply's users take one allocation
 * and later joins reuse removed items. Icons load on a row's first draw and are released when the
 * icon id changes, on removal or on Clear. The file also writes and reads the dragged-user id.
 */
#include "CMyUserList.h"
#include "UByteOrder.h"
#include "UFieldData.h"
#include "UIcon.h"
#include "UMemory.h"
#include "UText.h"
#include <algorithm>

namespace {

enum : u16 { kField_User = 300 };

void CopyName(const u8 *inName, u8 *outName)
{
	outName[0] = inName[0];
	UMemory::Copy(outName + 1, inName + 1, inName[0]);
}

void ReleaseIcon(SMyUserListItem *ioItem)
{
	UIcon::Release(ioItem->icon);
	ioItem->icon = nullptr;
	ioItem->iconLoaded = false;
}

// Written in place: a loaded icon stays while the icon id does.
void SetItem(SMyUserListItem *outItem, u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize)
{
	// The name is cut to kUserNameMax bytes; a null name gives an empty one.
	u32 size = inName ? std::min<u32>(inSize, kUserNameMax) : 0;
	// A changed icon id drops the loaded icon, so the next draw loads the new one.
	if (outItem->iconID != inIconID) ReleaseIcon(outItem);
	outItem->iconID = inIconID;
	outItem->id = inID;
	outItem->flags = inFlags;
	outItem->name[0] = (u8)size;
	if (size) UMemory::Copy(outItem->name + 1, inName, size);
}

// Single joins after a reply take blocks of this many.
const u32 kBlockItems = 64;

}	// namespace

CMyUserList::~CMyUserList()
{
	Clear();
}

const SMyUserListItem *CMyUserList::GetItem(u32 inIndex) const
{
	return inIndex >= 1 && inIndex <= mItems.size() ? mItems[inIndex - 1] : nullptr;
}

SMyUserListItem *CMyUserList::GetItemToDraw(u32 inIndex)
{
	if (inIndex < 1 || inIndex > mItems.size()) return nullptr;
	SMyUserListItem *item = mItems[inIndex - 1];
	if (!item->iconLoaded) {
		// The item is marked loaded first, so one with icon id 0 is not looked at again on later
		// draws.
		item->iconLoaded = true;
		if (item->iconID) item->icon = UIcon::Load(item->iconID);
	}
	return item;
}

u32 CMyUserList::FindByID(u16 inID) const
{
	auto at = std::find(mIDs.begin(), mIDs.end(), inID);
	return at == mIDs.end() ? 0 : (u32)(at - mIDs.begin()) + 1;
}

void CMyUserList::AddBlock(u32 inCount)
{
	// The () value-initialises each item, so a fresh one has no icon, iconLoaded false and icon id
	// 0.
	std::unique_ptr<SMyUserListItem[]> block(new SMyUserListItem[inCount]());
	mFree.reserve(mFree.size() + inCount);
	mBlocks.push_back(std::move(block));
	SMyUserListItem *items = mBlocks.back().get();
	// Items are pushed in reverse, so TakeItem, popping from the back, hands out the block's first
	// item first.
	for (u32 i = inCount; i >= 1; i--) mFree.push_back(items + i - 1);
}

SMyUserListItem *CMyUserList::TakeItem()
{
	if (mFree.empty()) AddBlock(kBlockItems);
	SMyUserListItem *item = mFree.back();
	mFree.pop_back();
	return item;
}

u32 CMyUserList::AddFromFields(TFieldData inFields)
{
	if (!inFields) return 0;
	u32 before = GetCount(), count = UFieldData::GetFieldCount(inFields);
	// Room first, so that no append below can fail half-way.
	mIDs.reserve(before + count);
	mItems.reserve(before + count);
	// One block supplies enough free items for every field, so a whole reply takes at most one
	// allocation and TakeItem below never allocates.
	if (mFree.size() < count) AddBlock(count - (u32)mFree.size());
	for (u32 i = 1; i <= count; i++) {
		SMyUserRecord rec;
		// Fields of other ids and unreadable records are skipped, so the answer can be below the
		// field count.
		if (UFieldData::GetFieldID(inFields, i) != kField_User || !CMyUsers::ReadUserRecord(inFields, i, rec)) continue;
		SMyUserListItem *item = TakeItem();
		SetItem(item, rec.id, rec.iconID, rec.flags, rec.name + 1, rec.name[0]);
		mItems.push_back(item);
		mIDs.push_back(rec.id);
	}
	return GetCount() - before;
}

void CMyUserList::Add(u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize)
{
	// Room is reserved first, so the appends after TakeItem cannot fail and leave the item out of
	// the lists.
	mIDs.reserve(mIDs.size() + 1);
	mItems.reserve(mItems.size() + 1);
	SMyUserListItem *item = TakeItem();
	SetItem(item, inID, inIconID, inFlags, inName, inSize);
	mItems.push_back(item);
	mIDs.push_back(inID);
}

u32 CMyUserList::Update(u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize, u8 *outOldName)
{
	u32 index = FindByID(inID);
	if (!index) return 0;
	SMyUserListItem *item = mItems[index - 1];
	if (outOldName) CopyName(item->name, outOldName);
	SetItem(item, inID, inIconID, inFlags, inName, inSize);
	return index;
}

u32 CMyUserList::Remove(u16 inID, u8 *outName)
{
	u32 index = FindByID(inID);
	if (!index) return 0;
	SMyUserListItem *item = mItems[index - 1];
	if (outName) CopyName(item->name, outName);
	// The free list grows before erasing, so returning the item cannot fail after it has left the
	// lists.
	mFree.reserve(mFree.size() + 1);
	mItems.erase(mItems.begin() + (index - 1));
	mIDs.erase(mIDs.begin() + (index - 1));
	ReleaseIcon(item);
	mFree.push_back(item);
	return index;
}

void CMyUserList::Clear()
{
	// Only listed items can hold icons; free ones had theirs released. Clearing mBlocks then frees
	// every item at once.
	for (SMyUserListItem *item : mItems) UIcon::Release(item->icon);
	mItems.clear();
	mIDs.clear();
	mFree.clear();
	mBlocks.clear();
}

u32 CMyUserList::Search(const u8 *inText) const
{
	if (!inText || !inText[0]) return 0;
	u8 pattern[256];
	// Both texts are lower-cased as copies, so the listed names keep their case.
	CopyName(inText, pattern);
	UText::MakeLowercase(pattern + 1, pattern[0]);
	for (u32 i = 1; i <= GetCount(); i++) {
		u8 name[kUserNameMax + 1];
		CopyName(mItems[i - 1]->name, name);
		UText::MakeLowercase(name + 1, name[0]);
		if (UMemory::Search(pattern + 1, pattern[0], name + 1, name[0])) return i;
	}
	return 0;
}

void WriteUserDragID(u16 inID, u8 *outData)
{
	WriteLE32(outData, inID);
}

bool ReadUserDragID(const void *inData, u32 inSize, u16 &outID)
{
	outID = 0;
	if (!inData || inSize != kUserDragSize) return false;
	u32 id = ReadLE32(inData);
	// An id of 0 or one above 16 bits is refused, and outID stays 0.
	if (id == 0 || id > 0xFFFF) return false;
	outID = (u16)id;
	return true;
}
