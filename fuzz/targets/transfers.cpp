// The client's sides of the transfer connection, each fed the same server bytes whole and in pieces and compared:
// a folder download (item headers, sizes, streams into partial files, hostile paths), a folder upload (the
// server's actions and resume records over a walked tree), the flattened stream's end and a preview's feeding.
#include "CMyDLFldr.h"
#include "CMyFlatStreamWatch.h"
#include "CMyFolderDownload.h"
#include "CMyFolderUpload.h"
#include "CMyPreviewFeed.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UTransport.h"
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

// kOutside sits outside both folders; Download checks that it survives and that nothing else
// appears outside kTarget.
const char *const kTarget = "C:\\Temp\\Dl";
const char *const kUpFolder = "C:\\Temp\\Up";
const char *const kOutside = "C:\\Temp\\outside.txt";
// Item counts are taken modulo this, so they stay below 64.
const u32 kMaxItems = 64;

TFileSysRef NewRef(const char *inPath) { return _FSNewRefFromWinPath(inPath, (u32)std::strlen(inPath)); }

// Every item of the in-memory disk, by path, with its bytes (folders end in '\').
void ListAll(TFileSysRef inFolder, const std::string &inPath, std::map<std::string, Bytes> &ioOut)
{
	StHdl listing(UFileSys::GetListing(inFolder, 0));
	u32 offset = 0;
	u8 name[256];
	u32 type;
	// GetListNext advances offset itself; the name comes back length-first, as the string built
	// from name + 1 shows.
	while (listing && UFileSys::GetListNext(listing, offset, name, &type, nullptr, nullptr, nullptr, nullptr, nullptr)) {
		std::string path = inPath + std::string((const char *)name + 1, name[0]);
		StFileSysRef ref(UFileSys::New(inFolder, nullptr, name, 0, nullptr));
		// The four type bytes are compared with "fldr"; a folder is recorded with empty bytes
		// under a key ending in '\' before recursing.
		if (std::memcmp(&type, "fldr", 4) == 0) {
			ioOut[path + "\\"];
			ListAll(ref.mRef, path + "\\", ioOut);
		} else FuzzPlatform::GetFile(path.c_str(), ioOut[path]);
	}
}

// Snapshots the whole disk from the root, so whole and piece runs can be compared file by file.
std::map<std::string, Bytes> Disk()
{
	std::map<std::string, Bytes> all;
	StFileSysRef root(NewRef("C:\\"));
	ListAll(root.mRef, "C:\\", all);
	return all;
}

struct SOutcome {
	bool raised = false;
	s16 type = 0, id = 0;
	// a to d hold counters whose meaning depends on the caller: Download fills all four, Upload
	// three.
	u32 result = 0, a = 0, b = 0, c = 0, d = 0;
	Bytes sent;
	std::map<std::string, Bytes> disk;
	bool operator==(const SOutcome &o) const
	{
		return raised == o.raised && type == o.type && id == o.id && result == o.result && a == o.a && b == o.b &&
			c == o.c && d == o.d && sent == o.sent && disk == o.disk;
	}
};

// The chunk sizes of the pieces, chosen at the front and taken in turn.
struct SChunks {
	u8 sizes[4];
	u32 at = 0;
	// Gives 1 to 97, cycling through the four bytes. Example: a byte of 200 gives 200 % 97 + 1 =
	// 7.
	u32 Next() { return sizes[at++ % 4] % 97 + 1; }
};

// A folder the input lays out: a few files and partial files of some sizes before the download.
void LayOut(const char *inFolder, const Bytes &inPlan)
{
	// The disk is cleared first, so each run of a pair starts from the same files.
	FuzzPlatform::RemoveAllFiles();
	FuzzPlatform::AddFolder("C:\\Temp");
	FuzzPlatform::AddFolder(inFolder);
	FuzzPlatform::AddFile(kOutside, "keep", 4);
	// The plan is read in pairs and an odd last byte is ignored. Example: 0x0A names "e.cpf" ('a'
	// + 10 % 6, bit 8 set); 0x41 names "sc\x" instead. A second byte of 250 writes 50 bytes, each
	// equal to i.
	for (size_t i = 0; i + 1 < inPlan.size(); i += 2) {
		std::string name = std::string(inFolder) + "\\" + (char)('a' + inPlan[i] % 6) + ((inPlan[i] & 8) ? ".cpf" : "");
		if (inPlan[i] & 0x40) name = std::string(inFolder) + "\\s" + (char)('a' + inPlan[i] % 3) + "\\x";
		Bytes data(inPlan[i + 1] % 200, (u8)i);
		FuzzPlatform::AddFile(name.c_str(), data.data(), (u32)data.size());
	}
}

SOutcome Download(const Bytes &inPlan, u16 inItems, const u8 *inBytes, u32 inSize, SChunks *inChunks)
{
	LayOut(kTarget, inPlan);
	SOutcome out;
	StFileSysRef folder(NewRef(kTarget));
	TTransport t = UTransport::New(transport_TCP, true, 0);
	FuzzPlatform::Establish(FuzzPlatform::GetLastTransport());
	TRegularTransport raw = FuzzPlatform::GetLastTransport();
	try {
		CMyFolderDownload reader(folder.mRef, inItems);
		CMyFolderDownload::EResult r = CMyFolderDownload::kWaiting;
		// Delivery stops once Process returns anything but kWaiting; with no chunks the whole
		// input goes in one delivery.
		for (u32 at = 0; at < inSize && r == CMyFolderDownload::kWaiting;) {
			u32 n = inChunks ? inChunks->Next() : inSize;
			if (n > inSize - at) n = inSize - at;
			FuzzPlatform::Deliver(raw, inBytes + at, n);
			at += n;
			r = reader.Process(t);
		}
		out.result = r;
		out.a = reader.mDoneItems;
		out.b = reader.mRefusedItems;
		out.c = reader.mReceived;
		out.d = reader.mResumed;
		// Done items may not exceed the total, and refused items may not exceed done ones.
		if (reader.mDoneItems > reader.mTotalItems || reader.mRefusedItems > reader.mDoneItems) std::abort();
	} catch (const SError &err) {
		out.raised = true;
		out.type = err.type;
		out.id = err.id;
	}
	// Sent bytes and the disk are recorded even after an error, so failing runs are compared too.
	out.sent = FuzzPlatform::GetSent(raw);
	UTransport::Dispose(t);
	out.disk = Disk();
	// Nothing lands outside the target folder.
	for (const auto &f : out.disk) {
		// Entries under the download folder pass; any other entry besides the Temp folder itself
		// and the outside file aborts.
		if (f.first.compare(0, std::strlen(kTarget), "C:\\TEMP\\DL") == 0) continue;
		if (f.first != "C:\\TEMP\\" && f.first != "C:\\TEMP\\OUTSIDE.TXT") std::abort();
	}
	return out;
}

SOutcome Upload(const Bytes &inPlan, const u8 *inBytes, u32 inSize, SChunks *inChunks)
{
	LayOut(kUpFolder, inPlan);
	SOutcome out;
	TTransport t = UTransport::New(transport_TCP, true, 0);
	FuzzPlatform::Establish(FuzzPlatform::GetLastTransport());
	TRegularTransport raw = FuzzPlatform::GetLastTransport();
	try {
		CMyDLFldr walker(NewRef(kUpFolder), nullptr);
		// The cursor starts one past the end of scratch, with space giving its full size.
		u8 scratch[1024], *cursor = scratch + sizeof scratch;
		s16 space = (s16)sizeof scratch;
		u16 levels = 0;
		bool isFolder = false;
		walker.GetNextItem(cursor, space, levels, isFolder);
		// One less than the walker's count after the first GetNextItem, passed to the writer as
		// its total.
		u32 total = walker.GetTotalItems() - 1;
		CMyFolderUpload writer(&walker, total);
		CMyFolderUpload::EResult r = CMyFolderUpload::kWaiting;
		// The time stays fixed, so whole and piece runs see the same clock.
		u32 now = 1000;
		for (u32 at = 0; at < inSize && r == CMyFolderUpload::kWaiting;) {
			u32 n = inChunks ? inChunks->Next() : inSize;
			if (n > inSize - at) n = inSize - at;
			FuzzPlatform::Deliver(raw, inBytes + at, n);
			at += n;
			// Sending goes on while the transport takes it, as its ready messages would drive it.
			for (u32 round = 0; round < 64 && r == CMyFolderUpload::kWaiting; round++) {
				u32 before = (u32)FuzzPlatform::GetSent(raw).size();
				r = writer.Process(t, now);
				if (FuzzPlatform::GetSent(raw).size() == before) break;
			}
		}
		out.result = r;
		out.a = writer.mUploadedItems;
		out.b = writer.mSkippedItems;
		out.c = (u32)writer.mDone;
		// Uploaded items may not exceed the total, nor mDone the walker's flattened total.
		if (writer.mUploadedItems > total || writer.mDone > walker.GetFlattenedTotal()) std::abort();
	} catch (const SError &err) {
		out.raised = true;
		out.type = err.type;
		out.id = err.id;
	}
	out.sent = FuzzPlatform::GetSent(raw);
	UTransport::Dispose(t);
	return out;
}

// Both watchers must consume the same count; a piece may be used only in part once the stream is
// complete, and feeding stops there.
void Watch(const u8 *inBytes, u32 inSize, SChunks &ioChunks)
{
	CMyFlatStreamWatch whole, pieces;
	u32 a = whole.Take(inBytes, inSize), b = 0;
	for (u32 at = 0; at < inSize && !pieces.IsComplete();) {
		u32 n = ioChunks.Next();
		if (n > inSize - at) n = inSize - at;
		u32 used = pieces.Take(inBytes + at, n);
		if (used > n || (used < n && !pieces.IsComplete())) std::abort();
		b += used;
		at += n;
	}
	if (a != b || whole.IsComplete() != pieces.IsComplete() || a > inSize) std::abort();
}

void Feed(u32 inTotal, const u8 *inBytes, u32 inSize, SChunks &ioChunks)
{
	CMyPreviewFeed whole, pieces;
	whole.Start(inTotal, true);
	pieces.Start(inTotal, true);
	u32 show, shownWhole = 0, shownPieces = 0, notices = 0;
	bool notice;
	whole.Add(inBytes, inSize, show, notice);
	shownWhole = show;
	for (u32 at = 0; at < inSize;) {
		u32 n = ioChunks.Next();
		if (n > inSize - at) n = inSize - at;
		pieces.Add(inBytes + at, n, show, notice);
		shownPieces += show;
		notices += notice;
		at += n;
	}
	// Example: a total of 4000 and 5000 bytes keeps 4000; both feeds must hold those first bytes
	// exactly.
	u32 kept = inSize < inTotal ? inSize : inTotal;
	if (whole.mOffset != kept || pieces.mOffset != kept || notices > 1) std::abort();
	if (kept && std::memcmp(whole.GetData(), inBytes, kept) != 0) std::abort();
	if (kept && std::memcmp(pieces.GetData(), inBytes, kept) != 0) std::abort();
	u32 shown = kept < kPreviewTextLimit ? kept : kPreviewTextLimit;
	// Only the pieces' notices are counted: at most one, and one exactly when more than
	// kPreviewTextLimit bytes are kept.
	if ((notices == 0) != (kept <= kPreviewTextLimit) || shownWhole != shown || shownPieces != shown) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	// Input layout: mode, four chunk-size bytes, a plan of 0 to 15 bytes, an item word, then the
	// stream.
	u8 mode = ioInput.TakeByte();
	SChunks chunks;
	for (u8 &s : chunks.sizes) s = ioInput.TakeByte();
	u32 planSize;
	const u8 *plan = ioInput.Take(ioInput.TakeByte() % 16, planSize);
	Bytes layout(plan, plan + planSize);
	u16 items = (u16)(ioInput.TakeWord() % kMaxItems);
	u32 size;
	const u8 *bytes = ioInput.TakeRest(size);
	switch (mode % 4) {
		case 0: {
			SOutcome whole = Download(layout, items, bytes, size, nullptr);
			SOutcome pieces = Download(layout, items, bytes, size, &chunks);
			if (!(whole == pieces)) std::abort();
			break;
		}
		case 1: {
			SOutcome whole = Upload(layout, bytes, size, nullptr);
			SOutcome pieces = Upload(layout, bytes, size, &chunks);
			if (!(whole == pieces)) std::abort();
			break;
		}
		case 2:
			Watch(bytes, size, chunks);
			break;
		default:
			// The stream is capped at 200000 bytes; the preview total is items × 2000, at most
			// 126000, and 0 when items is 0.
			if (size > 200000) size = 200000;
			Feed(items * 2000u, bytes, size, chunks);
			break;
	}
	// Files are cleared so the next input starts from an empty disk.
	FuzzPlatform::RemoveAllFiles();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
