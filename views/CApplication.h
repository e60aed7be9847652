/*
 * Subclasses override the virtual operations. The two static handlers are the entry points handed
 * to the framework, each with an object as context. gApplication points at the instance whose
 * constructor ran last, until that instance is destroyed.
 */
#pragma once
// The application base: initialises the framework in order and turns framework messages into virtual operations.
#include "Base.h"

struct SError;
struct SKeyMsgData;
struct SHitMsgData;
class CWindow;

// The constructor binds Command-Q to this command, and KeyCommand turns it into UserQuit.
enum { cmd_Quit = 10000 };

class CApplication {
public:
	CApplication();
	virtual ~CApplication();
	virtual void Run();
	virtual void UserQuit();
	virtual void Quit();
	virtual void KeyCommand(u32 inCmd, const SKeyMsgData &inKey);
	virtual void Error(const SError &inError);
	virtual void Timer(TTimer inTimer);
	virtual void OpenDocuments();
	virtual void OpenDocument(TFileSysRef inRef);
	virtual void WindowHit(CWindow *inWindow, const SHitMsgData &inHit);

	static void MessageHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);
	static void WindowHitHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);

protected:
	virtual void HandleMessage(void *inObject, u32 inMsg, const void *inData, u32 inDataSize);
};

extern CApplication *gApplication;
