#pragma once
// An application object for the tests: it records the boxes and errors it would show instead of showing them.
#include <gtest/gtest.h>
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "CorvaneTasks.h"
#include "UError.h"
#include "TestLoop.h"
#include <functional>
#include <string>
#include <vector>

class CSessionPeer;

class CTestApp : public CMyApplication {
public:
	struct SBox {
		s32 id;	// the message box, or the icon of a standard message (1002 server, 1001 administrator)
		std::string text;
	};
	std::vector<SBox> boxes;
	std::vector<SError> errors;
	std::vector<std::string> launches;	// what went to the system's URL handler

	bool ShellLaunchURL(const void *inText, u32 inSize) override
	{
		launches.push_back(std::string((const char *)inText, inSize));
		return true;
	}

	void Error(const SError &inError) override { errors.push_back(inError); }
	void ShowMessageBox(s32 inID, const u8 *inText) override;
	void DisplayStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID) override;
	u32 CountBoxes(s32 inID) const;
};

class AppTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
	// The framework loop until done, under a watchdog.
	bool Loop(const std::function<bool()> &inDone, u32 inMillisecs = kTestPatience);
	CMyTaskListView &Rows() { return *mApp->mTasksWin->mViews.list; }
	CMyUserListView &Users() { return *mApp->mConnectedUsersWin->mViews.list; }
	void Select(CMyTask *inTask);
	// Logs in to the peer as a guest (version 149, an empty user list) and waits until agreed.
	void ConnectGuest(CSessionPeer &inPeer);

	CTestApp *mApp = nullptr;
};

std::string PText(const u8 *inText);
// A length-prefixed copy of a C text, kept in a static ring so that a few can be used at once.
const u8 *P(const char *inText);
// The folder of the test program, and the program's own resource data file put in the search chain once.
std::string ProgramFolder();
bool UseProgramRez();

// Runs a step on the front modal window each time a timer fires while one is up.
struct SModalProbe {
	explicit SModalProbe(std::function<void(CWindow *)> inStep);
	~SModalProbe();
	std::function<void(CWindow *)> step;
	u32 seen = 0;
	TTimer timer = nullptr;
};
// A hit with only its view id, as a button sends it.
void SendHit(CWindow *inWindow, u32 inID);
