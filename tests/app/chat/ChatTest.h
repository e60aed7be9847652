#pragma once
// What the chat, message and user tests share: wire bytes written out by hand, field lists made from them, hits.
#include "../AppTest.h"
#include "CTestPeer.h"
#include <string>
#include <vector>

// A 300 record as the server writes it: u16 id, i16 icon, u16 flags, u16 name size, the name.
TBytes UserRecordBytes(u16 inID, s16 inIcon, u16 inFlags, const std::string &inName, s32 inSizeField = -1);
// A field list in wire form from its fields: u16 count, then u16 id, u16 size and the bytes of each.
TBytes FieldListBytes(const std::vector<std::pair<u16, TBytes>> &inFields);
// A list the caller disposes, over those bytes.
TFieldData NewFieldList(const TBytes &inWire);
TBytes Bytes(const std::string &inText);
std::string ItemName(const struct SMyUserListItem *inItem);
// Delivers a hit to the application as its window would.
void SendHit(CWindow *inWindow, u32 inID, u32 inType, u32 inParam = 0, const TBytes &inData = {});
SMyUserAccess AccessOf(std::initializer_list<u32> inBits);

#include "CSessionPeer.h"
#include <atomic>
#include <deque>

// A user as the peer sends it in 300, 301 and 117.
SPeerUser User(u16 inID, const std::string &inName, u16 inFlags = 0, s16 inIcon = 128);

// An application whose questions the test answers, and that records how deep the boxes it shows were nested.
class CChatTestApp : public CTestApp {
public:
	u16 AskMessageBox(s32 inID, const u8 *inText) override;
	void DisplayStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID) override;

	std::deque<u16> answers;	// none left: 2
	std::vector<SBox> asked;
	std::vector<std::string> titles;	// of the standard messages, in order
	u32 boxDepth = 0, deepestBox = 0;
	std::function<void()> duringBox;	// runs inside each standard message, as its modal loop would
};

// A session with the peer, logged in as a server of the version given.
class CMyChatSession : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
	// Logs in and gets the user list; inAccess is 354's bits for a server of 150 and above.
	void LogIn(u16 inVersion, const std::vector<SPeerUser> &inUsers = {}, const TBytes &inAccess = TBytes(8, 0xFF));
	// A step after those queued: when it has run, so have they.
	void Mark();
	bool PeerDone(u32 inMillisecs = kTestPatience);
	bool Loop(const std::function<bool()> &inDone, u32 inMillisecs = kTestPatience);
	CMyUserListView &Users();
	void SelectUser(CMyUserListView &inList, u16 inID);
	void TypeInto(class CTextView *inView, const std::string &inText);

	CChatTestApp *mApp = nullptr;
	CSessionPeer mPeer;
	u32 mMarks = 0;
	std::atomic<u32> mMarked{0};
};
