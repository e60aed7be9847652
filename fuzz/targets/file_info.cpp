// The reply of the information request (206) as a server sends it: a field list read into the record.
#include "FuzzPlatform.h"
#include "SMyFileInfoReply.h"
#include "UByteOrder.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The field's first bytes, up to inMax, as the list holds them.
std::vector<u8> FieldStart(TFieldData inList, u16 inID, u32 inMax)
{
	// At least one byte, so data() is usable when inMax is 0; the vector is then cut to what
	// GetField copied.
	std::vector<u8> bytes(inMax ? inMax : 1);
	bytes.resize(UFieldData::GetField(inList, inID, bytes.data(), inMax));
	return bytes;
}

void CheckText(TFieldData inList, u16 inID, const u8 *inText, u32 inMax)
{
	std::vector<u8> expected = FieldStart(inList, inID, inMax);
	// The record's length byte must match the field bytes up to inMax, so a longer field is cut to
	// inMax.
	if (inText[0] != expected.size() || std::memcmp(inText + 1, expected.data(), expected.size())) std::abort();
}

void CheckStamp(TFieldData inList, u16 inID, const SDateTimeStamp &inStamp)
{
	std::vector<u8> bytes = FieldStart(inList, inID, 8);
	// A stamp is taken only from a field of exactly 8 bytes (year, msecs, then seconds,
	// big-endian); any other length gives all zeros.
	bool exact = UFieldData::GetFieldSize(inList, inID) == 8;
	u16 year = exact ? ReadBE16(bytes.data()) : 0, msecs = exact ? ReadBE16(bytes.data() + 2) : 0;
	u32 seconds = exact ? ReadBE32(bytes.data() + 4) : 0;
	if (inStamp.year != year || inStamp.msecs != msecs || inStamp.seconds != seconds) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	StFieldData list;
	UFieldData::SetDataHandle(list, UMemory::NewHandle(bytes, size), 0);
	SMyFileInfoReply info;
	ReadFileInfoReply(list, info);
	CheckText(list, 201, info.name, kFileInfoTextMax);
	CheckText(list, 205, info.typeText, kFileInfoTypeTextMax);
	CheckText(list, 206, info.creatorText, kFileInfoCreatorTextMax);
	CheckText(list, 210, info.comment, kFileInfoTextMax);
	u32 sizeBytes = UFieldData::GetFieldSize(list, 207);
	std::vector<u8> sizeField = FieldStart(list, 207, 4);
	u32 expected = 0;
	// Only 1, 2 or 4 bytes give a size, read big-endian: bytes 01 02 give 258, while 3 bytes give
	// 0.
	if (sizeBytes == 1 || sizeBytes == 2 || sizeBytes == 4)
		for (u8 b : sizeField) expected = expected << 8 | b;
	if (info.size != expected) std::abort();
	CheckStamp(list, 208, info.created);
	CheckStamp(list, 209, info.modified);
	std::vector<u8> code = FieldStart(list, 213, 4);
	// The type code is read only from a field of exactly 4 bytes, else it is 0.
	u32 typeCode = UFieldData::GetFieldSize(list, 213) == 4 ? ReadBE32(code.data()) : 0;
	if (info.typeCode != typeCode) std::abort();
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
