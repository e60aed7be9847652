/*
 * Tests the file-request tasks (delete, new folder, get and set info, move, alias) against a
 * scripted peer, plus the texts and the info window they produce. In the session tests,
 * PeerAnswers first queues the request the peer expects and its reply. A task is then created, and
 * RunTask spins the event loop until the peer has answered and the task has left the application's
 * task list, then returns the transaction the peer recorded. Cache and IsCached seed and probe the
 * application's listing cache, to show which listings each request marks stale. The last two tests
 * call MakeFileInfoText directly, with no session.
 */
#include "FileSession.h"
#include "../AppInput.h"
#include "CMyFileInfoWin.h"
#include "CMyFileRequests.h"
#include "CButtonView.h"
#include "CLabelView.h"
#include "CSessionPeer.h"
#include "SMyFileInfoReply.h"
#include "UDateTime.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UWindow.h"
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const u32 kFolder = 0x666C6472, kText = 0x54455854, kJpeg = 0x4A504547;

TBytes PathOf(const std::vector<std::string> &inLevels) { return PeerPathData(inLevels); }

// An empty path gives a null pointer, the form the tasks take for the root; kRoot is empty, so the
// root's cache key is passed as null, 0.
const u8 *Data(const TBytes &inPath) { return inPath.empty() ? nullptr : inPath.data(); }
u32 Size(const TBytes &inPath) { return (u32)inPath.size(); }

std::string Desc(CMyTask *inTask)
{
	u8 text[300];
	// GetShortDesc returns the count it wrote, so the string takes exactly that many bytes and
	// needs no terminator.
	u32 n = inTask->GetShortDesc(text, sizeof(text));
	return std::string((const char *)text, n);
}

std::string LabelText(CLabelView *inLabel) { return HandleText(inLabel->mText); }

std::string DateText(const SDateTimeStamp &inStamp)
{
	// DateToText gets one byte less than the buffer, and its returned length sizes the string.
	char text[64];
	return std::string(text, UDateTime::DateToText(inStamp, text, sizeof(text) - 1, kDateText_Abbreviated |
		kDateText_TimeSeconds));
}

// GetItemIndex gives 0 for a task not in the list, so nonzero means the task is still listed.
bool InList(CMyApplication *inApp, CMyTask *inTask) { return inApp->mTaskList.GetItemIndex(inTask) != 0; }

// A session with an old server (all privileges, no agreement), ready for file requests.
class CMyFileRequestsTest : public CFileSessionTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		Connect();
	}
	void TearDown() override
	{
		while (CMyFileInfoWin *w = FindWindow<CMyFileInfoWin>()) delete w;
		AppTest::TearDown();
	}
	// The peer reads the next request, checks it against its own table and answers with the fields (and error)
	// given.
	void PeerAnswers(u16 inType, const TBytes &inReply = CPeerFields().Bytes(), u32 inError = 0)
	{
		mPeer.ExpectFileRequest(inType);
		// The reply is queued with the expectation, so a test must call PeerAnswers before
		// creating the task that sends the request.
		mPeer.ReplyToLast(inType, inReply, inError);
		Mark();
	}
	// Runs until the peer has answered and the task is gone; the request it read.
	SPeerTransaction RunTask(CMyTask *inTask)
	{
		// It needs both conditions: the peer has handled every marked answer (mMarked has reached
		// mMarks), and the task is out of the list. A timeout only fails the EXPECT, and the test
		// goes on.
		EXPECT_TRUE(Loop([&] { return mMarked >= mMarks && !InList(mApp, inTask); }));
		auto trans = mPeer.Transactions();
		// With nothing recorded, a default transaction comes back, so the caller's checks fail
		// instead of reading past an empty vector.
		return trans.empty() ? SPeerTransaction() : trans.back();
	}
	std::string RowOf(CMyTask *inTask)
	{
		SMyTaskNameInfo *row = Rows().TaskToInfo(inTask);
		// A task with no row yields "(no row)", so a comparison fails with readable text.
		return row ? std::string((const char *)row->textData, row->textSize) : "(no row)";
	}
	void Cache(const TBytes &inPath)
	{
		// The listing's content is irrelevant: one field is enough to make the path a cached key.
		StFieldData listing;
		UFieldData::AddField(listing, 200, "listing", 7);
		ASSERT_TRUE(mApp->AddCacheFileList(Data(inPath), Size(inPath), listing));
	}
	bool IsCached(const TBytes &inPath) { return mApp->SearchCacheFileList(Data(inPath), Size(inPath)) != nullptr; }

};

// kRoot is empty, the root's key. kDocs, kOld and kDeep nest one inside the next, so a request on
// a folder can be checked against the listings below it.
const TBytes kRoot, kDocs = PathOf({"Docs"}), kOld = PathOf({"Docs", "Old"}), kDeep = PathOf({"Docs", "Old", "Deep"}),
	kDocsA = PathOf({"Docs", "a"}),
	kRootA = PathOf({"a"}), kDst = PathOf({"Dst", "In"}), kOther = PathOf({"Other"});

struct SRequestCase {
	const char *what;
	std::function<CMyTask *()> make;
	u16 type;
	CPeerFields fields;	// exactly what goes on the wire, in order
	std::vector<TBytes> stale;	// cached listings the request marks; the others of kCached stay
};

TEST_F(CMyFileRequestsTest, EachRequestSendsItsFieldsAndMarksItsListingsStale)
{
	// All eight keys are cached again at the start of every case, so listings an earlier case
	// marked stale are back before the next one.
	const std::vector<TBytes> kCached = {kRoot, kDocs, kOld, kDeep, kDocsA, kRootA, kDst, kOther};
	// Example: deleting folder "Old" inside Docs marks kDocs, kOld and kDeep, the parent and
	// everything under the removed folder, but leaves kDocsA and kRoot cached. "comment only"
	// marks nothing, while a rename marks the parent and the renamed item's own key.
	const SRequestCase cases[] = {
		{"delete a file in the root", [] { return new CMyDeleteFileTask(nullptr, 0, P("a"), false); }, 204,
			CPeerFields().Add(201, std::string("a")), {kRoot}},
		{"delete a folder", [] { return new CMyDeleteFileTask(Data(kDocs), Size(kDocs), P("Old"), true); }, 204,
			CPeerFields().Add(201, std::string("Old")).Add(202, kDocs), {kDocs, kOld, kDeep}},
		{"new folder in the root", [] { return new CMyNewFolderTask(nullptr, 0, P("Docs")); }, 205,
			CPeerFields().Add(201, std::string("Docs")), {kRoot, kDocs, kOld, kDeep, kDocsA}},
		{"new folder", [] { return new CMyNewFolderTask(Data(kDocs), Size(kDocs), P("Old")); }, 205,
			CPeerFields().Add(201, std::string("Old")).Add(202, kDocs), {kDocs, kOld, kDeep}},
		{"rename, comment unchanged",
			[] { return new CMySetFileInfoTask(Data(kDocs), Size(kDocs), P("a"), P("b"), P("")); }, 207,
			CPeerFields().Add(201, std::string("a")).Add(202, kDocs).Add(211, std::string("b")), {kDocs, kDocsA}},
		{"rename and comment",
			[] { return new CMySetFileInfoTask(Data(kDocs), Size(kDocs), P("a"), P("b"), P("note")); }, 207,
			CPeerFields().Add(201, std::string("a")).Add(202, kDocs).Add(211, std::string("b"))
				.Add(210, std::string("note")), {kDocs, kDocsA}},
		{"comment only", [] { return new CMySetFileInfoTask(Data(kDocs), Size(kDocs), P("a"), P(""), P("note")); },
			207, CPeerFields().Add(201, std::string("a")).Add(202, kDocs).Add(210, std::string("note")), {}},
		{"comment cleared to one zero byte, in the root",
			[] { return new CMySetFileInfoTask(nullptr, 0, P("a"), nullptr, (const u8 *)"\x01\x00"); }, 207,
			CPeerFields().Add(201, std::string("a")).Add(210, TBytes{0}), {}},
		{"move from the root", [] { return new CMyMoveFileTask(P("a"), nullptr, 0, Data(kDst), Size(kDst)); }, 208,
			CPeerFields().Add(201, std::string("a")).Add(212, kDst), {kRoot, kDst, kRootA}},
		{"move into the root", [] { return new CMyMoveFileTask(P("a"), Data(kDocs), Size(kDocs), nullptr, 0); }, 208,
			CPeerFields().Add(201, std::string("a")).Add(202, kDocs), {kDocs, kRoot, kDocsA}},
		{"alias", [] { return new CMyMakeFileAliasTask(P("a"), Data(kDocs), Size(kDocs), Data(kDst), Size(kDst)); },
			209, CPeerFields().Add(201, std::string("a")).Add(202, kDocs).Add(212, kDst), {kDst}},
	};
	for (const SRequestCase &c : cases) {
		SCOPED_TRACE(c.what);
		for (const TBytes &key : kCached) Cache(key);
		// The expectation goes in before c.make(), because the staleness check right after
		// creation shows the request is already out.
		PeerAnswers(c.type);
		CMyTask *task = c.make();
		// Marked on sending, before any reply.
		for (const TBytes &key : kCached) {
			bool marked = std::find(c.stale.begin(), c.stale.end(), key) != c.stale.end();
			// A key must be cached exactly when it is not in the case's stale list; the key's size
			// helps tell the failing key apart.
			EXPECT_EQ(!marked, IsCached(key)) << key.size() << "-byte key";
		}
		SPeerTransaction sent = RunTask(task);
		EXPECT_EQ(c.type, sent.header.type);
		EXPECT_EQ(0, sent.header.isReply);
		// Comparing whole byte strings checks the field order as well as the values.
		EXPECT_EQ(c.fields.Bytes(), sent.data);
		EXPECT_EQ("", mPeer.FileRequest().problem);
	}
	// None of these requests opens an info window or reports anything, so all the shared
	// collections stay empty after every case.
	EXPECT_FALSE(mPeer.Failed());
	EXPECT_TRUE(mApp->boxes.empty());
	EXPECT_TRUE(mApp->errors.empty());
	EXPECT_EQ(nullptr, FindWindow<CMyFileInfoWin>());
}

TEST_F(CMyFileRequestsTest, RowsAndDescriptionsNameTheItemBetweenCurlyQuotes)
{
	// These two bytes surround the item's name in each row.
	const std::string q1 = "\xD2", q2 = "\xD3";
	const struct {
		std::function<CMyTask *(const u8 *)> make;
		std::string row, desc, bareDesc;
	} cases[] = {
		{[](const u8 *n) { return new CMyDeleteFileTask(nullptr, 0, n, false); }, "Delete file ", "Deleting file: ",
			"Deleting file..."},
		{[](const u8 *n) { return new CMyDeleteFileTask(nullptr, 0, n, true); }, "Delete folder ", "Deleting file: ",
			"Deleting file..."},
		{[](const u8 *n) { return new CMyNewFolderTask(nullptr, 0, n); }, "Create folder ", "Creating folder: ",
			"Creating folder..."},
		{[](const u8 *n) { return new CMyGetFileInfoTask(nullptr, 0, n); }, "Get info for file/folder ",
			"Get info for: ", "Getting file info..."},
		{[](const u8 *n) { return new CMySetFileInfoTask(nullptr, 0, n, P("b"), nullptr); },
			"Set info for file/folder ", "Set info for: ", "Setting file info..."},
		{[](const u8 *n) { return new CMyMoveFileTask(n, nullptr, 0, Data(kDocs), Size(kDocs)); },
			"Move file/folder ", "Moving: ", "Moving file/folder..."},
		{[](const u8 *n) { return new CMyMakeFileAliasTask(n, nullptr, 0, Data(kDocs), Size(kDocs)); },
			"Make alias of ", "Making link to: ", "Making link..."},
	};
	// With a 255-byte name, the prefix and opening quote push the row past 255. For "Delete file "
	// that is 12 + 1 + 255 = 268 bytes, cut to 255, so the closing quote and the last 13 'x's are
	// dropped.
	const std::string longName(255, 'x');
	for (const auto &c : cases) {
		SCOPED_TRACE(c.row);
		CMyTask *task = c.make(P("a.txt"));
		EXPECT_EQ(c.row + q1 + "a.txt" + q2, RowOf(task));
		// A new task's row starts at step 1 of 2.
		EXPECT_EQ(1u, Rows().TaskToInfo(task)->progVal);
		EXPECT_EQ(2u, Rows().TaskToInfo(task)->progMax);
		EXPECT_EQ(c.desc + "a.txt...", Desc(task));
		// An empty name keeps the empty quotes in the row, but the description switches to the
		// fixed "...ing..." form with no colon.
		CMyTask *bare = c.make(P(""));
		EXPECT_EQ(c.row + q1 + q2, RowOf(bare));
		EXPECT_EQ(c.bareDesc, Desc(bare));
		// A long name is cut to the row's 255 bytes.
		CMyTask *cut = c.make(P(longName.c_str()));
		EXPECT_EQ((c.row + q1 + longName).substr(0, 255), RowOf(cut));
		// No peer answer was queued for these tasks, so the test deletes them itself.
		delete task;
		delete bare;
		delete cut;
	}
}

TEST_F(CMyFileRequestsTest, AServerErrorShowsItsTextAndEndsTheTask)
{
	// Error 1 carries its text in field 100. The box that shows it has id 1002, and no info window
	// opens.
	PeerAnswers(206, CPeerFields().Add(100, std::string("No such file.")).Bytes(), 1);
	CMyTask *task = new CMyGetFileInfoTask(Data(kDocs), Size(kDocs), P("a"));
	RunTask(task);
	ASSERT_EQ(1u, mApp->boxes.size());
	EXPECT_EQ(1002, mApp->boxes[0].id);
	EXPECT_EQ("No such file.", mApp->boxes[0].text);
	EXPECT_EQ(nullptr, FindWindow<CMyFileInfoWin>());
}

TEST_F(CMyFileRequestsTest, TheInformationOfAFileFillsItsWindow)
{
	TBytes created = PeerStamp(2023, 0, 86400 * 32 + 3600), modified = PeerStamp(2024, 500, 86400 * 200 + 45296);
	PeerAnswers(206, CPeerFields()
		.Add(201, std::string("report.txt"))
		.Add(205, std::string("Text File"))
		.Add(206, std::string("ttxt"))
		.Add(207, TBytes{0xB2, 0xD0, 0x5E, 0x00})	// 3,000,000,000: past what a signed number holds
		.Add(208, created)
		.Add(209, modified)
		.Add(210, std::string("Q3 numbers"))
		.Add(213, std::string("TEXT")).Bytes());
	CMyTask *task = new CMyGetFileInfoTask(Data(kDocs), Size(kDocs), P("report.txt"));
	EXPECT_EQ(206, RunTask(task).header.type);
	CMyFileInfoWin *win = FindWindow<CMyFileInfoWin>();
	ASSERT_NE(nullptr, win);
	SDateTimeStamp c = {2023, 0, 86400 * 32 + 3600}, m = {2024, 500, 86400 * 200 + 45296};
	// Guards against empty date text making the later comparison pass trivially.
	ASSERT_FALSE(DateText(c).empty());
	// The info lines are joined by \r: kind, creator, size, created, modified. 3,000,000,000 /
	// 1,048,576 = 2861.02, shown as 2861M with grouped bytes.
	EXPECT_EQ("Text File\rttxt\r2861M (3,000,000,000 bytes)\r" + DateText(c) + "\r" + DateText(m),
		LabelText(win->mViews.infoText));
	EXPECT_EQ("report.txt", TextOf(win->mViews.nameText));
	EXPECT_EQ("Q3 numbers", TextOf(win->mViews.commentText));
	EXPECT_EQ("report.txt", PText(win->mOrigName));
	EXPECT_FALSE(win->mIsFolder);
	ASSERT_EQ(Size(kDocs), win->mPathSize);
	EXPECT_TRUE(UMemory::Equal(win->mPathData, kDocs.data(), Size(kDocs)));
	char title[64];
	EXPECT_EQ("report.txt", std::string(title, UWindow::GetTitle(win->mWindow, title, sizeof(title))));
	EXPECT_TRUE(UWindow::IsVisible(win->mWindow));
	// The window opens unedited: Save stays disabled until a box changes.
	EXPECT_FALSE(win->mViews.saveBtn->IsEnabled());
	EXPECT_FALSE(win->mViews.nameText->mHasChanged);
	EXPECT_FALSE(win->mViews.commentText->mHasChanged);
	EXPECT_EQ((u32)kHit_FileInfoEdited, win->mViews.nameText->mID);
	EXPECT_EQ((u32)kHit_FileInfoEdited, win->mViews.commentText->mID);
	EXPECT_EQ((u32)kCmd_FileSaveInfo, win->mViews.saveBtn->mID);
	EXPECT_TRUE(mApp->boxes.empty());
}

TEST_F(CMyFileRequestsTest, AFolderShowsNoSizeAndAMissingPartStaysEmpty)
{
	TBytes modified = PeerStamp(2024, 0, 86400 * 3);
	PeerAnswers(206, CPeerFields()
		.Add(201, std::string("My Uploads"))
		.Add(205, std::string("Folder"))
		.Add(207, TBytes{0, 12})
		.Add(209, modified)
		.Add(213, std::string("fldr")).Bytes());
	CMyTask *task = new CMyGetFileInfoTask(nullptr, 0, P("My Uploads"));
	RunTask(task);
	CMyFileInfoWin *win = FindWindow<CMyFileInfoWin>();
	ASSERT_NE(nullptr, win);
	SDateTimeStamp m = {2024, 0, 86400 * 3};
	// For a folder, the size sent ({0,12}) is shown as "n/a". The missing creator and creation
	// date leave empty lines between the \r separators.
	EXPECT_EQ("Folder\r\rn/a\r\r" + DateText(m), LabelText(win->mViews.infoText));
	EXPECT_TRUE(win->mIsFolder);
	// A request for the root keeps a null path with size 0 in the window.
	EXPECT_EQ(nullptr, win->mPathData);
	EXPECT_EQ(0u, win->mPathSize);
	EXPECT_EQ("", TextOf(win->mViews.commentText));
}

TEST_F(CMyFileRequestsTest, AReplyWithoutTheNameKeepsTheNameAskedFor)
{
	PeerAnswers(206, CPeerFields().Add(213, std::string("TEXT")).Bytes());
	RunTask(new CMyGetFileInfoTask(Data(kDocs), Size(kDocs), P("notes.txt")));
	CMyFileInfoWin *win = FindWindow<CMyFileInfoWin>();
	ASSERT_NE(nullptr, win);
	EXPECT_EQ("notes.txt", PText(win->mOrigName));
	EXPECT_EQ("notes.txt", TextOf(win->mViews.nameText));
	// With only the type field, every line is empty except the size, which reads as zero: "0K (0
	// bytes)".
	EXPECT_EQ("\r\r0K (0 bytes)\r\r", LabelText(win->mViews.infoText));
}

TEST_F(CMyFileRequestsTest, EditingEitherBoxMarksItAndGetInfoReadsBoth)
{
	PeerAnswers(206, CPeerFields().Add(201, std::string("a")).Add(210, std::string("old")).Bytes());
	RunTask(new CMyGetFileInfoTask(nullptr, 0, P("a")));
	CMyFileInfoWin *win = FindWindow<CMyFileInfoWin>();
	ASSERT_NE(nullptr, win);
	// Typing is posted only after the window has focus, so the keys reach the name box.
	ASSERT_TRUE(Loop([&] { return IsFocused(win); }));
	PostType(win, "bc");
	ASSERT_TRUE(Loop([&] { return TextOf(win->mViews.nameText).size() == 3; }));
	EXPECT_TRUE(win->mViews.nameText->mHasChanged);
	EXPECT_FALSE(win->mViews.commentText->mHasChanged);
	u8 name[256], comment[256];
	// GetInfo fills length-prefixed strings from both boxes whether or not each was edited; null
	// outputs are accepted.
	win->GetInfo(name, comment);
	EXPECT_EQ(TextOf(win->mViews.nameText), PText(name));
	EXPECT_EQ("old", PText(comment));
	win->GetInfo(nullptr, nullptr);
	// Each box gives at most 255 bytes.
	std::string big(400, 'z');
	win->mViews.commentText->SetText(big.data(), (u32)big.size());
	// 400 bytes in the box come back as the 255 that fit a length byte.
	win->GetInfo(nullptr, comment);
	EXPECT_EQ(std::string(255, 'z'), PText(comment));
	// The edit's hit (1108) reached the application, which enabled Save.
	EXPECT_TRUE(Loop([&] { return win->mViews.saveBtn->IsEnabled(); }));
}

// A slow machine hands the typing and its Return over together: the Return saves what was typed.
TEST_F(CMyFileRequestsTest, AReturnQueuedBehindAnEditSaves)
{
	PeerAnswers(206, CPeerFields().Add(201, std::string("a")).Bytes());
	RunTask(new CMyGetFileInfoTask(nullptr, 0, P("a")));
	CMyFileInfoWin *win = FindWindow<CMyFileInfoWin>();
	ASSERT_NE(nullptr, win);
	ASSERT_TRUE(Loop([&] { return IsFocused(win); }));
	// The set-info answer is queued before the keys, because the queued Return sends request 207
	// as soon as it is handled.
	PeerAnswers(207);
	PostType(win, "b");
	PostKey(win, kKey_Return, 13);
	// The window closing shows the Return both saved and dismissed it.
	ASSERT_TRUE(Loop([&] { return mMarked >= mMarks && !FindWindow<CMyFileInfoWin>(); }));
	SPeerTransaction sent = mPeer.Transactions().back();
	EXPECT_EQ(207, sent.header.type);
	// Typing placed 'b' before the existing 'a', giving "ba". No field 210 is sent, since the
	// comment stayed empty.
	EXPECT_EQ(CPeerFields().Add(201, std::string("a")).Add(211, std::string("ba")).Bytes(), sent.data);
	EXPECT_EQ("", mPeer.FileRequest().problem);
}

TEST(CMyFileInfoText, IconsFollowTheFolderNameOrTheTypeCode)
{
	const struct {
		u32 type;
		const char *name;
		s32 icon;
	} cases[] = {
		{kFolder, "Upload", 421}, {kFolder, "DROP BOX", 421}, {kFolder, "my uploads", 421},
		{kFolder, "drop-box", 401}, {kFolder, "Docs", 401}, {kText, "uploads.txt", 404}, {kJpeg, "a", 406},
		{0x3F3F3F3F, "a", 400}, {0, "", 400},
	};
	for (const auto &c : cases) {
		SMyFileInfoReply info = {};
		_CopyPString(info.name, P(c.name), 255);
		info.typeCode = c.type;
		u8 text[256];
		s32 icon = 0;
		MakeFileInfoText(info, text, icon);
		EXPECT_EQ(c.icon, icon) << c.name;
	}
}

TEST(CMyFileInfoText, SizesAreShortAndGroupedAndLongTextsAreCut)
{
	const struct {
		u32 size;
		const char *line;
	} cases[] = {
		{0, "0K (0 bytes)"}, {999, "<1K (999 bytes)"}, {1536, "1K (1,536 bytes)"},
		{2147483647, "2047.9M (2,147,483,647 bytes)"}, {2147483648u, "2048M (2,147,483,648 bytes)"},
		{4294967295u, "4095.9M (4,294,967,295 bytes)"}, {1000000000, "953.6M (1,000,000,000 bytes)"},
	};
	for (const auto &c : cases) {
		SMyFileInfoReply info = {};
		info.size = c.size;
		u8 text[256];
		s32 icon;
		MakeFileInfoText(info, text, icon);
		EXPECT_EQ(std::string("\r\r") + c.line + "\r\r", PText(text)) << c.size;
	}
	SMyFileInfoReply full = {};
	_CopyPString(full.typeText, P(std::string(31, 't').c_str()), 31);
	_CopyPString(full.creatorText, P(std::string(15, 'c').c_str()), 15);
	full.size = 4294967295u;
	full.created = {2024, 0, 86400 * 100};
	full.modified = full.created;
	u8 text[256];
	s32 icon;
	MakeFileInfoText(full, text, icon);
	// With the longest type (31) and creator (15) texts, the first 47 bytes are those two joined
	// by one \r.
	EXPECT_EQ(std::string(31, 't') + "\r" + std::string(15, 'c'), PText(text).substr(0, 47));
	EXPECT_LE(text[0], 255);
}

}	// namespace
