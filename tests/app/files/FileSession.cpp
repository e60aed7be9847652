/*
 * Logs the application in to the scripted peer as guest and tracks the peer's progress by marks:
 * each Mark queues a peer step that raises mMarked, so mMarked reaching mMarks means every step
 * queued earlier has run.
 */
#include "FileSession.h"
#include <string>

void CFileSessionTest::Connect(bool inKeepStartupPath)
{
	QueueLogin();
	StartConnect(inKeepStartupPath);
}

void CFileSessionTest::QueueLogin()
{
	mPeer.AcceptHandshake();
	mPeer.ExpectLogin();
	SPeerLoginReply reply;
	reply.version = 149;
	mPeer.ReplyLogin(reply);
	mPeer.ExpectSetUserInfo();
	mPeer.ExpectUserList();
	mPeer.ReplyUserList({});
	Mark();
	// StartConnect waits for this mark, not for later ones.
	mLoginMark = mMarks;
}

void CFileSessionTest::StartConnect(bool inKeepStartupPath)
{
	std::string address = "127.0.0.1:" + std::to_string(mPeer.Port());
	mApp->DoConnect(P(address.c_str()), nullptr, P("guest"), P(""), inKeepStartupPath);
	ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && mMarked >= mLoginMark; }));
}

void CFileSessionTest::Mark()
{
	mMarks++;
	mPeer.Run([this](CTestPeer &) { mMarked++; });
}

bool CFileSessionTest::PeerDone()
{
	return Loop([&] { return mMarked >= mMarks && !mPeer.Failed(); }) && !mPeer.Failed();
}
