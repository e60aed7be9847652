// The reply of 352 (open account) as a server sends it, read into the account and wiped; and the login that a
// user's client information names between "Account:    " and "\rAddress:    ".
#include "FuzzPlatform.h"
#include "SMyAccount.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A field's bytes the plain way: the first field of the id, whole.
std::vector<u8> Field(TFieldData inList, u16 inID)
{
	std::vector<u8> bytes(UFieldData::GetFieldSize(inList, inID));
	if (!bytes.empty()) UFieldData::GetField(inList, inID, bytes.data(), (u32)bytes.size());
	return bytes;
}

void CheckText(const u8 *inText, std::vector<u8> inField, bool inComplemented, bool &ioFits)
{
	if (inField.size() > kAccountTextMax) {
		ioFits = false;
		inField.resize(kAccountTextMax);
	}
	if (inComplemented)
		for (u8 &b : inField) b = (u8)~b;
	if (inText[0] != inField.size() || (!inField.empty() && std::memcmp(inText + 1, inField.data(), inField.size())))
		std::abort();
}

void CheckReply(const u8 *inBytes, u32 inSize)
{
	StFieldData list;
	UFieldData::SetDataHandle(list, UMemory::NewHandle(inBytes, inSize), 0);
	std::vector<u8> name = Field(list, 102), login = Field(list, 105), access = Field(list, 110);
	bool hasPassword = UFieldData::GetFieldSize(list, 106) != 0;
	SMyAccount account;
	ReadAccountReply(list, account);
	bool fits = true;
	CheckText(account.name, name, false, fits);
	CheckText(account.login, login, true, fits);
	if (account.fits != fits || account.hasPassword != hasPassword) std::abort();
	for (u32 i = 0; i < kUserAccessSize; i++)
		if (account.access.data[i] != (i < access.size() ? access[i] : 0)) std::abort();
	// Nothing of the reply is left to read, the password least of all.
	if (UFieldData::GetFieldCount(list) != 0) std::abort();
	if (THdl data = UFieldData::GetDataHandle(list)) {
		u32 size = UMemory::GetSize(data);
		std::vector<u8> left(size);
		if (size) UMemory::Read(data, 0, left.data(), size);
		for (u8 b : left)
			if (b) std::abort();
	}
}

void CheckAccountName(CFuzzInput &ioInput)
{
	u32 max = ioInput.TakeByte() % 80;
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	std::string text((const char *)bytes, size);
	u8 out[80];
	u32 n = FindAccountName(size ? bytes : nullptr, size, out, max);
	size_t at = text.find("Account:    ");
	size_t end = at == std::string::npos ? at : text.find("\rAddress:    ", at + 12);
	std::string expected = end == std::string::npos ? "" : text.substr(at + 12, std::min<size_t>(end - at - 12, max));
	if (n != expected.size() || (n && std::memcmp(out, expected.data(), n))) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	if (ioInput.TakeByte() & 1) return CheckAccountName(ioInput);
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	CheckReply(bytes, size);
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
