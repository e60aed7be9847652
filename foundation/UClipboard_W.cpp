#include "UClipboard.h"
#include "UError.h"
#include "UMemory.h"
#include "Win.h"
#include "UHiddenWindow_W.h"
#include <cstring>

namespace {

HWND gOwnerWindow = nullptr;

// Windows refuses SetClipboardData after EmptyClipboard on a clipboard opened without an owner.
HWND OwnerWindow()
{
	if (gOwnerWindow) return gOwnerWindow;
	gOwnerWindow = _NewHiddenWindow("UClipboard-owner", ::DefWindowProcA);
	return gOwnerWindow;
}

// Closes the clipboard on scope exit when it was opened.
class StClipboard {
public:
	explicit StClipboard(HWND inOwner) : mOpen(::OpenClipboard(inOwner) != 0) {}
	~StClipboard() { if (mOpen) ::CloseClipboard(); }
	StClipboard(const StClipboard &) = delete;
	StClipboard &operator=(const StClipboard &) = delete;
	bool IsOpen() const { return mOpen; }
private:
	bool mOpen;
};

// Keeps a Windows block locked for its scope; Data() is null when it could not be locked.
class StGlobalLocker {
public:
	explicit StGlobalLocker(HGLOBAL inBlock) : mBlock(inBlock), mData(inBlock ? ::GlobalLock(inBlock) : nullptr) {}
	~StGlobalLocker() { if (mData) ::GlobalUnlock(mBlock); }
	StGlobalLocker(const StGlobalLocker &) = delete;
	StGlobalLocker &operator=(const StGlobalLocker &) = delete;
	const void *Data() const { return mData; }
private:
	HGLOBAL mBlock;
	void *mData;
};

// The block is freed and the clipboard closed before the error is raised.
[[noreturn]] void FailSetData(HGLOBAL inBlock, bool inOpen)
{
	DWORD code = ::GetLastError();
	::GlobalFree(inBlock);
	if (inOpen) ::CloseClipboard();
	_FailWinError((s32)code, __FILE__, __LINE__);
}

}

u32 _MIMEToWinClipFormat(const char *inMIMEType)
{
	return inMIMEType && std::strcmp(inMIMEType, "text/plain") == 0 ? CF_TEXT : 0;
}

THdl UClipboard::GetData(const char *inMIMEType)
{
	UINT format = _MIMEToWinClipFormat(inMIMEType);
	if (!format) return nullptr;
	try {
		StClipboard clipboard(OwnerWindow());
		if (!clipboard.IsOpen()) return nullptr;
		HGLOBAL block = ::GetClipboardData(format);
		StGlobalLocker text(block);
		if (!text.Data()) return nullptr;
		// A block without its NUL is read no further than its own end.
		SIZE_T size = ::GlobalSize(block);
		return _ClipTextFromWin(text.Data(), size > 0x7FFFFFFE ? 0x7FFFFFFE : u32(size));
	} catch (...) {
		return nullptr;
	}
}

void UClipboard::SetData(const char *inMIMEType, const void *inData, u32 inSize)
{
	UINT format = _MIMEToWinClipFormat(inMIMEType);
	if (!format) return;
	HWND owner = OwnerWindow();
	StHdl text(_ClipTextToWin(inData, inSize));
	u32 size;
	HGLOBAL block = (HGLOBAL)_HdlToWinHdl(text, size);
	text.Release();
	if (!::OpenClipboard(owner)) FailSetData(block, false);
	if (!::EmptyClipboard()) FailSetData(block, true);
	if (!::SetClipboardData(format, block)) FailSetData(block, true);
	::CloseClipboard();
}
