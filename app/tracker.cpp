/*
 * Reads and writes the tracker list's stored block, keeps the tracker entries, and sends tracker
 * passwords to the credential store instead of the block. ReadPrefs loads the bytes from the file
 * and ReadBlock parses the header and then each tracker. When data is absent or cut short,
 * ReadBlock answers 0 and calls SetDefaultTracker, which adds only to an empty list. A password
 * missing from the block is looked up in the store. NewBlock writes the same layout with an empty
 * password field, after storing each password. Entries are allocated zeroed, and RemoveAllTrackers
 * wipes each password before freeing it.
 */
#include "tracker.h"
#include "ANSI.h"
#include "UByteOrder.h"
#include "UCredentialStore.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"

namespace {

enum : u32 {
	// Header layout: version at 0, four bounds values from 12, the visible byte at 21, the size
	// figure at 22, the count at 26, and trackers from 30. NewBlock leaves the other bytes zero.
	kOffVersion = 0, kOffBounds = 12, kOffVisible = 21, kOffSizeFigure = 22, kOffCount = 26,
	// Each tracker adds its string lengths plus 9 to the figure: 5 length bytes and the 4-byte
	// tail. For example, login 4, address 10 and name 8 add 31, which equals the bytes the tracker
	// takes.
	kSizeFigureBase = 48, kPerTrackerFixed = 9,	// the size figure: five length bytes, hasAccount and padding
	kTrackerTail = 4,	// hasAccount and two zero bytes
	kMaxBlockSize = 4 * 1024 * 1024	// more than the most a block of 65535 full trackers could hold
};

u8 gDefaultTrackerAddress[256] = "\x17" "tracker.corvane.example";

// Reads one length-prefixed string at ioOffset; false when its length byte or its text lies past the end.
bool ReadString(const u8 *inData, u32 inSize, u32 &ioOffset, u8 *outText)
{
	// Needs the length byte in range and n text bytes after it. The check is written as inSize -
	// ioOffset - 1, which cannot wrap because ioOffset < inSize here.
	if (ioOffset >= inSize) return false;
	u32 n = inData[ioOffset];
	if (n > inSize - ioOffset - 1) return false;
	// Longer strings are cut to 254 characters, but the offset still skips the whole stored text
	// so the next field stays aligned. A length of 255 keeps 254 characters and moves 256 bytes.
	u32 kept = n < kTrackerStringMax ? n : kTrackerStringMax;
	outText[0] = (u8)kept;
	UMemory::Copy(outText + 1, inData + ioOffset + 1, kept);
	ioOffset += 1 + n;
	return true;
}

// One tracker from ioOffset; false, with nothing appended, when it is cut short.
bool ReadTracker(const u8 *inData, u32 inSize, u32 &ioOffset, SMyTrackerInfo &outInfo)
{
	// Starts from a zeroed entry, so fields are empty when a later read fails.
	outInfo = SMyTrackerInfo();
	u8 *fields[] = {outInfo.Login, outInfo.Pass, outInfo.Address, outInfo.Name, outInfo.Comments};
	for (u8 *field : fields)
		if (!ReadString(inData, inSize, ioOffset, field)) return false;
	// After the strings ioOffset is at most inSize, so this subtraction cannot wrap.
	if (inSize - ioOffset < kTrackerTail) return false;
	outInfo.hasAccount = ReadBE16(inData + ioOffset);
	ioOffset += kTrackerTail;
	return true;
}

u32 SizeFigureOf(const SMyTrackerInfo &inInfo)
{
	return inInfo.Login[0] + inInfo.Pass[0] + inInfo.Address[0] + inInfo.Name[0] + inInfo.Comments[0] +
		kPerTrackerFixed;
}

void AppendString(u8 *&ioPos, const u8 *inText)
{
	UMemory::Copy(ioPos, inText, inText[0] + 1u);
	ioPos += inText[0] + 1u;
}

void CopyField(u8 *outField, const u8 *inText)
{
	// A null text gives an empty field; other texts are cut to 254 characters.
	outField[0] = 0;
	if (inText) ANSI::pstrncpy(outField, inText, kTrackerStringMax);
}

// "Corvane tracker " address "/" login, NUL-ended; false when it would not fit.
bool MakeTarget(const u8 *inAddress, const u8 *inLogin, char *outTarget, u32 inMaxSize)
{
	static const char kPrefix[] = "Corvane tracker ";
	u32 prefix = sizeof(kPrefix) - 1;
	// Counts the prefix, address, slash, login and NUL. At most 16 + 255 + 1 + 255 + 1 = 528
	// bytes, within the 600 that callers pass.
	if (prefix + inAddress[0] + 1 + inLogin[0] + 1 > inMaxSize) return false;
	char *p = outTarget;
	UMemory::Copy(p, kPrefix, prefix);
	p += prefix;
	UMemory::Copy(p, inAddress + 1, inAddress[0]);
	p += inAddress[0];
	*p++ = '/';
	UMemory::Copy(p, inLogin + 1, inLogin[0]);
	p[inLogin[0]] = 0;
	return true;
}

}

CMyTracker::CMyTracker() : mServerWinBounds(kZeroRect), mServerWinVisible(false), mLastTrackerID(1) {}

CMyTracker::~CMyTracker()
{
	RemoveAllTrackers();
}

void CMyTracker::RemoveAllTrackers()
{
	while (mTrackerList.GetItemCount()) {
		// Takes entries from the end until the list is empty.
		SMyTrackerInfo *info = mTrackerList.RemoveItem(mTrackerList.GetItemCount());
		UMemory::Clear(info->Pass, sizeof(info->Pass));	// no password left behind in freed memory
		UMemory::Dispose((TPtr)info);
	}
}

u32 CMyTracker::ReadPrefs(TFileSysRef inRef, u32 inOffset)
{
	u32 fileSize = UFileSys::GetSize(inRef);
	// An offset at or past the end of the file gives size 0, and ReadBlock falls back.
	u32 size = fileSize > inOffset ? fileSize - inOffset : 0;
	if (size > kMaxBlockSize) size = kMaxBlockSize;
	if (!size) return ReadBlock(nullptr, 0);
	StPtr data(UMemory::New(size));
	// Read may answer fewer bytes, so ReadBlock is given only the bytes that were read.
	size = UFileSys::Read(inRef, inOffset, data, size);
	return ReadBlock(data, size);
}

u32 CMyTracker::WritePrefs(TFileSysRef inRef, u32 inOffset)
{
	// StHdl frees the block on return, after it is written.
	StHdl block(NewBlock());
	u32 size = UMemory::GetSize(block);
	StHandleLocker lock(block);
	return UFileSys::Write(inRef, inOffset, lock.Data(), size);
}

u32 CMyTracker::ReadBlock(const void *inData, u32 inSize)
{
	const u8 *p = static_cast<const u8 *>(inData);
	// Data that is absent or shorter than the header gives the default tracker and an answer of 0.
	if (!p || inSize < kTrackerBlockHeaderSize) {
		SetDefaultTracker();
		return 0;
	}
	if (ReadBE32(p + kOffVersion) != kTrackerBlockVersion) __Fail(errorType_General, 1);
	const u8 *b = p + kOffBounds;
	// Bounds are stored as left, top, right, bottom, each as a signed 16-bit value.
	mServerWinBounds = SRect((s16)ReadBE16(b), (s16)ReadBE16(b + 2), (s16)ReadBE16(b + 4), (s16)ReadBE16(b + 6));
	mServerWinVisible = p[kOffVisible] != 0;

	// The count is only a bound: every tracker takes bytes, so a huge count ends where the data does.
	u32 count = ReadBE32(p + kOffCount);
	u32 offset = kTrackerBlockHeaderSize;
	u32 figure = kSizeFigureBase;
	for (u32 i = 0; i < count; i++) {
		SMyTrackerInfo info;
		u32 start = offset;
		if (!ReadTracker(p, inSize, offset, info)) {
			SetDefaultTracker();
			return 0;
		}
		// A password of the earlier stored form still comes through; the block never carries one again.
		if (!info.Pass[0]) _TrackerLoadPassword(info.Address, info.Login, info.Pass);
		// Each entry gets a fresh ID from NextTrackerID, so IDs never come from the file.
		AddTrackerInList(info.Name, info.Comments, info.Address, info.Login, info.Pass, info.hasAccount,
			NextTrackerID());
		figure += offset - start;	// its stored string lengths plus 9
	}
	// The figure is built from the bytes actually read, not from the stored figure.
	return figure;
}

THdl CMyTracker::NewBlock()
{
	u32 count = mTrackerList.GetItemCount();
	u32 size = kTrackerBlockHeaderSize;
	u32 figure = kSizeFigureBase;
	for (u32 i = 1; i <= count; i++) {
		const SMyTrackerInfo *info = mTrackerList.GetItem(i);
		// Size and figure both leave the password out, because only an empty password field is
		// written. Size runs 30 plus these bytes and figure runs 48 plus the same.
		figure += SizeFigureOf(*info) - info->Pass[0];
		size += SizeFigureOf(*info) - info->Pass[0];
	}
	StHdl block(UMemory::NewHandleClear(size));
	{
		StHandleLocker lock(block);
		u8 *p = static_cast<u8 *>(lock.Data());
		WriteBE32(p + kOffVersion, kTrackerBlockVersion);
		u8 *b = p + kOffBounds;
		WriteBE16(b, (u16)mServerWinBounds.left);
		WriteBE16(b + 2, (u16)mServerWinBounds.top);
		WriteBE16(b + 4, (u16)mServerWinBounds.right);
		WriteBE16(b + 6, (u16)mServerWinBounds.bottom);
		p[kOffVisible] = mServerWinVisible ? 1 : 0;
		// The stored figure therefore equals the block's byte count plus 18.
		WriteBE32(p + kOffSizeFigure, figure);
		WriteBE32(p + kOffCount, count);
		u8 *pos = p + kTrackerBlockHeaderSize;
		static const u8 kEmpty[1] = {0};
		for (u32 i = 1; i <= count; i++) {
			const SMyTrackerInfo *info = mTrackerList.GetItem(i);
			// Passwords go to the credential store while the block is built, so writing the
			// preferences also saves them. An empty password is not passed on, so nothing is
			// deleted here.
			if (info->Pass[0]) _TrackerStorePassword(info->Address, info->Login, info->Pass);
			AppendString(pos, info->Login);
			AppendString(pos, kEmpty);	// the password stays out of the file
			AppendString(pos, info->Address);
			AppendString(pos, info->Name);
			AppendString(pos, info->Comments);
			WriteBE16(pos, info->hasAccount);
			pos += kTrackerTail;
		}
	}
	// Release hands the block to the caller, who disposes it.
	return block.Release();
}

void CMyTracker::SetDefaultTracker()
{
	// An existing entry of any kind keeps the default out.
	if (mTrackerList.GetItemCount()) return;
	static const u8 kName[] = "\x09" "cvtracker";
	// A guest entry (hasAccount 0) with no comments, login or password.
	AddTrackerInList(kName, nullptr, gDefaultTrackerAddress, nullptr, nullptr, 0, NextTrackerID());
}

void CMyTracker::AddTrackerInList(const u8 *inName, const u8 *inComments, const u8 *inAddress, const u8 *inLogin,
	const u8 *inPass, u16 inHasAccount, u16 inID)
{
	// StPtr frees the zeroed block if AddItem raises; once the list owns the entry, Release gives
	// up the block.
	StPtr block(UMemory::NewClear(sizeof(SMyTrackerInfo)));
	SMyTrackerInfo *info = reinterpret_cast<SMyTrackerInfo *>((TPtr)block);
	CopyField(info->Name, inName);
	CopyField(info->Comments, inComments);
	CopyField(info->Address, inAddress);
	CopyField(info->Login, inLogin);
	CopyField(info->Pass, inPass);
	info->hasAccount = inHasAccount;
	info->nTrackerID = inID;
	mTrackerList.AddItem(info);
	block.Release();
}

SMyTrackerInfo *CMyTracker::GetTrackerInfoByID(u16 inID) const
{
	for (u32 i = 1; i <= mTrackerList.GetItemCount(); i++)
		if (mTrackerList.GetItem(i)->nTrackerID == inID) return mTrackerList.GetItem(i);
	return nullptr;
}

bool CMyTracker::KeyCommand(u32, const SKeyMsgData &)
{
	return false;
}

bool CMyTracker::WindowHit(CWindow *, const SHitMsgData &)
{
	return false;
}

const u8 *CMyTracker::GetDefaultTrackerAddress()
{
	return gDefaultTrackerAddress;
}

void CMyTracker::SetDefaultTrackerAddress(const u8 *inAddress)
{
	Require(inAddress);
	// A null address is refused by Require; the 256-byte buffer fits any length-prefixed string.
	ANSI::pstrcpy(gDefaultTrackerAddress, inAddress);
}

void _TrackerStorePassword(const u8 *inAddress, const u8 *inLogin, const u8 *inPass)
{
	char target[600];
	if (!inAddress || !inLogin || !MakeTarget(inAddress, inLogin, target, sizeof(target))) return;
	// A null or empty password deletes the stored entry for that address and login.
	if (!inPass || !inPass[0]) UCredentialStore::Delete(target);
	else UCredentialStore::Write(target, inPass + 1, inPass[0]);	// a store that refuses keeps it for this run only
}

bool _TrackerLoadPassword(const u8 *inAddress, const u8 *inLogin, u8 *outPass)
{
	outPass[0] = 0;
	char target[600];
	if (!inAddress || !inLogin || !MakeTarget(inAddress, inLogin, target, sizeof(target))) return false;
	u32 n;
	// Reads at most 254 bytes and sets the length byte from the count actually read.
	if (!UCredentialStore::Read(target, outPass + 1, kTrackerStringMax, n)) return false;
	outPass[0] = (u8)n;
	return true;
}
