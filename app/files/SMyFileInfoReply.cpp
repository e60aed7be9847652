/*
 * Reads the fields of a file-information reply into one fixed-size record. The record is cleared
 * first, so a field that is missing or has the wrong size reads as empty or zero. Texts are copied
 * up to their own bound behind a length byte. The integer size accepts three widths, the stamps
 * are unpacked from 8 big-endian bytes, and the type code is read from exactly 4 bytes.
 */
#include "SMyFileInfoReply.h"
#include "UByteOrder.h"
#include "UFieldData.h"
#include "UMemory.h"

namespace {

enum : u16 {
	kField_Name = 201, kField_TypeText = 205, kField_CreatorText = 206, kField_Size = 207, kField_Created = 208,
	kField_Modified = 209, kField_Comment = 210, kField_TypeCode = 213
};
enum : u32 { kStampSize = 8 };

void ReadText(TFieldData inFields, u16 inID, u8 *outText, u32 inMax)
{
	// The count copied becomes the length byte. Each array is its bound plus 1 in size, so the
	// prefix and the text both fit.
	outText[0] = (u8)UFieldData::GetField(inFields, inID, outText + 1, inMax);
}

// An integer field is 1, 2 or 4 bytes; anything else is no number at all.
u32 ReadSize(TFieldData inFields)
{
	u8 bytes[4];
	u32 size = UFieldData::GetFieldSize(inFields, kField_Size);
	if (size != 1 && size != 2 && size != 4) return 0;
	UFieldData::GetField(inFields, kField_Size, bytes, size);
	// For example, the 2 bytes 0x01 0x00 read as 256. A 3-byte field reads as 0.
	return size == 1 ? bytes[0] : size == 2 ? ReadBE16(bytes) : ReadBE32(bytes);
}

SDateTimeStamp ReadStamp(TFieldData inFields, u16 inID)
{
	SDateTimeStamp stamp = {};
	u8 bytes[kStampSize];
	if (UFieldData::GetFieldSize(inFields, inID) != kStampSize) return stamp;
	UFieldData::GetField(inFields, inID, bytes, kStampSize);
	// The layout is the year in 2 bytes, then milliseconds in 2 bytes, then seconds in 4 bytes,
	// all big-endian.
	stamp.year = ReadBE16(bytes);
	stamp.msecs = ReadBE16(bytes + 2);
	stamp.seconds = ReadBE32(bytes + 4);
	return stamp;
}

u32 ReadCode(TFieldData inFields, u16 inID)
{
	u8 bytes[4];
	if (UFieldData::GetFieldSize(inFields, inID) != sizeof(bytes)) return 0;
	UFieldData::GetField(inFields, inID, bytes, sizeof(bytes));
	return ReadBE32(bytes);
}

}	// namespace

void ReadFileInfoReply(TFieldData inFields, SMyFileInfoReply &outInfo)
{
	// Clearing first is what makes every field that is skipped below read as zero or empty.
	UMemory::Clear(&outInfo, sizeof(outInfo));
	// A null reply leaves the record all zero.
	if (!inFields) return;
	ReadText(inFields, kField_Name, outInfo.name, kFileInfoTextMax);
	ReadText(inFields, kField_TypeText, outInfo.typeText, kFileInfoTypeTextMax);
	ReadText(inFields, kField_CreatorText, outInfo.creatorText, kFileInfoCreatorTextMax);
	outInfo.size = ReadSize(inFields);
	outInfo.created = ReadStamp(inFields, kField_Created);
	outInfo.modified = ReadStamp(inFields, kField_Modified);
	ReadText(inFields, kField_Comment, outInfo.comment, kFileInfoTextMax);
	outInfo.typeCode = ReadCode(inFields, kField_TypeCode);
}
