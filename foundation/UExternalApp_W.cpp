/*
 * Starts programs through CreateProcessA and keeps file extension associations under
 * HKEY_CLASSES_ROOT. New and LaunchApplication check sizes, build a command line on the stack with
 * the _EABuild helpers and pass it to Start. Start allocates the TExternalAppObj whose process and
 * thread handles stay open until _EADispose closes them; TryToActivate uses the thread id kept
 * there. IsRegisteredAssociation follows the two keys RegisterAssociation writes and compares the
 * stored open command byte for byte with the one built for the current program path.
 */
#include "UExternalApp.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include "Win.h"
#include "URegistry_W.h"

struct TExternalAppObj {
	STARTUPINFOA startup;
	PROCESS_INFORMATION process;
};

namespace {

const u32 kMaxKeyName = 1023;
const u32 kMaxProgramPath = 2048;
const u32 kMaxClassValue = 255;
const u32 kMaxCommandValue = 1024;
// Fits either builder's result: LaunchApplication allows a 4096-byte path and a 4095-byte
// argument, and 4096 + 4095 + 6 = 8197, under 8200.
const u32 kMaxLine = 2 * kEAMaxCommandSize + 8;

// Returns null both when the object cannot be allocated and when CreateProcessA fails, so callers
// see one failure value.
TExternalApp Start(char *ioLine)
{
	TExternalApp app = nullptr;
	try {
		app = (TExternalApp)UMemory::NewClear(sizeof(TExternalAppObj));
	} catch (const SError &) {
		return nullptr;
	}
	app->startup.cb = sizeof(app->startup);
	// No application name is given, so the first token of the line names the program; handles are
	// not inherited.
	if (!::CreateProcessA(nullptr, ioLine, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
			nullptr, nullptr, &app->startup, &app->process)) {
		UMemory::Dispose((TPtr)app);
		return nullptr;
	}
	return app;
}

BOOL CALLBACK BringFirstToTop(HWND inWindow, LPARAM ioFound)
{
	::BringWindowToTop(inWindow);
	*reinterpret_cast<bool *>(ioFound) = true;
	// FALSE stops the enumeration, so only the thread's first window is raised.
	return FALSE;
}

// Key names are made from a format with one length-prefixed argument.
u32 KeyName(char *outName, const char *inFormat, const u8 *inArg)
{
	u32 n = UText::Format(outName, kMaxKeyName, inFormat, inArg);
	// Callers' buffers hold kMaxKeyName + 1 bytes, leaving room for this NUL.
	outName[n] = 0;
	return n;
}

bool CreateAndWrite(const char *inName, const char *inValue)
{
	StRegKey key;
	return key.Create(HKEY_CLASSES_ROOT, inName) && _RegWriteString(key, nullptr, inValue);
}

u32 GetProgramPath(char *outPath)
{
	if (_gEAProgramPath) {
		u32 n = 0;
		while (n < kMaxProgramPath && _gEAProgramPath[n]) n++;
		UMemory::Copy(outPath, _gEAProgramPath, n);
		// A configured path that fills all 2048 bytes without a NUL yields 0, no path, rather than
		// a cut one; the copy itself is not NUL-terminated.
		return n < kMaxProgramPath ? n : 0;
	}
	return _FSGetModulePath(outPath, kMaxProgramPath);
}

u32 GetOpenCommand(char *outValue, u32 inMaxSize)
{
	char path[kMaxProgramPath];
	u32 n = GetProgramPath(path);
	return n ? _EAMakeOpenCommand(path, n, outValue, inMaxSize) : 0;
}

}

TExternalApp UExternalApp::New(const void *inCommand, u32 inCommandSize, const void *inArg, u32 inArgSize)
{
	// Sizes at or above kEAMaxCommandSize are refused, which keeps the line within kMaxLine.
	if (!inCommand || inCommandSize == 0 || inCommandSize >= kEAMaxCommandSize || inArgSize >= kEAMaxCommandSize)
		return nullptr;
	char line[kMaxLine];
	_EABuildCommandLine((const char *)inCommand, inCommandSize, (const char *)inArg, inArgSize, line);
	return Start(line);
}

// The path is quoted and never searched for a placeholder, so blanks and '%' in it start the right program.
TExternalApp UExternalApp::LaunchApplication(TFileSysRef inProgram, const void *inArg, u32 inArgSize)
{
	if (!inProgram || inArgSize >= kEAMaxCommandSize) return nullptr;
	char path[kEAMaxCommandSize + 1];
	u32 n = 0;
	try {
		n = _GetWinPath(inProgram, path, sizeof(path));
	} catch (const SError &) {
		return nullptr;
	}
	// _GetWinPath cuts at the buffer size, so a 4097-byte result marks a path too long for the
	// line.
	if (n == 0 || n > kEAMaxCommandSize) return nullptr;
	char line[kMaxLine];
	_EABuildProgramLine(path, n, (const char *)inArg, inArgSize, line);
	return Start(line);
}

bool UExternalApp::TryToActivate(TExternalApp inApp)
{
	if (!inApp || !inApp->process.dwThreadId) return false;
	bool found = false;
	::EnumThreadWindows(inApp->process.dwThreadId, BringFirstToTop, reinterpret_cast<LPARAM>(&found));
	return found;
}

bool UExternalApp::IsRegisteredAssociation(const u8 *inExtension)
{
	if (!inExtension) return false;
	char name[kMaxKeyName + 1];
	u8 className[kMaxClassValue + 2];	// length-prefixed, with room for the reader's NUL
	KeyName(name, ".%#s", inExtension);
	{
		StRegKey key;
		if (!key.Open(HKEY_CLASSES_ROOT, name, KEY_ALL_ACCESS)) return false;
		s32 n = _RegReadString(key, nullptr, (char *)className + 1, kMaxClassValue + 1);
		// A failed read or an empty class name counts as not registered.
		if (n < 1) return false;
		className[0] = (u8)n;
	}
	char command[kMaxCommandValue + 1];
	s32 n;
	{
		StRegKey key;
		KeyName(name, "%#s\\shell\\open\\command", className);
		if (!key.Open(HKEY_CLASSES_ROOT, name, KEY_ALL_ACCESS)) return false;
		n = _RegReadString(key, nullptr, command, kMaxCommandValue + 1);
	}
	char expected[kMaxCommandValue + 1];
	u32 m = GetOpenCommand(expected, sizeof(expected));
	// Registered only when the stored command has the same length and bytes as the one
	// RegisterAssociation writes; a negative n or no program path gives false.
	return m && n == (s32)m && UMemory::Equal(command, expected, m);
}

bool UExternalApp::RegisterAssociation(const u8 *inExtension, const u8 *inDescription)
{
	if (!inExtension) return false;
	char path[kMaxProgramPath];
	u32 pathSize = GetProgramPath(path);
	if (!pathSize) return false;
	char extKey[kMaxKeyName + 1], name[kMaxKeyName + 1], className[kMaxKeyName + 1], value[kMaxProgramPath + 16];
	KeyName(extKey, ".%#s", inExtension);
	// For extension "txt" the keys are ".txt" with value "txtFile", then "txtFile\DefaultIcon" and
	// "txtFile\shell\open\command".
	KeyName(className, "%#sFile", inExtension);

	// The icon is a nicety: whether it was written does not decide the outcome.
	CreateAndWrite(extKey, className);
	KeyName(name, "%#sFile\\DefaultIcon", inExtension);
	u32 n = _EAMakeIconValue(path, pathSize, value, sizeof(value));
	if (n) CreateAndWrite(name, value);

	// The extension key is written again, and this write decides the outcome.
	if (!CreateAndWrite(extKey, className)) return false;
	if (inDescription && inDescription[0]) {
		n = UMemory::Copy(value, inDescription + 1, inDescription[0]);
		value[n] = 0;
		if (!CreateAndWrite(className, value)) return false;
	}
	KeyName(name, "%#sFile\\shell\\open\\command", inExtension);
	n = _EAMakeOpenCommand(path, pathSize, value, sizeof(value));
	return n && CreateAndWrite(name, value);
}

void *_EAGetProcessHandle(TExternalApp inApp)
{
	return inApp ? inApp->process.hProcess : nullptr;
}

void _EADispose(TExternalApp inApp)
{
	if (!inApp) return;
	::CloseHandle(inApp->process.hThread);
	::CloseHandle(inApp->process.hProcess);
	UMemory::Dispose((TPtr)inApp);
}
