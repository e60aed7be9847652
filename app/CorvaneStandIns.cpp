/*
 * Keeps the windows the shell drives as plain records. Each constructor opens a CWindow at one
 * fixed bounds with a length-prefixed title, and each setter stores what the shell passes instead
 * of drawing it. CMyTaskListView keeps its rows in a vector keyed by task pointer. TaskToInfo
 * answers a one-based index, which RemoveTask turns back into a vector position. The agreement
 * window owns each handle it is given.
 */
#include "CorvaneStandIns.h"
#include "CorvaneUsers.h"
#include "UMemory.h"
#include "UWindow.h"

// Stand-in until the windows are merged.

static const SRect kStandInBounds = {40, 40, 290, 160};

void CMyTaskListView::AddTask(CMyTask *inTask, const u8 *inTitle)
{
	if (!inTitle) return;
	SRow row = {};
	row.task = inTask;
	// Copies the length byte and then the text. A title of length 5 copies 6 bytes, and even
	// length 255 fits the 256-byte row text.
	UMemory::Copy(row.text, inTitle, inTitle[0] + 1u);
	mRows.push_back(row);
}

void CMyTaskListView::RemoveTask(CMyTask *inTask)
{
	u32 index;
	if (!TaskToInfo(inTask, index)) return;
	// TaskToInfo answers i + 1, so the task in the first row (index 1) erases mRows.begin() + 0.
	mRows.erase(mRows.begin() + (index - 1));
	if (mSelected == inTask) mSelected = nullptr;
}

void CMyTaskListView::SetTaskProgress(CMyTask *inTask, u32 inValue, u32 inMax, const u8 *inText)
{
	u32 index;
	SRow *row = TaskToInfo(inTask, index);
	if (!row) return;
	row->value = inValue;
	row->max = inMax;
	if (inText) UMemory::Copy(row->text, inText, inText[0] + 1u);
}

void CMyTaskListView::ShowFinishedBar(CMyTask *inTask)
{
	u32 index;
	SRow *row = TaskToInfo(inTask, index);
	// A bar that is already full (max non-zero and value at least max) is left alone. Otherwise,
	// for example 0/0 or 40/80, both value and max become 100.
	if (row && (row->value < row->max || row->max == 0)) row->value = row->max = 100;
}

CMyTaskListView::SRow *CMyTaskListView::TaskToInfo(CMyTask *inTask, u32 &outIndex)
{
	for (u32 i = 0; i < mRows.size(); i++)
		if (mRows[i].task == inTask) {
			// The index is one-based, so 0 is left free to mean that no row was found.
			outIndex = i + 1;
			return &mRows[i];
		}
	outIndex = 0;
	return nullptr;
}

CMyTasksWin::CMyTasksWin() : CWindow(kStandInBounds, 4, windowOption_Resizable)
{
	mViews.list = new CMyTaskListView;
	UWindow::SetTitle(mWindow, (const u8 *)"\x05" "Tasks");
}

CMyTasksWin::~CMyTasksWin()
{
	delete mViews.list;
}

CMyNewToolbarWin::CMyNewToolbarWin() : CWindow(kStandInBounds, 4)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0F" "Corvane Connect");
}

void CMyNewToolbarWin::SetStatusText(const u8 *inText)
{
	UMemory::Copy(mStatus, inText, inText[0] + 1u);
}

CMyOldChatWin::CMyOldChatWin() : CWindow(kStandInBounds, 4, windowOption_Resizable)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x04" "Chat");
}

CMyUserListWin::CMyUserListWin() : CWindow(kStandInBounds, 4, windowOption_Resizable)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0C" "Online Users");
}

void CMyUserListWin::SetOnlineUsers(TFieldData inFields)
{
	mNames.clear();
	u16 count = UFieldData::GetFieldCount(inFields);
	for (u32 i = 1; i <= count; i++) {
		SMyUserRecord user;
		// Only fields with ID 300 that ReadUserRecord can read add a name. The name is stored
		// without its length byte.
		if (UFieldData::GetFieldID(inFields, i) == 300 && CMyUsers::ReadUserRecord(inFields, i, user))
			mNames.emplace_back(user.name + 1, user.name + 1 + user.name[0]);
	}
	mStatus = 1;
}

CMyAgreementWin::CMyAgreementWin() : CWindow(kStandInBounds, 4)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x09" "Agreement");
}

CMyAgreementWin::~CMyAgreementWin()
{
	UMemory::Dispose(mText);
}

void CMyAgreementWin::SetTextHdl(THdl inText)
{
	// The handle held before is disposed first. From here the window owns inText.
	UMemory::Dispose(mText);
	mText = inText;
}
