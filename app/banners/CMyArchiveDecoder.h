#pragma once
// Unpacks the update archive ("carc"), in pieces of any size, into files and folders under a folder: a 98-byte
// header, reserved bytes, then items of a 10-byte head, path data, reserved bytes, a 12-byte data head and the
// data (a file's flattened stream, raw or zlib). Every size is checked against the archive's own total and the
// caps below before anything is made, and item paths go through the name rules.
#include "Base.h"
#include "UZlibDecompress.h"

enum : u32 {
	kArchiveMagic = 0x63617263,	// 'carc'
	kArchiveVersion = 1,
	kArchiveHeaderSize = 98,
	kArchiveItemHeadSize = 10,
	kArchiveDataHeadSize = 12,
	kArchiveItemFile = 0x66696C65,	// 'file'
	kArchiveItemFolder = 0x666C6472,	// 'fldr'
	kArchiveRaw = 0x72617720,	// 'raw '
	kArchiveZlib = 0x7A6C6962,	// 'zlib'
	kMaxArchiveSize = 64u << 20,
	kMaxArchiveReserved = 4096,
	kMaxArchivePathSize = 2048,
	kMaxArchiveFileSize = 256u << 20,	// unpacked, each file
	kArchiveOutputBlock = 256u << 10	// a file's output is written in blocks of this size
};

class CMyArchiveDecoder {
public:
	enum EAnswer : u32 { kNeedHeader = 0, kWorking = 1, kComplete = 2 };
	// Where the items go; not owned. inCheckOnly: every check, the inflate and the reading of each file's
	// flattened stream run, but nothing is made or written (a first pass that finds damage anywhere in the archive
	// before anything is unpacked).
	explicit CMyArchiveDecoder(TFileSysRef inFolder, bool inCheckOnly = false);
	~CMyArchiveDecoder();	// closes the file being written, and deletes it: it is not whole
	CMyArchiveDecoder(const CMyArchiveDecoder &) = delete;
	CMyArchiveDecoder &operator=(const CMyArchiveDecoder &) = delete;

	u32 ProcessData(const void *inData, u32 inSize);	// an EAnswer; damage raises
	// The file to launch once complete: named by autoLaunchNum, a file item; null for none. The decoder's own.
	TFileSysRef GetAutoLaunchRef() const { return mState == kDone ? mArchive.autoLaunchRef : nullptr; }

	struct SArchive {
		u32 totalSize;
		u16 fileCount;
		u16 autoLaunchNum;
		u16 reservedSize;
		TFileSysRef autoLaunchRef;
		u8 name[64];
	};
	struct SCurrentFile {
		TFileSysRef ref;
		u32 type;
		u16 pathSize;
		u16 rsvdSize;
		u32 compressionType;
		u32 decompressedSize;
		u32 compressedSize;
		u32 processedSize;
		TZDecompress decompressor;
		TPtr streamCheck;	// a check's reading of the flattened stream, in place of the file
		bool isOpen;
	};

	u32 mState;
	u32 mProcessedSize;
	u32 mCurrentItem;
	SArchive mArchive;
	SCurrentFile mCurrentFile;

private:
	enum : u32 {
		kHeader = 0, kArchiveReserved = 1, kItemHead = 2, kPath = 3, kItemReservedSize = 4, kItemReserved = 5,
		kDataHead = 6, kFileData = 7, kFolder = 8, kSkip = 98, kItemDone = 99, kDone = 100
	};
	u32 Collect(const u8 *inData, u32 inSize, u32 inWanted);	// into mBuf; bytes taken
	u32 Skip(u32 inSize);
	void Consume(u32 inSize);
	void CheckFits(u64 inSize) const;
	void TakeHeader();
	void TakeItemHead();
	void TakePath();
	void TakeDataHead();
	void StartFile();
	void StartFolder();
	u32 TakeFileData(const u8 *inData, u32 inSize);
	void Gather(const u8 *inData, u32 inSize);
	void Inflate(const u8 *inData, u32 inSize);
	void FlushOutput();
	void EndFile();
	void CloseFile(bool inDelete);
	void EndItem();

	TFileSysRef mFolder;
	bool mCheckOnly;
	u8 mBuf[kMaxArchivePathSize];
	u32 mBufSize;
	u32 mSkipLeft;
	TPtr mOutBlock;	// a file's output gathers here, written out as it fills: a few large writes, whatever the pieces
	u32 mOutSize;
};

// Item path data made safe to create under the folder: "..", "." and empty levels dropped, the rest through the
// name rules (device names and ':' '/' '\' made safe). The new size; 0 when nothing is left or the data is bad.
u32 MakeArchiveItemPath(const u8 *inPath, u32 inSize, u8 *outPath, u32 inMaxSize);
