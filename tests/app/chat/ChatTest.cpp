/*
 * Helpers shared by the chat tests: wire bytes written by hand, field lists over them, hits,
 * access sets, a test application that answers and records message boxes, and the session fixture.
 * SetUp makes the application and its permanent windows. LogIn queues the peer's whole script
 * before connecting. Mark and PeerDone let the test wait until the peer has run every step queued
 * so far. TearDown disconnects, kills the tasks and deletes the application.
 */
#include "ChatTest.h"
#include "CMyUserList.h"
#include "UFieldData.h"
#include "UMemory.h"

// A negative inSizeField writes the name's real length. Any other value is written as the size
// whatever the name holds, so a record can claim more or fewer bytes than follow it.
TBytes UserRecordBytes(u16 inID, s16 inIcon, u16 inFlags, const std::string &inName, s32 inSizeField)
{
	u16 size = inSizeField < 0 ? (u16)inName.size() : (u16)inSizeField;
	TBytes r;
	// The four u16 values go in the order id, icon, flags, size. The signed icon keeps its bits
	// through the cast.
	for (u16 v : {inID, (u16)inIcon, inFlags, size}) PeerPut16(r, v);
	for (char c : inName) r.push_back((u8)c);
	return r;
}

TBytes FieldListBytes(const std::vector<std::pair<u16, TBytes>> &inFields)
{
	TBytes wire;
	// The field count comes first, then each field's id, its size and its bytes, as the header
	// describes.
	PeerPut16(wire, (u16)inFields.size());
	for (const auto &f : inFields) {
		PeerPut16(wire, f.first);
		PeerPut16(wire, (u16)f.second.size());
		for (u8 b : f.second) wire.push_back(b);
	}
	return wire;
}

TFieldData NewFieldList(const TBytes &inWire)
{
	return UFieldData::New(UMemory::NewHandle(inWire.data(), (u32)inWire.size()), 0);
}

TBytes Bytes(const std::string &inText) { return TBytes(inText.begin(), inText.end()); }

std::string ItemName(const SMyUserListItem *inItem)
{
	// The name is length-prefixed: byte 0 is the count. A null item gives an empty string.
	return inItem ? std::string((const char *)inItem->name + 1, inItem->name[0]) : std::string();
}

void SendHit(CWindow *inWindow, u32 inID, u32 inType, u32 inParam, const TBytes &inData)
{
	SHitMsgData hit = {};
	hit.id = inID;
	hit.type = inType;
	hit.param = inParam;
	hit.dataSize = (u16)inData.size();
	// The copy is skipped when there is no data, so an empty hit carries only its id, type and
	// param.
	if (!inData.empty()) UMemory::Copy(hit.data, inData.data(), (u32)inData.size());
	gApp->WindowHit(inWindow, hit);
}

SMyUserAccess AccessOf(std::initializer_list<u32> inBits)
{
	SMyUserAccess a;
	// Everything is cleared first, so only the bits listed end up set.
	CMyAccess::ClearAll(a);
	for (u32 bit : inBits) CMyAccess::SetAccess(a, bit, true);
	return a;
}

#include "CMyUserListView.h"
#include "CMyUserListWin.h"
#include "CMyPrivMsgWin.h"
#include "CTextView.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UEditText.h"
#include "UTransport.h"

u16 CChatTestApp::AskMessageBox(s32 inID, const u8 *inText)
{
	asked.push_back({inID, PText(inText)});
	// Each question is recorded before it is answered. Answers are taken from the front of the
	// queue, and once it is empty every question gets 2.
	if (answers.empty()) return 2;
	u16 a = answers.front();
	answers.pop_front();
	return a;
}

void CChatTestApp::DisplayStandardMessage(const u8 *inTitle, const u8 *inText, s32 inIconID, s32 inSoundID)
{
	// The base call runs first so its own record is kept, then the title is appended.
	CTestApp::DisplayStandardMessage(inTitle, inText, inIconID, inSoundID);
	titles.push_back(PText(inTitle));
	// boxDepth counts nested messages. If duringBox shows another standard message, depth reaches
	// 2 inside it and deepestBox keeps that maximum after both return.
	boxDepth++;
	if (boxDepth > deepestBox) deepestBox = boxDepth;
	if (duringBox) duringBox();
	boxDepth--;
}

SPeerUser User(u16 inID, const std::string &inName, u16 inFlags, s16 inIcon)
{
	SPeerUser u;
	u.id = inID;
	u.name = inName;
	u.flags = inFlags;
	u.icon = inIcon;
	return u;
}

void CMyChatSession::SetUp()
{
	try {
		UApplication::Init();
		UTransport::Init();
		// gApp is set before the permanent windows are made and the program's resources are used.
		mApp = new CChatTestApp;
		gApp = mApp;
		SMyPrefs prefs;
		CMyPrefs::SetDefaultRecord(prefs);
		mApp->MakePermanentWindows(prefs);
		UseProgramRez();
		// These statics are set for every session test. Any SError during start-up fails the test
		// with its type and id.
		CMyPrivMsgWin::sReturnGuard = 500;
		CMyUserListWin::sSearchDelay = 1000;
	} catch (const SError &err) {
		FAIL() << "start-up: " << err.type << "/" << err.id;
	}
}

void CMyChatSession::TearDown()
{
	// mApp stays null when an Init threw before it was created, so there is nothing to undo.
	if (!mApp) return;
	mApp->DoDisconnect();
	mApp->KillAllTasks();
	delete mApp;
	// gApp is cleared so no later code reaches the deleted application.
	gApp = nullptr;
}

void CMyChatSession::LogIn(u16 inVersion, const std::vector<SPeerUser> &inUsers, const TBytes &inAccess)
{
	// The peer's script is queued before DoConnect: handshake, login and its reply. Below version
	// 150 it then expects user info. From 150 on it sends the access bits and an agreement with no
	// text, then waits for the agreed reply, and the user list follows either way.
	mPeer.AcceptHandshake();
	mPeer.ExpectLogin();
	SPeerLoginReply reply;
	reply.version = inVersion;
	mPeer.ReplyLogin(reply);
	if (inVersion < 150) {
		mPeer.ExpectSetUserInfo();
	} else {
		mPeer.SendUserAccess(inAccess);
		SPeerAgreement agreement;
		agreement.hasText = false;
		agreement.noAgreement = 1;
		mPeer.SendAgreement(agreement);
		mPeer.ExpectAgreed();
		mPeer.ReplyAgreed();
	}
	mPeer.ExpectUserList();
	mPeer.ReplyUserList(inUsers);
	// The mark is queued after the whole script, so mMarked reaching mMarks means every step has
	// run.
	Mark();
	std::string address = "127.0.0.1:" + std::to_string(mPeer.Port());
	mApp->DoConnect(P(address.c_str()), nullptr, P("guest"), P(""), false);
	// Login is complete when the client is agreed, the peer has passed the mark and the user list
	// holds as many users as were sent.
	ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && mMarked >= mMarks && Users().GetItemCount() == inUsers.size(); }))
		<< "steps " << mPeer.StepsDone() << (mPeer.Failed() ? " failed" : "");
	// The user list task finishes after the list has come.
	ASSERT_TRUE(Loop([&] {
		// Task list indices start at 1.
		for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
			if (!mApp->mTaskList.GetItem(i)->mIsFinished) return false;
		return true;
	}));
}

void CMyChatSession::Mark()
{
	// mMarks counts marks requested here. The peer step increments the atomic mMarked when the
	// peer reaches it.
	mMarks++;
	mPeer.Run([this](CTestPeer &) { mMarked++; });
}

bool CMyChatSession::PeerDone(u32 inMillisecs)
{
	// Waiting stops early on a peer failure, and the result is false then. It is true only when
	// every mark was reached without one.
	return Loop([&] { return mMarked >= mMarks || mPeer.Failed(); }, inMillisecs) && !mPeer.Failed();
}

bool CMyChatSession::Loop(const std::function<bool()> &inDone, u32 inMillisecs)
{
	return RunLoopUntil(inDone, inMillisecs);
}

CMyUserListView &CMyChatSession::Users()
{
	return *mApp->mConnectedUsersWin->mViews.list;
}

void CMyChatSession::SelectUser(CMyUserListView &inList, u16 inID)
{
	inList.DeselectAll();
	// FindByID gives 0 for an unknown id, and then nothing stays selected.
	if (u32 index = inList.mUserList.FindByID(inID)) inList.SetItemSelect(index, true);
}

void CMyChatSession::TypeInto(CTextView *inView, const std::string &inText)
{
	// The text is set directly, with no key events.
	inView->SetText(inText.data(), (u32)inText.size());
}
