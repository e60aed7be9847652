#include "CMyUserList.h"
#include "UByteOrder.h"
#include "UFieldData.h"
#include "UIcon.h"
#include "UMemory.h"
#include "UText.h"
#include <algorithm>
#include <cstddef>

namespace {

enum : u16 { kField_User = 300 };

void CopyName(const u8 *inName, u8 *outName)
{
	outName[0] = inName[0];
	UMemory::Copy(outName + 1, inName + 1, inName[0]);
}

}	// namespace

SMyUserListItem *NewUserListItem(u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize)
{
	u32 size = inName ? std::min<u32>(inSize, kUserNameMax) : 0;
	SMyUserListItem *item = (SMyUserListItem *)UMemory::NewClear(offsetof(SMyUserListItem, name) + 1 + size);
	item->iconID = inIconID;
	item->id = inID;
	item->flags = inFlags;
	item->name[0] = (u8)size;
	if (size) UMemory::Copy(item->name + 1, inName, size);
	return item;
}

void FreeUserListItem(SMyUserListItem *inItem)
{
	if (!inItem) return;
	UIcon::Release(inItem->icon);
	UMemory::Dispose((TPtr)inItem);
}

CMyUserList::~CMyUserList()
{
	Clear();
}

const SMyUserListItem *CMyUserList::GetItem(u32 inIndex) const
{
	return inIndex >= 1 && inIndex <= mItems.GetItemCount() ? mItems.GetItem(inIndex) : nullptr;
}

SMyUserListItem *CMyUserList::GetItemToDraw(u32 inIndex)
{
	if (inIndex < 1 || inIndex > mItems.GetItemCount()) return nullptr;
	SMyUserListItem *item = mItems.GetItem(inIndex);
	if (!item->iconLoaded) {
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

void CMyUserList::Append(SMyUserListItem *inItem)
{
	try {
		mIDs.push_back(inItem->id);
		try {
			mItems.AddItem(inItem);
		} catch (...) {
			mIDs.pop_back();
			throw;
		}
	} catch (...) {
		FreeUserListItem(inItem);
		throw;
	}
}

u32 CMyUserList::AddFromFields(TFieldData inFields)
{
	if (!inFields) return 0;
	u32 before = GetCount(), count = UFieldData::GetFieldCount(inFields);
	mIDs.reserve(before + count);
	for (u32 i = 1; i <= count; i++) {
		SMyUserRecord rec;
		if (UFieldData::GetFieldID(inFields, i) != kField_User || !CMyUsers::ReadUserRecord(inFields, i, rec)) continue;
		Append(NewUserListItem(rec.id, rec.iconID, rec.flags, rec.name + 1, rec.name[0]));
	}
	return GetCount() - before;
}

void CMyUserList::Add(u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize)
{
	Append(NewUserListItem(inID, inIconID, inFlags, inName, inSize));
}

u32 CMyUserList::Update(u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize, u8 *outOldName)
{
	u32 index = FindByID(inID);
	if (!index) return 0;
	SMyUserListItem *item = NewUserListItem(inID, inIconID, inFlags, inName, inSize);
	// Put in place first: a failure leaves the old item listed and nothing leaked.
	try {
		mItems.InsertItem(index, item);
	} catch (...) {
		FreeUserListItem(item);
		throw;
	}
	SMyUserListItem *old = mItems.RemoveItem(index + 1);
	if (outOldName) CopyName(old->name, outOldName);
	FreeUserListItem(old);
	return index;
}

u32 CMyUserList::Remove(u16 inID, u8 *outName)
{
	u32 index = FindByID(inID);
	if (!index) return 0;
	SMyUserListItem *item = mItems.RemoveItem(index);
	mIDs.erase(mIDs.begin() + (index - 1));
	if (outName) CopyName(item->name, outName);
	FreeUserListItem(item);
	return index;
}

void CMyUserList::Clear()
{
	for (u32 i = mItems.GetItemCount(); i >= 1; i--) FreeUserListItem(mItems.RemoveItem(i));
	mIDs.clear();
}

u32 CMyUserList::Search(const u8 *inText) const
{
	if (!inText || !inText[0]) return 0;
	u8 pattern[256];
	CopyName(inText, pattern);
	UText::MakeLowercase(pattern + 1, pattern[0]);
	for (u32 i = 1; i <= mItems.GetItemCount(); i++) {
		u8 name[kUserNameMax + 1];
		CopyName(mItems.GetItem(i)->name, name);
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
	if (id == 0 || id > 0xFFFF) return false;
	outID = (u16)id;
	return true;
}
