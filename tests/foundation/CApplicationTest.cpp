/*
 * Checks how CApplication ties into the framework. Building one sets gApplication, starts drag and
 * drop, and makes its static MessageHandler the default procedure of the application queue and of
 * the single key command. Destroying it undoes this. CTestApplication records each overridden
 * operation as text, so each test can compare the calls in order after feeding messages through
 * Deliver. The program cleanup list, the Windows version gate and a refused OLE start-up, the last
 * run in a child process, are checked as well.
 */
#include <gtest/gtest.h>
#include "CApplication.h"
#include "TestChild.h"
#include "UApplication.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UFileSys.h"
#include "UKeyboard.h"
#include "UMessageSys.h"
#include "UOperatingSystem.h"
#include "UProgramCleanup.h"
#include "UWindow.h"
#include "Win.h"
#include <objbase.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

class CTestApplication : public CApplication {
public:
	std::vector<std::string> calls;
	bool quitForReal = false;

	void UserQuit() override { calls.push_back("UserQuit"); }
	void Error(const SError &inError) override
	{
		calls.push_back("Error " + std::to_string(inError.type) + "/" + std::to_string(inError.id));
	}
	void Timer(TTimer inTimer) override { calls.push_back(inTimer ? "Timer" : "Timer null"); }
	void OpenDocument(TFileSysRef inRef) override
	{
		char path[256];
		// _GetWinPath returns the number of characters it wrote, which sizes the string.
		calls.push_back("Open " + std::string(path, _GetWinPath(inRef, path, sizeof(path))));
	}
	// Calls the static handler with this as the context, as the queue's default procedure would.
	void Deliver(void *inObject, u32 inMsg, const void *inData, u32 inSize)
	{
		MessageHandler(this, inObject, inMsg, inData, inSize);
	}
};

// Only the base's KeyCommand: command 10000 reaches UserQuit.
class CBaseKeyApplication : public CTestApplication {
public:
	void KeyCommand(u32 inCmd, const SKeyMsgData &inKey) override { CApplication::KeyCommand(inCmd, inKey); }
};

class COwnKeyApplication : public CTestApplication {
public:
	void KeyCommand(u32 inCmd, const SKeyMsgData &inKey) override
	{
		calls.push_back("Key " + std::to_string(inCmd) + " " + std::to_string(inKey.keyCode));
	}
};

TEST(CApplication, ConstructionSetsTheFrameworkUp)
{
	{
		CTestApplication app;
		EXPECT_EQ(&app, gApplication);
		EXPECT_TRUE(UDragAndDrop::IsInitialized());
		TMessageProc proc;
		void *context;
		UMessageSys::GetDefaultProc(UApplication::GetQueue(), proc, context);
		EXPECT_EQ((TMessageProc)CApplication::MessageHandler, proc);
		EXPECT_EQ(&app, context);

		u32 count;
		const SKeyCmd *keys = UWindow::GetKeyCommands(count, proc, context);
		// The single entry is the quit command 10000 with the key and modifiers below.
		ASSERT_EQ(1u, count);
		EXPECT_EQ(10000u, keys[0].id);
		EXPECT_EQ(0x71, keys[0].key);
		EXPECT_EQ(0x10, keys[0].mods);
		EXPECT_EQ((TMessageProc)CApplication::MessageHandler, proc);
		EXPECT_EQ(&app, context);
	}
	// After destruction the global is cleared and the queue has no default procedure left.
	EXPECT_EQ(nullptr, gApplication);
	TMessageProc proc;
	void *context;
	UMessageSys::GetDefaultProc(UApplication::GetQueue(), proc, context);
	EXPECT_EQ(nullptr, proc);
}

TEST(CApplication, MessagesBecomeOperations)
{
	CTestApplication app;
	SError err(8, 104);
	// Message 1 carries an SError, 2 a timer object, 3 asks to quit and 33 opens the files of the
	// kept command line, one Open call per path in order.
	app.Deliver(nullptr, 1, &err, sizeof(err));
	int timerObject;
	app.Deliver(&timerObject, 2, nullptr, 0);
	app.Deliver(nullptr, 3, nullptr, 0);
	app.Deliver(nullptr, 1100, nullptr, 0);	// not the framework's: nothing
	_KeepCommandLine("C:\\one.txt C:\\two.txt");
	app.Deliver(nullptr, 33, nullptr, 0);
	EXPECT_EQ((std::vector<std::string>{"Error 8/104", "Timer", "UserQuit", "Open C:\\one.txt", "Open C:\\two.txt"}),
		app.calls);
}

// Builds a message 8 payload: the u32 command followed by a raw copy of SKeyMsgData.
std::vector<u8> KeyCommandData(u32 inCmd, u16 inKeyCode)
{
	SKeyMsgData key = {};
	key.keyCode = inKeyCode;
	std::vector<u8> data(sizeof(inCmd) + sizeof(key));
	std::memcpy(data.data(), &inCmd, sizeof(inCmd));
	std::memcpy(data.data() + sizeof(inCmd), &key, sizeof(key));
	return data;
}

TEST(CApplication, QuitKeyCommandReachesUserQuitOnlyThroughTheBase)
{
	std::vector<u8> quit = KeyCommandData(10000, 'Q');
	std::vector<u8> other = KeyCommandData(42, 'Q');
	{
		CBaseKeyApplication app;
		app.Deliver(nullptr, 8, quit.data(), (u32)quit.size());
		app.Deliver(nullptr, 8, other.data(), (u32)other.size());
		// The base turns only command 10000 into UserQuit; command 42 produces no call.
		EXPECT_EQ((std::vector<std::string>{"UserQuit"}), app.calls);
	}
	{
		COwnKeyApplication app;
		app.Deliver(nullptr, 8, quit.data(), (u32)quit.size());
		EXPECT_EQ((std::vector<std::string>{"Key 10000 81"}), app.calls);
	}
}

TEST(CApplication, SilentErrorsAreNotShown)
{
	struct CBaseErrorApplication : CTestApplication {
		void Error(const SError &inError) override { CApplication::Error(inError); }
	} app;
	SError err(1, 1, nullptr, 0, false, true);
	// The override only forwards to the base, so calls stays empty and any box would block the
	// run.
	app.Deliver(nullptr, 1, &err, sizeof(err));	// a shown one would block the test in a message box
	EXPECT_TRUE(app.calls.empty());
}

std::vector<int> gRuns;

TEST(UProgramCleanup, ApplicationListRunsInOrderPastThrowsAndOnce)
{
	gRuns.clear();
	UProgramCleanup::InstallAppl([] { gRuns.push_back(1); });
	UProgramCleanup::InstallAppl([] {
		gRuns.push_back(2);
		__Fail(1, 1);
	});
	UProgramCleanup::InstallAppl([] { gRuns.push_back(3); });
	UProgramCleanup::CleanupAppl();
	EXPECT_EQ((std::vector<int>{1, 2, 3}), gRuns);
	UProgramCleanup::CleanupAppl();
	EXPECT_EQ(3u, gRuns.size());
	EXPECT_EQ(0, UProgramCleanup::gProgramCleanup.mApplCount);
	EXPECT_EQ(nullptr, UProgramCleanup::gProgramCleanup.mApplList);
}

TEST(UOperatingSystem, VersionGate)
{
	// Platform 0 is always refused, platform 2 needs a major version of at least 4, platform 1
	// passes with any version, and a failed query is refused.
	const struct { bool ok; u32 platform; u32 major; bool accepted; } cases[] = {
		{true, 0, 3, false},	// Win32s
		{true, 2, 3, false},	// NT 3.51
		{true, 2, 4, true},
		{true, 2, 10, true},
		{true, 1, 4, true},	// the 95 family, whatever the version
		{true, 1, 0, true},
		{false, 2, 10, false},	// the query failed
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.accepted, _IsWindowsVersionAccepted(c.ok, c.platform, c.major)) << c.platform << "." << c.major;
}

}

namespace {

// OLE that another apartment already holds refuses to start: the start-up raises (1, 1).
void RunOLERefusedChild()
{
	::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
	// The thread already joined the multithreaded apartment above; the child exits 11 on error (1,
	// 1), 13 on any other SError and 12 when nothing is raised.
	try {
		_SafeOLEInit();
	} catch (const SError &err) {
		::ExitProcess(err.type == 1 && err.id == 1 ? 11 : 13);
	}
	::ExitProcess(12);
}

[[maybe_unused]] const bool kChildModes = RegisterChildMode("ole-refused", RunOLERefusedChild);

TEST(UOperatingSystem, RefusedOLERaises)
{
	EXPECT_EQ(11u, RunChild("ole-refused"));
}

}
