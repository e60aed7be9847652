/*
 * Tests how UTransport registers a URL scheme in the registry, decides whether the scheme is
 * registered, judges which characters and schemes are acceptable, and picks a URL out of text to
 * hand to the shell with LaunchURL. UrlSchemeTest clears the test scheme's class key and the
 * per-user browser protocol list before and after each test, so each case starts from nothing.
 * LaunchURLTest points the ftp command, a second made-up scheme and a file extension at this same
 * executable run in recorder mode. In that mode the executable appends each URL it receives to a
 * temporary file. The tests then wait for lines in that file to prove that a launch reached the
 * shell, and TearDown puts the saved ftp entry back.
 */
#include "NetTest.h"
#include "TestChild.h"
#include "URegularTransport.h"
#include "Win.h"
#include <shellapi.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The tests register their own scheme: the client, run by other tests at the same time, registers "corvane".
namespace {

const char kTestScheme[] = "corvanetest";
// The same scheme as a length-prefixed text: a count byte of 11, then the eleven characters of the
// name. This is the form UTransport's calls take.
const u8 kTestSchemeText[] = "\x0B" "corvanetest";
const char kNetscapeKey[] = "Software\\Netscape";
const char kProtocolsKey[] = "Software\\Netscape\\Netscape Navigator\\Automation Protocols";
// The environment variable that tells the recorder child which file to append to; RecordURL reads
// it back in the child.
const char kRecordVariable[] = "CORVANE_URL_RECORD";
// The mode name that follows --test-child= on the recorder command line, and under which RecordURL
// is registered below.
const char kRecorderMode[] = "url-recorder";

std::string ModulePath()
{
	char path[MAX_PATH];
	// With no module handle, GetModuleFileNameA gives this test executable's path; n counts the
	// characters copied, without the terminating zero.
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	return std::string(path, n);
}

std::string QuotedCommand()
{
	// The exact command text a registered scheme is expected to hold: the program path in quotes,
	// then the quoted %1 that the shell replaces with the URL.
	return "\"" + ModulePath() + "\" \"%1\"";
}

// The raw bytes of a value; false when the key or the value is missing.
bool ReadValue(HKEY inRoot, const std::string &inPath, const char *inName, std::string &outData, DWORD &outType)
{
	HKEY key;
	if (::RegOpenKeyExA(inRoot, inPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
	// A value longer than this buffer makes the query fail, and the caller then sees it as
	// missing.
	char data[4096];
	DWORD size = sizeof(data);
	LONG result = ::RegQueryValueExA(key, inName, nullptr, &outType, (BYTE *)data, &size);
	::RegCloseKey(key);
	if (result != ERROR_SUCCESS) return false;
	// size is the byte count the registry returned, so a stored terminating zero stays in outData;
	// the tests compare that zero explicitly.
	outData.assign(data, size);
	return true;
}

void WriteValue(HKEY inRoot, const std::string &inPath, const char *inName, DWORD inType, const std::string &inData)
{
	HKEY key;
	// An ASSERT failure here returns from this helper only; the test then goes on, but it is
	// marked failed.
	ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(inRoot, inPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
		&key, nullptr));
	EXPECT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, inName, 0, inType, (const BYTE *)inData.data(),
		(DWORD)inData.size()));
	::RegCloseKey(key);
}

// With its terminating zero, as programs normally write strings.
void WriteString(HKEY inRoot, const std::string &inPath, const char *inName, const std::string &inText)
{
	// c_str() guarantees a zero after the text, so copying size()+1 bytes from it includes the
	// zero.
	WriteValue(inRoot, inPath, inName, REG_SZ, std::string(inText.c_str(), inText.size() + 1));
}

// Both results are ignored, so clearing a key that is already gone is no error.
void DeleteTree(HKEY inRoot, const std::string &inPath)
{
	::RegDeleteTreeA(inRoot, inPath.c_str());
	::RegDeleteKeyA(inRoot, inPath.c_str());
}

std::string RecordPath()
{
	char path[MAX_PATH];
	DWORD n = ::GetTempPathA(sizeof(path), path);
	// The process id in the name keeps runs in different processes apart; GetTempPathA's result
	// already ends with a backslash.
	return std::string(path, n) + "corvane-url-record-" + std::to_string(::GetCurrentProcessId()) + ".txt";
}

// Stands in for a URL handler: appends the quoted argument after the program path as a line to the record file.
void RecordURL()
{
	// Skips the program path: past its closing quote when it starts with one, otherwise up to the
	// first blank.
	const char *p = ::GetCommandLineA();
	if (*p == '"') {
		p = std::strchr(p + 1, '"');
		// When the opening quote is never closed, p moves to an empty string, so no argument is
		// found.
		p = p ? p + 1 : "";
	} else
		while (*p && *p != ' ') p++;
	while (*p == ' ') p++;
	std::string argument;
	// Only a quoted argument is taken, up to its closing quote or to the end of the line. The
	// recorder command quotes %1, so this gives the URL; an unquoted argument leaves an empty
	// line.
	if (*p == '"') {
		const char *end = std::strchr(p + 1, '"');
		argument.assign(p + 1, end ? end : p + std::strlen(p));
	}
	argument += "\n";
	char path[MAX_PATH];
	DWORD n = ::GetEnvironmentVariableA(kRecordVariable, path, sizeof(path));
	// Exit code 2 means no usable record path and 3 means the file could not be opened, so a
	// failed child can be told apart from success.
	if (n == 0 || n >= sizeof(path)) ::ExitProcess(2);
	// Append mode lets several launches in one test add their lines one after another.
	FILE *file = std::fopen(path, "ab");
	if (!file) ::ExitProcess(3);
	std::fwrite(argument.data(), 1, argument.size(), file);
	std::fclose(file);
	::ExitProcess(0);
}

// Registers RecordURL under kRecorderMode during static initialization; the variable only exists
// so that the call runs.
const bool gRecorderRegistered = RegisterChildMode(kRecorderMode, RecordURL);

class UrlSchemeTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		// Removes a class key left by an earlier run, so the first IsRegisteredForProtocol call
		// sees nothing.
		DeleteTree(HKEY_CLASSES_ROOT, kTestScheme);
		// The test prefix has no browser; a list found here was left by a run that crashed.
		DeleteTree(HKEY_CURRENT_USER, kNetscapeKey);
	}
	void TearDown() override
	{
		DeleteTree(HKEY_CLASSES_ROOT, kTestScheme);
		DeleteTree(HKEY_CURRENT_USER, kNetscapeKey);
	}
	// Creates the list key with no values; its presence alone changes what RegisterProtocol and
	// IsRegisteredForProtocol decide.
	void MakeBrowserList()
	{
		HKEY key;
		ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, kProtocolsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
			nullptr, &key, nullptr));
		::RegCloseKey(key);
	}
	std::string CommandKey() const { return std::string(kTestScheme) + "\\shell\\open\\command"; }
	// Returns the raw bytes of the open command's default value. It gives "(none)" when the value
	// is missing or is not REG_SZ, so a wrong type shows up as a mismatch.
	std::string Command() const
	{
		std::string data;
		DWORD type = 0;
		if (!ReadValue(HKEY_CLASSES_ROOT, CommandKey(), nullptr, data, type) || type != REG_SZ) return "(none)";
		return data;
	}
};

}

TEST_F(UrlSchemeTest, WithoutBrowserListTheShellEntryDecides)
{
	EXPECT_FALSE(UTransport::IsRegisteredForProtocol(kTestSchemeText));
	EXPECT_TRUE(UTransport::RegisterProtocol(kTestSchemeText));
	EXPECT_TRUE(UTransport::IsRegisteredForProtocol(kTestSchemeText));

	std::string data;
	DWORD type = 0;
	ASSERT_TRUE(ReadValue(HKEY_CLASSES_ROOT, kTestScheme, nullptr, data, type));
	EXPECT_EQ((DWORD)REG_SZ, type);
	// The scheme's display text is stored with its zero: 24 characters plus the zero make 25
	// bytes.
	EXPECT_EQ(std::string("URL:corvanetest Protocol\0", 25), data);
	ASSERT_TRUE(ReadValue(HKEY_CLASSES_ROOT, kTestScheme, "URL Protocol", data, type));
	EXPECT_EQ((DWORD)REG_SZ, type);
	// The "URL Protocol" value is empty text, so it holds only the terminating zero.
	EXPECT_EQ(std::string("\0", 1), data);
	EXPECT_EQ(QuotedCommand() + std::string("\0", 1), Command());

	// Registered already: nothing to write, still a success.
	EXPECT_TRUE(UTransport::RegisterProtocol(kTestSchemeText));
	EXPECT_EQ(QuotedCommand() + std::string("\0", 1), Command());
}

TEST_F(UrlSchemeTest, AnyOtherCommandIsRewritten)
{
	const std::string own = QuotedCommand();
	// Each row plants a command value and checks whether it counts as registered, then checks that
	// RegisterProtocol leaves the scheme registered. Only REG_SZ text exactly equal to
	// QuotedCommand passes, with or without its zero; a trailing blank, REG_EXPAND_SZ or
	// REG_BINARY makes the value get rewritten.
	struct { const char *what; DWORD type; std::string data; bool registered; } rows[] = {
		{"another program", REG_SZ, std::string("\"C:\\Other\\other.exe\" \"%1\"\0", 27), false},
		{"the old unquoted form", REG_SZ, ModulePath() + " %1" + std::string("\0", 1), false},
		{"no argument", REG_SZ, "\"" + ModulePath() + "\"" + std::string("\0", 1), false},
		{"a trailing blank", REG_SZ, own + " " + std::string("\0", 1), false},
		{"not a plain string", REG_EXPAND_SZ, own + std::string("\0", 1), false},
		{"binary", REG_BINARY, own, false},
		{"ours without its zero", REG_SZ, own, true},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		WriteValue(HKEY_CLASSES_ROOT, CommandKey(), nullptr, row.type, row.data);
		EXPECT_EQ(row.registered, UTransport::IsRegisteredForProtocol(kTestSchemeText));
		EXPECT_TRUE(UTransport::RegisterProtocol(kTestSchemeText));
		EXPECT_TRUE(UTransport::IsRegisteredForProtocol(kTestSchemeText));
		// c_str() stops at the first zero, so the comparison holds whether the stored value ends
		// with a zero or not.
		if (row.registered) EXPECT_EQ(own, Command().c_str());	// left alone (the registry may add the zero)
		else EXPECT_EQ(own + std::string("\0", 1), Command());
		// Clears the key so the next row starts from nothing.
		DeleteTree(HKEY_CLASSES_ROOT, kTestScheme);
	}
}

// The browser's automation object does not exist here, so only the browser's own list can say yes.
TEST_F(UrlSchemeTest, WithBrowserListItMustNameOurProgID)
{
	MakeBrowserList();
	// While the list is present, RegisterProtocol returns false until the list names the ProgID,
	// even though the shell command is written.
	EXPECT_FALSE(UTransport::RegisterProtocol(kTestSchemeText));
	EXPECT_EQ(QuotedCommand() + std::string("\0", 1), Command());	// the shell entry is written all the same
	EXPECT_FALSE(UTransport::IsRegisteredForProtocol(kTestSchemeText));

	// The ProgID must match exactly, case included, and must be a REG_SZ; RegisterProtocol gives
	// the same answer as IsRegisteredForProtocol for each row.
	struct { const char *what; DWORD type; std::string data; bool registered; } rows[] = {
		{"our ProgID", REG_SZ, std::string("Corvane.Protocol.1\0", 19), true},
		{"another ProgID", REG_SZ, std::string("Other.Protocol.1\0", 17), false},
		{"in other case", REG_SZ, std::string("corvane.protocol.1\0", 19), false},
		{"a number", REG_DWORD, std::string("\1\0\0\0", 4), false},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		WriteValue(HKEY_CURRENT_USER, kProtocolsKey, kTestScheme, row.type, row.data);
		EXPECT_EQ(row.registered, UTransport::IsRegisteredForProtocol(kTestSchemeText));
		EXPECT_EQ(row.registered, UTransport::RegisterProtocol(kTestSchemeText));
	}

	// Once the list is gone, the shell entry written by the first RegisterProtocol decides again.
	DeleteTree(HKEY_CURRENT_USER, kNetscapeKey);
	EXPECT_TRUE(UTransport::IsRegisteredForProtocol(kTestSchemeText));
}

TEST(UrlScheme, MissingOrEmptySchemeIsNeverRegistered)
{
	// A count byte of zero: a scheme with no characters.
	const u8 empty[] = {0};
	EXPECT_FALSE(UTransport::IsRegisteredForProtocol(nullptr));
	EXPECT_FALSE(UTransport::RegisterProtocol(nullptr));
	EXPECT_FALSE(UTransport::IsRegisteredForProtocol(empty));
	EXPECT_FALSE(UTransport::RegisterProtocol(empty));
}

TEST(UrlScheme, URLCharacters)
{
	const std::string valid = "!#$%&'()*+,-./:;=?@[\\]^_{|}~`";
	// All 256 byte values are checked, so blanks, quotes, angle brackets, control bytes and bytes
	// above 127 must all be refused.
	for (u32 c = 0; c < 256; c++) {
		bool expected = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
			(c != 0 && valid.find((char)c) != std::string::npos);
		EXPECT_EQ(expected, _IsValidURLChar((u8)c)) << "character " << c;
	}
}

TEST(UrlScheme, OnlyTheseSchemesMayBeLaunched)
{
	// Case is ignored, but the scheme must be http, https, ftp, mailto or corvane in full,
	// followed by a colon. A longer name such as corvanex, a name with no colon, a drive path or a
	// UNC path is refused.
	struct { const char *url; bool launchable; } rows[] = {
		{"http://h/x", true}, {"HTTPS://h/x", true}, {"Ftp://h", true}, {"mailto:a@h", true},
		{"corvane://srv:5500", true}, {"CorVane:srv", true},
		{"file:///C:/x", false}, {"corvanex:srv", false}, {"ttp://h", false}, {"https", false},
		{"C:\\windows\\x.exe", false}, {"\\\\h\\share", false}, {"", false}, {":", false},
	};
	for (const auto &row : rows)
		EXPECT_EQ(row.launchable, _TRIsLaunchableURL(row.url, (u32)std::strlen(row.url))) << row.url;
}

namespace {

// Hands ftp, a made-up scheme and ".cvrec" files to the recorder, and restores the registry after.
class LaunchURLTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		// Deletes a record file left by an earlier run, so the line counts start at zero.
		mRecordPath = RecordPath();
		std::remove(mRecordPath.c_str());
		::SetEnvironmentVariableA(kRecordVariable, mRecordPath.c_str());
		// Saves the existing ftp command, its bytes and type, for TearDown to restore.
		mHadFtp = ReadValue(HKEY_CLASSES_ROOT, kFtpCommand, nullptr, mFtpCommand, mFtpType);
		DeleteOwnKeys();	// left by a run that crashed
		// The recorder command: this executable, then the quoted URL that RecordURL reads, then
		// the child mode.
		const std::string recorder = "\"" + ModulePath() + "\" \"%1\" --test-child=" + kRecorderMode;
		WriteString(HKEY_CLASSES_ROOT, kFtpCommand, nullptr, recorder);
		// The empty URL Protocol value makes the shell treat corvaneother as a URL scheme, so the
		// shell would start the recorder for it.
		WriteString(HKEY_CLASSES_ROOT, "corvaneother", "URL Protocol", "");
		WriteString(HKEY_CLASSES_ROOT, "corvaneother\\shell\\open\\command", nullptr, recorder);
		// .cvrec maps to cvrecfile, whose open command is the recorder, so opening a local .cvrec
		// file would also leave a record.
		WriteString(HKEY_CLASSES_ROOT, ".cvrec", nullptr, "cvrecfile");
		WriteString(HKEY_CLASSES_ROOT, "cvrecfile\\shell\\open\\command", nullptr, recorder);
		char temp[MAX_PATH];
		DWORD n = ::GetTempPathA(sizeof(temp), temp);
		// An empty file to open; only its extension matters.
		mLocalFile = std::string(temp, n) + "corvane-launch.cvrec";
		FILE *file = std::fopen(mLocalFile.c_str(), "wb");
		ASSERT_TRUE(file);
		std::fclose(file);
	}
	void TearDown() override
	{
		// Restores the saved bytes and type; when there was no ftp entry before, the whole key is
		// removed.
		if (mHadFtp) WriteValue(HKEY_CLASSES_ROOT, kFtpCommand, nullptr, mFtpType, mFtpCommand);
		else DeleteTree(HKEY_CLASSES_ROOT, "ftp");
		DeleteOwnKeys();
		std::remove(mLocalFile.c_str());
		std::remove(mRecordPath.c_str());
	}
	static void DeleteOwnKeys()
	{
		DeleteTree(HKEY_CLASSES_ROOT, "corvaneother");
		DeleteTree(HKEY_CLASSES_ROOT, ".cvrec");
		DeleteTree(HKEY_CLASSES_ROOT, "cvrecfile");
	}
	// Splits the file on newlines. A last line without its newline is not returned, so a line the
	// child has only partly written is never seen.
	std::vector<std::string> Records() const
	{
		std::vector<std::string> lines;
		FILE *file = std::fopen(mRecordPath.c_str(), "rb");
		if (!file) return lines;
		std::string text;
		char buffer[1024];
		for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
		std::fclose(file);
		for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
			lines.push_back(text.substr(start, end - start));
		return lines;
	}
	// The handler runs in a process of its own: wait for its line.
	std::vector<std::string> WaitForRecords(size_t inCount) const
	{
		std::vector<std::string> lines = Records();
		// Polls every 50 ms for up to 30 seconds, then returns what it has, so a missing launch
		// fails on the count rather than hanging.
		for (u32 waited = 0; lines.size() < inCount && waited < 30000; waited += 50) {
			::Sleep(50);
			lines = Records();
		}
		return lines;
	}
	std::string LastRecordAfter(size_t inCount) const
	{
		std::vector<std::string> lines = WaitForRecords(inCount + 1);
		// Exactly inCount+1 lines means the expected launch arrived and nothing else did.
		// Otherwise the line count comes back as text, so the assertion shows it.
		return lines.size() == inCount + 1 ? lines.back() : "(" + std::to_string(lines.size()) + " records)";
	}
	static constexpr const char *kFtpCommand = "ftp\\shell\\open\\command";
	std::string mRecordPath, mLocalFile, mFtpCommand;
	DWORD mFtpType = 0;
	bool mHadFtp = false;
};

// ioStart is the offset to search from and receives the URL's start; outEnd receives the offset
// just past the URL.
bool Launch(const std::string &inText, u32 &ioStart, u32 &outEnd)
{
	return UTransport::LaunchURL(inText.data(), (u32)inText.size(), &ioStart, &outEnd);
}

}

TEST_F(LaunchURLTest, OpensTheURLBetweenAnglesFromAnyOffset)
{
	const std::string text = "see <ftp://h/x?a=1> now";
	const u32 first = (u32)text.find('<') + 1, close = (u32)text.find('>');
	// Every offset between the angles finds the same URL: the start moves back to just after '<'
	// and the end stops at '>'. Each call launches, so the call at offset k leaves record number
	// k-first+1.
	for (u32 offset = first; offset < close; offset++) {
		SCOPED_TRACE(offset);
		u32 start = offset, end = 0;
		ASSERT_TRUE(Launch(text, start, end));
		EXPECT_EQ(first, start);
		EXPECT_EQ(close, end);
		EXPECT_EQ("ftp://h/x?a=1", LastRecordAfter(offset - first));
	}
}

TEST_F(LaunchURLTest, OtherCharactersEndTheURL)
{
	// A blank, a quote, a byte above 127 or DEL ends the URL, and the start reaches back from the
	// offset. In the quote row, offset 5 moves back to 2, and the end is the closing quote at 11.
	// In the tab row, offset 10 sits on the DEL and still finds the URL just before it.
	struct { std::string text; u32 offset; std::string url; u32 start, end; } rows[] = {
		{"ftp://h/a b", 0, "ftp://h/a", 0, 9},
		{"x\"ftp://h/q\"y", 5, "ftp://h/q", 2, 11},
		{"ftp://h/a\xE9" "b", 3, "ftp://h/a", 0, 9},
		{"\tftp://h/t\x7F", 10, "ftp://h/t", 1, 10},
		{"ftp://h/!#$%&'()*+,-.:;=?@[\\]^_{|}~`", 0, "ftp://h/!#$%&'()*+,-.:;=?@[\\]^_{|}~`", 0, 36},
		{" FTP://H/Case ", 2, "FTP://H/Case", 1, 13},
	};
	size_t count = 0;
	for (const auto &row : rows) {
		SCOPED_TRACE(row.text);
		u32 start = row.offset, end = 0;
		ASSERT_TRUE(Launch(row.text, start, end));
		EXPECT_EQ(row.start, start);
		EXPECT_EQ(row.end, end);
		EXPECT_EQ(row.url, LastRecordAfter(count++));
	}
}

TEST_F(LaunchURLTest, ALongURLIsOpenedCutTo511Characters)
{
	// The 8-character prefix plus 592 a's make a 600-character URL. Start 1 and end 601 cover all
	// of it, but only the first 511 characters are launched.
	const std::string url = "ftp://h/" + std::string(592, 'a');
	const std::string text = "<" + url + ">";
	u32 start = 300, end = 0;
	ASSERT_TRUE(Launch(text, start, end));
	EXPECT_EQ(1u, start);
	EXPECT_EQ(601u, end);
	EXPECT_EQ(url.substr(0, 511), LastRecordAfter(0));
}

TEST_F(LaunchURLTest, NullOffsetsStartAtTheBeginning)
{
	const std::string text = "ftp://h/n ftp://h/m";
	// Without offsets the search starts at 0 and takes the first URL. With a start but no end
	// pointer, start 12 inside the second URL moves back to 10.
	EXPECT_TRUE(UTransport::LaunchURL(text.data(), (u32)text.size()));
	EXPECT_EQ("ftp://h/n", LastRecordAfter(0));
	u32 start = 12;
	EXPECT_TRUE(UTransport::LaunchURL(text.data(), (u32)text.size(), &start, nullptr));
	EXPECT_EQ(10u, start);
	EXPECT_EQ("ftp://h/m", LastRecordAfter(1));
}

// Everything refused here would run the recorder if it reached the shell, as the first two calls show.
TEST_F(LaunchURLTest, OnlyWebAndMailSchemesReachTheShell)
{
	const std::string fileURL = "file:///" + mLocalFile;
	// ShellExecuteA returns a value above 32 on success. These two calls prove that the shell
	// would start the recorder both for the made-up scheme and for a .cvrec file.
	ASSERT_GT((INT_PTR)::ShellExecuteA(nullptr, "open", "corvaneother://h/x", nullptr, nullptr, SW_SHOWNORMAL), 32);
	EXPECT_EQ("corvaneother://h/x", LastRecordAfter(0));
	ASSERT_GT((INT_PTR)::ShellExecuteA(nullptr, "open", mLocalFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
	EXPECT_EQ(mLocalFile, LastRecordAfter(1));

	// Each row must be refused: other schemes, file URLs and paths, empty text, angles around
	// nothing or a blank, and an offset at or past the end. A refusal leaves start as given and
	// end at its sentinel 77.
	struct { std::string text; u32 offset; } rows[] = {
		{"corvaneother://h/x", 0}, {"CORVANEOTHER://h/x", 0}, {"ftpx://h/x", 0}, {"ft://h/x", 0},
		{"javascript:alert(1)", 0}, {"shell:windows", 0}, {"://h/x", 0},
		{fileURL, 0}, {mLocalFile, 0}, {"\\\\localhost\\share\\x.cvrec", 0}, {"corvane-launch.cvrec", 0},
		{"", 0}, {"< >", 1}, {"<>", 1}, {"   ", 3}, {"ftp://h/x", 10},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.text);
		u32 start = row.offset, end = 77;
		EXPECT_FALSE(Launch(row.text, start, end));
		EXPECT_EQ(row.offset, start);
		EXPECT_EQ(77u, end);
	}
	EXPECT_FALSE(UTransport::LaunchURL(nullptr, 5));

	u32 start = 0, end = 0;
	EXPECT_TRUE(Launch("ftp://h/last", start, end));
	// The two direct shell calls plus this ftp launch make three records. A refused launch that
	// still reached the shell would raise the count after the pause.
	std::vector<std::string> lines = WaitForRecords(3);
	::Sleep(500);	// anything launched by mistake would have had its time to arrive
	lines = Records();
	ASSERT_EQ(3u, lines.size());
	EXPECT_EQ("ftp://h/last", lines[2]);
}

TEST_F(LaunchURLTest, AShellFailureIsFalse)
{
	// Points ftp at a program that does not exist, so the shell call fails; LaunchURL must then
	// return false and leave both offsets untouched.
	WriteString(HKEY_CLASSES_ROOT, kFtpCommand, nullptr, "\"C:\\no such folder\\none.exe\" \"%1\"");
	u32 start = 2, end = 77;
	EXPECT_FALSE(Launch("ftp://h/x", start, end));
	EXPECT_EQ(2u, start);
	EXPECT_EQ(77u, end);
}
