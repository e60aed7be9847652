#pragma once
// The preferences file "Data/Corvane Prefs": a 784-byte little-endian record, then the tracker block.
#include "Base.h"
#include "Geometry.h"

class CMyTracker;

enum : u32 {
	kPrefsRecordSize = 784,
	kPrefsVersion = 7,
	kPrefsFileType = 0x70726566,	// 'pref'
	kPrefsFileCreator = 0x43525643	// 'CRVC'
};
enum : u16 { kDefaultUserIconID = 414 };
enum : u8 { kMinTextSize = 4, kMaxTextSize = 50 };

// Bits of winVis: a set bit means the window was visible.
enum : u16 {
	kWinVis_toolbar = 0x01,
	kWinVis_tasks = 0x02,
	kWinVis_news = 0x04,
	kWinVis_chat = 0x08,
	kWinVis_files = 0x10,
	kWinVis_connectedUsers = 0x20,
	kWinVis_tracker = 0x40
};

// Entries of winRect.
enum : u32 {
	kWinRect_toolbar, kWinRect_tasks, kWinRect_news, kWinRect_chat, kWinRect_files, kWinRect_connectedUsers,
	kWinRect_tracker, kWinRect_rsvdA, kWinRect_rsvdB, kWinRect_rsvdC, kWinRectCount
};

// Window kinds of filesWindow and newsWindow.
enum : u8 { kWindowKind_list = 0, kWindowKind_tree = 1, kWindowKind_explorer = 2 };

// The sound choices, 20 bytes kept whole; the reserved bytes are carried through unchanged.
struct SMySoundPrefs {
	u8 magneticWindows;	// byte 0: bit 0 the snap sounds, the other bits reserved
	u8 rsvd1[15];
	u16 playSounds : 1, chat : 1, news : 1, fileTransfer : 1, privMsg : 1, join : 1, leave : 1, login : 1,
		error : 1, chatInvite : 1, rsvd2 : 6;
	u8 rsvd3[2];
};

// A colour set of a text window.
struct SMyColorInfo {
	SColor textColor;
	SColor backColor;
	u16 textSize;
};
extern const SMyColorInfo kDefaultColorInfo;	// black on white, size 12

// The options, the application's mOptions.
struct SMyOptions {
	SMySoundPrefs SoundPrefs;
	bool bShowPrivMsgAtBack, bQueueTransfers, bShowJoinLeaveInChat, bShowDateTime, bBrowseFolders,
		bToolbarButtonsTop, bMagneticWindows, bRefusePrivateMsg, bRefusePrivateChat, bAutomaticResponse,
		bShowTooltips, bUseHttp;
	u8 nFilesWindow, nNewsWindow;
	u8 psAutomaticResponseText[128];	// length-prefixed, at most 127
	SMyColorInfo ColorPublicChat, ColorPrivateChat, ColorNews, ColorViewText;
};

// The record as read: every length byte is already cut to its field. Reserved bytes are written as zeros.
struct SMyPrefs {
	u16 version;
	u16 winVis;
	SRect winRect[kWinRectCount];
	SMySoundPrefs sound;
	s16 iconID;	// the guarded form: see CMyPrefs::SetIcon
	u16 iconRand1;
	u32 iconRand2;
	u32 iconCRC;
	u32 totalUploaded, totalDownloaded, totalOnline, totalChat;
	u32 optionBits;
	u8 automaticResponseText[128];	// length-prefixed, at most 127
	u8 userName[33];	// length-prefixed, at most 31
	SMyColorInfo colorPublicChat, colorPrivateChat, colorNews, colorViewText;
	u8 firewall[128];	// length-prefixed, at most 127
	u8 moreOptionBits;
	u8 filesWindow, newsWindow;
};

// Bits at offset 212 and at offset 753.
enum : u32 {
	kPrefOpt_showPrivMsgAtBack = 0x001, kPrefOpt_queueTransfers = 0x002, kPrefOpt_showJoinLeave = 0x004,
	kPrefOpt_showDateTime = 0x008, kPrefOpt_browseFolders = 0x010, kPrefOpt_toolbarButtonsTop = 0x020,
	kPrefOpt_refusePrivateMsg = 0x040, kPrefOpt_refusePrivateChat = 0x080, kPrefOpt_automaticResponse = 0x100
};
enum : u8 { kPrefMore_showTooltips = 0x01, kPrefMore_magneticWindows = 0x02, kPrefMore_useHttp = 0x04 };

// The application's members that the file carries, gathered by the application for reading and writing.
struct SMyPrefsState {
	u32 totalBytesUploaded, totalBytesDownloaded, totalSecsOnline, totalChatBytes;
	u8 userName[32];	// length-prefixed, at most 31
	u16 iconID;
	u8 firewallName[256];	// length-prefixed; the file keeps at most 127
	u16 firewallPort;
	SMyOptions options;
};

class CMyPrefs {
public:
	// The record's bytes: decoding never reads past the 784 bytes and cuts every length to its field.
	static void DecodeRecord(const void *inData, SMyPrefs &outRecord);	// inData holds kPrefsRecordSize bytes
	static void EncodeRecord(const SMyPrefs &inRecord, void *outData);	// writes kPrefsRecordSize bytes
	static void SetDefaultRecord(SMyPrefs &outRecord);	// cleared, with the default winVis bits

	// The icon in guarded form: a wrong check word gives kDefaultUserIconID.
	static void SetIcon(SMyPrefs &ioRecord, u16 inIconID);
	static u16 GetIcon(const SMyPrefs &inRecord);

	// The record and the application's state.
	static void TakeRecord(const SMyPrefs &inRecord, SMyPrefsState &ioState);
	static void PutState(const SMyPrefsState &inState, SMyPrefs &ioRecord);	// all but the window fields
	static void SetFirstRunState(SMyPrefsState &ioState);	// the fallback of a missing or damaged file
	static void ClampTextSize(SMyColorInfo &ioColors);	// into kMinTextSize to kMaxTextSize
	// The sound choices as the file keeps them: 20 bytes, the event bits a little-endian word at byte 16.
	static void EncodeSound(const SMySoundPrefs &inSound, u8 *outBytes);	// writes 20 bytes
	static void DecodeSound(const u8 *inBytes, SMySoundPrefs &outSound);

	// The file. Read raises (1, 1) for a missing or short file or another version; the tracker block's own
	// failure installs the default tracker. Write goes through a temporary file: a failure keeps the old one.
	static TFileSysRef NewPrefsRef();	// Data/Corvane Prefs beside the program; the caller disposes it
	static void ReadFile(TFileSysRef inRef, CMyTracker *inTracker, SMyPrefs &outRecord);
	static void WriteFile(TFileSysRef inRef, const SMyPrefs &inRecord, CMyTracker *inTracker);
	// Any file the client rewrites (a saved text, a bookmark): the data goes to "name.new" beside it, the old file
	// steps aside as "name.old" until the new one is in place, and a failure anywhere keeps the old file.
	static void WriteReplacing(TFileSysRef inRef, u32 inType, u32 inCreator, const void *inData, u32 inSize);

	// The whole of reading and writing over the state: Read answers false after the first-run fallback (the
	// caller then posts the wizard); outRecord gets the record as read, or the default record.
	static bool Read(TFileSysRef inRef, CMyTracker *inTracker, SMyPrefsState &ioState, SMyPrefs &outRecord);
	static void Write(TFileSysRef inRef, CMyTracker *inTracker, const SMyPrefsState &inState,
		SMyPrefs &ioRecord);	// ioRecord comes with its window fields set
};
