#include <gtest/gtest.h>
#include "TestLoop.h"
#include "UApplication.h"
#include "UError.h"
#include "UMessageSys.h"
#include "UTimer.h"
#include "Win.h"
#include <vector>

namespace {

struct STicks {
	int count = 0;
	TTimer last = nullptr;
};

void TickProc(void *inContext, void *inObject, u32 inMsg, const void *, u32 inDataSize)
{
	STicks *t = static_cast<STicks *>(inContext);
	EXPECT_EQ((u32)msg_Timer, inMsg);
	EXPECT_EQ(0u, inDataSize);
	t->count++;
	t->last = (TTimer)inObject;
}

void OrderProc(void *inContext, void *, u32 inMsg, const void *, u32)
{
	static_cast<std::vector<u32> *>(inContext)->push_back(inMsg);
}

struct UTimerTest : ::testing::Test {
	STicks ticks;
	void SetUp() override
	{
		UApplication::Init();
		UApplication::Process();
	}
	u32 Pending() { return UMessageSys::GetCount(UApplication::GetQueue()); }
};

TEST_F(UTimerTest, OneShotFiresOnceAndStops)
{
	TTimer timer = UTimer::StartNew(TickProc, &ticks, 30, 0);
	EXPECT_TRUE(UTimer::IsRunning(timer));
	EXPECT_TRUE(RunLoopUntil([&] { return ticks.count > 0; }));
	EXPECT_EQ(timer, ticks.last);
	EXPECT_FALSE(UTimer::IsRunning(timer));
	RunLoopUntil([] { return false; }, 150);
	EXPECT_EQ(1, ticks.count);
	UTimer::Dispose(timer);
}

TEST_F(UTimerTest, RepeatingExpiriesCoalesceWhileTheQueueWaits)
{
	TTimer timer = UTimer::StartNew(TickProc, &ticks, 50, 1);
	// Only Windows messages are handled until several expiries have come: each replaces the one pending message.
	u32 expiries = 0;
	for (DWORD start = ::GetTickCount(); expiries < 4 && ::GetTickCount() - start < kTestPatience;) {
		MSG msg;
		while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
			if (msg.message == WM_TIMER && !msg.hwnd) expiries++;
			::DispatchMessageA(&msg);
		}
		::Sleep(10);
	}
	EXPECT_GE(expiries, 4u);
	EXPECT_EQ(1u, Pending());
	UApplication::Process();
	EXPECT_EQ(1, ticks.count);
	EXPECT_TRUE(RunLoopUntil([&] { return ticks.count >= 3; }));
	UTimer::Dispose(timer);
}

TEST_F(UTimerTest, TimerMessagesWaitForOrdinaryOnes)
{
	std::vector<u32> order;
	TTimer timer = UTimer::New(OrderProc, &order);
	UTimer::Simulate(timer);
	UApplication::PostMessage(1200, nullptr, 0, 0, OrderProc, &order, nullptr);
	UApplication::PostMessage(1201, nullptr, 0, -1, OrderProc, &order, nullptr);
	UApplication::Process();
	EXPECT_EQ((std::vector<u32>{1200, 1201, 2}), order);
	UTimer::Dispose(timer);
}

TEST_F(UTimerTest, SimulateTwiceQueuesOne)
{
	TTimer timer = UTimer::New(TickProc, &ticks);
	UTimer::Simulate(timer);
	UTimer::Simulate(timer);
	EXPECT_EQ(1u, Pending());
	UApplication::Process();
	EXPECT_EQ(1, ticks.count);
	EXPECT_EQ(timer, ticks.last);
	UTimer::Dispose(timer);
}

TEST_F(UTimerTest, StopKeepsThePendingMessageDisposeDropsIt)
{
	TTimer timer = UTimer::StartNew(TickProc, &ticks, 1000, 1);
	UTimer::Simulate(timer);
	UTimer::Stop(timer);
	EXPECT_FALSE(UTimer::IsRunning(timer));
	UApplication::Process();
	EXPECT_EQ(1, ticks.count);

	UTimer::Start(timer, 1000, 1);
	UTimer::Simulate(timer);
	UTimer::Dispose(timer);
	EXPECT_EQ(0u, Pending());
	UApplication::Process();
	EXPECT_EQ(1, ticks.count);
}

TEST_F(UTimerTest, NullTimer)
{
	UTimer::Stop(nullptr);
	UTimer::Simulate(nullptr);
	UTimer::Dispose(nullptr);
	try {
		UTimer::Start(nullptr, 10, 0);
		FAIL();
	} catch (const SError &err) {
		EXPECT_EQ(1, err.type);
		EXPECT_EQ(2, err.id);
	}
}

// The system's own timers, each start and kill recorded.
struct SSystemTimerCalls {
	std::vector<TSystemTimerID> running, started;	// of each start: the id given, the id answered
	u32 kills = 0;
};
SSystemTimerCalls gTimerCalls;

TSystemTimerID RecordedStart(TSystemTimerID inRunning, u32 inMillisecs)
{
	TSystemTimerID id = _TMStartWinTimer(inRunning, inMillisecs);
	gTimerCalls.running.push_back(inRunning);
	gTimerCalls.started.push_back(id);
	return id;
}

void RecordedKill(TSystemTimerID inID)
{
	gTimerCalls.kills++;
	_TMKillWinTimer(inID);
}

// A start on a running timer resets the system's timer in one call: no kill, the same id, and it fires at the new
// time, once, however it was started before.
TEST_F(UTimerTest, RestartingARunningTimerResetsItInOneCall)
{
	gTimerCalls = SSystemTimerCalls();
	_gTMStartSystemTimer = RecordedStart;
	_gTMKillSystemTimer = RecordedKill;
	for (u32 firstRepeat : {0u, 1u}) {
		gTimerCalls = SSystemTimerCalls();
		ticks = STicks();
		TTimer timer = UTimer::StartNew(TickProc, &ticks, kTestPatience * 10, firstRepeat);
		UTimer::Start(timer, 20, 0);
		ASSERT_EQ(2u, gTimerCalls.started.size());
		EXPECT_EQ(0u, gTimerCalls.running[0]);
		EXPECT_EQ(gTimerCalls.started[0], gTimerCalls.running[1]);
		EXPECT_EQ(gTimerCalls.started[0], gTimerCalls.started[1]);
		EXPECT_EQ(0u, gTimerCalls.kills);
		EXPECT_TRUE(RunLoopUntil([&] { return ticks.count > 0; })) << firstRepeat;
		EXPECT_FALSE(UTimer::IsRunning(timer));
		UTimer::Start(timer, 20, 0);	// stopped: a new system timer
		EXPECT_EQ(0u, gTimerCalls.running.back());
		EXPECT_TRUE(RunLoopUntil([&] { return ticks.count > 1; })) << firstRepeat;
		UTimer::Dispose(timer);
		EXPECT_EQ(2, ticks.count);
	}
	_gTMStartSystemTimer = _TMStartWinTimer;
	_gTMKillSystemTimer = _TMKillWinTimer;
}

TSystemTimerID RefuseTimer(TSystemTimerID, u32)
{
	return 0;
}

TEST_F(UTimerTest, RefusedTimerRaisesAndLeavesNothingBehind)
{
	u32 before = _TMTimerCount();
	_gTMStartSystemTimer = RefuseTimer;
	try {
		UTimer::StartNew(TickProc, &ticks, 10, 0);
		ADD_FAILURE();
	} catch (const SError &err) {
		EXPECT_EQ(3, err.type);
		EXPECT_EQ(101, err.id);
	}
	EXPECT_EQ(before, _TMTimerCount());	// not left linked after its block was freed

	TTimer timer = UTimer::New(TickProc, &ticks);
	try {
		UTimer::Start(timer, 10, 1);
		ADD_FAILURE();
	} catch (const SError &err) {
		EXPECT_EQ(101, err.id);
	}
	EXPECT_FALSE(UTimer::IsRunning(timer));
	_gTMStartSystemTimer = _TMStartWinTimer;
	UTimer::Start(timer, 20, 0);
	EXPECT_TRUE(RunLoopUntil([&] { return ticks.count == 1; }));
	UTimer::Dispose(timer);
	EXPECT_EQ(before, _TMTimerCount());
}

}
