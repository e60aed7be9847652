// Field lists built from wire bytes, read through every reader, then added to and read again.
#include "FuzzPlatform.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>

namespace {

// Each read limit is tried at every offset below: zero, the smallest sizes, both sides of the
// one-byte length limit, and a limit one past what a field size can hold.
const u32 kReadSizes[] = {0, 1, 2, 3, 4, 255, 256, 65536};

void ReadByIndex(TFieldData inList, u16 inCount)
{
	static u8 buffer[65536];
	// Indexes run from 0 to count + 1, so the slot before the first field and the one past the
	// last are asked too; reads there must also stay within max.
	for (u32 index = 0; index <= u32(inCount) + 1; index++) {
		UFieldData::GetFieldID(inList, index);
		u32 size = UFieldData::GetFieldSizeByIndex(inList, index);
		// Offsets cover the start, the second byte, the last byte, the end, one past it and the
		// largest u32, where offset plus max overflows.
		const u32 offsets[] = {0, 1, size ? size - 1 : 0, size, size + 1, 0xFFFFFFFF};
		for (u32 offset : offsets)
			for (u32 max : kReadSizes)
				if (UFieldData::ReadFieldByIndex(inList, index, offset, buffer, max) > max) std::abort();
		// A whole read into 65536 bytes must return exactly the size reported for the same index,
		// out-of-range indexes included.
		if (UFieldData::GetFieldByIndex(inList, index, buffer, sizeof buffer) != size) std::abort();
	}
}

void ReadByID(TFieldData inList, u16 inID)
{
	static u8 buffer[65536];
	u32 size = UFieldData::GetFieldSize(inList, inID);
	for (u32 max : kReadSizes) {
		if (UFieldData::GetField(inList, inID, buffer, max) > max) std::abort();
		if (UFieldData::ReadField(inList, inID, size / 2, buffer, max) > max) std::abort();
		if (max) {
			UFieldData::GetPString(inList, inID, buffer, max);
			// The Pascal string's length byte must leave room for itself within max.
			if (buffer[0] >= max) std::abort();
			UFieldData::GetCString(inList, inID, (char *)buffer, max);
			// The C string must be terminated somewhere within max bytes.
			if (std::memchr(buffer, 0, max) == nullptr) std::abort();
		}
	}
	UFieldData::GetInteger(inList, inID);
}

void ReadAll(TFieldData inList, const u16 *inExtraIDs, u32 inExtraCount)
{
	u16 count = UFieldData::GetFieldCount(inList);
	ReadByIndex(inList, count);
	for (u32 index = 1; index <= count; index++) ReadByID(inList, UFieldData::GetFieldID(inList, index));
	for (u32 i = 0; i < inExtraCount; i++) ReadByID(inList, inExtraIDs[i]);
}

// The fields read fill the list exactly, as the count says: nothing trails or is cut off.
bool IsWhole(TFieldData inList, u32 inHeaderSize)
{
	THdl data = UFieldData::GetDataHandle(inList);
	// The walk starts past the header and the two-byte count, and each field adds four bytes
	// before its data; with a header of 2 and fields of 3 and 0 bytes, end is 4 + 7 + 4 = 15.
	u32 size = UMemory::GetSize(data), end = inHeaderSize + 2;
	if (size < end) return false;
	u16 count = UFieldData::GetFieldCount(inList);
	for (u32 index = 1; index <= count; index++) end += 4 + UFieldData::GetFieldSizeByIndex(inList, index);
	u8 announced[2];
	UMemory::Read(data, inHeaderSize, announced, 2);
	// The count is read big-endian at the header's end.
	return end == size && (announced[0] << 8 | announced[1]) == count;
}

void Exercise(CFuzzInput &ioInput)
{
	u32 headerSize = ioInput.TakeByte() % 8;
	u16 extra[3] = {ioInput.TakeWord(), ioInput.TakeWord(), 0};
	u32 size;
	const u8 *wire = ioInput.TakeRest(size);
	TFieldData list = UFieldData::New(UMemory::NewHandle(wire, size), headerSize);
	try {
		ReadAll(list, extra, 3);
		bool whole = IsWhole(list, headerSize);
		u16 before = UFieldData::GetFieldCount(list);
		// When the list was whole and had room for two more, the check below expects this integer
		// at index before + 1 in 4 bytes.
		UFieldData::AddInteger(list, 0x1234, -5);
		UFieldData::AddPString(list, extra[0] ? extra[0] : 1, (const u8 *)"\x03" "abc");
		ReadAll(list, extra, 3);
		// A sound list keeps what was added.
		if (whole && before < 0xFFFE && UFieldData::GetFieldCount(list) == before + 2
			&& UFieldData::GetFieldSizeByIndex(list, before + 1u) != 4) std::abort();
		UFieldData::DeleteAllFields(list);
		// The new field's length is capped at 65535 bytes.
		UFieldData::AddField(list, 7, wire, size < 65535 ? size : 65535);
		ReadAll(list, extra, 1);
	} catch (const SError &) {
	}
	// Disposed outside the try, so the list is freed even after a read throws.
	UFieldData::Dispose(list);
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
