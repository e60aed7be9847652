/*
 * Backs a named document with a generated file. CTempFile keeps the user-facing name, the
 * generated name and an info string. It opens the file around each read or write, and deletes the
 * file on destruction if it still exists. CEncodedTempFile scrambles bytes of its first write and
 * records size, creation stamp and two checksum windows so IsValidFile can detect outside changes;
 * its reads unscramble. CPurgedTempFile uses the file as a ring buffer of mCapacity bytes.
 * CGeneralFile works on a file named by the caller.
 */
#include "CTempFile.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMath.h"
#include "UMemory.h"
#include "UText.h"

u32 CTempFile::mTempCount = 0;

namespace {

const u32 kBINA = 0x42494E41;
const u32 kPICT = 0x50494354;
const u32 kNameTries = 65536;
const u32 kWindow = 64;
const u32 kCrcInitial = 0x2A5F1C3B;
const u32 kAdlerInitial = 1;
const u32 kPictHeader = 512;
const u32 kNoOffset = 0xFFFFFFFF;

// Per pass: pass 0 adds 17 at offset 3 and pass 1 subtracts 46 at offset 16; RandomAmount gives
// 101, then 154.
u32 FixedPosition(u32 inPass) { return inPass * 13 + 3; }
u8 FixedAmount(u32 inPass) { return (u8)(inPass * 29 + 17); }
u8 RandomAmount(u32 inPass) { return (u8)(inPass * 53 + 101); }

void Change(u8 &ioByte, u8 inAmount, u32 inPass, bool inUndo)
{
	// Undo flips the direction, so the same pass and amount restore the byte modulo 256.
	bool add = (inPass % 2 == 0) != inUndo;
	ioByte = add ? (u8)(ioByte + inAmount) : (u8)(ioByte - inAmount);
}

void CopyPStr(u8 *outText, const u8 *inText, u32 inMax)
{
	// A null source copies as empty; the length is cut to inMax, so outText needs inMax + 1 bytes.
	u32 n = inText ? inText[0] : 0;
	if (n > inMax) n = inMax;
	outText[0] = (u8)n;
	if (n) UMemory::Copy(outText + 1, inText + 1, n);
}

// A new empty file under a name no other file has: existing names are passed over, never reused.
TFileSysRef NewUniqueFile(TFileSysRef inFolder, const char *inFormat, u8 *outName)
{
	for (u32 tries = 0; tries < kNameTries; tries++) {
		u8 name[32];
		// The shared counter is cut to 16 bits for the name, so numbers repeat after 65536 files;
		// kNameTries bounds the search to one full round.
		name[0] = (u8)UText::Format(name + 1, 30, inFormat, (unsigned short)CTempFile::mTempCount++);
		StFileSysRef ref(UFileSys::New(inFolder, nullptr, name, 0, nullptr));
		try {
			UFileSys::CreateFile(ref.mRef, 0, 0);
		} catch (const SError &err) {
			// Only this file-system error moves on to the next number; any other error propagates.
			if (err.type == errorType_FileSys && err.id == 115) continue;
			throw;
		}
		if (outName) CopyPStr(outName, name, 19);
		TFileSysRef made = ref.mRef;
		ref.mRef = nullptr;
		return made;
	}
	__Fail(errorType_FileSys, 115);
}

bool FileExists(TFileSysRef inRef) { return inRef && UFileSys::Exists(inRef, nullptr); }

}

CTempFile::CTempFile() : mFile(nullptr), mTypeCode(kBINA)
{
	mFileName[0] = mTempFileName[0] = mFileInfo[0] = 0;
}

CTempFile::~CTempFile()
{
	// A failing delete is swallowed so it does not throw out of the destructor; the reference is
	// disposed either way.
	try {
		if (FileExists(mFile)) UFileSys::DeleteFile(mFile);
	} catch (const SError &) {
	}
	UFileSys::Dispose(mFile);
}

void CTempFile::ClearFields()
{
	UFileSys::Dispose(mFile);
	mFile = nullptr;
	mFileName[0] = mTempFileName[0] = mFileInfo[0] = 0;
	// Zeroes the type code too, unlike the constructor, which sets kBINA.
	mTypeCode = 0;
}

void CTempFile::SetTempFile(const u8 *inName, u32 inTypeCode)
{
	// A null or empty name deletes and drops the current file but keeps the stored names and type.
	if (!inName || !inName[0]) {
		if (FileExists(mFile)) UFileSys::DeleteFile(mFile);
		UFileSys::Dispose(mFile);
		mFile = nullptr;
		return;
	}
	CopyPStr(mFileName, inName, 255);
	mTypeCode = inTypeCode;
	UFileSys::Dispose(mFile);
	mFile = nullptr;
	// The file on disk gets a generated numbered name in the temporary folder; mFileName is kept
	// for saving and matching.
	mFile = NewUniqueFile(kTempFolder, "CRVC%hu", mTempFileName);
}

void CTempFile::SetFileInfo(const u8 *inInfo)
{
	if (inInfo && inInfo[0]) CopyPStr(mFileInfo, inInfo, 63);
}

bool CTempFile::GetFileInfo(u8 *outInfo, u32 inMaxSize) const
{
	if (!mFileInfo[0] || !outInfo || !inMaxSize) return false;
	// One byte of outInfo holds the length: inMaxSize 32 allows 31 text bytes.
	CopyPStr(outInfo, mFileInfo, inMaxSize - 1);
	return true;
}

u32 CTempFile::GetFileSize() const
{
	return FileExists(mFile) ? UFileSys::GetSize(mFile) : 0;
}

bool CTempFile::IsValidFile()
{
	return FileExists(mFile);
}

bool CTempFile::WriteFileData(const void *inData, u32 inSize)
{
	if (!inData || !inSize || !FileExists(mFile)) return false;
	UFileSys::Open(mFile, kFSPerm_Write);
	StFileOpener opener(mFile);
	// Appends at the current end and reports true only when every byte was written.
	return UFileSys::Write(mFile, UFileSys::GetSize(mFile), inData, inSize) == inSize;
}

bool CTempFile::ReadFileData(void *outData, u32 inSize)
{
	return ReadFileData(0, outData, inSize);
}

bool CTempFile::ReadFileData(u32 inOffset, void *outData, u32 inSize)
{
	if (!outData || !FileExists(mFile)) return false;
	UFileSys::Open(mFile, kFSPerm_Read);
	StFileOpener opener(mFile);
	return UFileSys::Read(mFile, inOffset, outData, inSize) == inSize;
}

THdl CTempFile::ReadFileData(u32 *outType)
{
	if (!FileExists(mFile)) {
		if (outType) *outType = 0;
		return nullptr;
	}
	// The type reported is the stored code, not one read from the file.
	if (outType) *outType = mTypeCode;
	UFileSys::Open(mFile, kFSPerm_Read | kFSPerm_DenyWrite);
	StFileOpener opener(mFile);
	u32 size = UFileSys::GetSize(mFile);
	return UFileSys::ReadToHdl(mFile, 0, size);
}

bool CTempFile::CompareFileName(const u8 *inName, u8 *outTempName)
{
	if (!inName || !inName[0] || !mFileName[0]) return false;
	// Lengths and bytes must match exactly, so case differences count.
	if (inName[0] != mFileName[0] || !UMemory::Equal(inName + 1, mFileName + 1, inName[0])) return false;
	if (outTempName) CopyPStr(outTempName, mTempFileName, 19);
	return true;
}

// The copy goes to a new file beside the destination first, so a failure leaves the old file whole.
bool CTempFile::SaveFileAs()
{
	if (!mFile) return false;
	StFileSysRef dest(UFileSys::UserSaveFile(mFileName[0] ? mFileName : nullptr, nullptr));
	if (!dest.mRef) return false;
	StFileSysRef folder(UFileSys::Clone(dest.mRef));
	// Renaming a clone to a one-character name and dropping the last two characters of its path
	// leaves the destination's folder path, where the temporary copy is created.
	UFileSys::SetRefName(folder.mRef, (const u8 *)"\x01x");
	char path[4096];
	u32 n = _GetWinPath(folder.mRef, path, sizeof(path)) - 2;
	StFileSysRef parent(_FSNewRefFromWinPath(path, n));
	StFileSysRef temp(NewUniqueFile(parent.mRef, "~CRVC%hu.tmp", nullptr));
	bool copied = false;
	try {
		copied = UFileSys::Copy(mFile, temp.mRef, 0, 0);
	} catch (...) {
		UFileSys::DeleteFile(temp.mRef);
		throw;
	}
	if (!copied) {
		UFileSys::DeleteFile(temp.mRef);
		return false;
	}
	// Only after a full copy is the old destination removed and the copy moved into its place.
	if (UFileSys::Exists(dest.mRef, nullptr)) UFileSys::DeleteFile(dest.mRef);
	UFileSys::MoveAndRename(temp.mRef, dest.mRef, nullptr);
	return true;
}

void CTempFile::DeleteFile()
{
	if (FileExists(mFile)) UFileSys::DeleteFile(mFile);
	ClearFields();
}

void CTempFile::MoveToTrash()
{
	if (FileExists(mFile)) {
		UFileSys::Open(mFile, kFSPerm_Read | kFSPerm_DenyWrite);
		UFileSys::Close(mFile);
		UFileSys::MoveToTrash(mFile);
	}
	ClearFields();
}

CEncodedTempFile::CEncodedTempFile()
{
	ClearEncoding();
}

CEncodedTempFile::~CEncodedTempFile()
{
	ClearEncoding();
}

void CEncodedTempFile::ClearEncoding()
{
	mWasEncoded = false;
	mFileSize = 0;
	mCreatedDate = SDateTimeStamp{0, 0, 0};
	mFileCrcStart = mFileAdlerStart = 0;
	mFileCrc = mFileAdler = 0;
	mWindowSize = 0;
	// kNoOffset marks a pass with no random byte, which DecodeBuffer then skips.
	for (u32 &offset : mEncodingOffset) offset = kNoOffset;
}

void CEncodedTempFile::SetTempFile(const u8 *inName, u32 inTypeCode)
{
	CTempFile::SetTempFile(inName, inTypeCode);
	// The stamp is taken after creation so IsValidFile has something to compare against.
	if (mFile) UFileSys::GetDateStamp(mFile, nullptr, &mCreatedDate);
}

bool CEncodedTempFile::WriteFileData(const void *inData, u32 inSize)
{
	if (!inData || !inSize) return false;
	mFileSize += inSize;
	// Only the first write is scrambled and checksummed; once mWasEncoded is set, later data is
	// appended unchanged.
	bool written = mWasEncoded ? CTempFile::WriteFileData(inData, inSize) : EncodeFileData(inData, inSize);
	// Some file systems count a write as a change of the creation time: the date is taken after our own writes.
	if (written) UFileSys::GetDateStamp(mFile, nullptr, &mCreatedDate);
	return written;
}

// The scrambling works on a copy: the caller's bytes stay as they were whatever happens to the write.
bool CEncodedTempFile::EncodeFileData(const void *inData, u32 inSize)
{
	if (!FileExists(mFile)) return false;
	StPtr copy(UMemory::New(inData, inSize));
	u8 *data = (u8 *)(TPtr)copy;
	EncodeBuffer(data, inSize);
	if (!CTempFile::WriteFileData(data, inSize)) return false;
	// The window is at most 64 bytes, and its start is drawn between 0 and inSize − w: 0 to 36 for
	// 100 bytes, and only 0 for a 10-byte write. The checksums cover the scrambled bytes, as
	// IsValidFile reads them back from the file.
	u32 w = mWindowSize = inSize < kWindow ? inSize : kWindow;
	mFileCrcStart = UMath::GetRandom(0, (s32)(inSize - w));
	mFileCrc = UMemory::CRC(data + mFileCrcStart, w, kCrcInitial);
	mFileAdlerStart = UMath::GetRandom(0, (s32)(inSize - w));
	mFileAdler = UMemory::AdlerSum(data + mFileAdlerStart, w, kAdlerInitial);
	mWasEncoded = true;
	return true;
}

void CEncodedTempFile::EncodeBuffer(void *ioData, u32 inSize)
{
	u8 *data = static_cast<u8 *>(ioData);
	// For kPICT data the first 512 bytes stay untouched, and every position counts from there.
	u32 start = mTypeCode == kPICT ? kPictHeader : 0;
	for (u32 i = 0; i < kPasses; i++) {
		u32 fixed = start + FixedPosition(i);
		// Example for pass 0 with no header: byte 3 gets 17 added, then one random byte from the
		// start to the end gets 101 added.
		if (fixed < inSize) Change(data[fixed], FixedAmount(i), i, false);
		mEncodingOffset[i] = kNoOffset;
		if (start < inSize) {
			mEncodingOffset[i] = start + (u32)UMath::GetRandom(0, (s32)(inSize - start - 1));
			Change(data[mEncodingOffset[i]], RandomAmount(i), i, false);
		}
	}
}

void CEncodedTempFile::DecodeBuffer(void *ioData, u32 inSize) const
{
	u8 *data = static_cast<u8 *>(ioData);
	u32 start = mTypeCode == kPICT ? kPictHeader : 0;
	// Walks the passes in the opposite order, undoing the random byte before the fixed one, with
	// the offsets the last encode recorded.
	for (u32 i = kPasses; i-- > 0;) {
		if (mEncodingOffset[i] < inSize) Change(data[mEncodingOffset[i]], RandomAmount(i), i, true);
		u32 fixed = start + FixedPosition(i);
		if (fixed < inSize) Change(data[fixed], FixedAmount(i), i, true);
	}
}

THdl CEncodedTempFile::ReadFileData(u32 *outType)
{
	THdl hdl = CTempFile::ReadFileData(outType);
	if (hdl && mWasEncoded) {
		StHandleLocker lock(hdl);
		// Decoded only in memory; the file keeps its scrambled bytes.
		DecodeBuffer(lock.Data(), UMemory::GetSize(hdl));
	}
	return hdl;
}

bool CEncodedTempFile::IsValidFile()
{
	// A file never encoded is invalid, as is any change of size, creation stamp or either checksum
	// window.
	if (!FileExists(mFile) || !mWasEncoded || UFileSys::GetSize(mFile) != mFileSize) return false;
	SDateTimeStamp created;
	UFileSys::GetDateStamp(mFile, nullptr, &created);
	if (created != mCreatedDate) return false;
	u32 w = mWindowSize;
	u8 window[kWindow];
	if (!CTempFile::ReadFileData((u32)mFileCrcStart, window, w) || UMemory::CRC(window, w, kCrcInitial) != mFileCrc)
		return false;
	return CTempFile::ReadFileData((u32)mFileAdlerStart, window, w) &&
		UMemory::AdlerSum(window, w, kAdlerInitial) == mFileAdler;
}

void CEncodedTempFile::DeleteFile()
{
	ClearEncoding();
	CTempFile::DeleteFile();
}

CPurgedTempFile::CPurgedTempFile(u32 inCapacity) : mCapacity(inCapacity), mWritePos(0), mReadPos(0) {}

// One byte always stays free, so a full buffer is never taken for an empty one.
u32 CPurgedTempFile::GetFreeBytes() const
{
	// Example with capacity 100: writing at 90 and reading at 10 leaves 20 bytes of space, 19 free
	// and 80 waiting; equal positions mean empty, with 99 free.
	u32 space = mWritePos < mReadPos ? mReadPos - mWritePos : mCapacity + mReadPos - mWritePos;
	return space ? space - 1 : 0;
}

u32 CPurgedTempFile::GetWaitingBytes() const
{
	return mWritePos < mReadPos ? mCapacity + mWritePos - mReadPos : mWritePos - mReadPos;
}

// Moves bytes at the position up to the end of the capacity and the rest from position 0.
bool CPurgedTempFile::Transfer(u32 inPosition, void *ioData, u32 inSize, bool inWrite)
{
	if (!FileExists(mFile)) return false;
	UFileSys::Open(mFile, kFSPerm_ReadWrite | kFSPerm_DenyWrite);
	StFileOpener opener(mFile);
	u8 *data = static_cast<u8 *>(ioData);
	// Example: 15 bytes at position 90 of 100 go as 10 bytes at 90 and 5 at 0.
	u32 first = mCapacity - inPosition < inSize ? mCapacity - inPosition : inSize;
	u32 rest = inSize - first;
	if (inWrite)
		return UFileSys::Write(mFile, inPosition, data, first) == first &&
			(!rest || UFileSys::Write(mFile, 0, data + first, rest) == rest);
	return UFileSys::Read(mFile, inPosition, data, first) == first &&
		(!rest || UFileSys::Read(mFile, 0, data + first, rest) == rest);
}

bool CPurgedTempFile::WriteFileData(const void *inData, u32 inSize)
{
	if (!inData || !inSize || inSize > GetFreeBytes()) return false;
	if (!Transfer(mWritePos, const_cast<void *>(inData), inSize, true)) return false;
	// The position wraps modulo the capacity only after a successful transfer; a failed one leaves
	// it unchanged.
	mWritePos = (u32)(((u64)mWritePos + inSize) % mCapacity);
	return true;
}

bool CPurgedTempFile::ReadFileData(void *outData, u32 inSize)
{
	// Refuses, rather than reading part, when fewer bytes wait than were asked for.
	if (!outData || !inSize || inSize > GetWaitingBytes()) return false;
	if (!Transfer(mReadPos, outData, inSize, false)) return false;
	mReadPos = (u32)(((u64)mReadPos + inSize) % mCapacity);
	return true;
}

CGeneralFile::CGeneralFile(bool inTrashOnDispose) : mTrashOnDispose(inTrashOnDispose) {}

CGeneralFile::~CGeneralFile()
{
	try {
		// Runs before ~CTempFile, which still deletes the file if it exists after this.
		if (mTrashOnDispose && FileExists(mFile)) UFileSys::MoveToTrash(mFile);
	} catch (const SError &) {
	}
}

void CGeneralFile::DeleteFile()
{
	// The flag is cleared first so the destructor does not trash a file already handled.
	mTrashOnDispose = false;
	CTempFile::DeleteFile();
}

void CGeneralFile::MoveToTrash()
{
	mTrashOnDispose = false;
	CTempFile::MoveToTrash();
}

void CGeneralFile::SetGeneralFile(TFileSysRef inFolder, const u8 *inName, u32 inTypeCode, bool inCreate)
{
	if (!inFolder || !inName || !inName[0]) return;
	CopyPStr(mFileName, inName, 255);
	mTypeCode = inTypeCode;
	UFileSys::Dispose(mFile);
	mFile = nullptr;
	// The name is used as given, not generated; with inCreate, an existing file of that name goes
	// to the trash and an empty one is created in its place.
	mFile = UFileSys::New(inFolder, nullptr, inName, 0, nullptr);
	if (!inCreate) return;
	if (FileExists(mFile)) UFileSys::MoveToTrash(mFile);
	UFileSys::CreateFile(mFile, 0, 0);
}

bool CGeneralFile::SaveFileAs()
{
	return CTempFile::SaveFileAs();
}
