/*
 * Builds tracker-protocol bytes and scripts a tracker on CTestPeer's step queue. PeerServerRecord
 * encodes one server. PeerServerListMessage puts records behind a total and wraps them with
 * PeerTrackerMessage as type 1. PeerNumberedServers makes varied sample servers. CTrackerPeer's
 * steps go through Run, so they run on the peer thread in queue order; the greeting they read is
 * kept in mGreeting under mGreetingLock, and GreetingProblem checks it from any thread.
 */
#include "CTrackerPeer.h"

TBytes PeerTrackerGreeting(u32 inMagic, u16 inVersion)
{
	TBytes out;
	PeerPut32(out, inMagic);
	PeerPut16(out, inVersion);
	return out;
}

TBytes PeerServerRecord(const SPeerServer &inServer)
{
	// Address bytes go out in array order, so the default 127, 0, 0, 1 is sent as 7F 00 00 01.
	TBytes out(inServer.address, inServer.address + 4);
	PeerPut16(out, inServer.port);
	PeerPut16(out, inServer.users);
	PeerPut16(out, 0);
	for (const std::string *text : {&inServer.name, &inServer.desc}) {
		// Each text is cut to 255 bytes so its length fits in the single length byte; a 300-byte
		// name sends FF and then 255 bytes.
		size_t n = text->size() < 255 ? text->size() : 255;
		out.push_back((u8)n);
		out.insert(out.end(), text->begin(), text->begin() + (long)n);
	}
	return out;
}

TBytes PeerTrackerMessage(u16 inType, const TBytes &inData)
{
	TBytes out;
	PeerPut16(out, inType);
	PeerPut16(out, (u16)inData.size());
	out.insert(out.end(), inData.begin(), inData.end());
	return out;
}

TBytes PeerServerListMessage(u16 inTotal, const std::vector<SPeerServer> &inServers, const TBytes &inTail)
{
	TBytes data;
	PeerPut16(data, inTotal);
	PeerPut16(data, 0);
	for (const SPeerServer &s : inServers) {
		TBytes r = PeerServerRecord(s);
		data.insert(data.end(), r.begin(), r.end());
	}
	data.insert(data.end(), inTail.begin(), inTail.end());
	// inTotal is written as given, not counted, so a test can announce more servers than it sends.
	return PeerTrackerMessage(1, data);
}

std::vector<SPeerServer> PeerNumberedServers(u32 inCount, u32 inFirst)
{
	std::vector<SPeerServer> out;
	for (u32 n = inFirst; n < inFirst + inCount; n++) {
		SPeerServer s;
		// Keeps the last octet in 1..250: n = 250 gives 1 and n = 251 gives 2.
		s.address[3] = (u8)(n % 250 + 1);
		s.port = (u16)(5500 + n % 7);
		s.users = (u16)(n % 100);
		s.name = "Server " + std::to_string(n);
		s.desc = "Room " + std::to_string(n);
		out.push_back(s);
	}
	return out;
}

void CTrackerPeer::ExpectGreeting()
{
	Run([this](CTestPeer &) {
		TBytes b(6);
		if (!RecvExact(b.data(), 6)) {
			MarkFailed();
			return;
		}
		std::lock_guard<std::mutex> g(mGreetingLock);
		mGreeting = b;
	});
}

void CTrackerPeer::ReplyGreeting(u32 inMagic, u16 inVersion)
{
	SendBytes(PeerTrackerGreeting(inMagic, inVersion));
}

void CTrackerPeer::SendServers(const std::vector<SPeerServer> &inServers, u32 inPerMessage)
{
	TBytes all;
	// The at == 0 test sends one message even for an empty list. Five servers with inPerMessage 2
	// give messages of 2, 2 and 1 records, each announcing 5.
	for (size_t at = 0; at < inServers.size() || at == 0; at += inPerMessage) {
		size_t end = at + inPerMessage < inServers.size() ? at + inPerMessage : inServers.size();
		std::vector<SPeerServer> part(inServers.begin() + (long)at, inServers.begin() + (long)end);
		TBytes m = PeerServerListMessage((u16)inServers.size(), part);
		all.insert(all.end(), m.begin(), m.end());
		// Stops after the single empty message, even when inPerMessage is 0.
		if (inServers.empty()) break;
	}
	// All messages leave in one send step; the split exists only inside the byte stream.
	SendBytes(all);
}

void CTrackerPeer::ServeListings(const std::vector<SPeerServer> &inServers,
	std::function<void(const std::string &)> inLog)
{
	Run([this, inServers, inLog](CTestPeer &) {
		// EnsureConnection fails once nobody connects within the read time-out, and that ends the
		// step.
		for (u32 n = 1; !Stopping() && EnsureConnection(); n++) {
			TBytes g(6);
			bool read = RecvExact(g.data(), 6);
			{
				std::lock_guard<std::mutex> lock(mGreetingLock);
				// A short read stores an empty greeting, so a greeting from an earlier connection
				// is never checked again.
				mGreeting = read ? g : TBytes();
			}
			std::string problem = GreetingProblem();
			inLog("tracker connection " + std::to_string(n) + ": " + (problem.empty() ? "greeting ok" : problem));
			if (problem.empty()) {
				TBytes all = PeerTrackerGreeting();
				TBytes list = PeerServerListMessage((u16)inServers.size(), inServers);
				all.insert(all.end(), list.begin(), list.end());
				bool sent = SendAllBytes(all.data(), (u32)all.size());
				inLog("tracker sent " + std::to_string(inServers.size()) + " servers" + (sent ? "" : " (failed)"));
			}
			// Closing lets the next pass of the loop accept a new client.
			CloseConnection();
		}
	});
}

void CTrackerPeer::ExpectNothingMoreUntilClosed()
{
	ReadUntilClosed();
}

TBytes CTrackerPeer::Greeting()
{
	std::lock_guard<std::mutex> g(mGreetingLock);
	return mGreeting;
}

std::string CTrackerPeer::GreetingProblem()
{
	TBytes g = Greeting();
	if (g.size() != 6) return "no greeting";
	if (PeerGet32(g.data()) != kPeerMagicCRTK) return "magic is not CRTK";
	// Any other version is reported with its number, for example "version 2".
	if (PeerGet16(g.data() + 4) != 1) return "version " + std::to_string(PeerGet16(g.data() + 4));
	return "";
}
