#include "Corvane.h"
#include "CView.h"
#include "CWindow.h"
#include "UApplication.h"
#include "UError.h"
#include "UExternalApp.h"
#include "UOperatingSystem.h"
#include "UText.h"
#include "UTimer.h"
#include "UTransport.h"
#include <cstring>

CMyApplication *gApp = nullptr;

u32 _GetTestQuitDelay(const char *inLine, u32 inSize)
{
	static const char kSwitch[] = "-QuitAfter ";
	const u32 kSwitchSize = sizeof(kSwitch) - 1;
	if (!inLine || inSize <= kSwitchSize || std::memcmp(inLine, kSwitch, kSwitchSize) != 0) return 0;
	u32 ms = 0;
	const u32 kMaxDelay = 600000;
	for (u32 i = kSwitchSize; i < inSize && inLine[i] >= '0' && inLine[i] <= '9' && ms <= kMaxDelay; i++)
		ms = ms * 10 + (u32)(inLine[i] - '0');
	return ms < kMaxDelay ? ms : kMaxDelay;
}

CMyApplication::CMyApplication() : mQuitTimer(nullptr) {}

CMyApplication::~CMyApplication()
{
	UTimer::Dispose(mQuitTimer);
}

void CMyApplication::StartUp()
{
	if (u32 ms = _GetTestQuitDelay(_gCmdLineStr, _gCmdLineStrSize)) {
		_ForgetCommandLine();	// a switch, not a document
		mQuitTimer = UTimer::StartNew(MessageHandler, this, ms, 0);
	}
	static const u8 kScheme[] = "\x07" "corvane";
	if (!UTransport::IsRegisteredForProtocol(kScheme)) UTransport::RegisterProtocol(kScheme);
	const u8 *kBookmark = (const u8 *)"\x03" "cbm", *kPartialFile = (const u8 *)"\x03" "cpf";
	if (!UExternalApp::IsRegisteredAssociation(kBookmark))
		UExternalApp::RegisterAssociation(kBookmark, (const u8 *)"\x10" "Corvane Bookmark");
	if (!UExternalApp::IsRegisteredAssociation(kPartialFile))
		UExternalApp::RegisterAssociation(kPartialFile, (const u8 *)"\x14" "Corvane Partial File");
}

void CMyApplication::Timer(TTimer inTimer)
{
	if (inTimer == mQuitTimer) UserQuit();
}

int AppMain()
{
	UOperatingSystem::Init();
	try {
		UTransport::Init();
		if (!UTransport::HasTCP()) __Fail(errorType_Transport, 109);
		gApp = new CMyApplication;
		gApp->StartUp();
		gApp->Run();
		delete gApp;
		gApp = nullptr;
	} catch (const SError &err) {
		UError::Alert(err);
		return 1;
	}
	return 0;
}

void CMyApplication::WindowHit(CWindow *inWindow, const SHitMsgData &inHit)
{
	if (inHit.id == kCloseWindowViewID) delete inWindow;
}
