#include "UApplication.h"
#include "UDateTime.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UMessageSys.h"
#include "UProgramCleanup.h"
#include "UText.h"
#include "UURLText.h"
#include <cstring>

u32 _gUAReplyPaintHold = 30;
char *_gCmdLineStr = nullptr;
u32 _gCmdLineStrSize = 0;
u32 _gCmdLineStrOffset = 0;

namespace {

TMessageSys gQueue = nullptr;
bool gQuit = false;
bool gSleeping = false;
const u32 kMaxBeforeWait = 4;
void (*gBeforeWait[kMaxBeforeWait])();
u32 gBeforeWaitCount = 0;
u32 gRepliesAwaited = 0;
u32 gReplyAwaitedAt = 0;	// when the latest of them went out

TMessageSys Queue()
{
	Require(gQueue);
	return gQueue;
}

void ExecuteAll(const u32 *inFilter)
{
	while (UMessageSys::Execute(Queue(), inFilter)) {}
}

void PostURL(const char *inText, u32 inSize)
{
	UMessageSys::Post(Queue(), msg_OpenURL, inText, inSize, 0, nullptr, nullptr, nullptr);
	_UAWake();
}

bool IsURL(const char *inText, u32 inSize)
{
	u32 offset, length;
	return _GetURLAddress(inText, inSize, offset, length);
}

// A document item: a URL goes to the queue as message 998, a path becomes a reference.
TFileSysRef OpenItem(const char *inText, u32 inSize)
{
	if (inSize == 0) return nullptr;	// blanks in a row, or empty quotes, name nothing
	if (IsURL(inText, inSize)) {
		PostURL(inText, inSize);
		return nullptr;
	}
	return _FSNewRefFromWinPath(inText, inSize);
}

// Opens the item that ends the kept text, then lets the text go, also when opening fails.
TFileSysRef OpenLastItem(const char *inText, u32 inSize)
{
	struct StForget {
		~StForget() { _ForgetCommandLine(); }
	} forget;
	return OpenItem(inText, inSize);
}

bool IsArgumentBreak(char inChar)
{
	return inChar == 0 || inChar == ' ' || inChar == '\t';
}

// The length of the program path at the start of an unquoted line, 0 when the line does not start with it.
u32 ProgramPathLength(const char *inLine, const char *inPath)
{
	if (!inPath || !*inPath) return 0;
	u32 lineSize = (u32)std::strlen(inLine), pathSize = (u32)std::strlen(inPath);
	u32 bare = pathSize > 4 && UText::CompareInsensitive(inPath + pathSize - 4, ".exe", 4) == 0 ? pathSize - 4 : 0;
	const u32 sizes[] = {pathSize, bare};
	for (u32 size : sizes) {
		if (size && size <= lineSize && UText::CompareInsensitive(inLine, inPath, size) == 0 &&
			IsArgumentBreak(inLine[size]))
			return size;
	}
	return 0;
}

}

const char *_SkipProgramName(const char *inLine, const char *inLongPath, const char *inShortPath)
{
	if (!inLine) return "";
	const char *p = inLine;
	if (*p == '"') {
		p = std::strchr(p + 1, '"');
		p = p ? p + 1 : inLine + std::strlen(inLine);
	} else if (u32 n = ProgramPathLength(p, inLongPath)) {
		p += n;
	} else if (u32 m = ProgramPathLength(p, inShortPath)) {
		p += m;
	} else {
		while (*p && *p != ' ' && *p != '\t') p++;
	}
	while (*p && (u8)*p < '!') p++;
	return p;
}

void _KeepCommandLine(const char *inLine)
{
	_ForgetCommandLine();
	u32 size = inLine ? (u32)std::strlen(inLine) : 0;
	if (size == 0) return;
	if (size >= 10 && UText::CompareInsensitive(inLine, "-Embedding", 10) == 0) return;
	_gCmdLineStr = (char *)UMemory::New(inLine, size + 1);
	_gCmdLineStrSize = size;
}

void _ForgetCommandLine()
{
	UMemory::Dispose((TPtr)_gCmdLineStr);
	_gCmdLineStr = nullptr;
	_gCmdLineStrSize = _gCmdLineStrOffset = 0;
}

void UApplication::Init()
{
	_UAInitWakeWindow();
	if (gQueue) return;
	gQueue = UMessageSys::New();
	if (_gCmdLineStr) UMessageSys::Post(gQueue, msg_OpenDocuments, nullptr, 0, 0, nullptr, nullptr, nullptr);
}

void UApplication::Process()
{
	_UADrainWindowsQueue(true);
	ExecuteAll(nullptr);
}

void UApplication::ProcessAndSleep()
{
	Process();
	Sleep();
}

// Sleeping lasts while the loop waits; the platform ends it before the dispatch of the message that ended the wait.
// A post made during that dispatch needs no wake-up: the loop runs the queue as soon as the dispatch returns.
void UApplication::Sleep()
{
	for (u32 i = 0; i < gBeforeWaitCount; i++) gBeforeWait[i]();
	gSleeping = true;
	_UAWaitForWindowsMessage();
	gSleeping = false;
}

void _UAAddBeforeWait(void (*inProc)())
{
	for (u32 i = 0; i < gBeforeWaitCount; i++)
		if (gBeforeWait[i] == inProc) return;
	if (gBeforeWaitCount == kMaxBeforeWait) __Fail(errorType_Memory, 101);
	gBeforeWait[gBeforeWaitCount++] = inProc;
}

void _UAWoken()
{
	gSleeping = false;
}

bool _UAHasPendingWork()
{
	return gQueue && UMessageSys::HasPending(gQueue, 0);
}

void UApplication::NoteReplyAwaited()
{
	gRepliesAwaited++;
	gReplyAwaitedAt = UDateTime::GetMilliseconds();
}

void UApplication::NoteReplyEnded()
{
	if (gRepliesAwaited) gRepliesAwaited--;
}

// A reply that stays out past the hold (a slow server, a lost one) holds nothing back any more.
u32 _UAReplyHoldLeft()
{
	if (!gRepliesAwaited) return 0;
	u32 since = UDateTime::GetMilliseconds() - gReplyAwaitedAt;
	return since < _gUAReplyPaintHold ? _gUAReplyPaintHold - since : 0;
}

u32 _UARepliesAwaited()
{
	return gRepliesAwaited;
}

void UApplication::ProcessOnly(const u32 *inIDs)
{
	_UADrainWindowsQueue(false);	// what it leaves queued must not hold painting back
	ExecuteAll(inIDs);
}

void UApplication::Run()
{
	while (!gQuit) {
		Process();
		if (gQuit) break;
		Process();
		Sleep();
	}
}

void UApplication::Quit()
{
	UProgramCleanup::CleanupAppl();
	gQuit = true;
}

void UApplication::SetMessageHandler(TMessageProc inProc, void *inContext)
{
	UMessageSys::SetDefaultProc(Queue(), inProc, inContext);
}

void UApplication::SendMessage(u32 inMsg, const void *inData, u32 inDataSize, s16, TMessageProc inProc,
	void *inContext, void *inObject)
{
	if (!inProc) UMessageSys::GetDefaultProc(Queue(), inProc, inContext);
	if (!inProc) return;
	try {
		inProc(inContext, inObject, inMsg, inData, inDataSize);
	} catch (const SError &err) {
		if (inMsg != msg_Error) UMessageSys::Post(Queue(), msg_Error, &err, sizeof(err), 10, nullptr, nullptr, nullptr);
	}
}

void UApplication::PostMessage(u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority, TMessageProc inProc,
	void *inContext, void *inObject)
{
	UMessageSys::Post(Queue(), inMsg, inData, inDataSize, inPriority, inProc, inContext, inObject);
	if (gSleeping) _UAWake();
}

void UApplication::ReplaceMessage(u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
	TMessageProc inProc, void *inContext, void *inObject)
{
	UMessageSys::Replace(Queue(), inMsg, inData, inDataSize, inPriority, inProc, inContext, inObject);
}

void UApplication::FlushMessages(TMessageProc inProc, void *inContext, void *inObject)
{
	if (gQueue) UMessageSys::Flush(gQueue, inProc, inContext, inObject);
}

TFileSysRef UApplication::GetDocumentToOpen()
{
	while (_gCmdLineStr) {
		char *p = _gCmdLineStr + _gCmdLineStrOffset;
		u32 m = _gCmdLineStrSize - _gCmdLineStrOffset;
		if (_gCmdLineStrOffset == 0 && UMemory::SearchByte(':', p, m) == UMemory::SearchByteBackwards(':', p, m)) {
			// At most one colon: one path, blanks and all.
			if (m && p[0] == '"') { p++; m--; }
			if (m && p[m - 1] == '"') m--;
			return OpenLastItem(p, m);
		}
		const char *blank = (const char *)UMemory::SearchByte(' ', p, m);
		u32 length = blank ? (u32)(blank - p) : m;
		_gCmdLineStrOffset += length + 1;
		TFileSysRef ref = _gCmdLineStrOffset >= _gCmdLineStrSize ? OpenLastItem(p, length) : OpenItem(p, length);
		if (ref) return ref;
	}
	return nullptr;
}

TFileSysRef UApplication::GetAppRef()
{
	return _FSGetModuleRef();
}

void UApplication::SetCanOpenDocuments(bool) {}

void UApplication::ShowWantsAttention() {}

TMessageSys UApplication::GetQueue()
{
	return gQueue;
}

bool UApplication::IsQuitting()
{
	return gQuit;
}

bool UApplication::IsSleeping()
{
	return gSleeping;
}
