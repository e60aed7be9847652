#pragma once
// A file session against the scripted peer: an old server (all privileges, no agreement) that the application
// logs in to as guest, and marks that tell when the peer has run the steps queued before them.
#include "../AppTest.h"
#include "CSessionPeer.h"
#include <atomic>

class CFileSessionTest : public AppTest {
protected:
	void Connect(bool inKeepStartupPath = false);	// QueueLogin, then StartConnect
	void QueueLogin();	// the server's side of the login, then a mark
	void StartConnect(bool inKeepStartupPath);	// connects, and waits for the login's mark and the agreement
	void Mark();	// a step after those queued: when it has run, so have they
	bool PeerDone();	// every mark reached, and the peer did not fail

	CSessionPeer mPeer;
	u32 mMarks = 0;
	std::atomic<u32> mMarked{0};

private:
	u32 mLoginMark = 0;
};
