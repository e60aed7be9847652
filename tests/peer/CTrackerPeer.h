#pragma once
// A tracker for the tests, on the scripted peer's raw steps: it reads the client's 6-byte greeting, answers with
// its own, and sends listing messages built here from the tracker protocol's tables, split and timed as a script
// says. Its wire code is its own.
#include "CTestPeer.h"

const u32 kPeerMagicCRTK = 0x4352544B;	// "CRTK"

// One server as a tracker lists it.
struct SPeerServer {
	u8 address[4] = {127, 0, 0, 1};	// the dotted quad, first to last
	u16 port = 5500;
	u16 users = 0;
	std::string name;
	std::string desc;
};

TBytes PeerTrackerGreeting(u32 inMagic = kPeerMagicCRTK, u16 inVersion = 1);
// u32 address, u16 port, u16 users, 2 unused bytes, the name and the description each behind a length byte.
TBytes PeerServerRecord(const SPeerServer &inServer);
// A message: u16 type, u16 length, the data.
TBytes PeerTrackerMessage(u16 inType, const TBytes &inData);
// A type-1 message: u16 total, 2 unused bytes, the records; inTail is appended to the data (a partial record).
TBytes PeerServerListMessage(u16 inTotal, const std::vector<SPeerServer> &inServers, const TBytes &inTail = TBytes());
// inCount servers named "Server N" with the description "Room N", users N % 100, ports 5500 + N % 7.
std::vector<SPeerServer> PeerNumberedServers(u32 inCount, u32 inFirst = 1);

class CTrackerPeer : public CTestPeer {
public:
	using CTestPeer::CTestPeer;

	// Steps.
	void ExpectGreeting();	// 6 bytes into Greeting(); anything else read before the close fails the step
	void ReplyGreeting(u32 inMagic = kPeerMagicCRTK, u16 inVersion = 1);
	// The servers in messages of at most inPerMessage records each, every one announcing the whole count.
	void SendServers(const std::vector<SPeerServer> &inServers, u32 inPerMessage);

	// Step, until the peer stops or nobody comes within the read time-out: every connection gets the greeting
	// answered and the servers in one message, then is closed. inLog hears a line for each.
	void ServeListings(const std::vector<SPeerServer> &inServers, std::function<void(const std::string &)> inLog);

	TBytes Greeting();
	// Empty when the greeting was "CRTK" and version 1, else what was wrong.
	std::string GreetingProblem();
	// Step: what the client sends after its greeting, up to its close, into RawReads() (it should be nothing).
	void ExpectNothingMoreUntilClosed();

private:
	std::mutex mGreetingLock;
	TBytes mGreeting;	// written on the peer's thread
};
