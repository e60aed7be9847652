/*
 * Tests the archive decoder against archives built by ArchiveBytes, unpacking into a scratch
 * folder under the program folder that is emptied before each run and after each test. Unpack
 * feeds the bytes to ProcessData in pieces, then records the last answer, the auto-launch file's
 * name and any SError raised, and lists the folder into a path-to-bytes map for comparison. The
 * same bytes are also run in check-only mode, which must reach the same answer or error and write
 * nothing. The last two tests drive UZlibDecompress directly to show how its output bound and its
 * faults behave.
 */
#include "../AppTest.h"
#include "ArchiveTest.h"
#include "CMyArchiveDecoder.h"
#include "CTransferPeer.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UZlibDecompress.h"
#include "Win.h"
#include <cstdio>
#include <map>
#include <memory>

namespace {

// The scratch folder's name; the shortcut test also joins it to the program folder's path to place
// its links inside it.
const char *const kScratch = "Archive Scratch";

// Every item under a folder by relative path, a file with its bytes, a folder ending in '\'.
void ListAll(TFileSysRef inFolder, const std::string &inPrefix, std::map<std::string, std::string> &ioOut)
{
	// The listing is walked by offset, which GetListNext advances; a null listing yields nothing.
	// Names are length-prefixed: the first byte holds the count of characters that follow.
	StHdl listing(UFileSys::GetListing(inFolder, 0));
	u32 offset = 0, type = 0;
	u8 name[256];
	while (listing && UFileSys::GetListNext(listing, offset, name, &type, nullptr, nullptr, nullptr, nullptr, nullptr)) {
		std::string path = inPrefix + std::string((const char *)name + 1, name[0]);
		// A folder is keyed with a trailing backslash and then walked, so nested items carry their
		// whole relative path, as in "Tools\notes.txt".
		StFileSysRef ref(UFileSys::New(inFolder, nullptr, name, 0, nullptr));
		bool isFolder = false;
		UFileSys::Exists(ref.mRef, &isFolder);
		if (isFolder) {
			ioOut[path + "\\"] = "";
			ListAll(ref.mRef, path + "\\", ioOut);
			continue;
		}
		UFileSys::Open(ref.mRef, kFSPerm_Read);
		StFileOpener opener(ref.mRef);
		u32 size = UFileSys::GetSize(ref.mRef);
		std::string bytes(size, '\0');
		// An empty file skips the read and maps to an empty string.
		if (size) UFileSys::Read(ref.mRef, 0, &bytes[0], size);
		ioOut[path] = bytes;
	}
}

// raised, type and id come from an SError; answer is the result of the last ProcessData call, or 0
// if none was made; launch stays empty when no auto-launch file is given.
struct SOutcome {
	bool raised = false;
	s16 type = 0, id = 0;
	u32 answer = 0;
	std::string launch;
	std::map<std::string, std::string> disk;
};

class CMyArchiveDecoderTest : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		mFolder = UFileSys::New(kProgramFolder, nullptr, P(kScratch), 0, nullptr);
		Clean();
	}
	void TearDown() override
	{
		Clean();
		UFileSys::Dispose(mFolder);
		AppTest::TearDown();
	}
	void Clean()
	{
		bool isFolder = false;
		// Empties the folder if it is there, then creates it if it is missing, so a run always
		// starts with the folder present and empty.
		if (UFileSys::Exists(mFolder, &isFolder)) UFileSys::DeleteFolderContents(mFolder);
		if (!UFileSys::Exists(mFolder, &isFolder)) UFileSys::CreateFolder(mFolder);
	}
	// Unpacks (or only checks) in pieces of the given size (0: whole) into a clean folder.
	SOutcome Unpack(const TBytes &inBytes, u32 inPiece, bool inCheckOnly = false)
	{
		// Errors from the decoder are caught inside UnpackInClean; one that reaches here came from
		// Clean or ListAll and fails the test.
		try {
			return UnpackInClean(inBytes, inPiece, inCheckOnly);
		} catch (const SError &err) {
			ADD_FAILURE() << "outside the decoder: " << err.type << "," << err.id << " " << err.file << ":" << err.line;
			return SOutcome();
		}
	}
	SOutcome UnpackInClean(const TBytes &inBytes, u32 inPiece, bool inCheckOnly)
	{
		Clean();
		SOutcome outcome;
		try {
			// Built inside the try, so an error from the constructor counts as raised too. A piece
			// size of 0 means one call with all the bytes; 10 bytes in pieces of 7 make calls of 7
			// and 3.
			CMyArchiveDecoder decoder(mFolder, inCheckOnly);
			u32 step = inPiece ? inPiece : (u32)inBytes.size();
			for (size_t at = 0; at < inBytes.size(); at += step) {
				u32 n = (u32)std::min<size_t>(step, inBytes.size() - at);
				outcome.answer = decoder.ProcessData(inBytes.data() + at, n);
			}
			if (TFileSysRef ref = decoder.GetAutoLaunchRef()) {
				u8 name[256];
				UFileSys::GetName(ref, name, nullptr);
				outcome.launch = PText(name);
			}
		} catch (const SError &err) {
			outcome.raised = true;
			outcome.type = err.type;
			outcome.id = err.id;
		}
		// Listed even after an error, so the tests see exactly what a failure left behind.
		ListAll(mFolder, "", outcome.disk);
		return outcome;
	}
	TFileSysRef mFolder = nullptr;
};

// Whole, bytewise, odd sizes that split fields unevenly, and 1460.
const u32 kPieces[] = {0, 1, 7, 13, 1460};

TEST_F(CMyArchiveDecoderTest, UnpacksFilesAndFoldersTheSameWholeBytewiseAndInOddPieces)
{
	std::string big;
	for (u32 i = 0; i < 40000; i++) big += (char)('a' + (i * 7 + i / 100) % 26);
	SArchive archive;
	archive.reserved = TBytes(5, 0xEE);
	// Counting items from 1, 4 names the fourth item, setup.exe.
	archive.autoLaunchNum = 4;
	archive.items.push_back(ArchiveFolder({"Tools"}));
	archive.items.push_back(ArchiveFile({"Tools", "notes.txt"}, "plain bytes"));
	archive.items.back().reserved = TBytes(3, 0x11);
	archive.items.push_back(ArchiveFile({"big.dat"}, big, true));
	archive.items.push_back(ArchiveFile({"Tools", "setup.exe"}, "MZ program", true));
	// An item of an unknown type is passed over, so skipped.txt must not appear, while empty.txt
	// still becomes an empty file.
	SArchiveItem unknown = ArchiveFile({"skipped.txt"}, "never written");
	unknown.type = "note";
	archive.items.push_back(unknown);
	archive.items.push_back(ArchiveFile({"empty.txt"}, ""));
	TBytes bytes = ArchiveBytes(archive);
	for (u32 piece : kPieces) {
		SCOPED_TRACE(piece);
		SOutcome outcome = Unpack(bytes, piece);
		ASSERT_FALSE(outcome.raised) << outcome.type << "," << outcome.id;
		EXPECT_EQ(outcome.answer, (u32)CMyArchiveDecoder::kComplete);
		EXPECT_EQ(outcome.launch, "setup.exe");
		std::map<std::string, std::string> expected = {{"Tools\\", ""}, {"Tools\\notes.txt", "plain bytes"},
			{"big.dat", big}, {"Tools\\setup.exe", "MZ program"}, {"empty.txt", ""}};
		EXPECT_EQ(outcome.disk, expected);
		// A check of the same bytes finds them whole and makes nothing.
		SOutcome check = Unpack(bytes, piece, true);
		EXPECT_FALSE(check.raised) << check.type << "," << check.id;
		EXPECT_EQ(check.answer, (u32)CMyArchiveDecoder::kComplete);
		EXPECT_TRUE(check.disk.empty());
	}
}

// Files larger than the block the output gathers in: ending on a block, just past it and just short of it, raw
// and zlib, come out the same whole, bytewise and in odd pieces.
TEST_F(CMyArchiveDecoderTest, FilesLargerThanTheOutputBlockComeOutWhole)
{
	const u32 kBlock = kArchiveOutputBlock;
	// The size of a stream holding no content, so content of streamSize minus this makes each
	// file's stream exactly streamSize; the assertion below confirms it for the zlib item.
	const u32 overhead = (u32)(PeerFlatStream("raw.bin", TBytes()).size());
	const struct {
		const char *name;
		u32 streamSize;
	} kSizes[] = {
		{"a block exactly", kBlock},
		{"a byte past a block", kBlock + 1},
		{"a byte short of two blocks", 2 * kBlock - 1},
	};
	for (const auto &size : kSizes) {
		SCOPED_TRACE(size.name);
		std::string content(size.streamSize - overhead, '\0');
		// Content that varies along its length, unlike a run of one byte.
		for (u32 i = 0; i < content.size(); i++) content[i] = (char)('a' + (i * 7 + i / 1000 + i / 4099) % 26);
		SArchive archive;
		archive.items = {ArchiveFile({"raw.bin"}, content), ArchiveFile({"zip.bin"}, content, true)};
		ASSERT_EQ(PeerFlatStream("zip.bin", archive.items[1].content).size(), size.streamSize);
		TBytes bytes = ArchiveBytes(archive);
		// Besides whole and bytewise, pieces of one less and seven more than a block make feeds
		// straddle the block's edges.
		for (u32 piece : {0u, 1u, 1460u, kBlock - 1, kBlock + 7}) {
			SCOPED_TRACE(piece);
			SOutcome outcome = Unpack(bytes, piece);
			ASSERT_FALSE(outcome.raised) << outcome.type << "," << outcome.id;
			EXPECT_EQ(outcome.answer, (u32)CMyArchiveDecoder::kComplete);
			EXPECT_EQ(outcome.disk.size(), 2u);
			EXPECT_TRUE(outcome.disk["raw.bin"] == content);
			EXPECT_TRUE(outcome.disk["zip.bin"] == content);
		}
	}
}

TEST_F(CMyArchiveDecoderTest, AnExistingFolderStaysAndAnExistingFileIsReplaced)
{
	SArchive archive;
	archive.items = {ArchiveFolder({"Keep"}), ArchiveFile({"Keep", "old.txt"}, "new")};
	Clean();
	// Before the run, Keep already holds other.txt and a 22-byte old.txt. Afterwards old.txt must
	// hold exactly "new", with none of the longer old text left behind, and other.txt must still
	// be there.
	StFileSysRef keep(UFileSys::New(mFolder, nullptr, P("Keep"), 0, nullptr));
	UFileSys::CreateFolder(keep.mRef);
	StFileSysRef other(UFileSys::New(keep.mRef, nullptr, P("other.txt"), 0, nullptr));
	UFileSys::CreateFile(other.mRef, 0, 0);
	StFileSysRef old(UFileSys::New(keep.mRef, nullptr, P("old.txt"), 0, nullptr));
	UFileSys::CreateFile(old.mRef, 0, 0);
	UFileSys::Open(old.mRef, kFSPerm_ReadWrite);
	UFileSys::Write(old.mRef, 0, "a much longer old text", 22);
	UFileSys::Close(old.mRef);
	CMyArchiveDecoder decoder(mFolder);
	TBytes bytes = ArchiveBytes(archive);
	EXPECT_EQ(decoder.ProcessData(bytes.data(), (u32)bytes.size()), (u32)CMyArchiveDecoder::kComplete);
	std::map<std::string, std::string> disk;
	ListAll(mFolder, "", disk);
	std::map<std::string, std::string> expected = {{"Keep\\", ""}, {"Keep\\other.txt", ""}, {"Keep\\old.txt", "new"}};
	EXPECT_EQ(disk, expected);
}

TEST_F(CMyArchiveDecoderTest, WhatTheArchiveNamesToLaunchMustBeOneOfItsFiles)
{
	const struct {
		const char *name;
		bool hasCount;
		u16 count;
		u16 launch;
		u32 answer;
	} kCases[] = {
		{"none named", false, 0, 0, CMyArchiveDecoder::kComplete},
		{"past the items", false, 0, 3, CMyArchiveDecoder::kComplete},
		{"a folder", false, 0, 1, CMyArchiveDecoder::kComplete},
		{"no items: it waits for one", true, 0, 2, CMyArchiveDecoder::kWorking},
	};
	// No case names a file the decoder can launch, so the launch name stays empty each time. With
	// a file count of 0 and no items, the decoder answers kWorking rather than kComplete.
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.name);
		SArchive archive;
		archive.items = {ArchiveFolder({"Dir"}), ArchiveFile({"Dir", "run.exe"}, "MZ")};
		archive.autoLaunchNum = c.launch;
		if (c.hasCount) {
			archive.hasFileCount = true;
			archive.fileCount = c.count;
			archive.items.clear();
		}
		for (u32 piece : {0u, 1u}) {
			SOutcome outcome = Unpack(ArchiveBytes(archive), piece);
			EXPECT_FALSE(outcome.raised);
			EXPECT_EQ(outcome.answer, c.answer);
			EXPECT_EQ(outcome.launch, "");
		}
	}
}

// Hostile levels: nothing leaves the folder, no level names a device, and a path of nothing is refused.
TEST_F(CMyArchiveDecoderTest, ItemPathsStayInsideTheFolderUnderTheNameRules)
{
	// A null lands means the item must raise, whatever the error; an empty string means it must
	// raise FileSys error 119 with nothing written; otherwise it is the name the file must be
	// written under. The cases show the rules: leading ".." and "." levels are dropped, the first
	// character of a device name or of a name starting with a dot becomes '-', and ':' and '\'
	// become '-'.
	const struct {
		std::vector<std::string> path;
		const char *lands;	// empty: refused
	} kCases[] = {
		{{"..", "up.txt"}, "up.txt"},
		{{"..", "..", "..", "Windows", "x.txt"}, nullptr},
		{{".", "dot.txt"}, "dot.txt"},
		{{"", "empty.txt"}, "empty.txt"},
		{{"CON"}, "-ON"},
		{{"NUL.txt"}, "-UL.txt"},
		{{"a:b"}, "a-b"},
		{{"a\\b"}, "a-b"},
		{{".hidden"}, "-hidden"},
		{{".."}, ""},
		{{"."}, ""},
		{{}, ""},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.path.empty() ? std::string("(no levels)") : c.path.back());
		SArchive archive;
		archive.items.push_back(ArchiveFile(c.path, "x"));
		if (!c.lands) {
			// A level that leads up names a folder that is not there: refused, and nothing is written.
			SOutcome outcome = Unpack(ArchiveBytes(archive), 0);
			EXPECT_TRUE(outcome.raised);
			EXPECT_TRUE(outcome.disk.empty());
			continue;
		}
		SOutcome outcome = Unpack(ArchiveBytes(archive), 0);
		if (!*c.lands) {
			EXPECT_TRUE(outcome.raised);
			EXPECT_EQ(outcome.type, errorType_FileSys);
			EXPECT_EQ(outcome.id, 119);
			EXPECT_TRUE(outcome.disk.empty());
			continue;
		}
		EXPECT_FALSE(outcome.raised) << outcome.type << "," << outcome.id;
		std::map<std::string, std::string> expected = {{c.lands, "x"}};
		EXPECT_EQ(outcome.disk, expected);
	}
	// up.txt must not have reached the program folder, the scratch folder's parent.
	StFileSysRef parent(UFileSys::New(kProgramFolder, nullptr, P("up.txt"), 0, nullptr));
	EXPECT_FALSE(UFileSys::Exists(parent.mRef, nullptr));
}

// Runs make_shortcut.exe, built beside the tests, with the arguments; true when it made the link.
bool MakeLink(const std::vector<std::string> &inArgs)
{
	// Each argument is quoted. CreateProcessA is given the string's own buffer because it needs a
	// writable command line.
	std::string command = "\"" + ProgramFolder() + "\\make_shortcut.exe\"";
	for (const std::string &arg : inArgs) command += " \"" + arg + "\"";
	STARTUPINFOA startup = {};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION process = {};
	if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
			&process))
		return false;
	// code starts at 1, so a timeout or a failed launch counts as no link made.
	DWORD code = 1;
	if (::WaitForSingleObject(process.hProcess, kTestPatience) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &code);
	::CloseHandle(process.hThread);
	::CloseHandle(process.hProcess);
	return code == 0;
}

// A shell shortcut or a junction planted in the folder, to a folder outside it: an item whose path leads through
// it is refused, unpacked or only checked, and nothing lands outside.
TEST_F(CMyArchiveDecoderTest, NoItemIsWrittenThroughAShortcutPlantedInTheFolder)
{
	// The outside folder sits beside the scratch folder. Each case runs once unpacking and once
	// only checking.
	const std::string folder = ProgramFolder() + "\\" + kScratch, outside = ProgramFolder() + "\\Archive Outside";
	StFileSysRef outsideRef(_FSNewRefFromWinPath(outside.c_str(), (u32)outside.size()));
	const struct {
		const char *name;
		bool junction;
		std::vector<SArchiveItem> items;
	} kCases[] = {
		{"a file under a shortcut", false, {ArchiveFile({"Outside.lnk", "x.txt"}, "through")}},
		{"a file under a junction", true, {ArchiveFile({"Outside", "x.txt"}, "through")}},
		{"the junction as a folder item, then a file in it", true,
			{ArchiveFolder({"Outside"}), ArchiveFile({"Outside", "x.txt"}, "through")}},
		{"a file deeper down", true, {ArchiveFile({"Outside", "Sub", "x.txt"}, "through")}},
	};
	for (const auto &c : kCases) {
		for (bool checkOnly : {false, true}) {
			SCOPED_TRACE(std::string(c.name) + (checkOnly ? ", checked" : ", unpacked"));
			Clean();
			bool isFolder = false;
			if (UFileSys::Exists(outsideRef.mRef, &isFolder)) UFileSys::DeleteFolderContents(outsideRef.mRef);
			UFileSys::CreateFolder(outsideRef.mRef);
			// Sub is made outside only for the deeper path, so the walk through the link finds a
			// real folder there.
			if (c.items.back().path.size() > 2) {
				StFileSysRef sub(UFileSys::New(outsideRef.mRef, nullptr, P("Sub"), 0, nullptr));
				UFileSys::CreateFolder(sub.mRef);
			}
			std::string link = folder + (c.junction ? "\\Outside" : "\\Outside.lnk");
			bool made = c.junction ? MakeLink({"--junction", link, outside}) : MakeLink({link, outside});
			// Without a junction this case is left out and the loop moves to the next case; a
			// shortcut that fails to be made fails the test.
			if (!made && c.junction) {
				std::printf("note: this prefix makes no junction; \"%s\" is not run\n", c.name);
				break;
			}
			ASSERT_TRUE(made);
			SArchive archive;
			archive.items = c.items;
			TBytes bytes = ArchiveBytes(archive);
			bool raised = false;
			s16 type = 0, id = 0;
			try {
				CMyArchiveDecoder decoder(mFolder, checkOnly);
				decoder.ProcessData(bytes.data(), (u32)bytes.size());
			} catch (const SError &err) {
				raised = true;
				type = err.type;
				id = err.id;
			}
			// Every case must raise FileSys error 119, and the outside folder must hold only what
			// the test put there.
			EXPECT_TRUE(raised);
			EXPECT_EQ(type, errorType_FileSys);
			EXPECT_EQ(id, 119);
			std::map<std::string, std::string> beyond;
			ListAll(outsideRef.mRef, "", beyond);
			std::map<std::string, std::string> untouched;
			if (c.items.back().path.size() > 2) untouched["Sub\\"] = "";
			EXPECT_EQ(beyond, untouched);
			EXPECT_NE(::GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);	// the link itself stays
			// The junction goes before the folder is emptied, so that nothing walks through it.
			if (c.junction) ::RemoveDirectoryA(link.c_str());
		}
	}
	Clean();
	UFileSys::DeleteFolderContents(outsideRef.mRef);
}

// Each damage raises its error whole and bytewise alike, and the item it hit leaves no file. A check of the
// same bytes raises the same error and makes nothing: it reads each file's own stream as the unpacking does.
TEST_F(CMyArchiveDecoderTest, DamagedArchivesRaiseBeforeActingAndLeaveNoHalfFile)
{
	std::string text(5000, 'z');
	// The good archive has a raw first.txt and a zlib second.txt. stream and zlib are second.txt's
	// own stream and its zlib form, used by the cases that replace an item's data. kept counts how
	// many of the two files remain on disk: 0 when the fault comes before either is done, 1 when
	// it hits the second item, 2 when both were written before it showed.
	auto good = [&] {
		SArchive archive;
		archive.items = {ArchiveFile({"first.txt"}, "kept"), ArchiveFile({"second.txt"}, text, true)};
		return archive;
	};
	TBytes stream = PeerFlatStream("second.txt", TBytes(text.begin(), text.end()));
	TBytes zlib = ZlibBytes(stream);
	const struct {
		const char *name;
		std::function<void(SArchive &)> damage;
		s16 type, id;
		u32 kept;	// how many of the two files stay
	} kCases[] = {
		{"magic carx", [](SArchive &a) { a.magic = "carx"; }, 1, 8, 0},
		{"version 2", [](SArchive &a) { a.version = 2; }, 1, 7, 0},
		{"compression lzma", [](SArchive &a) { a.items[1].compression = "lzma"; }, 1, 8, 1},
		{"damaged zlib", [&](SArchive &a) {
			TBytes bad = zlib;
			bad[2] = 0x07;	// a last block of the reserved type
			a.items[1].hasRawData = true;
			a.items[1].rawData = bad;
		}, 1, 8, 1},
		{"bytes after the zlib end", [&](SArchive &a) {
			TBytes more = zlib;
			more.insert(more.end(), {1, 2, 3});
			a.items[1].hasRawData = true;
			a.items[1].rawData = more;
		}, 1, 8, 1},
		{"a stream of version 2 before bytes after the zlib end: the first fault", [&](SArchive &a) {
			TBytes version2 = stream;
			version2[5] = 2;
			TBytes more = ZlibBytes(version2);
			more.insert(more.end(), {1, 2, 3});
			a.items[1].hasRawData = true;
			a.items[1].rawData = more;
		}, 1, 7, 1},
		{"a raw stream that is no FILP stream", [](SArchive &a) {
			TBytes flat = PeerFlatStream("first.txt", TBytes{'k', 'e', 'p', 't'});
			flat[0] = 'G';
			a.items[0].hasRawData = true;
			a.items[0].rawData = flat;
		}, 1, 8, 0},
		{"a zlib stream of an unknown fork compression", [&](SArchive &a) {
			TBytes flat = stream;
			flat[24 + 7] = 1;	// the first fork header's compression
			a.items[1].hasRawData = true;
			a.items[1].rawData = ZlibBytes(flat);
		}, 1, 8, 1},
		{"zlib cut short", [&](SArchive &a) {
			a.items[1].hasRawData = true;
			a.items[1].rawData = TBytes(zlib.begin(), zlib.end() - 6);
		}, 1, 9, 1},
		{"a data size past the end", [](SArchive &a) {
			a.items[1].hasDataSize = true;
			a.items[1].dataSize = 0xFFFFFF00;
		}, 1, 9, 1},
		{"a total size past the real end", [](SArchive &a) {
			a.hasTotalSize = true;
			// Ten bytes more than the archive really has.
			a.totalSize = (u32)ArchiveBytes(a).size() + 10;
		}, 1, 9, 2},
		{"a total size short of the items", [](SArchive &a) {
			a.hasTotalSize = true;
			a.totalSize = 98 + 40;
		}, 1, 9, 0},
		{"a total size past the cap", [](SArchive &a) {
			a.hasTotalSize = true;
			a.totalSize = 0xFFFFFFFF;
		}, 1, 10, 0},
		{"reserved size 65535", [](SArchive &a) {
			a.hasReservedSize = true;
			a.reservedSize = 65535;
		}, 1, 10, 0},
		{"item reserved past the cap", [](SArchive &a) { a.items[1].reserved = TBytes(70000 % 65536, 0); }, 1, 10, 1},
		{"decompressed size above the output", [&](SArchive &a) {
			a.items[1].hasDecompressedSize = true;
			// One more than the stream inflates to.
			a.items[1].decompressedSize = (u32)stream.size() + 1;
		}, 1, 9, 1},
		{"decompressed size below the output", [&](SArchive &a) {
			a.items[1].hasDecompressedSize = true;
			a.items[1].decompressedSize = (u32)stream.size() - 1;
		}, 1, 8, 1},
		{"decompressed size past the cap", [](SArchive &a) {
			a.items[1].hasDecompressedSize = true;
			a.items[1].decompressedSize = 0xFFFFFFF0;
		}, 1, 10, 1},
		{"raw sizes that differ", [](SArchive &a) {
			a.items[0].hasDecompressedSize = true;
			a.items[0].decompressedSize = 1;
		}, 1, 9, 0},
		{"a folder's data size 65536", [](SArchive &a) {
			a.items.insert(a.items.begin() + 1, ArchiveFolder({"dir"}));
			a.items[1].hasDataSize = true;
			a.items[1].dataSize = 65536;
		}, 1, 9, 1},
		{"path data that overruns itself", [](SArchive &a) {
			a.items[1].hasRawPath = true;
			a.items[1].rawPath = {0, 2, 0, 0, 3, 'a', 'b', 'c'};
		}, 4, 119, 1},
		{"bytes after the archive", [](SArchive &) {}, 1, 9, 2},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.name);
		SArchive archive = good();
		c.damage(archive);
		TBytes bytes = ArchiveBytes(archive);
		// This case is matched by its name and gets one stray zero byte after the archive.
		if (std::string(c.name) == "bytes after the archive") bytes.push_back(0);
		for (u32 piece : {0u, 1u, 1460u}) {
			SCOPED_TRACE(piece);
			SOutcome outcome = Unpack(bytes, piece);
			EXPECT_TRUE(outcome.raised);
			EXPECT_EQ(outcome.type, c.type);
			EXPECT_EQ(outcome.id, c.id);
			EXPECT_EQ(outcome.disk.count("first.txt"), c.kept >= 1 ? 1u : 0u);
			EXPECT_EQ(outcome.disk.count("second.txt"), c.kept >= 2 ? 1u : 0u);
			// A check-only run of the same bytes must raise the same error and leave the folder
			// empty.
			SOutcome check = Unpack(bytes, piece, true);
			EXPECT_TRUE(check.raised);
			EXPECT_EQ(check.type, c.type);
			EXPECT_EQ(check.id, c.id);
			EXPECT_TRUE(check.disk.empty());
		}
	}
}

TEST_F(CMyArchiveDecoderTest, InflateIsBoundedAndStopsAtDamage)
{
	// One MiB of zeros makes a small zlib stream. run feeds it in pieces with an output bound,
	// fails on any byte that is not zero, and reads the total output and end-of-stream state even
	// after an error.
	TBytes zeros(1 << 20, 0);
	TBytes packed = ZlibBytes(zeros);
	struct SRun {
		bool raised = false;
		s16 id = 0;
		u64 out = 0;
		bool ended = false;
	};
	auto run = [&](const TBytes &inBytes, u32 inPiece, u64 inMax) {
		SRun r;
		StZDecompress z(UZlibDecompress::New());
		try {
			for (size_t at = 0; at < inBytes.size(); at += inPiece) {
				u32 n = (u32)std::min<size_t>(inPiece, inBytes.size() - at), size = 0;
				// StPtr takes the buffer Decompress returns; size is set to how many bytes it
				// holds.
				StPtr out(UZlibDecompress::Decompress(z.mObj, inBytes.data() + at, n, size, inMax));
				for (u32 i = 0; i < size; i++)
					if (((u8 *)(TPtr)out)[i]) ADD_FAILURE() << "a byte that is not zero";
			}
		} catch (const SError &err) {
			r.raised = true;
			r.id = err.id;
		}
		r.out = UZlibDecompress::GetTotalOut(z.mObj);
		r.ended = UZlibDecompress::IsStreamEnd(z.mObj);
		return r;
	};
	for (u32 piece : {(u32)packed.size(), 1u, 100u}) {
		SCOPED_TRACE(piece);
		// A bound of exactly the output succeeds and reaches the end. One byte less, a byte after
		// the end, or a broken header each raise id 8.
		SRun whole = run(packed, piece, zeros.size());
		EXPECT_FALSE(whole.raised);
		EXPECT_EQ(whole.out, zeros.size());
		EXPECT_TRUE(whole.ended);
		SRun bounded = run(packed, piece, zeros.size() - 1);
		EXPECT_TRUE(bounded.raised);
		EXPECT_EQ(bounded.id, 8);
		TBytes more = packed;
		more.push_back(0);
		SRun after = run(more, piece, zeros.size());
		EXPECT_TRUE(after.raised);
		EXPECT_EQ(after.id, 8);
		TBytes bad = packed;
		bad[0] = 0x00;	// not a zlib header
		SRun damaged = run(bad, piece, zeros.size());
		EXPECT_TRUE(damaged.raised);
		EXPECT_EQ(damaged.id, 8);
	}
}


// Inflating into a small block drained as it fills, the way the decoder does: the output handed out before a fault
// is exactly the stream's good output, and the fault still raises.
TEST_F(CMyArchiveDecoderTest, InflateIntoABlockHandsOutWhatCameBeforeTheFault)
{
	// Flipping the last byte damages the zlib trailer's Adler-32 check value, so every byte of
	// output comes out before the fault shows.
	TBytes zeros(1 << 20, 0);
	TBytes packed = ZlibBytes(zeros);
	TBytes more = packed;
	more.push_back(0);
	TBytes badCheck = packed;
	badCheck.back() ^= 1;
	const struct {
		const char *name;
		const TBytes &bytes;
		u64 max;
		bool raises;
		u64 handedOut;
	} kCases[] = {
		{"whole stream", packed, zeros.size(), false, zeros.size()},
		{"a byte over the bound", packed, zeros.size() - 1, true, zeros.size() - 1},
		{"a byte after the end", more, zeros.size(), true, zeros.size()},
		{"a damaged check value", badCheck, zeros.size(), true, zeros.size()},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.name);
		for (u32 piece : {(u32)c.bytes.size(), 1u, 100u}) {
			SCOPED_TRACE(piece);
			StZDecompress z(UZlibDecompress::New());
			u8 block[4096];
			u32 fill = 0;
			u64 out = 0;
			bool raised = false, nonZero = false;
			// drain checks the block's bytes, adds them to the handed-out count and empties the
			// block.
			auto drain = [&] {
				for (u32 i = 0; i < fill; i++) nonZero = nonZero || block[i];
				out += fill;
				fill = 0;
			};
			try {
				for (size_t at = 0; at < c.bytes.size(); at += piece) {
					const u8 *data = c.bytes.data() + at;
					u32 size = (u32)std::min<size_t>(piece, c.bytes.size() - at);
					// Calls repeat while input remains or the block came back full, and a full
					// block is drained before the next call, so output many times the block's size
					// passes through. For a bound one byte short, 1048575 bytes are handed out
					// before the raise.
					do {
						if (fill == sizeof(block)) drain();
						UZlibDecompress::DecompressInto(z.mObj, data, size, block, sizeof(block), fill, c.max);
					} while (size || fill == sizeof(block));
				}
			} catch (const SError &err) {
				raised = true;
				EXPECT_EQ(err.type, errorType_General);
				EXPECT_EQ(err.id, 8);
			}
			// Drains after a fault as well, so what was already in the block counts as handed out.
			drain();
			EXPECT_EQ(raised, c.raises);
			EXPECT_EQ(out, c.handedOut);
			EXPECT_FALSE(nonZero);
			// The decompressor's own count must match what was handed out, so no output was held
			// back or lost.
			EXPECT_EQ(UZlibDecompress::GetTotalOut(z.mObj), c.handedOut);
		}
	}
}
}
