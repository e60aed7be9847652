// Id-indexed item blobs as a stored file gives them, read by every id in the table; then items are added, replaced
// and removed, the blob written anew, and read again against what it should hold.
#include "FuzzPlatform.h"
#include "UByteOrder.h"
#include "UIDVarArray.h"
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

typedef std::vector<u8> TBytes;
typedef std::map<u32, TBytes> TItems;

const u32 kHeaderSize = 16;
const u32 kEntrySize = 8;
const u32 kMaxEntriesRead = 128;	// ids tried from a table; more adds time, not paths
const u32 kMaxChanges = 16;
const u32 kMaxItemSize = 300;
const u32 kReadSizes[] = {0, 1, 2, 7, 256, 0xFFFFFFFF};

// The blob as lookups see it: a copy that ends where the blob ends, so a read past it shows.
class CBlobCopy {
public:
	explicit CBlobCopy(const TBytes &inBlob) : mBytes(inBlob), mData((u8 *)std::malloc(inBlob.size() ? inBlob.size() : 1))
	{
		if (!inBlob.empty()) std::memcpy(mData, inBlob.data(), inBlob.size());
	}
	~CBlobCopy() { std::free(mData); }
	CBlobCopy(const CBlobCopy &) = delete;
	CBlobCopy &operator=(const CBlobCopy &) = delete;
	const TBytes &Bytes() const { return mBytes; }

	// The item into a buffer of the maximum's size (or the most the blob can hold), which the count must not pass.
	u32 Read(u32 inID, u32 inMax, TBytes &outItem) const
	{
		u32 room = inMax < kMaxItemSize * 4 ? inMax : (u32)mBytes.size() + 1;
		u8 *buffer = (u8 *)std::malloc(room ? room : 1);
		u32 count = UIDVarArray::GetItem(mData, (u32)mBytes.size(), inID, buffer, room);
		if (count > room) std::abort();
		outItem.assign(buffer, buffer + count);
		std::free(buffer);
		return count;
	}

private:
	const TBytes &mBytes;
	u8 *mData;
};

u32 EntryCount(const TBytes &inBlob)
{
	return inBlob.size() < kHeaderSize ? 0 : ReadBE32(&inBlob[12]);
}

// The entries the table holds within the blob; entry n carries only the end.
u32 EntriesPresent(const TBytes &inBlob)
{
	if (inBlob.size() < kHeaderSize) return 0;
	u64 present = (inBlob.size() - kHeaderSize) / kEntrySize;
	u64 count = EntryCount(inBlob);
	return (u32)(present < count ? present : count);
}

u32 EntryID(const TBytes &inBlob, u32 inEntry) { return ReadBE32(&inBlob[kHeaderSize + kEntrySize * inEntry]); }
u32 EntryOffset(const TBytes &inBlob, u32 inEntry) { return ReadBE32(&inBlob[kHeaderSize + kEntrySize * inEntry + 4]); }

// What an item found must be: the bytes of an entry with that id, cut to the maximum.
bool IsSomeEntry(const TBytes &inBlob, u32 inID, u32 inMax, const TBytes &inItem)
{
	u32 count = EntryCount(inBlob);
	u64 dataStart = kHeaderSize + (u64)kEntrySize * (count + 1);
	if (count == 0 || dataStart > inBlob.size()) return false;
	for (u32 entry = 0; entry < count; entry++) {
		if (EntryID(inBlob, entry) != inID) continue;
		u32 start = EntryOffset(inBlob, entry), end = EntryOffset(inBlob, entry + 1);
		if (start >= end || dataStart + end > inBlob.size()) continue;
		u32 size = end - start < inMax ? end - start : inMax;
		if (size == inItem.size() && std::memcmp(&inBlob[dataStart + start], inItem.data(), size) == 0) return true;
	}
	return false;
}

void CheckRead(const CBlobCopy &inBlob, u32 inID)
{
	TBytes item;
	for (u32 max : kReadSizes) {
		if (inBlob.Read(inID, max, item) && !IsSomeEntry(inBlob.Bytes(), inID, max, item)) std::abort();
	}
}

void ReadEveryID(const TBytes &inBytes, const u32 *inExtraIDs, u32 inExtraCount)
{
	CBlobCopy blob(inBytes);
	u32 present = EntriesPresent(inBytes);
	for (u32 entry = 0; entry < present && entry < kMaxEntriesRead; entry++) {
		u32 id = EntryID(inBytes, entry);
		CheckRead(blob, id);
		CheckRead(blob, id - 1);
		CheckRead(blob, id + 1);
	}
	for (u32 i = 0; i < inExtraCount; i++) CheckRead(blob, inExtraIDs[i]);
}

// The items of a blob as the lookup finds them, when the table is sound: ids ascending, offsets rising, all inside.
bool ReadItems(const TBytes &inBlob, TItems &outItems)
{
	u32 count = EntryCount(inBlob);
	if (inBlob.size() < 24 || std::memcmp(inBlob.data(), "IVA1", 4) != 0 || count == 0 || count > kMaxEntriesRead)
		return false;
	u64 dataStart = kHeaderSize + (u64)kEntrySize * (count + 1);
	if (dataStart > inBlob.size()) return false;
	for (u32 entry = 0; entry < count; entry++) {
		u32 id = EntryID(inBlob, entry), start = EntryOffset(inBlob, entry), end = EntryOffset(inBlob, entry + 1);
		if (id == 0 || (entry && id <= EntryID(inBlob, entry - 1))) return false;
		if (start >= end || dataStart + end > inBlob.size()) return false;
		outItems[id].assign(&inBlob[dataStart + start], &inBlob[dataStart + end]);
	}
	return true;
}

TBytes WriteBlob(const TItems &inItems, const u8 inReserved[8])
{
	TBytes blob(kHeaderSize + kEntrySize * (inItems.size() + 1));
	std::memcpy(blob.data(), "IVA1", 4);
	std::memcpy(&blob[4], inReserved, 8);
	WriteBE32(&blob[12], (u32)inItems.size());
	u32 entry = 0, offset = 0;
	TBytes data;
	for (const auto &item : inItems) {
		WriteBE32(&blob[kHeaderSize + kEntrySize * entry], item.first);
		WriteBE32(&blob[kHeaderSize + kEntrySize * entry + 4], offset);
		data.insert(data.end(), item.second.begin(), item.second.end());
		offset += (u32)item.second.size();
		entry++;
	}
	WriteBE32(&blob[kHeaderSize + kEntrySize * entry + 4], offset);
	blob.insert(blob.end(), data.begin(), data.end());
	return blob;
}

// Every item is found whole and cut at each maximum; ids between and around them are not.
void CheckHolds(const TBytes &inBytes, const TItems &inItems)
{
	CBlobCopy blob(inBytes);
	TBytes item;
	for (const auto &expected : inItems) {
		if (blob.Read(expected.first, 0xFFFFFFFF, item) != expected.second.size() || item != expected.second) std::abort();
		for (u32 max : kReadSizes) {
			u32 size = expected.second.size() < max ? (u32)expected.second.size() : max;
			if (blob.Read(expected.first, max, item) != size) std::abort();
			if (size && std::memcmp(item.data(), expected.second.data(), size) != 0) std::abort();
		}
		for (u32 near : {expected.first - 1, expected.first + 1})
			if (!inItems.count(near) && blob.Read(near, 0xFFFFFFFF, item) != 0) std::abort();
	}
	if (blob.Read(0, 0xFFFFFFFF, item) != 0) std::abort();
}

TBytes TakeItemData(CFuzzInput &ioInput)
{
	u32 size;
	const u8 *data = ioInput.Take(ioInput.TakeByte() % 40 + 1, size);
	return TBytes(data, data + size);
}

// One change from the input: add or replace an item (data of 1 byte or more), or remove one.
void Change(CFuzzInput &ioInput, TItems &ioItems)
{
	u8 kind = ioInput.TakeByte() % 3;
	u32 id = ioInput.TakeLong();
	if (!ioItems.empty() && (kind != 0 || ioInput.TakeByte() & 1)) {
		auto pick = ioItems.begin();
		std::advance(pick, id % ioItems.size());
		id = pick->first;
	}
	if (id == 0) id = 1;
	if (kind == 2) ioItems.erase(id);
	else ioItems[id] = TakeItemData(ioInput);
}

void Exercise(CFuzzInput &ioInput)
{
	u32 extra[3] = {ioInput.TakeLong(), ioInput.TakeLong(), 0xFFFFFFFF};
	u32 changes = ioInput.TakeByte() % (kMaxChanges + 1);
	u32 patchAt = ioInput.TakeWord(), patchValue = ioInput.TakeLong();
	u32 size = ioInput.TakeWord();
	const u8 *bytes = ioInput.Take(size, size);
	TBytes blob(bytes, bytes + size);
	ReadEveryID(blob, extra, 3);

	// One field of the stored blob set to a chosen value: a count, id or offset gone wrong.
	if (blob.size() >= 4) {
		TBytes patched = blob;
		WriteBE32(&patched[patchAt % (patched.size() - 3)], patchValue);
		ReadEveryID(patched, extra, 3);
	}

	TItems items;
	if (!ReadItems(blob, items)) return;
	CheckHolds(blob, items);
	const u8 *reserved = &blob[4];
	TBytes written;
	for (u32 i = 0; i < changes; i++) {
		Change(ioInput, items);
		if (items.empty()) continue;
		written = WriteBlob(items, reserved);
		CheckHolds(written, items);
	}
	ReadEveryID(written, extra, 3);
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
