// The user record of field 300, alone and as fields of a list, and the client's own information list.
#include "CorvanePrefs.h"
#include "CorvaneUsers.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The name is what the field holds after the header, no more than announced and no more than 63.
void CheckRecord(const u8 *inBytes, u32 inSize)
{
	std::vector<u8> own(inBytes, inBytes + inSize);	// its own block, so a read past the end shows
	SMyUserRecord record;
	bool ok = CMyUsers::DecodeUserRecord(inSize ? own.data() : nullptr, inSize, record);
	if (ok != (inSize >= kUserRecordHeaderSize)) std::abort();
	if (!ok) return;
	u32 announced = (u32)inBytes[6] << 8 | inBytes[7];
	u32 room = inSize - kUserRecordHeaderSize;
	u32 expected = announced < room ? announced : room;
	if (expected > kUserNameMax) expected = kUserNameMax;
	if (record.name[0] != expected || std::memcmp(record.name + 1, inBytes + 8, expected)) std::abort();
	if (record.iconID == 0) std::abort();
}

// Every field of a list read as a user record stays within the record's buffer.
void CheckList(const u8 *inBytes, u32 inSize)
{
	StFieldData list;
	UFieldData::SetDataHandle(list, UMemory::NewHandle(inBytes, inSize), 0);
	u16 count = UFieldData::GetFieldCount(list);
	for (u32 i = 1; i <= count; i++) {
		SMyUserRecord record;
		bool ok = CMyUsers::ReadUserRecord(list, i, record);
		if (ok != (UFieldData::GetFieldSizeByIndex(list, i) >= kUserRecordHeaderSize)) std::abort();
	}
}

void CheckClientInfo(CFuzzInput &ioInput)
{
	SMyOptions options = SMyOptions();
	u8 bits = ioInput.TakeByte();
	options.bRefusePrivateMsg = bits & 1;
	options.bRefusePrivateChat = bits & 2;
	options.bAutomaticResponse = bits & 4;
	u32 size = 0;
	const u8 *text = ioInput.Take(ioInput.TakeByte() % 128, size);
	options.psAutomaticResponseText[0] = (u8)size;
	std::memcpy(options.psAutomaticResponseText + 1, text, size);
	u8 name[32];
	const u8 *nameBytes = ioInput.Take(ioInput.TakeByte() % 32, size);
	name[0] = (u8)size;
	std::memcpy(name + 1, nameBytes, size);
	u16 icon = ioInput.TakeWord();

	StFieldData list;
	CMyUsers::SetClientUserInfo(list, name, icon, options);
	if ((u16)UFieldData::GetInteger(list, 104) != icon) std::abort();
	if (UFieldData::GetInteger(list, 113) != (bits & 7)) std::abort();
	if (UFieldData::GetFieldSize(list, 102) != name[0]) std::abort();
	u32 autoSize = UFieldData::GetFieldSize(list, 215);
	if (autoSize != ((bits & 4) ? options.psAutomaticResponseText[0] : 0u)) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u8 which = ioInput.TakeByte() % 3;
	if (which == 2) return CheckClientInfo(ioInput);
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	if (which == 0) CheckRecord(bytes, size);
	else CheckList(bytes, size);
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
