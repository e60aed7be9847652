/*
 * Decodes a streamed archive of files and folders into a destination folder, or in check mode only
 * verifies it. ProcessData takes bytes in pieces of any size and runs a state machine: the header
 * and reserved bytes, then for each item a head, a path, a reserved size, reserved bytes, a data
 * head and the data, until fileCount items are done. Collect gathers fixed-size parts in mBuf,
 * Skip counts down skipped parts, and Consume checks every consumed byte against the archive's
 * stated total. File data goes raw or through zlib into a shared output block, which is flushed to
 * the file's unflatten stream or to its check.
 */
#include "CMyArchiveDecoder.h"
#include "CMyFolderDownload.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"

namespace {

const u32 kFileType = 0x43526674;	// 'CRft'
const u32 kFileCreator = 0x43525643;	// 'CRVC'

[[noreturn]] void FailFormat() { __Fail(errorType_General, 8); }
[[noreturn]] void FailDamaged() { __Fail(errorType_General, 9); }
[[noreturn]] void FailTooLarge() { __Fail(errorType_General, 10); }
[[noreturn]] void FailBadPath() { __Fail(errorType_FileSys, 119); }

bool IsSkippedLevel(const u8 *inName, u32 inLength)
{
	// Empty names, '.' and '..' are dropped, so a kept path has no empty, current or parent level.
	return !inLength || (inLength == 1 && inName[0] == '.') || (inLength == 2 && inName[0] == '.' && inName[1] == '.');
}

}

u32 MakeArchiveItemPath(const u8 *inPath, u32 inSize, u8 *outPath, u32 inMaxSize)
{
	// The input must hold at least the 2-byte count and fit the output. The kept levels are never
	// longer than the input, so they fit as well.
	if (!inPath || !outPath || inSize < 2 || inMaxSize < 2 || inSize > inMaxSize) return 0;
	u32 count = ReadBE16(inPath), pos = 2, out = 2, kept = 0;
	for (u32 i = 0; i < count; i++) {
		// Each level is 3 bytes and then the name, with the third byte as the name's length; a
		// level running past inSize rejects the whole path.
		if (pos + 3 > inSize) return 0;
		u32 length = inPath[pos + 2];
		if (pos + 3 + length > inSize) return 0;
		const u8 *name = inPath + pos + 3;
		pos += 3 + length;
		if (IsSkippedLevel(name, length)) continue;
		UMemory::Copy(outPath + out, inPath + pos - 3 - length, 3 + length);
		// ValidateFileName works on the copied name, and its result becomes the level's length
		// byte.
		outPath[out + 2] = (u8)UFileSys::ValidateFileName(outPath + out + 3, length, 0);
		out += 3 + length;
		kept++;
	}
	// Bytes left after the counted levels, or a path made only of skipped levels, give 0. Example:
	// count 2 with levels '..' and 'a' keeps one level and returns 6 bytes: 2 for the count and
	// 3+1 for 'a'.
	if (pos != inSize || !kept) return 0;
	WriteBE16(outPath, (u16)kept);
	return out;
}

CMyArchiveDecoder::CMyArchiveDecoder(TFileSysRef inFolder, bool inCheckOnly)
	: mState(kHeader), mProcessedSize(0), mCurrentItem(0), mArchive(), mCurrentFile(), mFolder(inFolder),
	  mCheckOnly(inCheckOnly), mBufSize(0), mSkipLeft(0), mOutBlock(nullptr), mOutSize(0)
{
	Require(inFolder);
}

CMyArchiveDecoder::~CMyArchiveDecoder()
{
	try {
		// A file still open is closed and deleted, so an unfinished decode leaves no partial file.
		// Errors are caught here so they do not leave the destructor.
		CloseFile(true);
	} catch (const SError &) {
	}
	UFileSys::Dispose(mCurrentFile.ref);
	UFileSys::Dispose(mArchive.autoLaunchRef);
	UMemory::Dispose(mOutBlock);
}

u32 CMyArchiveDecoder::ProcessData(const void *inData, u32 inSize)
{
	const u8 *in = static_cast<const u8 *>(inData);
	if (inSize) Require(in);
	// Each pass handles one state and consumes n bytes; states that take none simply move on. The
	// loop returns only when more input is needed or the archive is done.
	for (;;) {
		u32 n = 0;
		switch (mState) {
			case kHeader:
				// kNeedHeader is returned only when input runs out while the header is still being
				// read.
				if (!inSize) return kNeedHeader;
				n = Collect(in, inSize, kArchiveHeaderSize);
				if (mBufSize == kArchiveHeaderSize) TakeHeader();
				break;
			case kArchiveReserved:
			case kItemReserved:
			case kSkip:
				if (mSkipLeft && !inSize) return kWorking;
				n = Skip(inSize);
				// Three states share the skip, and the one that finished picks the next: archive
				// reserved leads to the item head, item reserved to the data head, and skipped
				// data to the item's end.
				if (!mSkipLeft) mState = mState == kArchiveReserved ? kItemHead : mState == kItemReserved ? kDataHead : kItemDone;
				break;
			case kItemHead:
				if (!inSize) return kWorking;
				n = Collect(in, inSize, kArchiveItemHeadSize);
				if (mBufSize == kArchiveItemHeadSize) TakeItemHead();
				break;
			case kPath:
				if (!inSize) return kWorking;
				n = Collect(in, inSize, mCurrentFile.pathSize);
				if (mBufSize == mCurrentFile.pathSize) TakePath();
				break;
			case kItemReservedSize:
				if (!inSize) return kWorking;
				n = Collect(in, inSize, 2);
				if (mBufSize == 2) {
					mCurrentFile.rsvdSize = ReadBE16(mBuf);
					if (mCurrentFile.rsvdSize > kMaxArchiveReserved) FailTooLarge();
					// The reserved bytes and the data head after them must still fit the stated
					// total.
					CheckFits((u64)mCurrentFile.rsvdSize + kArchiveDataHeadSize);
					mBufSize = 0;
					mSkipLeft = mCurrentFile.rsvdSize;
					mState = kItemReserved;
				}
				break;
			case kDataHead:
				if (!inSize) return kWorking;
				n = Collect(in, inSize, kArchiveDataHeadSize);
				if (mBufSize == kArchiveDataHeadSize) TakeDataHead();
				break;
			case kFileData:
				// A file with a compressed size of 0 goes straight to EndFile without waiting for
				// input.
				if (mCurrentFile.processedSize < mCurrentFile.compressedSize) {
					if (!inSize) return kWorking;
					n = TakeFileData(in, inSize);
				}
				if (mCurrentFile.processedSize == mCurrentFile.compressedSize) EndFile();
				break;
			case kItemDone:
				EndItem();
				break;
			case kDone:
				// Any byte past the archive's end fails rather than being ignored.
				if (inSize) FailDamaged();	// bytes after the archive's end
				return kComplete;
			default:
				__Fail(errorType_General, 3);
		}
		in += n;
		inSize -= n;
	}
}

u32 CMyArchiveDecoder::Collect(const u8 *inData, u32 inSize, u32 inWanted)
{
	// Only what is missing towards inWanted is taken, so a field split across pieces is assembled
	// over several calls. Each Take step resets mBufSize.
	u32 n = inWanted - mBufSize;
	if (n > inSize) n = inSize;
	UMemory::Copy(mBuf + mBufSize, inData, n);
	mBufSize += n;
	Consume(n);
	return n;
}

u32 CMyArchiveDecoder::Skip(u32 inSize)
{
	u32 n = mSkipLeft < inSize ? mSkipLeft : inSize;
	mSkipLeft -= n;
	Consume(n);
	return n;
}

void CMyArchiveDecoder::Consume(u32 inSize)
{
	mProcessedSize += inSize;
	// The header is exempt because totalSize is not known until it has been read.
	if (mState != kHeader && mProcessedSize > mArchive.totalSize) FailDamaged();
}

// What is still to come must lie within the archive's stated size.
void CMyArchiveDecoder::CheckFits(u64 inSize) const
{
	// The sum is done in 64 bits, so a large stated size cannot wrap past the total.
	if (mProcessedSize + inSize > mArchive.totalSize) FailDamaged();
}

void CMyArchiveDecoder::TakeHeader()
{
	if (ReadBE32(mBuf) != kArchiveMagic) FailFormat();
	if (ReadBE32(mBuf + 4) != kArchiveVersion) __Fail(errorType_General, 7);
	mArchive.totalSize = ReadBE32(mBuf + 8);
	// The name's length byte at offset 28 is clipped to 63 so the name fits mArchive.name.
	u32 nameLength = mBuf[28] < 63 ? mBuf[28] : 63;
	mArchive.name[0] = (u8)nameLength;
	UMemory::Copy(mArchive.name + 1, mBuf + 29, nameLength);
	mArchive.fileCount = ReadBE16(mBuf + 92);
	mArchive.autoLaunchNum = ReadBE16(mBuf + 94);
	mArchive.reservedSize = ReadBE16(mBuf + 96);
	// A total below the header's size cannot even hold the header, which has already been
	// consumed.
	if (mArchive.totalSize < kArchiveHeaderSize) FailDamaged();
	if (mArchive.totalSize > kMaxArchiveSize || mArchive.reservedSize > kMaxArchiveReserved) FailTooLarge();
	mState = kArchiveReserved;
	CheckFits(mArchive.reservedSize);
	mBufSize = 0;
	mSkipLeft = mArchive.reservedSize;
}

void CMyArchiveDecoder::TakeItemHead()
{
	mBufSize = 0;
	// The previous item's file reference is released before the record is reset.
	UFileSys::Dispose(mCurrentFile.ref);
	mCurrentFile = SCurrentFile();
	mCurrentFile.type = ReadBE32(mBuf);
	mCurrentFile.pathSize = ReadBE16(mBuf + 8);
	// Items are counted from 1, the same numbering autoLaunchNum uses.
	mCurrentItem++;
	if (mCurrentFile.pathSize < 2) FailBadPath();
	if (mCurrentFile.pathSize > kMaxArchivePathSize) FailTooLarge();
	// The path, the 2-byte reserved size and the data head must all still fit.
	CheckFits((u64)mCurrentFile.pathSize + 2 + kArchiveDataHeadSize);
	mState = kPath;
}

void CMyArchiveDecoder::TakePath()
{
	mBufSize = 0;
	u8 path[kMaxArchivePathSize];
	u32 size = MakeArchiveItemPath(mBuf, mCurrentFile.pathSize, path, sizeof(path));
	// A path that reduces to nothing, or that CrossesLink reports, is refused.
	if (!size || CrossesLink(mFolder, path, size)) FailBadPath();
	// A check makes no folders: an item's parent may not be there yet.
	mCurrentFile.ref = UFileSys::New(mFolder, path, size, nullptr, mCheckOnly ? kFSNullIfNoParent : 0, nullptr);
	// Only a file item whose number matches autoLaunchNum is kept, as its own clone of the
	// reference.
	if (mCurrentFile.ref && mCurrentItem == mArchive.autoLaunchNum && mCurrentFile.type == kArchiveItemFile) {
		UFileSys::Dispose(mArchive.autoLaunchRef);
		mArchive.autoLaunchRef = nullptr;
		mArchive.autoLaunchRef = UFileSys::Clone(mCurrentFile.ref);
	}
	mState = kItemReservedSize;
}

void CMyArchiveDecoder::TakeDataHead()
{
	mBufSize = 0;
	mCurrentFile.compressionType = ReadBE32(mBuf);
	mCurrentFile.decompressedSize = ReadBE32(mBuf + 4);
	mCurrentFile.compressedSize = ReadBE32(mBuf + 8);
	// Only raw and zlib data are accepted, and the data must fit the archive before anything is
	// created.
	if (mCurrentFile.compressionType != kArchiveRaw && mCurrentFile.compressionType != kArchiveZlib) FailFormat();
	CheckFits(mCurrentFile.compressedSize);
	if (mCurrentFile.type == kArchiveItemFile) StartFile();
	else if (mCurrentFile.type == kArchiveItemFolder) StartFolder();
	else {
		// An item of unknown type has its data skipped.
		mSkipLeft = mCurrentFile.compressedSize;
		mState = kSkip;
	}
}

void CMyArchiveDecoder::StartFile()
{
	if (mCurrentFile.decompressedSize > kMaxArchiveFileSize) FailTooLarge();
	// Raw data does not change size, so the two sizes must match.
	if (mCurrentFile.compressionType == kArchiveRaw && mCurrentFile.compressedSize != mCurrentFile.decompressedSize)
		FailDamaged();
	bool isFolder = false;
	// A folder at a file's path fails. An existing file is deleted unless only checking.
	if (mCurrentFile.ref && UFileSys::Exists(mCurrentFile.ref, &isFolder)) {
		if (isFolder) __Fail(errorType_FileSys, 124);
		if (!mCheckOnly) UFileSys::DeleteFile(mCurrentFile.ref);
	}
	// The output block is allocated once and reused for every file.
	if (!mOutBlock) mOutBlock = UMemory::New(kArchiveOutputBlock);
	if (mCurrentFile.compressionType == kArchiveZlib) mCurrentFile.decompressor = UZlibDecompress::New();
	mState = kFileData;
	if (mCheckOnly) {
		mCurrentFile.streamCheck = UFileSys::NewUnflattenCheck();
		return;
	}
	UFileSys::CreateFile(mCurrentFile.ref, kFileType, kFileCreator);
	UFileSys::StartUnflatten(mCurrentFile.ref);
	mCurrentFile.isOpen = true;
}

void CMyArchiveDecoder::StartFolder()
{
	bool isFolder = false;
	bool exists = mCurrentFile.ref && UFileSys::Exists(mCurrentFile.ref, &isFolder);
	if (exists && !isFolder) __Fail(errorType_FileSys, 125);
	if (!exists && !mCheckOnly) UFileSys::CreateFolder(mCurrentFile.ref);
	mSkipLeft = mCurrentFile.compressedSize;	// all 32 bits: our builder writes 0
	mState = kSkip;
}

u32 CMyArchiveDecoder::TakeFileData(const u8 *inData, u32 inSize)
{
	// The count never goes past the file's compressed size, so the next item's bytes stay for the
	// next state.
	u32 n = mCurrentFile.compressedSize - mCurrentFile.processedSize;
	if (n > inSize) n = inSize;
	Consume(n);
	mCurrentFile.processedSize += n;
	if (mCurrentFile.decompressor) Inflate(inData, n);
	else Gather(inData, n);
	return n;
}

// Raw bytes: a block's worth with nothing gathered goes out as it is, the rest is gathered.
void CMyArchiveDecoder::Gather(const u8 *inData, u32 inSize)
{
	if (mCheckOnly) {
		UFileSys::ProcessUnflattenCheck(mCurrentFile.streamCheck, inData, inSize);
		return;
	}
	while (inSize) {
		// With nothing gathered and at least a block's worth here, the bytes go straight to the
		// file without copying.
		if (!mOutSize && inSize >= kArchiveOutputBlock) {
			UFileSys::ProcessUnflatten(mCurrentFile.ref, inData, inSize);
			return;
		}
		u32 n = kArchiveOutputBlock - mOutSize < inSize ? kArchiveOutputBlock - mOutSize : inSize;
		UMemory::Copy((u8 *)mOutBlock + mOutSize, inData, n);
		mOutSize += n;
		inData += n;
		inSize -= n;
		if (mOutSize == kArchiveOutputBlock) FlushOutput();
	}
}

// Inflates into the output block. What came before damage goes out before the damage raises, so the first fault
// in the stream is the one reported, whatever the pieces.
void CMyArchiveDecoder::Inflate(const u8 *inData, u32 inSize)
{
	try {
		do {
			// The loop keeps going while input is left or the block came back full, flushing a
			// full block before each further pass.
			if (mOutSize == kArchiveOutputBlock) FlushOutput();
			UZlibDecompress::DecompressInto(mCurrentFile.decompressor, inData, inSize, (u8 *)mOutBlock,
				kArchiveOutputBlock, mOutSize, mCurrentFile.decompressedSize);
		} while (inSize || mOutSize == kArchiveOutputBlock);
	} catch (const SError &) {
		FlushOutput();
		throw;
	}
}

void CMyArchiveDecoder::FlushOutput()
{
	u32 n = mOutSize;
	// mOutSize is cleared before the write, so a failing write does not flush the same bytes
	// again.
	mOutSize = 0;
	if (!n) return;
	if (mCheckOnly) UFileSys::ProcessUnflattenCheck(mCurrentFile.streamCheck, mOutBlock, n);
	else UFileSys::ProcessUnflatten(mCurrentFile.ref, mOutBlock, n);
}

void CMyArchiveDecoder::EndFile()
{
	FlushOutput();
	if (TZDecompress z = mCurrentFile.decompressor) {
		// The zlib stream must end and produce exactly the stated size; otherwise the file is
		// damaged.
		if (!UZlibDecompress::IsStreamEnd(z) || UZlibDecompress::GetTotalOut(z) != mCurrentFile.decompressedSize)
			FailDamaged();
	}
	// The file is closed without deleting because it is complete.
	CloseFile(false);
	mState = kItemDone;
}

void CMyArchiveDecoder::CloseFile(bool inDelete)
{
	mOutSize = 0;
	if (mCurrentFile.decompressor) {
		TZDecompress z = mCurrentFile.decompressor;
		// The field is cleared before disposing, so a throw cannot leave it pointing at a freed
		// decompressor.
		mCurrentFile.decompressor = nullptr;
		UZlibDecompress::Dispose(z);
	}
	UMemory::Dispose(mCurrentFile.streamCheck);
	mCurrentFile.streamCheck = nullptr;
	// Only a file opened by StartFile has an unflatten stream to stop; check mode never opens one.
	if (!mCurrentFile.isOpen) return;
	mCurrentFile.isOpen = false;
	UFileSys::StopUnflatten(mCurrentFile.ref);
	if (inDelete) UFileSys::DeleteFile(mCurrentFile.ref);
}

void CMyArchiveDecoder::EndItem()
{
	if (mCurrentItem < mArchive.fileCount) {
		mState = kItemHead;
		return;
	}
	// After the last item, the bytes consumed must equal the stated total exactly.
	if (mProcessedSize != mArchive.totalSize) FailDamaged();	// the stated size promises more
	mState = kDone;
}
