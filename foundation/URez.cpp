/*
 * Reads a resource file's map into per-type tables sorted by id, and loads item data on demand
 * into reference-counted handles. It also keeps a global search chain of resource objects. All
 * file access goes through the five procedures and the context given to URez::New, and the File
 * procedures adapt these to UFileSys. Lookups go through FindType and then FindItem; each is a
 * binary search that first retries its last hit. LoadItem and ReleaseItem pair up per (type, id).
 * A handle with no references left is marked discardable, and the next load reuses or rereads it.
 */
#include "URez.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <algorithm>
#include <vector>

namespace {

// The header is 32 bytes, read big-endian: the format tag at 0, the version at 4, the map size at
// 24 and the data size at 28.
const u32 kFileHeaderSize = 32;
// A valid file holds at least the header plus the map's 8-byte head: 32 + 8.
const u32 kMinFileSize = 40;
// Each map entry is four big-endian words: id, attributes, size and offset.
const u32 kEntrySize = 16;
// These attribute bits are dropped when the map is read.
const u32 kIgnoredAttributes = 0xC0000000;

// One item: where its bytes lie, the loaded handle if there is one, and how many loads still await
// a release.
struct SRezItem {
	u32 id;
	u32 attributes;
	u32 size;
	u32 offset;
	THdl hdl;
	u32 refs;
};

// All items of one type, kept sorted by id; lastHit is the index of the last successful lookup.
struct SRezType {
	u32 type;
	std::vector<SRezItem> items;
	u32 lastHit;
};

}

// next links the search chain, and types is sorted by type. lastID is the last id AddItem gave
// out. changed is set by AddItem, and also when there was no map to read.
struct TRezObj {
	TRez next;
	std::vector<SRezType> types;
	u32 lastType;
	u32 lastID;
	TRezReadProc read;
	TRezWriteProc write;
	TRezGetSizeProc getSize;
	TRezSetSizeProc setSize;
	TRezControlProc control;
	void *context;
	TFileSysRef ownFile;	// opened by AddProgramFileToSearchChain, closed with the object
	bool changed;
};

namespace {

// Head of the search chain. It is searched first to last, and objects join at the end.
TRez gSearchChain = nullptr;

[[noreturn]] void Damaged() { __Fail(errorType_Rez, 102); }

// Binary search over a table sorted by unsigned key; the last hit is tried first.
template <class T, class K>
u32 FindIndex(const std::vector<T> &inTable, u32 inKey, K inKeyOf, u32 &ioLastHit)
{
	// Id and type 0 are never stored because the map rejects them, so they always miss; a miss
	// returns the table size.
	if (inKey == 0 || inTable.empty()) return (u32)inTable.size();
	// A lastHit that is past the end of a shrunken table is simply skipped.
	if (ioLastHit < inTable.size() && inKeyOf(inTable[ioLastHit]) == inKey) return ioLastHit;
	u32 low = 0, high = (u32)inTable.size();
	// This is a lower-bound search that ends at the first key not below inKey. For keys 10, 20, 30
	// and inKey 20, low ends at 1.
	while (low < high) {
		u32 middle = low + (high - low) / 2;
		if (inKeyOf(inTable[middle]) < inKey) low = middle + 1;
		else high = middle;
	}
	if (low < inTable.size() && inKeyOf(inTable[low]) == inKey) {
		// Only a real hit moves lastHit.
		ioLastHit = low;
		return low;
	}
	return (u32)inTable.size();
}

// Gives the index where inID is, or where it would be inserted to keep the ids sorted.
u32 LowerBound(const std::vector<SRezItem> &inItems, u32 inID)
{
	u32 low = 0, high = (u32)inItems.size();
	while (low < high) {
		u32 middle = low + (high - low) / 2;
		if (inItems[middle].id < inID) low = middle + 1;
		else high = middle;
	}
	return low;
}

SRezType *FindType(TRez inRez, u32 inType)
{
	u32 i = FindIndex(inRez->types, inType, [](const SRezType &t) { return t.type; }, inRez->lastType);
	return i < inRez->types.size() ? &inRez->types[i] : nullptr;
}

SRezItem *FindItem(TRez inRez, u32 inType, s32 inID)
{
	SRezType *type = FindType(inRez, inType);
	if (!type) return nullptr;
	// Ids are compared as unsigned, so negative ids sort after all positive ones.
	u32 i = FindIndex(type->items, (u32)inID, [](const SRezItem &t) { return t.id; }, type->lastHit);
	return i < type->items.size() ? &type->items[i] : nullptr;
}

struct SMapEntry {
	u32 type;
	SRezItem item;
};

// The map's entries sorted once into the tables; of entries with the same type and id the later one stays.
void TakeEntries(TRez inRez, std::vector<SMapEntry> &ioEntries)
{
	// stable_sort keeps file order among equal keys, so in a run of duplicates the entry read last
	// comes last.
	std::stable_sort(ioEntries.begin(), ioEntries.end(), [](const SMapEntry &a, const SMapEntry &b) {
		return a.type != b.type ? a.type < b.type : a.item.id < b.item.id;
	});
	for (size_t i = 0; i < ioEntries.size(); i++) {
		const SMapEntry &e = ioEntries[i];
		// An entry is skipped whenever the next one has the same key, so only the last of a run
		// remains.
		if (i + 1 < ioEntries.size() && ioEntries[i + 1].type == e.type && ioEntries[i + 1].item.id == e.item.id)
			continue;
		// Entries arrive sorted, so each new type opens a table at the back, and both levels end
		// up sorted.
		if (inRez->types.empty() || inRez->types.back().type != e.type) inRez->types.push_back(SRezType{e.type, {}, 0});
		inRez->types.back().items.push_back(e.item);
	}
}

void ReadMap(TRez inRez)
{
	// With no read or size procedure, or with an empty file, the object starts with no items and
	// is marked changed.
	u32 fileSize = inRez->read && inRez->getSize ? inRez->getSize(inRez->context) : 0;
	if (fileSize == 0) {
		inRez->changed = true;
		return;
	}
	u8 header[kFileHeaderSize];
	if (fileSize < kMinFileSize || inRez->read(inRez->context, 0, header, kFileHeaderSize) != kFileHeaderSize)
		Damaged();
	if (!UMemory::Equal(header, "KLRZ", 4)) __Fail(errorType_General, 8);
	if (ReadBE16(header + 4) != 1) __Fail(errorType_General, 7);
	// The sizes are widened to 64 bits so the sums below cannot wrap.
	u64 mapSize = ReadBE32(header + 24), dataSize = ReadBE32(header + 28);
	// The map follows the header and the data: with a data size of 100, the map starts at 132.
	u64 mapOffset = kFileHeaderSize + dataSize;
	if (mapSize < 8 || mapOffset + mapSize > fileSize) Damaged();
	StPtr buffer(UMemory::New((size_t)mapSize));
	const u8 *map = (const u8 *)(TPtr)buffer;
	if (inRez->read(inRez->context, (u32)mapOffset, buffer, (u32)mapSize) != mapSize) Damaged();
	u64 typeCount = ReadBE32(map + 4);
	// The map begins with its own offset and then the type count. Each type needs at least 8
	// bytes, so the count is checked against the space left.
	if (ReadBE32(map) != mapOffset || typeCount * 8 > mapSize - 8) Damaged();
	std::vector<SMapEntry> entries;
	u64 pos = 8;
	for (u64 t = 0; t < typeCount; t++) {
		// Every check compares against the bytes left rather than a growing sum, so a huge count
		// cannot overflow.
		if (mapSize - pos < 8) Damaged();
		u32 type = ReadBE32(map + pos);
		u64 count = ReadBE32(map + pos + 4);
		pos += 8;
		if (type == 0 || count * kEntrySize > mapSize - pos) Damaged();
		for (u64 i = 0; i < count; i++, pos += kEntrySize) {
			const u8 *entry = map + pos;
			u32 id = ReadBE32(entry);
			u64 size = ReadBE32(entry + 8), offset = ReadBE32(entry + 12);
			// An item's bytes must lie wholly before the map. Id 0 is rejected because AddItem
			// takes 0 as a request for a new id.
			if (id == 0 || offset >= mapOffset || offset + size > mapOffset) Damaged();
			entries.push_back(SMapEntry{type, {id, ReadBE32(entry + 4) & ~kIgnoredAttributes, (u32)size, (u32)offset,
				nullptr, 0}});
		}
	}
	TakeEntries(inRez, entries);
	// A map just read matches its file.
	inRez->changed = false;
}

void RemoveFromChain(TRez inRez)
{
	// The walk goes through the links by address, so the head and inner nodes are unlinked the
	// same way. An object not in the chain is left as it is.
	for (TRez *link = &gSearchChain; *link; link = &(*link)->next) {
		if (*link == inRez) {
			*link = inRez->next;
			inRez->next = nullptr;
			return;
		}
	}
}

u32 FileRead(void *inContext, u32 inOffset, void *outData, u32 inSize)
{
	return UFileSys::Read((TFileSysRef)inContext, inOffset, outData, inSize);
}

u32 FileWrite(void *inContext, u32 inOffset, const void *inData, u32 inSize)
{
	return UFileSys::Write((TFileSysRef)inContext, inOffset, inData, inSize);
}

u32 FileGetSize(void *inContext)
{
	// A null context gives size 0, which ReadMap treats as an empty file.
	return inContext ? UFileSys::GetSize((TFileSysRef)inContext) : 0;
}

void FileSetSize(void *inContext, u32 inSize)
{
	UFileSys::SetSize((TFileSysRef)inContext, inSize);
}

TFileSysRef FileControl(void *inContext, u32 inCode, void *inOther)
{
	TFileSysRef file = (TFileSysRef)inContext;
	TFileSysRef other = (TFileSysRef)inOther;
	if (inCode == 1) {
		StFileSysRef temp(UFileSys::NewTemp(file));
		UFileSys::CreateFileAndOpen(temp.mRef, 0, 0, kFSCreateNew, kFSPerm_ReadWrite);
		TFileSysRef made = temp.mRef;
		// Clearing the guard lets the opened file outlive this call; if creation throws, the guard
		// still holds the file.
		temp.mRef = nullptr;
		return made;
	}
	if (inCode == 2 && other) {
		UFileSys::Close(other);
		UFileSys::DeleteFile(other);
	} else if (inCode == 3 && other) {
		if (UFileSys::Exists(file, nullptr)) {
			UFileSys::SwapData(file, other);
			UFileSys::DeleteFile(other);
		} else {
			UFileSys::MoveAndRename(other, file, nullptr);
		}
	}
	return nullptr;
}

}

TRez URez::New(TRezReadProc inRead, TRezWriteProc inWrite, TRezGetSizeProc inGetSize, TRezSetSizeProc inSetSize,
	TRezControlProc inControl, void *inContext, bool inEmpty)
{
	// The object is value-initialised, so its pointers start null, its counters zero and changed
	// false.
	TRez rez = new TRezObj();
	rez->read = inRead;
	rez->write = inWrite;
	rez->getSize = inGetSize;
	rez->setSize = inSetSize;
	rez->control = inControl;
	rez->context = inContext;
	try {
		// With inEmpty set, the map is not read and the object starts with no types.
		if (!inEmpty) ReadMap(rez);
	} catch (...) {
		// A failed map read deletes the half-built object before the error propagates.
		delete rez;
		throw;
	}
	return rez;
}

void URez::Dispose(TRez inRez)
{
	if (!inRez) return;
	RemoveFromChain(inRez);
	// Item handles are disposed even while they still have references, so handles from LoadItem
	// must not be used afterwards.
	for (SRezType &type : inRez->types)
		for (SRezItem &item : type.items) UMemory::Dispose(item.hdl);
	// ownFile is null unless AddProgramFileToSearchChain set it.
	UFileSys::Dispose(inRez->ownFile);
	delete inRez;
}

void URez::AddSearchChainEnd(TRez inRez, u32)
{
	Require(inRez);
	// Unlinking first means that adding an object already in the chain moves it to the end instead
	// of making a loop.
	RemoveFromChain(inRez);
	TRez *link = &gSearchChain;
	while (*link) link = &(*link)->next;
	*link = inRez;
}

TRez URez::AddProgramFileToSearchChain(const u8 *inRelativePath)
{
	StFileSysRef file(UFileSys::New(kProgramFolder, nullptr, inRelativePath,
		kFSResolveAliases | kFSFailUnlessFile | kFSFailIfMissing, nullptr));
	UFileSys::Open(file.mRef, kFSPerm_Read | kFSPerm_DenyWrite);
	// If New throws, the guard still holds the file.
	TRez rez = New(FileRead, FileWrite, FileGetSize, FileSetSize, FileControl, file.mRef, false);
	// Ownership passes to the object only after New succeeds.
	rez->ownFile = file.mRef;
	file.mRef = nullptr;
	AddSearchChainEnd(rez);
	return rez;
}

TRez URez::SearchChain(u32 inType, s32 inID, u32)
{
	// The first object in chain order that holds the item wins.
	for (TRez rez = gSearchChain; rez; rez = rez->next)
		if (FindItem(rez, inType, inID)) return rez;
	return nullptr;
}

THdl URez::LoadItem(TRez inRez, u32 inType, s32 inID, bool inMayFail)
{
	if (!inRez) {
		if (inMayFail) return nullptr;
		__Fail(errorType_General, 2);
	}
	SRezItem *item = FindItem(inRez, inType, inID);
	if (!item) {
		if (inMayFail) return nullptr;
		__Fail(errorType_Rez, 101);
	}
	// A kept handle is made non-discardable again. When that call returns true, the old handle is
	// disposed and the item is read again.
	if (item->hdl && UMemory::ClearDiscardable(item->hdl)) {
		UMemory::Dispose(item->hdl);
		item->hdl = nullptr;
	}
	if (!item->hdl) {
		// A new handle starts a new count.
		item->refs = 0;
		// An item with no size or no offset, such as one added without data, loads as an empty
		// handle.
		if (item->size && item->offset) {
			if (!inRez->read) __Fail(errorType_Rez, 100);
			StHdl hdl(UMemory::NewHandle(item->size));
			u32 n;
			{
				// The handle stays locked only for the read, so its data pointer is stable while
				// the procedure writes into it.
				StHandleLocker lock(hdl);
				n = inRez->read(inRez->context, item->offset, lock.Data(), item->size);
			}
			if (n != item->size) __Fail(errorType_Rez, 102);	// the map said the bytes are there
			// The handle moves from the guard to the item only after a complete read; a short read
			// leaves the item unloaded.
			item->hdl = hdl.Release();
		} else {
			item->hdl = UMemory::NewHandle(0);
		}
	}
	item->refs++;
	return item->hdl;
}

void URez::ReleaseItem(TRez inRez, u32 inType, s32 inID)
{
	if (!inRez) return;
	SRezItem *item = FindItem(inRez, inType, inID);
	if (!item) return;
	if (item->refs == 0 || !item->hdl) {
		UDebug::DebugBreak("URez - ReleaseItem() called too many times");
		return;
	}
	// At zero references the handle stays cached but may be discarded.
	if (--item->refs == 0) UMemory::SetDiscardable(item->hdl);
}

THdl URez::Reload(SRezStub &ioStub, u32 inType, s32 inID)
{
	// The new item is loaded before the old one is released, so reloading the same (type, id)
	// never drops its handle in between.
	TRez rez = SearchChain(inType, inID);
	THdl hdl = rez ? LoadItem(rez, inType, inID, true) : nullptr;
	if (ioStub.rez && ioStub.hdl) ReleaseItem(ioStub.rez, ioStub.type, ioStub.id);
	// On a miss the stub is cleared, so it holds nothing that needs releasing.
	ioStub.rez = hdl ? rez : nullptr;
	ioStub.hdl = hdl;
	ioStub.type = hdl ? inType : 0;
	ioStub.id = hdl ? inID : 0;
	return hdl;
}

s32 URez::AddItem(TRez inRez, u32 inType, s32 inID, u32 inAttributes, u32 inSize, u32 inOffset, bool inReplace)
{
	Require(inRez);
	Require(inType);
	SRezType *type = FindType(inRez, inType);
	if (!type) {
		// A type that is not there yet is inserted at its sorted place by a linear scan.
		u32 at = 0;
		while (at < inRez->types.size() && inRez->types[at].type < inType) at++;
		inRez->types.insert(inRez->types.begin() + at, SRezType{inType, {}, 0});
		inRez->lastType = at;
		type = &inRez->types[at];
	}
	u32 id = (u32)inID;
	if (id == 0) {
		id = inRez->lastID;
		// Ids count up from the last one given out, wrapping past 0xFFFFFFFF to 1 and skipping ids
		// in use. For example, with lastID 7 and 8 taken, 9 is returned.
		do id = id == 0xFFFFFFFFu ? 1 : id + 1;
		while (FindItem(inRez, inType, (s32)id));
		inRez->lastID = id;
	}
	SRezItem item = {id, inAttributes, inSize, inOffset, nullptr, 0};
	u32 at = LowerBound(type->items, id);
	// Replacing needs inReplace and no outstanding loads, and the old handle goes with the old
	// entry.
	if (at < type->items.size() && type->items[at].id == id) {
		SRezItem &old = type->items[at];
		if (!inReplace) __Fail(errorType_Rez, 104);
		if (old.refs) {
			UDebug::DebugBreak("URez - cannot change because resource is loaded");
			__Fail(errorType_Rez, 103);
		}
		UMemory::Dispose(old.hdl);
		old = item;
	} else {
		type->items.insert(type->items.begin() + at, item);
	}
	inRez->changed = true;
	return (s32)id;
}

StRezLoader::StRezLoader(u32 inType, s32 inID) : SRezStub{nullptr, nullptr, 0, 0}
{
	// Reload sees empty fields here, so it releases nothing before loading.
	URez::Reload(*this, inType, inID);
}

StRezLoader::~StRezLoader()
{
	// Only what Reload actually loaded is released.
	if (rez && hdl) URez::ReleaseItem(rez, type, id);
}
