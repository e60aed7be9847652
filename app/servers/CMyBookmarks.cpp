/*
 * Reads and writes the fixed 460-byte bookmark record and splits corvane: URLs into address,
 * login, password and path. Decode and Encode work on the record alone. Read and Write add the
 * file around it and move the password between the record and the credential store, since Encode
 * never writes one. IsKeyInFolder decodes each bookmark file of a folder to see whether an address
 * and login pair is still named by one.
 */
#include "CMyBookmarks.h"
#include "CMyStoredPasswords.h"
#include "CorvanePrefs.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include "UURLText.h"

namespace {

// Offsets into the record: each text has a 2-byte big-endian size and then its bytes, so the
// login's 32 bytes at 136 end at 168, where the password's size starts. Six bytes are enough to
// read the magic and the version.
enum : u32 {
	kOffMagic = 0, kOffVersion = 4, kOffReserved = 6, kOffLoginSize = 134, kOffLogin = 136, kOffPasswordSize = 168,
	kOffPassword = 170, kOffAddressSize = 202, kOffAddress = 204, kMinReadSize = 6
};

// Turns a record's size-and-bytes field into a length-prefixed text cut to inMax: a stored address
// size of 300 gives 255 bytes.
void TakeText(const u8 *inRecord, u32 inSizeOffset, u32 inDataOffset, u32 inMax, u8 *outText)
{
	u32 size = ReadBE16(inRecord + inSizeOffset);
	if (size > inMax) size = inMax;
	outText[0] = (u8)size;
	UMemory::Copy(outText + 1, inRecord + inDataOffset, size);
}

void PutText(u8 *outRecord, u32 inSizeOffset, u32 inDataOffset, u32 inMax, const u8 *inText)
{
	u32 size = inText[0] < inMax ? inText[0] : inMax;
	WriteBE16(outRecord + inSizeOffset, (u16)size);
	UMemory::Copy(outRecord + inDataOffset, inText + 1, size);
}

bool SameText(const u8 *inA, const u8 *inB)
{
	return inA[0] == inB[0] && UMemory::Compare(inA + 1, inB + 1, inA[0]) == 0;
}

void CutCopy(u8 *outText, const u8 *inData, u32 inSize, u32 inMax)
{
	u32 size = inSize < inMax ? inSize : inMax;
	outText[0] = (u8)size;
	if (size) UMemory::Copy(outText + 1, inData, size);
}

void LoadPassword(SMyServerConfig &ioConfig)
{
	CMyStoredPasswords::Load(passwordOf_Bookmark, ioConfig.address, ioConfig.login, ioConfig.password,
		kBookmarkPasswordMax);
}

bool StorePassword(const SMyServerConfig &inConfig)
{
	return CMyStoredPasswords::Store(passwordOf_Bookmark, inConfig.address, inConfig.login, inConfig.password);
}

}

bool CMyBookmarks::Decode(const void *inData, u32 inSize, SMyServerConfig &outConfig)
{
	UMemory::Clear(&outConfig, sizeof(outConfig));
	const u8 *p = static_cast<const u8 *>(inData);
	// The version is checked before the full size, so a record of another version may be short. A
	// version-1 record must reach 460 bytes, which covers the address's last possible byte at 204
	// + 255 = 459.
	if (!p || inSize < kMinReadSize) __Fail(errorType_General, 9);
	if (ReadBE32(p + kOffMagic) != kBookmarkMagic) __Fail(errorType_General, 8);
	if (ReadBE16(p + kOffVersion) != kBookmarkVersion) return false;
	if (inSize < kBookmarkSize) __Fail(errorType_General, 9);
	TakeText(p, kOffAddressSize, kOffAddress, kBookmarkAddressMax, outConfig.address);
	TakeText(p, kOffLoginSize, kOffLogin, kBookmarkLoginMax, outConfig.login);
	TakeText(p, kOffPasswordSize, kOffPassword, kBookmarkPasswordMax, outConfig.password);
	return true;
}

void CMyBookmarks::Encode(const SMyServerConfig &inConfig, u8 *outRecord)
{
	UMemory::Clear(outRecord, kBookmarkSize);
	WriteBE32(outRecord + kOffMagic, kBookmarkMagic);
	WriteBE16(outRecord + kOffVersion, kBookmarkVersion);
	PutText(outRecord, kOffLoginSize, kOffLogin, kBookmarkLoginMax, inConfig.login);
	PutText(outRecord, kOffAddressSize, kOffAddress, kBookmarkAddressMax, inConfig.address);
}

void CMyBookmarks::Read(TFileSysRef inRef, SMyServerConfig &outConfig)
{
	UMemory::Clear(&outConfig, sizeof(outConfig));
	u8 record[kBookmarkSize];
	u32 size;
	{
		UFileSys::Open(inRef, kFSPerm_Read);
		StFileOpener opener(inRef);
		size = UFileSys::Read(inRef, 0, record, sizeof(record));
	}
	// A password kept in the record wins; only an empty one is looked up by address and login.
	// When Decode answers false the texts stay empty and nothing is looked up.
	if (!Decode(record, size, outConfig) || outConfig.password[0]) return;
	LoadPassword(outConfig);
}

bool CMyBookmarks::Write(TFileSysRef inRef, const SMyServerConfig &inConfig)
{
	Require(inRef);
	u8 record[kBookmarkSize];
	Encode(inConfig, record);
	// The file is written before the password is stored, so an error from the write passes on and
	// leaves the store untouched.
	CMyPrefs::WriteReplacing(inRef, kBookmarkFileType, kBookmarkCreator, record, sizeof(record));
	return StorePassword(inConfig);
}

bool CMyBookmarks::IsKeyInFolder(TFileSysRef inFolder, const u8 *inAddress, const u8 *inLogin)
{
	StHdl listing(UFileSys::GetListing(inFolder, 0));
	u32 offset = 0, type = 0, creator = 0;
	u8 name[256];
	while (listing && UFileSys::GetListNext(listing, offset, name, &type, &creator, nullptr, nullptr, nullptr, nullptr)) {
		if (!IsBookmarkFile(type, creator)) continue;
		SMyServerConfig config;
		try {
			StFileSysRef file(UFileSys::New(inFolder, nullptr, name, 0, nullptr));
			u8 record[kBookmarkSize];
			u32 size;
			{
				UFileSys::Open(file.mRef, kFSPerm_Read);
				StFileOpener opener(file.mRef);
				size = UFileSys::Read(file.mRef, 0, record, sizeof(record));
			}
			// A record of another version is skipped here; a short or foreign file raises, and the
			// catch below skips it.
			if (!Decode(record, size, config)) continue;
		} catch (const SError &) {
			continue;	// a file that cannot be read names no key
		}
		bool same = SameText(config.address, inAddress) && SameText(config.login, inLogin);
		// Wipes the decoded texts, including a password kept in the record, before the next file
		// is read.
		UMemory::Clear(&config, sizeof(config));
		if (same) return true;
	}
	return false;
}

bool CMyBookmarks::IsBookmarkFile(u32 inType, u32 inCreator)
{
	return UMemory::Compare(&inType, "CRbm", 4) == 0 && UMemory::Compare(&inCreator, "CRVC", 4) == 0;
}

bool CMyBookmarks::SplitURL(const void *inText, u32 inSize, SMyCorvaneURL &outURL)
{
	UMemory::Clear(&outURL, sizeof(outURL));
	static const char kScheme[] = "corvane:";
	const u32 kSchemeSize = sizeof(kScheme) - 1;
	const u8 *text = static_cast<const u8 *>(inText);
	// The text must be longer than the 8-byte scheme, which is compared without case.
	if (!text || inSize <= kSchemeSize || UText::CompareInsensitive(text, kScheme, kSchemeSize) != 0) return false;
	u32 loginOff, loginLen, passOff, passLen, addrOff, addrLen, pathOff, pathLen;
	if (!_GetLoginPassURLAddress(text, inSize, loginOff, loginLen, passOff, passLen, addrOff, addrLen, pathOff,
			pathLen))
		return false;
	CutCopy(outURL.server.login, text + loginOff, loginLen, kBookmarkLoginMax);
	CutCopy(outURL.server.password, text + passOff, passLen, kBookmarkPasswordMax);
	CutCopy(outURL.server.address, text + addrOff, addrLen, kBookmarkAddressMax);
	// Without a path, path stays null and pathSize 0 from the clearing. A path points into inText,
	// which must outlive outURL.
	if (pathLen) {
		outURL.path = text + pathOff;
		outURL.pathSize = pathLen;
	}
	return true;
}
