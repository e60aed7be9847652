/*
 * Turns the account transactions' fields to and from an SMyAccount and length-prefixed texts.
 * Logins and passwords travel bitwise complemented, so reading flips the login back in place and
 * writing complements through AddComplemented, with every text bounded by kAccountTextMax both
 * ways. ReadAccountReply ends by handing the reply to WipeFields, which zeroes the list's whole
 * data handle before deleting its fields. FindAccountName pulls an account name out of a plain
 * text block.
 */
#include "SMyAccount.h"
#include "UFieldData.h"
#include "UMemory.h"

const char kAccountPasswordAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const u8 kUnchangedPassword[] = {1, 0};

namespace {

enum : u16 { kField_Name = 102, kField_Login = 105, kField_Password = 106, kField_Access = 110 };

// A text field read into a length-prefixed buffer of kAccountTextMax; false when it was longer.
bool ReadText(TFieldData inList, u16 inID, u8 *outText)
{
	u32 size = UFieldData::GetFieldSize(inList, inID);
	// Copies at most kAccountTextMax bytes: a 40-byte field gives a length byte of 31 and false,
	// and a missing or empty one gives a length of 0 without calling GetField.
	u32 n = size < kAccountTextMax ? size : (u32)kAccountTextMax;
	outText[0] = (u8)(n ? UFieldData::GetField(inList, inID, outText + 1, n) : 0);
	return size <= kAccountTextMax;
}

void AddComplemented(TFieldData ioList, u16 inID, const u8 *inText)
{
	u8 bytes[kAccountTextMax];
	// A null text gives n of 0, so an empty field is added.
	u32 n = inText ? (inText[0] < kAccountTextMax ? inText[0] : (u32)kAccountTextMax) : 0;
	for (u32 i = 0; i < n; i++) bytes[i] = (u8)~inText[1 + i];
	UFieldData::AddField(ioList, inID, bytes, n);
	// Zeroes the stack copy so the complemented bytes, which may be a password's, do not stay
	// behind.
	UMemory::Clear(bytes, sizeof(bytes));
}

}	// namespace

void ReadAccountReply(TFieldData ioReply, SMyAccount &outAccount)
{
	// Zeroed first, so a null reply leaves an empty account with fits and hasPassword false.
	UMemory::Clear(&outAccount, sizeof(outAccount));
	if (!ioReply) return;
	outAccount.fits = ReadText(ioReply, kField_Name, outAccount.name);
	// The login is read ahead of the &&, so it is read even when the name did not fit.
	outAccount.fits = ReadText(ioReply, kField_Login, outAccount.login) && outAccount.fits;
	// Undoes the complement in place, over the counted bytes only.
	for (u32 i = 1; i <= outAccount.login[0]; i++) outAccount.login[i] = (u8)~outAccount.login[i];
	outAccount.hasPassword = UFieldData::GetFieldSize(ioReply, kField_Password) != 0;
	// Zero-filled, so an access field shorter than kUserAccessSize leaves the rest zero.
	u8 bits[kUserAccessSize] = {};
	u32 n = UFieldData::GetField(ioReply, kField_Access, bits, sizeof(bits));
	CMyAccess::SetFromData(outAccount.access, bits, n);
	WipeFields(ioReply);
}

void AddLoginField(TFieldData ioList, const u8 *inLogin, bool inComplemented)
{
	if (inComplemented) {
		AddComplemented(ioList, kField_Login, inLogin);
		return;
	}
	u32 n = inLogin ? (inLogin[0] < kAccountTextMax ? inLogin[0] : (u32)kAccountTextMax) : 0;
	UFieldData::AddField(ioList, kField_Login, inLogin ? inLogin + 1 : nullptr, n);
}

void AddAccountFields(TFieldData ioList, const u8 *inName, const u8 *inLogin, const u8 *inPassword,
	const SMyUserAccess &inAccess)
{
	AddComplemented(ioList, kField_Login, inLogin);
	// The one-zero-byte password of kUnchangedPassword goes out as it is, not complemented.
	bool unchanged = inPassword && inPassword[0] == 1 && inPassword[1] == 0;
	if (unchanged) UFieldData::AddField(ioList, kField_Password, inPassword + 1, 1);
	else AddComplemented(ioList, kField_Password, inPassword);
	u32 n = inName ? (inName[0] < kAccountTextMax ? inName[0] : (u32)kAccountTextMax) : 0;
	UFieldData::AddField(ioList, kField_Name, inName ? inName + 1 : nullptr, n);
	UFieldData::AddField(ioList, kField_Access, inAccess.data, kUserAccessSize);
}

u32 FindAccountName(const void *inText, u32 inSize, u8 *outText, u32 inMax)
{
	static const char kAccount[] = "Account:    ", kAddress[] = "\rAddress:    ";
	const u32 kAccountSize = sizeof(kAccount) - 1, kAddressSize = sizeof(kAddress) - 1;
	if (!inText || !outText) return 0;
	const u8 *text = (const u8 *)inText;
	const u8 *at = (const u8 *)UMemory::Search(kAccount, kAccountSize, text, inSize);
	if (!at) return 0;
	const u8 *start = at + kAccountSize;
	u32 rest = inSize - (u32)(start - text);
	const u8 *end = (const u8 *)UMemory::Search(kAddress, kAddressSize, start, rest);
	if (!end) return 0;
	u32 n = (u32)(end - start);
	if (n > inMax) n = inMax;
	UMemory::Copy(outText, start, n);
	return n;
}

void WipeFields(TFieldData ioList)
{
	THdl data = ioList ? UFieldData::GetDataHandle(ioList) : nullptr;
	if (!data) return;
	{
		StHandleLocker lock(data);
		UMemory::Clear(lock.Data(), UMemory::GetSize(data));
	}
	UFieldData::DeleteAllFields(ioList);	// its index described the bytes that are gone
}
