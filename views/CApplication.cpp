/*
 * Starts the framework's services in a fixed order, makes itself the global application, and
 * routes framework messages to virtual operations. Run and Quit call through to UApplication.
 * Timer, OpenDocument and WindowHit are empty, for subclasses to override.
 */
#include "CApplication.h"
#include "CWindowList.h"
#include "UApplication.h"
#include "UDragAndDrop.h"
#include "UError.h"
#include "UFileSys.h"
#include "UGraphics.h"
#include "UKeyboard.h"
#include "UMessageSys.h"
#include "UOperatingSystem.h"
#include "URegion.h"
#include "UTimer.h"
#include "UTooltip.h"
#include "UWindow.h"
#include <cstring>

CApplication *gApplication = nullptr;

CApplication::CApplication()
{
	UOperatingSystem::Init();
	UApplication::Init();
	UTimer::Init();
	UWindow::Init();
	_CWInstallWindowHooks();
	UGraphics::Init();
	URegion::Init();
	if (UDragAndDrop::IsAvailable()) UDragAndDrop::Init();
	UTooltip::Init();
	gApplication = this;
	UApplication::SetMessageHandler(MessageHandler, this);
	// Modifier 0x10 never occurs on this platform: the application installs its own shortcuts.
	static const SKeyCmd kQuitKey = {cmd_Quit, 'q', kMod_Command};
	UWindow::InstallKeyCommands(&kQuitKey, 1, MessageHandler, this);
}

CApplication::~CApplication()
{
	// Only the instance recorded in gApplication unregisters the handler and clears the window
	// list; any other instance leaves them as they are.
	if (gApplication != this) return;
	gApplication = nullptr;
	UApplication::SetMessageHandler(nullptr, nullptr);
	gWindowList.ClearWindowList();
}

void CApplication::Run()
{
	UApplication::Run();
}

void CApplication::UserQuit()
{
	Quit();
}

void CApplication::Quit()
{
	UApplication::Quit();
}

void CApplication::KeyCommand(u32 inCmd, const SKeyMsgData &)
{
	if (inCmd == cmd_Quit) UserQuit();
}

void CApplication::Error(const SError &inError)
{
	if (!inError.silent) UError::Alert(inError);
}

void CApplication::Timer(TTimer) {}

void CApplication::OpenDocuments()
{
	// Asks for documents one at a time until none is left; StFileSysRef holds each reference for
	// the body of the loop.
	while (TFileSysRef ref = UApplication::GetDocumentToOpen()) {
		StFileSysRef holder(ref);
		OpenDocument(ref);
	}
}

void CApplication::OpenDocument(TFileSysRef) {}

void CApplication::WindowHit(CWindow *, const SHitMsgData &) {}

void CApplication::HandleMessage(void *inObject, u32 inMsg, const void *inData, u32 inDataSize)
{
	switch (inMsg) {
		case msg_Error: {
			SError err(0, 0);
			// An error message whose data is shorter than an SError is dropped.
			if (inDataSize < sizeof(err)) return;
			std::memcpy(&err, inData, sizeof(err));
			Error(err);
			break;
		}
		case msg_Timer:
			Timer((TTimer)inObject);
			break;
		case msg_Quit:
			UserQuit();
			break;
		case msg_KeyCommand: {
			SKeyMsgData key = {};
			u32 cmd;
			// The data is the command followed by as much key data as was sent. With 10 bytes, 4
			// give the command and 6 fill the start of key, while the rest of key stays zero. The
			// size check keeps the subtraction from wrapping.
			if (inDataSize < sizeof(cmd)) return;
			std::memcpy(&cmd, inData, sizeof(cmd));
			std::memcpy(&key, (const u8 *)inData + sizeof(cmd),
				inDataSize - sizeof(cmd) < sizeof(key) ? inDataSize - sizeof(cmd) : sizeof(key));
			KeyCommand(cmd, key);
			break;
		}
		case msg_OpenDocuments:
			OpenDocuments();
			break;
		default:
			break;
	}
}

void CApplication::MessageHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize)
{
	static_cast<CApplication *>(inContext)->HandleMessage(inObject, inMsg, inData, inDataSize);
}

void CApplication::WindowHitHandler(void *inContext, void *, u32, const void *inData, u32)
{
	// The context is the window that was hit; hits that arrive while no application exists are
	// dropped.
	if (gApplication) gApplication->WindowHit(static_cast<CWindow *>(inContext), *static_cast<const SHitMsgData *>(inData));
}
