/*
 * Drives the client's half of a folder upload as a state machine that Process advances until it
 * must wait. It reads a 16-bit action word, asks the walker for the next item and sends that
 * item's header. For a file it then reads the server's answer and any resume record, and streams
 * the flattened file in chunks under a growing send window. mStage, mFile and the size fields
 * carry the state between calls, so Process is called again whenever bytes arrive or there is room
 * to send. mDone adds up the flattened bytes sent, skipped or already held by the server.
 */
#include "CMyFolderUpload.h"
#include "CMyDLFldr.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UTransport.h"

namespace {

// The window grows in steps of kWindowStep up to kMaxWindow; a chunk that follows the previous one
// by less than kQuickSecs makes it grow by a second step.
const u32 kWindowStep = 102400;
const u32 kMaxWindow = 2097152;
const u32 kQuickSecs = 10;

}

CMyFolderUpload::CMyFolderUpload(CMyDLFldr *inWalker, u32 inTotalItems)
	: mTotalItems(inTotalItems), mUploadedItems(0), mSkippedItems(0), mDone(0), mSent(0), mFileTotalSize(0),
	  mFileUlSize(0), mSendSize(kWindowStep), mSendSecs(0), mWalker(inWalker), mFile(nullptr), mFileFlattened(0),
	  mResumeHdrSize(0), mStage(kAwaitAction), mWalkOver(false), mSizePending(false)
{
}

CMyFolderUpload::~CMyFolderUpload()
{
	UFileSys::Dispose(mFile);
}

bool CMyFolderUpload::IsFinishing() const
{
	// Finishing means every item has been handed out and the current stream is fully sent with its
	// file released; ReadWord uses this to tell a close at the end from an early one.
	return mUploadedItems >= mTotalItems && mFileUlSize >= mFileTotalSize && !mFile;
}

// Buffered bytes are read before the link is judged. False to return outResult.
bool CMyFolderUpload::ReadWord(TTransport inTransport, u16 &outWord, EResult &outResult)
{
	if (UTransport::GetReceiveSize(inTransport) >= 2) {
		u8 bytes[2];
		UTransport::Receive(inTransport, bytes, 2);
		outWord = ReadBE16(bytes);
		return true;
	}
	if (!UTransport::IsConnected(inTransport)) {
		// A close after the last item, with nothing left unsent, is the server's way of saying it has all.
		bool all = mStage == kAwaitAction && IsFinishing() && !UTransport::GetUnsentSize(inTransport);
		outResult = all ? kDone : kLost;
		return false;
	}
	// Asks to be notified once two bytes are waiting; Process then returns kWaiting with the stage
	// unchanged.
	UTransport::NotifyReceivedSize(inTransport, 2);
	outResult = kWaiting;
	return false;
}

CMyFolderUpload::EResult CMyFolderUpload::Process(TTransport inTransport, u32 inNowSecs)
{
	// mSent counts only this call, so the caller sees what this call handed to the transport.
	mSent = 0;
	EResult result = kWaiting;
	for (;;) {
		u16 word;
		switch (mStage) {
			case kAwaitAction:
				if (!ReadWord(inTransport, word, result)) return result;
				// An action other than 3 is consumed and ignored here; the loop goes on to read
				// the next word.
				if (word != kAction_Next) break;
				if (!SendNextItem(inTransport)) return kDone;
				break;
			case kAwaitFileAnswer:
				if (!ReadWord(inTransport, word, result)) return result;
				// 3 skips the file: its whole flattened size counts as done without being sent.
				if (word == kAction_Next) {
					mDone += mFileFlattened;
					UFileSys::Dispose(mFile);
					mFile = nullptr;
					if (!SendNextItem(inTransport)) return kDone;
				} else if (word == kAction_Send) {
					UFileSys::StartFlatten(mFile);
					SetUpStream(inTransport);
				} else if (word == kAction_Resume) {
					mStage = kResumeLength;
				}
				// A word other than 1, 2 or 3 is dropped and the stage stays, so the answer is
				// read again.
				break;
			case kResumeLength:
				if (!ReadWord(inTransport, word, result)) return result;
				mResumeHdrSize = word;
				mStage = kResumeRecord;
				break;
			case kResumeRecord: {
				// The whole record must be buffered before any of it is read; a zero length gives
				// a null record, passed on with size 0.
				if (UTransport::GetReceiveSize(inTransport) < mResumeHdrSize) {
					if (!UTransport::IsConnected(inTransport)) return kLost;
					UTransport::NotifyReceivedSize(inTransport, mResumeHdrSize);
					return kWaiting;
				}
				StPtr record(mResumeHdrSize ? UMemory::New(mResumeHdrSize) : nullptr);
				if (mResumeHdrSize) UTransport::Receive(inTransport, record, mResumeHdrSize);
				UFileSys::ResumeFlatten(mFile, record, mResumeHdrSize);
				SetUpStream(inTransport);
				break;
			}
			case kSending:
				if (!UTransport::IsConnected(inTransport)) return kLost;
				// A false return leaves the rest of the stream to a later call, made once the
				// transport reports room to send.
				if (!SendChunk(inTransport, inNowSecs)) return kWaiting;
				break;
		}
	}
}

// The next item's header goes out; items whose path does not fit are passed over, counted as handed out.
bool CMyFolderUpload::SendNextItem(TTransport inTransport)
{
	for (;;) {
		u8 buffer[kMaxItemPath];
		u8 *cursor = buffer + sizeof(buffer);
		s16 space = (s16)sizeof(buffer);
		u16 levels = 0;
		bool isFolder = false;
		// The walker writes the item's levels backward from the end of buffer, moving cursor down
		// and space with it; once mWalkOver is set the walker is not asked again.
		TFileSysRef item = mWalkOver ? nullptr : mWalker->GetNextItem(cursor, space, levels, isFolder);
		if (!item) {
			mWalkOver = true;
			return false;
		}
		mUploadedItems++;
		// Under 6 bytes of space there is no room for the header written in front of the levels,
		// and under 2 levels there is nothing below the uploaded folder. A skipped file still adds
		// its flattened size to mDone, so the progress can reach its total.
		if (space < 6 || levels < 2) {
			mSkippedItems++;
			if (!isFolder) {
				u8 name[256];
				UFileSys::GetName(item, name, nullptr);
				mDone += FlattenedSizeOf(name, UFileSys::GetSize64(item));
			}
			continue;
		}
		UFileSys::Dispose(mFile);
		mFile = nullptr;
		mFile = UFileSys::Clone(item);
		// The uploaded folder's own level does not go out.
		cursor += 3 + cursor[2];
		levels--;
		// Example: levels "Pics" (3 + 4 bytes) and "a.jpg" (3 + 5 bytes). The first level is
		// stepped over, so levelBytes is 8, the length field is 12 and levels is 1, and 14 bytes
		// go out.
		u32 levelBytes = (u32)(buffer + sizeof(buffer) - cursor);
		cursor -= 6;
		WriteBE16(cursor, (u16)(4 + levelBytes));
		WriteBE16(cursor + 2, isFolder ? 1 : 0);
		WriteBE16(cursor + 4, levels);
		UTransport::Send(inTransport, cursor, 6 + levelBytes);
		// A folder needs no answer, so its reference is dropped and the next action is awaited.
		if (isFolder) {
			UFileSys::Dispose(mFile);
			mFile = nullptr;
			mStage = kAwaitAction;
		} else {
			u8 name[256];
			UFileSys::GetName(mFile, name, nullptr);
			// The full flattened size is kept so that a skip or a resume can count the part that
			// is not sent.
			mFileFlattened = FlattenedSizeOf(name, UFileSys::GetSize64(mFile));
			mStage = kAwaitFileAnswer;
		}
		return true;
	}
}

void CMyFolderUpload::SetUpStream(TTransport inTransport)
{
	mFileTotalSize = UFileSys::GetFlattenSize(mFile);
	mFileUlSize = 0;
	// The size goes out with the stream's first chunk: on its own it would wait for the server's acknowledgement.
	mSizePending = true;
	(void)inTransport;
	// What the server holds already counts as done.
	if (mFileFlattened > mFileTotalSize) mDone += mFileFlattened - mFileTotalSize;
	mStage = kSending;
}

bool CMyFolderUpload::SendChunk(TTransport inTransport, u32 inNowSecs)
{
	if (mFileUlSize < mFileTotalSize) {
		u32 unsent = UTransport::GetUnsentSize(inTransport);
		// When more than a window is already queued and the transport is not ready, it waits for a
		// ready-to-send notification instead of queuing more.
		if (unsent > mSendSize && !UTransport::IsReadyToSend(inTransport)) {
			UTransport::NotifyReadyToSend(inTransport);
			return false;
		}
		// Small files take a window their own size; larger ones grow it while the connection keeps up.
		if (mFileTotalSize < kWindowStep) {
			if (mSendSize < mFileTotalSize) mSendSize = mFileTotalSize;
		} else {
			if (!unsent) mSendSize += kWindowStep;
			// Example: at 204,800 with an empty queue and the last chunk 3 s ago, both steps apply
			// and the window becomes 409,600.
			if (mSendSecs && inNowSecs - mSendSecs < kQuickSecs) mSendSize += kWindowStep;
		}
		if (mSendSize > kMaxWindow) mSendSize = kMaxWindow;
		mSendSecs = inNowSecs;
		// n is what is left of the stream, at most one window; the first chunk is led by the
		// 4-byte big-endian stream size.
		u32 n = mFileTotalSize - mFileUlSize < mSendSize ? mFileTotalSize - mFileUlSize : mSendSize;
		u32 lead = mSizePending ? 4 : 0;
		void *buffer = UTransport::NewBuffer(lead + n);
		if (lead) WriteBE32(buffer, mFileTotalSize);
		mSizePending = false;
		try {
			// A short read from the flattener raises. The buffer is freed and the connection
			// dropped before the error goes on, because the stream can no longer match its
			// announced size.
			if (UFileSys::ProcessFlatten(mFile, (u8 *)buffer + lead, n) != n) __Fail(errorType_FileSys, 103);
		} catch (...) {
			UTransport::DisposeBuffer(buffer);
			UTransport::Disconnect(inTransport);
			throw;
		}
		UTransport::SendBuffer(inTransport, buffer);
		mFileUlSize += n;
		mDone += n;
		mSent += n;
		// When more remains, it asks for a ready-to-send notification and lets Process return.
		if (mFileUlSize < mFileTotalSize) {
			UTransport::NotifyReadyToSend(inTransport);
			return false;
		}
	}
	// Once the stream is done, the file is released and the sizes are cleared, which IsFinishing
	// relies on; then the next action is awaited.
	UFileSys::Dispose(mFile);
	mFile = nullptr;
	mFileTotalSize = mFileUlSize = 0;
	mStage = kAwaitAction;
	return true;
}
