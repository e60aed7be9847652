/*
 * Exercises the Windows service layer against the real service control manager: the command-line
 * switches, installing and uninstalling with the message boxes each step shows, the control
 * handler's status reports and posted messages, and a full run started by the manager. BoxPresser
 * runs a watcher thread that presses OK on every box captioned with the service name and keeps
 * what each box showed, so each test compares the boxes seen with the list it expects. Tests that
 * install call RemoveService first, so a service left by an earlier run cannot change the result.
 * Two child modes run in a separate process: one calls Start outside the manager, and the other is
 * the command line of a service the manager really starts, which reports back through a log file
 * next to the program.
 */
#include <gtest/gtest.h>
#include "UService.h"
#include "UApplication.h"
#include "UOperatingSystem.h"
#include "TestChild.h"
#include "TestLoop.h"
#include "Win.h"
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kBoxService[] = "CorvaneTestBoxes";
const char kRunService[] = "CorvaneTestRun";
const char kStartChildService[] = "CorvaneTestNoManager";

// Small numbers that SBox uses to name which standard message-box icon a box showed; IconOf
// returns -1 for any other icon.
enum { icon_None, icon_Warning, icon_Information, icon_Error };

struct SBox {
	std::string text;
	int icon;
	bool operator==(const SBox &inOther) const { return text == inOther.text && icon == inOther.icon; }
};

std::ostream &operator<<(std::ostream &ioStream, const SBox &inBox)
{
	return ioStream << "{\"" << inBox.text << "\", icon " << inBox.icon << "}";
}

// Maps an icon handle to one of the values above by comparing it with the shared system icons;
// null gives icon_None and any other handle -1.
int IconOf(HICON inIcon)
{
	if (!inIcon) return icon_None;
	if (inIcon == ::LoadIconA(nullptr, IDI_WARNING)) return icon_Warning;
	if (inIcon == ::LoadIconA(nullptr, IDI_INFORMATION)) return icon_Information;
	if (inIcon == ::LoadIconA(nullptr, IDI_ERROR)) return icon_Error;
	return -1;
}

// Presses OK in every message box with the caption that comes up while it lives, and keeps what each showed.
// Boxes of another process on the same desktop are found too.
class BoxPresser {
public:
	// The watcher thread starts in the constructor. mThread is declared last, so the caption,
	// flag, lock and list that Watch reads are all built before it runs.
	explicit BoxPresser(const char *inCaption) : mCaption(inCaption), mStop(false), mThread([this] { Watch(); }) {}
	~BoxPresser()
	{
		mStop = true;
		mThread.join();
	}
	// Returns a copy taken under the lock, so the caller can read it while the watcher keeps
	// adding.
	std::vector<SBox> Boxes()
	{
		std::lock_guard<std::mutex> lock(mAccess);
		return mBoxes;
	}
private:
	// Called for each child window of a box. Icon statics set the icon and text statics set the
	// text, and a later non-empty text replaces an earlier one. Returning TRUE keeps the
	// enumeration going.
	static BOOL CALLBACK ReadChild(HWND inChild, LPARAM inBox)
	{
		SBox &box = *(SBox *)inBox;
		char name[32] = "";
		::GetClassNameA(inChild, name, sizeof(name));
		if (_stricmp(name, "Static") != 0) return TRUE;
		if ((::GetWindowLongA(inChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
			box.icon = IconOf((HICON)::SendMessageA(inChild, STM_GETICON, 0, 0));
		} else {
			char text[512] = "";
			::GetWindowTextA(inChild, text, sizeof(text));
			if (text[0]) box.text = text;
		}
		return TRUE;
	}
	// Polls every 20 ms for a visible dialog with the caption, records what it shows, then posts
	// OK as if the button were pressed.
	void Watch()
	{
		while (!mStop) {
			// #32770 is the window class of standard dialogs, which message boxes use.
			HWND window = ::FindWindowA("#32770", mCaption.c_str());
			if (window && ::IsWindowVisible(window)) {
				SBox box = {"", icon_None};
				::EnumChildWindows(window, ReadChild, (LPARAM)&box);
				{
					std::lock_guard<std::mutex> lock(mAccess);
					mBoxes.push_back(box);
				}
				::PostMessageA(window, WM_COMMAND, IDOK, 0);
				// Gone before the next look, or it would count twice.
				for (DWORD start = ::GetTickCount(); ::IsWindow(window) && ::GetTickCount() - start < kTestPatience;)
					::Sleep(20);
			}
			::Sleep(20);
		}
	}
	std::string mCaption;
	std::atomic<bool> mStop;
	std::mutex mAccess;
	std::vector<SBox> mBoxes;
	std::thread mThread;
};

// Builds a length-prefixed copy of the name in one static buffer, so each call overwrites the
// result of the call before. The name must be under 256 characters for its length to fit the first
// byte.
const u8 *PName(const char *inName)
{
	static u8 name[256];
	name[0] = (u8)std::strlen(inName);
	std::memcpy(name + 1, inName, name[0]);
	return name;
}

std::string ProgramPath()
{
	char path[MAX_PATH];
	::GetModuleFileNameA(nullptr, path, sizeof(path));
	return path;
}

// Removes a service left over from an earlier run, waiting until the manager has let it go.
void RemoveService(const char *inName)
{
	// Stop and delete are tried without checking their results, since the service may already be
	// stopped or may not exist.
	SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
	if (!manager) return;
	if (SC_HANDLE service = ::OpenServiceA(manager, inName, SERVICE_ALL_ACCESS)) {
		SERVICE_STATUS status;
		::ControlService(service, SERVICE_CONTROL_STOP, &status);
		::DeleteService(service);
		::CloseServiceHandle(service);
	}
	// A deleted service can still be opened until every handle to it closes, so this polls up to
	// 100 times, 50 ms apart (about 5 s), until opening fails.
	for (int i = 0; i < 100; i++) {
		SC_HANDLE service = ::OpenServiceA(manager, inName, SERVICE_QUERY_STATUS);
		if (!service) break;
		::CloseServiceHandle(service);
		::Sleep(50);
	}
	::CloseServiceHandle(manager);
}

struct SConfig {
	bool found;
	DWORD type, start, errorControl;
	std::string path, displayName;
};

// Reads a service's configuration; found stays false when the manager or the service cannot be
// opened or the query fails.
SConfig QueryConfig(const char *inName)
{
	SConfig config = {false, 0, 0, 0, "", ""};
	SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
	SC_HANDLE service = manager ? ::OpenServiceA(manager, inName, SERVICE_QUERY_CONFIG) : nullptr;
	if (service) {
		// QueryServiceConfigA stores the strings the structure points to after it in the same
		// buffer, so the buffer must be larger than the structure.
		union { QUERY_SERVICE_CONFIGA config; char bytes[8192]; } buffer;
		DWORD needed;
		if (::QueryServiceConfigA(service, &buffer.config, sizeof(buffer), &needed)) {
			config = {true, buffer.config.dwServiceType, buffer.config.dwStartType, buffer.config.dwErrorControl,
				buffer.config.lpBinaryPathName, buffer.config.lpDisplayName};
		}
		::CloseServiceHandle(service);
	}
	if (manager) ::CloseServiceHandle(manager);
	return config;
}

TEST(UService, CommandLineChoosesWhatToDo)
{
	// The cases give the rule: only a single leading dash followed by install or uninstall, in any
	// case, selects a command, and text after the word is ignored. A word that is too short, or a
	// second dash, gives none. Text without a dash, or no text at all, means run.
	struct SCase { const char *line; u32 command; } cases[] = {
		{"", serviceCmd_Run},
		{nullptr, serviceCmd_Run},
		{"C:\\doc.txt", serviceCmd_Run},
		{"x-install", serviceCmd_Run},
		{"-install", serviceCmd_Install},
		{"-INSTALL", serviceCmd_Install},
		{"-Installed", serviceCmd_Install},
		{"-instal", serviceCmd_None},
		{"-uninstall", serviceCmd_Uninstall},
		{"-UnInstall now", serviceCmd_Uninstall},
		{"-uninstal", serviceCmd_None},
		{"--install", serviceCmd_None},
		{"-", serviceCmd_None},
	};
	for (const SCase &c : cases) EXPECT_EQ(c.command, _ServiceCommand(c.line)) << (c.line ? c.line : "(null)");
}

TEST(UService, InstallAndUninstallWithTheirBoxes)
{
	RemoveService(kBoxService);
	BoxPresser presser(kBoxService);
	UService::Init(PName(kBoxService), 6);
	EXPECT_FALSE(UService::IsInstalled());
	// Uninstalling what is not installed still succeeds and shows the not-installed warning, the
	// first expected box.
	EXPECT_TRUE(UService::Uninstall());
	// Kinds 0 and 4 are refused, and the expected list has no box for them.
	EXPECT_FALSE(UService::Install(0));
	EXPECT_FALSE(UService::Install(4));
	EXPECT_FALSE(UService::IsInstalled());

	EXPECT_TRUE(UService::Install(2));
	EXPECT_TRUE(UService::IsInstalled());
	SConfig config = QueryConfig(kBoxService);
	EXPECT_TRUE(config.found);
	// The installed service runs in its own process with desktop interaction. Its command line is
	// the quoted program path with no arguments.
	EXPECT_EQ(DWORD(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS), config.type);
	EXPECT_EQ(DWORD(SERVICE_DEMAND_START), config.start);
	EXPECT_EQ(DWORD(SERVICE_ERROR_NORMAL), config.errorControl);
	EXPECT_EQ("\"" + ProgramPath() + "\"", config.path);
	EXPECT_EQ(kBoxService, config.displayName);
	// A second install reports success but only shows the already-installed warning; the start
	// type stays on demand and does not become that of kind 1.
	EXPECT_TRUE(UService::Install(1));
	EXPECT_EQ(DWORD(SERVICE_DEMAND_START), QueryConfig(kBoxService).start);

	EXPECT_TRUE(UService::Uninstall());
	EXPECT_FALSE(UService::IsInstalled());
	EXPECT_FALSE(UService::IsService());

	std::vector<SBox> expected = {
		{"This service is not installed on your computer.", icon_Warning},
		{"Success installing Service. Please restart the computer.", icon_Information},
		{"This service is already installed on your computer.", icon_Warning},
		{"Success uninstalling Service.", icon_Information},
	};
	EXPECT_EQ(expected, presser.Boxes());
}

// The service path of WinMain: a start that finds no service installs it; the switches install and remove.
TEST(UService, ServicePathInstallsAndRemoves)
{
	RemoveService(kBoxService);
	BoxPresser presser(kBoxService);
	// _ServiceWinMain works on the service named by this global. It is set back to null before the
	// end so that later tests start without it.
	_gServiceName = kBoxService;
	// An empty command line with no service installed installs one that starts automatically,
	// showing the success box.
	_ServiceWinMain("", nullptr);
	EXPECT_EQ(DWORD(SERVICE_AUTO_START), QueryConfig(kBoxService).start);
	_ServiceWinMain("-Uninstall", nullptr);
	EXPECT_FALSE(QueryConfig(kBoxService).found);
	// An unknown switch changes nothing and shows no box, as the three expected entries show.
	_ServiceWinMain("-unknown", nullptr);
	EXPECT_FALSE(QueryConfig(kBoxService).found);
	_ServiceWinMain("-install", nullptr);
	EXPECT_EQ(DWORD(SERVICE_AUTO_START), QueryConfig(kBoxService).start);
	_gServiceName = nullptr;
	RemoveService(kBoxService);
	std::vector<SBox> expected = {
		{"Success installing Service. Please restart the computer.", icon_Information},
		{"Success uninstalling Service.", icon_Information},
		{"Success installing Service. Please restart the computer.", icon_Information},
	};
	EXPECT_EQ(expected, presser.Boxes());
}

TEST(UService, StartKinds)
{
	RemoveService(kBoxService);
	BoxPresser presser(kBoxService);
	UService::Init(PName(kBoxService), 6);
	// Kinds 1 to 3 map to automatic, on-demand and disabled starts. Each install shows a success
	// box, three in all.
	struct SCase { u32 kind; DWORD start; } cases[] = {
		{1, SERVICE_AUTO_START},
		{2, SERVICE_DEMAND_START},
		{3, SERVICE_DISABLED},
	};
	for (const SCase &c : cases) {
		EXPECT_TRUE(UService::Install(c.kind));
		EXPECT_EQ(c.start, QueryConfig(kBoxService).start) << c.kind;
		RemoveService(kBoxService);
	}
	EXPECT_EQ(3u, presser.Boxes().size());
}

TEST(UService, InstallRefusedByTheManager)
{
	// Backslashes are not allowed in service names, so the manager refuses to create this one and
	// Install shows the error box.
	const char kBadName[] = "Corvane\\Bad/Name";
	BoxPresser presser(kBadName);
	UService::Init(PName(kBadName), 6);
	EXPECT_FALSE(UService::Install(2));
	std::vector<SBox> expected = {{"Error installing Service.", icon_Error}};
	EXPECT_EQ(expected, presser.Boxes());
	RemoveService(kBadName);
}

// Filled by the two callbacks below and cleared before each case. The dispatcher thread writes
// them, and they are read only after that thread is joined.
std::vector<std::vector<u32>> gReports;
std::vector<u32> gControls;

void RecordReport(u32 inState, u32 inCheckPoint, u32 inWaitHint)
{
	gReports.push_back({inState, inCheckPoint, inWaitHint});
}

// Records only messages that have no object and no data, the form the control handler posts in
// these cases.
void RecordControl(void *, void *inObject, u32 inMsg, const void *, u32 inSize)
{
	if (!inObject && inSize == 0) gControls.push_back(inMsg);
}

// The control manager calls the handler on another thread; here the test calls it the same way.
TEST(UService, ControlHandlerReportsAndPosts)
{
	UApplication::Init();
	_SetServiceReportProc(RecordReport);
	// Each case gives the reports the handler must make, as (state, checkpoint, wait hint), and
	// the messages it must post. Pause and continue each report a pending state with a 1000 ms
	// hint and then a final one with none. Stop and shutdown each make one report with 3000 ms.
	// Interrogate reports but posts nothing.
	struct SCase { u32 control; std::vector<std::vector<u32>> reports; std::vector<u32> posted; } cases[] = {
		{SERVICE_CONTROL_STOP, {{3, 1, 3000}}, {202}},
		{SERVICE_CONTROL_PAUSE, {{6, 0, 1000}, {7, 0, 0}}, {200}},
		{SERVICE_CONTROL_CONTINUE, {{5, 0, 1000}, {4, 0, 0}}, {201}},
		{SERVICE_CONTROL_SHUTDOWN, {{3, 0, 3000}}, {203}},
		{SERVICE_CONTROL_INTERROGATE, {{3, 0, 3000}}, {}},
	};
	UService::Init(PName(kBoxService), 7);
	UService::SetMessageHandler(RecordControl, nullptr);
	for (const SCase &c : cases) {
		gReports.clear();
		gControls.clear();
		// Running the handler on its own thread and joining it makes every report visible before
		// it is checked, while posted messages still need the main loop.
		std::thread dispatcher([&] { _ServiceControl(c.control); });
		dispatcher.join();
		EXPECT_EQ(c.reports, gReports) << c.control;
		// Waits until the posted messages arrive, then Process drains anything left, so an extra
		// message shows up in the check.
		RunLoopUntil([&] { return gControls.size() >= c.posted.size(); });
		UApplication::Process();
		EXPECT_EQ(c.posted, gControls) << c.control;
	}

	// Init forgets the receiver: the reactions stay, but nothing is posted.
	UService::Init(PName(kBoxService), 7);
	gReports.clear();
	gControls.clear();
	_ServiceControl(SERVICE_CONTROL_STOP);
	// There is nothing to wait for, so the loop just runs for 200 ms to give a stray post the
	// chance to appear.
	RunLoopUntil([] { return false; }, 200);
	EXPECT_EQ((std::vector<std::vector<u32>>{{3, 1, 3000}}), gReports);
	EXPECT_TRUE(gControls.empty());
	_SetServiceReportProc(nullptr);
}

// Started by hand rather than by the control manager, the dispatcher refuses and the box says so.
void RunStartWithoutManagerChild()
{
	// Start is expected to fail here, so its callback never runs and the child exits with 0; exit
	// code 1 means the callback ran.
	UService::Init(PName(kStartChildService), 6);
	static bool ran = false;
	UService::Start([] { ran = true; return 0; });
	::ExitProcess(ran ? 1 : 0);
}

std::string RunLogPath()
{
	return ProgramPath() + ".service-run.log";
}

void AppendRunLog(const std::string &inLine)
{
	// Opens, appends and closes the file for every line, creating it if needed, so each line is on
	// disk before the service takes its next step.
	HANDLE file = ::CreateFileA(RunLogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0,
		nullptr);
	std::string line = inLine + "\n";
	DWORD written;
	::WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
	::CloseHandle(file);
}

void OnServiceControl(void *, void *, u32 inMsg, const void *, u32)
{
	AppendRunLog("control " + std::to_string(inMsg));
	// A stop message ends the run loop, which lets RunServiceMain log quit and return.
	if (inMsg == msg_ServiceStop) UApplication::Quit();
}

int RunServiceMain()
{
	UApplication::Init();
	UService::SetMessageHandler(OnServiceControl, nullptr);
	// The line records whether main ran as a real service; the run under the manager expects that
	// it did.
	AppendRunLog(std::string("main") + (UService::IsService() ? " as service" : ""));
	UApplication::Run();
	AppendRunLog("quit");
	return 0;
}

// What the control manager starts: the program's service path, with the test's own main.
void RunServiceChild()
{
	_gServiceName = kRunService;
	// With an empty command line the service path runs instead of installing. The expected log
	// shows the dispatcher returning only after main has logged quit.
	_ServiceWinMain("", RunServiceMain);
	AppendRunLog("dispatcher returned");
	::ExitProcess(0);
}

// Both child modes are registered during static initialization, before any test runs.
[[maybe_unused]] const bool kChildModes = RegisterChildMode("service-no-manager", RunStartWithoutManagerChild) &&
	RegisterChildMode("service-run", RunServiceChild);

TEST(UService, StartOutsideTheManagerShowsItsError)
{
	BoxPresser presser(kStartChildService);
	EXPECT_EQ(0u, RunChild("service-no-manager"));
	std::vector<SBox> boxes = presser.Boxes();
	ASSERT_EQ(1u, boxes.size());
	EXPECT_EQ("Error starting Service.", boxes[0].text);	// icons of another process are not comparable here
}

// Polls every 50 ms until the service reaches the state, the time runs out or a query fails, then
// returns the last state seen; that is 0 if the first query fails.
DWORD WaitForState(SC_HANDLE inService, DWORD inState, u32 inMillisecs)
{
	SERVICE_STATUS status = {};
	DWORD start = ::GetTickCount();
	while (::QueryServiceStatus(inService, &status) && status.dwCurrentState != inState &&
		::GetTickCount() - start < inMillisecs)
		::Sleep(50);
	return status.dwCurrentState;
}

std::string ReadRunLog()
{
	std::string text;
	HANDLE file = ::CreateFileA(RunLogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
		OPEN_EXISTING, 0, nullptr);
	// A missing log reads as this marker, which no expected text contains.
	if (file == INVALID_HANDLE_VALUE) return "<no log>";
	char buffer[1024];
	DWORD read;
	while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) text.append(buffer, read);
	::CloseHandle(file);
	return text;
}

// A real run under the control manager: running, main runs, a stop reaches main as 202, main quits, stopped.
TEST(UService, RunsUnderTheControlManager)
{
	RemoveService(kRunService);
	::DeleteFileA(RunLogPath().c_str());
	SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
	ASSERT_NE(nullptr, manager);
	// The service is created directly instead of through Install, so its command line can carry
	// the child-mode switch that runs RunServiceChild.
	std::string command = "\"" + ProgramPath() + "\" --test-child=service-run";
	SC_HANDLE service = ::CreateServiceA(manager, kRunService, kRunService, SERVICE_ALL_ACCESS,
		SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
		command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
	ASSERT_NE(nullptr, service);
	EXPECT_TRUE(::StartServiceA(service, 0, nullptr)) << ::GetLastError();
	EXPECT_EQ(DWORD(SERVICE_RUNNING), WaitForState(service, SERVICE_RUNNING, 20000));
	SERVICE_STATUS status = {};
	EXPECT_TRUE(::QueryServiceStatus(service, &status));
	// The service accepts only stop and shutdown, so pause and continue are not offered to it.
	EXPECT_EQ(DWORD(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN), status.dwControlsAccepted);
	// Up to 400 looks 50 ms apart, the 20 s that the message below names.
	for (int i = 0; i < 400 && ReadRunLog().find("main") == std::string::npos; i++) ::Sleep(50);
	EXPECT_NE(std::string::npos, ReadRunLog().find("main")) << "main did not run within 20 s";
	EXPECT_TRUE(::ControlService(service, SERVICE_CONTROL_STOP, &status)) << ::GetLastError();
	EXPECT_EQ(DWORD(SERVICE_STOPPED), WaitForState(service, SERVICE_STOPPED, 20000));
	for (int i = 0; i < 400 && ReadRunLog().find("dispatcher") == std::string::npos; i++) ::Sleep(50);
	// The order traces the whole path: main starts, the stop arrives as message 202, main quits,
	// and only then does the dispatcher return.
	EXPECT_EQ("main as service\ncontrol 202\nquit\ndispatcher returned\n", ReadRunLog());
	::DeleteService(service);
	::CloseServiceHandle(service);
	::CloseServiceHandle(manager);
	RemoveService(kRunService);
	::DeleteFileA(RunLogPath().c_str());
}

}
