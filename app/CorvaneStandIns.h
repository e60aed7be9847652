/*
 * Declares the windows the shell drives as small classes that keep only the state it sets: task
 * rows in a vector, toolbar flags and status text, call counters, online user names and an owned
 * agreement handle. Their inline methods do nothing, answer false, bump a counter or set a field,
 * and every field is public.
 */
#pragma once
// Stand-in until the windows are merged: the permanent windows as far as the shell drives them, without views.
#include "CWindow.h"
#include "UFieldData.h"
#include <vector>

class CMyTask;

class CMyTaskListView {
public:
	struct SRow {
		CMyTask *task;
		u32 value, max;
		// Length-prefixed: byte 0 is the length, so 256 bytes hold any text of up to 255 bytes.
		u8 text[256];
	};
	void AddTask(CMyTask *inTask, const u8 *inTitle);
	void RemoveTask(CMyTask *inTask);
	void SetTaskProgress(CMyTask *inTask, u32 inValue, u32 inMax, const u8 *inText);
	void ShowFinishedBar(CMyTask *inTask);
	SRow *TaskToInfo(CMyTask *inTask, u32 &outIndex);
	CMyTask *GetSelectedTask() const { return mSelected; }
	u32 GetItemCount() const { return (u32)mRows.size(); }

	std::vector<SRow> mRows;
	// No method here selects a row. RemoveTask only clears this when the selected task's row goes.
	CMyTask *mSelected = nullptr;
};

class CMyTasksWin : public CWindow {
public:
	CMyTasksWin();
	~CMyTasksWin() override;
	void UpdateButtons() {}
	struct { CMyTaskListView *list; } mViews;
};

class CMyNewToolbarWin : public CWindow {
public:
	CMyNewToolbarWin();
	// Applies no access; it only counts how many times it is called.
	void SetAccess() { mAccessRuns++; }
	void UpdateInfoBar() {}
	// Always answers false and takes nothing from its arguments.
	bool SetImageHdl(THdl, u32, const u8 *, const u8 *, u8) { return false; }
	void SetStatusText(const u8 *inText);
	// Disconnect, News and Files, Broadcast, New User and Open User as the status rules leave them.
	bool mDisconnectShown = false, mNewsFilesEnabled = false, mAdminShown = false;
	u8 mStatus[256] = {};
	u32 mAccessRuns = 0;
};

class CMyOldChatWin : public CWindow {
public:
	CMyOldChatWin();
	// Counts the calls instead of clearing any text.
	void ClearText() { mCleared++; }
	u32 mCleared = 0;
};

class CMyUserListWin : public CWindow {
public:
	CMyUserListWin();
	void DisableIcons() { mIconsEnabled = false; }
	void SetAccess() { mIconsEnabled = true; }
	void SetOnlineUsers(TFieldData inFields);
	void DeleteAll() { mNames.clear(); }
	void SetStatus(u16 inStatus) { mStatus = inStatus; }
	// Each name is stored as its bytes, without the length byte.
	std::vector<std::vector<u8>> mNames;
	bool mIconsEnabled = false;
	// Stays 0xFFFF until SetStatus or SetOnlineUsers sets it.
	u16 mStatus = 0xFFFF;
};

class CMyAgreementWin : public CWindow {
public:
	CMyAgreementWin();
	~CMyAgreementWin() override;
	bool SetImageHdl(THdl, u32, const u8 *, const u8 *, u8) { return false; }
	void SetTextHdl(THdl inText);	// takes the handle
	THdl mText = nullptr;
};
