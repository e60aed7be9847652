/*
 * Exercises the application's task list: tasks join it when built, are walked in order, counted as
 * active or queued, and fail, finish or leave it. The tests also check how each task's row in the
 * tasks window and the window's buttons follow it. CProbeTask is a task whose Process counts its
 * calls and, by its flags, throws, finishes or holds the queue. A test either calls ProcessTasks
 * for one walk or pumps the loop with Loop until a condition holds. Leftover tasks are deleted at
 * the end, taking their rows with them.
 */
#include "AppTest.h"
#include "CIconButtonView.h"
#include "UFieldData.h"
#include "UMemory.h"

namespace {

// A task whose behaviour the test sets: it counts its Process calls and can fail, finish or hold the queue.
class CProbeTask : public CMyTask {
public:
	// A stage of 0 counts the task as queued, as the queued-tasks test shows.
	explicit CProbeTask(const char *inText, u16 inStage = 1) : CMyTask(P(inText), inStage) {}
	void Process() override
	{
		processed++;
		// __Fail throws an SError of type transport and id 102, which ends ProcessTasks' walk at
		// this task.
		if (fail) __Fail(errorType_Transport, 102);
		if (finishOnProcess) Finish();
	}
	// While true, a queued task after this one is not first in the queue.
	bool QueueUnder() override { return holdsQueue; }
	void FinishNow() { Finish(); }

	u32 processed = 0;
	bool fail = false, finishOnProcess = false, holdsQueue = false;
};

// GetItemIndex gives 0 for a task not in the list.
bool InList(CMyApplication *inApp, CMyTask *inTask)
{
	return inApp->mTaskList.GetItemIndex(inTask) != 0;
}

// Lets these tests run under their own name on AppTest's fixture.
typedef AppTest CMyTaskList;

TEST_F(CMyTaskList, ATaskFinishedInItsConstructorShowsAFullBarAndGoesWithoutProcess)
{
	mApp->mServerVers = 149;	// the agreed task of an old server finishes at once
	CMyTask *task = new CMyAgreedTask;
	ASSERT_TRUE(task->mIsFinished);
	SMyTaskNameInfo *row = Rows().TaskToInfo(task);
	ASSERT_NE(nullptr, row);
	EXPECT_EQ("Logging in...", std::string((const char *)row->textData, row->textSize));
	EXPECT_EQ(100u, row->progVal);
	EXPECT_EQ(100u, row->progMax);
	// A second task shows the list still walks while the finished one waits to be removed.
	CProbeTask *watcher = new CProbeTask("watch");
	ASSERT_TRUE(Loop([&] { return !InList(mApp, task); }));
	EXPECT_EQ(nullptr, Rows().TaskToInfo(task));
	EXPECT_GT(watcher->processed, 0u);	// the list ran while the finished task waited for the timer
	delete watcher;
	EXPECT_EQ(0u, Rows().GetItemCount());
}

TEST_F(CMyTaskList, AFailingTaskIsDeletedAndItsErrorShownWhileTheOthersRunOn)
{
	CProbeTask *before = new CProbeTask("before");
	CProbeTask *bad = new CProbeTask("bad");
	bad->fail = true;
	CProbeTask *after = new CProbeTask("after");
	after->finishOnProcess = true;
	// The failing task is removed and its error leaves ProcessTasks as an exception; the task
	// before it ran once, the one after it not at all.
	try {
		mApp->ProcessTasks();
		ADD_FAILURE() << "the task's error did not come through";
	} catch (const SError &err) {
		EXPECT_EQ(errorType_Transport, err.type);
		EXPECT_EQ(102, err.id);
	}
	EXPECT_FALSE(InList(mApp, bad));
	EXPECT_EQ(1u, before->processed);
	EXPECT_EQ(0u, after->processed);	// the walk ended at the error
	// Through the loop: the deletion posted 100, so the rest runs and the error reaches Error.
	mApp->errors.clear();
	CProbeTask *bad2 = new CProbeTask("bad2");
	bad2->fail = true;
	ASSERT_TRUE(Loop([&] { return !mApp->errors.empty() && after->mIsFinished; }));
	EXPECT_FALSE(InList(mApp, bad2));
	// Through the loop the error arrives with type 8.
	EXPECT_EQ(8, mApp->errors[0].type);
	delete before;
}

TEST_F(CMyTaskList, TasksAddedDuringTheWalkRunInTheSameWalk)
{
	struct CSpawner : CProbeTask {
		CSpawner() : CProbeTask("spawner") {}
		void Process() override
		{
			CProbeTask::Process();
			if (!child) child = new CProbeTask("child");
		}
		CProbeTask *child = nullptr;
	};
	CSpawner *spawner = new CSpawner;
	// One walk also processes the child added during it, and both count as active.
	mApp->ProcessTasks();
	ASSERT_NE(nullptr, spawner->child);
	EXPECT_EQ(1u, spawner->child->processed);
	EXPECT_EQ(2u, mApp->mActiveTaskCount);
	delete spawner->child;
	delete spawner;
}

TEST_F(CMyTaskList, QueuedTasksAreCountedAndWaitForTheOnesBeforeThem)
{
	CProbeTask *running = new CProbeTask("running");
	running->holdsQueue = true;
	CProbeTask *plain = new CProbeTask("plain");
	CProbeTask *queued = new CProbeTask("queued", 0);
	// running and plain are active; queued, with stage 0, is counted as queued.
	mApp->ProcessTasks();
	EXPECT_EQ(1u, mApp->mQueuedTaskCount);
	EXPECT_EQ(2u, mApp->mActiveTaskCount);
	EXPECT_FALSE(mApp->IsFirstQueuedTask(queued));
	EXPECT_TRUE(mApp->IsFirstQueuedTask(running));	// nothing before it
	running->holdsQueue = false;
	EXPECT_TRUE(mApp->IsFirstQueuedTask(queued));
	delete running;
	EXPECT_TRUE(mApp->IsFirstQueuedTask(queued));
	// A task that is not in the list answers true.
	delete plain;
	// Once removed, a task is reported first; it is added back before being deleted.
	mApp->mTaskList.RemoveItem(queued);
	EXPECT_TRUE(mApp->IsFirstQueuedTask(queued));
	mApp->mTaskList.AddItem(queued);
	delete queued;
}

TEST_F(CMyTaskList, TrackerListingsAreFoundByTheirWholeSixteenBitID)
{
	CMyGetTrackServListTask *high = new CMyGetTrackServListTask(257);
	CMyGetTrackServListTask *done = new CMyGetTrackServListTask(3);
	done->mIsFinished = 1;
	// 257 is 0x0101; 1 matches only its low byte and is not found, and the finished task with id 3
	// is skipped.
	struct { u16 id; bool found; } cases[] = {{257, true}, {1, false}, {3, false}, {0, false}, {0x0101, true}};
	for (const auto &c : cases) EXPECT_EQ(c.found, mApp->SearchTrackServTask(c.id)) << c.id;
	delete high;
	delete done;
}

TEST_F(CMyTaskList, ServerErrorsShowTheirTextOrTheGenericBox)
{
	// Code 0 never raises, with or without text; a nonzero code raises type 1, id 1, silent only
	// when the server sent text, and any text appears in a box 1002.
	struct {
		u32 code;
		const char *text;
		bool raises, silent;
	} cases[] = {
		{0, "", false, false},
		{0, "just so you know", false, false},
		{1, "no such file", true, true},
		{5, "", true, false},
	};
	for (const auto &c : cases) {
		mApp->boxes.clear();
		StFieldData fields;
		if (*c.text) UFieldData::AddCString(fields, 100, c.text);
		bool raised = false;
		try {
			mApp->CheckServerError(c.code, fields);
		} catch (const SError &err) {
			raised = true;
			EXPECT_EQ(1, err.type);
			EXPECT_EQ(1, err.id);
			EXPECT_EQ(c.silent, (bool)err.silent) << c.code << c.text;
		}
		EXPECT_EQ(c.raises, raised) << c.code << c.text;
		Loop([] { return false; }, 150);	// lets the posted box come through
		if (*c.text) {
			ASSERT_EQ(1u, mApp->boxes.size()) << c.text;
			EXPECT_EQ(1002, mApp->boxes[0].id);
			EXPECT_EQ(c.text, mApp->boxes[0].text);
		} else EXPECT_TRUE(mApp->boxes.empty());
	}
}

TEST_F(CMyTaskList, DisconnectingKeepsOnlyStandAloneTasks)
{
	CMyGetTrackServListTask *listing = new CMyGetTrackServListTask(1);
	CProbeTask *a = new CProbeTask("a");
	CProbeTask *b = new CProbeTask("b");
	(void)a;
	(void)b;
	mApp->MakeTransactor();	// something to disconnect
	// Only the tracker listing outlives the disconnect.
	mApp->KillTasksAndDisconnect();
	ASSERT_EQ(1u, mApp->mTaskList.GetItemCount());
	EXPECT_EQ(listing, mApp->mTaskList.GetItem(1));
	EXPECT_EQ(nullptr, mApp->mTpt);
	EXPECT_EQ(0u, Rows().GetItemCount());	// the deleted tasks' rows went with them
	delete listing;
}

TEST_F(CMyTaskList, StoppingALoginRowDisconnectsAndOtherDummyRowsStay)
{
	mApp->MakeTransactor();
	mApp->mIsConnected = 1;
	// The second argument marks a login row; only stopping that kind disconnects.
	CMyDummyTask *other = new CMyDummyTask(P("Waiting..."), false);
	CProbeTask *probe = new CProbeTask("probe");
	Select(other);
	mApp->DoStopTask();
	EXPECT_TRUE(InList(mApp, other));
	EXPECT_TRUE(mApp->mIsConnected);
	Select(probe);
	mApp->DoStopTask();
	EXPECT_FALSE(InList(mApp, probe));
	CMyDummyTask *login = new CMyDummyTask(P("Loading Agreement..."), true);
	Select(login);
	mApp->DoStopTask();
	EXPECT_FALSE(mApp->mIsConnected);
	EXPECT_EQ(nullptr, mApp->mTpt);
	EXPECT_EQ(0u, mApp->mTaskList.GetItemCount());
}

TEST_F(CMyTaskList, RowsFollowProgressAndTexts)
{
	CProbeTask *task = new CProbeTask("first");
	// A null text keeps the row's text.
	mApp->SetTaskProgress(task, 3, 10, nullptr);
	SMyTaskNameInfo *row = Rows().TaskToInfo(task);
	ASSERT_NE(nullptr, row);
	EXPECT_EQ(3u, row->progVal);
	EXPECT_EQ("first", std::string((const char *)row->textData, row->textSize));
	mApp->SetTaskProgress(task, 4, 10, P("second"));
	EXPECT_EQ("second", std::string((const char *)row->textData, row->textSize));
	// Finishing puts the bar at 100.
	task->FinishNow();
	EXPECT_EQ(100u, row->progVal);
	delete task;
	EXPECT_EQ(0u, Rows().GetItemCount());
	// Removing null is accepted, while adding null throws.
	mApp->RemoveTask(nullptr);
	EXPECT_THROW(mApp->AddTask(nullptr, P("x")), SError);
}

}

// The tasks window's buttons by the selected task: Kill for the session's own steps, neither for any other task
// (a listing, a plain waiting row) nor for a finished one; Begin for none of these.
TEST_F(CMyTaskList, TheButtonsFollowTheSelectedTasksKind)
{
	CMyTask *connect = new CMyConnectTask;
	CMyDummyTask *loading = new CMyDummyTask(P("Loading Agreement..."), true);
	CMyDummyTask *waiting = new CMyDummyTask(P("Waiting..."), false);
	CProbeTask *other = new CProbeTask("Getting file list...");
	struct {
		CMyTask *task;
		bool kill;
	} cases[] = {{connect, true}, {loading, true}, {waiting, false}, {other, false}};
	for (const auto &c : cases) {
		Select(c.task);
		EXPECT_EQ(c.kill, mApp->mTasksWin->mViews.stopTaskIcon->IsEnabled()) << Rows().GetFirstSelectedItem();
		EXPECT_FALSE(mApp->mTasksWin->mViews.startTaskIcon->IsEnabled());
	}
	// Once finished, the login row no longer enables Kill.
	loading->FinishDummyTask();
	Select(loading);
	EXPECT_FALSE(mApp->mTasksWin->mViews.stopTaskIcon->IsEnabled());
	for (CMyTask *t : {(CMyTask *)other, (CMyTask *)waiting, (CMyTask *)loading, connect}) delete t;
	EXPECT_EQ(0u, Rows().GetItemCount());
}
