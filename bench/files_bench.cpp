// A long folder listing parsed and shown: the client's processor time from the moment the reply is complete (its
// last byte in) until the file window has drawn its rows, in the list style, the tree style (the window's folder)
// and the tree style into an open sub-folder; beside it, a plain parse of the same reply bytes into a vector of
// rows in the same run. At 10,000, 20,000 and 40,000 items, to see that the cost grows linearly; after each size,
// where the time goes, phase by phase, beside the plain parse's own two phases; at the end the growth of the time
// per item from 10,000 items, medians with their quartiles.
#include "BenchApp.h"
#include "BenchSupport.h"
#include "CMyFileListWin.h"
#include "CMyFileTreeWin.h"
#include "CMyGetFileListTask.h"
#include "CPtrTree.h"
#include "CScrollerView.h"
#include "CSessionPeer.h"
#include "Corvane.h"
#include "CorvanePrefs.h"
#include "CorvaneTasks.h"
#include "SMyFileItem.h"
#include "SMyPendingUpload.h"
#include "UApplication.h"
#include "UError.h"
#include "UFieldData.h"
#include "UTransact.h"
#include "UTransport.h"
#include "UWindow_W.h"
#include "Win.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const u32 kRuns = 15;	// the machine is shared: the processor's mean (its clock ticks coarsely) and the wall clock's median
const u32 kRunMillisecs = 60000;

std::vector<SPeerFileRecord> Records(u32 inCount)
{
	std::vector<SPeerFileRecord> records(inCount);
	for (u32 i = 0; i < inCount; i++) {
		records[i].name = "File number " + std::to_string((i * 7919u) % inCount) + ".txt";
		records[i].size = i * 37;
		if (i % 10 == 0) {
			records[i].type = "fldr";
			records[i].creator = std::string(4, '\0');
		}
	}
	return records;
}

// What a plain reader makes of the reply's field list: a vector of rows, sorted by name.
struct SRow {
	u32 type, creator, size;
	std::string name;
};

bool LessRow(const SRow &a, const SRow &b)
{
	size_t n = std::min(a.name.size(), b.name.size());
	for (size_t i = 0; i < n; i++) {
		int x = std::tolower((unsigned char)a.name[i]), y = std::tolower((unsigned char)b.name[i]);
		if (x != y) return x < y;
	}
	return a.name.size() < b.name.size();
}

// The rows of the reply's 200 fields, as they come, into the vector (its room kept from the pass before).
void PlainRead(const TBytes &inList, std::vector<SRow> &outRows)
{
	outRows.clear();
	const u8 *p = inList.data();
	u32 count = PeerGet16(p), pos = 2;
	outRows.reserve(count);
	for (u32 i = 0; i < count && pos + 4 <= inList.size(); i++) {
		u16 id = PeerGet16(p + pos), size = PeerGet16(p + pos + 2);
		const u8 *f = p + pos + 4;
		pos += 4 + size;
		if (id != 200 || size < 20) continue;
		u32 n = std::min<u32>(PeerGet16(f + 18), size - 20);
		outRows.push_back({PeerGet32(f), PeerGet32(f + 4), PeerGet32(f + 8), std::string((const char *)f + 20, n)});
	}
}

double PlainParse(const TBytes &inList, size_t &outRows)
{
	double start = BenchThreadCpuMillisecs();
	double best = 1e9;
	// The plain parse is short: repeated until the processor clock moves, its time per pass taken.
	u32 passes = 0;
	std::vector<SRow> rows;
	do {
		PlainRead(inList, rows);
		std::sort(rows.begin(), rows.end(), LessRow);
		passes++;
	} while (BenchThreadCpuMillisecs() - start < 300);
	best = (BenchThreadCpuMillisecs() - start) / passes;
	outRows = rows.size();
	return best;
}

struct SResult {
	double cpu = 0, wall = 0;
	bool ok = false;
	bool seen = true;	// false: the task took the reply in the pass that completed it, before the watch saw it
};

enum EStyle { kList, kTree, kTreeSub };

// One refresh of a window: from the reply complete to the window drawn.
SResult RunOnce(CBenchApp &ioApp, CSessionPeer &ioPeer, std::atomic<u32> &ioServed, CMyFileWin *inWin, EStyle inStyle,
	const std::vector<SPeerFileRecord> &inRecords)
{
	SResult r;
	u32 served = ioServed;
	ioPeer.ExpectFileList();
	ioPeer.ReplyFileList(inRecords);
	ioPeer.Run([&ioServed](CTestPeer &) { ioServed++; });
	CMyItemsWin *items = inWin->mItemsWin;
	ioApp.ClearCacheLists();
	if (inStyle == kTreeSub) {
		// The open sub-folder "Big" of the tree, refreshed: its children go, its listing comes back into it.
		CMyFileTreeView *tree = static_cast<CMyFileTreeWin *>(inWin)->FileTree();
		tree->SelectAndShow(1);
	}
	CMyGetFileListTask *task = nullptr;
	double cpu0 = 0, wall0 = 0;
	CBenchWatchTask *watch = new CBenchWatchTask([&] {
		if (!wall0 && task && task->mTranSession && UTransact::IsSessionReceiveComplete(task->mTranSession)) {
			cpu0 = BenchThreadCpuMillisecs();
			wall0 = BenchWallMillisecs();
		}
	});
	inWin->Refresh(0);
	for (u32 i = 1; i <= ioApp.mTaskList.GetItemCount(); i++)
		if (auto *t = dynamic_cast<CMyGetFileListTask *>(ioApp.mTaskList.GetItem(i))) task = t;
	if (!task) {
		delete watch;
		return r;
	}
	// The task takes the reply, the window its rows; then the window draws them.
	bool done = BenchWaitUntil([&] { return !ioApp.mTaskList.GetItemIndex(task) || task->mIsFinished; }, kRunMillisecs);
	bool open = ioApp.mFileWinList.GetItemIndex(items) != 0;	// the session may have ended
	if (open) ::UpdateWindow(_Rec(items->mWindow)->hwnd);
	delete watch;
	r.seen = wall0 != 0;
	if (done && open && !r.seen) {
		BenchWaitUntil([&] { return ioServed > served; }, kRunMillisecs);
		return r;
	}
	if (!done || !wall0 || !open) {
		std::printf("run failed: %s%s%s%s\n", done ? "" : "no reply ", wall0 ? "" : "reply unseen ",
			open ? "" : "window gone ", ioPeer.Failed() ? "peer failed" : "");
		return r;
	}
	r.cpu = BenchThreadCpuMillisecs() - cpu0;
	r.wall = BenchWallMillisecs() - wall0;
	BenchWaitUntil([&] { return ioServed > served; }, kRunMillisecs);
	u32 shown = 0;
	if (inStyle == kList) shown = static_cast<CMyFileListWin *>(inWin)->FileList()->GetItemCount();
	else shown = static_cast<CMyFileTreeWin *>(inWin)->FileTree()->GetTreeCount() - (inStyle == kTreeSub ? 1 : 0);
	r.ok = shown == inRecords.size() && !ioApp.boxes && !ioPeer.Failed();
	return r;
}

// A sample's median and its quartiles.
struct SSpread {
	double low = 0, median = 0, high = 0;
};

SSpread SpreadOf(std::vector<double> inValues)
{
	SSpread s;
	if (inValues.empty()) return s;
	std::sort(inValues.begin(), inValues.end());
	auto at = [&](double inFraction) { return inValues[(size_t)(inFraction * (double)(inValues.size() - 1) + 0.5)]; };
	s.low = at(0.25);
	s.median = at(0.5);
	s.high = at(0.75);
	return s;
}

// One style at one size: the processor's and the wall clock's time of each run, per item in microseconds.
struct SFigure {
	const char *style;
	u32 count;
	double cpuMean;
	SSpread cpu, wall;
};

SFigure Report(const char *inStyle, u32 inCount, std::vector<SResult> &ioRuns, double inPlain)
{
	bool ok = std::all_of(ioRuns.begin(), ioRuns.end(), [](const SResult &r) { return r.ok; });
	std::vector<double> cpus, walls;
	double cpu = 0;
	for (const SResult &r : ioRuns) {
		cpu += r.cpu;
		cpus.push_back(1000.0 * r.cpu / inCount);
		walls.push_back(1000.0 * r.wall / inCount);
	}
	cpu /= (double)ioRuns.size();
	SFigure f{inStyle, inCount, 1000.0 * cpu / inCount, SpreadOf(cpus), SpreadOf(walls)};
	std::printf("%-22s %6u items  processor mean %6.1f ms, median %6.1f ms (quartiles %.1f to %.1f)  wall median %6.1f ms"
		" (quartiles %.1f to %.1f)  plain parse %6.2f ms  ratio %4.1fx%s\n",
		inStyle, inCount, cpu, f.cpu.median * inCount / 1000.0, f.cpu.low * inCount / 1000.0,
		f.cpu.high * inCount / 1000.0, f.wall.median * inCount / 1000.0, f.wall.low * inCount / 1000.0,
		f.wall.high * inCount / 1000.0, inPlain, inPlain > 0 ? cpu / inPlain : 0.0, ok ? "" : "  FAILED");
	return f;
}

// The growth of the time per item from the first size to each larger one, style by style: the ratio of the
// medians, and beside it the ratio's range from the quartiles (the larger size's low over the smaller's high to
// its high over the smaller's low).
void ReportGrowth(const std::vector<SFigure> &inFigures)
{
	for (const SFigure &base : inFigures) {
		if (base.count != inFigures.front().count) continue;
		for (const SFigure &f : inFigures) {
			if (std::strcmp(f.style, base.style) != 0 || f.count == base.count) continue;
			auto ratio = [](const SSpread &inLarge, const SSpread &inSmall, double &outLow, double &outHigh) {
				outLow = inSmall.high > 0 ? inLarge.low / inSmall.high : 0;
				outHigh = inSmall.low > 0 ? inLarge.high / inSmall.low : 0;
				return inSmall.median > 0 ? inLarge.median / inSmall.median : 0;
			};
			double cpuLow, cpuHigh, wallLow, wallHigh;
			double cpu = ratio(f.cpu, base.cpu, cpuLow, cpuHigh), wall = ratio(f.wall, base.wall, wallLow, wallHigh);
			std::printf("growth %-22s %6u to %6u items  per item: processor median %5.2f us to %5.2f us = %.2fx"
				" (%.2f to %.2f), mean %.2fx  wall median %5.2f us to %5.2f us = %.2fx (%.2f to %.2f)%s\n",
				f.style, base.count, f.count, base.cpu.median, f.cpu.median, cpu, cpuLow, cpuHigh,
				base.cpuMean > 0 ? f.cpuMean / base.cpuMean : 0.0, base.wall.median, f.wall.median, wall, wallLow,
				wallHigh, cpu <= 1.2 && wall <= 1.2 ? "" : "  above 1.2x");
		}
	}
}

// ---- Where a fill's time goes ----

// Each phase alone, the best of several passes (the machine is shared: the least is the phase's own cost), per item:
// the records read into items (their blocks and icons), the list's appends and its sort, the same pointers sorted by
// the standard library, the tree store's appends and its sort, the list view's rows laid out and drawn; beside them
// the plain parse's own reading and sorting of its rows.
const u32 kPhasePasses = 9;

struct SPhase {
	const char *name;
	double best = 1e9;
	void Take(double inMillisecs) { best = std::min(best, inMillisecs); }
};

s32 CompareItemPtrs(SMyFileItem *inA, SMyFileItem *inB, void *) { return CompareNames(inA, inB); }
s32 CompareTreePtrs(void *inA, void *inB, void *)
{
	return CompareNames(static_cast<SMyFileItem *>(inA), static_cast<SMyFileItem *>(inB));
}
void CollectItem(SMyFileItem *inItem, void *inContext)
{
	static_cast<std::vector<SMyFileItem *> *>(inContext)->push_back(inItem);
}

void ProfilePhases(u32 inCount, const std::vector<SPeerFileRecord> &inRecords, const TBytes &inList)
{
	StFieldData fields;
	for (const SPeerFileRecord &r : inRecords) {
		TBytes b = PeerFileRecord(r);
		UFieldData::AddField(fields, 200, b.data(), (u32)b.size());
	}
	SPhase items{"read into items"}, listAdd{"list appends"}, listSort{"list sort (heap)"},
		stdSort{"same, std::sort"}, keyedSort{"list sort (keyed)"}, treeAdd{"tree store appends"}, treeSort{"tree store sort (merge)"},
		layout{"list rows laid out"}, draw{"list rows drawn"}, plainRead{"plain: read rows"},
		plainSort{"plain: sort rows"};
	CMyFileListWin *win = new CMyFileListWin(nullptr, 0, 0);
	UWindow::SetVisible(win->mWindow, 1);
	CMyFileListView *view = win->FileList();
	for (u32 pass = 0; pass < kPhasePasses; pass++) {
		std::vector<SMyFileItem *> made;
		made.reserve(inCount);
		double t = BenchWallMillisecs();
		AddFileItemsFromFields(fields, false, CollectItem, &made);
		items.Take(BenchWallMillisecs() - t);
		{
			CPtrList<SMyFileItem> list;
			t = BenchWallMillisecs();
			list.Preallocate((u32)made.size());
			for (SMyFileItem *item : made) list.AddItem(item);
			listAdd.Take(BenchWallMillisecs() - t);
			t = BenchWallMillisecs();
			list.Sort(CompareItemPtrs, nullptr);
			listSort.Take(BenchWallMillisecs() - t);
			list.Clear();
		}
		{
			std::vector<SMyFileItem *> copy = made;
			t = BenchWallMillisecs();
			std::sort(copy.begin(), copy.end(), [](SMyFileItem *a, SMyFileItem *b) { return CompareNames(a, b) < 0; });
			stdSort.Take(BenchWallMillisecs() - t);
		}
		{
			std::vector<SMyFileItem *> copy = made;
			t = BenchWallMillisecs();
			SortFileItems(copy.data(), (u32)copy.size());
			keyedSort.Take(BenchWallMillisecs() - t);
		}
		{
			CVoidPtrTree tree;
			t = BenchWallMillisecs();
			for (SMyFileItem *item : made) tree.AddItem(0, item);
			treeAdd.Take(BenchWallMillisecs() - t);
			t = BenchWallMillisecs();
			tree.Sort(0, CompareTreePtrs, nullptr);
			treeSort.Take(BenchWallMillisecs() - t);
			tree.Clear();
		}
		// The view's own list, filled and sorted as a listing fills it; then only its rows are timed.
		view->DeleteAll();
		view->mFileList.Preallocate((u32)made.size());
		for (SMyFileItem *item : made) view->mFileList.AddItem(item);
		view->mFileList.Sort(CompareItemPtrs, nullptr);
		made.clear();
		t = BenchWallMillisecs();
		view->ItemsInserted(1, view->mFileList.GetItemCount());
		layout.Take(BenchWallMillisecs() - t);
		t = BenchWallMillisecs();
		::UpdateWindow(_Rec(win->mWindow)->hwnd);
		draw.Take(BenchWallMillisecs() - t);
		// The plain parse, split into its reading and its sorting.
		std::vector<SRow> rows;
		t = BenchWallMillisecs();
		PlainRead(inList, rows);
		plainRead.Take(BenchWallMillisecs() - t);
		t = BenchWallMillisecs();
		std::sort(rows.begin(), rows.end(), LessRow);
		plainSort.Take(BenchWallMillisecs() - t);
	}
	view->DeleteAll();
	delete win;
	for (const SPhase *ph : {&items, &listAdd, &listSort, &stdSort, &keyedSort, &treeAdd, &treeSort, &layout, &draw, &plainRead,
			 &plainSort})
		std::printf("  phase %-24s %6u items  best %7.2f ms  %6.3f us an item\n", ph->name, inCount, ph->best,
			1000.0 * ph->best / inCount);
}

}

int main()
{
	BenchInitFramework();
	CBenchApp *app = new CBenchApp(true);
	BenchStartApp(*app);
	std::atomic<u32> served(0);
	CSessionPeer peer;
	peer.SetReadTimeout(120000);	// a loaded machine may keep the client busy between two listings
	BenchScriptOldLogin(peer);
	BenchConnectAsGuest(*app, peer.Port());
	if (!BenchWaitUntil([&] { return app->mIsAgreed != 0; }, kRunMillisecs)) {
		std::printf("no session\n");
		return 1;
	}
	std::vector<SFigure> figures;
	for (u32 count : {10000u, 20000u, 40000u}) {
		std::vector<SPeerFileRecord> records = Records(count);
		TBytes list = PeerFileListList(records);
		size_t rows = 0;
		double plain = PlainParse(list, rows);
		for (EStyle style : {kList, kTree, kTreeSub}) {
			app->DoCloseAllFileWindows();
			app->mOptions.nFilesWindow = style == kList ? kFilesStyle_List : kFilesStyle_Tree;
			CMyFileWin *win;
			if (style == kTreeSub) {
				win = new CMyFileTreeWin(nullptr, 0, 0);
				StFieldData fields;
				TBytes big = PeerFileRecord(PeerFolder("Big", count));
				UFieldData::AddField(fields, 200, big.data(), (u32)big.size());
				win->SetContent(nullptr, 0, fields, false);
				// Opened from an empty cached listing, so that only the runs ask for it.
				StFieldData empty;
				TBytes bigPath = PeerPathData({"Big"});
				app->AddCacheFileList(bigPath.data(), (u32)bigPath.size(), empty);
				static_cast<CMyFileTreeWin *>(win)->FileTree()->SetDisclosure(1, disclosure_Expanded);
			} else if (style == kList) {
				win = new CMyFileListWin(nullptr, 0, 0);
			} else {
				win = new CMyFileTreeWin(nullptr, 0, 0);
			}
			UWindow::SetVisible(win->mItemsWin->mWindow, 1);
			std::vector<SResult> runs;
			for (u32 i = 0; i < kRuns + 1; i++) {
				SResult r;
				for (u32 tries = 0; tries < 3 && !(r = RunOnce(*app, peer, served, win, style, records)).seen;) tries++;
				if (i) runs.push_back(r);	// the first warms up
			}
			const char *name = style == kList ? "list window" : style == kTree ? "tree window" : "tree, open sub-folder";
			figures.push_back(Report(name, count, runs, plain));
		}
		std::printf("%-22s %6u items  plain parse into %zu rows: %.2f ms\n", "", count, rows, plain);
		// The plain parse as the reference for the growth: what this machine's memory and the sort's log make of
		// a larger listing without the client's own structures.
		SSpread reference{1000.0 * plain / count, 1000.0 * plain / count, 1000.0 * plain / count};
		figures.push_back({"plain parse (mean)", count, 1000.0 * plain / count, reference, reference});
		ProfilePhases(count, records, list);
	}
	ReportGrowth(figures);
	app->DoCloseAllFileWindows();
	app->DoDisconnect();
	app->KillAllTasks();
	delete app;
	gApp = nullptr;
	return 0;
}
