#pragma once
// What the benchmarks that drive the application object share: the application with its boxes counted instead of
// shown, a task that looks at the session from inside the task pass, and a session with an old server.
#include "Corvane.h"
#include "CorvaneTasks.h"
#include <functional>
#include <string>

class CSessionPeer;

// Any box or error during a run fails it; told ones are also printed as they come.
class CBenchApp : public CMyApplication {
public:
	explicit CBenchApp(bool inTell = false) : mTell(inTell) {}
	void Error(const SError &inError) override;
	void ShowMessageBox(s32 inID, const u8 *inText) override;
	void DisplayStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID) override;
	u32 boxes = 0;

private:
	bool mTell;
};

// A task without a row that runs the watch in each task pass. Made before the task it watches, it sees that
// task's reply complete before the task takes it.
class CBenchWatchTask : public CMyTask {
public:
	explicit CBenchWatchTask(const std::function<void()> &inWatch) : CMyTask(nullptr), mWatch(inWatch) {}
	void Process() override { mWatch(); }

private:
	std::function<void()> mWatch;
};

// The framework and the transports started, and no banner page set (the environment may name some), before the
// application is made; then the application made the program's own, with its permanent windows from the default
// preferences.
void BenchInitFramework();
void BenchStartApp(CMyApplication &ioApp);

// A length-prefixed copy of a text, cut at 255 bytes.
const u8 *BenchPText(const std::string &inText, u8 (&outText)[256]);
// An old server's side of the login (149: no agreement): the reply, the user info taken, no users listed.
void BenchScriptOldLogin(CSessionPeer &ioPeer);
// The application connects to the peer on loopback as guest, without a password.
void BenchConnectAsGuest(CMyApplication &ioApp, u16 inPort);
