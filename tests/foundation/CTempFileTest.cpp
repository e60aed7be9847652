/*
 * Exercises temporary files kept in the system temp folder, their encoded and ring-buffer
 * variants, named general files, and the file dialogs behind saving. Each CTempFile gets a
 * generated name once SetTempFile is called. CompareFileName hands that name out as a
 * length-prefixed string, which TempName turns into a path, so the tests can read, corrupt or look
 * for the file on disk directly. Dialog tests start a DialogDriver thread that waits for the modal
 * dialog the call under test opens, reads or types the name field and presses OK or Cancel. Its
 * destructor joins the thread, which is why drivers sit in their own blocks.
 */
#include <gtest/gtest.h>
#include "TestDialogs.h"
#include "TestFolder.h"
#include "TestLoop.h"
#include "CTempFile.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "Win.h"
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string TempPath(const std::string &inName)
{
	char temp[MAX_PATH];
	::GetTempPathA(sizeof(temp), temp);
	return std::string(temp) + inName;
}

std::string TempName(CTempFile &inFile, const std::string &inDisplay)
{
	// When given a buffer, CompareFileName fills it with the disk name: byte 0 holds the length
	// and the characters follow.
	u8 name[20] = {};
	EXPECT_TRUE(inFile.CompareFileName(SPStr(inDisplay), name));
	return std::string((const char *)name + 1, name[0]);
}

TEST(CTempFile, NamesAreUniqueAndExclusive)
{
	u32 next = CTempFile::mTempCount;
	// Predicts the next generated name from the shared counter mTempCount and plants a file there,
	// so a name in use must be skipped and not overwritten.
	std::string squatter = TempPath("CRVC" + std::to_string((u16)next));
	WriteWinFile(squatter, {9, 9});	// left over from an earlier run
	CTempFile a, b;
	a.SetTempFile(SPStr("same"), 0x47494666);
	b.SetTempFile(SPStr("same"), 0x47494666);
	// Two files with the same display name still get different names on disk.
	std::string nameA = TempName(a, "same"), nameB = TempName(b, "same");
	EXPECT_NE(nameA, nameB);
	EXPECT_NE("CRVC" + std::to_string((u16)next), nameA);
	EXPECT_EQ(Bytes({9, 9}), ReadWinFile(squatter));
	// Matching the display name is case-sensitive: SAME does not match same.
	EXPECT_FALSE(a.CompareFileName(SPStr("SAME"), nullptr));
	EXPECT_EQ(0x47494666u, a.GetVirtualTypeCode());
	::DeleteFileA(squatter.c_str());
	// DeleteFile removes the disk file and resets the virtual type code to 0.
	a.DeleteFile();
	EXPECT_FALSE(a.IsValidFile());
	EXPECT_EQ(0u, a.GetVirtualTypeCode());
	EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(TempPath(nameA).c_str()));
}

TEST(CTempFile, WriteReadAndInfo)
{
	CTempFile file;
	// Writing before SetTempFile fails because no file exists yet; a null buffer fails as well.
	EXPECT_FALSE(file.WriteFileData("x", 1));
	file.SetTempFile(SPStr("d"), 0);
	EXPECT_TRUE(file.WriteFileData("abc", 3));
	EXPECT_TRUE(file.WriteFileData("de", 2));
	EXPECT_FALSE(file.WriteFileData(nullptr, 2));
	EXPECT_EQ(5u, file.GetFileSize());
	char buffer[8] = {};
	// Reads 4 of the 5 bytes from offset 1; from offset 3 it would need bytes up to 7 and fails.
	EXPECT_TRUE(file.ReadFileData(1, buffer, 4));
	EXPECT_EQ(std::string("bcde"), std::string(buffer, 4));
	EXPECT_FALSE(file.ReadFileData(3, buffer, 4));
	u32 type = 7;
	// The whole-file read returns a handle with all 5 bytes and overwrites type with the virtual
	// type code, 0 here.
	StHdl all(file.ReadFileData(&type));
	EXPECT_EQ(5u, UMemory::GetSize(all));
	EXPECT_EQ(0u, type);
	// Info of 100 characters is cut to fit the buffer: 64 bytes hold a length byte plus 63
	// characters, and 10 bytes hold 9.
	file.SetFileInfo(SPStr(std::string(100, 'i')));
	u8 info[64];
	EXPECT_TRUE(file.GetFileInfo(info, 64));
	EXPECT_EQ(63, info[0]);
	EXPECT_TRUE(file.GetFileInfo(info, 10));
	EXPECT_EQ(9, info[0]);
	std::string name = TempName(file, "d");
	// Setting a null name deletes the file already on disk.
	file.SetTempFile(nullptr, 0);
	EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(TempPath(name).c_str()));
}

TEST(CEncodedTempFile, ScramblesAndDetectsChanges)
{
	// Bytes 0 to 299 give a known pattern to compare against after encoding.
	Bytes data(300);
	for (size_t i = 0; i < data.size(); i++) data[i] = (u8)i;
	const Bytes original = data;
	CEncodedTempFile file;
	file.SetTempFile(SPStr("banner"), 0x4A504547);
	std::string path = TempPath(TempName(file, "banner"));
	EXPECT_TRUE(file.WriteFileData(data.data(), (u32)data.size()));
	EXPECT_EQ(original, data);	// the caller's buffer is untouched
	EXPECT_TRUE(file.WriteFileData("tail", 4));
	Bytes disk = ReadWinFile(path);
	EXPECT_EQ(304u, disk.size());
	// The first 300 bytes are stored altered while the four-byte second write appears as given,
	// yet reading back returns the original.
	EXPECT_NE(original, Bytes(disk.begin(), disk.begin() + 300));
	EXPECT_EQ(0, std::memcmp(disk.data() + 300, "tail", 4));
	StHdl back(file.ReadFileData(nullptr));
	Bytes read(304);
	UMemory::Read(back, 0, read.data(), 304);
	EXPECT_EQ(original, Bytes(read.begin(), read.begin() + 300));
	EXPECT_TRUE(file.IsValidFile());

	// Touch every byte in turn: at least those inside either window are caught.
	int caught = 0;
	for (size_t i = 0; i < 300; i++) {
		Bytes bent = disk;
		bent[i] ^= 0x55;
		WriteWinFile(path, bent, OPEN_EXISTING);
		caught += !file.IsValidFile();
	}
	// At least 64 of the 300 single-byte changes must be detected.
	EXPECT_GE(caught, 64);
	Bytes longer = disk;
	longer.push_back(0);
	// One extra byte also makes the file invalid.
	WriteWinFile(path, longer);
	EXPECT_FALSE(file.IsValidFile());
	::DeleteFileA(path.c_str());
	::Sleep(30);
	WriteWinFile(path, disk);
	EXPECT_FALSE(file.IsValidFile());	// a new file, though the same bytes
}

// Finds the modal dialog of this process and presses its buttons, as a user would.
class DialogDriver {
public:
	// The thread starts in the constructor, so the driver must exist before the blocking dialog
	// call it answers.
	DialogDriver(const std::string &inTypeName, bool inOK) : mThread([this, inTypeName, inOK] { Run(inTypeName, inOK); }) {}
	~DialogDriver() { mThread.join(); }
	// Text found in the name field before typing; it stays empty if no dialog or no field was
	// found.
	std::string mShownName;
	std::atomic<bool> mFound{false};
private:
	void Run(const std::string &inTypeName, bool inOK)
	{
		// Gives up quietly if no dialog of this process appears within kTestPatience, leaving
		// mFound false.
		HWND dialog = WaitForOwnDialog(kTestPatience);
		if (!dialog) return;
		mFound = true;
		::Sleep(200);
		HWND edit = nullptr;
		// Tries the two control ids in turn and keeps the first that exists.
		for (int id : {0x480, 0x47C}) {
			if ((edit = ::GetDlgItem(dialog, id))) break;
		}
		if (edit) {
			char text[512] = "";
			::GetWindowTextA(edit, text, sizeof(text));
			mShownName = text;
			// Cancel leaves the field alone, so only OK replaces the suggested name with
			// inTypeName.
			if (inOK) ::SetWindowTextA(edit, inTypeName.c_str());
		}
		::PostMessageA(dialog, WM_COMMAND, inOK ? IDOK : IDCANCEL, 0);
		// Saving over a file asks first: answer yes.
		for (DWORD start = ::GetTickCount(); inOK && ::GetTickCount() - start < kTestPatience;) {
			::Sleep(50);
			HWND prompt = FindOwnDialog();
			if (!prompt) return;
			// Any dialog other than the first is taken as the prompt; the loop also ends once no
			// dialog remains.
			if (prompt != dialog) {
				::PostMessageA(prompt, WM_COMMAND, IDYES, 0);
				return;
			}
		}
	}
	std::thread mThread;
};

std::string PathOf(TFileSysRef inRef)
{
	char path[4096];
	// The length _GetWinPath returns sets how much of the buffer becomes the string.
	return std::string(path, _GetWinPath(inRef, path, sizeof(path)));
}

TEST(UFileSysDialogs, CancelGivesNull)
{
	{
		DialogDriver driver("", false);
		EXPECT_EQ(nullptr, UFileSys::UserSelectFile(nullptr, 0));
	}
	DialogDriver driver("", false);
	EXPECT_EQ(nullptr, UFileSys::UserSaveFile(SPStr("a:b*c.txt"), SPStr("Save File As:")));
	// The suggested name shows each colon and asterisk replaced by a hyphen.
	EXPECT_EQ("a-b-c.txt", driver.mShownName);
}

TEST(UFileSysDialogs, SaveAddsTheExtensionOfTheSafeName)
{
	std::string dir = TempPath("corvane-dlg-" + std::to_string(::GetCurrentProcessId()));
	::CreateDirectoryA(dir.c_str(), nullptr);
	// Typed names carry no extension, so the last extension of the suggested name is added after
	// its characters are made safe: x.a/b gives .a-b, and noext adds nothing.
	struct SCase { const char *name; const char *typed; const char *result; } cases[] = {
		{"report.final.doc", "\\chosen", "\\chosen.doc"},
		{"noext", "\\plain", "\\plain"},
		{"x.a/b", "\\safe", "\\safe.a-b"}};
	for (const SCase &c : cases) {
		TFileSysRef ref;
		{
			DialogDriver driver(dir + c.typed, true);
			ref = UFileSys::UserSaveFile(SPStr(c.name), nullptr);
		}
		StFileSysRef holder(ref);
		ASSERT_NE(nullptr, ref) << c.name;
		EXPECT_EQ(dir + c.result, PathOf(ref)) << c.name;
	}
	::RemoveDirectoryA(dir.c_str());
}

TEST(CTempFile, SaveFileAsReplacesTheOldFileWhole)
{
	std::string dir = TempPath("corvane-save-" + std::to_string(::GetCurrentProcessId()));
	::CreateDirectoryA(dir.c_str(), nullptr);
	std::string dest = dir + "\\saved.bin";
	WriteWinFile(dest, Bytes(50, 1));
	CTempFile file;
	file.SetTempFile(SPStr("saved.bin"), 0);
	file.WriteFileData("new", 3);
	{
		DialogDriver driver(dest, true);
		// The driver types the full destination path and answers yes to the prompt, so the 50-byte
		// file is replaced by the three bytes written.
		EXPECT_TRUE(file.SaveFileAs());
	}
	EXPECT_EQ(Bytes({'n', 'e', 'w'}), ReadWinFile(dest));
	{
		DialogDriver driver("", false);
		// Cancelling returns false and leaves the saved file untouched.
		EXPECT_FALSE(file.SaveFileAs());
	}
	EXPECT_EQ(Bytes({'n', 'e', 'w'}), ReadWinFile(dest));
	WIN32_FIND_DATAA find;
	HANDLE search = ::FindFirstFileA((dir + "\\*.tmp").c_str(), &find);
	EXPECT_EQ(INVALID_HANDLE_VALUE, search);	// no copy left behind
	if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
	::DeleteFileA(dest.c_str());
	::RemoveDirectoryA(dir.c_str());
}

}

namespace {

Bytes Sequence(u8 inFirst, u32 inCount)
{
	Bytes data(inCount);
	for (u32 i = 0; i < inCount; i++) data[i] = (u8)(inFirst + i);
	return data;
}

TEST(CPurgedTempFile, RingBufferWrapsAndKeepsOrder)
{
	CPurgedTempFile ring(10);
	ring.SetTempFile(SPStr("ring"), 0);
	EXPECT_EQ(9u, ring.GetFreeBytes());
	EXPECT_EQ(0u, ring.GetWaitingBytes());
	Bytes out(10);
	EXPECT_FALSE(ring.ReadFileData(out.data(), 1));	// nothing waits
	EXPECT_FALSE(ring.WriteFileData(Sequence(0, 10).data(), 10));	// a full ring would look empty
	ASSERT_TRUE(ring.WriteFileData(Sequence(0, 7).data(), 7));
	ASSERT_TRUE(ring.ReadFileData(out.data(), 5));
	EXPECT_EQ(Sequence(0, 5), Bytes(out.begin(), out.begin() + 5));
	ASSERT_TRUE(ring.WriteFileData(Sequence(100, 6).data(), 6));	// runs past the end and on from position 0
	// After writing 7 and reading 5, 2 bytes wait; 6 more make 8, leaving 1 of the 9 usable bytes
	// free.
	EXPECT_EQ(8u, ring.GetWaitingBytes());
	EXPECT_EQ(1u, ring.GetFreeBytes());
	EXPECT_FALSE(ring.WriteFileData(Sequence(0, 2).data(), 2));
	// Reading 8 returns the two left from the first write, then the six that wrapped, in write
	// order.
	ASSERT_TRUE(ring.ReadFileData(out.data(), 8));
	Bytes expected = Sequence(5, 2);
	Bytes tail = Sequence(100, 6);
	expected.insert(expected.end(), tail.begin(), tail.end());
	EXPECT_EQ(expected, Bytes(out.begin(), out.begin() + 8));
	EXPECT_EQ(0u, ring.GetWaitingBytes());
	EXPECT_FALSE(ring.ReadFileData(out.data(), 1));
}

TEST(CGeneralFile, NamedFileCreatedDeletedAndTrashed)
{
	std::string folderPath = TempPath("");
	// The length excludes the temp path's final character, its trailing separator.
	StFileSysRef folder(_FSNewRefFromWinPath(folderPath.c_str(), (u32)folderPath.size() - 1));
	std::string path = TempPath("general-file.txt");
	WriteWinFile(path, {1, 2, 3});
	{
		CGeneralFile file;
		file.SetGeneralFile(nullptr, SPStr("general-file.txt"), 0, true);	// no folder: ignored
		EXPECT_FALSE(file.IsValidFile());
		// Passing false opens the existing 3-byte file instead of replacing it.
		file.SetGeneralFile(folder.mRef, SPStr("general-file.txt"), 0x54455854, false);
		EXPECT_TRUE(file.IsValidFile());
		EXPECT_EQ(3u, file.GetFileSize());
		file.SetGeneralFile(folder.mRef, SPStr("general-file.txt"), 0x54455854, true);	// the old one goes to the bin
		EXPECT_EQ(0u, file.GetFileSize());
		ASSERT_TRUE(file.WriteFileData("abc", 3));
		EXPECT_EQ(0x54455854u, file.GetVirtualTypeCode());
	}
	EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(path.c_str()));	// deleted with the object
	{
		CGeneralFile file(true);
		file.SetGeneralFile(folder.mRef, SPStr("general-file.txt"), 0, true);
		ASSERT_TRUE(file.WriteFileData("x", 1));
	}
	EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(path.c_str()));	// moved to the bin on the way out
}

}
