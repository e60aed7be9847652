/*
 * Tests how external programs are started. The pure builders _EABuildCommandLine and
 * _EABuildProgramLine are checked on fixed strings. UExternalApp::New, LaunchApplication and
 * TryToActivate then start real copies of a helper program placed in folders whose names hold
 * blanks or '%', and the test reads back the report the helper writes. The association fixture
 * points _gEAProgramPath at a fixed path and writes and reads HKEY_CLASSES_ROOT keys for a test
 * extension, clearing them before and after each test.
 */
#include "TestFolder.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UExternalApp.h"
#include <gtest/gtest.h>

namespace {

// The buffer is filled with 'x' first, so the string read back up to the first NUL shows that the
// builder wrote its own terminator. The returned count is passed out so that callers can compare
// it with the string's length.
std::string Line(const std::string &inCommand, const char *inArg, u32 inArgSize, u32 *outCount = nullptr)
{
	char line[2 * kEAMaxCommandSize + 8];
	std::memset(line, 'x', sizeof(line));
	u32 n = _EABuildCommandLine(inCommand.data(), (u32)inCommand.size(), inArg, inArgSize, line);
	if (outCount) *outCount = n;
	return std::string(line);
}

TEST(UExternalAppCommandLine, ArgumentReplacesPlaceholderOrFollowsQuoted)
{
	// In the third case everything after the first placeholder is dropped, the second placeholder
	// included. With no '%' at all the argument is appended, quoted when it holds a blank or when
	// the command ends in a quoted path.
	struct { const char *command, *arg, *line; } cases[] = {
		// The digit and the quote after '%' go; a quote before it is closed after the argument.
		{"\"C:\\a b\\p.exe\" \"%1\"", "x y.cbm", "\"C:\\a b\\p.exe\" \"x y.cbm\""},
		{"p.exe %l", "x", "p.exe x"},
		{"p.exe %1 -rest \"%2\"", "x", "p.exe x"},
		{"%1", "x", "x"},
		{"\"%1\"", "x", "\"x\""},
		{"p.exe", "x y", "p.exe \"x y\""},
		{"\"C:\\a b\\p.exe\"", "x", "\"C:\\a b\\p.exe\" \"x\""},
	};
	for (const auto &c : cases) {
		u32 n = 0;
		EXPECT_EQ(c.line, Line(c.command, c.arg, (u32)std::strlen(c.arg), &n)) << c.command;
		EXPECT_EQ(std::strlen(c.line), n) << c.command;
	}
	// A null argument or a zero size leaves the command as it is, placeholder and all.
	EXPECT_EQ("p.exe %1", Line("p.exe %1", nullptr, 5));
	EXPECT_EQ("p.exe %1", Line("p.exe %1", "x", 0));
}

TEST(UExternalAppCommandLine, ProgramLineQuotesPathAndArgumentAndKeepsPercent)
{
	char line[64];
	const char path[] = "C:\\a b\\100% p.exe";
	// 25 is 19 for the 17-character path in quotes, 1 blank, and 5 for the quoted "x y"; the '%'
	// in the path is copied and not taken as a placeholder.
	EXPECT_EQ(25u, _EABuildProgramLine(path, sizeof(path) - 1, "x y", 3, line));
	EXPECT_STREQ("\"C:\\a b\\100% p.exe\" \"x y\"", line);
	EXPECT_EQ(19u, _EABuildProgramLine(path, sizeof(path) - 1, nullptr, 0, line));
	EXPECT_STREQ("\"C:\\a b\\100% p.exe\"", line);
}

TEST(UExternalAppStart, RefusedCommandsGiveNull)
{
	// A command or argument of exactly kEAMaxCommandSize characters is already refused. The other
	// cases cover a null or empty command, a program that does not exist, a null reference and a
	// null app.
	std::string longText(kEAMaxCommandSize, 'a');
	const char missing[] = "\"C:\\no such folder\\none.exe\"";
	EXPECT_EQ(nullptr, UExternalApp::New(nullptr, 5, "x", 1));
	EXPECT_EQ(nullptr, UExternalApp::New("p.exe", 0, "x", 1));
	EXPECT_EQ(nullptr, UExternalApp::New(longText.data(), kEAMaxCommandSize, nullptr, 0));
	EXPECT_EQ(nullptr, UExternalApp::New("p.exe", 5, longText.data(), kEAMaxCommandSize));
	EXPECT_EQ(nullptr, UExternalApp::New(missing, sizeof(missing) - 1, "x", 1));
	EXPECT_EQ(nullptr, UExternalApp::LaunchApplication(nullptr, "x", 1));
	EXPECT_FALSE(UExternalApp::TryToActivate(nullptr));
}

// Copies of the helper program in folders whose names have blanks or '%', started for real.
class UExternalAppLaunch : public CTestFolderTest {
protected:
	void SetUp() override
	{
		MakeTestFolder("extapp ");
		char module[MAX_PATH];
		std::string self(module, ::GetModuleFileNameA(nullptr, module, sizeof(module)));
		// The helper is looked for beside the running test program, in the folder that
		// GetModuleFileNameA names.
		mHelper = self.substr(0, self.rfind('\\') + 1) + "launch_helper.exe";
	}
	// Copies the helper under a new name into a subfolder of the test folder. A failed copy is
	// reported, but the path is still returned.
	std::string Install(const std::string &inFolder, const std::string &inName)
	{
		::CreateDirectoryA(Path(inFolder).c_str(), nullptr);
		std::string program = Path(inFolder + "\\" + inName);
		EXPECT_TRUE(::CopyFileA(mHelper.c_str(), program.c_str(), FALSE)) << program;
		return program;
	}
	// Waits for the program to end and closes what the application would leave to the system.
	static bool RunToEnd(TExternalApp inApp)
	{
		// The wait lasts at most 30 seconds. A process still running after that is terminated so
		// the test cannot hang, and _EADispose is called either way.
		bool ended = ::WaitForSingleObject(_EAGetProcessHandle(inApp), 30000) == WAIT_OBJECT_0;
		if (!ended) ::TerminateProcess(_EAGetProcessHandle(inApp), 1);
		_EADispose(inApp);
		return ended;
	}
	static std::string Report(const std::string &inFolder)
	{
		// The helper writes report.txt into its own folder. An empty result is what the tests
		// expect for a folder where no helper should have run.
		Bytes data = ReadWinFile(inFolder + "\\report.txt");
		return std::string(data.begin(), data.end());
	}
	std::string mHelper;
};

TEST_F(UExternalAppLaunch, LaunchApplicationStartsTheNamedProgramWithItsArgument)
{
	// An unquoted path would start the decoy "Ext.exe" or lose its way at the '%'.
	struct { const char *folder, *decoy; } cases[] = {{"Ext App", "Ext.exe"}, {"100% sure", nullptr}};
	const std::string arg = "C:\\My Files\\a b.cpf";
	for (const auto &c : cases) {
		std::string program = Install(c.folder, "launch helper.exe");
		// With Ext.exe next to the "Ext App" folder, a path split at its blank would start that
		// copy instead, and its report would land in mDir.
		if (c.decoy) ::CopyFileA(mHelper.c_str(), Path(c.decoy).c_str(), FALSE);
		StFileSysRef ref(_FSNewRefFromWinPath(program.c_str(), (u32)program.size()));
		TExternalApp app = UExternalApp::LaunchApplication(ref.mRef, arg.data(), (u32)arg.size());
		ASSERT_NE(nullptr, app) << c.folder;
		EXPECT_TRUE(RunToEnd(app));
		EXPECT_EQ(program + "\n" + arg + "\n", Report(Path(c.folder)));
		EXPECT_EQ("", Report(mDir)) << "the decoy started";
	}
}

TEST_F(UExternalAppLaunch, NewStartsTheCommandWithTheArgumentPlacedOrAppended)
{
	std::string program = Install("Ext App", "launch helper.exe");
	::CopyFileA(mHelper.c_str(), Path("Ext.exe").c_str(), FALSE);
	// One command places the argument at a quoted '%1'; the other has no placeholder, so the
	// argument must be appended.
	const std::string commands[] = {"\"" + program + "\" \"%1\"", "\"" + program + "\""};
	for (const auto &command : commands) {
		::DeleteFileA(Path("Ext App\\report.txt").c_str());
		TExternalApp app = UExternalApp::New(command.data(), (u32)command.size(), "a b.cbm", 7);
		ASSERT_NE(nullptr, app) << command;
		EXPECT_TRUE(RunToEnd(app));
		EXPECT_EQ(program + "\na b.cbm\n", Report(Path("Ext App"))) << command;
	}
	EXPECT_EQ("", Report(mDir));
}

// True when inA comes before inB in the order of top-level windows.
bool IsAbove(HWND inA, HWND inB)
{
	// Walks the top-level windows from the top down; whichever of the two is met first is the
	// higher one, and the result is false if neither is found.
	for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
		if (w == inA) return true;
		if (w == inB) return false;
	}
	return false;
}

TEST_F(UExternalAppLaunch, TryToActivateBringsTheStartedProgramsWindowForward)
{
	UApplication::Init();
	std::string program = Install("Ext App", "launch helper.exe");
	StFileSysRef ref(_FSNewRefFromWinPath(program.c_str(), (u32)program.size()));
	TExternalApp app = UExternalApp::LaunchApplication(ref.mRef, "window", 6);
	ASSERT_NE(nullptr, app);
	HWND helper = nullptr;
	// For up to 20 seconds the loop keeps running until the helper's window exists and its report
	// is written, so the window is in place before any stacking order is compared.
	EXPECT_TRUE(RunLoopUntil([&] {
		helper = ::FindWindowA("CorvaneLaunchHelper", nullptr);
		return helper && !Report(Path("Ext App")).empty();
	}, 20000));
	DWORD helperProcess = 0;
	::GetWindowThreadProcessId(helper, &helperProcess);
	// Checks that the window found by its class belongs to the launched process and not to another
	// instance.
	EXPECT_EQ(::GetProcessId(_EAGetProcessHandle(app)), helperProcess);

	// A plain visible STATIC window is first made to cover the helper, so that TryToActivate has
	// to bring the helper back above it.
	HWND front = ::CreateWindowExA(0, "STATIC", "front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr,
		nullptr, nullptr, nullptr);
	::BringWindowToTop(front);
	EXPECT_TRUE(RunLoopUntil([&] { return IsAbove(front, helper); }));
	EXPECT_TRUE(UExternalApp::TryToActivate(app));
	EXPECT_TRUE(RunLoopUntil([&] { return IsAbove(helper, front); }));

	::PostMessageA(helper, WM_CLOSE, 0, 0);
	EXPECT_TRUE(RunToEnd(app));
	::DestroyWindow(front);
}

// The associations of a test extension, written for a program path set through the seam, and removed again.
class UExternalAppAssociation : public ::testing::Test {
protected:
	void SetUp() override
	{
		Clean();
		// _gEAProgramPath takes the place of the running program's path, both in what
		// RegisterAssociation writes and in what IsRegisteredAssociation compares. Clean runs
		// before the test as well, so a key left by a failed run cannot decide the result.
		_gEAProgramPath = kProgram;
	}
	void TearDown() override
	{
		_gEAProgramPath = nullptr;
		Clean();
	}
	static void Clean()
	{
		::RegDeleteTreeA(HKEY_CLASSES_ROOT, ".crvtestext");
		::RegDeleteTreeA(HKEY_CLASSES_ROOT, "crvtestextFile");
		::RegDeleteTreeA(HKEY_CLASSES_ROOT, "crvtestOther");
	}
	// The raw default value with its type; the size counts what the registry holds, NUL included.
	static std::string Read(const char *inKey, DWORD *outType = nullptr)
	{
		HKEY key;
		if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, inKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
		char data[2048];
		DWORD type = 0, size = sizeof(data);
		LONG result = ::RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE *)data, &size);
		::RegCloseKey(key);
		if (outType) *outType = type;
		// A missing key and a missing value each read as a marker string, which the tests compare
		// against directly.
		return result == ERROR_SUCCESS ? std::string(data, size) : "<no value>";
	}
	static void Write(const char *inKey, const std::string &inValue, DWORD inType = REG_SZ)
	{
		HKEY key;
		ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CLASSES_ROOT, inKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
			&key, nullptr));
		::RegSetValueExA(key, nullptr, 0, inType, (const BYTE *)inValue.c_str(), (DWORD)inValue.size() + 1);
		::RegCloseKey(key);
	}
	static bool IsRegistered() { return UExternalApp::IsRegisteredAssociation(SPStr("crvtestext")); }
	static bool Register(const char *inDescription = "Corvane Test File")
	{
		return UExternalApp::RegisterAssociation(SPStr("crvtestext"), SPStr(inDescription));
	}
	static constexpr const char *kProgram = "C:\\Program Files\\Corvane Test\\corvane.exe";
	static constexpr const char *kCommand = "\"C:\\Program Files\\Corvane Test\\corvane.exe\" \"%l\"";
};

TEST_F(UExternalAppAssociation, RegisterWritesTheQuotedLayout)
{
	EXPECT_FALSE(IsRegistered());
	EXPECT_TRUE(Register());
	DWORD type = 0;
	// 15 is the 14 characters of the class name plus the stored NUL. The description (17 + 1 = 18)
	// and the icon value (the 43-character quoted path, ",0" and the NUL, 46) follow the same
	// rule.
	EXPECT_EQ(std::string("crvtestextFile\0", 15), Read(".crvtestext", &type));
	EXPECT_EQ((DWORD)REG_SZ, type);
	EXPECT_EQ(std::string("Corvane Test File\0", 18), Read("crvtestextFile", &type));
	EXPECT_EQ((DWORD)REG_SZ, type);
	EXPECT_EQ(std::string("\"C:\\Program Files\\Corvane Test\\corvane.exe\",0\0", 46),
		Read("crvtestextFile\\DefaultIcon"));
	EXPECT_EQ(std::string(kCommand) + '\0', Read("crvtestextFile\\shell\\open\\command", &type));
	EXPECT_EQ((DWORD)REG_SZ, type);
	EXPECT_TRUE(IsRegistered());
}

TEST_F(UExternalAppAssociation, RegisteredOnlyWhileTheProgramStaysWhereItIs)
{
	ASSERT_TRUE(Register());
	EXPECT_TRUE(IsRegistered());
	// Once the program path is changed, the stored command names another program, so the
	// association stops counting until Register writes it again; after that, the first path fails
	// to match in turn.
	_gEAProgramPath = "C:\\Program Files\\Corvane Moved\\corvane.exe";
	EXPECT_FALSE(IsRegistered());
	EXPECT_TRUE(Register());
	EXPECT_TRUE(IsRegistered());
	_gEAProgramPath = kProgram;
	EXPECT_FALSE(IsRegistered());
}

TEST_F(UExternalAppAssociation, OnlyTheExactCommandOfTheNamedClassCounts)
{
	// Only the first case counts. The command must match exactly, in letter case, quoting and
	// placeholder. A missing command or an empty class name fails, and so does a class name stored
	// as REG_EXPAND_SZ. The class is the one the extension names, not crvtestextFile.
	struct { const char *classValue; DWORD classType; const char *command; bool registered; } cases[] = {
		{"crvtestOther", REG_SZ, kCommand, true},
		{"crvtestOther", REG_SZ, "\"c:\\program files\\corvane test\\corvane.exe\" \"%l\"", false},
		{"crvtestOther", REG_SZ, "C:\\Program Files\\Corvane Test\\corvane.exe %l", false},
		{"crvtestOther", REG_SZ, "\"C:\\Program Files\\Corvane Test\\corvane.exe\" \"%1\"", false},
		{"crvtestOther", REG_SZ, nullptr, false},
		{"", REG_SZ, kCommand, false},
		{"crvtestOther", REG_EXPAND_SZ, kCommand, false},
	};
	for (const auto &c : cases) {
		Clean();
		Write(".crvtestext", c.classValue, c.classType);
		if (c.command) Write("crvtestOther\\shell\\open\\command", c.command);
		EXPECT_EQ(c.registered, IsRegistered()) << c.classValue << " " << (c.command ? c.command : "none");
	}
}

TEST_F(UExternalAppAssociation, AnOldUnquotedCommandIsRewritten)
{
	Write(".crvtestext", "crvtestextFile");
	Write("crvtestextFile\\shell\\open\\command", "C:\\Program Files\\Corvane Test\\corvane.exe %l");
	EXPECT_FALSE(IsRegistered());
	// Even with an empty description, the old unquoted command is replaced by the quoted one.
	EXPECT_TRUE(Register(""));
	EXPECT_EQ(std::string(kCommand) + '\0', Read("crvtestextFile\\shell\\open\\command"));
	EXPECT_EQ("<no value>", Read("crvtestextFile"));	// an empty description writes none
	EXPECT_TRUE(IsRegistered());
}

TEST_F(UExternalAppAssociation, WithoutTheSeamTheRunningProgramIsNamed)
{
	_gEAProgramPath = nullptr;
	char module[MAX_PATH];
	std::string self(module, ::GetModuleFileNameA(nullptr, module, sizeof(module)));
	ASSERT_TRUE(Register());
	// Without the override, the running test program's own path is quoted into the command. A null
	// extension makes both calls return false.
	EXPECT_EQ("\"" + self + "\" \"%l\"" + '\0', Read("crvtestextFile\\shell\\open\\command"));
	EXPECT_TRUE(IsRegistered());
	EXPECT_FALSE(UExternalApp::IsRegisteredAssociation(nullptr));
	EXPECT_FALSE(UExternalApp::RegisterAssociation(nullptr, SPStr("x")));
}

}
