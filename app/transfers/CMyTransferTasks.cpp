/*
 * Gives each transfer task a record of the arguments it was created with, a progress row and a
 * place in the client's transfer queue. The constructors fill mArgs and call ShowRow, which shows
 * the row, copies the record to gLastTransferArgs, increments gTransferSerial and writes a trace
 * line. Process waits while the task is queued and not first, then sets the progress full and
 * finishes without moving data. The destructor sets the caller's done flag, and the upload tasks
 * mark the server folder's cached listing as changed.
 */
#include "CMyTransferTasks.h"
#include "Corvane.h"
#include "UMemory.h"
#include "UText.h"
#include <cstdio>
#include <cstdlib>
#include <string>

SMyTransferArgs gLastTransferArgs;
u32 gTransferSerial = 0;

namespace {

const u8 kEmptyText[1] = {0};

void AppendHex(std::string &ioLine, const u8 *inData, u32 inSize)
{
	// Each byte becomes two uppercase digits, high nibble first, so 0x2F gives "2F".
	static const char kDigits[] = "0123456789ABCDEF";
	for (u32 i = 0; i < inSize; i++) {
		ioLine += kDigits[inData[i] >> 4];
		ioLine += kDigits[inData[i] & 15];
	}
}

// The end-to-end tests read what each transfer was started with from the file this setting names.
void TraceTransfer(const SMyTransferArgs &inArgs)
{
	const char *trace = std::getenv("CORVANE_TRANSFER_TRACE");
	// Nothing is written when the setting is unset or empty. Otherwise one line is appended per
	// transfer, with the name and path as hex so binary path data stays on one line. A file that
	// cannot be opened is passed over.
	if (!trace || !trace[0]) return;
	std::string line = "transfer kind=" + std::to_string(inArgs.kind) + " queued=" + std::to_string(inArgs.queued) +
		" resume=" + std::to_string(inArgs.resume) + " create=" + std::to_string(inArgs.create) + " name=";
	AppendHex(line, inArgs.name + 1, inArgs.name[0]);
	line += " path=";
	AppendHex(line, inArgs.path, inArgs.pathSize);
	line += " local=" + std::string(inArgs.localPath) + "\n";
	if (std::FILE *f = std::fopen(trace, "ab")) {
		std::fwrite(line.data(), 1, line.size(), f);
		std::fclose(f);
	}
}

void CopyLocalPath(TFileSysRef inRef, char *outPath)
{
	outPath[0] = 0;
	if (!inRef) return;
	// The returned length places the terminator, and the bound leaves a byte for it; a null
	// reference gives an empty path.
	outPath[_GetWinPath(inRef, outPath, kFSMaxPathSize - 1)] = 0;
}

}	// namespace

CMyTransferTask::CMyTransferTask(u32 inKind, const void *inPath, u32 inPathSize, const u8 *inName,
	TFileSysRef inLocalRef, bool inQueued, bool *inDoneFlag)
	: CMyTransactTask(kEmptyText), mLocalRef(nullptr), mDesc(""), mBareDesc("")
{
	// Clearing first leaves every field not set below at zero, false or null, and the trace and
	// gLastTransferArgs show them that way.
	UMemory::Clear(&mArgs, sizeof(mArgs));
	mArgs.kind = inKind;
	if (inPath && inPathSize) {
		// Path data longer than the record can hold is cut to kFSMaxPathDataSize; no path, or a
		// size of 0, leaves pathSize at 0.
		mArgs.pathSize = inPathSize < kFSMaxPathDataSize ? inPathSize : kFSMaxPathDataSize;
		UMemory::Copy(mArgs.path, inPath, mArgs.pathSize);
	}
	_CopyPString(mArgs.name, inName, 255);
	mArgs.queued = inQueued;
	mArgs.doneFlag = inDoneFlag;
	if (inLocalRef) {
		// The reference is cloned so the task owns its own copy, released in the destructor; the
		// full path is taken at once for the trace.
		mLocalRef = UFileSys::Clone(inLocalRef);
		CopyLocalPath(mLocalRef, mArgs.localPath);
	}
	// A queued task starts at stage 0, which Process and Start treat as waiting.
	if (inQueued) mStage = 0;
}

CMyTransferTask::~CMyTransferTask()
{
	UFileSys::Dispose(mLocalRef);
	// The done flag tells its owner that the task is gone, however it ended.
	if (mArgs.doneFlag) *mArgs.doneFlag = true;
}

void CMyTransferTask::ShowRow(const char *inRow, const char *inQueuedRow, u32 inRowNameMax, const char *inDesc,
	const char *inBareDesc)
{
	// Only the pointers are kept, so the descriptions must outlive the task; each caller here
	// passes a literal.
	mDesc = inDesc;
	mBareDesc = inBareDesc;
	u8 name[256], row[256];
	_CopyPString(name, mArgs.name, inRowNameMax);
	row[0] = (u8)UText::Format(row + 1, 255, mArgs.queued ? inQueuedRow : inRow, name);
	SetProgress(0, 1, row);
	// The record is copied only when the row is shown, after the subclass constructor has filled
	// its own fields.
	gLastTransferArgs = mArgs;
	gTransferSerial++;
	TraceTransfer(mArgs);
	gApp->ScheduleTaskProcess();
}

void CMyTransferTask::Process()
{
	if (mStage == 0) {
		// A queued task returns here until the application reports it first; after that it
		// finishes at once with the progress full.
		if (!gApp->IsFirstQueuedTask(this)) return;
		mStage = 1;
	}
	SetProgress(1, 1);
	Finish();
}

bool CMyTransferTask::QueueUnder()
{
	return !mIsFinished;
}

void CMyTransferTask::Start()
{
	if (mStage != 0) return;
	mStage = 1;
	gApp->ScheduleTaskProcess();
}

u32 CMyTransferTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	// With a name, the description carries it; an empty name falls back to the bare description.
	if (mArgs.name[0]) return FormatShortDesc(outText, inMaxSize, mDesc, mArgs.name);
	return UText::Format(outText, inMaxSize, "%s", mBareDesc);
}

CMyDownloadFileTask::CMyDownloadFileTask(const void *inPath, u32 inPathSize, const u8 *inItemName,
	const u8 *inLocalName, TFileSysRef inTarget, bool inResume, bool inQueued, bool inCreate, bool *inDoneFlag)
	: CMyTransferTask(kTransfer_DownloadFile, inPath, inPathSize, inItemName, inTarget, inQueued, inDoneFlag)
{
	_CopyPString(mArgs.localName, inLocalName, 255);
	mArgs.resume = inResume;
	mArgs.create = inCreate;
	ShowRow("Downloading \xD2%#s\xD3", "Downloading \xD2%#s\xD3 (queued)", 255, "Downloading file: %#s...",
		"Downloading file...");
}

CMyDownloadFldrTask::CMyDownloadFldrTask(const void *inPath, u32 inPathSize, const u8 *inFolderName,
	TFileSysRef inLocalFolder, bool inResume, bool inQueued, bool inCreate, bool *inDoneFlag)
	: CMyTransferTask(kTransfer_DownloadFolder, inPath, inPathSize, inFolderName, inLocalFolder, inQueued, inDoneFlag)
{
	_CopyPString(mArgs.localName, inFolderName, 255);
	mArgs.resume = inResume;
	mArgs.create = inCreate;
	ShowRow("Downloading Folder \xD2%#s\xD3", "Downloading Folder \xD2%#s\xD3 (queued)", 255,
		"Downloading folder: %#s...", "Downloading folder...");
}

// An upload is named after its local item.
static void LocalName(TFileSysRef inRef, u8 *outName)
{
	outName[0] = 0;
	if (inRef) UFileSys::GetName(inRef, outName, nullptr);
}

CMyUploadFileTask::CMyUploadFileTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFile, bool inResume,
	bool inQueued)
	: CMyTransferTask(kTransfer_UploadFile, inPath, inPathSize, nullptr, inLocalFile, inQueued, nullptr)
{
	// The name is read from the cloned local reference; with no reference it stays empty.
	LocalName(mLocalRef, mArgs.name);
	mArgs.resume = inResume;
	ShowRow("Uploading \xD2%#s\xD3", "Uploading \xD2%#s\xD3 (queued)", 255, "Uploading file: %#s...",
		"Uploading file...");
	// The server folder's cached listing is marked as changed once the row has been shown.
	gApp->ChangedCacheFileList(inPath, inPathSize);
}

CMyUploadFldrTask::CMyUploadFldrTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFolder, bool inResume,
	bool inQueued)
	: CMyTransferTask(kTransfer_UploadFolder, inPath, inPathSize, nullptr, inLocalFolder, inQueued, nullptr)
{
	LocalName(mLocalRef, mArgs.name);
	mArgs.resume = inResume;
	ShowRow("Uploading folder \xD2%#s\xD3", "Uploading folder \xD2%#s\xD3 (queued)", 255,
		"Uploading folder: %#s...", "Uploading folder...");
	gApp->ChangedCacheFileList(inPath, inPathSize);
}

CMyViewFileTask::CMyViewFileTask(const void *inPath, u32 inPathSize, const u8 *inName, u32 inViewType,
	bool inQueued, bool inNewWindow)
	: CMyTransferTask(kTransfer_ViewFile, inPath, inPathSize, inName, nullptr, inQueued, nullptr)
{
	mArgs.viewType = inViewType;
	mArgs.newWindow = inNewWindow;
	// A preview's row cuts the name to 31 characters, while the other tasks allow 255.
	ShowRow("Viewing \xD2%#s\xD3", "Viewing \xD2%#s\xD3 (queued)", 31, "Viewing file: %#s...", "Viewing file...");
}
