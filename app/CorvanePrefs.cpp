/*
 * Stores the user's preferences as a fixed-size record of little-endian fields at fixed offsets,
 * followed by tracker data, and converts that record to and from SMyPrefs and SMyPrefsState. The
 * read path is Read → ReadFile (which first recovers a leftover backup) → DecodeRecord → version
 * check → TakeRecord; any SError on the way yields defaults and the first-run state instead. The
 * write path is Write → PutState → WriteFile → EncodeRecord and WriteReplacing, which writes a
 * ".new" sibling and swaps it in while the old file waits as ".old". The icon id is stored XORed
 * with random values and guarded by a keyed CRC. Out-of-range colour sets and window kinds are
 * replaced on read.
 */
#include "CorvanePrefs.h"
#include "ANSI.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMath.h"
#include "UMemory.h"
#include "CMyTrackerList.h"

// Black text on white at size 12, used when a stored colour set is rejected and on the first run.
const SMyColorInfo kDefaultColorInfo = {{0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, 12};

namespace {

// Offsets in the record.
enum : u32 {
	// The gaps follow from field sizes. The response text at 216 takes 1 + 127 bytes and ends at
	// 344, where the name starts. Four 14-byte colour sets from 505 end at 561, and the 20 sound
	// bytes run from 164 to 184. The window rects must fit in the 160 bytes between 4 and 164.
	kOffVersion = 0, kOffWinVis = 2, kOffWinRect = 4, kOffSound = 164, kOffIconID = 184, kOffIconRand1 = 186,
	kOffIconRand2 = 188, kOffIconCRC = 192, kOffTotals = 196, kOffOptionBits = 212, kOffAutoResponse = 216,
	kOffUserName = 344, kOffColors = 505, kOffFirewall = 561, kOffMoreOptions = 753, kOffFilesWindow = 754,
	kOffNewsWindow = 755
};
// A text field holds a count byte plus up to this many characters. A colour set is two 6-byte
// colours followed by a 2-byte size.
enum : u32 { kColorInfoSize = 14, kTextFieldMax = 127, kUserNameFieldMax = 31 };
enum : u16 { kDefaultFirewallPort = 1080 };
const u32 kIconGuardKey = 0x5A3C96E1;	// mixed into the check word so a zeroed record does not pass

// Length-prefixed suffixes appended to the prefs file name for the backup and for the temporary
// copy.
const u8 kBackupSuffix[] = "\x04.old";
const u8 kTempSuffix[] = "\x04.new";

// Copies a length-prefixed text, its length cut to inMax; the source must hold inMax + 1 bytes.
void CopyText(u8 *outDest, const u8 *inSource, u32 inMax)
{
	// For example, a source count of 200 with inMax 127 copies 127 characters and stores 127 as
	// the count.
	u32 n = inSource[0] < inMax ? inSource[0] : inMax;
	outDest[0] = (u8)n;
	UMemory::Copy(outDest + 1, inSource + 1, n);
}

SRect ReadRect(const u8 *p)
{
	// Signed coordinates are read as unsigned and cast back, so negative values survive the round
	// trip through WriteRect.
	return SRect((s32)ReadLE32(p), (s32)ReadLE32(p + 4), (s32)ReadLE32(p + 8), (s32)ReadLE32(p + 12));
}

void WriteRect(u8 *p, const SRect &inRect)
{
	WriteLE32(p, (u32)inRect.left);
	WriteLE32(p + 4, (u32)inRect.top);
	WriteLE32(p + 8, (u32)inRect.right);
	WriteLE32(p + 12, (u32)inRect.bottom);
}

SColor ReadColor(const u8 *p)
{
	return SColor{ReadLE16(p), ReadLE16(p + 2), ReadLE16(p + 4)};
}

void WriteColor(u8 *p, const SColor &inColor)
{
	WriteLE16(p, inColor.red);
	WriteLE16(p + 2, inColor.green);
	WriteLE16(p + 4, inColor.blue);
}

SMyColorInfo ReadColorInfo(const u8 *p)
{
	return SMyColorInfo{ReadColor(p), ReadColor(p + 6), ReadLE16(p + 12)};
}

void WriteColorInfo(u8 *p, const SMyColorInfo &inInfo)
{
	WriteColor(p, inInfo.textColor);
	WriteColor(p + 6, inInfo.backColor);
	WriteLE16(p + 12, inInfo.textSize);
}

// Byte 0 is the magnetic windows value. A little-endian 16-bit word at 16 holds one flag per bit,
// from 0 for play through 9 for chat invitation, with bits 10 to 15 kept as rsvd2. The remaining
// bytes are carried in rsvd1 and rsvd3, so they survive a read and write cycle.
void ReadSound(const u8 *p, SMySoundPrefs &outSound)
{
	outSound.magneticWindows = p[0];
	UMemory::Copy(outSound.rsvd1, p + 1, sizeof(outSound.rsvd1));
	u16 bits = ReadLE16(p + 16);
	outSound.playSounds = bits & 1;
	outSound.chat = bits >> 1 & 1;
	outSound.news = bits >> 2 & 1;
	outSound.fileTransfer = bits >> 3 & 1;
	outSound.privMsg = bits >> 4 & 1;
	outSound.join = bits >> 5 & 1;
	outSound.leave = bits >> 6 & 1;
	outSound.login = bits >> 7 & 1;
	outSound.error = bits >> 8 & 1;
	outSound.chatInvite = bits >> 9 & 1;
	outSound.rsvd2 = bits >> 10 & 0x3F;
	UMemory::Copy(outSound.rsvd3, p + 18, sizeof(outSound.rsvd3));
}

void WriteSound(u8 *p, const SMySoundPrefs &inSound)
{
	p[0] = inSound.magneticWindows;
	UMemory::Copy(p + 1, inSound.rsvd1, sizeof(inSound.rsvd1));
	// Shifts each flag back into the bit ReadSound took it from, so a write after a read
	// reproduces the word.
	u16 bits = (u16)(inSound.playSounds | inSound.chat << 1 | inSound.news << 2 | inSound.fileTransfer << 3 |
		inSound.privMsg << 4 | inSound.join << 5 | inSound.leave << 6 | inSound.login << 7 | inSound.error << 8 |
		inSound.chatInvite << 9 | inSound.rsvd2 << 10);
	WriteLE16(p + 16, bits);
	UMemory::Copy(p + 18, inSound.rsvd3, sizeof(inSound.rsvd3));
}

// Packs the three stored values into 8 little-endian bytes, so the check word does not depend on
// host byte order. It returns their CRC computed with kIconGuardKey.
u32 IconCheckWord(s16 inStoredID, u16 inRand1, u32 inRand2)
{
	u8 bytes[8];
	WriteLE16(bytes, (u16)inStoredID);
	WriteLE16(bytes + 2, inRand1);
	WriteLE32(bytes + 4, inRand2);
	return UMemory::CRC(bytes, sizeof(bytes), kIconGuardKey);
}

// A colour set is taken when its size is over 4; a size past the setters' range is brought into it.
SMyColorInfo TakeColorInfo(const SMyColorInfo &inStored)
{
	// A size equal to kMinTextSize is rejected too because the test is <=. After that,
	// ClampTextSize can only lower the size to kMaxTextSize.
	if (inStored.textSize <= kMinTextSize) return kDefaultColorInfo;
	SMyColorInfo info = inStored;
	CMyPrefs::ClampTextSize(info);
	return info;
}

// Any stored kind past the tree opens the explorer.
u8 TakeWindowKind(u8 inStored)
{
	return inStored < kWindowKind_explorer ? inStored : (u8)kWindowKind_explorer;
}

void SetBit(u32 &ioBits, u32 inMask, bool inOn)
{
	if (inOn) ioBits |= inMask;
	else ioBits &= ~inMask;
}

// Returns a caller-owned ref naming inRef's file name plus the suffix. A name that would pass 255
// characters fails: a 252-character name plus ".old" needs 256. The clone stays in StFileSysRef
// until it is renamed, so a throw releases it; mRef is then cleared to hand the ref over.
TFileSysRef NewSibling(TFileSysRef inRef, const u8 *inSuffix)
{
	u8 name[256];
	UFileSys::GetName(inRef, name, nullptr);
	if (name[0] + inSuffix[0] > 255) __Fail(errorType_FileSys, 119);
	ANSI::pstrcat(name, inSuffix);
	StFileSysRef sibling(UFileSys::Clone(inRef));
	UFileSys::SetRefName(sibling.mRef, name);
	TFileSysRef made = sibling.mRef;
	sibling.mRef = nullptr;
	return made;
}

}

// Acts only when the prefs file is missing. A backup that is a file is moved into its place, which
// undoes a ReplaceFile stopped after the old file was moved aside and before the new one arrived.
// A folder with the backup's name is left alone.
void CMyPrefs::RecoverBackup(TFileSysRef inRef)
{
	if (UFileSys::Exists(inRef, nullptr)) return;
	StFileSysRef backup(NewSibling(inRef, kBackupSuffix));
	bool isFolder = false;
	if (UFileSys::Exists(backup.mRef, &isFolder) && !isFolder)
		UFileSys::MoveAndRename(backup.mRef, inRef, nullptr);
}

namespace {

void DeleteQuietly(TFileSysRef inRef)
{
	try {
		if (UFileSys::Exists(inRef, nullptr)) UFileSys::DeleteFile(inRef);
	} catch (const SError &) {
		// a stale temporary or backup file is harmless: the next write replaces it
	}
}

// Any earlier file of that name is deleted first so the create-new call can succeed. The size is
// set after writing, so the file ends up exactly inSize bytes. Once the file exists, any failure
// deletes the partial file and rethrows.
void WriteNewFile(TFileSysRef inRef, u32 inType, u32 inCreator, const void *inData, u32 inSize)
{
	if (UFileSys::Exists(inRef, nullptr)) UFileSys::DeleteFile(inRef);
	UFileSys::CreateFileAndOpen(inRef, inType, inCreator, kFSCreateNew, kFSPerm_ReadWrite);
	try {
		StFileOpener opener(inRef);
		if (inSize) UFileSys::Write(inRef, 0, inData, inSize);
		UFileSys::SetSize(inRef, inSize);
	} catch (...) {
		DeleteQuietly(inRef);
		throw;
	}
}

// The old file steps aside as the backup until the new one is in its place, and comes back when that fails.
void ReplaceFile(TFileSysRef inRef, TFileSysRef inNew)
{
	// The steps are: delete a stale backup, move the old file to the backup name, move the new
	// file to the target name, then delete the backup. If the second move fails, the old file is
	// moved back. Every failure deletes the temporary and rethrows.
	StFileSysRef target(UFileSys::Clone(inRef));
	StFileSysRef backup(NewSibling(inRef, kBackupSuffix));
	bool hadOld = UFileSys::Exists(target.mRef, nullptr);
	try {
		if (hadOld) {
			if (UFileSys::Exists(backup.mRef, nullptr)) UFileSys::DeleteFile(backup.mRef);
			StFileSysRef moving(UFileSys::Clone(inRef));
			UFileSys::MoveAndRename(moving.mRef, backup.mRef, nullptr);
		}
		try {
			UFileSys::MoveAndRename(inNew, target.mRef, nullptr);
		} catch (...) {
			if (hadOld) UFileSys::MoveAndRename(backup.mRef, target.mRef, nullptr);
			throw;
		}
	} catch (...) {
		DeleteQuietly(inNew);	// no move took place, so it is still the temporary file
		throw;
	}
	// The backup is removed only once the new file is in place. A failure here is ignored, and
	// RecoverBackup leaves the backup alone because the prefs file exists.
	if (hadOld) DeleteQuietly(backup.mRef);
}

}

void CMyPrefs::DecodeRecord(const void *inData, SMyPrefs &outRecord)
{
	Require(inData);
	const u8 *p = static_cast<const u8 *>(inData);
	// The struct is reset first so every field the layout does not hold keeps its default.
	outRecord = SMyPrefs();
	outRecord.version = ReadLE16(p + kOffVersion);
	outRecord.winVis = ReadLE16(p + kOffWinVis);
	for (u32 i = 0; i < kWinRectCount; i++) outRecord.winRect[i] = ReadRect(p + kOffWinRect + i * 16);
	ReadSound(p + kOffSound, outRecord.sound);
	outRecord.iconID = (s16)ReadLE16(p + kOffIconID);
	outRecord.iconRand1 = ReadLE16(p + kOffIconRand1);
	outRecord.iconRand2 = ReadLE32(p + kOffIconRand2);
	outRecord.iconCRC = ReadLE32(p + kOffIconCRC);
	outRecord.totalUploaded = ReadLE32(p + kOffTotals);
	outRecord.totalDownloaded = ReadLE32(p + kOffTotals + 4);
	outRecord.totalOnline = ReadLE32(p + kOffTotals + 8);
	outRecord.totalChat = ReadLE32(p + kOffTotals + 12);
	outRecord.optionBits = ReadLE32(p + kOffOptionBits);
	// Text counts are cut to the field size, so a bad count byte cannot copy past its field.
	CopyText(outRecord.automaticResponseText, p + kOffAutoResponse, kTextFieldMax);
	CopyText(outRecord.userName, p + kOffUserName, kUserNameFieldMax);
	outRecord.colorPublicChat = ReadColorInfo(p + kOffColors);
	// The file order is public chat, private chat, news, then view text; EncodeRecord writes the
	// same order.
	outRecord.colorPrivateChat = ReadColorInfo(p + kOffColors + kColorInfoSize);
	outRecord.colorNews = ReadColorInfo(p + kOffColors + 2 * kColorInfoSize);
	outRecord.colorViewText = ReadColorInfo(p + kOffColors + 3 * kColorInfoSize);
	CopyText(outRecord.firewall, p + kOffFirewall, kTextFieldMax);
	outRecord.moreOptionBits = p[kOffMoreOptions];
	outRecord.filesWindow = p[kOffFilesWindow];
	outRecord.newsWindow = p[kOffNewsWindow];
}

void CMyPrefs::EncodeRecord(const SMyPrefs &inRecord, void *outData)
{
	Require(outData);
	u8 *p = static_cast<u8 *>(outData);
	// Clearing first makes zero every byte the table does not name, including the unused tail of
	// each text field.
	UMemory::Clear(p, kPrefsRecordSize);
	WriteLE16(p + kOffVersion, inRecord.version);
	WriteLE16(p + kOffWinVis, inRecord.winVis);
	for (u32 i = 0; i < kWinRectCount; i++) WriteRect(p + kOffWinRect + i * 16, inRecord.winRect[i]);
	WriteSound(p + kOffSound, inRecord.sound);
	WriteLE16(p + kOffIconID, (u16)inRecord.iconID);
	WriteLE16(p + kOffIconRand1, inRecord.iconRand1);
	WriteLE32(p + kOffIconRand2, inRecord.iconRand2);
	WriteLE32(p + kOffIconCRC, inRecord.iconCRC);
	WriteLE32(p + kOffTotals, inRecord.totalUploaded);
	WriteLE32(p + kOffTotals + 4, inRecord.totalDownloaded);
	WriteLE32(p + kOffTotals + 8, inRecord.totalOnline);
	WriteLE32(p + kOffTotals + 12, inRecord.totalChat);
	WriteLE32(p + kOffOptionBits, inRecord.optionBits);
	CopyText(p + kOffAutoResponse, inRecord.automaticResponseText, kTextFieldMax);
	CopyText(p + kOffUserName, inRecord.userName, kUserNameFieldMax);
	WriteColorInfo(p + kOffColors, inRecord.colorPublicChat);
	WriteColorInfo(p + kOffColors + kColorInfoSize, inRecord.colorPrivateChat);
	WriteColorInfo(p + kOffColors + 2 * kColorInfoSize, inRecord.colorNews);
	WriteColorInfo(p + kOffColors + 3 * kColorInfoSize, inRecord.colorViewText);
	CopyText(p + kOffFirewall, inRecord.firewall, kTextFieldMax);
	p[kOffMoreOptions] = inRecord.moreOptionBits;
	p[kOffFilesWindow] = inRecord.filesWindow;
	p[kOffNewsWindow] = inRecord.newsWindow;
}

void CMyPrefs::SetDefaultRecord(SMyPrefs &outRecord)
{
	outRecord = SMyPrefs();
	// Only the visible-window bits are set; everything else keeps the struct's default.
	outRecord.winVis = kWinVis_toolbar | kWinVis_tasks | kWinVis_news | kWinVis_chat | kWinVis_connectedUsers;
}

void CMyPrefs::SetIcon(SMyPrefs &ioRecord, u16 inIconID)
{
	// Fresh random values are drawn each time, so saving the same icon twice stores different
	// bytes. iconRand2 XORs a 31-bit value with a 16-bit one shifted up, so its top bit can be
	// set. For example, icon 0x0100 with iconRand1 0x00FF stores 0x01FF, and GetIcon gives back
	// 0x01FF ^ 0x00FF = 0x0100.
	ioRecord.iconRand1 = (u16)UMath::GetRandom(0, 0xFFFF);
	ioRecord.iconRand2 = (u32)UMath::GetRandom(0, 0x7FFFFFFF) ^ (u32)UMath::GetRandom(0, 0xFFFF) << 16;
	ioRecord.iconID = (s16)(inIconID ^ ioRecord.iconRand1);
	ioRecord.iconCRC = IconCheckWord(ioRecord.iconID, ioRecord.iconRand1, ioRecord.iconRand2);
}

u16 CMyPrefs::GetIcon(const SMyPrefs &inRecord)
{
	// A change to the stored id or to either random value makes the check word differ, and the
	// default icon is returned instead.
	if (inRecord.iconCRC != IconCheckWord(inRecord.iconID, inRecord.iconRand1, inRecord.iconRand2))
		return kDefaultUserIconID;
	return (u16)((u16)inRecord.iconID ^ inRecord.iconRand1);
}

void CMyPrefs::EncodeSound(const SMySoundPrefs &inSound, u8 *outBytes)
{
	WriteSound(outBytes, inSound);
}

void CMyPrefs::DecodeSound(const u8 *inBytes, SMySoundPrefs &outSound)
{
	ReadSound(inBytes, outSound);
}

void CMyPrefs::ClampTextSize(SMyColorInfo &ioColors)
{
	if (ioColors.textSize < kMinTextSize) ioColors.textSize = kMinTextSize;
	else if (ioColors.textSize > kMaxTextSize) ioColors.textSize = kMaxTextSize;
}

// Fills only the fields it names; any other ioState member keeps its value.
void CMyPrefs::TakeRecord(const SMyPrefs &inRecord, SMyPrefsState &ioState)
{
	CopyText(ioState.userName, inRecord.userName, kUserNameFieldMax);
	ioState.totalBytesUploaded = inRecord.totalUploaded;
	ioState.totalBytesDownloaded = inRecord.totalDownloaded;
	ioState.totalSecsOnline = inRecord.totalOnline;
	ioState.totalChatBytes = inRecord.totalChat;

	SMyOptions &o = ioState.options;
	u32 bits = inRecord.optionBits;
	o.bShowPrivMsgAtBack = (bits & kPrefOpt_showPrivMsgAtBack) != 0;
	o.bQueueTransfers = (bits & kPrefOpt_queueTransfers) != 0;
	o.bShowJoinLeaveInChat = (bits & kPrefOpt_showJoinLeave) != 0;
	o.bShowDateTime = (bits & kPrefOpt_showDateTime) != 0;
	o.bBrowseFolders = (bits & kPrefOpt_browseFolders) != 0;
	o.bToolbarButtonsTop = (bits & kPrefOpt_toolbarButtonsTop) != 0;
	o.bRefusePrivateMsg = (bits & kPrefOpt_refusePrivateMsg) != 0;
	o.bRefusePrivateChat = (bits & kPrefOpt_refusePrivateChat) != 0;
	o.bAutomaticResponse = (bits & kPrefOpt_automaticResponse) != 0;
	CopyText(o.psAutomaticResponseText, inRecord.automaticResponseText, kTextFieldMax);

	o.ColorPublicChat = TakeColorInfo(inRecord.colorPublicChat);
	o.ColorPrivateChat = TakeColorInfo(inRecord.colorPrivateChat);
	o.ColorNews = TakeColorInfo(inRecord.colorNews);
	o.ColorViewText = TakeColorInfo(inRecord.colorViewText);

	CopyText(ioState.firewallName, inRecord.firewall, kTextFieldMax);
	// A colon in the firewall name means the port is part of the text, so firewallPort is 0;
	// otherwise the default port is used. For example, a name ending in ":1081" gives 0, and a
	// bare host name gives 1080.
	bool hasPort = UMemory::SearchByte(':', ioState.firewallName + 1, ioState.firewallName[0]) != nullptr;
	ioState.firewallPort = hasPort ? 0 : kDefaultFirewallPort;

	o.SoundPrefs = inRecord.sound;
	o.bShowTooltips = (inRecord.moreOptionBits & kPrefMore_showTooltips) != 0;
	o.bMagneticWindows = (inRecord.moreOptionBits & kPrefMore_magneticWindows) != 0;
	o.bUseHttp = (inRecord.moreOptionBits & kPrefMore_useHttp) != 0;
	o.nFilesWindow = TakeWindowKind(inRecord.filesWindow);
	o.nNewsWindow = TakeWindowKind(inRecord.newsWindow);

	// GetIcon falls back to kDefaultUserIconID when the check word fails.
	ioState.iconID = GetIcon(inRecord);
}

void CMyPrefs::PutState(const SMyPrefsState &inState, SMyPrefs &ioRecord)
{
	// SetIcon draws fresh random values and a new check word on every save.
	SetIcon(ioRecord, inState.iconID);
	ioRecord.version = kPrefsVersion;
	CopyText(ioRecord.userName, inState.userName, kUserNameFieldMax);
	ioRecord.totalUploaded = inState.totalBytesUploaded;
	ioRecord.totalDownloaded = inState.totalBytesDownloaded;
	ioRecord.totalOnline = inState.totalSecsOnline;
	ioRecord.totalChat = inState.totalChatBytes;

	const SMyOptions &o = inState.options;
	// The bits are rebuilt from zero, so any option bit without a field here is cleared in the
	// saved record.
	u32 bits = 0;
	SetBit(bits, kPrefOpt_showPrivMsgAtBack, o.bShowPrivMsgAtBack);
	SetBit(bits, kPrefOpt_queueTransfers, o.bQueueTransfers);
	SetBit(bits, kPrefOpt_showJoinLeave, o.bShowJoinLeaveInChat);
	SetBit(bits, kPrefOpt_showDateTime, o.bShowDateTime);
	SetBit(bits, kPrefOpt_browseFolders, o.bBrowseFolders);
	SetBit(bits, kPrefOpt_toolbarButtonsTop, o.bToolbarButtonsTop);
	SetBit(bits, kPrefOpt_refusePrivateMsg, o.bRefusePrivateMsg);
	SetBit(bits, kPrefOpt_refusePrivateChat, o.bRefusePrivateChat);
	SetBit(bits, kPrefOpt_automaticResponse, o.bAutomaticResponse);
	ioRecord.optionBits = bits;
	CopyText(ioRecord.automaticResponseText, o.psAutomaticResponseText, kTextFieldMax);

	ioRecord.colorPublicChat = o.ColorPublicChat;
	ioRecord.colorPrivateChat = o.ColorPrivateChat;
	ioRecord.colorNews = o.ColorNews;
	ioRecord.colorViewText = o.ColorViewText;
	CopyText(ioRecord.firewall, inState.firewallName, kTextFieldMax);

	ioRecord.sound = o.SoundPrefs;
	u32 more = 0;
	SetBit(more, kPrefMore_showTooltips, o.bShowTooltips);
	SetBit(more, kPrefMore_magneticWindows, o.bMagneticWindows);
	SetBit(more, kPrefMore_useHttp, o.bUseHttp);
	ioRecord.moreOptionBits = (u8)more;
	ioRecord.filesWindow = o.nFilesWindow;
	ioRecord.newsWindow = o.nNewsWindow;
}

// Sets the first-run name, icon, counters, colours and window kinds only; other options keep
// whatever the caller had.
void CMyPrefs::SetFirstRunState(SMyPrefsState &ioState)
{
	ioState.iconID = kDefaultUserIconID;
	ANSI::pstrcpy(ioState.userName, (const u8 *)"\x07unnamed");
	ioState.totalBytesUploaded = ioState.totalBytesDownloaded = ioState.totalSecsOnline = ioState.totalChatBytes = 0;
	SMyOptions &o = ioState.options;
	o.ColorPublicChat = o.ColorPrivateChat = o.ColorNews = o.ColorViewText = kDefaultColorInfo;
	o.nFilesWindow = kWindowKind_tree;
	o.nNewsWindow = kWindowKind_explorer;
}

// Returns a caller-owned ref to the prefs file in the Data folder beside the program. It creates
// that folder when missing and fails when something that is not a folder has its name. A prefs
// file found next to the program rather than in Data is moved into Data first. The ref is returned
// even when no file exists.
TFileSysRef CMyPrefs::NewPrefsRef()
{
	static const u8 kData[] = "\x04" "Data";
	static const u8 kName[] = "\x0D" "Corvane Prefs";
	StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, kData, 0, nullptr));
	bool isFolder = false;
	if (!UFileSys::Exists(folder.mRef, &isFolder)) UFileSys::CreateFolder(folder.mRef);
	else if (!isFolder) __Fail(errorType_FileSys, 101);
	StFileSysRef prefs(UFileSys::New(kProgramFolder, kData, kName, 0, nullptr));
	if (!UFileSys::Exists(prefs.mRef, nullptr)) {
		StFileSysRef beside(UFileSys::New(kProgramFolder, nullptr, kName, 0, nullptr));
		if (UFileSys::Exists(beside.mRef, &isFolder) && !isFolder) UFileSys::MoveAndRename(beside.mRef, prefs.mRef, nullptr);
	}
	TFileSysRef made = prefs.mRef;
	prefs.mRef = nullptr;
	return made;
}

// RecoverBackup runs before opening, so a save interrupted mid-swap can still be read. The file
// must hold at least the full record. The tracker list reads from kPrefsRecordSize on, and its
// errors only reset the tracker list instead of failing the read. The inner scope closes the file
// before decoding.
void CMyPrefs::ReadFile(TFileSysRef inRef, CMyTrackerList *inTracker, SMyPrefs &outRecord)
{
	Require(inRef);
	CMyPrefs::RecoverBackup(inRef);
	u8 bytes[kPrefsRecordSize];
	{
		UFileSys::Open(inRef, kFSPerm_Read);
		StFileOpener opener(inRef);
		if (UFileSys::Read(inRef, 0, bytes, sizeof(bytes)) < sizeof(bytes)) __Fail(errorType_General, 1);
		if (inTracker) {
			try {
				inTracker->ReadPrefs(inRef, kPrefsRecordSize);
			} catch (const SError &) {
				inTracker->SetDefaultTracker();
			}
		}
	}
	DecodeRecord(bytes, outRecord);
	// A different version counts as a read failure, so Read falls back to defaults.
	if (outRecord.version != kPrefsVersion) __Fail(errorType_General, 1);
}

void CMyPrefs::WriteFile(TFileSysRef inRef, const SMyPrefs &inRecord, CMyTrackerList *inTracker)
{
	Require(inRef);
	u8 bytes[kPrefsRecordSize];
	EncodeRecord(inRecord, bytes);
	// The record is inserted at offset 0 of the tracker's block, or of an empty handle, so the
	// file is the record followed by the tracker data.
	StHdl file(inTracker ? inTracker->NewBlock() : UMemory::NewHandle(0));
	UMemory::Insert(file, 0, bytes, sizeof(bytes));
	StHandleLocker lock(file);
	WriteReplacing(inRef, kPrefsFileType, kPrefsFileCreator, lock.Data(), UMemory::GetSize(file));
}

void CMyPrefs::WriteReplacing(TFileSysRef inRef, u32 inType, u32 inCreator, const void *inData, u32 inSize)
{
	Require(inRef);
	// The data pointer may be null only when nothing is written.
	Require(inData || !inSize);
	// The temporary sits beside the target, so the final step is a rename within the same folder.
	StFileSysRef temp(NewSibling(inRef, kTempSuffix));
	WriteNewFile(temp.mRef, inType, inCreator, inData, inSize);
	ReplaceFile(inRef, temp.mRef);
}

// When reading raises any SError, returns false with the default record, the default tracker list
// and the first-run state. Only in that case is TakeRecord skipped.
bool CMyPrefs::Read(TFileSysRef inRef, CMyTrackerList *inTracker, SMyPrefsState &ioState, SMyPrefs &outRecord)
{
	try {
		ReadFile(inRef, inTracker, outRecord);
	} catch (const SError &) {
		SetDefaultRecord(outRecord);
		if (inTracker) inTracker->SetDefaultTracker();
		SetFirstRunState(ioState);
		return false;
	}
	TakeRecord(outRecord, ioState);
	return true;
}

void CMyPrefs::Write(TFileSysRef inRef, CMyTrackerList *inTracker, const SMyPrefsState &inState, SMyPrefs &ioRecord)
{
	// ioRecord is updated in place, so fields the state does not carry, such as the window rects
	// and visible-window bits, keep the values the caller read or set.
	PutState(inState, ioRecord);
	WriteFile(inRef, ioRecord, inTracker);
}
