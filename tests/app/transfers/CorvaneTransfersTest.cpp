#include "../AppTest.h"
#include "CMyDownloadFldrTask.h"
#include "CMyUploadFldrTask.h"
#include "CMyViewFileTask.h"
#include "UDragAndDrop.h"
#include "UTimer.h"
#include "CSessionPeer.h"
#include "CMyViewTextImageWin.h"
#include "CScrollerView.h"
#include "GraphicsTest.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <functional>
#include <string>
#include <vector>

namespace {

TBytes PathOf(const std::vector<std::string> &inLevels) { return PeerPathData(inLevels); }

std::string WinPath(TFileSysRef inRef)
{
	char path[kFSMaxPathSize];
	return std::string(path, _GetWinPath(inRef, path, sizeof(path)));
}

std::string NameOf(TFileSysRef inRef)
{
	u8 name[256];
	UFileSys::GetName(inRef, name, nullptr);
	return PText(name);
}

// Items beside the test program, removed before and after each test.
class CorvaneTransfersTest : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		Clean();
	}
	void TearDown() override
	{
		Clean();
		AppTest::TearDown();
	}
	static TFileSysRef Beside(const char *inName) { return UFileSys::New(kProgramFolder, nullptr, P(inName), 0, nullptr); }
	static void Clean()
	{
		for (const char *name : {"Leeched Goods", "Downloads"}) {
			StFileSysRef ref(Beside(name));
			bool folder = false;
			if (!UFileSys::Exists(ref.mRef, &folder)) continue;
			if (folder) UFileSys::DeleteFolderContents(ref.mRef);
			else UFileSys::DeleteFile(ref.mRef);
		}
	}
	static void MakeFolder(const char *inName)
	{
		StFileSysRef ref(Beside(inName));
		UFileSys::CreateFolder(ref.mRef);
	}
	static void MakeFile(TFileSysRef inFolder, const char *inName)
	{
		StFileSysRef ref(UFileSys::New(inFolder, nullptr, P(inName), 0, nullptr));
		UFileSys::CreateFile(ref.mRef, 0x43526674, 0x43525643);	// 'CRft' 'CRVC'
	}
	static bool IsFolder(const char *inName)
	{
		StFileSysRef ref(Beside(inName));
		bool folder = false;
		return UFileSys::Exists(ref.mRef, &folder) && folder;
	}
};

TEST_F(CorvaneTransfersTest, DownloadsGoIntoDownloadsMadeOnFirstUse)
{
	ASSERT_FALSE(IsFolder("Downloads"));
	StFileSysRef first(mApp->GetDownloadFolder());
	ASSERT_NE(nullptr, first.mRef);
	EXPECT_TRUE(IsFolder("Downloads"));
	StFileSysRef expected(Beside("Downloads"));
	EXPECT_EQ(WinPath(expected.mRef), WinPath(first.mRef));
	EXPECT_FALSE(mApp->mIsLeechMode);
	// Again: the same folder, nothing made anew.
	MakeFile(first.mRef, "kept.txt");
	StFileSysRef second(mApp->GetDownloadFolder());
	EXPECT_TRUE(UFileSys::Equals(first.mRef, second.mRef));
	StFileSysRef kept(UFileSys::New(second.mRef, nullptr, P("kept.txt"), kFSNullIfMissing, nullptr));
	EXPECT_NE(nullptr, kept.mRef);
}

TEST_F(CorvaneTransfersTest, LeechedGoodsWinsOnlyAsAFolder)
{
	{
		StFileSysRef file(Beside("Leeched Goods"));
		UFileSys::CreateFile(file.mRef, 0x54455854, 0x74747874);
	}
	StFileSysRef downloads(mApp->GetDownloadFolder());
	EXPECT_EQ("Downloads", NameOf(downloads.mRef));
	EXPECT_FALSE(mApp->mIsLeechMode);
	Clean();
	MakeFolder("Leeched Goods");
	StFileSysRef leech(mApp->GetDownloadFolder());
	EXPECT_EQ("Leeched Goods", NameOf(leech.mRef));
	EXPECT_TRUE(mApp->mIsLeechMode);
	EXPECT_FALSE(IsFolder("Downloads"));
}

TEST_F(CorvaneTransfersTest, AFileNamedDownloadsIsAnError)
{
	{
		StFileSysRef file(Beside("Downloads"));
		UFileSys::CreateFile(file.mRef, 0x54455854, 0x74747874);
	}
	try {
		StFileSysRef ref(mApp->GetDownloadFolder());
		ADD_FAILURE() << "a file named Downloads was taken for the folder";
	} catch (const SError &err) {
		EXPECT_EQ(4, err.type);
		EXPECT_EQ(125, err.id);
	}
	StFileSysRef still(Beside("Downloads"));
	bool folder = true;
	EXPECT_TRUE(UFileSys::Exists(still.mRef, &folder));
	EXPECT_FALSE(folder);
}

TEST_F(CorvaneTransfersTest, APartialFileIsFoundBesideItsTargetAndTheReferenceMoves)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	MakeFile(folder.mRef, "song.mp3.cpf");
	MakeFile(folder.mRef, "done.txt");
	StFileSysRef made(UFileSys::New(folder.mRef, nullptr, P("dir.cpf"), 0, nullptr));
	UFileSys::CreateFolder(made.mRef);
	const struct {
		const char *name;
		bool isFolder, found;
		const char *after;
	} cases[] = {
		{"song.mp3", false, true, "song.mp3.cpf"},
		{"done.txt", false, false, "done.txt"},	// complete, no partial beside it
		{"missing", false, false, "missing"},
		{"SONG.MP3", false, true, "SONG.MP3.cpf"},	// the platform's names ignore case
		{"dir", false, false, "dir"},	// a folder of the partial name is no partial file
		{"dir.cpf", true, true, "dir.cpf"},	// a folder counts as itself, unmoved
		{"none", true, false, "none"},
		{"done.txt", true, false, "done.txt"},	// a file is no folder to resume into
	};
	for (const auto &c : cases) {
		StFileSysRef ref(UFileSys::New(folder.mRef, nullptr, P(c.name), 0, nullptr));
		std::string before = WinPath(ref.mRef);
		EXPECT_EQ(c.found, mApp->FindResumableFile(ref.mRef, c.isFolder)) << c.name;
		EXPECT_EQ(c.after, NameOf(ref.mRef)) << c.name;
		if (!c.found || c.isFolder) {
			EXPECT_EQ(before, WinPath(ref.mRef)) << c.name;
		}
	}
}

// Such names are longer than this platform's paths allow, so no file is made: the reference must stay as it was.
TEST_F(CorvaneTransfersTest, ANameWithNoRoomForTheSuffixHasNoPartialFile)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	for (size_t length : {251, 252, 255}) {
		const std::string name(length, 'p');
		StFileSysRef ref(UFileSys::New(folder.mRef, nullptr, P(name.c_str()), 0, nullptr));
		std::string before = WinPath(ref.mRef);
		EXPECT_FALSE(mApp->FindResumableFile(ref.mRef, false)) << length;
		EXPECT_EQ(before, WinPath(ref.mRef)) << length;
	}
}

std::string RowOf(CMyTaskListView &inRows, CMyTask *inTask)
{
	SMyTaskNameInfo *row = inRows.TaskToInfo(inTask);
	return row ? std::string((const char *)row->textData, row->textSize) : "(no row)";
}

std::string Desc(CMyTask *inTask)
{
	u8 text[300];
	return std::string((const char *)text, inTask->GetShortDesc(text, sizeof(text)));
}

TEST_F(CorvaneTransfersTest, ADownloadKeepsItsOwnCopiesAndMakesItsPartialFile)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	StFileSysRef target(UFileSys::New(folder.mRef, nullptr, P("a b.txt"), 0, nullptr));
	TBytes path = PathOf({"Docs", "Sub"});
	TBytes given = path;
	bool done = false;
	CMyDownloadFileTask *task = new CMyDownloadFileTask(given.data(), (u32)given.size(), P("a/b.txt"), P("a b.txt"),
		target.mRef, false, false, true, &done);
	given.assign(given.size(), 0xEE);	// the caller's bytes may go: the task has its own
	ASSERT_NE(nullptr, task->mPath);
	EXPECT_EQ(path, TBytes((const u8 *)task->mPath, (const u8 *)task->mPath + task->mPathSize));
	EXPECT_EQ("a/b.txt", PText(task->mFileFldrName));
	EXPECT_EQ("a b.txt.cpf", PText(task->mValidatedName));
	EXPECT_EQ(WinPath(target.mRef) + ".cpf", WinPath(task->mFile));
	u32 type, creator;
	UFileSys::GetTypeAndCreatorCode(task->mFile, type, creator);
	EXPECT_TRUE(UFileSys::Exists(task->mFile, nullptr));
	EXPECT_FALSE(UFileSys::Exists(target.mRef, nullptr));
	EXPECT_EQ("Downloading \xD2" "a/b.txt\xD3", RowOf(Rows(), task));
	EXPECT_EQ("Downloading file: a/b.txt...", Desc(task));
	EXPECT_TRUE(task->QueueUnder());
	std::string partial = WinPath(task->mFile);
	delete task;
	// Nothing arrived: no file is left behind. No wait ran, so no flag is written through.
	StFileSysRef gone(_FSNewRefFromWinPath(partial.c_str(), (u32)partial.size()));
	EXPECT_FALSE(UFileSys::Exists(gone.mRef, nullptr));
	EXPECT_FALSE(done);
	EXPECT_TRUE(mApp->errors.empty());
}

// A task ahead in the list that holds queued transfers back while the test says so.
class CHolder : public CMyTask {
public:
	CHolder() : CMyTask(P("holder")) {}
	bool QueueUnder() override { return hold; }
	bool hold = true;
};

// A drop's wait ends only while it runs: a task that goes later leaves the ended wait's memory alone.
TEST_F(CorvaneTransfersTest, TheDoneFlagIsSetOnlyWhileItsWaitRuns)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	StFileSysRef target(UFileSys::New(folder.mRef, nullptr, P("drop.bin"), 0, nullptr));
	UFileSys::CreateFile(target.mRef, 0x43526674, 0x43525643);
	static CMyDownloadFileTask *sTask;
	static TFileSysRef sTarget;
	sTarget = target.mRef;
	sTask = nullptr;
	// Queued behind a holder, the task waits (there is no connection to ask) until the timer ends it.
	CHolder *holder = new CHolder;
	// The promise's procedure starts the task on the wait's own flag; the test then ends the task inside the wait.
	auto send = [](TDrag, u32, u32, void *, bool *outDone) {
		sTask = new CMyDownloadFileTask(nullptr, 0, P("drop.bin"), P("drop.bin"), sTarget, false, true, false, outDone);
		gApp->ScheduleTaskProcess();
	};
	// Ends the task once, however often a loaded machine lets the timer fire.
	TTimer timer = UTimer::New([](void *, void *, u32, const void *, u32) {
		CMyDownloadFileTask *task = sTask;
		sTask = nullptr;
		delete task;
	}, nullptr);
	UTimer::Start(timer, 50, false);
	_DDKeepPromise(send, nullptr, (void *)1);
	UTimer::Dispose(timer);
	EXPECT_EQ(nullptr, sTask);
	delete holder;
	EXPECT_EQ(0u, mApp->mTaskList.GetItemCount());
	EXPECT_TRUE(mApp->errors.empty());
	// Without create, the caller's file took the partial name: it is empty and went with the task.
	EXPECT_FALSE(UFileSys::Exists(target.mRef, nullptr));
	StFileSysRef partial(UFileSys::New(folder.mRef, nullptr, P("drop.bin.cpf"), 0, nullptr));
	EXPECT_FALSE(UFileSys::Exists(partial.mRef, nullptr));
	bool late = false;
	_DDEndPromise(&late);
	EXPECT_FALSE(late);
}

TEST_F(CorvaneTransfersTest, EachTransferShowsItsRowAndDescription)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	StFileSysRef local(UFileSys::New(folder.mRef, nullptr, P("up.bin"), 0, nullptr));
	UFileSys::CreateFile(local.mRef, 0, 0);
	StFileSysRef dir(UFileSys::New(folder.mRef, nullptr, P("updir"), 0, nullptr));
	UFileSys::CreateFolder(dir.mRef);
	StFileSysRef target(UFileSys::New(folder.mRef, nullptr, P("f"), 0, nullptr));
	StFileSysRef into(UFileSys::New(folder.mRef, nullptr, P("d"), 0, nullptr));
	const std::string longName = "a name of more than thirty-one bytes.txt";
	const struct {
		std::function<CMyTask *(bool)> make;
		std::string row, desc;
	} cases[] = {
		{[&](bool q) { return new CMyDownloadFileTask(nullptr, 0, P("f"), P(q ? "fq" : "f"), target.mRef, false, q, true, nullptr); },
			"Downloading \xD2" "f\xD3", "Downloading file: f..."},
		{[&](bool q) { return new CMyDownloadFldrTask(nullptr, 0, P("d"), into.mRef, false, q, true, nullptr); },
			"Downloading Folder \xD2" "d\xD3", "Downloading folder: d..."},
		{[&](bool q) { return new CMyUploadFileTask(nullptr, 0, local.mRef, false, q); },
			"Uploading \xD2" "up.bin\xD3", "Uploading file: up.bin..."},
		{[&](bool q) { return new CMyUploadFldrTask(nullptr, 0, dir.mRef, false, q); },
			"Uploading folder \xD2" "updir\xD3", "Uploading folder: updir..."},
		{[&](bool q) { return new CMyViewFileTask(nullptr, 0, P(longName.c_str()), 0x54455854, q, true); },
			"Viewing \xD2" + longName.substr(0, 31) + "\xD3", "Viewing file: " + longName + "..."},
	};
	for (const auto &c : cases) {
		CMyTransferTask *now = dynamic_cast<CMyTransferTask *>(c.make(false));
		ASSERT_NE(nullptr, now);
		EXPECT_EQ(c.row, RowOf(Rows(), now));
		EXPECT_EQ(0u, Rows().TaskToInfo(now)->progVal);
		EXPECT_EQ(1u, Rows().TaskToInfo(now)->progMax);
		EXPECT_EQ(c.desc, Desc(now));
		EXPECT_EQ(1, now->mStage);
		CMyTransferTask *queued = dynamic_cast<CMyTransferTask *>(c.make(true));
		EXPECT_EQ(c.row + " (queued)", RowOf(Rows(), queued));
		EXPECT_EQ(0, queued->mStage);
		EXPECT_TRUE(queued->mWasQueued);
		delete now;
		delete queued;
	}
	CMyViewFileTask bare(nullptr, 0, P(""), 0x4A504547, false, false);
	EXPECT_EQ("Viewing file...", Desc(&bare));
	EXPECT_EQ(0x4A504547u, bare.mFileType);
	EXPECT_FALSE(bare.mNewWindow);
}

TEST_F(CorvaneTransfersTest, AQueuedTransferWaitsAndStartGoesOnlyFromTheQueue)
{
	CHolder *holder = new CHolder;
	CMyViewFileTask *queued = new CMyViewFileTask(nullptr, 0, P("1"), 0x54455854, true, true);
	mApp->ProcessTasks();
	EXPECT_EQ(0, queued->mStage);
	EXPECT_EQ(1u, mApp->mQueuedTaskCount);
	queued->Start();
	EXPECT_EQ(1, queued->mStage);
	CMyViewFileTask *running = new CMyViewFileTask(nullptr, 0, P("3"), 0x54455854, false, true);
	running->mStage = 2;
	running->Start();	// not waiting: nothing changes
	EXPECT_EQ(2, running->mStage);
	delete running;
	delete queued;
	delete holder;
}

// Begin Task starts downloads and uploads from the queue; a preview keeps its turn (the Part's rule).
TEST_F(CorvaneTransfersTest, BeginTaskStartsQueuedDownloadsAndUploadsButNoPreview)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	StFileSysRef target(UFileSys::New(folder.mRef, nullptr, P("q.bin"), 0, nullptr));
	StFileSysRef local(UFileSys::New(folder.mRef, nullptr, P("up.bin"), 0, nullptr));
	UFileSys::CreateFile(local.mRef, 0, 0);
	CHolder *holder = new CHolder;
	CMyTransferTask *tasks[] = {
		new CMyDownloadFileTask(nullptr, 0, P("q.bin"), P("q.bin"), target.mRef, false, true, true, nullptr),
		new CMyUploadFileTask(nullptr, 0, local.mRef, false, true),
		new CMyViewFileTask(nullptr, 0, P("v.txt"), 0x54455854, true, true)};
	const u16 after[] = {1, 1, 0};
	for (u32 i = 0; i < 3; i++) {
		Select(tasks[i]);
		mApp->DoStartTask();
		EXPECT_EQ(after[i], tasks[i]->mStage) << i;
	}
	for (CMyTransferTask *t : tasks) delete t;
	delete holder;
}

TEST_F(CorvaneTransfersTest, UploadsMarkTheTargetListingStale)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	TBytes docs = PathOf({"Docs"});
	for (bool isFolder : {false, true}) {
		for (const TBytes *key : std::vector<const TBytes *>{&docs, nullptr}) {
			StFieldData listing;
			UFieldData::AddField(listing, 200, "x", 1);
			const u8 *data = key ? key->data() : nullptr;
			u32 size = key ? (u32)key->size() : 0;
			ASSERT_TRUE(mApp->AddCacheFileList(data, size, listing));
		}
		StFileSysRef file(UFileSys::New(folder.mRef, nullptr, P("up.txt"), 0, nullptr));
		if (!UFileSys::Exists(file.mRef, nullptr)) UFileSys::CreateFile(file.mRef, 0, 0);
		CMyTask *task = isFolder ? (CMyTask *)new CMyUploadFldrTask(docs.data(), (u32)docs.size(), folder.mRef, true, false)
			: new CMyUploadFileTask(docs.data(), (u32)docs.size(), file.mRef, false, false);
		EXPECT_EQ(nullptr, mApp->SearchCacheFileList(docs.data(), (u32)docs.size()));
		EXPECT_NE(nullptr, mApp->SearchCacheFileList(nullptr, 0));
		delete task;
	}
}

TEST_F(CorvaneTransfersTest, APreviewIsOfTheSameFileOnlyByItsWholeNameInTheSameFolder)
{
	TBytes docs = PathOf({"Docs"}), other = PathOf({"Other"});
	const std::string longName(40, 'n'), otherLong = std::string(31, 'n') + "x";
	CMyViewTextImageWin *inRoot = new CMyViewTextImageWin;
	inRoot->SetViewTextImageWin(nullptr, nullptr, 0, P("a.txt"), 0x54455854, 10, true);
	CMyViewTextImageWin *inDocs = new CMyViewTextImageWin;
	inDocs->SetViewTextImageWin(nullptr, docs.data(), (u32)docs.size(), P(longName.c_str()), 0x54455854, 10, true);
	ASSERT_EQ(2u, mApp->mViewWinList.GetItemCount());
	EXPECT_TRUE(inRoot->IsThisFileViewed(nullptr, 0, P("a.txt")));
	EXPECT_FALSE(inRoot->IsThisFileViewed(docs.data(), (u32)docs.size(), P("a.txt")));
	EXPECT_TRUE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), P(longName.c_str())));
	EXPECT_FALSE(inDocs->IsThisFileViewed(nullptr, 0, P(longName.c_str())));
	EXPECT_FALSE(inDocs->IsThisFileViewed(other.data(), (u32)other.size(), P(longName.c_str())));
	// The first 31 bytes alike are not the same name.
	EXPECT_FALSE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), P(otherLong.c_str())));
	EXPECT_FALSE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), P("")));
	EXPECT_FALSE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), nullptr));
	// Reused for a root file, the window forgets the old folder.
	inDocs->SetViewTextImageWin(nullptr, nullptr, 0, P("b.txt"), 0x54455854, 10, false);
	EXPECT_TRUE(inDocs->IsThisFileViewed(nullptr, 0, P("b.txt")));
	EXPECT_FALSE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), P("b.txt")));
	delete inRoot;
	EXPECT_EQ(1u, mApp->mViewWinList.GetItemCount());
	delete inDocs;
	EXPECT_EQ(0u, mApp->mViewWinList.GetItemCount());
}

// The rate waits for more than 1,024 bytes and a second; nothing is left once done reaches the total, and a rate
// of 0 tells no time at all (a division by it, or total - done past the total, would wrap).
TEST_F(CorvaneTransfersTest, TheRateAndTimeLeftAreToldOnlyWhenTheyCanBe)
{
	const struct {
		u32 done, total, secs;
		bool known;
		u32 rate, left;
	} rates[] = {
		{0, 10000, 5, false, 0, 0}, {1024, 10000, 5, false, 0, 0}, {1025, 10000, 0, false, 0, 0},
		{2048, 10240, 1, true, 2048, 4}, {1025, 1025 + 1025 * 3, 1, true, 1025, 3},
		{10240, 10240, 4, true, 2560, 0}, {20000, 10240, 4, true, 5000, 0},	// done, and past the total
		{2000, 0xFFFFFFFFu, 3000, true, 0, 0},	// a rate that rounds to 0
		{0xFFFFFFFFu, 0xFFFFFFFFu, 1, true, 0xFFFFFFFFu, 0}, {0x80000000u, 0xFFFFFFFFu, 1, true, 0x80000000u, 0},
		{4096, 0xFFFFFFFFu, 1, true, 4096, (0xFFFFFFFFu - 4096) / 4096},
	};
	for (const auto &c : rates) {
		SMyTransferRate r = GetTransferRate(c.done, c.total, c.secs);
		EXPECT_EQ(c.known, r.known) << c.done << " of " << c.total << " in " << c.secs;
		EXPECT_EQ(c.rate, r.bytesPerSec) << c.done << " of " << c.total << " in " << c.secs;
		EXPECT_EQ(c.left, r.secsLeft) << c.done << " of " << c.total << " in " << c.secs;
	}
	const struct {
		u32 done, total, rate, left;
		const char *text;
	} texts[] = {
		{2048, 10240, 2048, 4, "2K/sec 2K/10K 0:04"},
		{1572864, 3145728, 1536, 3661, "1.5K/sec 1.5M/3M 1:01:01"},
		{10240, 10240, 2560, 0, "2.5K/sec 10K/10K"},
		{20000, 10240, 5000, 99, "4.8K/sec 19K/10K"},	// past the total: no time left, whatever was computed
		{2000, 5000, 0, 7, "0K/sec 1K/4K"},	// no rate: no time left
		{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, "4095.9M/sec 4095.9M/4095.9M"},
	};
	for (const auto &c : texts) {
		u8 text[256];
		mApp->GetTransferStatText(c.done, c.total, c.rate, c.left, text);
		EXPECT_EQ(c.text, PText(text)) << c.done << " of " << c.total;
	}
}

// A new colour set reaches every open text preview at once; a picture preview has no text and stays as it is.
TEST_F(CorvaneTransfersTest, TheViewTextColoursReachEveryOpenTextPreview)
{
	CMyViewTextImageWin *texts[2], *picture = new CMyViewTextImageWin;
	for (CMyViewTextImageWin *&w : texts) {
		w = new CMyViewTextImageWin;
		w->SetViewTextImageWin(nullptr, nullptr, 0, P("a.txt"), kViewType_Text, 20, true);
		w->InsertText("MMMM MMMM MMMM MMMM", 19);
	}
	picture->SetViewTextImageWin(nullptr, nullptr, 0, P("p.bmp"), kViewType_Bmp, 100, true);
	auto count = [](CMyViewTextImageWin *inWin, u32 inColor, const SRect &inArea) {
		StImage image(400, 320);
		Clear(image, 0x00FF00);
		inWin->mScrollView->Draw(image, inWin->mScrollView->mBounds, 32);
		return CountPixels(image, inArea, inColor);
	};
	const SRect textArea(0, 0, 300, 40), groundArea(20, 150, 300, 250);
	for (CMyViewTextImageWin *w : texts) {
		ASSERT_NE(nullptr, w->mScrollView);
		EXPECT_EQ(0u, count(w, kRed, textArea));
		EXPECT_EQ(0u, count(w, kBlue, groundArea));
	}
	SMyColorInfo colors = {{0xFFFF, 0, 0}, {0, 0, 0xFFFF}, 500};
	mApp->SetViewTextColor(colors);
	EXPECT_LT(mApp->mOptions.ColorViewText.textSize, 500);	// clamped
	for (CMyViewTextImageWin *w : texts) {
		EXPECT_GT(count(w, kRed, textArea), 20u);
		EXPECT_EQ((u32)groundArea.GetWidth() * (u32)groundArea.GetHeight(), count(w, kBlue, groundArea));
	}
	EXPECT_EQ(nullptr, picture->mTextView);
	delete picture;
	for (CMyViewTextImageWin *w : texts) delete w;
}

// The server's name only suggests where a preview is saved: the temporary file carries it through the name rules,
// and a name with nothing left takes a plain one.
TEST_F(CorvaneTransfersTest, APreviewsTemporaryFileTakesTheServersNameThroughTheNameRules)
{
	const struct {
		std::string server, local;
	} cases[] = {
		{"..\\x", "-.-x"}, {"..", "--"}, {"CON", "-ON"}, {"LPT1.txt", "-PT1.txt"}, {"a:b*?.txt", "a-b--.txt"},
		{"\\\\h\\s", "--h-s"}, {"x.", "x-"}, {"", "Preview"}, {"ok name.txt", "ok name.txt"},
		{std::string(255, 'n'), std::string(251, 'n')},
	};
	CMyViewTextImageWin *win = new CMyViewTextImageWin;
	for (const auto &c : cases) {
		win->SetViewTextImageWin(nullptr, nullptr, 0, P(c.server.c_str()), kViewType_Text, 10, false);
		u8 temp[20];
		EXPECT_TRUE(win->mTempFile.CompareFileName(P(c.local.c_str()), temp)) << c.server;
		if (c.server != c.local) {
			EXPECT_FALSE(win->mTempFile.CompareFileName(P(c.server.c_str()), nullptr)) << c.server;
		}
		EXPECT_TRUE(win->mTempFile.IsValidFile()) << c.server;
		EXPECT_EQ("CRVC", PText(temp).substr(0, 4)) << c.server;	// on disk, a name of our own
	}
	delete win;
}

}	// namespace
