// The update archive's decoder over the in-memory disk, fed the same bytes whole and in pieces chosen at the
// front; the answers, the errors, the launch item and every file written must agree. A check of the same bytes
// writes nothing and passes whatever unpacks. The inflate wrapper is fed the same way on its own and must agree
// with itself.
#include "CMyArchiveDecoder.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UZlibDecompress.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

const char *const kTarget = "C:\\Corvane";
const char *const kTargetKey = "C:\\CORVANE\\";	// the disk's own spelling of what is inside it

void ListAll(TFileSysRef inFolder, const std::string &inPath, std::map<std::string, Bytes> &ioOut)
{
	StHdl listing(UFileSys::GetListing(inFolder, 0));
	u32 offset = 0, type = 0;
	u8 name[256];
	while (listing && UFileSys::GetListNext(listing, offset, name, &type, nullptr, nullptr, nullptr, nullptr, nullptr)) {
		std::string path = inPath + std::string((const char *)name + 1, name[0]);
		StFileSysRef ref(UFileSys::New(inFolder, nullptr, name, 0, nullptr));
		if (std::memcmp(&type, "fldr", 4) == 0) {
			ioOut[path + "\\"];
			ListAll(ref.mRef, path + "\\", ioOut);
		} else FuzzPlatform::GetFile(path.c_str(), ioOut[path]);
	}
}

struct SOutcome {
	bool raised = false;
	s16 type = 0, id = 0;
	u32 answer = 0;
	std::string launch;
	std::map<std::string, Bytes> disk;
	bool operator==(const SOutcome &o) const
	{
		return raised == o.raised && type == o.type && id == o.id && (raised || answer == o.answer) &&
			launch == o.launch && disk == o.disk;
	}
};

struct SChunks {
	u8 sizes[4];
	u32 at = 0;
	u32 Next() { return sizes[at++ % 4] * 13u % 1499 + 1; }
};

SOutcome Unpack(const u8 *inData, u32 inSize, SChunks *ioChunks, bool inCheckOnly = false)
{
	FuzzPlatform::RemoveAllFiles();
	FuzzPlatform::AddFolder(kTarget);
	SOutcome outcome;
	StFileSysRef root(_FSNewRefFromWinPath("C:\\", 3));
	std::map<std::string, Bytes> before;
	ListAll(root.mRef, "C:\\", before);
	StFileSysRef folder(_FSNewRefFromWinPath(kTarget, (u32)std::strlen(kTarget)));
	try {
		CMyArchiveDecoder decoder(folder.mRef, inCheckOnly);
		for (u32 at = 0; at < inSize;) {
			u32 n = ioChunks ? ioChunks->Next() : inSize;
			if (n > inSize - at) n = inSize - at;
			outcome.answer = decoder.ProcessData(inData + at, n);
			at += n;
		}
		if (TFileSysRef ref = decoder.GetAutoLaunchRef()) {
			u8 name[256];
			UFileSys::GetName(ref, name, nullptr);
			outcome.launch.assign((const char *)name + 1, name[0]);
		}
	} catch (const SError &err) {
		outcome.raised = true;
		outcome.type = err.type;
		outcome.id = err.id;
	}
	ListAll(root.mRef, "C:\\", outcome.disk);
	if (inCheckOnly && outcome.disk != before) {
		std::fprintf(stderr, "a check changed the disk\n");
		std::abort();
	}
	for (const auto &item : outcome.disk)	// nothing new outside the folder
		if (!before.count(item.first) && item.first.compare(0, std::strlen(kTargetKey), kTargetKey) != 0) {
			std::fprintf(stderr, "written outside the folder: %s\n", item.first.c_str());
			std::abort();
		}
	return outcome;
}

struct SInflate {
	bool raised = false;
	Bytes out;
	bool ended = false;
	bool operator==(const SInflate &o) const { return raised == o.raised && (raised || (out == o.out && ended == o.ended)); }
};

SInflate Inflate(const u8 *inData, u32 inSize, u64 inMax, SChunks *ioChunks)
{
	SInflate result;
	StZDecompress z(UZlibDecompress::New());
	try {
		for (u32 at = 0; at < inSize;) {
			u32 n = ioChunks ? ioChunks->Next() : inSize, size = 0;
			if (n > inSize - at) n = inSize - at;
			StPtr out(UZlibDecompress::Decompress(z.mObj, inData + at, n, size, inMax));
			if (size > inMax) std::abort();
			result.out.insert(result.out.end(), (u8 *)(TPtr)out, (u8 *)(TPtr)out + size);
			at += n;
		}
	} catch (const SError &err) {
		if (err.type != errorType_General || err.id != 8) std::abort();
		result.raised = true;
	}
	if (result.out.size() > inMax || UZlibDecompress::GetTotalOut(z.mObj) != result.out.size()) std::abort();
	result.ended = UZlibDecompress::IsStreamEnd(z.mObj);
	return result;
}

void Exercise(CFuzzInput &ioInput)
{
	u8 mode = ioInput.TakeByte();
	SChunks chunks;
	for (u8 &size : chunks.sizes) size = ioInput.TakeByte();
	u32 size = 0;
	const u8 *data = ioInput.TakeRest(size);
	if (mode & 1) {
		u64 max = (u64)(mode >> 1) * 4096 + 1;
		SInflate whole = Inflate(data, size, max, nullptr);
		SInflate pieces = Inflate(data, size, max, &chunks);
		if (!(whole == pieces)) std::abort();
		return;
	}
	SOutcome whole = Unpack(data, size, nullptr);
	SOutcome pieces = Unpack(data, size, &chunks);
	if (!(whole == pieces)) std::abort();
	// A check makes nothing (Unpack sees to it) and never refuses what unpacks whole; an archive cut short may be
	// refused sooner by the check, which reads each stream as it comes, than by the unpacking, which gathers it.
	SOutcome check = Unpack(data, size, &chunks, true);
	bool unpacked = !whole.raised && whole.answer == CMyArchiveDecoder::kComplete;
	if (unpacked && (check.raised || check.answer != whole.answer)) std::abort();
	FuzzPlatform::RemoveAllFiles();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
