// News: a long article listing read and shown, and the read history written out. The listing's data goes into the
// article view of a list window with a read list, as the window's SetContent hands it on, and the window is drawn:
// the client's processor time for 10,000 articles in threads 5 deep, and for a listing of 20,000 (of which the
// count cap reads 10,000). A field holds at most 65,535 bytes, so such listings never come in one reply: the data is
// handed to the view directly. Then PurgeToDisk of 500 categories holding 1,000 read ids each: its time and the
// file's size.
#include "BenchApp.h"
#include "BenchSupport.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsReadHistory.h"
#include "Corvane.h"
#include "CorvanePrefs.h"
#include "CSessionPeer.h"
#include "UApplication.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UGUID.h"
#include "UMemory.h"
#include "UTransport.h"
#include "UWindow.h"
#include "UWindow_W.h"
#include "Win.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const u32 kRuns = 15;	// the machine is shared: the processor's mean (its clock ticks coarsely) and the wall clock's median

// Threads of five: a root and a chain of four replies, each the reply of the one before.
TBytes Listing(u32 inCount)
{
	std::vector<SPeerArticle> articles(inCount);
	for (u32 i = 0; i < inCount; i++) {
		SPeerArticle &a = articles[i];
		a.id = i + 1;
		a.parent = i % 5 ? i : 0;
		a.title = (i % 5 ? "Re: Thread " : "Thread ") + std::to_string(i / 5);
		a.poster = "poster " + std::to_string(i % 17);
		a.seconds = i * 60;
		a.flavors = {{"text/plain", (u16)(100 + i % 3000)}};
	}
	return PeerArticleListData(articles, -1, "Bench");
}

struct SResult {
	double cpu = 0, wall = 0;
	u32 shown = 0;
};

// What SetContent does with the field's data: the view emptied and filled, its status, the buttons; then drawn.
SResult RunOnce(CMyNewsArticleTreeWin *inWin, const TBytes &inData)
{
	SResult r;
	double cpu0 = BenchThreadCpuMillisecs(), wall0 = BenchWallMillisecs();
	inWin->Articles()->DeleteAll();
	bool has = inWin->Articles()->SetItemsFromData(inData.data(), (u32)inData.size());
	inWin->SetStatus(has ? kStatus_None : kStatus_Empty);
	inWin->SetAccess();
	::UpdateWindow(_Rec(inWin->mWindow)->hwnd);
	r.cpu = BenchThreadCpuMillisecs() - cpu0;
	r.wall = BenchWallMillisecs() - wall0;
	r.shown = inWin->Articles()->GetTreeCount();
	return r;
}

double Listings(CMyNewsArticleTreeWin *inWin, u32 inCount)
{
	TBytes reply = Listing(inCount);
	std::vector<SResult> runs;
	for (u32 i = 0; i < kRuns + 1; i++) {
		SResult r = RunOnce(inWin, reply);
		if (i) runs.push_back(r);	// the first warms up
	}
	double cpu = 0;
	for (const SResult &r : runs) cpu += r.cpu;
	cpu /= (double)runs.size();
	std::sort(runs.begin(), runs.end(), [](const SResult &a, const SResult &b) { return a.wall < b.wall; });
	std::printf("article listing of %6u (%u read, threads 5 deep): processor mean %6.1f ms, wall best %6.1f median"
		" %6.1f ms, %u rows in the tree, %zu bytes\n",
		inCount, std::min<u32>(inCount, kMaxListedArticles), cpu, runs[0].wall, runs[runs.size() / 2].wall,
		runs[0].shown, reply.size());
	return cpu;
}

SGUID GuidOf(u32 inN)
{
	u8 flat[kGUIDFlatSize] = {0xB0};
	for (u32 i = 0; i < 4; i++) flat[12 + i] = (u8)(inN >> (24 - 8 * i));
	SGUID guid;
	UGUID::Unflatten(guid, flat);
	return guid;
}

void History()
{
	char temp[MAX_PATH];
	::GetTempPathA(sizeof(temp), temp);
	std::string path = std::string(temp) + "corvane-news-bench-" + std::to_string(::GetCurrentProcessId());
	::DeleteFileA(path.c_str());
	{
		CMyNewsReadHistory history(_FSNewRefFromWinPath(path.c_str(), (u32)path.size()));
		for (u32 c = 1; c <= 500; c++) {
			CNZReadList *list = history.GetReadList(GuidOf(c));
			for (u32 id = 1; id <= 1000; id++) list->SetRead(id * 3, true);
			list->mTotalCount = 1000;
		}
		double cpu0 = BenchThreadCpuMillisecs(), wall0 = BenchWallMillisecs();
		history.PurgeToDisk();
		double cpu = BenchThreadCpuMillisecs() - cpu0, wall = BenchWallMillisecs() - wall0;
		std::printf("PurgeToDisk of 500 categories of 1,000 ids: processor %.1f ms, wall %.1f ms,", cpu, wall);
	}
	WIN32_FILE_ATTRIBUTE_DATA data;
	if (::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
		std::printf(" file %lu bytes\n", (unsigned long)data.nFileSizeLow);
	else std::printf(" no file\n");
	::DeleteFileA(path.c_str());
}

}	// namespace

int Run();

int main()
{
	std::setvbuf(stdout, nullptr, _IONBF, 0);
	try {
		return Run();
	} catch (const SError &err) {
		std::printf("error %d/%d at %s:%d\n", (int)err.type, (int)err.id, err.file ? err.file : "", (int)err.line);
		return 1;
	}
}

int Run()
{
	BenchInitFramework();
	CBenchApp *app = new CBenchApp(true);
	BenchStartApp(*app);
	app->mOptions.bBrowseFolders = false;
	std::vector<u32> read;
	for (u32 id = 1; id <= 20000; id += 2) read.push_back(id);
	CNZReadList *marks = new CNZReadList(read.data(), (u32)read.size());
	TBytes path = PeerPathData({"Bench"});
	CMyNewsArticleTreeWin *win =
		new CMyNewsArticleTreeWin(marks, UMemory::New(path.data(), (u32)path.size()), (u32)path.size(), 0);
	marks->Release();	// the window's view keeps its own reference
	UWindow::SetVisible(win->mWindow, 1);
	double ten = Listings(win, 10000);
	double twenty = Listings(win, 20000);
	std::printf("20,000 against 10,000: %.2fx (goal at most 2.2x); 10,000 in %.1f ms (goal at most 100 ms)\n",
		ten > 0 ? twenty / ten : 0.0, ten);
	delete win;
	History();
	delete app;
	gApp = nullptr;
	return 0;
}
