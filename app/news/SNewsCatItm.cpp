/*
 * Turns a reply's news category fields into heap items and passes each to the caller's add
 * callback, which keeps it once the call returns normally. AddNewsCatItemsFromFields picks the
 * newer or older entry layout from the first field's id and copies each matching field into one
 * reused buffer. Newer entries are parsed by ReadNewerItem; older ones go straight to
 * NewNewsCatItem. Each item loads its icon when created, and FreeNewsCatItem releases that icon
 * along with the memory.
 */
#include "SNewsCatItm.h"
#include "CMyNewsReadHistory.h"
#include "UByteOrder.h"
#include "UFieldData.h"
#include "UIcon.h"
#include "UMemory.h"
#include <cstddef>
#include <vector>

namespace {

void HandOver(SNewsCatItm *inItem, TAddNewsCatItemProc inAdd, void *inContext)
{
	// If the callback throws, the item was not taken, so it is freed here before the exception
	// goes on.
	try {
		inAdd(inItem, inContext);
	} catch (...) {
		FreeNewsCatItem(inItem);
		throw;
	}
}

// A newer entry: a bundle needs 5 bytes, a category 29 (its GUID, serials and name length come before its name).
SNewsCatItm *ReadNewerItem(const u8 *p, u32 inSize, CMyNewsReadHistory *inHistory)
{
	if (inSize < kNewsItemMinSize || inSize > kNewsItemMaxSize) return nullptr;
	u16 type = ReadBE16(p);
	u32 head = type == kNewsType_Bundle ? (u32)kNewsBundleHeadSize : type == kNewsType_Category ? (u32)kNewsCategoryHeadSize : 0u;
	if (!head || inSize < head) return nullptr;
	// The name length is the head's last byte; it is clipped to the bytes left, so an overlong
	// length cuts the name instead of reading past the entry.
	u32 n = p[head - 1];
	if (n > inSize - head) n = inSize - head;
	SNewsCatItm *item = NewNewsCatItem((u8)type, p + head, n);
	item->count = ReadBE16(p + 2);
	if (type == kNewsType_Category) {
		UGUID::Unflatten(item->guid, p + 4);
		item->addSN = ReadBE32(p + 20);
		item->delSN = ReadBE32(p + 24);
		// Unread only when the category holds articles and a history says its add serial is new;
		// without a history it counts as read.
		item->unread = item->count && inHistory && inHistory->IsNewAddSN(item->guid, item->addSN);
	}
	return item;
}

}	// namespace

s32 NewsCatIconOf(u8 inType)
{
	switch (inType) {
		case kNewsType_OldBundle:
		case kNewsType_Bundle: return kIcon_NewsBundle;
		case kNewsType_Category:
		case kNewsType_OldCategory: return kIcon_NewsCategory;
		default: return kIcon_NewsOther;
	}
}

SNewsCatItm *NewNewsCatItem(u8 inType, const u8 *inName, u32 inNameSize)
{
	// The length must fit the one prefix byte; the allocation covers the fields before the name,
	// that byte and the name only.
	if (inNameSize > 255) inNameSize = 255;
	SNewsCatItm *item = (SNewsCatItm *)UMemory::NewClear(offsetof(SNewsCatItm, name) + 1 + inNameSize);
	item->type = inType;
	item->name[0] = (u8)inNameSize;
	if (inNameSize) UMemory::Copy(item->name + 1, inName, inNameSize);
	item->icon = UIcon::Load(NewsCatIconOf(inType));
	return item;
}

void FreeNewsCatItem(SNewsCatItm *inItem)
{
	if (!inItem) return;
	UIcon::Release(inItem->icon);
	UMemory::Dispose((TPtr)inItem);
}

s32 CompareNewsNames(const SNewsCatItm *inA, const SNewsCatItm *inB)
{
	if (!inA || !inB) return 0;
	u32 na = inA->name[0], nb = inB->name[0], n = na < nb ? na : nb;
	for (u32 i = 1; i <= n; i++) {
		u8 a = inA->name[i], b = inB->name[i];
		// Only ASCII A–Z fold: "apple" against "Apricot" ties on 'p', then 'p' < 'r' gives -1; a
		// name that prefixes the other sorts first.
		if (a >= 'A' && a <= 'Z') a = (u8)(a + 32);
		if (b >= 'A' && b <= 'Z') b = (u8)(b + 32);
		if (a != b) return a < b ? -1 : 1;
	}
	return na < nb ? -1 : na > nb ? 1 : 0;
}

u32 AddNewsCatItemsFromFields(TFieldData inFields, CMyNewsReadHistory *inHistory, TAddNewsCatItemProc inAdd,
	void *inContext, bool *outCut)
{
	if (outCut) *outCut = false;
	u16 count = inFields ? UFieldData::GetFieldCount(inFields) : 0;
	if (!count) return 0;
	// The first field fixes the layout for all of them; fields with the other id are skipped.
	bool newer = UFieldData::GetFieldID(inFields, 1) == kField_NewsCatItem;
	u16 wanted = newer ? kField_NewsCatItem : kField_OldNewsCatItem;
	std::vector<u8> data(kNewsItemMaxSize);
	u32 added = 0;
	for (u32 i = 1; i <= count; i++) {
		if (UFieldData::GetFieldID(inFields, i) != wanted) continue;
		u32 size = UFieldData::GetFieldSizeByIndex(inFields, i);
		SNewsCatItm *item = nullptr;
		if (newer) {
			if (size < kNewsItemMinSize || size > kNewsItemMaxSize) continue;
			UFieldData::GetFieldByIndex(inFields, i, data.data(), size);
			item = ReadNewerItem(data.data(), size, inHistory);
		} else {
			// An older entry is byte 0 for the type and the rest for the name; one under 2 bytes
			// ends the whole read with outCut set, unlike skipped newer entries.
			if (size > kOldNewsItemMaxSize) size = kOldNewsItemMaxSize;
			if (size < 2) {
				if (outCut) *outCut = true;
				break;
			}
			UFieldData::ReadFieldByIndex(inFields, i, 0, data.data(), size);
			item = NewNewsCatItem(data[0], data.data() + 1, size - 1);
		}
		if (!item) continue;
		HandOver(item, inAdd, inContext);
		added++;
	}
	return added;
}
