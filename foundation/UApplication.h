#pragma once
// The program's one framework queue, the event loop over it, and the documents given on the command line.
#include "Base.h"

class UApplication {
public:
	static void Init();
	static void Process();
	static void ProcessAndSleep();
	static void Sleep();	// waits for one native message and dispatches it; a wait checks its condition before
	static void ProcessOnly(const u32 *inIDs);	// ids ended by 0
	static void Run();
	static void Quit();
	static void SetMessageHandler(TMessageProc inProc, void *inContext);
	static void SendMessage(u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
		TMessageProc inProc, void *inContext, void *inObject);
	static void PostMessage(u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
		TMessageProc inProc, void *inContext, void *inObject);
	static void ReplaceMessage(u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
		TMessageProc inProc, void *inContext, void *inObject);
	static void FlushMessages(TMessageProc inProc, void *inContext, void *inObject);
	static TFileSysRef GetDocumentToOpen();	// the caller disposes it; null when none is left
	static TFileSysRef GetAppRef();		// the caller disposes it
	static void SetCanOpenDocuments(bool inFlag);
	static void ShowWantsAttention();

	static TMessageSys GetQueue();
	static bool IsQuitting();
	static bool IsSleeping();

	// A request has gone out whose reply the user waits for; its wait has ended (the reply came, or never will).
	// While a reply is awaited, painting waits a short while for it, so the windows show the answer in one pass.
	static void NoteReplyAwaited();
	static void NoteReplyEnded();
};

// Framework message ids.
enum {
	msg_Timer = 2,
	msg_Quit = 3,
	msg_Draw = 4,
	msg_KeyDown = 5,
	msg_KeyUp = 6,
	msg_KeyRepeat = 7,
	msg_KeyCommand = 8,
	msg_MouseDown = 9,
	msg_MouseUp = 10,
	msg_MouseEnter = 11,
	msg_MouseLeave = 12,
	msg_MouseMove = 13,
	msg_DragEnter = 15,
	msg_DragMove = 16,
	msg_DragLeave = 17,
	msg_Drop = 19,
	msg_Close = 20,
	msg_Zoom = 21,
	msg_Resized = 22,
	msg_ViewHit = 30,
	msg_WindowHit = 31,
	msg_OpenDocuments = 33,
	msg_WindowState = 34,
	msg_SoundFinished = 35,
	msg_OpenURL = 998,
	msg_FrameMenu = 999
};

// The command line kept at start-up, without terminator counted, and how much of it has been consumed.
extern char *_gCmdLineStr;
extern u32 _gCmdLineStrSize;
extern u32 _gCmdLineStrOffset;
// Keeps a copy of the command line unless it is empty or an OLE launch ("-Embedding").
void _KeepCommandLine(const char *inLine);
void _ForgetCommandLine();
// What follows the program name and the blanks after it. A quoted name runs to its closing quote; an unquoted one
// is the program's path (long or short form, ".exe" optional) when the line starts with it, else up to a blank.
const char *_SkipProgramName(const char *inLine, const char *inLongPath, const char *inShortPath);
const char *_GetCommandLineArguments();	// this process's, as _SkipProgramName finds them

// Platform side of the loop.
void _UADrainWindowsQueue(bool inPaintAfterWork);	// painting may wait one pass for pending framework work
void _UAWaitForWindowsMessage();	// waits for one native message and dispatches it
void _UAWoken();	// the wait is over: what is posted from now on runs without a wake-up
bool _UAHasPendingWork();	// framework messages of ordinary priority or above are queued
// Milliseconds painting may still wait for an awaited reply: 0 when none is awaited, or the latest went out
// _gUAReplyPaintHold ago or longer (a setting tests lengthen).
u32 _UAReplyHoldLeft();
extern u32 _gUAReplyPaintHold;
u32 _UARepliesAwaited();	// for checks
void _UAWake();
// A floor above registers what it holds back and must let go before the loop waits; twice is once.
void _UAAddBeforeWait(void (*inProc)());
void _UAInitWakeWindow();
