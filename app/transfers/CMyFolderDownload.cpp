#include "CMyFolderDownload.h"
#include "CorvanePartialFile.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UTransport.h"

namespace {

const u32 kChunkSize = 65536;
const u16 kFolderFlag = 1;

void SendAction(TTransport inTransport, u16 inAction)
{
	u8 bytes[2];
	WriteBE16(bytes, inAction);
	UTransport::Send(inTransport, bytes, 2);
}

// Waits for inSize bytes: false, with a notification asked for, while fewer are there.
bool Have(TTransport inTransport, u32 inSize)
{
	if (UTransport::GetReceiveSize(inTransport) >= inSize) return true;
	UTransport::NotifyReceivedSize(inTransport, inSize);
	return false;
}

bool IsDotLevel(const u8 *inName, u32 inLength)
{
	return (inLength == 1 && inName[0] == '.') || (inLength == 2 && inName[0] == '.' && inName[1] == '.');
}

// The errors of making an item whose parent folder is there: the name itself could not be made.
bool IsUnstorableName(const SError &inError)
{
	return inError.type == errorType_FileSys && (inError.id == 102 || inError.id == 103 || inError.id == 119);
}

}

bool CrossesLink(TFileSysRef inFolder, const u8 *inPath, u32 inSize)
{
	u8 prefix[kFSMaxPathDataSize];
	u16 count = ReadBE16(inPath);
	u32 pos = 2;
	UMemory::Copy(prefix, inPath, inSize);
	for (u16 level = 1; level <= count; level++) {
		pos += 3 + inPath[pos + 2];
		WriteBE16(prefix, level);
		u16 type = kFSItem_Missing;
		StFileSysRef ref(UFileSys::New(inFolder, prefix, pos, nullptr, kFSNullIfNoParent | kFSNullIfMissing, &type));
		if (!ref.mRef) return false;
		if (UFileSys::IsLink(ref.mRef)) return true;
	}
	return false;
}

bool IsSoundItemPath(const u8 *inPath, u32 inSize)
{
	if (!inPath || inSize < 2 || inSize > kFSMaxPathDataSize) return false;
	u32 count = ReadBE16(inPath), pos = 2;
	if (!count) return false;
	for (u32 i = 0; i < count; i++) {
		if (pos + 3 > inSize) return false;
		u32 length = inPath[pos + 2];
		if (!length || pos + 3 + length > inSize || IsDotLevel(inPath + pos + 3, length)) return false;
		pos += 3 + length;
	}
	return pos == inSize;
}

CMyFolderDownload::CMyFolderDownload(TFileSysRef inFolder, u16 inTotalItems)
	: mTotalItems(inTotalItems), mDoneItems(0), mRefusedItems(0), mReceived(0), mResumed(0), mFldr(inFolder),
	  mFile(nullptr), mHeaderSize(0), mFileTotalSize(0), mFileDlSize(0), mStage(kItemLength)
{
}

CMyFolderDownload::~CMyFolderDownload()
{
	if (!mFile) return;
	try {
		UFileSys::Close(mFile);
		if (UFileSys::Exists(mFile, nullptr) && UFileSys::GetSize(mFile) == 0) UFileSys::DeleteFile(mFile);
	} catch (const SError &) {
	}
	UFileSys::Dispose(mFile);
}

CMyFolderDownload::EResult CMyFolderDownload::Process(TTransport inTransport)
{
	EResult result = kWaiting;
	for (;;) {
		if (mDoneItems >= mTotalItems) return kAllDone;
		switch (mStage) {
			case kItemLength: {
				if (!Have(inTransport, 2)) return kWaiting;
				u8 bytes[2];
				UTransport::Receive(inTransport, bytes, 2);
				mHeaderSize = ReadBE16(bytes);
				mStage = kItemHeader;
				break;
			}
			case kItemHeader: {
				if (mHeaderSize && !Have(inTransport, mHeaderSize)) return kWaiting;
				StPtr header(mHeaderSize ? UMemory::New(mHeaderSize) : nullptr);
				if (mHeaderSize) UTransport::Receive(inTransport, header, mHeaderSize);
				mStage = kItemLength;
				if (TakeItem(inTransport, (u8 *)(TPtr)header, mHeaderSize)) return kAllDone;
				break;
			}
			case kStreamSize: {
				if (!Have(inTransport, 4)) return kWaiting;
				u8 bytes[4];
				UTransport::Receive(inTransport, bytes, 4);
				mFileTotalSize = ReadBE32(bytes);
				mFileDlSize = 0;
				mWatch.Reset();
				mStage = kStream;
				break;
			}
			case kStream:
				if (!ReceiveStream(inTransport, result)) return result;
				if (result != kWaiting) return result;
				break;
		}
	}
}

// An item header: true once every item has been dealt with. Unusable headers and paths are refused: the item
// is skipped (action 3), which keeps both sides in step whether it was a file or a folder.
bool CMyFolderDownload::TakeItem(TTransport inTransport, u8 *ioHeader, u32 inSize)
{
	if (inSize < 2 || !ioHeader || !IsSoundItemPath(ioHeader + 2, inSize - 2)) {
		mRefusedItems++;
		return CountItem(inTransport, true);
	}
	bool isFolder = (ReadBE16(ioHeader) & kFolderFlag) != 0;
	u8 *path = ioHeader + 2;
	u32 pathSize = UFileSys::ValidateFilePath(path, inSize - 2);
	if (CrossesLink(mFldr, path, pathSize)) {
		mRefusedItems++;
		return CountItem(inTransport, true);
	}
	u16 type = kFSItem_Missing;
	// An item whose folder never came (or is a file) has nowhere to go inside the target.
	StFileSysRef ref(UFileSys::New(mFldr, path, pathSize, nullptr, kFSNullIfNoParent, &type));
	if (!ref.mRef) {
		mRefusedItems++;
		return CountItem(inTransport, true);
	}
	if (isFolder) {
		if (type <= kFSItem_Missing && !MakeItem(ref.mRef, true)) mRefusedItems++;
		return CountItem(inTransport, true);
	}
	u8 leaf[256];
	UFileSys::GetName(ref.mRef, leaf, nullptr);
	if (TakeFile(inTransport, ref.mRef, leaf)) ref.mRef = nullptr;
	else return CountItem(inTransport, true);
	return false;
}

// Makes the item's folder, or its partial file with a new stream; false when the file system cannot hold an item
// of that name there (a name its platform cannot store, even made safe): that item is skipped and the folder goes
// on. Every other failure (a full disk, a refusal) ends the download.
bool CMyFolderDownload::MakeItem(TFileSysRef inRef, bool inIsFolder)
{
	try {
		if (inIsFolder) UFileSys::CreateFolder(inRef);
		else StartPartialFile(inRef);
	} catch (const SError &e) {
		if (!IsUnstorableName(e)) throw;
		return false;
	}
	return true;
}

// A file item: resumed from its ".cpf", skipped when complete (or when it cannot be taken), else sent anew.
// True when the item's stream follows (the reference is then the reader's).
bool CMyFolderDownload::TakeFile(TTransport inTransport, TFileSysRef inRef, const u8 *inLeaf)
{
	if (inLeaf[0] + 4u > 255) {
		mRefusedItems++;
		return false;
	}
	if (FindPartialFile(inRef, false)) {
		if (UFileSys::IsLink(inRef)) {
			mRefusedItems++;
			return false;
		}
		StHdl record(UFileSys::ResumeUnflatten(inRef));
		u32 size = UMemory::GetSize(record);
		StPtr answer(UMemory::New(4 + size));
		WriteBE16(answer, kAction_Resume);
		WriteBE16((u8 *)(TPtr)answer + 2, (u16)size);
		{
			StHandleLocker lock(record);
			UMemory::Copy((u8 *)(TPtr)answer + 4, lock.Data(), size);
		}
		mFile = inRef;
		mResumed += UFileSys::GetSize(inRef);
		UTransport::Send(inTransport, answer, 4 + size);
		mStage = kStreamSize;
		return true;
	}
	if (UFileSys::Exists(inRef, nullptr)) return false;
	u8 partial[256];
	UMemory::Copy(partial, inLeaf, inLeaf[0] + 1u);
	AddPartialSuffix(partial);
	UFileSys::SetRefName(inRef, partial);
	if (!MakeItem(inRef, false)) {
		mRefusedItems++;
		return false;
	}
	mFile = inRef;
	SendAction(inTransport, kAction_Send);
	mStage = kStreamSize;
	return true;
}

// True once every item has been dealt with; the answer goes out unless the last file has just arrived.
bool CMyFolderDownload::CountItem(TTransport inTransport, bool inAnswerNext)
{
	if (mDoneItems < mTotalItems) mDoneItems++;
	if (inAnswerNext) SendAction(inTransport, kAction_Next);
	return mDoneItems >= mTotalItems;
}

// False to return outResult: waiting for bytes, or the folder done, or a short stream.
bool CMyFolderDownload::ReceiveStream(TTransport inTransport, EResult &outResult)
{
	outResult = kWaiting;
	u8 chunk[kChunkSize];
	while (mFileDlSize < mFileTotalSize) {
		u32 available = UTransport::GetReceiveSize(inTransport);
		if (!available) break;
		u32 left = mFileTotalSize - mFileDlSize;
		u32 n = available < left ? available : left;
		if (n > kChunkSize) n = kChunkSize;
		n = UTransport::Receive(inTransport, chunk, n);
		if (!n) break;
		u32 take = mWatch.Take(chunk, n);
		if (take) UFileSys::ProcessUnflatten(mFile, chunk, take);
		mFileDlSize += n;
		mReceived += n;
	}
	if (mFileDlSize < mFileTotalSize) return false;
	return EndFile(inTransport, outResult);
}

bool CMyFolderDownload::EndFile(TTransport inTransport, EResult &outResult)
{
	if (!mWatch.IsComplete()) {
		UFileSys::StopUnflatten(mFile);
		outResult = kShortStream;
		return false;
	}
	UFileSys::StopUnflatten(mFile);
	u8 name[256];
	UFileSys::GetName(mFile, name, nullptr);
	if (RemovePartialSuffix(name)) UFileSys::SetName(mFile, name);
	UFileSys::Dispose(mFile);
	mFile = nullptr;
	mStage = kItemLength;
	if (mDoneItems + 1 >= mTotalItems) {
		CountItem(inTransport, false);
		outResult = kAllDone;
		return false;
	}
	CountItem(inTransport, true);
	return true;
}
