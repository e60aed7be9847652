// The update archive's unpacking against plain zlib, and a page banner from nginx from request to image shown.
// Archive: a 16 MiB archive of a few zlib files, unpacked by CMyArchiveDecoder whole and in 1,460-byte pieces,
// against zlib's inflate of the same streams writing the same files with plain WriteFile, rounds interleaved in one
// run. Page banner (when bench/run.sh passes nginx's port): the rotation's fetch of a page and its image until the
// main window holds the decoded image, once with the image fetched whole and once answered 304 from the cache.
#include "ArchiveProbe.h"
#include "ArchiveTest.h"
#include "BenchApp.h"
#include "BenchSupport.h"
#include "CMyArchiveDecoder.h"
#include "CTransferPeer.h"
#include "CorvaneToolbarWin.h"
#include "UError.h"
#include "UFileSys.h"
#include "UTimer.h"
#include "Win.h"	// after the application's headers: it defines PostAppMessage
#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rounds of each archive side; the page part measures 3 times this many.
const u32 kRounds = 7;
// The piece size of the decoder's piecewise run.
const u32 kPiece = 1460;
const u32 kFiles = 4;
const u32 kFileBytes = 8u << 20;	// 16 symbols: about half of it after zlib, so the archive is 16 MiB
const char kFolderName[] = "Update";

struct SItem {
	std::string name;
	TBytes content, zlib;
	u32 prefix;	// the stream's bytes before its data fork
};

// The same seed each run gives the same content; each byte is one of 16 letters from 'a', picked
// by four bits of the seed.
std::vector<SItem> MakeItems()
{
	std::vector<SItem> items(kFiles);
	u32 seed = 12345;
	for (u32 i = 0; i < kFiles; i++) {
		SItem &item = items[i];
		item.name = "part" + std::to_string(i + 1) + ".bin";
		item.content.resize(kFileBytes);
		for (u8 &b : item.content) {
			seed = seed * 1103515245 + 12345;
			b = (u8)('a' + ((seed >> 16) & 15));
		}
		// The prefix is what the flattened stream adds ahead of the content, which the reference
		// skips so that it writes only the data fork.
		TBytes stream = PeerFlatStream(item.name, item.content);
		item.prefix = (u32)(stream.size() - item.content.size());
		item.zlib = ZlibBytes(stream);
	}
	return items;
}

TBytes MakeArchive(const std::vector<SItem> &inItems)
{
	SArchive archive;
	// The folder entry precedes the files whose paths name it.
	archive.items.push_back(ArchiveFolder({kFolderName}));
	for (const SItem &item : inItems) {
		SArchiveItem a;
		a.path = {kFolderName, item.name};
		a.compression = "zlib";
		a.content = item.content;
		a.hasRawData = true;
		// The item's zlib bytes go in as raw data, the same bytes the reference inflates, so both
		// sides decompress identical input.
		a.rawData = item.zlib;
		archive.items.push_back(a);
	}
	return ArchiveBytes(archive);
}

// The reference: each stream inflated through a 64 KiB block, its data fork written with WriteFile.
bool InflateToFile(const SItem &inItem, const std::string &inPath)
{
	HANDLE file = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (file == INVALID_HANDLE_VALUE) return false;
	z_stream z = {};
	inflateInit(&z);
	// Static, so the 64 KiB block is kept off the stack and reused by every call.
	static u8 out[64 * 1024];
	z.next_in = (Bytef *)inItem.zlib.data();
	z.avail_in = (uInt)inItem.zlib.size();
	u64 skip = inItem.prefix;
	int rc = Z_OK;
	bool ok = true;
	// Loops while inflate reports progress and every write succeeded; a stream end, an inflate
	// error or a short write ends it.
	while (rc == Z_OK && ok) {
		z.next_out = out;
		z.avail_out = sizeof(out);
		rc = inflate(&z, Z_NO_FLUSH);
		// The first prefix bytes of output are dropped: with a prefix of 100 and a full first
		// block of 65,536, from is 100, 65,436 bytes are written and skip falls to 0.
		u32 n = (u32)(sizeof(out) - z.avail_out), from = (u32)(skip < n ? skip : n);
		skip -= from;
		DWORD written = 0;
		if (n > from) {
			u64 start = ArchiveProbeTicks();
			ok = ::WriteFile(file, out + from, n - from, &written, nullptr) && written == n - from;
			ArchiveProbeWrite(n - from, ArchiveProbeTicks() - start);
		}
	}
	inflateEnd(&z);
	::CloseHandle(file);
	// True only when the whole stream was inflated and every write was full.
	return ok && rc == Z_STREAM_END;
}

double Reference(const std::vector<SItem> &inItems, const std::string &inFolder)
{
	double start = BenchWallMillisecs();
	std::string folder = inFolder + "\\" + kFolderName;
	::CreateDirectoryA(folder.c_str(), nullptr);
	for (const SItem &item : inItems)
		if (!InflateToFile(item, folder + "\\" + item.name)) return -1;
	return BenchWallMillisecs() - start;
}

double Decoder(const TBytes &inArchive, const std::string &inFolder, u32 inPiece)
{
	double start = BenchWallMillisecs();
	StFileSysRef folder(_FSNewRefFromWinPath(inFolder.c_str(), (u32)inFolder.size()));
	CMyArchiveDecoder decoder(folder.mRef);
	u32 answer = 0, size = (u32)inArchive.size();
	// Only the last call's answer is kept; the final piece is the remainder, and inPiece equal to
	// the size makes a single call.
	for (u32 at = 0; at < size; at += inPiece) answer = decoder.ProcessData(inArchive.data() + at, std::min(inPiece, size - at));
	// Anything but kComplete after the last byte makes the run fail with -1.
	return answer == CMyArchiveDecoder::kComplete ? BenchWallMillisecs() - start : -1;
}

bool SameFiles(const std::vector<SItem> &inItems, const std::string &inFolder)
{
	for (const SItem &item : inItems) {
		std::ifstream in(inFolder + "\\" + kFolderName + "\\" + item.name, std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		std::string got = s.str();
		// A missing file reads as empty and so differs from its content.
		if (got.size() != item.content.size() || std::memcmp(got.data(), item.content.data(), got.size()) != 0)
			return false;
	}
	return true;
}

void RemoveFolder(const std::vector<SItem> &inItems, const std::string &inFolder)
{
	// Files first, then the Update folder, then the base folder, since a folder must be empty to
	// be removed.
	for (const SItem &item : inItems) ::DeleteFileA((inFolder + "\\" + kFolderName + "\\" + item.name).c_str());
	::RemoveDirectoryA((inFolder + "\\" + kFolderName).c_str());
	::RemoveDirectoryA(inFolder.c_str());
}

void Spread(const char *inWhat, const std::vector<double> &inValues, double inReference)
{
	double m = BenchMedian(inValues);
	std::printf("  %-38s %8.1f ms (%.1f to %.1f)", inWhat, m, BenchMin(inValues), BenchMax(inValues));
	// A ratio to the reference median is shown only when a reference is given.
	if (inReference > 0) std::printf("  %.2fx", m / inReference);
	std::printf("\n");
}

void ProfileLine(const char *inWhat, const SArchiveProbe (&inProbes)[3],
	const std::function<std::string(const SArchiveProbe &)> &inShow)
{
	std::printf("    %-34s", inWhat);
	for (const SArchiveProbe &p : inProbes) std::printf(" %-26s", inShow(p).c_str());
	std::printf("\n");
}

std::string Counted(u64 inCount, u64 inTicks)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%llu, %.1f ms", (unsigned long long)inCount, ArchiveProbeMillisecs(inTicks));
	return text;
}

// One more round of each side with every probed call counted and timed, and what is left for the rest.
bool Profile(const std::vector<SItem> &inItems, const TBytes &inArchive, const std::string &inRef,
	const std::string &inWhole, const std::string &inPieces)
{
	SArchiveProbe probes[3];
	double wall[3];
	// Each side is probed on its own, in the order of the rounds and into the same folders, so the
	// caller checks the files again afterward.
	ArchiveProbeStart();
	wall[0] = Reference(inItems, inRef);
	probes[0] = ArchiveProbeStop();
	ArchiveProbeStart();
	wall[1] = Decoder(inArchive, inWhole, (u32)inArchive.size());
	probes[1] = ArchiveProbeStop();
	ArchiveProbeStart();
	wall[2] = Decoder(inArchive, inPieces, kPiece);
	probes[2] = ArchiveProbeStop();
	if (wall[0] < 0 || wall[1] < 0 || wall[2] < 0) return false;
	std::printf("  one round probed (calls, time in them less the probed calls they make):\n");
	std::printf("    %-34s %-26s %-26s %-26s\n", "", "zlib and WriteFile", "decoder, whole", "decoder, pieces");
	u32 side = 0;
	// ProfileLine hands over only the probe, so side counts the calls to pick the matching wall
	// time; it is reset before the other line that reads wall.
	ProfileLine("wall", probes, [&](const SArchiveProbe &) {
		char text[32];
		std::snprintf(text, sizeof(text), "%.1f ms", wall[side++]);
		return std::string(text);
	});
	ProfileLine("inflate", probes, [](const SArchiveProbe &p) { return Counted(p.inflateCalls, p.inflateTicks); });
	ProfileLine("memory blocks (new, resized)", probes, [](const SArchiveProbe &p) {
		char text[64];
		std::snprintf(text, sizeof(text), "%llu, %llu, %.1f ms", (unsigned long long)p.allocations,
			(unsigned long long)p.reallocations, ArchiveProbeMillisecs(p.memoryTicks));
		return std::string(text);
	});
	ProfileLine("  MiB allocated, moved (times)", probes, [](const SArchiveProbe &p) {
		char text[64];
		std::snprintf(text, sizeof(text), "%.1f, %.1f (%llu)", p.allocatedBytes / 1048576.0, p.movedBytes / 1048576.0,
			(unsigned long long)p.moves);
		return std::string(text);
	});
	ProfileLine("flattened stream (MiB in)", probes, [](const SArchiveProbe &p) {
		char text[64];
		std::snprintf(text, sizeof(text), "%llu, %.1f ms (%.1f)", (unsigned long long)p.streamCalls,
			ArchiveProbeMillisecs(p.streamTicks), p.streamBytes / 1048576.0);
		return std::string(text);
	});
	ProfileLine("writes", probes, [](const SArchiveProbe &p) { return Counted(p.writes, p.writeTicks); });
	ProfileLine("  of <4K <16K <64K <256K more", probes, [](const SArchiveProbe &p) {
		char text[64];
		std::snprintf(text, sizeof(text), "%llu %llu %llu %llu %llu", (unsigned long long)p.writeSizes[0],
			(unsigned long long)p.writeSizes[1], (unsigned long long)p.writeSizes[2], (unsigned long long)p.writeSizes[3],
			(unsigned long long)p.writeSizes[4]);
		return std::string(text);
	});
	ProfileLine("file system (open create exists", probes, [](const SArchiveProbe &p) {
		char text[64];
		std::snprintf(text, sizeof(text), "%llu %llu %llu %llu", (unsigned long long)p.opens,
			(unsigned long long)p.creates, (unsigned long long)p.existences, (unsigned long long)p.deletions);
		return std::string(text);
	});
	ProfileLine("  delete; refs links sizes; time)", probes, [](const SArchiveProbe &p) {
		char text[64];
		std::snprintf(text, sizeof(text), "%llu %llu %llu, %.1f ms", (unsigned long long)p.references,
			(unsigned long long)p.links, (unsigned long long)p.sizeCalls, ArchiveProbeMillisecs(p.fileSysTicks));
		return std::string(text);
	});
	side = 0;
	ProfileLine("the rest (decoder, copies, probe)", probes, [&](const SArchiveProbe &p) {
		// The five probed groups exclude each other's time through StTimed, so their sum is
		// subtracted from the side's wall time once.
		u64 probed = p.inflateTicks + p.memoryTicks + p.streamTicks + p.writeTicks + p.fileSysTicks;
		char text[32];
		std::snprintf(text, sizeof(text), "%.1f ms", wall[side++] - ArchiveProbeMillisecs(probed));
		return std::string(text);
	});
	return true;
}

bool ArchivePart()
{
	std::vector<SItem> items = MakeItems();
	TBytes archive = MakeArchive(items);
	char temp[MAX_PATH];
	::GetTempPathA(sizeof(temp), temp);
	// The process id keeps concurrent runs apart in the temporary folder.
	std::string base = std::string(temp) + "corvane-archive-bench-" + std::to_string(::GetCurrentProcessId());
	std::string ref = base + "-zlib", whole = base + "-whole", pieces = base + "-pieces";
	for (const std::string &f : {ref, whole, pieces}) ::CreateDirectoryA(f.c_str(), nullptr);
	std::vector<double> refMs, wholeMs, piecesMs;
	bool ok = true;
	// The three sides alternate within each round, so a change in the machine's speed touches them
	// alike; the first failure stops the rounds.
	for (u32 round = 0; round < kRounds && ok; round++) {
		refMs.push_back(Reference(items, ref));
		wholeMs.push_back(Decoder(archive, whole, (u32)archive.size()));
		piecesMs.push_back(Decoder(archive, pieces, kPiece));
		ok = refMs.back() >= 0 && wholeMs.back() >= 0 && piecesMs.back() >= 0;
	}
	// The files are compared once, after the last round has written them.
	ok = ok && SameFiles(items, ref) && SameFiles(items, whole) && SameFiles(items, pieces);
	if (!ok) {
		for (const std::string &f : {ref, whole, pieces}) RemoveFolder(items, f);
		std::printf("update archive: a run failed or the files differ\n");
		return false;
	}
	// The reference median is the base of each decoder's ratio.
	double m = BenchMedian(refMs);
	std::printf("update archive of %u zlib files, %.1f MiB (%.1f MiB unpacked), median of %u interleaved rounds "
		"(fastest to slowest), files equal on all sides:\n", kFiles, archive.size() / 1048576.0,
		kFiles * (kFileBytes / 1048576.0), kRounds);
	Spread("zlib inflate and WriteFile", refMs, 0);
	Spread("CMyArchiveDecoder, whole", wholeMs, m);
	Spread("CMyArchiveDecoder, 1,460-byte pieces", piecesMs, m);
	std::printf("  goal: at most 1.30x\n");
	// Runs only when the wrappers are built in, and the probed round must also leave equal files.
	if (ArchiveProbeBuilt()) ok = Profile(items, archive, ref, whole, pieces) && SameFiles(items, ref) &&
		SameFiles(items, whole) && SameFiles(items, pieces);
	for (const std::string &f : {ref, whole, pieces}) RemoveFolder(items, f);
	if (!ok) std::printf("update archive: the probed round failed or its files differ\n");
	return ok;
}

// Milliseconds from the rotation's fetch to the image held by the main window; negative when none came.
double ShowPage(CBenchApp &ioApp, const std::string &inPage)
{
	u8 text[256];
	_CopyPString(ioApp.mBannerURL, BenchPText(inPage, text), 255);
	// Cleared so the wait below sees this fetch's start time turn nonzero.
	ioApp.mBannerStartTime = 0;
	CImageView *before = ioApp.mToolsWin->mImageView;
	double start = BenchWallMillisecs();
	ioApp.GetRemoteBanner();
	// Shown once the fetch's message has put it up; the finished task goes later, on the task timer.
	bool done = BenchWaitUntil([&] { return ioApp.mBannerStartTime != 0; }, 60000, 5);
	double ms = BenchWallMillisecs() - start;
	// Stopped so the rotation starts no further fetch while the finished tasks drain.
	UTimer::Stop(ioApp.mBannerTimer);
	done = BenchWaitUntil([&] { return ioApp.mBannerTasks == 0; }, 60000, 5) && done;
	CImageView *view = ioApp.mToolsWin->mImageView;
	// Success needs an image view other than the one held before, wider than 30; otherwise -1.
	return done && view && view != before && view->mWidth > 30 ? ms : -1;
}

bool PagePart(u16 inPort)
{
	CBenchApp app(true);
	BenchStartApp(app);
	std::string host = "http://127.0.0.1:" + std::to_string(inPort);
	const struct {
		const char *what, *page;
	} kPages[] = {
		{"page and image (200, not cached)", "/cgi-bin/network/nocache.html"},
		{"page, image from the cache (304)", "/cgi-bin/network/cached.html"},
	};
	std::printf("page banner from nginx, request to image shown, median of %u (fastest to slowest):\n", 3 * kRounds);
	bool ok = true;
	for (const auto &p : kPages) {
		std::vector<double> ms;
		// A page fails at once when even the warm-up shows no image.
		ok = ShowPage(app, host + p.page) >= 0;	// the first run warms up (and fills the cache)
		// 3 × kRounds = 21 measured runs per page, stopping at the first that shows nothing.
		for (u32 i = 0; ok && i < 3 * kRounds; i++) {
			ms.push_back(ShowPage(app, host + p.page));
			ok = ms.back() >= 0;
		}
		if (!ok) {
			std::printf("  %s: no image shown\n", p.what);
			break;
		}
		Spread(p.what, ms, 0);
	}
	app.DeleteAllTempBanner();
	std::printf("  boxes or errors: %u\n", app.boxes);
	// Any box or error during the page runs fails the part.
	return ok && !app.boxes;
}

}

int main()
{
	try {
		BenchInitFramework();
		bool ok = ArchivePart();
		const char *port = std::getenv("CORVANE_HTTP_NGINX_PORT");
		// The page part runs only with a nonempty port; PagePart is called ahead of the &&, so a
		// failed archive part does not skip it.
		if (port && *port) ok = PagePart((u16)std::atoi(port)) && ok;
		else std::printf("page banner: no nginx port (bench/run.sh starts nginx)\n");
		return ok ? 0 : 1;
	} catch (const SError &err) {
		// An error thrown anywhere fails the benchmark with its type, id and place.
		std::printf("failed: error %d/%d at %s:%d\n", err.type, err.id, err.file ? err.file : "", err.line);
		return 1;
	}
}
