#pragma once
// The client's side of a folder upload after its 16-byte header: the server asks for each item with action 3; the
// client sends the item (u16 L, u16 1 folder or 0 file, the path below the uploaded folder); for a file the server
// answers 1 send, 2 resume (u16 n and an n-byte resume record follow) or 3 skip, and after 1 or 2 the client sends
// the u32 stream size and the flattened stream. Portable: it reads and writes the transport and the walker's files.
#include "Base.h"

class CMyDLFldr;

class CMyFolderUpload {
public:
	enum EResult : u8 {
		kWaiting,	// for the server or for room to send (a notification is asked for)
		kDone,	// the walk is over, or the server closed after the last item
		kLost	// the server closed early
	};
	// The walker (not owned) has handed out the folder itself already.
	CMyFolderUpload(CMyDLFldr *inWalker, u32 inTotalItems);
	~CMyFolderUpload();
	// As far as the bytes waiting and the room to send allow; inNowSecs paces the send window.
	EResult Process(TTransport inTransport, u32 inNowSecs);
	bool IsFinishing() const;	// the last stream has been handed over

	u32 mTotalItems;
	u32 mUploadedItems;	// items handed out, also those skipped
	u32 mSkippedItems;	// items whose path does not fit 1,024 bytes
	u64 mDone;	// flattened bytes sent, resumed or skipped
	u32 mSent;	// bytes handed to the transport this call
	u32 mFileTotalSize;	// the current stream (0 between files)
	u32 mFileUlSize;
	u32 mSendSize;
	u32 mSendSecs;

	enum : u16 { kAction_Send = 1, kAction_Resume = 2, kAction_Next = 3 };
	enum : u32 { kMaxItemPath = 1024 };

private:
	enum EStage : u8 { kAwaitAction, kAwaitFileAnswer, kSending, kResumeLength, kResumeRecord };
	bool ReadWord(TTransport inTransport, u16 &outWord, EResult &outResult);
	bool SendNextItem(TTransport inTransport);	// false when the walk is over
	void SetUpStream(TTransport inTransport);	// the size of the stream, sent with its first chunk
	bool SendChunk(TTransport inTransport, u32 inNowSecs);	// true once the stream is all handed over

	CMyDLFldr *mWalker;
	TFileSysRef mFile;	// a copy of the current item's reference
	u64 mFileFlattened;	// the current file's whole stream
	u16 mResumeHdrSize;
	EStage mStage;
	bool mWalkOver;
	bool mSizePending;	// the stream's size goes out with its first chunk
};
