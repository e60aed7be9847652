// The server browser's figures. A tracker listing of 10,000, 20,000 and 40,000 records from the test peer on
// loopback, from its first byte to the rows shown and counted in the Servers window, beside a plain blocking
// Winsock client that reads the same bytes from the same peer script and parses them into a vector of rows with
// their lower-cased copies: the floor under the client's figure. Then a search of 10,000 rows, from the search
// timer to the window redrawn.
#include "BenchApp.h"
#include "BenchSupport.h"
#include "CMyGetTrackServListTask.h"
#include "CMyTracker.h"
#include "CTrackerPeer.h"
#include "Corvane.h"
#include "CorvanePrefs.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UError.h"
#include "UTimer.h"
#include "UTransport.h"
#include "UWindow.h"
// After the application's headers: the system's headers define a macro by the name of one of its methods.
#include <winsock2.h>
#include "Win.h"
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kRuns = 11;
const u32 kRunMillisecs = 120000;
const u32 kPerMessage = 1500;	// records of about 30 bytes: a message stays under its 65,535-byte limit

// The window's pending paint done now: the system sends it when the queue is otherwise empty.
void Paint(TWindow inWindow)
{
	SRect r;
	for (int i = 0; i < 20 && UWindow::GetRedrawRect(inWindow, r); i++) UApplication::Process();
}

// The peer's side: the greeting answered, then the records in messages, the first byte's time noted first.
void ScriptListing(CTrackerPeer &ioPeer, const std::vector<SPeerServer> &inServers, double &outFirstByte)
{
	ioPeer.ExpectGreeting();
	ioPeer.Run([&outFirstByte](CTestPeer &) { outFirstByte = BenchWallMillisecs(); });
	ioPeer.ReplyGreeting();
	ioPeer.SendServers(inServers, kPerMessage);
}

double ClientRun(CBenchApp &ioApp, const std::vector<SPeerServer> &inServers, bool &outOK)
{
	CMyTracker &tracker = *ioApp.mTracker;
	tracker.RemoveAllTrackers();
	tracker.RemoveTrackersInTree();
	double first = 0;
	CTrackerPeer peer;
	ScriptListing(peer, inServers, first);
	u8 text[256];
	BenchPText("127.0.0.1:" + std::to_string(peer.Port()), text);
	u16 id = tracker.NextTrackerID();
	tracker.AddTrackerInList((const u8 *)"\x05" "Bench", nullptr, text, nullptr, nullptr, 0, id);
	tracker.RefreshTrackers();	// the row expanded and listed, as the Refresh button does
	bool done = BenchWaitUntil([&] { return !ioApp.SearchTrackServTask(id); }, kRunMillisecs, 20);
	Paint(tracker.mServerWin->mWindow);
	double end = BenchWallMillisecs();
	u32 model = tracker.mServerTree.GetChildTreeCount(tracker.GetTrackerIndex(id));
	u32 shown = tracker.mServerTreeView->GetChildTreeCount(tracker.mServerTreeView->GetRootIndex(id));
	outOK = done && model == inServers.size() && shown == inServers.size() && !ioApp.boxes && !peer.Failed();
	BenchWaitUntil([&] { return ioApp.mTaskList.GetItemCount() == 0; }, 5000, 20);	// the finished listing goes
	return end - first;
}

struct SRow {
	u32 address;
	u16 port, users;
	std::string name, desc, lowerName, lowerDesc;
};

std::string Lower(std::string inText)
{
	for (char &c : inText) c = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
	return inText;
}

bool ReceiveExact(SOCKET inSocket, u8 *outData, u32 inSize)
{
	for (u32 got = 0; got < inSize;) {
		int n = ::recv(inSocket, (char *)outData + got, (int)(inSize - got), 0);
		if (n <= 0) return false;
		got += (u32)n;
	}
	return true;
}

// The floor: a blocking client reads the greeting and the messages and parses their records into a vector.
double PlainRun(const std::vector<SPeerServer> &inServers, bool &outOK)
{
	double first = 0;
	CTrackerPeer peer;
	ScriptListing(peer, inServers, first);
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in to = {};
	to.sin_family = AF_INET;
	to.sin_port = ::htons(peer.Port());
	to.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	std::vector<SRow> rows;
	bool ok = ::connect(s, (sockaddr *)&to, sizeof(to)) == 0;
	const u8 greeting[6] = {'C', 'R', 'T', 'K', 0, 1};
	ok = ok && ::send(s, (const char *)greeting, 6, 0) == 6;
	u8 head[6];
	ok = ok && ReceiveExact(s, head, 6) && std::memcmp(head, greeting, 6) == 0;
	u32 total = 1;
	std::vector<u8> data;
	while (ok && rows.size() < total) {
		ok = ReceiveExact(s, head, 4);
		u32 length = (u32)head[2] << 8 | head[3];
		data.resize(length);
		ok = ok && ReceiveExact(s, data.data(), length);
		if (!ok || head[1] != 1 || length < 4) continue;
		total = (u32)data[0] << 8 | data[1];
		for (u32 at = 4; length - at >= 12;) {
			u32 n = data[at + 10], d = data[at + 11 + n];
			if (at + 12 + n + d > length) break;
			SRow r;
			std::memcpy(&r.address, &data[at], 4);
			r.port = (u16)(data[at + 4] << 8 | data[at + 5]);
			r.users = (u16)(data[at + 6] << 8 | data[at + 7]);
			r.name.assign((const char *)&data[at + 11], n);
			r.desc.assign((const char *)&data[at + 12 + n], d);
			r.lowerName = Lower(r.name);
			r.lowerDesc = Lower(r.desc);
			rows.push_back(r);
			at += 12 + n + d;
		}
	}
	double end = BenchWallMillisecs();
	::closesocket(s);
	outOK = ok && rows.size() == inServers.size();
	return end - first;
}

// The client's own work alone: the same records added from memory, message by message, and the window drawn.
double MemoryRun(CBenchApp &ioApp, const std::vector<SPeerServer> &inServers, bool &outOK)
{
	CMyTracker &tracker = *ioApp.mTracker;
	tracker.RemoveAllTrackers();
	tracker.RemoveTrackersInTree();
	u16 id = tracker.NextTrackerID();
	tracker.AddTrackerInList((const u8 *)"\x05" "Bench", nullptr, (const u8 *)"\x09" "127.0.0.1", nullptr, nullptr,
		0, id);
	std::vector<TBytes> messages;
	for (size_t at = 0; at < inServers.size(); at += kPerMessage) {
		size_t end = std::min(inServers.size(), at + kPerMessage);
		messages.push_back(PeerServerListMessage((u16)inServers.size(),
			std::vector<SPeerServer>(inServers.begin() + (long)at, inServers.begin() + (long)end)));
	}
	tracker.mServerTreeView->SetDisclosure(tracker.mServerTreeView->GetRootIndex(id), disclosure_Expanded);
	Paint(tracker.mServerWin->mWindow);
	double start = BenchWallMillisecs();
	u32 added = 0;
	for (const TBytes &m : messages) added += tracker.AddListFromData(id, m.data() + 8, (u32)m.size() - 8);
	Paint(tracker.mServerWin->mWindow);
	double end = BenchWallMillisecs();
	outOK = added == inServers.size();
	return end - start;
}

// The search: the text set, the timer's work (the whole view filtered), the window drawn again.
double SearchRun(CBenchApp &ioApp, const char *inText, u32 &outShown)
{
	CMyTracker &tracker = *ioApp.mTracker;
	tracker.mServerWin->mFilterText->SetText(inText, (u32)std::strlen(inText));
	Paint(tracker.mServerWin->mWindow);
	double start = BenchWallMillisecs();
	tracker.FilterServerList();	// what the search timer runs
	Paint(tracker.mServerWin->mWindow);
	double end = BenchWallMillisecs();
	outShown = tracker.mServerTreeView->GetTreeCount() - tracker.mServerTreeView->GetRootCount();
	return end - start;
}

}

int main()
{
	BenchInitFramework();
	WSADATA wsa;
	::WSAStartup(MAKEWORD(2, 2), &wsa);
	CBenchApp *app = new CBenchApp;
	BenchStartApp(*app);
	app->mTracker = new CMyTracker;
	CMyGetTrackServListTask::sIdleMillisecs = kRunMillisecs;
	UWindow::SetVisible(app->mTracker->mServerWin->mWindow, 1);
	std::printf("Tracker listing, first byte to rows shown and counted (medians of %d runs)\n", kRuns);
	std::printf("%8s %12s %12s %8s %14s\n", "records", "client ms", "plain ms", "ratio", "client us/rec");
	double perRecord10k = 0, perRecord40k = 0;
	bool allOK = true;
	for (u32 count : {10000u, 20000u, 40000u}) {
		std::vector<SPeerServer> servers = PeerNumberedServers(count);
		std::vector<double> client, plain;
		bool ok = true;
		for (int i = 0; i < kRuns + 1; i++) {
			bool one;
			double c = ClientRun(*app, servers, one);
			ok = ok && one;
			double p = PlainRun(servers, one);
			ok = ok && one;
			if (i == 0) continue;	// a warm-up
			client.push_back(c);
			plain.push_back(p);
		}
		double c = BenchMedian(client), p = BenchMedian(plain), perRecord = 1000.0 * c / count;
		if (count == 10000) perRecord10k = perRecord;
		if (count == 40000) perRecord40k = perRecord;
		std::printf("%8u %12.1f %12.1f %7.1fx %14.2f%s\n", count, c, p, c / p, perRecord, ok ? "" : "  (FAILED)");
		allOK = allOK && ok;
	}
	std::printf("per record, 40,000 against 10,000: %.2fx\n", perRecord10k > 0 ? perRecord40k / perRecord10k : 0.0);
	std::printf("\nThe client's own work: the same records added from memory and drawn (medians of %d runs)\n", kRuns);
	std::printf("%8s %12s %14s\n", "records", "ms", "us/rec");
	for (u32 count : {10000u, 20000u, 40000u}) {
		std::vector<SPeerServer> servers = PeerNumberedServers(count);
		std::vector<double> times;
		bool ok = true;
		for (int i = 0; i < kRuns; i++) {
			bool one;
			times.push_back(MemoryRun(*app, servers, one));
			ok = ok && one;
		}
		double m = BenchMedian(times);
		std::printf("%8u %12.1f %14.2f%s\n", count, m, 1000.0 * m / count, ok ? "" : "  (FAILED)");
		allOK = allOK && ok;
	}
	// The search over the 10,000 rows of one listing.
	{
		bool ok;
		ClientRun(*app, PeerNumberedServers(10000), ok);
		allOK = allOK && ok;
		std::printf("\nSearch of 10,000 rows, timer to redraw (medians of %d runs)\n", kRuns);
		for (const char *text : {"server 1", "room -9", "zzz", ""}) {
			std::vector<double> times;
			u32 shown = 0;
			for (int i = 0; i < kRuns; i++) times.push_back(SearchRun(*app, text, shown));
			std::printf("  %-10s %8.1f ms  %5u rows shown\n", text[0] ? text : "(empty)", BenchMedian(times), shown);
		}
	}
	app->KillAllTasks();
	delete app->mTracker;
	app->mTracker = nullptr;
	delete app;
	gApp = nullptr;
	::WSACleanup();
	return allOK ? 0 : 1;
}
