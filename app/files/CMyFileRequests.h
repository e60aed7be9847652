#pragma once
// The six single-reply requests on the server's items: delete, new folder, get and set information, move and
// alias. Paths are protocol path data given as (pointer, size); the root is none. Names are length-prefixed.
#include "CorvaneTasks.h"

struct SMyFileInfoReply;

enum : u16 {
	tran_DeleteFile = 204,
	tran_NewFolder = 205,
	tran_GetFileInfo = 206,
	tran_SetFileInfo = 207,
	tran_MoveFile = 208,
	tran_MakeFileAlias = 209
};

// What the six share: the item's name for the row and the description, and a reply that tells only of errors.
class CMyFileRequestTask : public CMyTransactTask {
public:
	void Process() override;

	u8 mName[256];	// field 201

protected:
	explicit CMyFileRequestTask(const u8 *inName);
	// Sends the filled request; the row shows inRowFormat with the name for "%#s", at 1 of 2.
	void Send(u16 inType, const char *inRowFormat);
	u32 Describe(u8 *outText, u32 inMaxSize, const char *inFormat, const char *inBare);
	virtual void ReplyTaken() {}	// the reply is in mFieldData, free of errors
};

class CMyDeleteFileTask : public CMyFileRequestTask {
public:
	CMyDeleteFileTask(const void *inPath, u32 inPathSize, const u8 *inName, bool inIsFolder);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyNewFolderTask : public CMyFileRequestTask {
public:
	CMyNewFolderTask(const void *inPath, u32 inPathSize, const u8 *inName);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

// Its reply opens the information window, which takes over the task's copy of the folder's path.
class CMyGetFileInfoTask : public CMyFileRequestTask {
public:
	CMyGetFileInfoTask(const void *inPath, u32 inPathSize, const u8 *inName);
	~CMyGetFileInfoTask() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

	TPtr mPathData;	// none for the root
	u32 mPathSize;

protected:
	void ReplyTaken() override;
};

// An empty new name or comment is not sent.
class CMySetFileInfoTask : public CMyFileRequestTask {
public:
	CMySetFileInfoTask(const void *inPath, u32 inPathSize, const u8 *inName, const u8 *inNewName, const u8 *inComment);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyMoveFileTask : public CMyFileRequestTask {
public:
	CMyMoveFileTask(const u8 *inName, const void *inPath, u32 inPathSize, const void *inNewPath, u32 inNewPathSize);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyMakeFileAliasTask : public CMyFileRequestTask {
public:
	CMyMakeFileAliasTask(const u8 *inName, const void *inPath, u32 inPathSize, const void *inDestPath,
		u32 inDestPathSize);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

// The information window's text of a 206 reply (length-prefixed, one line per caption) and its icon.
void MakeFileInfoText(const SMyFileInfoReply &inInfo, u8 *outText, s32 &outIconID);
