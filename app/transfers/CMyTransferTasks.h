#pragma once
// The five transfer tasks as stand-ins: each keeps what it was started with, shows its row, waits its turn in
// the client's transfer queue and then finishes without moving a byte; a line a transfer goes to the file that the
// environment's CORVANE_TRANSFER_TRACE names. Paths are protocol path data given as (pointer, size), none for the
// root; names are length-prefixed.
#include "CorvaneTasks.h"
#include "UFileSys.h"

enum : u32 {
	kTransfer_DownloadFile = 1,
	kTransfer_DownloadFolder = 2,
	kTransfer_UploadFile = 3,
	kTransfer_UploadFolder = 4,
	kTransfer_ViewFile = 5
};

// What a transfer was started with.
struct SMyTransferArgs {
	u32 kind;	// kTransfer_...
	u8 path[kFSMaxPathDataSize];	// the server folder, as far as the framework's largest path reaches
	u32 pathSize;
	u8 name[256];	// the item's name on the server; for an upload the local item's own name
	u8 localName[256];	// a file download's local name
	char localPath[kFSMaxPathSize];	// the local reference's full path; empty when there is none
	u32 viewType;	// a preview's 'TEXT', 'JPEG', 'GIFf', 'PICT' or 'BMP '
	bool resume, queued, create, newWindow;
	bool *doneFlag;	// set when the task goes
};
// The last transfer started, kept after its task is gone; serial counts the transfers started.
extern SMyTransferArgs gLastTransferArgs;
extern u32 gTransferSerial;

// Stand-in until transfers are built: what the five share.
class CMyTransferTask : public CMyTransactTask {
public:
	~CMyTransferTask() override;	// sets the done flag
	void Process() override;	// waits for its turn when queued, then finishes
	bool QueueUnder() override;	// true while unfinished
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
	void Start();	// a queued task goes at once

	SMyTransferArgs mArgs;
	TFileSysRef mLocalRef;	// owned copy; none for a preview

protected:
	// inRow has "%#s" for the name cut to inRowNameMax, and a second form for a queued task; inDesc is the
	// description with the whole name, inBareDesc the one without.
	CMyTransferTask(u32 inKind, const void *inPath, u32 inPathSize, const u8 *inName, TFileSysRef inLocalRef,
		bool inQueued, bool *inDoneFlag);
	void ShowRow(const char *inRow, const char *inQueuedRow, u32 inRowNameMax, const char *inDesc,
		const char *inBareDesc);

private:
	const char *mDesc;
	const char *mBareDesc;
};

// Stand-in until transfers are built: a file into the local target (create: the task makes the partial file).
class CMyDownloadFileTask : public CMyTransferTask {
public:
	CMyDownloadFileTask(const void *inPath, u32 inPathSize, const u8 *inItemName, const u8 *inLocalName,
		TFileSysRef inTarget, bool inResume, bool inQueued, bool inCreate, bool *inDoneFlag);
};

// Stand-in until transfers are built: a server folder into a local folder.
class CMyDownloadFldrTask : public CMyTransferTask {
public:
	CMyDownloadFldrTask(const void *inPath, u32 inPathSize, const u8 *inFolderName, TFileSysRef inLocalFolder,
		bool inResume, bool inQueued, bool inCreate, bool *inDoneFlag);
};

// Stand-in until transfers are built: a local file into a server folder, whose listing it marks stale.
class CMyUploadFileTask : public CMyTransferTask {
public:
	CMyUploadFileTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFile, bool inResume, bool inQueued);
};

// Stand-in until transfers are built: a local folder into a server folder, whose listing it marks stale.
class CMyUploadFldrTask : public CMyTransferTask {
public:
	CMyUploadFldrTask(const void *inPath, u32 inPathSize, TFileSysRef inLocalFolder, bool inResume, bool inQueued);
};

// Stand-in until transfers are built: a preview of a server file.
class CMyViewFileTask : public CMyTransferTask {
public:
	CMyViewFileTask(const void *inPath, u32 inPathSize, const u8 *inName, u32 inViewType, bool inQueued,
		bool inNewWindow);
};
