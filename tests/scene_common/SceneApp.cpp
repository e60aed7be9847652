/*
 * Shared helpers for scene test programs. An application class can start a repeating timer and
 * send its ticks to Watch. RunScene turns a thrown SError into exit code 1. Small helpers find
 * scenes by name and build strings. A scope object opens resource files near the program, adds
 * them to the URez search chain and disposes them when it goes out of scope.
 */
#include "SceneApp.h"
#include "UError.h"
#include "UFileSys.h"
#include "URez.h"
#include "UTimer.h"
#include "Win.h"
#include <cstdio>
#include <cstring>
#include <deque>

CSceneApplication::CSceneApplication(u32 inWatchMillisecs)
{
	// A zero interval starts no watch timer.
	if (inWatchMillisecs) mWatch = UTimer::StartNew(MessageHandler, this, inWatchMillisecs, inWatchMillisecs);
}

CSceneApplication::~CSceneApplication()
{
	UTimer::Dispose(mWatch);
}

void CSceneApplication::Error(const SError &inError)
{
	Say("error %d/%d", (int)inError.type, (int)inError.id);
}

void CSceneApplication::Timer(TTimer inTimer)
{
	// The null check stops a null timer from matching an unset mWatch.
	if (inTimer && inTimer == mWatch) Watch();
}

int RunScene(const std::function<void()> &inBody)
{
	try {
		inBody();
	} catch (const SError &err) {
		Say("error %d/%d", (int)err.type, (int)err.id);
		return 1;
	}
	Say("quit");
	return 0;
}

const SScene *FindScene(const SScene *inScenes, size_t inCount, const char *inName)
{
	for (size_t i = 0; inName && i < inCount; i++)
		if (std::strcmp(inScenes[i].name, inName) == 0) return &inScenes[i];
	return nullptr;
}

std::string HexColor(const SColor &inColor)
{
	char hex[8];
	// Shifting right by 8 keeps the high byte of each 16-bit channel, so red 0xFFFF gives "FF".
	// Six digits plus the terminator fill the 8-byte buffer.
	std::snprintf(hex, sizeof(hex), "%02X%02X%02X", inColor.red >> 8, inColor.green >> 8, inColor.blue >> 8);
	return hex;
}

const u8 *KeptPString(const char *inText)
{
	static std::deque<std::string> sKept;	// its elements never move
	size_t n = std::strlen(inText);
	if (n > 255) n = 255;
	// Builds a Pascal string: a length byte, then at most 255 characters. Entries are never
	// removed, so each returned pointer lasts for the rest of the program.
	sKept.push_back(std::string(1, (char)n) + std::string(inText, n));
	return (const u8 *)sKept.back().data();
}

namespace {

std::string ProgramFolder()
{
	char path[MAX_PATH];
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	std::string folder(path, n);
	// Drops the executable name after the last backslash.
	return folder.substr(0, folder.rfind('\\'));
}

u32 FileRead(void *inRef, u32 inOffset, void *outData, u32 inSize)
{
	return UFileSys::Read((TFileSysRef)inRef, inOffset, outData, inSize);
}

u32 FileSize(void *inRef)
{
	return UFileSys::GetSize((TFileSysRef)inRef);
}

}

StSceneResources::StSceneResources(bool inFixtures)
{
	std::string folder = ProgramFolder();
	if (inFixtures) Add(folder + "\\Data\\fixtures.dat");
	// corvane.dat is read from the parent of the program folder.
	Add(folder.substr(0, folder.rfind('\\')) + "\\Data\\corvane.dat");
}

StSceneResources::~StSceneResources()
{
	// Resources are disposed before the files they read through.
	for (TRez r : mRez) URez::Dispose(r);
	for (TFileSysRef f : mFiles) UFileSys::Dispose(f);
}

void StSceneResources::Add(const std::string &inPath)
{
	StFileSysRef file(_FSNewRefFromWinPath(inPath.c_str(), (u32)inPath.size()));
	UFileSys::Open(file.mRef, kFSPerm_Read);
	TRez rez = URez::New(FileRead, nullptr, FileSize, nullptr, nullptr, file.mRef, false);
	mFiles.push_back(file.mRef);
	// Clearing mRef hands the ref to mFiles, so only the destructor disposes it.
	file.mRef = nullptr;
	mRez.push_back(rez);
	URez::AddSearchChainEnd(rez);
}
