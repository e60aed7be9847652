// The users online and the public chat under load, against the test peer:
// (1) a 300 reply of 10,000 users, from its last byte in until the online users window has drawn its rows, beside a
//     plain parse of the same bytes into a vector of records; then bursts of 10,000 changes (301 flags, 301 joins,
//     302 departures) at 1,000 and 10,000 users listed, the processor time a change.
// (2) 106 at 100 lines a second for 60 seconds into the shown public chat: the time a line (handler and drawing)
//     over the first and the last 100 lines, beside the same lines appended to a native multi-line EDIT
//     (EM_REPLACESEL at its end); and the share of the processor the client took meanwhile.
#include "BenchApp.h"
#include "BenchSupport.h"
// Each part then times its phases apart, handed to the steps straight, to show where the time goes.
#include "CMyOldChatWin.h"
#include "CMyUserListWin.h"
#include "CScrollerView.h"
#include "CSessionPeer.h"
#include "CTextView.h"
#include "Corvane.h"
#include "CorvanePrefs.h"
#include "CorvaneTasks.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UTransact.h"
#include "UTransport.h"
#include "UWindow.h"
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

const u32 kRuns = 10;	// the machine is shared: the processor's mean and the wall clock's median
const u32 kUsers = 10000;
const u32 kChanges = 10000;
const u32 kChatSeconds = 60, kChatLinesPerSecond = 100;
const u32 kWaitMillisecs = 120000;
const u16 kSentinelID = 65000;	// the last change of a burst: its arrival ends the burst

HWND WindowOf(CWindow *inWin)
{
	return _Rec(inWin->mWindow)->hwnd;
}

// The window's pending drawing done now, as its draw message would do it later from the event loop: the time of
// a change includes the drawing it asks for.
void DrawNow(CWindow *inWin)
{
	::UpdateWindow(WindowOf(inWin));
	SRect r;
	while (UWindow::GetRedrawRect(inWin->mWindow, r)) inWin->Draw(r);
}

std::vector<SPeerUser> Users(u32 inCount, u16 inFirstID = 1)
{
	std::vector<SPeerUser> users(inCount);
	for (u32 i = 0; i < inCount; i++) {
		users[i].id = (u16)(inFirstID + i);
		users[i].icon = (s16)(128 + i % 30);
		users[i].flags = (u16)(i % 16);
		users[i].name = "User number " + std::to_string((i * 7919u) % 100000);
	}
	return users;
}

// What a plain reader makes of the reply: a vector of records.
struct SRecord {
	u16 id, flags;
	s16 icon;
	std::string name;
};

double PlainParse(const TBytes &inList, size_t &outRecords)
{
	double start = BenchThreadCpuMillisecs();
	u32 passes = 0;
	std::vector<SRecord> records;
	do {
		records.clear();
		const u8 *p = inList.data();
		u32 count = PeerGet16(p), pos = 2;
		records.reserve(count);
		for (u32 i = 0; i < count && pos + 4 <= inList.size(); i++) {
			u16 id = PeerGet16(p + pos), size = PeerGet16(p + pos + 2);
			const u8 *f = p + pos + 4;
			pos += 4 + size;
			if (id != 300 || size < 8) continue;
			u32 n = std::min<u32>({(u32)PeerGet16(f + 6), size - 8u, 63u});
			records.push_back({PeerGet16(f), PeerGet16(f + 4), (s16)PeerGet16(f + 2), std::string((const char *)f + 8, n)});
		}
		passes++;
	} while (BenchThreadCpuMillisecs() - start < 300);
	outRecords = records.size();
	return (BenchThreadCpuMillisecs() - start) / passes;
}

struct SResult {
	double cpu = 0, wall = 0;
	bool ok = false;
};

// One 300 request answered with the users: from the reply complete to the window drawn.
SResult ListOnce(CBenchApp &ioApp, CSessionPeer &ioPeer, const std::vector<SPeerUser> &inUsers)
{
	SResult r;
	ioPeer.ExpectUserList();
	ioPeer.ReplyUserList(inUsers);
	CMyGetOnlineUsersTask *task = nullptr;
	double cpu0 = 0, wall0 = 0;
	CBenchWatchTask *watch = new CBenchWatchTask([&] {
		if (!wall0 && task && task->mTranSession && UTransact::IsSessionReceiveComplete(task->mTranSession)) {
			cpu0 = BenchThreadCpuMillisecs();
			wall0 = BenchWallMillisecs();
		}
	});
	task = new CMyGetOnlineUsersTask;
	bool done = BenchWaitUntil([&] { return !ioApp.mTaskList.GetItemIndex(task) || task->mIsFinished; }, kWaitMillisecs);
	DrawNow(ioApp.mConnectedUsersWin);
	delete watch;
	if (!done || !wall0) return r;
	r.cpu = BenchThreadCpuMillisecs() - cpu0;
	r.wall = BenchWallMillisecs() - wall0;
	r.ok = ioApp.mConnectedUsersWin->mViews.list->GetItemCount() == inUsers.size() && !ioApp.boxes && !ioPeer.Failed();
	return r;
}

// A burst of changes as a server sends them while kListed users are online: a third change the flags of a listed
// user, a third are arrivals of new users and a third the departures of those, so the count stays; then the
// sentinel, whose arrival ends the burst.
std::vector<std::pair<u16, TBytes>> ChangeBurst(const std::vector<SPeerUser> &inListed)
{
	std::vector<std::pair<u16, TBytes>> burst;
	u16 nextID = (u16)(inListed.size() + 1);
	for (u32 i = 0; burst.size() < kChanges; i++) {
		SPeerUser changed = inListed[(i * 7919u) % inListed.size()];
		changed.flags ^= 1;
		burst.push_back({301, PeerUserChangeList(changed)});
		SPeerUser arrival;
		arrival.id = nextID;
		arrival.icon = 128;
		arrival.name = "Newcomer " + std::to_string(i);
		burst.push_back({301, PeerUserChangeList(arrival)});
		burst.push_back({302, CPeerFields().Add(103, PeerInteger(nextID)).Bytes()});
		nextID = (u16)(nextID == 60000 ? inListed.size() + 1 : nextID + 1);
	}
	burst.resize(kChanges);
	SPeerUser sentinel;
	sentinel.id = kSentinelID;
	sentinel.name = "Sentinel";
	burst.push_back({301, PeerUserChangeList(sentinel)});
	return burst;
}

SResult BurstOnce(CBenchApp &ioApp, CSessionPeer &ioPeer, const std::vector<SPeerUser> &inListed)
{
	SResult r;
	std::vector<std::pair<u16, TBytes>> burst = ChangeBurst(inListed);
	CMyUserListView *list = ioApp.mConnectedUsersWin->mViews.list;
	double cpu0 = BenchThreadCpuMillisecs(), wall0 = BenchWallMillisecs();
	ioPeer.SendBurst(burst);
	bool done = BenchWaitUntil([&] { return list->mUserList.FindByID(kSentinelID) != 0; }, kWaitMillisecs);
	DrawNow(ioApp.mConnectedUsersWin);
	r.cpu = BenchThreadCpuMillisecs() - cpu0;
	r.wall = BenchWallMillisecs() - wall0;
	list->DeleteUserByID(kSentinelID, nullptr);
	r.ok = done && list->GetItemCount() == inListed.size() && !ioApp.boxes && !ioPeer.Failed();
	return r;
}

// The same changes handed to the handlers straight, without the transport: what the handling itself costs.
double DirectBurst(CBenchApp &ioApp, const std::vector<SPeerUser> &inListed)
{
	std::vector<std::pair<u16, TBytes>> burst = ChangeBurst(inListed);
	std::vector<TFieldData> lists;
	for (const auto &b : burst) {
		lists.push_back(UFieldData::New(UMemory::NewHandle(b.second.data(), (u32)b.second.size()), 0));
	}
	double cpu0 = BenchThreadCpuMillisecs();
	for (size_t i = 0; i < burst.size(); i++) {
		if (burst[i].first == 301) ioApp.ProcessTran_NotifyChangeUser(lists[i]);
		else ioApp.ProcessTran_NotifyDeleteUser(lists[i]);
	}
	double cpu = BenchThreadCpuMillisecs() - cpu0;
	for (TFieldData f : lists) UFieldData::Dispose(f);
	ioApp.mConnectedUsersWin->mViews.list->DeleteUserByID(kSentinelID, nullptr);
	return cpu;
}

// The reply's handling step by step, as SetOnlineUsers and the drawing take it: the field list's index, emptying
// the listed users, the model's appends, the view told of them, the rows drawn. The wall clock: the processor's
// ticks are too coarse for the steps.
void ListPhases(CBenchApp &ioApp, const TBytes &inList)
{
	enum { kIndex, kEmpty, kModel, kView, kDraw, kPhases };
	static const char *const kNames[kPhases] = {"index", "empty", "model", "view", "draw"};
	std::vector<double> phases[kPhases];
	CMyUserListView *list = ioApp.mConnectedUsersWin->mViews.list;
	for (u32 run = 0; run < kRuns; run++) {
		double t[kPhases + 1];
		t[kIndex] = BenchWallMillisecs();
		StFieldData fields;
		UFieldData::SetDataHandle(fields, UMemory::NewHandle(inList.data(), (u32)inList.size()), 0);
		UFieldData::GetFieldCount(fields);
		t[kEmpty] = BenchWallMillisecs();
		list->DeleteAll();
		t[kModel] = BenchWallMillisecs();
		u32 added = list->mUserList.AddFromFields(fields);
		t[kView] = BenchWallMillisecs();
		list->ItemsInserted(1, added);
		t[kDraw] = BenchWallMillisecs();
		DrawNow(ioApp.mConnectedUsersWin);
		t[kPhases] = BenchWallMillisecs();
		for (u32 i = 0; i < kPhases; i++) phases[i].push_back(t[i + 1] - t[i]);
	}
	std::printf("  phases of the reply's handling, wall medians:");
	for (u32 i = 0; i < kPhases; i++) std::printf(" %s %.2f ms", kNames[i], BenchMedian(phases[i]));
	std::printf("\n");
}

void ListBenchmark(CBenchApp &ioApp, CSessionPeer &ioPeer)
{
	std::vector<SPeerUser> users = Users(kUsers);
	size_t records = 0;
	double plain = PlainParse(PeerUserListList(users), records);
	std::vector<SResult> runs;
	for (u32 i = 0; i < kRuns + 1; i++) {
		SResult r = ListOnce(ioApp, ioPeer, users);
		if (i) runs.push_back(r);	// the first warms up
	}
	double cpu = 0;
	std::vector<double> walls;
	bool ok = true;
	for (const SResult &r : runs) cpu += r.cpu, walls.push_back(r.wall), ok = ok && r.ok;
	cpu /= (double)runs.size();
	std::printf("300 reply of %u users, received to drawn: processor mean %.1f ms, wall median %.1f ms; plain parse "
		"into %zu records %.2f ms; ratio %.1fx (goal <= 10x)%s\n",
		kUsers, cpu, BenchMedian(walls), records, plain, plain > 0 ? cpu / plain : 0.0, ok ? "" : "  FAILED");
	std::vector<double> sorted = walls;
	std::sort(sorted.begin(), sorted.end());
	if (!sorted.empty()) std::printf("  wall spread %.1f to %.1f ms\n", sorted.front(), sorted.back());
	ListPhases(ioApp, PeerUserListList(users));

	double perChange[2] = {0, 0};
	u32 sizes[2] = {1000, kUsers};
	for (u32 s = 0; s < 2; s++) {
		std::vector<SPeerUser> listed = Users(sizes[s]);
		StFieldData fields;
		TBytes list = PeerUserListList(listed);
		UFieldData::SetDataHandle(fields, UMemory::NewHandle(list.data(), (u32)list.size()), 0);
		ioApp.SetOnlineUsers(fields);
		std::vector<double> cpus, walls2;
		bool burstsOk = true;
		for (u32 i = 0; i < 4; i++) {
			SResult r = BurstOnce(ioApp, ioPeer, listed);
			if (i) cpus.push_back(r.cpu), walls2.push_back(r.wall);
			burstsOk = burstsOk && r.ok;
		}
		double mean = 0;
		for (double c : cpus) mean += c;
		mean /= (double)cpus.size();
		perChange[s] = 1000.0 * mean / kChanges;
		double direct = DirectBurst(ioApp, listed);
		std::printf("  (the handlers alone, without the transport: %.1f us a change)\n", 1000.0 * direct / kChanges);
		std::printf("%u changes at %5u users: processor %.1f ms (%.1f us a change), wall median %.1f ms%s\n", kChanges,
			sizes[s], mean, perChange[s], BenchMedian(walls2), burstsOk ? "" : "  FAILED");
	}
	std::printf("a change at 10,000 users against 1,000: %.2fx (goal <= 1.5x)\n",
		perChange[0] > 0 ? perChange[1] / perChange[0] : 0.0);
}

std::string ChatLine(u32 inIndex)
{
	return "\r Speaker " + std::to_string(inIndex % 7) + ":  line " + std::to_string(inIndex) +
		" of the chat at a hundred lines a second";
}

double Mean(const std::vector<double> &inValues, size_t inFrom, size_t inCount)
{
	double sum = 0;
	for (size_t i = inFrom; i < inFrom + inCount && i < inValues.size(); i++) sum += inValues[i];
	return inCount ? sum / (double)inCount : 0;
}

// A line's steps as Append and the drawing take them, as fast as they go: the text into the editor (with its
// wrapping), the view sized to its text, the scroll to the bottom, the drawing.
void ChatPhases(CBenchApp &ioApp)
{
	enum { kInsert, kFit, kScroll, kDraw, kPhases };
	static const char *const kNames[kPhases] = {"insert", "fit", "scroll", "draw"};
	CMyOldChatWin *chat = ioApp.mChatWin;
	chat->ClearText();
	SMyChatTextViews &v = chat->mViews;
	const u32 lines = kChatSeconds * kChatLinesPerSecond;
	std::vector<double> phases[kPhases];
	for (u32 i = 0; i < lines; i++) {
		std::string text = ChatLine(i);
		double t[kPhases + 1];
		t[kInsert] = BenchWallMillisecs();
		u32 end = UEditText::GetTextSize(v.allText->mText);
		UEditText::InsertText(v.allText->mText, end, text.data() + (end ? 0 : 1), (u32)text.size() - (end ? 0 : 1), false);
		t[kFit] = BenchWallMillisecs();
		v.allText->SetFullHeight();
		t[kScroll] = BenchWallMillisecs();
		v.allScroll->ScrollToBottom();
		t[kDraw] = BenchWallMillisecs();
		DrawNow(chat);
		t[kPhases] = BenchWallMillisecs();
		for (u32 p = 0; p < kPhases; p++) phases[p].push_back(t[p + 1] - t[p]);
		MSG m;
		while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
	}
	std::printf("  phases of a line, first 100 / last 100 (ms):");
	for (u32 p = 0; p < kPhases; p++)
		std::printf(" %s %.3f / %.3f", kNames[p], Mean(phases[p], 0, 100), Mean(phases[p], lines - 100, 100));
	std::printf("\n");
	chat->ClearText();
}

// The lines straight into the chat's handler, a line every 10 ms, each timed with the drawing it asks for.
void ChatBenchmark(CBenchApp &ioApp, bool inNative)
{
	CMyOldChatWin *chat = ioApp.mChatWin;
	UWindow::SetVisible(chat->mWindow, 1);
	chat->ClearText();
	HWND hwnd = WindowOf(chat);
	const u32 lines = kChatSeconds * kChatLinesPerSecond;
	std::vector<double> times, handler;
	times.reserve(lines);
	handler.reserve(lines);
	double start = BenchWallMillisecs(), cpu0 = BenchProcessCpuMillisecs();
	for (u32 i = 0; i < lines; i++) {
		std::string text = ChatLine(i);
		StFieldData fields;
		UFieldData::AddField(fields, 101, text.data(), (u32)text.size());
		double t0 = BenchWallMillisecs();
		ioApp.ProcessTran_ChatMsg(fields);
		handler.push_back(BenchWallMillisecs() - t0);
		DrawNow(chat);
		times.push_back(BenchWallMillisecs() - t0);
		double due = start + (double)(i + 1) * 1000.0 / kChatLinesPerSecond;
		BenchWaitUntil([&] { return BenchWallMillisecs() >= due; }, 1000);
	}
	double wall = BenchWallMillisecs() - start, cpu = BenchProcessCpuMillisecs() - cpu0;

	// The same lines appended to a native EDIT of the same size, as fast as it takes them.
	RECT bounds;
	::GetClientRect(hwnd, &bounds);
	HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE |
		ES_AUTOVSCROLL | ES_READONLY, 40, 40, bounds.right, bounds.bottom, nullptr, nullptr, nullptr, nullptr);
	::SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
	std::vector<double> native;
	native.reserve(lines);
	for (u32 i = 0; inNative && i < lines; i++) {
		std::string text = ChatLine(i);
		for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 2)) text.insert(at + 1, "\n");
		double t0 = BenchWallMillisecs();
		int end = ::GetWindowTextLengthA(edit);
		::SendMessageA(edit, EM_SETSEL, end, end);
		::SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)text.c_str());
		::UpdateWindow(edit);
		native.push_back(BenchWallMillisecs() - t0);
		MSG m;
		while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
	}
	::DestroyWindow(edit);

	double first = Mean(times, 0, 100), last = Mean(times, lines - 100, 100);
	double nFirst = Mean(native, 0, 100), nLast = Mean(native, lines - 100, 100);
	std::printf("106 at %u lines a second for %u s: a line %.3f ms over the first 100, %.3f ms over the last 100 "
		"(%.2fx); native EDIT %.3f and %.3f ms (%.2fx); client against EDIT over the last 100: %.2fx (goal <= 1.5x)\n",
		kChatLinesPerSecond, kChatSeconds, first, last, first > 0 ? last / first : 0.0, nFirst, nLast,
		nFirst > 0 ? nLast / nFirst : 0.0, nLast > 0 ? last / nLast : 0.0);
	std::vector<double> firstTimes(times.begin(), times.begin() + 100), lastTimes(times.end() - 100, times.end());
	std::printf("  a line's median over the first and the last 100: %.3f and %.3f ms (%.2fx); the handler's mean %.3f "
		"and %.3f ms, the drawing's %.3f and %.3f ms\n", BenchMedian(firstTimes), BenchMedian(lastTimes),
		BenchMedian(firstTimes) > 0 ? BenchMedian(lastTimes) / BenchMedian(firstTimes) : 0.0, Mean(handler, 0, 100),
		Mean(handler, lines - 100, 100), first - Mean(handler, 0, 100), last - Mean(handler, lines - 100, 100));
	std::printf("the client's share of the processor meanwhile: %.1f%% (%.0f ms in %.0f ms)\n", 100.0 * cpu / wall, cpu,
		wall);
	ChatPhases(ioApp);
}

}	// namespace

// --no-native leaves out the native EDIT, which takes minutes under Wine.
int main(int inArgc, char **inArgv)
{
	bool native = !(inArgc > 1 && std::strcmp(inArgv[1], "--no-native") == 0);
	BenchInitFramework();
	CBenchApp *app = new CBenchApp(true);
	BenchStartApp(*app);
	app->mOptions.bShowJoinLeaveInChat = false;
	UMemory::Clear(&app->mOptions.SoundPrefs, sizeof(app->mOptions.SoundPrefs));
	UWindow::SetVisible(app->mConnectedUsersWin->mWindow, 1);
	CSessionPeer peer;
	peer.SetReadTimeout(120000);
	BenchScriptOldLogin(peer);
	BenchConnectAsGuest(*app, peer.Port());
	if (!BenchWaitUntil([&] { return app->mIsAgreed && !app->mTaskList.GetItemCount(); }, kWaitMillisecs)) {
		std::printf("no session\n");
		return 1;
	}
	ListBenchmark(*app, peer);
	UWindow::SetVisible(app->mConnectedUsersWin->mWindow, 0);
	ChatBenchmark(*app, native);
	app->DoDisconnect();
	app->KillAllTasks();
	delete app;
	gApp = nullptr;
	return 0;
}
