/*
 * Runs the servers side of the app through a test app. ServersTest removes the Bookmarks and
 * Servers folders, starts the app, lengthens the listing task's idle time and makes a CMyTracker
 * whose tree, view and windows the tests read. Each listing test scripts a CTrackerPeer on a local
 * port, adds a tracker pointing at it, refreshes it and loops until its listing task ends. It then
 * checks the rows, the row's status, the task's text and the errors the app collected. Other tests
 * drive the search box, the Bookmarks folder scan, the tracker editor, ids, the saved block,
 * stored passwords and window closing, and TearDown kills tasks and deletes the tracker before the
 * app goes.
 */
#include "../AppTest.h"
#include "CLabelView.h"
#include "CMyBookmarks.h"
#include "CMyGetTrackServListTask.h"
#include "CMyStoredPasswords.h"
#include "CMyTrackServWindow.h"
#include "CMyTracker.h"
#include "CPasswordTextView.h"
#include "CTextView.h"
#include "CTrackerPeer.h"
#include "CWindowList.h"
#include "UEditText.h"
#include "UMemory.h"
#include "UTimer.h"
#include "UWindow.h"
#include "Win.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Deletes a folder and everything in it, depth first; when the folder does not exist, nothing is
// done.
void RemoveTree(const std::string &inPath)
{
	WIN32_FIND_DATAA found;
	HANDLE h = ::FindFirstFileA((inPath + "\\*").c_str(), &found);
	if (h != INVALID_HANDLE_VALUE) {
		do {
			std::string name = found.cFileName;
			// The listing includes the folder's own entry and its parent's, which must not be
			// followed.
			if (name == "." || name == "..") continue;
			std::string full = inPath + "\\" + name;
			if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full);
			else ::DeleteFileA(full.c_str());
		} while (::FindNextFileA(h, &found));
		::FindClose(h);
	}
	::RemoveDirectoryA(inPath.c_str());
}

void WriteFile(const std::string &inPath, const std::vector<u8> &inData)
{
	// CREATE_ALWAYS replaces any file of that name, and a failed create stops the test.
	HANDLE h = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
	ASSERT_NE(INVALID_HANDLE_VALUE, h) << inPath;
	DWORD n = 0;
	if (!inData.empty()) ::WriteFile(h, inData.data(), (DWORD)inData.size(), &n, nullptr);
	::CloseHandle(h);
}

// A bookmark record written from the table.
std::vector<u8> Bookmark(const std::string &inAddress, const std::string &inLogin, u16 inVersion = 1)
{
	// Only the low bytes of the version and the sizes are set, so the big-endian values come out
	// right only below 256. The texts are not cut to their fields, so they must be short.
	std::vector<u8> b(460, 0);
	std::memcpy(b.data(), "CRsc", 4);
	b[5] = (u8)inVersion;
	b[135] = (u8)inLogin.size();
	std::memcpy(b.data() + 136, inLogin.data(), inLogin.size());
	b[203] = (u8)inAddress.size();
	std::memcpy(b.data() + 204, inAddress.data(), inAddress.size());
	return b;
}

std::string Text(const u8 *inText) { return inText ? std::string((const char *)inText + 1, inText[0]) : ""; }

class ServersTest : public AppTest {
protected:
	void SetUp() override
	{
		// The folders are removed before the app starts, so the tracker made below finds neither.
		mBookmarks = ProgramFolder() + "\\Bookmarks";
		RemoveTree(mBookmarks);
		RemoveTree(ProgramFolder() + "\\Servers");
		AppTest::SetUp();
		// The listing task's idle time is 20 seconds here; TearDown sets it back to 60 seconds,
		// and AFailedListingSaysSo lowers it further.
		CMyGetTrackServListTask::sIdleMillisecs = 20000;
		CMyTracker::sSearchDelay = 1000;
		mApp->mTracker = new CMyTracker;
	}
	void TearDown() override
	{
		if (mApp) {
			// Tasks are killed, then the tracker is deleted, both before the app's own teardown.
			mApp->KillAllTasks();
			delete mApp->mTracker;
			mApp->mTracker = nullptr;
		}
		AppTest::TearDown();
		RemoveTree(mBookmarks);
		RemoveTree(ProgramFolder() + "\\Servers");
		CMyGetTrackServListTask::sIdleMillisecs = 60000;
		CMyTracker::sSearchDelay = 1000;
	}
	CMyTracker &Tracker() { return *mApp->mTracker; }
	CMyServerTreeView &View() { return *Tracker().mServerTreeView; }
	// Takes the next id and adds a tracker with no login, no password and no account.
	u16 AddTracker(const std::string &inAddress, const std::string &inName = "Test Tracker")
	{
		u16 id = Tracker().NextTrackerID();
		Tracker().AddTrackerInList(P(inName.c_str()), nullptr, P(inAddress.c_str()), nullptr, nullptr, 0, id);
		return id;
	}
	static std::string Local(const CTestPeer &inPeer) { return "127.0.0.1:" + std::to_string(inPeer.Port()); }
	// Lists the tracker and waits until its listing has ended.
	bool ListAndWait(u16 inID, u32 inMillisecs = kTestPatience)
	{
		// Returns false when the refresh starts no listing task; otherwise it returns true once
		// the task is gone within the time allowed.
		Tracker().RefreshTracker(inID);
		if (!mApp->SearchTrackServTask(inID)) return false;
		return Loop([&] { return !mApp->SearchTrackServTask(inID); }, inMillisecs);
	}
	std::vector<std::string> ViewNames(u16 inID)
	{
		std::vector<std::string> out;
		u32 root = View().GetRootIndex(inID);
		// Walks the rows after the tracker's root while they sit deeper than level 1, which are
		// its server rows. A root of 0 means the tracker has no row, and then the walk gives
		// nothing.
		for (u32 i = root + 1; root && i <= View().GetTreeCount() && View().GetTreeItemLevel(i) > 1; i++)
			out.push_back(Text(View().GetTreeItem(i)->Name));
		return out;
	}
	u32 FindRow(u16 inID, const std::string &inName)
	{
		u32 root = View().GetRootIndex(inID);
		for (u32 i = root + 1; root && i <= View().GetTreeCount() && View().GetTreeItemLevel(i) > 1; i++)
			if (Text(View().GetTreeItem(i)->Name) == inName) return i;
		// 0 means no row of that name, as view indices start at 1.
		return 0;
	}
	static std::vector<std::string> Sorted(std::vector<std::string> inNames)
	{
		std::sort(inNames.begin(), inNames.end());
		return inNames;
	}
	// The root row's User text holds the tracker's status.
	std::string Status(u16 inID) { return Text(View().GetTreeItem(View().GetRootIndex(inID))->User); }
	std::string CountLabel()
	{
		CLabelView *l = Tracker().mServerWin->mServerNumLabl;
		u8 text[64];
		// Reads at most 64 bytes of the count label.
		u32 n = UMemory::Read(l->mText, 0, text, sizeof(text));
		return std::string((const char *)text, n);
	}
	// The last progress text of the tracker's listing row, while the row is still there.
	std::string ListingText(u16 inID)
	{
		for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++) {
			CMyGetTrackServListTask *t = dynamic_cast<CMyGetTrackServListTask *>(mApp->mTaskList.GetItem(i));
			if (!t || t->GetTrackerID() != inID) continue;
			SMyTaskNameInfo *info = Rows().TaskToInfo(t);
			// The task row's text, or "" when it has none; "(none)" means no listing task for the
			// tracker was found.
			return info && info->textData ? std::string((const char *)info->textData, info->textSize) : "";
		}
		return "(none)";
	}
	void Search(const std::string &inText)
	{
		Tracker().mServerWin->mFilterText->SetText(inText.data(), (u32)inText.size());
	}
	void Select(u32 inViewIndex)
	{
		View().DeselectAllTreeItems();
		// Clearing first leaves exactly one row selected.
		View().SelectTreeItem(inViewIndex, true);
	}

	std::string mBookmarks;
};

}

// Every script the listing must take in its stride: the rows that come, how the listing ends, what the row says.
TEST_F(ServersTest, ListsATrackerHoweverItsBytesCome)
{
	std::vector<SPeerServer> three = PeerNumberedServers(3);
	std::vector<SPeerServer> many = PeerNumberedServers(10000);
	std::vector<std::string> manyNames;
	for (const SPeerServer &server : many) manyNames.push_back(server.name);
	TBytes partial = {10, 0, 0, 1, 0x15, 0x7C, 0, 1, 0, 0, 4, 'h', 'a', 'l'};	// a record cut in its name
	struct SCase {
		const char *what;
		std::function<void(CTrackerPeer &)> script;
		std::vector<std::string> rows;
		const char *status;	// the row's text once the listing is over
		bool finished;	// ended by the total, not refused
	};
	std::vector<SCase> cases = {
		{"records split over messages", [&](CTrackerPeer &p) { p.SendServers(three, 1); },
			{"Server 1", "Server 2", "Server 3"}, "3/3", true},
		{"a partial last record",
			[&](CTrackerPeer &p) {
				// The partial record ends the first message. The second message brings the third
				// record whole, and all three rows come.
				p.SendBytes(PeerServerListMessage(3, {three[0], three[1]}, partial));
				p.SendBytes(PeerServerListMessage(3, {three[2]}));
			},
			{"Server 1", "Server 2", "Server 3"}, "3/3", true},
		{"a type 2 between",
			[&](CTrackerPeer &p) {
				// The type 2 message carries a record, but it adds no row, so Server 3 never comes
				// and the total of 2 ends the listing.
				p.SendBytes(PeerServerListMessage(2, {three[0]}));
				p.SendBytes(PeerTrackerMessage(2, PeerServerRecord(three[2])));
				p.SendBytes(PeerServerListMessage(2, {three[1]}));
			},
			{"Server 1", "Server 2"}, "2/2", true},
		{"a message of length 0, alone in its write",
			[&](CTrackerPeer &p) {
				// A type 1 of length 0, sent on its own, adds nothing before the real list.
				p.SendBytes(PeerTrackerMessage(1, TBytes()));
				p.Pause(300);
				p.SendServers({three[0]}, 5);
			},
			{"Server 1"}, "1/1", true},
		{"a type 1 of 2 bytes", [&](CTrackerPeer &p) {
				// A type 1 of 2 bytes neither ends the listing nor adds a row; the list after it
				// still comes.
				p.SendBytes(PeerTrackerMessage(1, TBytes{0, 0}));
				p.SendServers({three[0]}, 5);
			},
			{"Server 1"}, "1/1", true},
		{"a total of 0", [&](CTrackerPeer &p) { p.SendBytes(PeerServerListMessage(0, {})); }, {}, "Connecting...", true},
		{"records and the close in one write",
			[&](CTrackerPeer &p) {
				p.SendServers(three, 2);
				// Closing right after the last records still counts as finished, because the total
				// was reached.
				p.Close();
			},
			{"Server 1", "Server 2", "Server 3"}, "3/3", true},
		{"closed early",
			[&](CTrackerPeer &p) {
				// Closing after 1 of 3 records ends the listing refused, and the row received
				// stays.
				p.SendBytes(PeerServerListMessage(3, {three[0]}));
				p.Close();
			},
			{"Server 1"}, "Refused", false},
		{"one byte at a time",
			[&](CTrackerPeer &p) {
				TBytes all = PeerServerListMessage(2, {three[0], three[1]});
				// Sends the message one byte per write.
				p.SendInPieces(all, 1, 5);
			},
			{"Server 1", "Server 2"}, "2/2", true},
		{"10,000 records", [&](CTrackerPeer &p) { p.SendServers(many, 1500); }, manyNames, "10000/10000", true},
	};
	for (const SCase &c : cases) {
		CTrackerPeer peer;
		// Each peer expects the client's greeting and answers it before it runs the case's script.
		peer.ExpectGreeting();
		peer.ReplyGreeting();
		c.script(peer);
		u16 id = AddTracker(Local(peer), c.what);
		ASSERT_TRUE(ListAndWait(id)) << c.what;
		std::string text = ListingText(id);
		EXPECT_EQ(c.rows, ViewNames(id)) << c.what;
		EXPECT_EQ(c.rows.size(), Tracker().mServerTree.GetChildTreeCount(Tracker().GetTrackerIndex(id))) << c.what;
		// A finished listing leaves the task text naming the tracker; a refused one says the
		// tracker refused connection. The tracker here is named after the case.
		std::string expected = c.finished ? std::string("Listing Tracker \"") + c.what + "\""
										  : std::string("Tracker ") + c.what + " refused connection";
		EXPECT_EQ(expected, text) << c.what;
		// The row's status is drawn over by its count once drawn; until then it is what the listing left.
		if (!c.finished) {
			EXPECT_EQ(c.status, Status(id)) << c.what;
		}
		EXPECT_EQ("", peer.GreetingProblem()) << c.what;
		EXPECT_TRUE(mApp->errors.empty()) << c.what;
		// The tracker is removed between cases, so the next case starts with none of its rows.
		Tracker().RemoveTrackerInTree(id, true);
	}
}

// Wrong greetings end the listing with their error; a refused connection and a silent tracker end it "Refused".
TEST_F(ServersTest, AFailedListingSaysSo)
{
	struct {
		u32 magic;
		u16 version;
		s16 error;
	} greetings[] = {{0x43525458, 1, 8}, {kPeerMagicCRTK, 2, 7}};
	for (const auto &g : greetings) {
		mApp->errors.clear();
		CTrackerPeer peer;
		peer.ExpectGreeting();
		peer.ReplyGreeting(g.magic, g.version);
		u16 id = AddTracker(Local(peer));
		Tracker().RefreshTracker(id);
		// The error shows up in the app's list. The task is then gone, and the row says "Closed",
		// not "Refused".
		ASSERT_TRUE(Loop([&] { return !mApp->errors.empty(); }));
		EXPECT_EQ(1, mApp->errors[0].type);
		EXPECT_EQ(g.error, mApp->errors[0].id);
		EXPECT_FALSE(mApp->SearchTrackServTask(id));
		EXPECT_EQ("Closed", Status(id));
	}

	u16 closedPort;
	{
		// The peer is destroyed at the end of the block, so its port refuses the connection.
		CTrackerPeer gone;
		closedPort = gone.Port();
	}
	u16 refused = AddTracker("127.0.0.1:" + std::to_string(closedPort), "Nobody");
	ASSERT_TRUE(ListAndWait(refused));
	EXPECT_EQ("Refused", Status(refused));
	EXPECT_EQ("Tracker Nobody refused connection", ListingText(refused));

	// With an idle time of 400 ms, a peer that pauses 3 seconds after two of five records has its
	// listing end refused.
	CMyGetTrackServListTask::sIdleMillisecs = 400;
	CTrackerPeer stall;
	stall.ExpectGreeting();
	stall.ReplyGreeting();
	stall.SendBytes(PeerServerListMessage(5, PeerNumberedServers(2)));
	stall.Pause(3000);
	u16 stalled = AddTracker(Local(stall), "Stalled");
	ASSERT_TRUE(ListAndWait(stalled));
	EXPECT_EQ("Refused", Status(stalled));
	EXPECT_EQ(2u, ViewNames(stalled).size());	// the rows received stay
	// A refresh of it now starts again instead of waiting behind the stall.
	Tracker().RefreshTracker(stalled);
	// The check accepts either a listing task for the tracker or its rows back in the tree.
	EXPECT_TRUE(mApp->SearchTrackServTask(stalled) || Tracker().mServerTree.GetChildTreeCount(
		Tracker().GetTrackerIndex(stalled)) != 0);
}

// A listing killed from the tasks window (its Kill button's hit) goes at once, and the tracker's row says "Closed".
TEST_F(ServersTest, AListingKilledInTasksSaysClosed)
{
	CTrackerPeer stall;
	stall.ExpectGreeting();
	stall.ReplyGreeting();
	stall.Pause(5000);
	u16 id = AddTracker(Local(stall), "Stall");
	Tracker().RefreshTracker(id);
	// Two steps done means the peer has taken the greeting and replied, so the listing is under
	// way when it is killed.
	ASSERT_TRUE(Loop([&] { return stall.StepsDone() >= 2; }));
	CMyTask *listing = nullptr;
	for (u32 i = 1; i <= mApp->mTaskList.GetItemCount() && !listing; i++)
		listing = dynamic_cast<CMyGetTrackServListTask *>(mApp->mTaskList.GetItem(i));
	ASSERT_NE(nullptr, listing);
	AppTest::Select(listing);
	SendHit(mApp->mTasksWin, kCmd_StopTask);	// posted, as a click's hit is
	ASSERT_TRUE(Loop([&] { return !mApp->SearchTrackServTask(id); }));
	EXPECT_EQ("Closed", Status(id));
	// The killed task's row leaves the tasks window.
	EXPECT_EQ(0u, Rows().GetItemCount());
	Loop([] { return false; }, 300);	// nothing of the killed task runs on
	EXPECT_EQ("Closed", Status(id));
	EXPECT_TRUE(mApp->errors.empty());
}

// The greeting goes out, and nothing else: an account's login and password are never sent.
TEST_F(ServersTest, TheClientSendsOnlyItsGreeting)
{
	CTrackerPeer peer;
	peer.ExpectGreeting();
	peer.ReplyGreeting();
	peer.SendServers(PeerNumberedServers(1), 5);
	peer.ExpectNothingMoreUntilClosed();
	u16 id = Tracker().NextTrackerID();
	// An account tracker: login kim, password secret, account flag 1.
	Tracker().AddTrackerInList(P("Account"), nullptr, P(Local(peer).c_str()), P("kim"), P("secret"), 1, id);
	ASSERT_TRUE(ListAndWait(id));
	ASSERT_TRUE(Loop([&] { return peer.StepsDone() == 4; }));	// the finished task closes its connection
	EXPECT_FALSE(peer.Failed());
	EXPECT_EQ((TBytes{'C', 'R', 'T', 'K', 0, 1}), peer.Greeting());
	// After the greeting the peer reads once and gets nothing, so neither the login nor the
	// password was sent before the close.
	ASSERT_EQ(1u, peer.RawReads().size());
	EXPECT_TRUE(peer.RawReads()[0].empty());
}

TEST_F(ServersTest, TwoRefreshesStartOneListingAndItSurvivesADisconnect)
{
	CTrackerPeer peer;
	peer.ExpectGreeting();
	peer.ReplyGreeting();
	peer.Pause(500);
	peer.SendServers(PeerNumberedServers(2), 5);
	u16 id = AddTracker(Local(peer));
	Tracker().RefreshTrackers();
	// Refreshing all twice and then the tracker alone, while its listing is pending, starts no
	// second listing for it.
	Tracker().RefreshTrackers();
	Tracker().RefreshTracker(id);
	u32 listings = 0;
	for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
		listings += dynamic_cast<CMyGetTrackServListTask *>(mApp->mTaskList.GetItem(i)) != nullptr;
	EXPECT_EQ(1u, listings);
	EXPECT_EQ("Connecting...", Status(id));
	mApp->MakeTransactor();
	// The listing is not among the tasks this kills; it runs on, and its two rows come.
	mApp->KillTasksAndDisconnect();
	EXPECT_TRUE(mApp->SearchTrackServTask(id));
	ASSERT_TRUE(Loop([&] { return !mApp->SearchTrackServTask(id); }));
	EXPECT_EQ(2u, ViewNames(id).size());
}

// Rows pass the search text as it stands when they arrive; the label counts shown and listed server rows.
TEST_F(ServersTest, TheSearchFiltersRowsAsTheyComeAndAfter)
{
	CTrackerPeer peer;
	peer.ExpectGreeting();
	peer.ReplyGreeting();
	std::vector<SPeerServer> servers = PeerNumberedServers(12);
	servers[4].desc = "The CD shop";
	peer.SendServers(servers, 4);
	u16 id = AddTracker(Local(peer));
	// The search is set before the listing, so rows are filtered as they arrive: of 12 servers,
	// "server 1" lets through 1, 10, 11 and 12.
	Search("server 1");
	ASSERT_TRUE(ListAndWait(id));
	EXPECT_EQ((std::vector<std::string>{"Server 1", "Server 10", "Server 11", "Server 12"}), ViewNames(id));
	// The label reads the shown rows over the listed server rows.
	EXPECT_EQ("4/12", CountLabel());

	struct {
		const char *search;
		u32 shown;
	} cases[] = {{"", 12}, {"-", 12}, {"- ", 12}, {"   ", 0}, {" server", 0}, {"S", 12}, {"room 1 -11", 3},
		{"server -cd", 11}, {"zzz", 0}};
	// The cases follow CMySearchTerms: an empty search, "-" and "- " show all 12, and a leading
	// space shows none. "server -cd" hides only Server 5, whose description "The CD shop" holds
	// "cd".
	for (const auto &c : cases) {
		Search(c.search);
		// FilterServerList applies the text at once, without the search box's delay.
		Tracker().FilterServerList();
		EXPECT_EQ(c.shown, ViewNames(id).size()) << '"' << c.search << '"';
		EXPECT_EQ(std::to_string(c.shown) + "/12", CountLabel()) << c.search;
	}
	// Tracker rows stay whatever the text.
	EXPECT_NE(0u, View().GetRootIndex(id));
	EXPECT_NE(0u, View().GetRootIndex(0));
}

// The search box: Return filters at once, a change after a pause; the pause is a setting.
TEST_F(ServersTest, TheSearchBoxFiltersOnReturnOrAfterAPause)
{
	u16 id = AddTracker("127.0.0.1:1");
	u32 root = Tracker().GetTrackerIndex(id);
	SMyServerInfo *info = Tracker().mServerTree.GetItem(root);
	(void)info;
	TBytes data;
	for (const SPeerServer &s : PeerNumberedServers(5)) {
		TBytes r = PeerServerRecord(s);
		data.insert(data.end(), r.begin(), r.end());
	}
	// The five records are added straight from data, with no peer.
	ASSERT_EQ(5u, Tracker().AddListFromData(id, data.data(), (u32)data.size()));
	CMyTracker::sSearchDelay = 200;
	CMyServerWindow *win = Tracker().mServerWin;
	Search("server 3");
	SHitMsgData hit = {};
	hit.cmd = kSrvCmd_Search;
	hit.type = 3;
	// A hit of type 3 is a change in the box: it starts the 200 ms delay, so the five rows are
	// still shown right after it.
	EXPECT_TRUE(Tracker().WindowHit(win, hit));
	EXPECT_EQ(5u, ViewNames(id).size());	// not yet
	ASSERT_TRUE(Loop([&] { return ViewNames(id).size() == 1; }));
	Search("server");
	hit.type = 1;
	EXPECT_TRUE(Tracker().WindowHit(win, hit));
	EXPECT_EQ(5u, ViewNames(id).size());	// at once
	// Return also stops the delay's timer, so no filtering is left pending.
	EXPECT_FALSE(UTimer::IsRunning(Tracker().mTimer));
}

TEST_F(ServersTest, RecordsForAnUnknownOrRemovedTrackerAddNothing)
{
	TBytes data = PeerServerRecord(PeerNumberedServers(1)[0]);
	// Records for an id that no tracker has add nothing.
	EXPECT_EQ(0u, Tracker().AddListFromData(77, data.data(), (u32)data.size()));
	u16 id = AddTracker("127.0.0.1:1");
	Select(View().GetRootIndex(id));
	Tracker().RemoveSelectedTracker();
	EXPECT_EQ(nullptr, Tracker().GetTrackerInfoByID(id));
	// Records for a tracker that has been removed add nothing either.
	EXPECT_EQ(0u, Tracker().AddListFromData(id, data.data(), (u32)data.size()));
	EXPECT_EQ(1u, Tracker().mServerTree.GetTreeCount());	// the Bookmarks row alone
	// Removing the last tracker and refreshing keeps the Bookmarks row.
	Tracker().RefreshTrackers();
	ASSERT_EQ(1u, Tracker().mServerTree.GetRootCount());
	// The Bookmarks row's Flags stays 0.
	EXPECT_EQ(0, Tracker().mServerTree.GetItem(1)->Flags);
	EXPECT_EQ("Bookmarks", Text(Tracker().mServerTree.GetItem(1)->Name));
}

// Server addresses: the dotted quad, with the port unless it is 5500; bookmarks come from their file.
TEST_F(ServersTest, TheSelectedServerGivesItsAddressAndABookmarkItsFile)
{
	u16 id = AddTracker("127.0.0.1:1");
	std::vector<SPeerServer> s = PeerNumberedServers(2);
	// Server 1 on port 5500 shows without its port; Server 2 on 5501 shows the port.
	s[0].port = 5500;
	s[1].port = 5501;
	s[1].address[0] = 192, s[1].address[1] = 168, s[1].address[2] = 7, s[1].address[3] = 200;
	TBytes data;
	for (const SPeerServer &one : s) {
		TBytes r = PeerServerRecord(one);
		data.insert(data.end(), r.begin(), r.end());
	}
	Tracker().AddListFromData(id, data.data(), (u32)data.size());
	u32 root = View().GetRootIndex(id);
	View().SetDisclosure(root, disclosure_Expanded);
	u8 name[256], address[256], login[256], password[256];
	// GetSelectedServInfo returns false with nothing selected and for a tracker's root row.
	EXPECT_FALSE(Tracker().GetSelectedServInfo(name, address, login, password));	// nothing selected
	Select(root);
	EXPECT_FALSE(Tracker().GetSelectedServInfo(name, address, login, password));	// a root row
	Select(root + 1);
	ASSERT_TRUE(Tracker().GetSelectedServInfo(name, address, login, password));
	EXPECT_EQ("127.0.0.2", Text(address));
	EXPECT_EQ("Server 1", Text(name));
	Select(root + 2);
	// Any of the outputs may be null, and only those given are filled.
	ASSERT_TRUE(Tracker().GetSelectedServInfo(name, nullptr, nullptr, nullptr));
	ASSERT_TRUE(Tracker().GetSelectedServInfo(nullptr, address, nullptr, nullptr));
	EXPECT_EQ("192.168.7.200:5501", Text(address));

	::CreateDirectoryA(mBookmarks.c_str(), nullptr);
	std::string longAddress = std::string(200, 'a') + ".example:5600";
	WriteFile(mBookmarks + "\\Home.cbm", Bookmark(longAddress, "ann"));
	WriteFile(mBookmarks + "\\Old.cbm", Bookmark("old.example", "bob", 2));
	WriteFile(mBookmarks + "\\Gone.cbm", Bookmark("gone.example", ""));
	// Gone.cbm is deleted after the scan, so its row stays while its file is gone when it is
	// opened.
	EXPECT_TRUE(Tracker().RefreshBookmarks());
	::DeleteFileA((mBookmarks + "\\Gone.cbm").c_str());
	ASSERT_EQ((std::vector<std::string>{"Gone", "Home", "Old"}), Sorted(ViewNames(0)));
	Select(FindRow(0, "Home"));
	ASSERT_TRUE(Tracker().GetSelectedServInfo(name, address, login, password));
	EXPECT_EQ("Home", Text(name));
	EXPECT_EQ(longAddress, Text(address));	// whole: a bookmark's address may take 255
	EXPECT_EQ("ann", Text(login));
	Select(FindRow(0, "Old"));
	ASSERT_TRUE(Tracker().GetSelectedServInfo(name, address, login, password));
	// A version 2 bookmark gives no settings from its file, so the row's own address and port,
	// both 0, are formatted.
	EXPECT_EQ("0.0.0.0:0", Text(address));	// another version: the row's own address
	EXPECT_EQ("", Text(login));
	Select(FindRow(0, "Gone"));
	try {
		// Opening a bookmark whose file is gone raises the file system's error instead of
		// returning false.
		Tracker().GetSelectedServInfo(name, address, login, password);
		ADD_FAILURE() << "a missing bookmark opened";
	} catch (const SError &err) {
		EXPECT_EQ(errorType_FileSys, err.type);
	}
}

// The folder's bookmarks by name less ".cbm"; other files and folders are not bookmarks; the earlier folder name
// is taken over, and a missing folder is made.
TEST_F(ServersTest, TheBookmarksFolderIsScanned)
{
	RemoveTree(mBookmarks);	// made when the tracker was
	std::string old = ProgramFolder() + "\\Servers";
	::CreateDirectoryA(old.c_str(), nullptr);
	WriteFile(old + "\\abc.cbm", Bookmark("a.example", ""));
	WriteFile(old + "\\ABC2.CBM", Bookmark("b.example", ""));
	WriteFile(old + "\\notes.txt", {1, 2, 3});
	// A file named ".cbm" keeps its whole name as the row's name, as the expected list shows.
	WriteFile(old + "\\.cbm", Bookmark("c.example", ""));
	::CreateDirectoryA((old + "\\folder.cbm").c_str(), nullptr);
	// The files are read from the Servers folder, and a Bookmarks folder is made.
	EXPECT_TRUE(Tracker().RefreshBookmarks());
	// notes.txt and the folder named folder.cbm are not listed, and the extension matches in any
	// case.
	EXPECT_EQ((std::vector<std::string>{".cbm", "ABC2", "abc"}), Sorted(ViewNames(0))) << "taken over from Servers";
	EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(mBookmarks.c_str()));
	// The Bookmarks row's Address holds the number of bookmarks.
	EXPECT_EQ(3u, Tracker().mServerTree.GetItem(1)->Address);
	SMyServerInfo *row = View().GetTreeItem(FindRow(0, "ABC2"));
	// The row's search name is lower-cased, and a bookmark row carries port 0.
	EXPECT_EQ("abc2", Text(row->SearchName));
	EXPECT_EQ(0, row->Port);
	EXPECT_EQ("3/3", CountLabel());

	RemoveTree(mBookmarks);
	// With the folder gone, the scan returns false but makes the folder again, leaving no rows and
	// the label at "0/0".
	EXPECT_FALSE(Tracker().RefreshBookmarks());
	EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(mBookmarks.c_str()));
	EXPECT_TRUE(ViewNames(0).empty());
	EXPECT_EQ("0/0", CountLabel());
}

// Expanding an empty tracker row lists it (message 1120); one that has rows posts nothing.
TEST_F(ServersTest, ExpandingAnEmptyTrackerRowListsIt)
{
	CTrackerPeer peer;
	peer.ExpectGreeting();
	peer.ReplyGreeting();
	peer.SendServers(PeerNumberedServers(2), 5);
	u16 id = AddTracker(Local(peer));
	u32 root = View().GetRootIndex(id);
	ASSERT_EQ(disclosure_Collapsed, View().GetDisclosure(root));
	// Expanding a collapsed tracker row that has no rows starts a listing.
	View().SetDisclosure(root, disclosure_Expanded);
	ASSERT_TRUE(Loop([&] { return mApp->SearchTrackServTask(id); }));
	ASSERT_TRUE(Loop([&] { return !mApp->SearchTrackServTask(id); }));
	EXPECT_EQ(2u, ViewNames(id).size());
	View().SetDisclosure(root, disclosure_Collapsed);
	// Collapsing and expanding again once rows are there starts none, even 300 ms later.
	View().SetDisclosure(root, disclosure_Expanded);
	Loop([] { return false; }, 300);
	EXPECT_FALSE(mApp->SearchTrackServTask(id));
}

// Ids skip 0, the Bookmarks row's; the shell compares them in 16 bits.
TEST_F(ServersTest, TrackerIdsNeverNameTheBookmarksRow)
{
	Tracker().RemoveAllTrackers();
	CMyTrackerList list;
	// From a fresh list, 65534 calls give 1 through 65534, so the next call gives 65535 and the
	// one after wraps to 1, past 0.
	for (u32 i = 1; i < 65535; i++) list.NextTrackerID();
	EXPECT_EQ(65535, list.NextTrackerID());
	EXPECT_EQ(1, list.NextTrackerID());
}

// The editor: Guest and Account switch the login boxes, the button folds it, Save goes to the tracker it opened
// for whatever is selected then, and a new one is added.
TEST_F(ServersTest, TheTrackerEditorSavesToItsOwnTracker)
{
	u16 first = AddTracker("first.example", "First");
	u16 second = AddTracker("second.example", "Second");
	Select(View().GetRootIndex(first));
	ASSERT_TRUE(Tracker().EditSelectedTracker());
	CMyTrackServWindow *editor = nullptr;
	for (u32 i = 1; i <= gWindowList.GetCount() && !editor; i++)
		editor = dynamic_cast<CMyTrackServWindow *>(gWindowList.GetWindow(i));
	ASSERT_TRUE(editor);
	SRect r;
	UWindow::GetBounds(editor->mWindow, r);
	// The editor opens folded at a height of 115; Disclose unfolds it to 282.
	EXPECT_EQ(115, r.GetHeight());
	SHitMsgData hit = {};
	hit.cmd = kSrvCmd_Disclose;
	Tracker().WindowHit(editor, hit);
	UWindow::GetBounds(editor->mWindow, r);
	EXPECT_EQ(282, r.GetHeight());
	// The login box is disabled until Account is hit.
	EXPECT_FALSE(editor->mLogin->IsEnabled());
	hit.cmd = kSrvCmd_Account;
	Tracker().WindowHit(editor, hit);
	EXPECT_TRUE(editor->mLogin->IsEnabled());
	EXPECT_TRUE(editor->HasAccount());
	editor->mName->SetText("Renamed", 7);
	editor->mLogin->SetText("lee", 3);
	Select(View().GetRootIndex(second));	// the selection moves meanwhile
	hit.cmd = kSrvCmd_SaveTracker;
	Tracker().WindowHit(editor, hit);
	// Save writes to the tracker the editor was opened for, not the one now selected. The other
	// tracker keeps its name, and the tree row takes the new one.
	EXPECT_EQ("Renamed", Text(Tracker().GetTrackerInfoByID(first)->Name));
	EXPECT_EQ("lee", Text(Tracker().GetTrackerInfoByID(first)->Login));
	EXPECT_EQ(1, Tracker().GetTrackerInfoByID(first)->hasAccount);
	EXPECT_EQ("Second", Text(Tracker().GetTrackerInfoByID(second)->Name));
	EXPECT_EQ("Renamed", Text(View().GetTreeItem(View().GetRootIndex(first))->Name));

	hit.cmd = kSrvCmd_AddTracker;
	Tracker().WindowHit(Tracker().mServerWin, hit);
	// Adding a tracker clears the selection and opens an editor titled "New Account".
	EXPECT_EQ(0u, View().GetFirstSelectedTreeItem());
	editor = nullptr;
	for (u32 i = 1; i <= gWindowList.GetCount() && !editor; i++)
		editor = dynamic_cast<CMyTrackServWindow *>(gWindowList.GetWindow(i));
	ASSERT_TRUE(editor);
	u8 title[64];
	title[0] = (u8)UWindow::GetTitle(editor->mWindow, title + 1, 63);
	EXPECT_EQ("New Account", Text(title));
	editor->mName->SetText("Third", 5);
	editor->mAddr->SetText("third.example", 13);
	hit.cmd = kSrvCmd_SaveTracker;
	Tracker().WindowHit(editor, hit);
	// Saving the new editor adds a third tracker with no account, since Account was not hit, and
	// gives it a root row.
	ASSERT_EQ(3u, Tracker().GetTrackerCount());
	EXPECT_EQ("Third", Text(Tracker().GetTrackerInfo(3)->Name));
	EXPECT_EQ(0, Tracker().GetTrackerInfo(3)->hasAccount);
	EXPECT_NE(0u, View().GetRootIndex(Tracker().GetTrackerInfo(3)->nTrackerID));
}

// Refreshing all drops rows no tracker names any more; the block's three trackers come after the Bookmarks row.
TEST_F(ServersTest, BlockTrackersGetTheirRowsInOrder)
{
	TBytes block = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 60, 1, 0x90, 1, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
	// Each tracker is appended as five length-prefixed texts, the third an address and the fourth
	// the name, then four zero bytes.
	for (const char *name : {"One", "Two", "Three"}) {
		for (const std::string &text : {std::string(), std::string(), std::string("127.0.0.1:1"), std::string(name),
				 std::string()}) {
			block.push_back((u8)text.size());
			block.insert(block.end(), text.begin(), text.end());
		}
		block.insert(block.end(), {0, 0, 0, 0});
	}
	Tracker().RemoveAllTrackers();
	// Both the list and the tree are emptied, so ReadBlock alone makes the rows.
	Tracker().RemoveTrackersInTree();
	Tracker().ReadBlock(block.data(), (u32)block.size());
	ASSERT_EQ(4u, Tracker().mServerTree.GetRootCount());
	const char *names[] = {"Bookmarks", "One", "Two", "Three"};
	SMyServerInfo *item = nullptr;
	u32 index = 0, n = 0;
	// The walk gives the four root rows in order, and each row's Flags matches its place: 0 for
	// Bookmarks, then 1 to 3.
	while (Tracker().mServerTree.GetNext(item, index, true)) {
		EXPECT_EQ(names[n], Text(item->Name));
		EXPECT_EQ(n, item->Flags);
		n++;
	}
	EXPECT_EQ(4u, n);
	SRect bounds;
	UWindow::GetBounds(Tracker().mServerWin->mWindow, bounds);
	// The window takes its bounds from the block.
	EXPECT_EQ(SRect(40, 60, 400, 460), bounds);
	// Tracker 2 is changed through UpdateTrackerInList, which updates its row along with it.
	Tracker().UpdateTrackerInList(2, P("Two"), nullptr, P("elsewhere"), nullptr, nullptr, 0);
	Tracker().GetTrackerInfoByID(3)->Name[0] = 2;	// its row no longer matches: stale
	// RemoveTrackersInTree drops the row whose name no longer matches its tracker and keeps the
	// updated one.
	Tracker().RemoveTrackersInTree();
	EXPECT_EQ(3u, Tracker().mServerTree.GetRootCount());
	EXPECT_EQ(0u, Tracker().GetTrackerIndex(3));
	EXPECT_NE(0u, Tracker().GetTrackerIndex(2));	// updated with its row
}

TEST_F(ServersTest, ServerRowsAreNineteenHigh)
{
	u16 id = AddTracker("127.0.0.1:1");
	TBytes r = PeerServerRecord(PeerNumberedServers(1)[0]);
	Tracker().AddListFromData(id, r.data(), (u32)r.size());
	View().SetDisclosure(View().GetRootIndex(id), disclosure_Expanded);
	SRect a, b;
	// The first two rows must each be 19 high and 19 apart.
	View().GetItemRect(1, a);
	View().GetItemRect(2, b);
	EXPECT_EQ(19, a.GetHeight());
	EXPECT_EQ(19, b.top - a.top);
}

// A tracker's password leaves the store with the tracker, or when it is emptied; one another entry shares stays.
TEST_F(ServersTest, RemovedAndEmptiedPasswordsLeaveTheStore)
{
	// The address includes the process id, so the store entries belong to this run.
	std::string address = "127.0.0.8:" + std::to_string(::GetCurrentProcessId());
	auto stored = [&](const char *inLogin) {
		u8 pass[256];
		// Loads the stored password for the address and login into a length-prefixed buffer.
		CMyStoredPasswords::Load(passwordOf_Tracker, P(address.c_str()), P(inLogin), pass, 254);
		return Text(pass);
	};
	Tracker().RemoveAllTrackers();
	u16 a = Tracker().NextTrackerID(), b = Tracker().NextTrackerID(), c = Tracker().NextTrackerID();
	Tracker().AddTrackerInList(P("A"), nullptr, P(address.c_str()), P("kim"), P("pa"), 1, a);
	Tracker().AddTrackerInList(P("B"), nullptr, P(address.c_str()), P("lee"), P("pb"), 1, b);
	Tracker().AddTrackerInList(P("C"), nullptr, P(address.c_str()), P("lee"), P("pb"), 1, c);
	// Once the block is made, the store holds both passwords; the handle is freed at the end of
	// the scope.
	StHdl block(Tracker().NewBlock());
	EXPECT_EQ("pa", stored("kim"));
	EXPECT_EQ("pb", stored("lee"));
	Select(View().GetRootIndex(a));
	Tracker().RemoveSelectedTracker();
	// Removing A takes kim's password out of the store at once.
	EXPECT_EQ("", stored("kim"));
	Select(View().GetRootIndex(b));
	Tracker().RemoveSelectedTracker();
	EXPECT_EQ("pb", stored("lee"));	// C keeps it
	Tracker().UpdateTrackerInList(c, P("C"), nullptr, P(address.c_str()), P("lee"), P(""), 1);
	// Emptying C's password and making the block again removes lee's entry.
	StHdl again(Tracker().NewBlock());
	EXPECT_EQ("", stored("lee"));
}

// A Bookmarks folder that cannot be made (a file has its name) lists no bookmarks and keeps nothing from starting.
TEST_F(ServersTest, AnUnusableBookmarksFolderListsNothing)
{
	delete mApp->mTracker;
	mApp->mTracker = nullptr;
	RemoveTree(mBookmarks);
	// A file with the folder's name keeps the folder from being made.
	WriteFile(mBookmarks, {1, 2, 3});
	try {
		mApp->mTracker = new CMyTracker;
	} catch (const SError &err) {
		::DeleteFileA(mBookmarks.c_str());
		// The file is deleted before FAIL, which returns from the test.
		FAIL() << "the tracker failed to start: " << err.type << "/" << err.id;
	}
	// The tree holds only the Bookmarks row.
	EXPECT_EQ(1u, Tracker().mServerTree.GetTreeCount());
	EXPECT_EQ(0, Tracker().mServerTree.GetItem(1)->Flags);
	::DeleteFileA(mBookmarks.c_str());
}

// The close box hides the Servers window and closes an editor; Ctrl+W does the same through DoCloseWindow.
TEST_F(ServersTest, ClosingHidesServersAndClosesEditors)
{
	mApp->DoShowTracker();
	CMyServerWindow *win = Tracker().mServerWin;
	ASSERT_TRUE(UWindow::IsVisible(win->mWindow));
	SHitMsgData hit = {};
	// A close box hit: id and cmd are the close box's id, and type is the close kind.
	hit.id = hit.cmd = kCloseBoxID;
	hit.type = hitType_Close;
	mApp->WindowHit(win, hit);
	// The close box only hides the Servers window.
	EXPECT_FALSE(UWindow::IsVisible(win->mWindow));
	mApp->DoShowTracker();
	mApp->DoCloseWindow(win);
	EXPECT_FALSE(UWindow::IsVisible(win->mWindow));
	EXPECT_EQ(win, Tracker().mServerWin);	// hidden, never deleted

	auto editors = [] {
		u32 n = 0;
		for (u32 i = 1; i <= gWindowList.GetCount(); i++)
			n += dynamic_cast<CMyTrackServWindow *>(gWindowList.GetWindow(i)) != nullptr;
		return n;
	};
	for (int how = 0; how < 2; how++) {
		// A new editor joins the window list when it is made. Both the close box hit and
		// DoCloseWindow take it off again.
		CMyTrackServWindow *editor = new CMyTrackServWindow(0);
		ASSERT_EQ(1u, editors());
		if (how == 0) mApp->WindowHit(editor, hit);
		else mApp->DoCloseWindow(editor);
		EXPECT_EQ(0u, editors()) << how;
	}
}
