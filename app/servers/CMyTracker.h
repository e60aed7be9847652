#pragma once
// The server browser's controller: the tracker list, the tree of every listed server and bookmark (the model),
// the Servers window that shows the rows passing the search text, and the tracker listings.
#include "CMySearchTerms.h"
#include "CMyServerWindow.h"
#include "CMyTrackerList.h"
#include "CPtrTree.h"

class CWindow;
class CMyTrackServWindow;
struct SHitMsgData;
struct SKeyMsgData;

class CMyTracker : public CMyTrackerList {
public:
	CMyTracker();	// the window hidden; the Bookmarks row with the folder's bookmarks
	~CMyTracker() override;

	// The Servers window.
	void ShowServersWindow();
	bool CloseWindow(CWindow *inWindow);	// hides the Servers window, closes an editor; false for others
	bool IsServersWindow(const CWindow *inWindow) const { return inWindow && inWindow == mServerWin; }
	bool KeyCommand(u32 inCmd, const SKeyMsgData &inKey);
	bool WindowHit(CWindow *inWindow, const SHitMsgData &inHit);

	// Listings.
	void RefreshTracker(u16 inID);	// message 1120: id 0 rescans the bookmarks
	void RefreshTrackers();	// every tracker
	void RefreshTrackers(u16 inMods);	// the selected one, or every one with Alt or without a root row selected
	u32 AddListFromData(u16 inID, const void *inData, u32 inSize);	// answers how many it added
	void SetStatusMsg(u16 inID, const u8 *inText);
	bool RefreshBookmarks();	// false when the folder had to be made

	// The list and the tree.
	void UpdateTrackerInList(u16 inID, const u8 *inName, const u8 *inComments, const u8 *inAddress,
		const u8 *inLogin, const u8 *inPass, u16 inHasAccount);
	void RemoveSelectedTracker();
	void RemoveTrackerInTree(u16 inID, bool inWhole);
	void RemoveTrackersInTree();	// drops root rows no tracker of the list names any more
	u32 GetTrackerIndex(u16 inID) const;	// model index of the root with that id, 0 when none
	bool EditSelectedTracker();
	// Any output may be null; address holds 256 bytes, name 256, login and password 33.
	bool GetSelectedServInfo(u8 *outName, u8 *outAddress, u8 *outLogin, u8 *outPassword);

	// The search.
	void FilterServerList();
	bool FilterServer(const SMyServerInfo *inInfo, const CMySearchTerms &inTerms) const;
	void SetServerCountLabel();
	void ReadSearchText(CMySearchTerms &outTerms) const;

	CMyServerWindow *mServerWin;
	CMyServerTreeView *mServerTreeView;
	CPtrTree<SMyServerInfo> mServerTree;
	TTimer mTimer;

	// Settings tests shorten: the search box's pause before it filters.
	static u32 sSearchDelay;

protected:
	void GetServerWinPlace(SRect &outBounds, bool &outVisible) const override;
	void SetServerWinPlace(const SRect &inBounds, bool inVisible) override;
	void AddTrackerInTree(SMyTrackerInfo *inInfo) override;

private:
	u32 AddRootRow(s32 inIcon, const u8 *inName, const u8 *inDesc, u16 inFlags);	// model index
	u32 AddServerInTree(u32 inModelParent, u32 inViewParent, const u8 *inName, const u8 *inDesc, u32 inAddress,
		u16 inPort, u16 inUsers, u16 inFlags, const CMySearchTerms &inTerms);
	void UpdateTrackerInTree(u16 inID);
	void ClearRootChildren(u32 inModelIndex, u16 inFlags);
	void StartListing(SMyTrackerInfo *inInfo);
	void RefreshOneTracker(SMyTrackerInfo *inInfo);	// clear, expand, list, unless a listing runs
	void ExpandRoot(u16 inFlags);
	void FreeRow(SMyServerInfo *inInfo);
	void SaveEditor(CMyTrackServWindow *inEditor);
	void ForgetPassword(const SMyTrackerInfo *inInfo);	// unless another entry keeps it
	bool StorePassword(const SMyTrackerInfo *inInfo);
	static void TimerHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inSize);

	CMyTracker(const CMyTracker &) = delete;
	CMyTracker &operator=(const CMyTracker &) = delete;
};
