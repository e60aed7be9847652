/*
 * Tests CApplication through a subclass that records each operation it receives as a string,
 * feeding messages straight into CApplication::MessageHandler through Deliver. Constructing an
 * application must install it as gApplication, as the queue's default procedure and as the owner
 * of one key command, and destroying it must clear gApplication and the default procedure. Message
 * numbers are checked to reach Error, Timer, UserQuit and OpenDocument, and the quit command to
 * reach UserQuit only through the base KeyCommand.
 */
#include <gtest/gtest.h>
#include "CApplication.h"
#include "UApplication.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UFileSys.h"
#include "UKeyboard.h"
#include "UMessageSys.h"
#include "UWindow.h"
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
		// _GetWinPath's result is taken as the length of the path it wrote.
		calls.push_back("Open " + std::string(path, _GetWinPath(inRef, path, sizeof(path))));
	}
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
		ASSERT_EQ(1u, count);
		EXPECT_EQ(10000u, keys[0].id);
		EXPECT_EQ(0x71, keys[0].key);
		EXPECT_EQ(0x10, keys[0].mods);
		EXPECT_EQ((TMessageProc)CApplication::MessageHandler, proc);
		EXPECT_EQ(&app, context);
	}
	// Once the application is destroyed, the global and the queue's default procedure are cleared.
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
	// Message 1 carries an SError and becomes Error, 2 becomes Timer with the object as the timer,
	// 3 becomes UserQuit, and 33 opens one document per path of the kept command line.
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

// Lays out the data of a key command message (8) as the command number followed directly by the
// key data.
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
		// Only command 10000 reaches UserQuit; 42 does nothing in the base.
		EXPECT_EQ((std::vector<std::string>{"UserQuit"}), app.calls);
	}
	{
		COwnKeyApplication app;
		app.Deliver(nullptr, 8, quit.data(), (u32)quit.size());
		// An override sees the quit command as any other: 81 is 'Q'.
		EXPECT_EQ((std::vector<std::string>{"Key 10000 81"}), app.calls);
	}
}

TEST(CApplication, SilentErrorsAreNotShown)
{
	struct CBaseErrorApplication : CTestApplication {
		void Error(const SError &inError) override { CApplication::Error(inError); }
	} app;
	SError err(1, 1, nullptr, 0, false, true);
	app.Deliver(nullptr, 1, &err, sizeof(err));	// a shown one would block the test in a message box
	EXPECT_TRUE(app.calls.empty());
}

}
