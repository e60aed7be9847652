// Transfers against the scripted peer: the session port and, one above it, the transfer port.
#include "../AppTest.h"
#include "CMyDownloadFldrTask.h"
#include "CMyUploadFldrTask.h"
#include "CMyViewFileTask.h"
#include "CMyViewTextImageWin.h"
#include "CSessionPeer.h"
#include "CTextView.h"
#include "CImageView.h"
#include "CTransferPeer.h"
#include "CorvaneTasksWin.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransport.h"
#include "UWindow.h"
#include "Win.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <fstream>
#include <string>
#include <vector>

namespace {

const u32 kRef = 0x00A1B2C3;	// above 65,535: a 4-byte integer on the wire

std::string WinPath(TFileSysRef inRef)
{
	char path[kFSMaxPathSize];
	return std::string(path, _GetWinPath(inRef, path, sizeof(path)));
}

TBytes ReadWin(const std::string &inPath, bool *outExists = nullptr)
{
	TBytes out;
	HANDLE h = ::CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
		0, nullptr);
	if (outExists) *outExists = h != INVALID_HANDLE_VALUE;
	if (h == INVALID_HANDLE_VALUE) return out;
	DWORD size = ::GetFileSize(h, nullptr), n = 0;
	out.resize(size);
	if (size) ::ReadFile(h, out.data(), size, &n, nullptr);
	::CloseHandle(h);
	out.resize(n);
	return out;
}

bool WinExists(const std::string &inPath) { return ::GetFileAttributesA(inPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file of the size that takes no room: its end set past nothing written.
bool WriteSparse(const std::string &inPath, u64 inSize)
{
	HANDLE h = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h == INVALID_HANDLE_VALUE) return false;
	LARGE_INTEGER at;
	at.QuadPart = (LONGLONG)inSize;
	bool ok = ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
	::CloseHandle(h);
	WIN32_FILE_ATTRIBUTE_DATA data;
	return ok && ::GetFileAttributesExA(inPath.c_str(), GetFileExInfoStandard, &data) &&
		((u64)data.nFileSizeHigh << 32 | data.nFileSizeLow) == inSize;
}

void WriteWin(const std::string &inPath, const TBytes &inData)
{
	HANDLE h = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	DWORD n;
	if (!inData.empty()) ::WriteFile(h, inData.data(), (DWORD)inData.size(), &n, nullptr);
	::CloseHandle(h);
}

// Every file below a folder, by its path below it, with its bytes; folders with an empty entry ending in '\'.
void ListTree(const std::string &inFolder, const std::string &inPrefix, std::map<std::string, TBytes> &ioOut)
{
	WIN32_FIND_DATAA find;
	HANDLE h = ::FindFirstFileA((inFolder + "\\*").c_str(), &find);
	if (h == INVALID_HANDLE_VALUE) return;
	do {
		std::string name = find.cFileName;
		if (name == "." || name == "..") continue;
		if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
			ioOut[inPrefix + name + "\\"] = TBytes();
			ListTree(inFolder + "\\" + name, inPrefix + name + "\\", ioOut);
		} else ioOut[inPrefix + name] = ReadWin(inFolder + "\\" + name);
	} while (::FindNextFileA(h, &find));
	::FindClose(h);
}

// A 24-bit picture of the given size, bottom-up rows padded to 4 bytes.
TBytes MakeBmp(u32 inWidth, u32 inHeight)
{
	u32 row = (inWidth * 3 + 3) & ~3u, image = row * inHeight;
	TBytes b = {'B', 'M'};
	auto le32 = [&](u32 v) { for (int i = 0; i < 4; i++) b.push_back((u8)(v >> (8 * i))); };
	auto le16 = [&](u16 v) { b.push_back((u8)v); b.push_back((u8)(v >> 8)); };
	le32(54 + image); le32(0); le32(54);
	le32(40); le32(inWidth); le32(inHeight); le16(1); le16(24); le32(0); le32(image); le32(2835); le32(2835); le32(0); le32(0);
	for (u32 y = 0; y < inHeight; y++) {
		for (u32 x = 0; x < inWidth; x++) { b.push_back(0x20); b.push_back((u8)(x * 8)); b.push_back(0xC0); }
		for (u32 p = inWidth * 3; p < row; p++) b.push_back(0);
	}
	return b;
}

class CMyTransferSession : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		ASSERT_TRUE(UseProgramRez());
		mApp->mOptions.bQueueTransfers = false;
		mPeers = PeerAdjacentPorts();
		ASSERT_TRUE(mPeers.session && mPeers.transfer);
		StFileSysRef folder(mApp->GetDownloadFolder());
		mFolder = WinPath(folder.mRef);
		Clean();
		Connect();
	}
	void TearDown() override
	{
		AppTest::TearDown();
		mPeers.transfer.reset();
		mPeers.session.reset();
		Clean();
	}
	void Clean()
	{
		StFileSysRef folder(_FSNewRefFromWinPath(mFolder.c_str(), (u32)mFolder.size()));
		UFileSys::DeleteFolderContents(folder.mRef);
		UFileSys::CreateFolder(folder.mRef);
	}
	CSessionPeer &Session() { return *mPeers.session; }
	CTransferPeer &Transfer() { return *mPeers.transfer; }
	void Connect() { ConnectGuest(Session()); }
	// Both peers have run every step queued so far, and neither failed.
	bool PeersDone(u32 inMillisecs = 20000)
	{
		u32 s = mSessionSteps, t = mTransferSteps;
		bool ok = Loop([&] { return (Session().StepsDone() >= s && Transfer().StepsDone() >= t) || Session().Failed() ||
			Transfer().Failed(); }, inMillisecs);
		return ok && !Session().Failed() && !Transfer().Failed();
	}
	void Steps(u32 inSession, u32 inTransfer)
	{
		mSessionSteps = Session().StepsDone() + inSession;
		mTransferSteps = Transfer().StepsDone() + inTransfer;
	}
	// A folder upload's request answered with kRef and its transfer connection's header; the items follow.
	void ExpectFolderUpload()
	{
		Steps(3, 2);
		Session().ExpectTransfer(213);
		SPeerTransferReply r;
		r.refNum = kRef;
		Session().ReplyTransfer(r);
		Transfer().ExpectHeader(kRef, 0, 1);
	}
	std::string Local(const std::string &inName) { return mFolder + "\\" + inName; }
	TFileSysRef LocalRef(const std::string &inName)
	{
		std::string p = Local(inName);
		return _FSNewRefFromWinPath(p.c_str(), (u32)p.size());
	}
	CMyDownloadFileTask *Download(const std::string &inName, bool inResume, const TBytes &inPath = {}, bool inQueued = false)
	{
		StFileSysRef target(LocalRef(inResume ? inName + ".cpf" : inName));
		return new CMyDownloadFileTask(inPath.empty() ? nullptr : inPath.data(), (u32)inPath.size(), P(inName.c_str()),
			P((inResume ? inName + ".cpf" : inName).c_str()), target.mRef, inResume, inQueued, true, nullptr);
	}
	// One file download: the request, its reply and the stream served as the transfer table has it.
	void ServeDownload(const TBytes &inStream, u32 inAnnounced, u32 inPiece = 0, s64 inCutAfter = -1)
	{
		Session().ExpectTransfer(202);
		SPeerTransferReply r;
		r.refNum = kRef;
		r.size = inAnnounced;
		Session().ReplyTransfer(r);
		Transfer().ExpectHeader(kRef, 0, 0);
		Transfer().ServeBytes(inStream, inPiece, inCutAfter);
	}
	// One folder download, its items served whole in order.
	void ServeFolderDownload(const std::vector<SPeerFolderItem> &inItems, u32 inTotal)
	{
		Steps(3, 2);
		Session().ExpectTransfer(210);
		SPeerTransferReply r;
		r.refNum = kRef;
		r.size = inTotal;
		r.items = (s64)inItems.size();
		Session().ReplyTransfer(r);
		Transfer().ExpectHeader(kRef, 0, 1, {0, 3});
		Transfer().ServeFolder(inItems);
	}
	std::string Errors() const
	{
		std::string out;
		for (const SError &e : mApp->errors) out += " error " + std::to_string(e.type) + "/" + std::to_string(e.id);
		for (const auto &b : mApp->boxes) out += " box " + std::to_string(b.id);
		return out;
	}
	bool TaskGone(CMyTask *inTask) { return Loop([&] { return !mApp->mTaskList.GetItemIndex(inTask); }, 20000); }
	// Finished, or gone with no error or box: a finished task is deleted 500 ms later, which a long pass of the
	// loop can reach before the test looks. Its members are not read afterwards.
	bool Finished(CMyTask *inTask)
	{
		size_t errors = mApp->errors.size(), boxes = mApp->boxes.size();
		if (!Loop([&] { return !mApp->mTaskList.GetItemIndex(inTask) || inTask->mIsFinished; }, 20000)) return false;
		if (mApp->mTaskList.GetItemIndex(inTask)) return inTask->mIsFinished;
		return mApp->errors.size() == errors && mApp->boxes.size() == boxes;
	}
	std::string RowText(CMyTask *inTask)
	{
		SMyTaskNameInfo *row = Rows().TaskToInfo(inTask);
		return row ? std::string((const char *)row->textData, row->textSize) : "(no row)";
	}

	SPeerPair mPeers;
	std::string mFolder;
	u32 mSessionSteps = 0, mTransferSteps = 0;
};

TEST_F(CMyTransferSession, ADownloadWritesItsPartialFileAndTakesItsNameAtTheEndInAnyPieces)
{
	TBytes data = PeerPattern(3000, 1);
	TBytes stream = PeerFlatStream("song.mp3", data);
	for (u32 piece : {1u, 7u, 1460u, 0u}) {
		std::string name = "song" + std::to_string(piece) + ".mp3";
		Steps(3, 2);
		ServeDownload(stream, (u32)stream.size(), piece);
		u32 before = mApp->mTotalBytesDownloaded;
		CMyDownloadFileTask *task = Download(name, false, PeerPathData({"Music", "Old"}));
		ASSERT_TRUE(Loop([&] { return WinExists(Local(name + ".cpf")) || WinExists(Local(name)); }));
		ASSERT_TRUE(Finished(task)) << piece << Errors();
		ASSERT_TRUE(PeersDone()) << piece;
		SPeerTransferRequest req = Session().TransferRequest();
		EXPECT_EQ("", req.problem);
		EXPECT_EQ(name, req.name);
		EXPECT_EQ((std::vector<std::string>{"Music", "Old"}), req.path);
		EXPECT_FALSE(req.hasResume);
		EXPECT_EQ(-1, req.option);
		EXPECT_EQ(data, ReadWin(Local(name))) << piece;
		EXPECT_FALSE(WinExists(Local(name + ".cpf")));
		EXPECT_EQ(before + stream.size(), mApp->mTotalBytesDownloaded);
	}
	EXPECT_TRUE(mApp->errors.empty());
	EXPECT_EQ(0u, mApp->CountBoxes(msgBox_TransferLost));
}

// Cut in the header, in the INFO fork and in the DATA fork: each time the ".cpf" holds exactly the DATA bytes
// that came, the next request carries their count, and the rest completes the file.
TEST_F(CMyTransferSession, ALostConnectionKeepsWhatCameAndDownloadAgainResumesFromThere)
{
	TBytes data = PeerPattern(5000, 2);
	TBytes stream = PeerFlatStream("cut.bin", data);
	u32 dataStart = (u32)stream.size() - (u32)data.size();
	for (u32 cut : {10u, 60u, dataStart + 1, dataStart + 2500}) {
		Clean();
		Steps(3, 2);
		ServeDownload(stream, (u32)stream.size(), 0, cut);
		u32 boxes = mApp->CountBoxes(msgBox_TransferLost);
		CMyDownloadFileTask *task = Download("cut.bin", false);
		ASSERT_TRUE(TaskGone(task)) << cut;
		ASSERT_TRUE(PeersDone()) << cut;
		ASSERT_TRUE(Loop([&] { return mApp->CountBoxes(msgBox_TransferLost) == boxes + 1; })) << cut;
		u32 held = cut > dataStart ? cut - dataStart : 0;
		bool exists = false;
		TBytes partial = ReadWin(Local("cut.bin.cpf"), &exists);
		EXPECT_EQ(held != 0, exists) << cut;	// nothing at all came into it: no file left
		EXPECT_EQ(TBytes(data.begin(), data.begin() + held), partial) << cut;
		EXPECT_FALSE(WinExists(Local("cut.bin")));
		if (!held) continue;
		Steps(3, 2);
		ServeDownload(PeerFlatStream("cut.bin", data, held), (u32)(stream.size() - held));
		task = Download("cut.bin", true);
		ASSERT_TRUE(Finished(task)) << cut;
		ASSERT_TRUE(PeersDone()) << cut;
		SPeerTransferRequest req = Session().TransferRequest();
		EXPECT_EQ("", req.problem) << cut;
		EXPECT_TRUE(req.hasResume);
		EXPECT_EQ(held, req.resumeHeld);
		EXPECT_EQ(data, ReadWin(Local("cut.bin"))) << cut;
		EXPECT_FALSE(WinExists(Local("cut.bin.cpf")));
	}
}

// Only what the stream owes is written: bytes past the announced total or past the DATA fork change nothing, and
// a stream announced shorter than it is ends short, its ".cpf" kept.
TEST_F(CMyTransferSession, ADownloadEndsWithItsDataForkNeverOnTheCountAlone)
{
	TBytes data = PeerPattern(2000, 3);
	TBytes stream = PeerFlatStream("x.bin", data);
	TBytes second = PeerFlatStream("x.bin", TBytes(2000, 0xEE));
	TBytes twice = stream;
	twice.insert(twice.end(), second.begin() + 24, second.end());	// a second pair of forks
	const struct {
		const char *name;
		TBytes bytes;
		u32 announced;
		bool complete;
	} cases[] = {
		{"past the total", twice, (u32)stream.size(), true},
		{"past the DATA fork", twice, (u32)twice.size(), true},
		{"announced longer", stream, (u32)stream.size() + 100, true},
		{"announced shorter", stream, (u32)stream.size() - 100, false},
	};
	for (const auto &c : cases) {
		Clean();
		Steps(3, 2);
		ServeDownload(c.bytes, c.announced);
		u32 boxes = mApp->CountBoxes(msgBox_TransferLost);
		CMyDownloadFileTask *task = Download("x.bin", false);
		if (c.complete) ASSERT_TRUE(Finished(task)) << c.name;
		else ASSERT_TRUE(TaskGone(task)) << c.name;
		ASSERT_TRUE(PeersDone()) << c.name;
		if (c.complete) {
			EXPECT_EQ(data, ReadWin(Local("x.bin"))) << c.name;
			EXPECT_FALSE(WinExists(Local("x.bin.cpf"))) << c.name;
		} else {
			EXPECT_FALSE(WinExists(Local("x.bin"))) << c.name;
			EXPECT_EQ(TBytes(data.begin(), data.end() - 100), ReadWin(Local("x.bin.cpf"))) << c.name;
			EXPECT_TRUE(Loop([&] { return mApp->CountBoxes(msgBox_TransferLost) == boxes + 1; })) << c.name;
		}
	}
}

TEST_F(CMyTransferSession, APartialFileLongerThanTheListedFileIsKeptNotTakenForWhole)
{
	TBytes data = PeerPattern(100, 4);
	WriteWin(Local("long.txt.cpf"), PeerPattern(150, 4));
	StFieldData listing;
	SPeerFileRecord r;
	r.name = "long.txt";
	r.size = 100;
	TBytes record = PeerFileRecord(r);
	UFieldData::AddField(listing, 200, record.data(), (u32)record.size());
	mApp->AddCacheFileList(nullptr, 0, listing);
	Steps(3, 2);
	ServeDownload(PeerFlatStream("long.txt", data, 150), 56 + 74 + 8);
	CMyDownloadFileTask *task = Download("long.txt", true);
	ASSERT_TRUE(TaskGone(task));
	ASSERT_TRUE(PeersDone());
	EXPECT_EQ(150u, Session().TransferRequest().resumeHeld);
	EXPECT_FALSE(WinExists(Local("long.txt")));
	EXPECT_EQ(PeerPattern(150, 4), ReadWin(Local("long.txt.cpf")));
	EXPECT_TRUE(Loop([&] { return mApp->CountBoxes(1000) == 1; }));
}

TEST_F(CMyTransferSession, TheServersQueuePositionShowsInTheRowAndOnlyTheOwnerTakesIt)
{
	TBytes data = PeerPattern(500, 5);
	TBytes stream = PeerFlatStream("q.bin", data);
	Steps(5, 2);
	Session().ExpectTransfer(202);
	SPeerTransferReply r;
	r.refNum = kRef;
	r.size = stream.size();
	r.queue = 3;
	Session().ReplyTransfer(r);
	Session().SendDownloadInfo(kRef + 1, 1);	// someone else's: ignored
	Session().SendDownloadInfo(kRef, 2);
	Session().Pause(300);
	Transfer().ExpectHeader(kRef, 0, 0);
	Transfer().ServeBytes(stream);
	CMyDownloadFileTask *task = Download("q.bin", false);
	const std::string waiting3 = "All downloads slots are full. \xD2q.bin\xD3 is number 3 in the server queue. Please wait...";
	const std::string waiting2 = "All downloads slots are full. \xD2q.bin\xD3 is number 2 in the server queue. Please wait...";
	auto over = [&] { return !mApp->mTaskList.GetItemIndex(task) || task->mIsFinished; };
	ASSERT_TRUE(Loop([&] { return over() || RowText(task) == waiting3 || RowText(task) == waiting2; }));
	ASSERT_TRUE(Loop([&] { return over() || RowText(task) == waiting2; }));
	if (!over()) {
		SMyTaskNameInfo *row = Rows().TaskToInfo(task);
		EXPECT_EQ(1u, row->progVal);	// the largest position seen stays the maximum
		EXPECT_EQ(3u, row->progMax);
		EXPECT_EQ(3u, task->mWaitingCount);
	}
	ASSERT_TRUE(Finished(task));
	ASSERT_TRUE(PeersDone());
	EXPECT_EQ(data, ReadWin(Local("q.bin")));
}

TEST_F(CMyTransferSession, QueuedDownloadsRunOneAtATimeAndBeginTaskStartsOneAtOnce)
{
	TBytes a = PeerPattern(400, 6), b = PeerPattern(300, 7);
	CMyDownloadFileTask *first = Download("a.bin", false, {}, true);
	CMyDownloadFileTask *second = Download("b.bin", false, {}, true);
	// The first goes at its turn; the second waits until Begin Task.
	Steps(2, 1);
	Session().ExpectTransfer(202);
	SPeerTransferReply r;
	r.refNum = kRef;
	r.size = PeerFlatStream("a.bin", a).size();
	Session().ReplyTransfer(r);
	Transfer().ExpectHeader(kRef, 0, 0);
	ASSERT_TRUE(PeersDone());
	EXPECT_NE(0, first->mStage);
	EXPECT_EQ(0, second->mStage);
	Select(second);
	Steps(2, 0);
	SendHit(mApp->mTasksWin, kCmd_StartTask);
	EXPECT_TRUE(Loop([&] { return second->mStage != 0; }));
	Session().ExpectTransfer(202);
	r.refNum = kRef + 7;
	r.size = PeerFlatStream("b.bin", b).size();
	Session().ReplyTransfer(r);
	ASSERT_TRUE(PeersDone());
	EXPECT_EQ("b.bin", Session().TransferRequest().name);
	// Both finish: the first over the connection already open, the second on a new one.
	Steps(0, 3);
	Transfer().ServeBytes(PeerFlatStream("a.bin", a));
	Transfer().ExpectHeader(kRef + 7, 0, 0);
	Transfer().ServeBytes(PeerFlatStream("b.bin", b));
	ASSERT_TRUE(Finished(first));
	ASSERT_TRUE(Finished(second));
	ASSERT_TRUE(PeersDone());
	EXPECT_EQ(a, ReadWin(Local("a.bin")));
	EXPECT_EQ(b, ReadWin(Local("b.bin")));
}

TEST_F(CMyTransferSession, TheTransferPortIsTheBasePlusOneAndTheSessionAddressKeepsItsOwn)
{
	u16 before = mApp->mAddress.port;
	TTransport t = mApp->StartTransferTransportConnect();
	EXPECT_EQ(before, mApp->mAddress.port);
	Steps(0, 1);
	Transfer().Run([](CTestPeer &p) {
		if (!p.EnsureConnection()) p.MarkFailed();
	});
	EXPECT_TRUE(Loop([&] { return UTransport::GetConnectStatus(t) == 3; }));
	EXPECT_TRUE(PeersDone());
	UTransport::Dispose(t);
}

TEST_F(CMyTransferSession, AWrongReferenceIsRefusedAndTheDownloadFailsKeepingNothing)
{
	Steps(3, 1);
	Session().ExpectTransfer(202);
	SPeerTransferReply r;
	r.refNum = kRef;
	r.size = 500;
	Session().ReplyTransfer(r);
	Transfer().ExpectHeader(kRef + 1, 0, 0, {}, true);
	CMyDownloadFileTask *task = Download("w.bin", false);
	ASSERT_TRUE(TaskGone(task));
	ASSERT_TRUE(PeersDone());
	EXPECT_EQ((std::vector<std::string>{"header refused"}), Transfer().Actions());
	EXPECT_FALSE(WinExists(Local("w.bin.cpf")));
}

// A folder cut inside its second file, then downloaded again: complete items are answered 3, the partial 2 at
// its size, the rest 1, and the tree comes out whole.
TEST_F(CMyTransferSession, AFolderDownloadResumesItemByItem)
{
	std::vector<SPeerFolderItem> items = {PeerFileEntry({"a.txt"}, PeerPattern(700, 10)), PeerFolderEntry({"Sub"}),
		PeerFileEntry({"Sub", "b.bin"}, PeerPattern(4000, 11)), PeerFileEntry({"Sub", "c.bin"}, PeerPattern(10, 12)),
		PeerFolderEntry({"Sub", "Empty"}), PeerFileEntry({"z.txt"}, PeerPattern(1, 13))};
	u32 total = 0;
	for (const auto &i : items)
		if (!i.isFolder) total += (u32)PeerFlatStream(i.path.back(), i.data).size();
	u32 firstStream = (u32)PeerFlatStream("a.txt", items[0].data).size();
	u32 cut = firstStream + 56 + 74 + 5 + 1500;	// 1,500 DATA bytes of b.bin
	TBytes folderPath = PeerPathData({"Pub"});
	StFileSysRef local(LocalRef("Stuff"));
	for (bool resume : {false, true}) {
		Steps(3, 2);
		Session().ExpectTransfer(210);
		SPeerTransferReply r;
		r.refNum = kRef;
		r.size = total;
		r.items = (s64)items.size();
		Session().ReplyTransfer(r);
		Transfer().ExpectHeader(kRef, 0, 1, {0, 3});
		Transfer().ServeFolder(items, resume ? -1 : cut);
		CMyDownloadFldrTask *task = new CMyDownloadFldrTask(folderPath.data(), (u32)folderPath.size(), P("Stuff"),
			local.mRef, resume, false, true, nullptr);
		if (resume) ASSERT_TRUE(Finished(task));
		else ASSERT_TRUE(TaskGone(task));
		ASSERT_TRUE(PeersDone());
		SPeerTransferRequest req = Session().TransferRequest();
		EXPECT_EQ("", req.problem);
		EXPECT_EQ("Stuff", req.name);
		EXPECT_EQ((std::vector<std::string>{"Pub"}), req.path);
	}
	std::vector<std::string> actions = Transfer().Actions();
	std::vector<std::string> expected = {"/a.txt: 1", "/Sub: 3", "/Sub/b.bin: 1", "/Sub/b.bin: cut",
		"/a.txt: 3", "/Sub: 3", "/Sub/b.bin: 2", "/Sub/b.bin: resumes at 1500", "/Sub/c.bin: 1", "/Sub/Empty: 3",
		"/z.txt: 1"};
	EXPECT_EQ(expected, actions);
	std::map<std::string, TBytes> tree;
	ListTree(Local("Stuff"), "", tree);
	std::map<std::string, TBytes> want = {{"a.txt", items[0].data}, {"Sub\\", {}}, {"Sub\\b.bin", items[2].data},
		{"Sub\\c.bin", items[3].data}, {"Sub\\Empty\\", {}}, {"z.txt", items[5].data}};
	EXPECT_EQ(want, tree);
	EXPECT_EQ(1u, mApp->CountBoxes(msgBox_TransferLost));
}

// Hostile items: nothing lands outside the target, no level is a "." or "..", and what cannot be taken is skipped
// with 3 so that both sides stay in step.
TEST_F(CMyTransferSession, HostileFolderItemsStayInsideTheTargetOrAreRefused)
{
	StFileSysRef local(LocalRef("Target"));
	UFileSys::CreateFolder(local.mRef);
	WriteWin(Local("Target\\planted.lnk"), TBytes(10, 'L'));
	auto raw = [](const TBytes &inHeader) {
		SPeerFolderItem i;
		i.hasRawHeader = true;
		i.rawHeader = inHeader;
		return i;
	};
	// Flags, then path data of 2,049 bytes: seven levels of 255 and one of 238.
	std::vector<std::string> longLevels(7, std::string(255, 'p'));
	longLevels.push_back(std::string(238, 'q'));
	TBytes tooLong = {0, 0};
	TBytes longPath = PeerPathData(longLevels);
	tooLong.insert(tooLong.end(), longPath.begin(), longPath.end());
	EXPECT_EQ(2049u, longPath.size());
	std::vector<SPeerFolderItem> items = {PeerFileEntry({".."}, TBytes(5, 1)), PeerFileEntry({"."}, TBytes(5, 2)),
		PeerFileEntry({"a\\..\\..\\x"}, TBytes(5, 3)), PeerFileEntry({"C:"}, TBytes(5, 4)),
		PeerFileEntry({"CON"}, TBytes(5, 5)), PeerFileEntry({"LPT1"}, TBytes(5, 6)),
		PeerFileEntry({"a:s"}, TBytes(5, 7)), PeerFileEntry({"a", "", "b"}, TBytes(5, 8)),
		PeerFileEntry({}, TBytes(5, 9)), raw({0}), raw({}), PeerFolderEntry({"d", "..", ".."}),
		PeerFileEntry({"planted.lnk", "in"}, TBytes(5, 10)), PeerFileEntry({"ok.txt"}, TBytes(5, 11)), raw(tooLong)};
	ServeFolderDownload(items, 1000);
	std::map<std::string, TBytes> outside;
	ListTree(mFolder, "", outside);
	CMyDownloadFldrTask *task = new CMyDownloadFldrTask(nullptr, 0, P("Target"), local.mRef, true, false, true, nullptr);
	ASSERT_TRUE(Finished(task)) << Errors();
	ASSERT_TRUE(PeersDone());
	std::vector<std::string> actions = Transfer().Actions();
	ASSERT_EQ(items.size(), actions.size());
	for (size_t i = 0; i < actions.size(); i++) {
		bool taken = i == 2 || (i >= 3 && i <= 6) || i == 13;
		EXPECT_EQ(taken ? ": 1" : ": 3", actions[i].substr(actions[i].rfind(':'))) << actions[i];
	}
	EXPECT_EQ(9, std::count_if(actions.begin(), actions.end(), [](const std::string &a) {
		return a.substr(a.rfind(':')) == ": 3";
	}));
	std::map<std::string, TBytes> tree, after;
	ListTree(Local("Target"), "", tree);
	for (const auto &f : tree) {
		EXPECT_EQ(std::string::npos, f.first.find_first_of(":*?")) << f.first;
		EXPECT_NE("..", f.first.substr(0, 2)) << f.first;
	}
	EXPECT_EQ(TBytes(10, 'L'), tree["planted.lnk"]);
	EXPECT_EQ(TBytes(5, 11), tree["ok.txt"]);
	EXPECT_EQ(7u, tree.size());	// five names made safe, the planted shortcut untouched, and ok.txt
	// Beside the target nothing changed.
	ListTree(mFolder, "", after);
	for (const auto &f : after) {
		if (f.first.compare(0, 7, "Target\\") != 0) {
			EXPECT_TRUE(outside.count(f.first)) << f.first;
		}
	}
}

// An item the target's file system cannot hold under its safe name, and items whose folder never came (or is a
// file), are skipped with 3: the rest of the folder still comes, each item where it belongs.
TEST_F(CMyTransferSession, ItemsWithNowhereToLandAreSkippedAndTheFolderGoesOn)
{
	StFileSysRef local(LocalRef("Odd"));
	std::vector<SPeerFolderItem> items = {PeerFileEntry({"first.txt"}, TBytes(5, 1)),
		PeerFileEntry({"LPT\xB9"}, TBytes(5, 2)), PeerFileEntry({"Never", "orphan.txt"}, TBytes(5, 3)),
		PeerFolderEntry({"Never", "Deeper"}), PeerFileEntry({"first.txt", "under-a-file.txt"}, TBytes(5, 4)),
		PeerFolderEntry({"Sub"}), PeerFileEntry({"Sub", "LPT\xB9.log"}, TBytes(5, 5)),
		PeerFileEntry({"Sub", "last.txt"}, TBytes(5, 6))};
	ServeFolderDownload(items, 30);
	CMyDownloadFldrTask *task = new CMyDownloadFldrTask(nullptr, 0, P("Odd"), local.mRef, false, false, true, nullptr);
	ASSERT_TRUE(Finished(task)) << Errors();
	ASSERT_TRUE(PeersDone());
	std::vector<std::string> actions = Transfer().Actions();
	ASSERT_EQ(items.size(), actions.size());
	const char *const kSkipped[] = {"/Never/orphan.txt: 3", "/Never/Deeper: 3", "/first.txt/under-a-file.txt: 3"};
	for (size_t i = 0; i < 3; i++) EXPECT_EQ(kSkipped[i], actions[2 + i]);
	EXPECT_EQ("/first.txt: 1", actions[0]);
	EXPECT_EQ("/Sub: 3", actions[5]);
	EXPECT_EQ("/Sub/last.txt: 1", actions[7]);
	std::map<std::string, TBytes> tree;
	ListTree(Local("Odd"), "", tree);
	EXPECT_EQ(TBytes(5, 1), tree["first.txt"]);
	EXPECT_EQ(TBytes(5, 6), tree["Sub\\last.txt"]);
	EXPECT_FALSE(tree.count("Never\\"));
	// The device names land under the name rules' safe names where the file system can hold them, else are
	// skipped: never the device itself, never the end of the folder.
	const struct {
		size_t item;
		const char *safe;
	} devices[] = {{1, "-PT\xB9"}, {6, "Sub\\-PT\xB9.log"}};
	for (const auto &d : devices) {
		bool landed = actions[d.item].substr(actions[d.item].rfind(':')) == ": 1";
		EXPECT_EQ(landed, tree.count(d.safe) == 1) << actions[d.item];
		if (landed) EXPECT_EQ(items[d.item].data, tree[d.safe]) << d.safe;
		else EXPECT_EQ(": 3", actions[d.item].substr(actions[d.item].rfind(':'))) << actions[d.item];
	}
	size_t files = 0;
	for (const auto &f : tree) files += f.first.back() != '\\';
	EXPECT_EQ(2u + tree.count("-PT\xB9") + tree.count("Sub\\-PT\xB9.log"), files);
}

TEST_F(CMyTransferSession, AnUploadSendsItsStreamAndAResumeSendsTheRestTheServerLacks)
{
	TBytes data = PeerPattern(150000, 20);
	WriteWin(Local("up.dat"), data);
	TBytes stream = PeerFlatStream("up.dat", data);
	TBytes target = PeerPathData({"Incoming"});
	for (u32 held : {0u, 40000u}) {
		Steps(3, 2);
		Session().ExpectTransfer(203);
		SPeerTransferReply r;
		r.refNum = kRef;
		if (held) {
			r.hasResume = true;
			r.resume = PeerResumeRecord(held);
		}
		Session().ReplyTransfer(r);
		u32 size = (u32)stream.size() - held;
		Transfer().ExpectHeader(kRef, size, 0);
		Transfer().ReceiveUpload(size);
		StFileSysRef file(LocalRef("up.dat"));
		CMyUploadFileTask *task = new CMyUploadFileTask(target.data(), (u32)target.size(), file.mRef, held != 0, false);
		ASSERT_TRUE(Finished(task)) << held;
		ASSERT_TRUE(PeersDone()) << held;
		SPeerTransferRequest req = Session().TransferRequest();
		EXPECT_EQ("", req.problem) << held;
		EXPECT_EQ("up.dat", req.name);
		EXPECT_EQ((std::vector<std::string>{"Incoming"}), req.path);
		EXPECT_EQ(held ? -1 : (s64)stream.size(), req.size);
		EXPECT_EQ(held ? 1 : -1, req.option);
		std::string name;
		TBytes got;
		ASSERT_TRUE(PeerReadFlatStream(Transfer().Uploaded(), name, got)) << held;
		EXPECT_EQ("up.dat", name);
		EXPECT_EQ(TBytes(data.begin() + held, data.end()), got) << held;
	}
	EXPECT_EQ(0u, mApp->CountBoxes(msgBox_TransferLost));
}

// The file is larger than the system's socket buffers can hold (a few MiB on loopback): a smaller one can go out
// whole before the server closes, and then nothing tells the client that the server dropped the rest.
TEST_F(CMyTransferSession, AnUploadTheServerClosesEarlyIsALostLinkNotASuccess)
{
	TBytes data = PeerPattern(16 << 20, 21);
	WriteWin(Local("cut.dat"), data);
	u32 size = (u32)PeerFlatStream("cut.dat", data).size();
	Steps(3, 2);
	Session().ExpectTransfer(203);
	SPeerTransferReply r;
	r.refNum = kRef;
	Session().ReplyTransfer(r);
	Transfer().ExpectHeader(kRef, size, 0);
	Transfer().ReceiveUpload(size, 100000);
	StFileSysRef file(LocalRef("cut.dat"));
	CMyUploadFileTask *task = new CMyUploadFileTask(nullptr, 0, file.mRef, false, false);
	ASSERT_TRUE(TaskGone(task));
	ASSERT_TRUE(PeersDone());
	EXPECT_TRUE(Loop([&] { return mApp->CountBoxes(msgBox_TransferLost) == 1; }));
}

// The walk: the folder's own level never goes out, sub-folders are followed at once by their contents, a
// shortcut is not followed, and each file gets the server's answer.
TEST_F(CMyTransferSession, AFolderUploadSendsTheTreeItemByItemWithTheServersAnswers)
{
	::CreateDirectoryA(Local("Up").c_str(), nullptr);
	::CreateDirectoryA(Local("Up\\Sub").c_str(), nullptr);
	::CreateDirectoryA(Local("Up\\Sub\\Deep").c_str(), nullptr);
	std::map<std::string, TBytes> files = {{"a.txt", PeerPattern(100, 30)}, {"Sub\\b.bin", PeerPattern(200000, 31)},
		{"Sub\\Deep\\c.bin", PeerPattern(3000, 32)}, {"skip.me", PeerPattern(50, 33)}};
	for (const auto &f : files) WriteWin(Local("Up\\" + f.first), f.second);
	WriteWin(Local("Up\\profile.lnk"), TBytes(20, 'L'));
	ExpectFolderUpload();
	Transfer().DriveFolderUpload([](const std::vector<std::string> &inPath, u32 &outHeld) -> u16 {
		if (inPath.back() == "skip.me") return 3;
		if (inPath.back() == "b.bin") {
			outHeld = 123456;
			return 2;
		}
		return 1;
	});
	StFileSysRef folder(LocalRef("Up"));
	CMyUploadFldrTask *task = new CMyUploadFldrTask(nullptr, 0, folder.mRef, false, false);
	EXPECT_EQ(6u, task->mTotalItems);	// Sub, Deep and four files; no shortcut
	ASSERT_TRUE(Finished(task));
	ASSERT_TRUE(PeersDone());
	SPeerTransferRequest req = Session().TransferRequest();
	EXPECT_EQ("", req.problem);
	EXPECT_EQ("Up", req.name);
	EXPECT_EQ(6, req.items);
	EXPECT_EQ(100 + 200000 + 3000 + 50, req.size);
	std::vector<SPeerUploadedItem> items = Transfer().UploadedItems();
	std::vector<std::string> order;
	for (const auto &i : items) order.push_back(PeerPathText(i.path) + (i.isFolder ? "/" : ""));
	// The listing's own order: Wine lists names as the host's folder holds them, so compare as sets within a level.
	std::vector<std::string> sorted = order;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ((std::vector<std::string>{"/Sub/", "/Sub/Deep/", "/Sub/Deep/c.bin", "/Sub/b.bin", "/a.txt", "/skip.me"}),
		sorted);
	auto at = [&](const std::string &p) { return std::find(order.begin(), order.end(), p) - order.begin(); };
	EXPECT_LT(at("/Sub/"), at("/Sub/b.bin"));
	EXPECT_LT(at("/Sub/Deep/"), at("/Sub/Deep/c.bin"));
	for (const auto &i : items) {
		if (i.isFolder || i.answer == 3) continue;
		std::string name;
		TBytes got;
		ASSERT_TRUE(PeerReadFlatStream(i.stream, name, got)) << PeerPathText(i.path);
		std::string key = PeerPathText(i.path).substr(1);
		for (char &c : key)
			if (c == '/') c = '\\';
		u32 held = i.answer == 2 ? 123456 : 0;
		EXPECT_EQ(TBytes(files[key].begin() + held, files[key].end()), got) << key;
	}
}

TEST_F(CMyTransferSession, ATextPreviewShowsItsStartThenTheNoticeAndKeepsTheWholeFile)
{
	const struct {
		u32 size, piece;
		bool notice;
	} cases[] = {{71680, 4096, false}, {71681, 4096, true}, {100000, 1000, true}};
	for (const auto &c : cases) {
		TBytes text(c.size, 'a');
		for (u32 i = 0; i < c.size; i += 80) text[i] = '\r';
		Steps(3, 2);
		Session().ExpectTransfer(202);
		SPeerTransferReply r;
		r.refNum = kRef;
		r.size = c.size;
		Session().ReplyTransfer(r);
		Transfer().ExpectHeader(kRef, 0, 0);
		Transfer().ServeBytes(text, c.piece);
		CMyViewFileTask *task = new CMyViewFileTask(nullptr, 0, P("long.txt"), kViewType_Text, false, true);
		ASSERT_TRUE(Finished(task)) << c.size;
		ASSERT_EQ(1u, mApp->mViewWinList.GetItemCount());
		CMyViewTextImageWin *win = mApp->mViewWinList.GetItem(1);
		ASSERT_TRUE(PeersDone()) << c.size;
		EXPECT_EQ(2, Session().TransferRequest().option);
		ASSERT_NE(nullptr, win);
		ASSERT_NE(nullptr, win->mTextView);
		u32 shown = UEditText::GetTextSize(win->mTextView->mText);
		// The first 71,680 bytes, whatever pieces they came in, then the separator and the notice.
		EXPECT_EQ((c.notice ? 71680u + 50 + 73 : c.size), shown) << c.size;
		if (c.notice) {
			char tail[74] = {};
			UEditText::GetText(win->mTextView->mText, shown - 73, 73, tail, 73);
			EXPECT_EQ(std::string(kPreviewNotice), std::string(tail)) << c.size;
		}
		EXPECT_EQ(c.size, win->mTempFile.GetFileSize()) << c.size;
		EXPECT_TRUE(win->IsThisFileViewed(nullptr, 0, P("long.txt")));
		delete win;
	}
}

TEST_F(CMyTransferSession, APicturePreviewSizesItsWindowAndClosingMidTransferEndsTheTask)
{
	TBytes bmp = MakeBmp(40, 30);
	Steps(3, 2);
	Session().ExpectTransfer(202);
	SPeerTransferReply r;
	r.refNum = kRef;
	r.size = bmp.size();
	Session().ReplyTransfer(r);
	Transfer().ExpectHeader(kRef, 0, 0);
	Transfer().ServeBytes(bmp, 100, -1, 5);
	CMyViewFileTask *task = new CMyViewFileTask(nullptr, 0, P("p.bmp"), kViewType_Bmp, false, true);
	ASSERT_TRUE(Finished(task));
	ASSERT_EQ(1u, mApp->mViewWinList.GetItemCount());
	CMyViewTextImageWin *win = mApp->mViewWinList.GetItem(1);
	ASSERT_TRUE(PeersDone());
	ASSERT_NE(nullptr, win);
	ASSERT_NE(nullptr, win->mImageView);
	EXPECT_EQ(40u, win->mImageView->mWidth);
	SRect b;
	UWindow::GetBounds(win->mWindow, b);
	EXPECT_EQ(108, b.GetWidth());	// at least 108 wide
	EXPECT_EQ(30 + 15, b.GetHeight());
	EXPECT_TRUE(UWindow::IsVisible(win->mWindow));
	EXPECT_EQ(bmp.size(), win->mTempFile.GetFileSize());
	// A second preview, closed before its data is complete: its task goes with the window.
	Steps(3, 1);
	Session().ExpectTransfer(202);
	r.size = 100000;
	Session().ReplyTransfer(r);
	Transfer().ExpectHeader(kRef, 0, 0);
	Transfer().Run([](CTestPeer &p) {
		TBytes some(1000, 'x');
		p.SendAllBytes(some.data(), (u32)some.size());
	});
	CMyViewFileTask *slow = new CMyViewFileTask(nullptr, 0, P("slow.txt"), kViewType_Text, false, true);
	ASSERT_TRUE(Loop([&] { return slow->mViewWin && slow->mDownloadedSize > 0; }));
	ASSERT_TRUE(PeersDone());
	// Its close box, as the user clicks it: the window goes, and its transfer with it.
	SendHit(slow->mViewWin, kCloseBoxID);
	EXPECT_TRUE(Loop([&] { return mApp->mViewWinList.GetItemCount() == 1; }));
	EXPECT_EQ(0u, mApp->mTaskList.GetItemIndex(slow));
	EXPECT_EQ(1u, mApp->mViewWinList.GetItemCount());
	delete win;
}

// A 4-byte size may come alone, or in pieces, with nothing behind it for a while: the client asks to hear of the
// rest instead of waiting for some other event to look again.
TEST_F(CMyTransferSession, AnItemsSizeArrivingAloneOrInPiecesDoesNotStallTheFolder)
{
	const struct {
		u32 piece, pause;
	} modes[] = {{4, 1500}, {1, 500}, {2, 1000}, {3, 500}};
	std::vector<SPeerFolderItem> items;
	for (u32 i = 0; i < 4; i++) {
		items.push_back(PeerFileEntry({"f" + std::to_string(i) + ".bin"}, PeerPattern(300 + i, 40 + i)));
		items.back().sizePiece = modes[i].piece;
		items.back().sizePauseMillisecs = modes[i].pause;
	}
	ServeFolderDownload(items, 1300);
	StFileSysRef local(LocalRef("Slow"));
	CMyDownloadFldrTask *task = new CMyDownloadFldrTask(nullptr, 0, P("Slow"), local.mRef, false, false, true, nullptr);
	ASSERT_TRUE(Finished(task)) << Errors();
	ASSERT_TRUE(PeersDone());
	std::map<std::string, TBytes> tree;
	ListTree(Local("Slow"), "", tree);
	std::map<std::string, TBytes> want;
	for (const auto &i : items) want[i.path.back()] = i.data;
	EXPECT_EQ(want, tree);
}

// Many small files: the raw sizes (field 108) are far below their streams. Progress counts against the streams'
// sum, so the row never shows done past the total nor a time left that wrapped.
TEST_F(CMyTransferSession, AFolderUploadOfManySmallFilesNeverShowsMoreThanItsTotal)
{
	const u32 kFiles = 300;
	::CreateDirectoryA(Local("Many").c_str(), nullptr);
	for (u32 i = 0; i < kFiles; i++) WriteWin(Local("Many\\f" + std::to_string(i) + ".txt"), TBytes(1, (u8)i));
	ExpectFolderUpload();
	// Paced, so that the rate shows (after a second) while most files are still to come.
	Transfer().DriveFolderUpload([](const std::vector<std::string> &, u32 &) -> u16 {
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		return 1;
	});
	StFileSysRef folder(LocalRef("Many"));
	CMyUploadFldrTask *task = new CMyUploadFldrTask(nullptr, 0, folder.mRef, false, false);
	ASSERT_EQ(kFiles, task->mTotalItems);
	u32 flattened = task->mFlattenedTotal;
	EXPECT_GT(flattened, 100 * kFiles);
	struct SSeen {
		u32 value, max;
		std::string text;
	};
	std::vector<SSeen> seen;
	ASSERT_TRUE(Loop([&] {
		if (!mApp->mTaskList.GetItemIndex(task) || task->mIsFinished) return true;
		if (SMyTaskNameInfo *row = Rows().TaskToInfo(task)) {
			std::string text = RowText(task);
			if (seen.empty() || seen.back().value != row->progVal || seen.back().text != text)
				seen.push_back({row->progVal, row->progMax, text});
		}
		return false;
	}, 120000));
	ASSERT_TRUE(PeersDone(60000));
	SPeerTransferRequest req = Session().TransferRequest();
	EXPECT_EQ((s64)kFiles, req.size);	// field 108 keeps the raw sizes
	EXPECT_EQ((s64)kFiles, req.items);
	EXPECT_EQ(kFiles, (u32)Transfer().UploadedItems().size());
	char totalText[32];
	const std::string total(totalText, UText::SizeToText(flattened, totalText, sizeof(totalText), 0));
	u32 rates = 0;
	for (const SSeen &s : seen) {
		EXPECT_LE(s.value, s.max) << s.text;
		size_t open = s.text.find(" ("), close = s.text.find(") [");
		if (open == std::string::npos || close == std::string::npos) continue;
		rates++;
		// "rate/sec done/total[ left]"
		std::string stats = s.text.substr(open + 2, close - open - 2);
		size_t first = stats.find(' '), slash = stats.find('/', first), second = stats.find(' ', first + 1);
		ASSERT_NE(std::string::npos, slash) << s.text;
		std::string done = stats.substr(first + 1, slash - first - 1);
		std::string shownTotal = stats.substr(slash + 1, second == std::string::npos ? std::string::npos : second - slash - 1);
		EXPECT_EQ(total, shownTotal) << s.text;
		EXPECT_EQ(flattened, s.max) << s.text;
		if (second != std::string::npos) {
			EXPECT_LT(s.value, s.max) << "time left at the end: " << s.text;
		}
		unsigned long item = 0, of = 0;
		ASSERT_EQ(2, std::sscanf(s.text.c_str() + close + 3, "%lu of %lu", &item, &of)) << s.text;
		EXPECT_LE(item, of) << s.text;
		EXPECT_EQ(kFiles, of) << s.text;
	}
	EXPECT_GT(rates, 0u) << "no row with a rate among " << seen.size();
}

// Sizes past what the stream's 32-bit sizes hold are refused before anything goes to the server, with a box
// that says why: a file over 4 GiB less the most its stream adds (193 bytes), a folder holding one, and a folder
// whose streams together pass 4 GiB.
TEST_F(CMyTransferSession, UploadsWhoseStreamWouldPass4GiBAreRefusedWithNothingSent)
{
	const u64 kMaxFile = 0xFFFFFFFFull - 56 - 74 - 63;	// room for the stream's forks and the longest name
	const u64 kFour = 0x100000000ull;
	ASSERT_TRUE(WriteSparse(Local("big.bin"), kMaxFile));
	const struct {
		const char *name;
		std::vector<std::pair<std::string, u64>> files;	// below it, for a folder
		u64 size;	// for a file
	} refused[] = {
		{"four.bin", {}, kFour}, {"huge.bin", {}, kFour + 12345}, {"over.bin", {}, kMaxFile + 1},
		{"HasHuge", {{"small.txt", 10}, {"four.bin", kFour}}, 0},
		{"TwoHalves", {{"a.bin", kFour / 2}, {"b.bin", kFour / 2}}, 0},
		// The raw sizes fit; their streams do not.
		{"Streams", {{"a.bin", (kFour - 200) / 2}, {"b.bin", (kFour - 200) / 2}}, 0},
	};
	u32 tasks = mApp->mTaskList.GetItemCount();
	for (const auto &c : refused) {
		bool isFolder = !c.files.empty();
		if (isFolder) {
			ASSERT_TRUE(::CreateDirectoryA(Local(c.name).c_str(), nullptr)) << c.name;
			for (const auto &f : c.files) ASSERT_TRUE(WriteSparse(Local(std::string(c.name) + "\\" + f.first), f.second));
		} else {
			ASSERT_TRUE(WriteSparse(Local(c.name), c.size)) << c.name;
		}
		StFileSysRef local(LocalRef(c.name));
		u32 boxes = mApp->CountBoxes(1000);
		try {
			if (isFolder) new CMyUploadFldrTask(nullptr, 0, local.mRef, false, false);
			else new CMyUploadFileTask(nullptr, 0, local.mRef, false, false);
			ADD_FAILURE() << c.name << " was taken";
		} catch (const SError &err) {
			EXPECT_EQ(errorType_FileSys, err.type) << c.name;
			EXPECT_EQ(113, err.id) << c.name;
		}
		EXPECT_EQ(tasks, mApp->mTaskList.GetItemCount()) << c.name;
		ASSERT_TRUE(Loop([&] { return mApp->CountBoxes(1000) == boxes + 1; })) << c.name;
		const std::string text = mApp->boxes.back().text;
		EXPECT_NE(std::string::npos, text.find(c.name)) << text;
		EXPECT_NE(std::string::npos, text.find("4 GB")) << text;
	}
	// The largest file whose stream still fits is taken.
	StFileSysRef big(LocalRef("big.bin"));
	CMyUploadFileTask *fits = new CMyUploadFileTask(nullptr, 0, big.mRef, false, false);
	EXPECT_EQ(kMaxFile + 56 + 74 + 7, (u64)fits->mTotalSize);
	delete fits;
	// Nothing went out for any of them: the next request the server reads is this upload's.
	TBytes data = PeerPattern(500, 22);
	WriteWin(Local("ok.txt"), data);
	Steps(3, 2);
	Session().ExpectTransfer(203);
	SPeerTransferReply r;
	r.refNum = kRef;
	Session().ReplyTransfer(r);
	u32 size = (u32)PeerFlatStream("ok.txt", data).size();
	Transfer().ExpectHeader(kRef, size, 0);
	Transfer().ReceiveUpload(size);
	StFileSysRef ok(LocalRef("ok.txt"));
	CMyUploadFileTask *task = new CMyUploadFileTask(nullptr, 0, ok.mRef, false, false);
	ASSERT_TRUE(Finished(task)) << Errors();
	ASSERT_TRUE(PeersDone());
	std::vector<SPeerTransferRequest> requests = Session().TransferRequests();
	ASSERT_EQ(1u, requests.size());
	EXPECT_EQ("ok.txt", requests[0].name);
}

// A picture is held whole for its decoder, so past the cap it is refused once the reply tells its size, before a
// transfer connection is made; a picture of the cap's size goes ahead.
TEST_F(CMyTransferSession, APicturePreviewOverTheCapIsRefusedBeforeItsConnection)
{
	Steps(3, 0);
	Session().ExpectTransfer(202);
	SPeerTransferReply r;
	r.refNum = kRef;
	r.size = kMaxPreviewImageSize + 1;
	Session().ReplyTransfer(r);
	CMyViewFileTask *task = new CMyViewFileTask(nullptr, 0, P("huge.gif"), kViewType_Gif, false, true);
	ASSERT_TRUE(Loop([&] { return !mApp->mTaskList.GetItemIndex(task) || task->mIsFinished; }));
	ASSERT_TRUE(PeersDone());
	ASSERT_TRUE(Loop([&] { return mApp->CountBoxes(1000) == 1; }));
	EXPECT_EQ("huge.gif is too large to preview; download it instead.", mApp->boxes.back().text);
	EXPECT_EQ(0u, mApp->mViewWinList.GetItemCount());
	// The next connection to the transfer port is the next preview's: the refused one made none.
	Steps(3, 2);
	Session().ExpectTransfer(202);
	r.refNum = kRef + 1;
	r.size = kMaxPreviewImageSize;
	Session().ReplyTransfer(r);
	Transfer().ExpectHeader(kRef + 1, 0, 0);
	TBytes start = {'G', 'I', 'F', '8', '9', 'a'};
	Transfer().ServeBytes(start);
	CMyViewFileTask *fits = new CMyViewFileTask(nullptr, 0, P("cap.gif"), kViewType_Gif, false, true);
	ASSERT_TRUE(TaskGone(fits));
	ASSERT_TRUE(PeersDone());
	EXPECT_EQ(1u, mApp->CountBoxes(msgBox_TransferLost));
	while (mApp->mViewWinList.GetItemCount()) delete mApp->mViewWinList.GetItem(1);
}

// An empty ".cpf" resumes from its start. One that cannot be written (Wine lets its owner write through the
// read-only attribute, so here another program holds it open against writers) fails before anything is asked of
// the server and is left as it was, to be resumed once it can be written.
TEST_F(CMyTransferSession, AnEmptyPartialFileResumesFromItsStartAndALockedOneIsLeftAlone)
{
	TBytes data = PeerPattern(900, 23);
	WriteWin(Local("empty.bin.cpf"), {});
	Steps(3, 2);
	ServeDownload(PeerFlatStream("empty.bin", data), (u32)PeerFlatStream("empty.bin", data).size());
	CMyDownloadFileTask *task = Download("empty.bin", true);
	ASSERT_TRUE(Finished(task)) << Errors();
	ASSERT_TRUE(PeersDone());
	SPeerTransferRequest req = Session().TransferRequest();
	EXPECT_EQ("", req.problem);
	EXPECT_TRUE(req.hasResume);
	EXPECT_EQ(0u, req.resumeHeld);
	EXPECT_EQ(data, ReadWin(Local("empty.bin")));
	EXPECT_FALSE(WinExists(Local("empty.bin.cpf")));

	TBytes held = PeerPattern(400, 24), whole = PeerPattern(1000, 24);
	const std::string partial = Local("locked.bin.cpf");
	WriteWin(partial, held);
	HANDLE other = ::CreateFileA(partial.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
		FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(INVALID_HANDLE_VALUE, other);
	size_t requests = Session().TransferRequests().size();
	u32 tasks = mApp->mTaskList.GetItemCount();
	try {
		Download("locked.bin", true);
		ADD_FAILURE() << "a partial file that cannot be written was taken";
	} catch (const SError &err) {
		EXPECT_EQ(errorType_FileSys, err.type);
	}
	::CloseHandle(other);
	EXPECT_EQ(tasks, mApp->mTaskList.GetItemCount());
	EXPECT_EQ(held, ReadWin(partial));
	EXPECT_FALSE(WinExists(Local("locked.bin")));
	EXPECT_EQ(requests, Session().TransferRequests().size());
	// Free again, it resumes from what it holds.
	Steps(3, 2);
	ServeDownload(PeerFlatStream("locked.bin", whole, 400), (u32)PeerFlatStream("locked.bin", whole, 400).size());
	task = Download("locked.bin", true);
	ASSERT_TRUE(Finished(task)) << Errors();
	ASSERT_TRUE(PeersDone());
	req = Session().TransferRequest();
	EXPECT_EQ(requests + 1, Session().TransferRequests().size());
	EXPECT_EQ(400u, req.resumeHeld);
	EXPECT_EQ(whole, ReadWin(Local("locked.bin")));
}

}	// namespace
