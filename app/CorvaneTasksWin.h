#pragma once
// The tasks window: a row per titled task with its text and progress bar, and the Kill and Begin buttons.
#include "CListView.h"
#include "CPtrList.h"
#include "CWindow.h"

class CBoxView;
class CIconButtonView;
class CScrollerView;
class CMyTask;

// One row of the tasks window.
struct SMyTaskNameInfo {
	CMyTask *task;
	u32 progVal;
	u32 progMax;
	u32 textSize;
	TPtr textData;	// null when empty
};

class CMyTasksWin;

// The list of tasks: a row per titled task, its text over a progress bar.
class CMyTaskListView : public CListView {
public:
	CMyTaskListView(CViewHandler *inHandler, const SRect &inBounds, CMyTasksWin *inWin);
	~CMyTaskListView() override;
	u32 GetItemCount() const override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &inUpdate, u32 inOptions) override;
	void ItemsRemoved(u32 inFirst, u32 inCount) override;
	void SetItemSelect(u32 inItem, bool inSelect) override;

	void AddTask(CMyTask *inTask, const u8 *inTitle);	// a null title adds no row
	void RemoveTask(CMyTask *inTask);
	void SetTaskProgress(CMyTask *inTask, u32 inValue, u32 inMax, const u8 *inText);	// null text: unchanged
	void ShowFinishedBar(CMyTask *inTask);
	SMyTaskNameInfo *TaskToInfo(CMyTask *inTask, u32 *outIndex = nullptr) const;
	CMyTask *GetSelectedTask() const;

	CPtrList<SMyTaskNameInfo> mTaskList;
	CMyTasksWin *mWin;
};

// Which of the two buttons a selected task allows.
enum : u32 { kTaskButton_Kill = 1, kTaskButton_Begin = 2 };

class CMyTasksWin : public CWindow {
public:
	CMyTasksWin();	// hidden, titled "Tasks"
	void UpdateButtons();
	void UserZoom(const SMouseMsgData &inMsg) override;

	// The application says what a task allows (the task classes are its own); none set: both disabled.
	typedef u32 (*TTaskButtonsProc)(CMyTask *inTask);
	static TTaskButtonsProc sTaskButtonsProc;

	struct {
		CIconButtonView *stopTaskIcon;
		CIconButtonView *startTaskIcon;
		CMyTaskListView *list;
		CBoxView *box;
		CScrollerView *scroller;
	} mViews;
};
