/*
 * Keeps a list of tagged fields in a memory handle, after a header of a size the caller chooses: a
 * big-endian 16-bit count, then for each field a 16-bit id, a 16-bit size and the data. Every read
 * goes through an index built on demand. BuildIndex walks the list once, records each field's
 * offset and sorts (id, position) pairs, so a lookup by id is a binary search and a lookup by
 * position uses neighbouring offsets. Every call that changes or replaces the handle drops the
 * index, and the next read rebuilds it. The object owns its handle: Dispose frees it and
 * DetachDataHandle hands it over.
 */
#include "UFieldData.h"
#include "UError.h"
#include "UMemory.h"
#include "UByteOrder.h"

namespace {

struct SIndexEntry {
	u16 id;
	u16 position;
};

}

// Built lazily from data; valid only while indexed is true. cachedID zero means no cached lookup,
// which is safe because field ids are never zero.
struct TFieldDataObj {
	THdl data;
	u32 headerSize;
	u32 *offsets;	// count + 1 entries, from the list start
	// One entry per indexed field, sorted by id; position is the field's order in the handle, used
	// to reach offsets.
	SIndexEntry *index;
	u16 count;
	// A place in index, not a field position; cleared with the index so it never outlives a
	// rebuild.
	u32 cachedPlace;
	u16 cachedID;
	bool indexed;
};

namespace {

const u32 kMaxFieldSize = 65535;

// A handle size from a sum in 64 bits: a header size near 4 GB must not wrap to a small block.
u32 BlockSize(u64 inSize)
{
	if (inSize > UINT32_MAX) __Fail(errorType_Memory, 101);
	return (u32)inSize;
}

// An empty list after the header: the count, zero.
THdl NewEmptyList(u32 inHeaderSize)
{
	return UMemory::NewHandleClear(BlockSize((u64)inHeaderSize + 2));
}

void DropIndex(TFieldDataObj *inList)
{
	UMemory::Dispose((TPtr)inList->offsets);
	UMemory::Dispose((TPtr)inList->index);
	inList->offsets = nullptr;
	inList->index = nullptr;
	inList->count = 0;
	inList->cachedPlace = 0;
	inList->cachedID = 0;
	inList->indexed = false;
}

// Restores the max-heap on id below inRoot, looking only at the first inCount entries.
void SiftDown(SIndexEntry *ioEntries, u32 inRoot, u32 inCount)
{
	while (2 * inRoot + 1 < inCount) {
		u32 child = 2 * inRoot + 1;
		if (child + 1 < inCount && ioEntries[child + 1].id > ioEntries[child].id) child++;
		if (ioEntries[inRoot].id >= ioEntries[child].id) return;
		SIndexEntry t = ioEntries[inRoot];
		ioEntries[inRoot] = ioEntries[child];
		ioEntries[child] = t;
		inRoot = child;
	}
}

// Sorts by ascending id in place with no extra memory; entries with equal ids may end up in any
// order.
void HeapSort(SIndexEntry *ioEntries, u32 inCount)
{
	for (u32 i = inCount / 2; i-- > 0;) SiftDown(ioEntries, i, inCount);
	for (u32 end = inCount; end > 1; end--) {
		SIndexEntry t = ioEntries[0];
		ioEntries[0] = ioEntries[end - 1];
		ioEntries[end - 1] = t;
		SiftDown(ioEntries, 0, end - 1);
	}
}

// The announced count is trusted only as far as whole fields fit in the handle. Example: 10 bytes
// after the header, count 1, field id 5 of size 4: 2+4+4 is 10, so offsets becomes {2, 10} and
// count becomes 1. A field running past the end stops the walk, and count drops to the fields
// taken.
void BuildIndex(TFieldDataObj *inList)
{
	if (inList->indexed || !inList->data) return;
	DropIndex(inList);
	u32 handleSize = UMemory::GetSize(inList->data);
	u32 available = handleSize > inList->headerSize ? handleSize - inList->headerSize : 0;
	StHandleLocker lock(inList->data);
	const u8 *list = (const u8 *)lock.Data() + inList->headerSize;
	u32 announced = available >= 3 ? ReadBE16(list) : 0;
	try {
		// Sized from the announced count, which may be larger than the number of fields actually
		// taken.
		inList->offsets = (u32 *)UMemory::New((announced + 1) * sizeof(u32));
		if (announced) inList->index = (SIndexEntry *)UMemory::New(announced * sizeof(SIndexEntry));
	} catch (...) {
		DropIndex(inList);
		throw;
	}
	u32 offset = 2, taken = 0;
	while (taken < announced && offset + 4 <= available) {
		u32 size = ReadBE16(list + offset + 2);
		if (offset + 4 + size > available) break;
		inList->offsets[taken] = offset;
		inList->index[taken].id = ReadBE16(list + offset);
		inList->index[taken].position = (u16)taken;
		taken++;
		offset += 4 + size;
	}
	// The closing offset lets LocateByIndex work out the last field's size the same way as the
	// others.
	inList->offsets[taken] = offset;
	inList->count = (u16)taken;
	HeapSort(inList->index, taken);
	inList->indexed = true;
}

u16 ReadWordAt(TFieldDataObj *inList, u32 inOffset)
{
	// Zeroed so that a short read gives zero bits rather than stack contents.
	u8 bytes[2] = {0, 0};
	UMemory::Read(inList->data, inOffset, bytes, 2);
	return ReadBE16(bytes);
}

// The field's data offset within the handle and its size; false when out of range.
bool LocateByIndex(TFieldDataObj *inList, u32 inIndex, u32 &outOffset, u32 &outSize)
{
	if (!inList) return false;
	BuildIndex(inList);
	// Field indexes start at 1, so zero and anything past the count are both rejected.
	if (inIndex == 0 || inIndex > inList->count) return false;
	// The index holds consecutive fields checked against the handle: the size follows from the next offset.
	u32 at = inList->headerSize + inList->offsets[inIndex - 1];
	// Example: offsets {2, 10}, index 1: the size is 10-2-4, which is 4, and the data starts 6
	// bytes after the header.
	outSize = inList->offsets[inIndex] - inList->offsets[inIndex - 1] - 4;
	outOffset = at + 4;
	return true;
}

// Checks the first entry before the binary search, so the search runs only over places 1 to
// count-1. When ids repeat, any one of the matching places may be returned.
bool FindPlace(TFieldDataObj *inList, u16 inID, u32 &outPlace)
{
	if (inList->cachedID && inList->cachedID == inID) {
		outPlace = inList->cachedPlace;
		return true;
	}
	u32 count = inList->count;
	if (!count || inID < inList->index[0].id) return false;
	u32 place;
	if (inID == inList->index[0].id) place = 0;
	else {
		if (count == 1) return false;
		u32 low = 1, high = count - 1;
		bool found = false;
		while (low <= high) {
			u32 middle = (low + high) / 2;
			u16 id = inList->index[middle].id;
			if (id == inID) {
				place = middle;
				found = true;
				break;
			}
			if (id < inID) low = middle + 1;
			else if (middle == 0) break;
			else high = middle - 1;
		}
		if (!found) return false;
	}
	inList->cachedID = inID;
	inList->cachedPlace = place;
	outPlace = place;
	return true;
}

bool LocateByID(TFieldDataObj *inList, u16 inID, u32 &outOffset, u32 &outSize)
{
	if (!inList || !inID) return false;
	BuildIndex(inList);
	u32 place;
	if (!inList->indexed || !FindPlace(inList, inID, place)) return false;
	// Converts the sorted place to a 1-based field position.
	return LocateByIndex(inList, inList->index[place].position + 1u, outOffset, outSize);
}

// Copies from inFrom within a field of inSize bytes, clipped to inMax. Returns zero when inFrom is
// at or past the end or there is no buffer.
u32 ReadAt(TFieldDataObj *inList, u32 inOffset, u32 inSize, u32 inFrom, void *outData, u32 inMax)
{
	if (inFrom >= inSize || !outData) return 0;
	u32 n = inSize - inFrom;
	if (n > inMax) n = inMax;
	return UMemory::Read(inList->data, inOffset + inFrom, outData, n);
}

}

TFieldData UFieldData::New(THdl inData, u32 inHeaderSize)
{
	// Zeroed, so the index starts unbuilt and the cache starts empty. The handle is owned from
	// here on and may be null.
	TFieldDataObj *list = (TFieldDataObj *)UMemory::NewClear(sizeof(TFieldDataObj));
	list->data = inData;
	list->headerSize = inHeaderSize;
	return list;
}

void UFieldData::Dispose(TFieldData inList)
{
	if (!inList) return;
	DropIndex(inList);
	UMemory::Dispose(inList->data);
	UMemory::Dispose((TPtr)inList);
}

// Leaves no handle at all rather than an empty list; GetDataHandle creates one when it is next
// asked for.
void UFieldData::DeleteAllFields(TFieldData inList)
{
	Require(inList);
	DropIndex(inList);
	UMemory::Dispose(inList->data);
	inList->data = nullptr;
}

THdl UFieldData::GetDataHandle(TFieldData inList)
{
	Require(inList);
	if (!inList->data) {
		inList->data = NewEmptyList(inList->headerSize);
		DropIndex(inList);
	}
	return inList->data;
}

THdl UFieldData::DetachDataHandle(TFieldData inList)
{
	Require(inList);
	// With no handle, the caller gets a new empty list and the object still has none.
	if (!inList->data) return NewEmptyList(inList->headerSize);
	THdl h = inList->data;
	inList->data = nullptr;
	DropIndex(inList);
	return h;
}

// Frees the current handle and takes ownership of inData, whose list is read with the new header
// size.
void UFieldData::SetDataHandle(TFieldData inList, THdl inData, u32 inHeaderSize)
{
	Require(inList);
	Require(inData);
	DropIndex(inList);
	UMemory::Dispose(inList->data);
	inList->data = inData;
	inList->headerSize = inHeaderSize;
}

void UFieldData::AddField(TFieldData inList, u16 inID, const void *inData, u32 inSize)
{
	Require(inList);
	Require(inID);
	// Empty fields are never stored.
	if (!inSize) return;
	if (inSize > kMaxFieldSize) {
		UDebug::DebugBreak("UFieldData::AddField() - maximum field size is 65535 bytes");
		__Fail(errorType_General, 10);
	}
	u8 header[4];
	WriteBE16(header, inID);
	WriteBE16(header + 2, (u16)inSize);
	if (!inList->data) {
		// A new handle holds the header, which stays zeroed, then 2 count bytes, then the 4-byte
		// field header and the data.
		THdl h = UMemory::NewHandleClear(BlockSize((u64)inList->headerSize + 6 + inSize));
		StHandleLocker lock(h);
		u8 *list = (u8 *)lock.Data() + inList->headerSize;
		WriteBE16(list, 1);
		UMemory::Copy(list + 2, header, 4);
		if (inData) UMemory::Copy(list + 6, inData, inSize);
		DropIndex(inList);
		inList->data = h;
		return;
	}
	u32 oldSize = UMemory::GetSize(inList->data);
	// The count must lie inside the handle, after the header; a shorter handle holds no list to add to.
	if (inList->headerSize > oldSize || oldSize - inList->headerSize < 2) __Fail(errorType_General, 9);
	// The handle is grown before the count changes, so a failed resize leaves the list as it was.
	UMemory::SetSize(inList->data, BlockSize((u64)oldSize + 4 + inSize));
	DropIndex(inList);
	StHandleLocker lock(inList->data);
	u8 *bytes = (u8 *)lock.Data();
	u8 *list = bytes + inList->headerSize;
	WriteBE16(list, (u16)(ReadBE16(list) + 1));
	// The field goes at the end of the handle, after any bytes that were already past the last
	// field.
	UMemory::Copy(bytes + oldSize, header, 4);
	if (inData) UMemory::Copy(bytes + oldSize + 4, inData, inSize);
}

void UFieldData::AddInteger(TFieldData inList, u16 inID, s32 inValue)
{
	u8 bytes[4];
	u32 value = (u32)inValue;
	// Only 0 to 65535 take 2 bytes. Example: 300 is stored as 2 bytes, and -1 (0xFFFFFFFF) as 4
	// bytes.
	if ((value >> 16) == 0) {
		WriteBE16(bytes, (u16)value);
		AddField(inList, inID, bytes, 2);
	} else {
		WriteBE32(bytes, value);
		AddField(inList, inID, bytes, 4);
	}
}

void UFieldData::AddPString(TFieldData inList, u16 inID, const u8 *inText)
{
	// The length byte gives the size; empty strings are skipped, as they are in AddField.
	if (inText && inText[0]) AddField(inList, inID, inText + 1, inText[0]);
}

void UFieldData::AddCString(TFieldData inList, u16 inID, const char *inText)
{
	if (!inText) return;
	u32 n = 0;
	while (inText[n]) n++;
	if (n) AddField(inList, inID, inText, n);
}

u16 UFieldData::GetFieldCount(TFieldData inList)
{
	if (!inList || !inList->data) return 0;
	BuildIndex(inList);
	return inList->count;
}

u16 UFieldData::GetFieldID(TFieldData inList, u32 inIndex)
{
	u32 offset, size;
	if (!LocateByIndex(inList, inIndex, offset, size)) return 0;
	return ReadWordAt(inList, offset - 4);
}

u32 UFieldData::GetFieldSizeByIndex(TFieldData inList, u32 inIndex)
{
	u32 offset, size;
	return LocateByIndex(inList, inIndex, offset, size) ? size : 0;
}

u32 UFieldData::ReadFieldByIndex(TFieldData inList, u32 inIndex, u32 inOffset, void *outData, u32 inMaxSize)
{
	u32 offset, size;
	if (!LocateByIndex(inList, inIndex, offset, size)) return 0;
	return ReadAt(inList, offset, size, inOffset, outData, inMaxSize);
}

u32 UFieldData::GetFieldByIndex(TFieldData inList, u32 inIndex, void *outData, u32 inMaxSize)
{
	return ReadFieldByIndex(inList, inIndex, 0, outData, inMaxSize);
}

u32 UFieldData::GetFieldSize(TFieldData inList, u16 inID)
{
	u32 offset, size;
	return LocateByID(inList, inID, offset, size) ? size : 0;
}

u32 UFieldData::GetField(TFieldData inList, u16 inID, void *outData, u32 inMaxSize)
{
	return ReadField(inList, inID, 0, outData, inMaxSize);
}

u32 UFieldData::ReadField(TFieldData inList, u16 inID, u32 inOffset, void *outData, u32 inMaxSize)
{
	u32 offset, size;
	if (!LocateByID(inList, inID, offset, size)) return 0;
	return ReadAt(inList, offset, size, inOffset, outData, inMaxSize);
}

s32 UFieldData::GetInteger(TFieldData inList, u16 inID)
{
	u8 bytes[4];
	u32 offset, size;
	if (!LocateByID(inList, inID, offset, size)) return 0;
	u32 n = ReadAt(inList, offset, size, 0, bytes, 4);
	// Reads at most 4 bytes, so a longer field yields its first four. A 3-byte field gives zero,
	// and 2 bytes come back unsigned, so 65535 stays 65535.
	if (n == 1) return bytes[0];
	if (n == 2) return ReadBE16(bytes);
	if (n == 4) return (s32)ReadBE32(bytes);
	return 0;
}

void UFieldData::GetPString(TFieldData inList, u16 inID, u8 *outText, u32 inMaxSize)
{
	if (!outText || !inMaxSize) return;
	// One byte is kept for the length. Example: inMaxSize 256 leaves room for 255 bytes, which is
	// also the Pascal limit.
	u32 max = inMaxSize - 1;
	if (max > 255) max = 255;
	u32 offset, size;
	u32 n = LocateByID(inList, inID, offset, size) ? ReadAt(inList, offset, size, 0, outText + 1, max) : 0;
	outText[0] = (u8)n;
}

void UFieldData::GetCString(TFieldData inList, u16 inID, char *outText, u32 inMaxSize)
{
	if (!outText || !inMaxSize) return;
	u32 offset, size;
	// Leaves room for the terminator, which is written even when the field is missing.
	u32 n = LocateByID(inList, inID, offset, size) ? ReadAt(inList, offset, size, 0, outText, inMaxSize - 1) : 0;
	outText[n] = 0;
}
