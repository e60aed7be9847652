/*
 * Turns a listed user's field into a fixed-size record and builds the field list the client sends
 * about itself. ReadUserRecord copies one field by index into a stack buffer and hands it to
 * DecodeUserRecord, which reads the big-endian header and clips the name. SetClientUserInfo fills
 * a list with the name, the icon, the option bits from GetClientOptions and, when automatic
 * response is on, its text.
 */
#include "CorvaneUsers.h"
#include "CorvanePrefs.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"

namespace {

enum : u16 { kField_UserName = 102, kField_IconID = 104, kField_Options = 113, kField_AutoResponse = 215 };

}

bool CMyUsers::DecodeUserRecord(const void *inData, u32 inSize, SMyUserRecord &outRecord)
{
	// Reset first, so a rejected field leaves zeros and an empty name in the record.
	outRecord = SMyUserRecord();
	if (!inData || inSize < kUserRecordHeaderSize) return false;
	const u8 *p = static_cast<const u8 *>(inData);
	outRecord.id = ReadBE16(p);
	outRecord.iconID = (s16)ReadBE16(p + 2);
	if (outRecord.iconID == 0) outRecord.iconID = (s16)kDefaultUserIconID;
	outRecord.flags = ReadBE16(p + 4);
	// The announced size is trusted no further than the field and the name's room.
	u32 n = ReadBE16(p + 6);
	// inSize is at least 8 here, so the subtraction cannot wrap. Example: a 20-byte field
	// announcing 40 keeps 12, the bytes after the header; a name of 100 in a large field keeps 63.
	if (n > inSize - kUserRecordHeaderSize) n = inSize - kUserRecordHeaderSize;
	if (n > kUserNameMax) n = kUserNameMax;
	outRecord.name[0] = (u8)n;
	UMemory::Copy(outRecord.name + 1, p + kUserRecordHeaderSize, n);
	return true;
}

bool CMyUsers::ReadUserRecord(TFieldData inList, u32 inIndex, SMyUserRecord &outRecord)
{
	u8 buffer[kUserRecordBufferSize];
	u32 size = UFieldData::GetFieldByIndex(inList, inIndex, buffer, sizeof(buffer));
	// The size that comes back decides the result: under 8 bytes the decode returns false.
	return DecodeUserRecord(buffer, size, outRecord);
}

u16 CMyUsers::GetClientOptions(const SMyOptions &inOptions)
{
	return (u16)((inOptions.bRefusePrivateMsg ? 1 : 0) | (inOptions.bRefusePrivateChat ? 2 : 0) |
		(inOptions.bAutomaticResponse ? 4 : 0));
}

void CMyUsers::SetClientUserInfo(TFieldData ioList, const u8 *inUserName, u16 inIconID, const SMyOptions &inOptions)
{
	Require(ioList);
	Require(inUserName);
	// Emptied first, so a second call replaces the fields rather than appending to them.
	UFieldData::DeleteAllFields(ioList);
	UFieldData::AddPString(ioList, kField_UserName, inUserName);
	UFieldData::AddInteger(ioList, kField_IconID, inIconID);
	UFieldData::AddInteger(ioList, kField_Options, GetClientOptions(inOptions));
	// The text goes only with bit 4 set, matching the options field.
	if (inOptions.bAutomaticResponse)
		UFieldData::AddPString(ioList, kField_AutoResponse, inOptions.psAutomaticResponseText);
}
