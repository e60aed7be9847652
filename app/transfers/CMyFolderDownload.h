#pragma once
// The client's side of a folder download after the 18 header bytes: the server offers each item with a header
// (u16 length L, u16 flags with bit 0 for a folder, path data of L - 2 bytes); the client answers 1 send, 3 skip
// or next, or 2 with a resume record; a file's u32 stream size and its flattened stream follow. Portable: it reads
// and writes the transport and the local folder only.
#include "Base.h"
#include "CMyFlatStreamWatch.h"

class CMyFolderDownload {
public:
	enum EResult : u8 {
		kWaiting,	// more bytes are needed (a notification is asked for)
		kAllDone,	// every item has been dealt with
		kShortStream	// a file's stream ended before its DATA fork: its ".cpf" stays
	};
	// inFolder (not owned) receives the items; inTotalItems is the reply's field 220.
	CMyFolderDownload(TFileSysRef inFolder, u16 inTotalItems);
	~CMyFolderDownload();	// the current file is closed, and deleted when nothing came into it
	// As far as the bytes waiting allow.
	EResult Process(TTransport inTransport);

	u16 mTotalItems;
	u16 mDoneItems;	// created, skipped, refused or received
	u16 mRefusedItems;	// items whose header or path could not be taken
	u32 mReceived;	// stream bytes received, over all files
	u32 mResumed;	// sizes of the partial files resumed

	// The first action after the header.
	enum : u16 { kAction_Send = 1, kAction_Resume = 2, kAction_Next = 3 };

private:
	enum EStage : u8 { kItemLength, kItemHeader, kStreamSize, kStream };
	bool TakeItem(TTransport inTransport, u8 *ioHeader, u32 inSize);
	bool TakeFile(TTransport inTransport, TFileSysRef inRef, const u8 *inLeaf);
	bool MakeItem(TFileSysRef inRef, bool inIsFolder);
	bool CountItem(TTransport inTransport, bool inAnswerNext);
	bool ReceiveStream(TTransport inTransport, EResult &outResult);
	bool EndFile(TTransport inTransport, EResult &outResult);

	TFileSysRef mFldr;
	TFileSysRef mFile;	// the current item's partial file
	u32 mHeaderSize;
	u32 mFileTotalSize;
	u32 mFileDlSize;
	EStage mStage;
	CMyFlatStreamWatch mWatch;
};

// Whether item path data is sound: at least one level, every level inside the data and neither empty, "." nor
// "..", nothing left over.
bool IsSoundItemPath(const u8 *inPath, u32 inSize);
// Whether any level of sound path data, from the folder down, is a shortcut, a junction or a link: nothing is
// written through one.
bool CrossesLink(TFileSysRef inFolder, const u8 *inPath, u32 inSize);
