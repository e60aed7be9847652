/*
 * Supports the application tests. It provides a test application that records boxes instead of
 * showing them. A fixture starts the application with default preferences and ends its connection
 * and tasks afterwards. There are helpers for length-prefixed text, a guest login against a
 * scripted peer, the program's resource file and modal-window probes.
 */
#include "AppTest.h"
#include "TestLoop.h"
#include "CSessionPeer.h"
#include "CorvanePrefs.h"
#include "UApplication.h"
#include "UFileSys.h"
#include "URez.h"
#include "UTimer.h"
#include "UTransport.h"
#include "Win.h"
#include <cstdlib>
#include <cstring>

namespace {

// No test asks the built-in banner hosts for anything: as in the end-to-end runs, no banner page and no community
// prefix unless the environment names them (a test that fetches banners sets its own addresses).
[[maybe_unused]] const bool gBannerSettingsTaken = [] {
	// Runs during static initialisation, before any test. A set environment variable wins;
	// otherwise the two banner address names get "none" and any other name gets null.
	_TakeBannerSettings([](const char *inName) -> const char * {
		if (const char *value = std::getenv(inName)) return value;
		bool address = !std::strcmp(inName, "CORVANE_BANNER_PAGES") || !std::strcmp(inName, "CORVANE_COMMUNITY_BANNER");
		return address ? "none" : nullptr;
	});
	return true;
}();

}

void CTestApp::ShowMessageBox(s32 inID, const u8 *inText)
{
	// A null text is recorded as an empty string.
	boxes.push_back({inID, inText ? PText(inText) : std::string()});
}

void CTestApp::DisplayStandardMessage(const u8 *, const u8 *inText, s32 inIconID, s32)
{
	boxes.push_back({inIconID, PText(inText)});
}

u32 CTestApp::CountBoxes(s32 inID) const
{
	u32 n = 0;
	for (const SBox &b : boxes) n += b.id == inID;
	return n;
}

void AppTest::SetUp()
{
	try {
		UApplication::Init();
		UTransport::Init();
		mApp = new CTestApp;
		gApp = mApp;
		SMyPrefs prefs;
		CMyPrefs::SetDefaultRecord(prefs);
		mApp->MakePermanentWindows(prefs);
	} catch (const SError &err) {
		// FAIL leaves SetUp at once, with the error's type, id and source position in the report.
		FAIL() << "start-up: " << err.type << "/" << err.id << " " << err.file << ":" << err.line;
	}
}

void AppTest::TearDown()
{
	// mApp stays null if start-up threw before it was made, and then there is nothing to end.
	if (!mApp) return;
	mApp->DoDisconnect();
	mApp->KillAllTasks();
	delete mApp;
	gApp = nullptr;
}

bool AppTest::Loop(const std::function<bool()> &inDone, u32 inMillisecs)
{
	return RunLoopUntil(inDone, inMillisecs);
}

std::string PText(const u8 *inText)
{
	// The first byte is the length: {3, 'a', 'b', 'c'} gives "abc".
	return inText ? std::string((const char *)inText + 1, inText[0]) : std::string();
}

const u8 *P(const char *inText)
{
	// Eight slots used in turn: the ninth call overwrites the first result. Text past 255 bytes is
	// cut.
	static u8 ring[8][256];
	static u32 next = 0;
	u8 *out = ring[next++ % 8];
	size_t n = std::strlen(inText);
	if (n > 255) n = 255;
	out[0] = (u8)n;
	std::memcpy(out + 1, inText, n);
	return out;
}

void AppTest::Select(CMyTask *inTask)
{
	u32 index = 0;
	Rows().TaskToInfo(inTask, &index);
	// Every row is deselected first; a task with no row leaves index 0 and nothing selected.
	Rows().SetItemRangeSelect(1, Rows().GetItemCount(), false);
	if (index) Rows().SetItemSelect(index, true);
}

void AppTest::ConnectGuest(CSessionPeer &inPeer)
{
	// The peer's six steps are queued before DoConnect: handshake, login, the reply, user info,
	// the user-list request and its reply. The wait below counts those six.
	inPeer.AcceptHandshake();
	inPeer.ExpectLogin();
	SPeerLoginReply reply;
	reply.version = 149;
	inPeer.ReplyLogin(reply);
	inPeer.ExpectSetUserInfo();
	inPeer.ExpectUserList();
	inPeer.ReplyUserList({});
	std::string address = "127.0.0.1:" + std::to_string(inPeer.Port());
	mApp->DoConnect(P(address.c_str()), nullptr, P("guest"), P(""), false);
	ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && inPeer.StepsDone() >= 6; }));
}

std::string ProgramFolder()
{
	char path[MAX_PATH];
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	std::string folder(path, n);
	// Everything before the last backslash of the program's path.
	return folder.substr(0, folder.rfind('\\'));
}

bool UseProgramRez()
{
	static bool sDone = false;
	// The static flag keeps the data file from being opened and chained again in the same process.
	if (sDone) return true;
	std::string path = ProgramFolder() + "\\..\\Data\\corvane.dat";
	TFileSysRef ref = _FSNewRefFromWinPath(path.c_str(), (u32)path.size());
	UFileSys::Open(ref, kFSPerm_Read);
	// The open file reference is the context that the read and size callbacks receive.
	TRez rez = URez::New([](void *c, u32 o, void *d, u32 s) { return UFileSys::Read((TFileSysRef)c, o, d, s); },
		nullptr, [](void *c) { return UFileSys::GetSize((TFileSysRef)c); }, nullptr, nullptr, ref, false);
	URez::AddSearchChainEnd(rez);
	return sDone = true;
}

SModalProbe::SModalProbe(std::function<void(CWindow *)> inStep) : step(inStep)
{
	timer = UTimer::StartNew([](void *inContext, void *, u32, const void *, u32) {
		SModalProbe *p = (SModalProbe *)inContext;
		CWindow *win = CWindow::GetFront(windowLayer_Modal);
		// A firing with no modal window up changes nothing and does not count in seen.
		if (!win) return;
		p->seen++;
		p->step(win);
	}, this, 60, 1);
}

SModalProbe::~SModalProbe()
{
	UTimer::Dispose(timer);
}

void SendHit(CWindow *inWindow, u32 inID)
{
	// Zeroed apart from the id.
	SHitMsgData hit = {};
	hit.id = inID;
	inWindow->Hit(hit);
}
