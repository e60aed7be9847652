#pragma once
// The tracker list and its stored block, which follows the preferences record in the same file (big-endian).
#include "Base.h"
#include "CPtrList.h"
#include "Geometry.h"

enum : u32 {
	kTrackerBlockVersion = 3,
	kTrackerBlockHeaderSize = 30,
	kTrackerStringMax = 254	// characters kept of a stored string
};

// One tracker entry, owned by the list.
struct SMyTrackerInfo {
	u8 Login[256];	// length-prefixed
	u8 Pass[256];	// length-prefixed; never written into the block
	u8 Address[256];
	u8 Name[256];
	u8 Comments[256];
	u16 hasAccount;	// 1: use the account, 0: guest
	u16 nTrackerID;	// for this run only
};

// The list, in display order, with the Servers window's place as the block keeps it. The server browser derives
// from it and gives the list its rows.
class CMyTrackerList {
public:
	CMyTrackerList();
	virtual ~CMyTrackerList();

	// The block at an offset of an open file. ReadPrefs answers the block's size figure, 0 when it fell back;
	// it raises (1, 1) for another block version. WritePrefs answers the bytes written.
	u32 ReadPrefs(TFileSysRef inRef, u32 inOffset);
	u32 WritePrefs(TFileSysRef inRef, u32 inOffset);
	// The same over memory: the block's bytes, from the offset to the end of the file.
	u32 ReadBlock(const void *inData, u32 inSize);
	THdl NewBlock();	// the caller disposes it

	void SetDefaultTracker();	// the default tracker, only when the list is empty
	SMyTrackerInfo *AddTrackerInList(const u8 *inName, const u8 *inComments, const u8 *inAddress,
		const u8 *inLogin, const u8 *inPass, u16 inHasAccount, u16 inID);
	SMyTrackerInfo *GetTrackerInfoByID(u16 inID) const;
	u32 GetTrackerCount() const { return mTrackerList.GetItemCount(); }
	SMyTrackerInfo *GetTrackerInfo(u32 inIndex) const { return mTrackerList.GetItem(inIndex); }	// 1-based
	u16 NextTrackerID();	// never 0, which names the Bookmarks row
	void RemoveAllTrackers();
	void DisposeTrackerInfo(SMyTrackerInfo *inInfo);	// taken out of the list first; its password wiped
	// Whether another entry than inExcept keeps its password under the same address and login.
	bool SharesPasswordKey(const SMyTrackerInfo *inExcept, const u8 *inAddress, const u8 *inLogin) const;

	// The Servers window's place and visibility as the block keeps them.
	SRect mServerWinBounds;
	bool mServerWinVisible;

	static const u8 *GetDefaultTrackerAddress();	// length-prefixed
	static void SetDefaultTrackerAddress(const u8 *inAddress);	// a setting; tests point it at loopback

protected:
	// What the browser adds to the list's work: the window's place before the block is written and after it is
	// read, and a root row for an entry.
	virtual void GetServerWinPlace(SRect &outBounds, bool &outVisible) const;
	virtual void SetServerWinPlace(const SRect &inBounds, bool inVisible);
	virtual void AddTrackerInTree(SMyTrackerInfo *) {}

	CPtrList<SMyTrackerInfo> mTrackerList;
	u16 mLastTrackerID;

private:
	CMyTrackerList(const CMyTrackerList &) = delete;
	CMyTrackerList &operator=(const CMyTrackerList &) = delete;
	void AppendToList(SMyTrackerInfo *inInfo);
};
