#include "UIDVarArray.h"
#include "UByteOrder.h"
#include "UMemory.h"

// The blob comes from a file: every count and offset is checked against its size before it is followed.
namespace {

const u32 kHeaderSize = 16;
const u32 kEntrySize = 8;
const u32 kMinBlobSize = 24;

u32 EntryID(const u8 *inBlob, u32 inEntry) { return ReadBE32(inBlob + kHeaderSize + kEntrySize * inEntry); }
u32 EntryOffset(const u8 *inBlob, u32 inEntry) { return ReadBE32(inBlob + kHeaderSize + kEntrySize * inEntry + 4); }

// The entry holding inID among entries 0 to inCount - 1, or inCount when there is none.
u32 FindEntry(const u8 *inBlob, u32 inCount, u32 inID)
{
	u32 first = EntryID(inBlob, 0);
	if (inID == first) return 0;
	if (inID < first) return inCount;
	u32 low = 1, high = inCount - 1;
	while (low <= high) {
		u32 middle = (low + high) / 2;
		u32 id = EntryID(inBlob, middle);
		if (inID == id) return middle;
		if (inID < id) high = middle - 1;
		else low = middle + 1;
	}
	return inCount;
}

}

u32 UIDVarArray::GetItem(const void *inBlob, u32 inBlobSize, u32 inID, void *outData, u32 inMaxSize)
{
	const u8 *blob = static_cast<const u8 *>(inBlob);
	if (!blob || !outData || inID == 0 || inBlobSize < kMinBlobSize) return 0;
	if (blob[0] != 'I' || blob[1] != 'V' || blob[2] != 'A' || blob[3] != '1') return 0;
	u32 count = ReadBE32(blob + 12);
	if (count == 0 || (count >> 24) != 0) return 0;
	u64 tableEnd = kHeaderSize + (u64)kEntrySize * ((u64)count + 1);
	if (inBlobSize < tableEnd) return 0;
	u32 dataSize = inBlobSize - (u32)tableEnd;

	u32 entry = FindEntry(blob, count, inID);
	if (entry == count) return 0;
	u32 start = EntryOffset(blob, entry);
	u32 end = EntryOffset(blob, entry + 1);
	if (start >= end || end > dataSize) return 0;
	u32 size = end - start < inMaxSize ? end - start : inMaxSize;
	return UMemory::Copy(outData, blob + (u32)tableEnd + start, size);
}
