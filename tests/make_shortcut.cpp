// A real shell shortcut, or a junction, for the end-to-end scripts: the system's own objects, not a look-alike.
//   make_shortcut LINK.lnk TARGET        a shell link file to TARGET
//   make_shortcut --junction LINK TARGET a mount point LINK (a new folder) leading to the folder TARGET
// Prints "made LINK" or "failed LINK: reason" and exits 0 only when it was made.
#include <windows.h>
#include <winioctl.h>
#include <shlobj.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Report(bool inMade, const char *inLink, const std::string &inWhy)
{
	if (inMade) std::printf("made %s\n", inLink);
	else std::printf("failed %s: %s\n", inLink, inWhy.c_str());
	return inMade ? 0 : 1;
}

std::string Code(const char *inWhat, unsigned long inCode) { return std::string(inWhat) + " " + std::to_string(inCode); }

int MakeLink(const char *inLink, const char *inTarget)
{
	::CoInitialize(nullptr);
	IShellLinkA *link = nullptr;
	IPersistFile *file = nullptr;
	HRESULT r = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&link);
	if (SUCCEEDED(r)) {
		link->SetPath(inTarget);
		r = link->QueryInterface(IID_IPersistFile, (void **)&file);
		if (SUCCEEDED(r)) {
			WCHAR wide[MAX_PATH];
			::MultiByteToWideChar(CP_ACP, 0, inLink, -1, wide, MAX_PATH);
			r = file->Save(wide, TRUE);
			file->Release();
		}
		link->Release();
	}
	::CoUninitialize();
	return Report(SUCCEEDED(r), inLink, Code("HRESULT", (unsigned long)r));
}

// The reparse data of a mount point: substitute name "\??\TARGET", print name TARGET.
struct SMountPointBuffer {
	DWORD tag;
	WORD dataLength, reserved;
	WORD substituteOffset, substituteLength, printOffset, printLength;
	WCHAR paths[2 * MAX_PATH + 8];
};

int MakeJunction(const char *inLink, const char *inTarget)
{
	char full[MAX_PATH];
	WCHAR target[MAX_PATH];
	DWORD length = ::GetFullPathNameA(inTarget, MAX_PATH, full, nullptr);
	if (!length || length >= MAX_PATH) return Report(false, inLink, "no target");
	int n = ::MultiByteToWideChar(CP_ACP, 0, full, -1, target, MAX_PATH) - 1;
	if (!::CreateDirectoryA(inLink, nullptr)) return Report(false, inLink, Code("CreateDirectory", ::GetLastError()));
	HANDLE h = ::CreateFileA(inLink, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
		FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (h == INVALID_HANDLE_VALUE) return Report(false, inLink, Code("CreateFile", ::GetLastError()));
	SMountPointBuffer b = {};
	b.tag = IO_REPARSE_TAG_MOUNT_POINT;
	std::wstring substitute = L"\\??\\" + std::wstring(target, n);
	b.substituteLength = (WORD)(substitute.size() * 2);
	b.printOffset = (WORD)(b.substituteLength + 2);
	b.printLength = (WORD)(n * 2);
	std::memcpy(b.paths, substitute.c_str(), b.substituteLength);
	std::memcpy((char *)b.paths + b.printOffset, target, b.printLength);
	b.dataLength = (WORD)(8 + b.printOffset + b.printLength + 2);
	DWORD done = 0;
	BOOL ok = ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &b, 8 + b.dataLength, nullptr, 0, &done, nullptr);
	DWORD code = ::GetLastError();
	::CloseHandle(h);
	if (!ok) ::RemoveDirectoryA(inLink);
	return Report(ok != FALSE, inLink, Code("FSCTL_SET_REPARSE_POINT", code));
}

}

int main(int argc, char **argv)
{
	if (argc == 4 && std::strcmp(argv[1], "--junction") == 0) return MakeJunction(argv[2], argv[3]);
	if (argc == 3) return MakeLink(argv[1], argv[2]);
	std::printf("usage: make_shortcut LINK.lnk TARGET | make_shortcut --junction LINK TARGET\n");
	return 2;
}
