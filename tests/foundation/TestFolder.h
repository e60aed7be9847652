#pragma once
// A folder of the test's own in the temporary folder, removed with everything in it, and plain Windows file access
// for checking what the code under test wrote.
#include "TestBytes.h"
#include "UFileSys.h"
#include "Win.h"

inline Bytes ReadWinFile(const std::string &inPath)
{
	Bytes data;
	HANDLE h = ::CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
		nullptr);
	if (h == INVALID_HANDLE_VALUE) return data;
	data.resize(::GetFileSize(h, nullptr));
	DWORD n = 0;
	if (!data.empty()) ::ReadFile(h, data.data(), (DWORD)data.size(), &n, nullptr);
	::CloseHandle(h);
	return data;
}

inline bool WriteWinFile(const std::string &inPath, const Bytes &inData, DWORD inCreation = CREATE_ALWAYS)
{
	HANDLE h = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, inCreation, 0, nullptr);
	if (h == INVALID_HANDLE_VALUE) return false;
	DWORD n = 0;
	if (!inData.empty()) ::WriteFile(h, inData.data(), (DWORD)inData.size(), &n, nullptr);
	::CloseHandle(h);
	return true;
}

class CTestFolderTest : public ::testing::Test {
protected:
	// Call from SetUp: the folder is named after the prefix, the process and the test.
	void MakeTestFolder(const std::string &inPrefix)
	{
		char temp[MAX_PATH];
		::GetTempPathA(sizeof(temp), temp);
		mDir = std::string(temp) + inPrefix + std::to_string(::GetCurrentProcessId()) + "-" +
			::testing::UnitTest::GetInstance()->current_test_info()->name();
		::CreateDirectoryA(mDir.c_str(), nullptr);
		mRef = _FSNewRefFromWinPath(mDir.c_str(), (u32)mDir.size());
	}
	void TearDown() override
	{
		UFileSys::DeleteFolderContents(mRef);
		UFileSys::Dispose(mRef);
	}
	std::string Path(const std::string &inName) const { return mDir + "\\" + inName; }

	std::string mDir;
	TFileSysRef mRef = nullptr;
};
