#include "../AppTest.h"
#include "CMyTransferTasks.h"
#include "CSessionPeer.h"
#include "CMyViewTextImageWin.h"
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

TEST_F(CorvaneTransfersTest, AStandInKeepsWhatItWasStartedWithAndSetsTheDoneFlagWhenItGoes)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	StFileSysRef target(UFileSys::New(folder.mRef, nullptr, P("a b.txt"), 0, nullptr));
	TBytes path = PathOf({"Docs", "Sub"});
	bool done = false;
	u32 serial = gTransferSerial;
	CMyDownloadFileTask *task = new CMyDownloadFileTask(path.data(), (u32)path.size(), P("a/b.txt"), P("a b.txt"),
		target.mRef, true, false, false, &done);
	EXPECT_EQ(serial + 1, gTransferSerial);
	const SMyTransferArgs &a = task->mArgs;
	EXPECT_EQ((u32)kTransfer_DownloadFile, a.kind);
	EXPECT_EQ(path, TBytes(a.path, a.path + a.pathSize));
	EXPECT_EQ("a/b.txt", PText(a.name));
	EXPECT_EQ("a b.txt", PText(a.localName));
	EXPECT_EQ(WinPath(target.mRef), std::string(a.localPath));
	EXPECT_TRUE(a.resume);
	EXPECT_FALSE(a.queued);
	EXPECT_FALSE(a.create);
	EXPECT_EQ(&done, a.doneFlag);
	EXPECT_NE(target.mRef, task->mLocalRef);	// its own copy
	EXPECT_TRUE(UFileSys::Equals(target.mRef, task->mLocalRef));
	EXPECT_EQ("Downloading \xD2" "a/b.txt\xD3", RowOf(Rows(), task));
	EXPECT_EQ("Downloading file: a/b.txt...", Desc(task));
	EXPECT_TRUE(task->QueueUnder());
	ASSERT_TRUE(Loop([&] { return done; }));
	EXPECT_EQ(0u, mApp->mTaskList.GetItemCount());
	EXPECT_EQ(0u, Rows().GetItemCount());
	// The record outlives the task.
	EXPECT_EQ("a/b.txt", PText(gLastTransferArgs.name));
	EXPECT_EQ(WinPath(target.mRef), std::string(gLastTransferArgs.localPath));
	EXPECT_TRUE(mApp->errors.empty());
}

TEST_F(CorvaneTransfersTest, EachStandInShowsItsRowAndDescription)
{
	StFileSysRef folder(mApp->GetDownloadFolder());
	StFileSysRef local(UFileSys::New(folder.mRef, nullptr, P("up.bin"), 0, nullptr));
	const std::string longName = "a name of more than thirty-one bytes.txt";
	const struct {
		std::function<CMyTask *(bool)> make;
		u32 kind;
		std::string row, desc;
	} cases[] = {
		{[&](bool q) { return new CMyDownloadFileTask(nullptr, 0, P("f"), P("f"), local.mRef, false, q, true, nullptr); },
			kTransfer_DownloadFile, "Downloading \xD2" "f\xD3", "Downloading file: f..."},
		{[&](bool q) { return new CMyDownloadFldrTask(nullptr, 0, P("d"), local.mRef, false, q, true, nullptr); },
			kTransfer_DownloadFolder, "Downloading Folder \xD2" "d\xD3", "Downloading folder: d..."},
		{[&](bool q) { return new CMyUploadFileTask(nullptr, 0, local.mRef, false, q); }, kTransfer_UploadFile,
			"Uploading \xD2" "up.bin\xD3", "Uploading file: up.bin..."},
		{[&](bool q) { return new CMyUploadFldrTask(nullptr, 0, local.mRef, false, q); }, kTransfer_UploadFolder,
			"Uploading folder \xD2" "up.bin\xD3", "Uploading folder: up.bin..."},
		{[&](bool q) { return new CMyViewFileTask(nullptr, 0, P(longName.c_str()), 0x54455854, q, true); },
			kTransfer_ViewFile, "Viewing \xD2" + longName.substr(0, 31) + "\xD3", "Viewing file: " + longName + "..."},
	};
	for (const auto &c : cases) {
		CMyTransferTask *now = dynamic_cast<CMyTransferTask *>(c.make(false));
		ASSERT_NE(nullptr, now);
		EXPECT_EQ(c.kind, now->mArgs.kind);
		EXPECT_EQ(c.row, RowOf(Rows(), now));
		EXPECT_EQ(0u, Rows().TaskToInfo(now)->progVal);
		EXPECT_EQ(1u, Rows().TaskToInfo(now)->progMax);
		EXPECT_EQ(c.desc, Desc(now));
		EXPECT_EQ(1, now->mStage);
		CMyTransferTask *queued = dynamic_cast<CMyTransferTask *>(c.make(true));
		EXPECT_EQ(c.row + " (queued)", RowOf(Rows(), queued));
		EXPECT_EQ(0, queued->mStage);
		EXPECT_TRUE(queued->mArgs.queued);
		delete now;
		delete queued;
	}
	CMyViewFileTask bare(nullptr, 0, P(""), 0x4A504547, false, false);
	EXPECT_EQ("Viewing file...", Desc(&bare));
	EXPECT_EQ(0x4A504547u, bare.mArgs.viewType);
	EXPECT_FALSE(bare.mArgs.newWindow);
}

// A task ahead in the list that holds queued transfers back while the test says so.
class CHolder : public CMyTask {
public:
	CHolder() : CMyTask(P("holder")) {}
	bool QueueUnder() override { return hold; }
	bool hold = true;
};

TEST_F(CorvaneTransfersTest, AQueuedStandInWaitsForItsTurnAndStartGoesAtOnce)
{
	CHolder *holder = new CHolder;
	CMyViewFileTask *queued = new CMyViewFileTask(nullptr, 0, P("1"), 0x54455854, true, true);
	mApp->ProcessTasks();
	EXPECT_FALSE(queued->mIsFinished);
	EXPECT_EQ(0, queued->mStage);
	EXPECT_EQ(1u, mApp->mQueuedTaskCount);
	holder->hold = false;
	mApp->ProcessTasks();
	EXPECT_TRUE(queued->mIsFinished);
	EXPECT_FALSE(queued->QueueUnder());

	holder->hold = true;
	CMyUploadFileTask *started = new CMyUploadFileTask(nullptr, 0, nullptr, false, true);
	started->Start();
	EXPECT_EQ(1, started->mStage);
	mApp->ProcessTasks();
	EXPECT_TRUE(started->mIsFinished);
	CMyViewFileTask *running = new CMyViewFileTask(nullptr, 0, P("3"), 0x54455854, false, true);
	running->mStage = 2;
	running->Start();	// not waiting: nothing changes
	EXPECT_EQ(2, running->mStage);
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
		CMyTask *task = isFolder ? (CMyTask *)new CMyUploadFldrTask(docs.data(), (u32)docs.size(), folder.mRef, true, false)
			: new CMyUploadFileTask(docs.data(), (u32)docs.size(), folder.mRef, false, false);
		EXPECT_EQ(nullptr, mApp->SearchCacheFileList(docs.data(), (u32)docs.size()));
		EXPECT_NE(nullptr, mApp->SearchCacheFileList(nullptr, 0));
		delete task;
	}
}

TEST_F(CorvaneTransfersTest, APreviewIsOfTheSameFileOnlyInTheSameFolder)
{
	TBytes docs = PathOf({"Docs"}), other = PathOf({"Other"});
	CMyViewTextImageWin *inRoot = new CMyViewTextImageWin;
	inRoot->SetFileName(P("a.txt"));
	CMyViewTextImageWin *inDocs = new CMyViewTextImageWin;
	inDocs->SetPath(docs.data(), (u32)docs.size());
	inDocs->SetFileName(P("a.txt"));
	ASSERT_EQ(2u, mApp->mViewWinList.GetItemCount());
	EXPECT_TRUE(inRoot->IsThisFileViewed(nullptr, 0, P("a.txt")));
	EXPECT_FALSE(inRoot->IsThisFileViewed(docs.data(), (u32)docs.size(), P("a.txt")));
	EXPECT_TRUE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), P("a.txt")));
	EXPECT_FALSE(inDocs->IsThisFileViewed(nullptr, 0, P("a.txt")));
	EXPECT_FALSE(inDocs->IsThisFileViewed(other.data(), (u32)other.size(), P("a.txt")));
	EXPECT_FALSE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), P("A.txt")));
	EXPECT_FALSE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), P("")));
	EXPECT_FALSE(inDocs->IsThisFileViewed(docs.data(), (u32)docs.size(), nullptr));
	delete inRoot;
	EXPECT_EQ(1u, mApp->mViewWinList.GetItemCount());
	delete inDocs;
	EXPECT_EQ(0u, mApp->mViewWinList.GetItemCount());
}

}	// namespace
