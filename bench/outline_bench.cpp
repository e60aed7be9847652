// Builds an outline of 100,000 nodes (1,000 open roots of 99 children each) with AddTreeItem, against the same
// nodes inserted into the system's tree control, both in a shown window and painted once at the end; then
// closes and opens every root on both sides. Both sides are checked to hold the same rows.
//   outline_bench [roots [rounds [seconds the system control may build for]]]
#include "Win.h"
#include <commctrl.h>
#include "CApplication.h"
#include "CContainerView.h"
#include "CTreeView.h"
#include "CWindow.h"
#include "UApplication.h"
#include "UError.h"
#include "UWindow_W.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const u32 kChildren = 99;
// From the command line: a smaller forest for a quick look, more rounds (the system control takes minutes).
u32 gRoots = 1000, gRounds = 1;
// Derived from gRoots, so Run recomputes it whenever it changes gRoots; with the defaults, 1,000
// roots × (99 + 1) = 100,000 nodes.
u32 gNodes = gRoots * (kChildren + 1);
// One rectangle for both sides, so the outline and the system control paint the same area.
const SRect kContent(20, 40, 420, 640);

struct SBenchNode {
	u32 number;
};

struct STimes {
	double build, closeAll, openAll;
	bool same;
	// Only RunNative sets it; RunOutline leaves it 0 from the zeroed STimes, and Run checks it
	// only on the system side.
	u32 rootsBuilt;	// fewer than all when the build ran past the cap
};

// The system control takes minutes under Wine: past the cap its build stops, and the ratio becomes a bound.
double gNativeCapMs = 300000;

// Wall-clock time from the steady clock, so everything the work waits on is counted, painting
// included.
double Milliseconds(const std::function<void()> &inWork)
{
	auto start = std::chrono::steady_clock::now();
	inWork();
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Five framework passes with 20 ms pauses let creation and paint messages drain before a timing
// starts and after a window goes, so they are not counted in the next measurement.
void Settle()
{
	for (int i = 0; i < 5; i++) {
		UApplication::Process();
		::Sleep(20);
	}
}

// Takes the nodes in order, each root followed by its 99 children, so ioNodes must hold at least
// gNodes entries; the tree is handed pointers into it.
STimes RunOutline(std::vector<SBenchNode> &ioNodes)
{
	CWindow *win = new CWindow(kContent, windowLayer_Document);
	// A length-prefixed title: the byte 7 is the length of "Outline".
	UWindow::SetTitle(win->mWindow, (const u8 *)"\x07" "Outline");
	CContainerView *root = new CContainerView(win, SRect(0, 0, kContent.GetWidth(), kContent.GetHeight()));
	root->SetVisible(true);
	CTreeView<SBenchNode> *tree = new CTreeView<SBenchNode>(root, root->mBounds, 240, 241);
	tree->SetVisible(true);
	UWindow::SetVisible(win->mWindow, 1);
	Settle();
	HWND hwnd = _Rec(win->mWindow)->hwnd;
	STimes t = {};
	// Build and the final paint are timed together, matching the native side, which also ends its
	// build with an UpdateWindow.
	t.build = Milliseconds([&]() {
		u32 n = 0;
		for (u32 r = 0; r < gRoots; r++) {
			u32 index = tree->AddTreeItem(0, &ioNodes[n++], true);
			tree->SetDisclosure(index, 2);
			for (u32 c = 0; c < kChildren; c++) tree->AddTreeItem(index, &ioNodes[n++], false);
		}
		::UpdateWindow(hwnd);
	});
	// Every root is added open, so a complete build shows every node as a row: item count and tree
	// count must both equal gNodes.
	bool built = tree->GetItemCount() == gNodes && tree->GetTreeCount() == gNodes;
	t.closeAll = Milliseconds([&]() {
		tree->CollapseAllTreeItems();
		::UpdateWindow(hwnd);
	});
	// After collapsing, only the roots remain as rows, e.g. 1,000 of 100,000.
	bool closed = tree->GetItemCount() == gRoots;
	t.openAll = Milliseconds([&]() {
		tree->DiscloseAllTreeItems();
		::UpdateWindow(hwnd);
	});
	t.same = built && closed && tree->GetItemCount() == gNodes;
	delete win;
	Settle();
	return t;
}

// Items are inserted with LPSTR_TEXTCALLBACKA, so the control asks here for text each time it
// needs it; the node number from lParam is printed into the control's buffer, truncated to
// cchTextMax.
LRESULT CALLBACK HostProc(HWND inWnd, UINT inMsg, WPARAM inW, LPARAM inL)
{
	if (inMsg == WM_NOTIFY) {
		NMTVDISPINFOA *info = (NMTVDISPINFOA *)inL;
		if (info->hdr.code == TVN_GETDISPINFOA && (info->item.mask & TVIF_TEXT)) {
			std::snprintf(info->item.pszText, (size_t)info->item.cchTextMax, "%u", (unsigned)info->item.lParam);
			return 0;
		}
	}
	return ::DefWindowProcA(inWnd, inMsg, inW, inL);
}

HTREEITEM Insert(HWND inTree, HTREEITEM inParent, const SBenchNode &inNode, bool inOpen)
{
	TVINSERTSTRUCTA ins = {};
	ins.hParent = inParent;
	ins.hInsertAfter = TVI_LAST;
	// Only roots get TVIF_STATE and TVIF_CHILDREN, so the cChildren and expanded-state fields set
	// below take effect for roots alone; children carry only the callback text and their number.
	ins.item.mask = TVIF_TEXT | TVIF_PARAM | (inParent == TVI_ROOT ? TVIF_STATE | TVIF_CHILDREN : 0);
	ins.item.pszText = LPSTR_TEXTCALLBACKA;	// no copy of a text: the outline holds none either
	ins.item.lParam = (LPARAM)inNode.number;
	ins.item.cChildren = 1;
	ins.item.state = inOpen ? TVIS_EXPANDED : 0;
	ins.item.stateMask = TVIS_EXPANDED;
	return (HTREEITEM)::SendMessageA(inTree, TVM_INSERTITEMA, 0, (LPARAM)&ins);
}

// Steps from the first root through TVGN_NEXTVISIBLE, which skips the children of collapsed items,
// so the count is rows as expanded, whether or not they are scrolled into view.
u32 VisibleRows(HWND inTree)
{
	u32 n = 0;
	for (HTREEITEM i = (HTREEITEM)::SendMessageA(inTree, TVM_GETNEXTITEM, TVGN_ROOT, 0); i;
		 i = (HTREEITEM)::SendMessageA(inTree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)i))
		n++;
	return n;
}

void ExpandRoots(HWND inTree, const std::vector<HTREEITEM> &inRoots, UINT inHow)
{
	for (HTREEITEM r : inRoots) ::SendMessageA(inTree, TVM_EXPAND, inHow, (LPARAM)r);
}

// AdjustWindowRectEx enlarges the frame so the host's client area matches kContent.
STimes RunNative(const std::vector<SBenchNode> &inNodes)
{
	WNDCLASSA wc = {};
	wc.lpfnWndProc = HostProc;
	wc.hInstance = ::GetModuleHandleA(nullptr);
	wc.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
	wc.lpszClassName = "OutlineBenchHost";
	::RegisterClassA(&wc);
	const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_VISIBLE;
	RECT frame = {kContent.left, kContent.top, kContent.right, kContent.bottom};
	::AdjustWindowRectEx(&frame, style, FALSE, 0);
	HWND host = ::CreateWindowExA(0, wc.lpszClassName, "Native", style, frame.left, frame.top,
		frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
	HWND tree = ::CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0,
		0, kContent.GetWidth(), kContent.GetHeight(), host, nullptr, wc.hInstance, nullptr);
	Settle();
	std::vector<HTREEITEM> roots;
	STimes t = {};
	// Taken outside Milliseconds so the cap check inside the loop can read elapsed time; it is
	// checked only after a root's children are in, so the build stops on a whole root.
	auto start = std::chrono::steady_clock::now();
	t.build = Milliseconds([&]() {
		u32 n = 0;
		for (u32 r = 0; r < gRoots; r++) {
			HTREEITEM root = Insert(tree, TVI_ROOT, inNodes[n++], true);
			roots.push_back(root);
			for (u32 c = 0; c < kChildren; c++) Insert(tree, root, inNodes[n++], false);
			std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
			if (spent.count() > gNativeCapMs) break;
		}
		::UpdateWindow(tree);
	});
	t.rootsBuilt = (u32)roots.size();
	// A stopped build skips closing and opening, leaving those times 0; same is set true so the
	// stopped round does not count as a wrong result.
	if (t.rootsBuilt < gRoots) {
		t.same = true;	// not comparable: only a bound
		::DestroyWindow(host);
		::UnregisterClassA(wc.lpszClassName, wc.hInstance);
		Settle();
		return t;
	}
	// TVM_GETCOUNT counts every item, open or not; VisibleRows checks that all of them are also
	// shown.
	bool built = ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) == (LRESULT)gNodes && VisibleRows(tree) == gNodes;
	t.closeAll = Milliseconds([&]() {
		ExpandRoots(tree, roots, TVE_COLLAPSE);
		::UpdateWindow(tree);
	});
	bool closed = VisibleRows(tree) == gRoots;
	t.openAll = Milliseconds([&]() {
		ExpandRoots(tree, roots, TVE_EXPAND);
		::UpdateWindow(tree);
	});
	t.same = built && closed && VisibleRows(tree) == gNodes;
	::DestroyWindow(host);
	::UnregisterClassA(wc.lpszClassName, wc.hInstance);
	Settle();
	return t;
}

// Arguments that atoi reads as zero or less become 1; the third is seconds and becomes the cap in
// milliseconds.
int Run(int argc, char **argv)
{
	if (argc > 1) {
		gRoots = std::max(1, std::atoi(argv[1]));
		gNodes = gRoots * (kChildren + 1);
	}
	if (argc > 2) gRounds = (u32)std::max(1, std::atoi(argv[2]));
	if (argc > 3) gNativeCapMs = std::max(1, std::atoi(argv[3])) * 1000.0;
	CApplication app;
	INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TREEVIEW_CLASSES};
	::InitCommonControlsEx(&icc);
	std::vector<SBenchNode> nodes(gNodes);
	for (u32 i = 0; i < gNodes; i++) nodes[i].number = i + 1;
	std::printf("Outline of %u roots of %u children each, built open, then all closed and all opened, ms:\n",
		(unsigned)gRoots, (unsigned)kChildren);
	std::fflush(stdout);
	// 1e30 stands for "no round yet", so std::min takes the first measured round; same starts true
	// and is ANDed over rounds.
	STimes best[2] = {{1e30, 1e30, 1e30, true, 0}, {1e30, 1e30, 1e30, true, 0}};
	bool capped = false;
	for (u32 round = 1; round <= gRounds; round++) {
		STimes t[2];
		t[0] = RunOutline(nodes);
		std::printf("  round %u: outline build %.1f, close all %.1f, open all %.1f\n", (unsigned)round, t[0].build,
			t[0].closeAll, t[0].openAll);
		std::fflush(stdout);
		t[1] = RunNative(nodes);
		if (t[1].rootsBuilt < gRoots) {
			// The control spent at least t[1].build on part of the forest, so the outline's
			// full-build ratio against it can only be smaller: an upper bound.
			std::printf("  round %u: the tree control took %.0f ms for %u of %u roots and was stopped: the outline's "
						"build is at most %.5fx of it\n",
				(unsigned)round, t[1].build, (unsigned)t[1].rootsBuilt, (unsigned)gRoots, t[0].build / t[1].build);
			std::fflush(stdout);
			best[0].same = best[0].same && t[0].same;
			capped = true;
			continue;
		}
		std::printf("  round %u: build outline %.1f, tree control %.1f (%.2fx); close all %.1f / %.1f; "
					"open all %.1f / %.1f\n",
			(unsigned)round, t[0].build, t[1].build, t[0].build / t[1].build, t[0].closeAll, t[1].closeAll,
			t[0].openAll, t[1].openAll);
		std::fflush(stdout);
		for (int side = 0; side < 2; side++) {
			best[side].build = std::min(best[side].build, t[side].build);
			best[side].closeAll = std::min(best[side].closeAll, t[side].closeAll);
			best[side].openAll = std::min(best[side].openAll, t[side].openAll);
			best[side].same = best[side].same && t[side].same;
		}
	}
	// When every round was stopped, best[1] keeps its 1e30 build, so no best figures are printed
	// and the exit status rests on the outline's rows alone.
	if (capped && best[1].build > 1e29) return best[0].same ? 0 : 1;
	std::printf("best: build outline %.1f ms, tree control %.1f ms: %.2fx (goal <= 1.0)\n", best[0].build,
		best[1].build, best[0].build / best[1].build);
	std::printf("best: close all %.1f ms / %.1f ms (%.2fx), open all %.1f ms / %.1f ms (%.2fx)\n", best[0].closeAll,
		best[1].closeAll, best[0].closeAll / best[1].closeAll, best[0].openAll, best[1].openAll,
		best[0].openAll / best[1].openAll);
	if (!best[0].same) std::printf("the outline did not hold the rows it should\n");
	if (!best[1].same) std::printf("the tree control did not hold the rows it should\n");
	// Returns 1 when either side, in any completed round, held other rows than it should.
	return best[0].same && best[1].same ? 0 : 1;
}

}

int main(int argc, char **argv)
{
	try {
		return Run(argc, argv);
	} catch (const SError &err) {
		std::printf("error %d/%d\n", (int)err.type, (int)err.id);
		return 1;
	}
}
