// The test peer as a console program: serves one scenario of a small world on a loopback port, logs what it read
// and stops by itself after its time-out, on Ctrl+C, or (with --once) when the first client has gone.
#include <winsock2.h>
#include "Win.h"
#include "CPeerCommunity.h"
#include "CPeerFileTree.h"
#include "CTrackerPeer.h"
#include "CPeerNews.h"
#include "CTransferPeer.h"
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// The session port; transfers listen one above it, on 5501.
const u16 kDefaultPort = 5500;
// Also becomes both peers' read time-out in milliseconds (300000).
const u32 kDefaultSeconds = 300;
// How long Session waits for data before it checks the push file and the pending end again.
const u32 kPollMillisecs = 100;
// DescribeFields quotes these fields instead of printing a number, even when they fit in four
// bytes.
const u16 kTextFields[] = {100, 101, 102, 152, 153, 162, 201, 205, 206, 210, 211, 213, 215, 322, 327, 328, 329, 333};	// shown as text even when short

// Set by the console handler; main's wait loop polls it.
std::atomic<bool> gStop(false);

// Everything the world file sets, with these defaults where it is silent. The session thread and
// the transfer thread both use files.
struct SWorld {
	std::string serverName = "Corvane Test Server";
	u32 version = 151;
	u32 bannerID = 0;
	std::string agreement;
	std::vector<SPeerUser> users;
	TBytes access;	// 354's 8 bytes; empty: not sent
	std::string goodbye = "The test server is closing.";
	CPeerFileTree files;
	CPeerNews news;
	CPeerCommunity community;
	u32 agreementImageType = 0;	// 152: 1 a page's address, 3 JPEG, 4 GIF, 5 BMP, 6 PICT; 0 none
	TBytes agreementImage;	// 151
	std::string agreementImageAddress;	// 153, for type 1
	std::string serverBannerType;	// 122's 152; empty: no server banner
	std::string serverBannerAddress;	// 153: the page of "URL ", else the image's link (empty: absent)
	TBytes serverBanner;	// served for 212 over the transfer port
	CPeerFileTree::SHold serverBannerHold;	// its first transfer's parts; none when its list is empty
};

// ServeTransfers checks this reference before it hands a connection to the tree.
const u32 kServerBannerRef = 0x0BA22E12;	// the reference 212's reply gives

// Filled by ParseArguments; world stays empty unless --world is given.
struct SOptions {
	u16 port = kDefaultPort;
	std::string world, scenario = "world", log;
	std::string after;	// the scenario's ending waits until this file exists
	std::string push;	// lines appended to this file are sent as transactions of the server's own
	u32 seconds = kDefaultSeconds;
	bool once = false;
};

// Each line goes to stdout and to the log file, with both flushed at once so a test reading the
// log sees every line as it is written. The mutex keeps lines from the session, transfer and
// tracker threads whole. An empty path or a failed fopen leaves only stdout.
class CLog {
public:
	void Open(const std::string &inPath) { if (!inPath.empty()) mFile = fopen(inPath.c_str(), "w"); }
	~CLog() { if (mFile) fclose(mFile); }
	void Line(const std::string &inText)
	{
		std::lock_guard<std::mutex> g(mLock);
		for (FILE *f : {stdout, mFile}) {
			if (!f) continue;
			fprintf(f, "%s\n", inText.c_str());
			fflush(f);
		}
	}

private:
	FILE *mFile = nullptr;
	std::mutex mLock;
};

CLog gLog;

// Any console event sets gStop. Returning TRUE marks the event handled, so main's loop can log the
// stop and return normally.
BOOL WINAPI OnConsoleSignal(DWORD)
{
	gStop = true;
	return TRUE;
}

// Reads two hex digits at a time, so "0AFF" gives {0x0A, 0xFF}. An odd last digit is dropped, so
// "0AF" gives {0x0A}.
TBytes FromHex(const std::string &inText)
{
	TBytes out;
	for (size_t i = 0; i + 1 < inText.size(); i += 2) out.push_back((u8)strtoul(inText.substr(i, 2).c_str(), nullptr, 16));
	return out;
}

// "URL ADDRESS" (a page), or "TYPE FILE [LINK]" (TYPE of up to four characters, padded with blanks: JPEG, GIFf,
// BMP, PICT or any other).
bool ReadServerBanner(const std::string &inRest, SWorld &ioWorld)
{
	std::istringstream r(inRest);
	std::string type, where;
	r >> type >> where;
	if (type.empty() || type.size() > 4 || where.empty()) return false;
	// The type is padded with blanks to four characters: "BMP" becomes "BMP " and "URL" becomes
	// "URL ".
	ioWorld.serverBannerType = (type + "    ").substr(0, 4);
	// A page needs no file, so the address is sent as field 153.
	if (type == "URL") {
		ioWorld.serverBannerAddress = where;
		return true;
	}
	// The optional link; without one the address stays empty and 153 is left out.
	r >> ioWorld.serverBannerAddress;
	std::ifstream image(where, std::ios::binary);
	if (!image) return false;
	ioWorld.serverBanner.assign(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
	return true;
}

// One setting a line: name, version, banner, agreement (lines joined by returns), user ID ICON FLAGS NAME,
// account LOGIN PASSWORD ACCESSHEX NAME (CPeerCommunity), access HEX, goodbye TEXT, agreementimage TYPE FILE (the
// agreement's image, 152 and 151; type 1 gives a page's address, 153, instead of a file), serverbanner (122 once the
// user list went out, ReadServerBanner), serverbannerhold FILE N... (its first transfer held), the folder tree's
// folder, file, files and alias lines (CPeerFileTree) and the news' bundle, category, article and board lines
// (CPeerNews); '#' starts a comment. Names the line that is wrong.
bool ReadWorld(const std::string &inPath, SWorld &ioWorld)
{
	std::ifstream in(inPath);
	if (!in) return false;
	std::string line;
	// number counts every line, blank and comment lines included, so an error names the line as it
	// stands in the file.
	for (u32 number = 1; std::getline(in, line); number++) {
		// Accepts files with CRLF line ends.
		if (!line.empty() && line.back() == '\r') line.pop_back();
		if (line.empty() || line[0] == '#') continue;
		std::istringstream s(line);
		std::string key, rest;
		s >> key;
		// Parsed before rest is taken because the numbers come first. A number that fails to parse
		// leaves 0, and the user is still added.
		if (key == "user") {
			SPeerUser u;
			int id = 0, icon = 0, flags = 0;
			s >> id >> icon >> flags;
			std::getline(s >> std::ws, u.name);
			u.id = (u16)id, u.icon = (s16)icon, u.flags = (u16)flags;
			ioWorld.users.push_back(u);
			continue;
		}
		// rest is the line after the key, without its leading blanks.
		std::getline(s >> std::ws, rest);
		if (key == "account") {
			if (ioWorld.community.AddAccount(rest)) continue;
			fprintf(stderr, "line %u: a malformed account line\n", number);
			return false;
		}
		// The file tree owns these keys; its first refusal stops the whole read.
		if (key == "folder" || key == "file" || key == "files" || key == "alias" || key == "cut" || key == "item" ||
			key == "queue" || key == "hold" || key == "content") {
			if (ioWorld.files.AddLine(key, rest)) continue;
			fprintf(stderr, "line %u: a malformed %s line, or a name already taken\n", number, key.c_str());
			return false;
		}
		if (key == "bundle" || key == "category" || key == "article" || key == "board") {
			if (ioWorld.news.AddLine(key, rest)) continue;
			fprintf(stderr, "line %u: a malformed %s line, or a name already taken\n", number, key.c_str());
			return false;
		}
		if (key == "name") ioWorld.serverName = rest;
		else if (key == "version") ioWorld.version = (u32)strtoul(rest.c_str(), nullptr, 10);
		else if (key == "banner") ioWorld.bannerID = (u32)strtoul(rest.c_str(), nullptr, 10);
		else if (key == "agreement") ioWorld.agreement += (ioWorld.agreement.empty() ? "" : "\r") + rest;
		else if (key == "access") ioWorld.access = FromHex(rest);
		else if (key == "goodbye") ioWorld.goodbye = rest;
		else if (key == "agreementimage") {
			std::istringstream r(rest);
			std::string file;
			// The type comes first; the rest of the line is a file path, or for type 1 an address,
			// which is not read from disk.
			r >> ioWorld.agreementImageType;
			std::getline(r >> std::ws, file);
			if (ioWorld.agreementImageType == 1) {
				ioWorld.agreementImageAddress = file;
				continue;
			}
			std::ifstream image(file, std::ios::binary);
			if (!image) {
				fprintf(stderr, "line %u: cannot read %s\n", number, file.c_str());
				return false;
			}
			ioWorld.agreementImage.assign(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
		}
		else if (key == "serverbanner") {
			if (!ReadServerBanner(rest, ioWorld)) {
				fprintf(stderr, "line %u: expected serverbanner URL ADDRESS or serverbanner TYPE FILE [LINK]\n", number);
				return false;
			}
		}
		else if (key == "serverbannerhold") {
			std::istringstream r(rest);
			if (!CPeerFileTree::ReadHold(r, ioWorld.serverBannerHold)) {
				fprintf(stderr, "line %u: expected serverbannerhold FILE N...\n", number);
				return false;
			}
		}
		else {
			fprintf(stderr, "line %u: no such setting %s\n", number, key.c_str());
			return false;
		}
	}
	// Only now, since an alias may name a target that a later line defines.
	ioWorld.files.ResolveAliases();
	// The community gets the final user list, after every user line.
	ioWorld.community.SetUsers(ioWorld.users);
	return true;
}

// Prints bytes 32 to 126 as they are, except quote and backslash; a return as \r; anything else as
// \xHH. So 'a', 0x0D, 0x22 gives "a\r\x22" in quotes.
std::string Printable(const TBytes &inBytes)
{
	std::string out = "\"";
	for (u8 c : inBytes) {
		if (c >= 32 && c < 127 && c != '"' && c != '\\') out += (char)c;
		else if (c == '\r') out += "\\r";
		else {
			char hex[8];
			snprintf(hex, sizeof(hex), "\\x%02X", c);
			out += hex;
		}
	}
	return out + "\"";
}

// The password the test expects (--password); only compared, never logged.
std::string gExpectedPassword;

// What the log says of a password field instead of its text.
std::string DescribePassword(const TBytes &inField)
{
	std::string plain;
	for (u8 c : inField) plain.push_back((char)~c);
	if (!gExpectedPassword.empty())
		return plain == gExpectedPassword ? ", matches once inverted" : ", does not match once inverted";
	bool printable = true;
	for (char c : plain) printable = printable && (u8)c >= 32 && (u8)c < 127;
	return printable ? ", plain text once inverted" : ", not plain text once inverted";
}

// Every field by id and size; texts shown, the password only by its size.
std::string DescribeFields(const TBytes &inList)
{
	std::vector<std::pair<u16, TBytes>> fields;
	// A list that will not parse is described only by its size.
	if (!PeerParseFields(inList, fields)) return "malformed field list (" + std::to_string(inList.size()) + " bytes)";
	if (fields.empty()) return "no fields";
	std::string out;
	for (const auto &f : fields) {
		out += out.empty() ? "" : "; ";
		out += std::to_string(f.first) + " (" + std::to_string(f.second.size()) + " bytes";
		if (f.first == 106) {
			out += DescribePassword(f.second) + ")";
			continue;
		}
		if (f.first == 151) {	// image data: its size says enough
			out += ")";
			continue;
		}
		out += ")";
		// Field 105 is shown in full after inverting its bytes.
		if (f.first == 105) {
			TBytes plain;
			for (u8 c : f.second) plain.push_back((u8)~c);
			out += " " + Printable(plain);
			continue;
		}
		std::vector<std::string> levels;
		// These fields are decoded as paths and shown as slash-separated text.
		if ((f.first == 202 || f.first == 212 || f.first == 325) && PeerDecodePath(f.second, levels)) {
			std::string path = PeerPathText(levels);
			out += " " + Printable(TBytes(path.begin(), path.end()));
			continue;
		}
		u32 value;
		bool isText = false;
		for (u16 id : kTextFields) isText = isText || f.first == id;
		// A field of up to four bytes that reads as an integer and is not listed in kTextFields
		// prints as "= N"; everything else is quoted.
		if (!isText && PeerReadInteger(f.second, value) && f.second.size() <= 4)
			out += " = " + std::to_string(value);
		else out += " " + Printable(f.second);
	}
	return out;
}

// Runs one client at a time on the session port's thread. Only mEnded is reset for each
// connection; mServerID, mLoginName, mEndPending and mPushRead carry over to the next client.
class CServer {
public:
	CServer(CSessionPeer &inPeer, SWorld &inWorld, const SOptions &inOptions)
		: mPeer(inPeer), mWorld(inWorld), mOptions(inOptions)
	{
	}
	void Serve();
	bool Done() const { return mDone; }

private:
	bool Handshake();
	void Session();
	bool Handle(const SPeerTransaction &inTransaction);
	void OnLogin(const SPeerTransaction &inTransaction);
	void OnUserList(const SPeerTransaction &inTransaction);
	void OnFiles(const SPeerTransaction &inTransaction);
	void OnNews(const SPeerTransaction &inTransaction);
	void OnCommunity(const SPeerTransaction &inTransaction);
	void Push();
	bool EndDue();
	void End();
	void SendOddBurst();
	void SendAgreement();
	bool Send(const TBytes &inBytes, const std::string &inWhat);
	void Reply(const SPeerTransaction &inTransaction, const TBytes &inList, u32 inError = 0,
		const std::string &inWhat = "");
	void Request(u16 inType, const TBytes &inList, const std::string &inWhat);

	CSessionPeer &mPeer;
	SWorld &mWorld;	// its folder tree changes as the clients ask
	const SOptions &mOptions;
	// Ids for transactions the server starts. Each is incremented before use, so the first is 1.
	u32 mServerID = 0;
	std::string mLoginName;	// the poster of what this client posts
	bool mEnded = false;
	bool mEndPending = false;	// the scenario ends the session once the user list went out
	std::streamoff mPushRead = 0;	// how much of the push file has been sent
	// Read by main's thread to stop the program.
	std::atomic<bool> mDone{false};
};

void CServer::Serve()
{
	// n numbers the connections for the log.
	for (u32 n = 1; !mPeer.Stopping(); n++) {
		// Returns without setting mDone, so main stops on the time-out, not as done.
		if (!mPeer.EnsureConnection()) return;	// stopped, or nobody came: the time-out ends the program
		gLog.Line("connection " + std::to_string(n));
		// Clears the previous connection's End so the new session runs.
		mEnded = false;
		if (Handshake()) Session();
		mPeer.CloseConnection();
		gLog.Line("connection " + std::to_string(n) + " closed");
		if (mOptions.once) break;
	}
	mDone = true;
}

bool CServer::Handshake()
{
	// The client's handshake has a fixed 12 bytes.
	TBytes h(12);
	if (!mPeer.RecvExact(h.data(), 12)) {
		gLog.Line("handshake: cut short");
		return false;
	}
	std::string problem = PeerCheckHandshake(h);
	gLog.Line("read handshake " + Printable(h) + (problem.empty() ? " ok" : ": " + problem));
	TBytes reply;
	// badmagic replies with a different first word instead of the protocol magic, and refuse
	// replies with error 1.
	PeerPut32(reply, mOptions.scenario == "badmagic" ? 0x48545450 : kPeerMagicTRTP);
	PeerPut32(reply, mOptions.scenario == "refuse" ? 1 : 0);
	// A bad client handshake gets no reply at all.
	if (!problem.empty()) return false;
	Send(reply, "handshake reply " + Printable(reply));
	// refuse and badmagic end the connection after their reply, with no session.
	return mOptions.scenario != "refuse" && mOptions.scenario != "badmagic";
}

void CServer::Session()
{
	SPeerTransaction t;
	while (!mEnded && !mPeer.Stopping()) {
		// Checked before each read, so a waiting end fires as soon as the --after file appears,
		// even if the client sends nothing.
		if (mEndPending && EndDue()) {
			End();
			continue;
		}
		if (!mOptions.push.empty()) Push();
		// While polling is needed, waits at most kPollMillisecs and loops back to check again.
		// Otherwise the read below blocks until data comes or the read time-out passes.
		if ((mEndPending || !mOptions.push.empty()) && !mPeer.WaitForData(kPollMillisecs)) continue;
		// A failed read, or a false from Handle, leaves the loop.
		if (!mPeer.ReadOneTransaction(t) || !Handle(t)) break;
	}
	// The session ended without End: a failed read or a stop.
	if (!mEnded) gLog.Line("closed by the client");
}

// What a client must take in its stride, in one send: privileges longer than their 8 bytes, an unknown type, a
// server banner and a disconnect message without text.
void CServer::SendOddBurst()
{
	const std::pair<u16, TBytes> requests[] = {
		{354, CPeerFields().Add(110, TBytes(10, 0xFF)).Bytes()},
		{999, CPeerFields().Add(101, "unknown").Bytes()},
		{122, CPeerFields().Add(152, "URL ").Add(153, "http://127.0.0.1:9/").Bytes()},
		{111, CPeerFields().Bytes()},
	};
	TBytes all;
	std::string what;
	for (const auto &r : requests) {
		TBytes p = PeerPacket(r.first, ++mServerID, false, 0, r.second);
		all.insert(all.end(), p.begin(), p.end());
		what += (what.empty() ? "" : ", ") + std::to_string(r.first);
	}
	Send(all, "burst of " + what);
}

// Without --after the end is due at once. Otherwise it is due once anything exists at that path.
bool CServer::EndDue()
{
	return mOptions.after.empty() || ::GetFileAttributesA(mOptions.after.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The disconnect scenarios send 111 first, with or without the goodbye text; "drop" only closes.
void CServer::End()
{
	mEndPending = false;
	const std::string &s = mOptions.scenario;
	if (s == "disconnect" || s == "disconnect-stay")
		Request(111, CPeerFields().Add(101, mWorld.goodbye).Bytes(), "disconnect message");
	if (s == "disconnect-bare") Request(111, CPeerFields().Bytes(), "disconnect message without text");
	if (s == "disconnect-stay") return;	// the client ends the session itself
	gLog.Line("closing the connection");
	// Stops Session's loop, after which Serve closes the connection.
	mEnded = true;
}

bool CServer::Send(const TBytes &inBytes, const std::string &inWhat)
{
	// The whole buffer is sent in one call, and the log says whether it failed.
	bool ok = mPeer.SendAllBytes(inBytes.data(), (u32)inBytes.size());
	gLog.Line("sent " + inWhat + (ok ? "" : " (failed)"));
	return ok;
}

// inWhat stands for the fields in the log, for a listing whose fields would fill pages.
void CServer::Reply(const SPeerTransaction &inTransaction, const TBytes &inList, u32 inError, const std::string &inWhat)
{
	Send(PeerPacket(inTransaction.header.type, inTransaction.header.id, true, inError, inList),
		"reply " + std::to_string(inTransaction.header.type) + " id " + std::to_string(inTransaction.header.id) +
			(inError ? " error " + std::to_string(inError) : "") + ": " + (inWhat.empty() ? DescribeFields(inList) : inWhat));
}

void CServer::Request(u16 inType, const TBytes &inList, const std::string &inWhat)
{
	// A server-started transaction with a fresh id and no error.
	Send(PeerPacket(inType, ++mServerID, false, 0, inList), std::to_string(inType) + " " + inWhat);
}

// Every transaction is logged; replies from the client are only logged. Types not handled here go
// to community, then files, then news, in that order, and any other type gets an empty reply.
bool CServer::Handle(const SPeerTransaction &inTransaction)
{
	const SPeerHeader &h = inTransaction.header;
	gLog.Line("read " + std::to_string(h.type) + " id " + std::to_string(h.id) + (h.isReply ? " (a reply)" : "") + ": " +
		DescribeFields(inTransaction.data));
	if (h.isReply) return true;
	switch (h.type) {
	case 107: OnLogin(inTransaction); break;
	case 121:
	case 304: {
		// 121 and 304 both carry user information, and the flag tells the decoder which one it is
		// reading. A name in it becomes the client's name in the community.
		SPeerUserInfo info = PeerDecodeUserInfo(inTransaction.data, h.type == 121);
		if (!info.problem.empty()) gLog.Line("problem: " + info.problem);
		if (info.hasName) mWorld.community.SetClientName(info.name);
		if (h.type == 121) Reply(inTransaction, CPeerFields().Bytes());
		break;	// 304 has no reply
	}
	case 300: OnUserList(inTransaction); break;
	case 212:	// the server banner's download: its reference and size
		// Gives the fixed reference and the banner's size; a world with no banner answers size 0.
		// The bytes themselves go over the transfer port.
		Reply(inTransaction, CPeerFields().Add(107, PeerInteger(kServerBannerRef))
			.Add(108, PeerInteger((u32)mWorld.serverBanner.size())).Bytes());
		break;
	default:
		if (CPeerCommunity::Serves(h.type)) {
			OnCommunity(inTransaction);
			break;
		}
		if (CPeerFileTree::Serves(h.type)) {
			OnFiles(inTransaction);
			break;
		}
		if (CPeerNews::Serves(h.type)) {
			OnNews(inTransaction);
			break;
		}
		Reply(inTransaction, CPeerFields().Bytes());
		break;
	}
	return true;
}

void CServer::OnLogin(const SPeerTransaction &inTransaction)
{
	SPeerLogin login = PeerDecodeLogin(inTransaction.data);
	if (!login.problem.empty()) gLog.Line("problem: " + login.problem);
	// Kept as the poster of this client's news and board posts.
	mLoginName = login.login;
	SPeerLoginReply reply;
	// login-error answers error 1 with a text, version -1 and no server name; nothing follows it.
	if (mOptions.scenario == "login-error") {
		reply.version = -1;
		reply.hasServerName = false;
		reply.error = 1;
		reply.hasErrorText = true;
		reply.errorText = "The test server refuses this login.";
		Reply(inTransaction, PeerLoginReplyList(reply), reply.error);
		return;
	}
	// The old scenario's 149 is below 150, so no agreement is sent.
	u32 version = mOptions.scenario == "old" ? 149 : mWorld.version;
	reply.version = version;
	reply.bannerID = mWorld.bannerID;
	reply.serverName = mWorld.serverName;
	bool early = mOptions.scenario == "early-agreement";
	// early-agreement sends 109 before the login reply. Otherwise the agreement follows the reply
	// and the optional 354.
	if (early && version >= 150) SendAgreement();
	Reply(inTransaction, PeerLoginReplyList(reply));
	if (!mWorld.access.empty()) Request(354, CPeerFields().Add(110, mWorld.access).Bytes(), "user access");
	if (!early && version >= 150) SendAgreement();
}

void CServer::SendAgreement()
{
	SPeerAgreement a;
	a.hasText = !mWorld.agreement.empty();
	a.text = mWorld.agreement;
	// noAgreement is also set when the world has no agreement text.
	if (mOptions.scenario == "no-agreement" || !a.hasText) a.noAgreement = 1;
	// The image fields go only when the world set an image type.
	if (mWorld.agreementImageType) {
		PeerPut16(a.imageType, (u16)mWorld.agreementImageType);
		a.image = mWorld.agreementImage;
		a.hasImageAddress = !mWorld.agreementImageAddress.empty();
		a.imageAddress = mWorld.agreementImageAddress;
	}
	// The list is built twice: once to send and once to describe in the log.
	Request(109, PeerAgreementList(a), "agreement: " + DescribeFields(PeerAgreementList(a)));
}

void CServer::OnUserList(const SPeerTransaction &inTransaction)
{
	const std::string &s = mOptions.scenario;
	std::vector<SPeerUser> users = mWorld.users;
	// Adds a name longer than a client keeps and a record whose claimed name size, 2000, exceeds
	// its five-byte name.
	if (s == "odd") {
		SPeerUser longName, lying;
		longName.id = 900;
		longName.name = std::string(70, 'L');	// past the 63 a client keeps
		lying.id = 901;
		lying.name = "Short";
		lying.nameSize = 2000;	// claims more name than its field holds
		users.push_back(longName);
		users.push_back(lying);
	}
	Reply(inTransaction, PeerUserListList(users));
	if (s == "odd") SendOddBurst();
	// Announced with 122 only when the world has a server banner, after the list and any burst.
	if (!mWorld.serverBannerType.empty()) {
		CPeerFields f;
		f.Add(152, mWorld.serverBannerType);
		if (!mWorld.serverBannerAddress.empty()) f.Add(153, mWorld.serverBannerAddress);
		Request(122, f.Bytes(), "server banner: " + DescribeFields(f.Bytes()));
	}
	// The ending scenarios arm only here, so a session ends after the client has asked for the
	// user list.
	mEndPending = s == "disconnect" || s == "disconnect-stay" || s == "disconnect-bare" || s == "drop";
	if (mEndPending && !mOptions.after.empty()) gLog.Line("waiting for " + mOptions.after);
}

void CServer::OnFiles(const SPeerTransaction &inTransaction)
{
	// A successful 200 logs the tree's note in place of the long field dump; any other request
	// logs the note and then the fields. An error sends error 1 with the tree's list.
	CPeerFileTree::SAnswer a = mWorld.files.Answer(inTransaction.header.type, inTransaction.data);
	bool isListing = inTransaction.header.type == 200 && a.error.empty();
	if (!a.note.empty() && !isListing) gLog.Line(a.note);
	Reply(inTransaction, a.list, a.error.empty() ? 0 : 1, isListing ? a.note : "");
}

// Listings and articles are logged by what they hold; a board message goes to the client after the reply.
void CServer::OnNews(const SPeerTransaction &inTransaction)
{
	CPeerNews::SAnswer a = mWorld.news.Answer(inTransaction.header.type, inTransaction.data, mLoginName);
	// 370, 371 and 400 are logged by their note when they succeed; other news types log the note
	// and then the fields.
	bool isRead = a.error.empty() && (inTransaction.header.type == 370 || inTransaction.header.type == 371 ||
		inTransaction.header.type == 400);
	if (!a.note.empty() && !isRead) gLog.Line(a.note);
	Reply(inTransaction, a.list, a.error.empty() ? 0 : 1, isRead ? a.note : "");
	// The board message goes out as 102 after the reply, with field 101.
	if (!a.push.empty()) Request(102, CPeerFields().Add(101, a.push).Bytes(), "board message");
}

void CServer::OnCommunity(const SPeerTransaction &inTransaction)
{
	CPeerCommunity::SAnswer a = mWorld.community.Answer(inTransaction.header.type, inTransaction.data);
	if (!a.note.empty()) gLog.Line(a.note);
	// hasReply false means the request gets no reply. An error text becomes field 100, and an
	// empty list is sent as an empty field list.
	if (a.hasReply) {
		TBytes list = !a.error.empty() ? CPeerFields().Add(100, a.error).Bytes() : a.list.empty() ? CPeerFields().Bytes() : a.list;
		Reply(inTransaction, list, a.error.empty() ? 0 : 1);
	}
	// The community's own transactions follow the reply in order, each with a new server id.
	for (const auto &r : a.requests) Request(r.first, r.second, DescribeFields(r.second));
}

// A text of a push line: \r, \t, \\ and \xHH stand for their bytes.
TBytes PushText(const std::string &inText)
{
	// "a\tb\x41" gives 'a', tab, 'b', 0x41. Any other escaped character stands for itself, so "\\"
	// gives one backslash, and a lone trailing backslash is kept.
	TBytes out;
	for (size_t i = 0; i < inText.size(); i++) {
		char c = inText[i];
		if (c != '\\' || i + 1 == inText.size()) {
			out.push_back((u8)c);
			continue;
		}
		char e = inText[++i];
		if (e == 'r') out.push_back('\r');
		else if (e == 't') out.push_back('\t');
		else if (e == 'x' && i + 2 < inText.size()) {
			out.push_back((u8)strtoul(inText.substr(i + 1, 2).c_str(), nullptr, 16));
			i += 2;
		} else out.push_back((u8)e);
	}
	return out;
}

// A push line: the type, then fields separated by tabs: ID=NUMBER (2 or 4 bytes), ID:TEXT, ID#HEX, and
// 300@ID,ICON,FLAGS,NAME (a user record). False for a malformed line.
bool ParsePush(const std::string &inLine, u16 &outType, TBytes &outList)
{
	std::vector<std::string> parts;
	std::string part;
	std::istringstream s(inLine);
	while (std::getline(s, part, '\t')) parts.push_back(part);
	// The type must be a number other than 0.
	if (parts.empty() || !(outType = (u16)strtoul(parts[0].c_str(), nullptr, 10))) return false;
	CPeerFields f;
	for (size_t i = 1; i < parts.size(); i++) {
		const std::string &p = parts[i];
		size_t at = p.find_first_of("=:#@");
		// Each field needs an id before its first '=', ':', '#' or '@'; a field that starts with
		// one of them fails the line.
		if (at == std::string::npos || !at) return false;
		// "104\t101:hi\t113=5" gives type 104, field 101 with the text "hi", and field 113 with
		// the integer 5.
		u16 id = (u16)strtoul(p.substr(0, at).c_str(), nullptr, 10);
		std::string value = p.substr(at + 1);
		if (p[at] == '=') f.Add(id, PeerInteger((u32)strtoul(value.c_str(), nullptr, 10)));
		else if (p[at] == ':') f.Add(id, PushText(value));
		else if (p[at] == '#') f.Add(id, FromHex(value));
		else {
			// "7,128,0,Guest" gives id 7, icon 128, flags 0 and the name "Guest". The name takes
			// the rest of the value, commas included.
			SPeerUser u;
			std::istringstream r(value);
			std::string n;
			std::getline(r, n, ',');
			u.id = (u16)strtoul(n.c_str(), nullptr, 10);
			std::getline(r, n, ',');
			u.icon = (s16)strtol(n.c_str(), nullptr, 10);
			std::getline(r, n, ',');
			u.flags = (u16)strtoul(n.c_str(), nullptr, 10);
			std::getline(r, u.name);
			f.Add(id, PeerUserRecord(u));
		}
	}
	outList = f.Bytes();
	return true;
}

// Sends each whole line appended to the push file since the last look.
void CServer::Push()
{
	// The file is reopened on each look and read from where the last whole line ended.
	std::ifstream in(mOptions.push, std::ios::binary);
	if (!in) return;
	in.seekg(mPushRead);
	std::string line;
	// A last line without its newline sets eof and is skipped. mPushRead then stays before it, so
	// the line is read again once its newline has been written.
	while (std::getline(in, line) && !in.eof()) {
		mPushRead = in.tellg();
		if (!line.empty() && line.back() == '\r') line.pop_back();
		// Blank and comment lines count as read and are not looked at again.
		if (line.empty() || line[0] == '#') continue;
		u16 type;
		TBytes list;
		if (ParsePush(line, type, list)) Request(type, list, "pushed: " + DescribeFields(list));
		else gLog.Line("problem: a malformed push line: " + line);
	}
}

// The transfer port: each connection opens with "CRXF", the reference, the size and the type; the server banner's
// reference (type 2, size 0) gets the banner's bytes (held in parts the first time when a hold line says so), the
// tree does the rest, and a connection whose header is wrong or unknown is closed with no byte sent.
void ServeTransfers(CTestPeer &ioPort, CPeerFileTree &ioFiles, const TBytes &inServerBanner,
	CPeerFileTree::SHold inBannerHold)
{
	// One connection at a time; when EnsureConnection fails, the thread ends.
	while (!ioPort.Stopping() && ioPort.EnsureConnection()) {
		// Sixteen bytes: the magic at 0, the reference at 4, the size at 8, the type at 12, and
		// two bytes at 14 that must be zero.
		u8 h[16];
		if (!ioPort.RecvExact(h, 16)) {
			gLog.Line("transfer: header cut short");
		} else if (PeerGet32(h) != 0x43525846 || PeerGet16(h + 14) != 0) {
			gLog.Line("transfer: header " + Printable(TBytes(h, h + 16)) + " refused");
		} else {
			u32 ref = PeerGet32(h + 4);
			// The banner is matched by its reference together with size 0 and type 2; anything
			// else goes to the tree.
			if (ref == kServerBannerRef && PeerGet32(h + 8) == 0 && PeerGet16(h + 12) == 2) {
				std::string problem;
				if (!inBannerHold.at.empty()) {
					problem = CPeerFileTree::SendHeld(ioPort, inServerBanner, inBannerHold,
						[](const std::string &inLine) { gLog.Line("transfer server banner: " + inLine); });
					// inBannerHold is this thread's copy, so clearing it makes later banner
					// transfers send the bytes whole.
					inBannerHold.at.clear();
				} else if (!ioPort.SendAllBytes(inServerBanner.data(), (u32)inServerBanner.size())) {
					problem = "failed";
				}
				gLog.Line("transfer server banner: " + std::to_string(inServerBanner.size()) + " bytes" +
					(problem.empty() ? "" : " (" + problem + ")"));
				ioPort.CloseConnection();
				continue;
			}
			// The tree closes unknown references itself, and each line it logs is tagged with the
			// reference.
			std::string note = ioFiles.Transfer(ref, PeerGet32(h + 8), PeerGet16(h + 12), ioPort,
				[ref](const std::string &inLine) { gLog.Line("transfer " + std::to_string(ref) + ": " + inLine); });
			gLog.Line("transfer " + std::to_string(PeerGet32(h + 4)) + ": " + note);
		}
		// Every connection is closed after its header is handled, whatever the outcome.
		ioPort.CloseConnection();
	}
}

bool ParseArguments(int argc, char **argv, SOptions &outOptions)
{
	// An unknown option, or one that lacks its value, fails the whole parse; --help is handled by
	// main before this.
	for (int i = 1; i < argc; i++) {
		std::string a = argv[i];
		bool hasValue = i + 1 < argc;
		if (a == "--once") outOptions.once = true;
		else if (a == "--port" && hasValue) outOptions.port = (u16)strtoul(argv[++i], nullptr, 10);
		else if (a == "--world" && hasValue) outOptions.world = argv[++i];
		else if (a == "--scenario" && hasValue) outOptions.scenario = argv[++i];
		else if (a == "--log" && hasValue) outOptions.log = argv[++i];
		else if (a == "--after" && hasValue) outOptions.after = argv[++i];
		else if (a == "--push" && hasValue) outOptions.push = argv[++i];
		else if (a == "--password" && hasValue) gExpectedPassword = argv[++i];
		else if (a == "--timeout" && hasValue) outOptions.seconds = (u32)strtoul(argv[++i], nullptr, 10);
		else return false;
	}
	const char *known[] = {"world", "old", "early-agreement", "no-agreement", "login-error", "refuse", "badmagic",
		"disconnect", "disconnect-stay", "disconnect-bare", "drop", "odd"};
	for (const char *k : known)
		if (outOptions.scenario == k) return outOptions.seconds > 0;
	return false;
}

// The console server is a tracker too with --tracker-port N (0: a free port): it lists the world's server, so a
// person trying the client sees it in Servers, and with --tracker-list FILE the servers of that file too, one a
// line: NAME|DESCRIPTION|A.B.C.D:PORT|USERS. Both options are taken out of the arguments.
struct STrackerOptions {
	// A port of 0 asks for a free port.
	int port = -1;	// -1: no tracker
	std::string list;
};

STrackerOptions TakeTrackerOptions(int &ioArgc, char **ioArgv)
{
	STrackerOptions out;
	// Each tracker option is removed with its value by shifting later arguments down two places; i
	// stays put, so the argument moved into its place is checked next. "prog --tracker-port 0
	// --once" becomes "prog --once" with argc 2. A tracker option given last, without a value,
	// stays and is later refused by ParseArguments.
	for (int i = 1; i + 1 < ioArgc;) {
		std::string a = ioArgv[i];
		// Text that is not a number gives 0, a free port.
		if (a == "--tracker-port") out.port = (int)strtoul(ioArgv[i + 1], nullptr, 10);
		else if (a == "--tracker-list") out.list = ioArgv[i + 1];
		else {
			i++;
			continue;
		}
		// The bound j + 2 <= ioArgc also moves down the null at argv[argc].
		for (int j = i; j + 2 <= ioArgc; j++) ioArgv[j] = ioArgv[j + 2];
		ioArgc -= 2;
	}
	return out;
}

bool ReadTrackerList(const std::string &inPath, std::vector<SPeerServer> &ioServers)
{
	std::ifstream in(inPath);
	if (!in) return false;
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty() && line.back() == '\r') line.pop_back();
		if (line.empty() || line[0] == '#') continue;
		std::vector<std::string> part;
		std::istringstream s(line);
		for (std::string p; std::getline(s, p, '|');) part.push_back(p);
		unsigned a[4] = {0, 0, 0, 0}, port = 0;
		if (part.size() != 4 || sscanf(part[2].c_str(), "%u.%u.%u.%u:%u", &a[0], &a[1], &a[2], &a[3], &port) != 5)
			return false;
		SPeerServer server;
		// Each number is cut to a byte, so a value over 255 wraps.
		for (int i = 0; i < 4; i++) server.address[i] = (u8)a[i];
		server.port = (u16)port;
		server.users = (u16)strtoul(part[3].c_str(), nullptr, 10);
		server.name = part[0];
		server.desc = part[1];
		ioServers.push_back(server);
	}
	return true;
}

std::unique_ptr<CTrackerPeer> StartTracker(const STrackerOptions &inOptions, const SWorld &inWorld, u16 inServerPort,
	u32 inSeconds)
{
	// A negative port means no tracker.
	if (inOptions.port < 0) return nullptr;
	std::unique_ptr<CTrackerPeer> tracker(new CTrackerPeer((u16)inOptions.port));
	if (!tracker->Port()) {
		gLog.Line("cannot listen as a tracker on 127.0.0.1:" + std::to_string(inOptions.port));
		return nullptr;
	}
	// The tracker's read time-out matches the session's.
	tracker->SetReadTimeout(inSeconds * 1000);
	SPeerServer server;
	// The world's own server is listed first, on the session port, with its user count.
	server.port = inServerPort;
	server.users = (u16)inWorld.users.size();
	server.name = inWorld.serverName;
	server.desc = "A test server on this machine";
	std::vector<SPeerServer> servers = {server};
	// A list that cannot be read is only logged; the tracker still starts with the servers read so
	// far.
	if (!inOptions.list.empty() && !ReadTrackerList(inOptions.list, servers))
		gLog.Line("cannot read the tracker list " + inOptions.list);
	gLog.Line("tracker listening on 127.0.0.1:" + std::to_string(tracker->Port()));
	tracker->ServeListings(servers, [](const std::string &inLine) { gLog.Line(inLine); });
	return tracker;
}

// The usage that main prints for --help and after bad arguments.
const char *kUsage =
	"usage: corvane_peer [--port N (5500; 0: a free one)] [--world FILE] [--scenario world|old|"
	"early-agreement|no-agreement|login-error|refuse|badmagic|disconnect|disconnect-stay|disconnect-bare|"
	"drop|odd] [--after FILE (the disconnect or drop waits for it)] [--push FILE (lines appended to it are sent)] "
	"[--log FILE] [--timeout SECONDS (300)] "
	"[--once] [--password TEXT (the log then says whether 106 matches it)] [--help]\n"
	"  [--tracker-port N (also a tracker listing the world's server; 0: a free port)] "
	"[--tracker-list FILE (more servers it lists: NAME|DESCRIPTION|A.B.C.D:PORT|USERS a line)]\n";

// The longer description that only --help prints.
const char *kServes =
	"It serves, on 127.0.0.1, the world of the --world file (tests/peer/world.txt):\n"
	"  handshake  TRTP, protocol CRVN version 1.2 (refused or answered wrongly by the scenarios refuse, badmagic)\n"
	"  107 login  the server name, version 151 (149 with old), the banner id; then 354 access and 109 agreement\n"
	"  121 agreed, 304 user information (no reply), 300 the world's users\n"
	"  200 folder listing: the world's folder tree, any folder of it (error 1 with a text for an unknown one)\n"
	"  202 download or view, 203 upload (with resume: the partial upload is \"name.cpf\"), over the transfer port\n"
	"             one above: the files' bytes are made from their names and sizes, uploads are kept in memory;\n"
	"             210 folder download (its items in order, each file resumed from its \"name.cpf\"), 213 folder\n"
	"             upload (1 send, 2 resume from \"name.cpf\", 3 skip what is there whole); each file's crc32 logged\n"
	"  204 delete, 205 new folder, 206 information, 207 rename and comment, 208 move, 209 make alias:\n"
	"             on the tree in memory, for as long as the program runs (error 1 with a text when the item or\n"
	"             folder is missing or the name is taken)\n"
	"  370 bundle listing, 371 article listing, 400 article: the world's news (threaded from version 150)\n"
	"  380 delete, 381 new bundle, 382 new category, 410 post, 411 delete article: on the news in memory\n"
	"  101 the flat board (version 149 with old), 103 a post to it, which is pushed back as 102\n"
	"  105 chat   echoed back to the chat, \"\\r NAME:  TEXT\" (Alt: \"\\r *** NAME TEXT\"), NAME the client's own\n"
	"  108 private message: answered by its receiver with a 104 that quotes it (not a reply); 110 disconnect: logged\n"
	"  112 new private chat, 113 invite (the user joins at once: 117), 115 join, 114 decline, 116 leave,\n"
	"  120 subject (announced back as 119); 303 client information, naming the user's account\n"
	"  350 to 353 the world's accounts: new, delete, open, modify; 355 broadcast: sent back to everybody\n"
	"  any other  an empty reply\n"
	"--push FILE: each line appended to it goes out as a transaction: TYPE, then tab-separated fields\n"
	"  ID=NUMBER, ID:TEXT (\\r \\t \\xHH), ID#HEX, 300@ID,ICON,FLAGS,NAME\n"
	"With --tracker-port it is also a tracker (CRTK version 1) listing the world's server and the --tracker-list ones.\n"
	"Every request read and every reply sent is logged (a password only by its size).\n"
	"World file lines: name TEXT, version N, banner N, agreement TEXT (one line each), user ID ICON FLAGS NAME,\n"
	"  account LOGIN PASSWORD ACCESSHEX NAME (- for no password),\n"
	"  access HEX, goodbye TEXT, folder PATH [| COMMENT], file TYPE CREATOR SIZE PATH [| COMMENT],\n"
	"  alias PATH = TARGET, files COUNT TYPE CREATOR SIZE PATH (its last level's \"#\" numbered 1 to COUNT);\n"
	"  paths are \"/\"-separated, \"\\xHH\" in a level is the byte HH, codes padded with blanks, \"-\" four zero\n"
	"  bytes; bundle PATH, category PATH, article CATEGORY ID PARENT POSTER | TITLE | TEXT (\\n a line break),\n"
	"  board TEXT (one line of the flat board each); cut N... (the next transfer connections, a number each,\n"
	"  close after N bytes of file streams), item FOLDER HEX (that folder's download also offers this raw item),\n"
	"  queue NAME POS... (the next downloads of NAME are told 116 = POS, one each), hold NAME FILE N... (the next\n"
	"  transfer of NAME waits after N bytes, each N, until FILE exists, and deletes it), content PATH = FILE (the\n"
	"  file at PATH, made by a file line before, serves FILE's bytes); agreementimage TYPE FILE (1 ADDRESS: an\n"
	"  image page's address); serverbanner URL ADDRESS or serverbanner TYPE FILE [LINK] (122 after the user list;\n"
	"  212 and the transfer port, type 2, give the file), serverbannerhold FILE N... (its first transfer waits as\n"
	"  a hold line's does).\n";

}

int main(int argc, char **argv)
{
	// Runs first, so neither the --help check nor ParseArguments sees the tracker options.
	STrackerOptions trackerOptions = TakeTrackerOptions(argc, argv);
	SOptions options;
	// --help wins wherever it appears, before the other arguments are checked.
	for (int i = 1; i < argc; i++)
		if (std::string(argv[i]) == "--help") {
			printf("%s\n%s", kUsage, kServes);
			return 0;
		}
	if (!ParseArguments(argc, argv, options)) {
		fprintf(stderr, "%s", kUsage);
		return 2;
	}
	SWorld world;
	// Without --world the defaults stand, with empty files and news.
	if (!options.world.empty() && !ReadWorld(options.world, world)) {
		fprintf(stderr, "cannot read the world file %s\n", options.world.c_str());
		return 2;
	}
	// Opened only after the world is read, so world errors go to stderr alone.
	gLog.Open(options.log);
	::SetConsoleCtrlHandler(OnConsoleSignal, TRUE);
	int code = 0;
	{
		// The session port and the transfer port one above it.
		SPeerPair pair;
		// With a given port, transfers take the next one up; port 0 lets PeerAdjacentPorts pick a
		// free adjacent pair.
		if (options.port) {
			pair.session.reset(new CSessionPeer(options.port));
			pair.transfer.reset(new CTransferPeer((u16)(options.port + 1)));
		} else pair = PeerAdjacentPorts();
		if (!pair.session || !pair.session->Port() || !pair.transfer->Port()) {
			gLog.Line("cannot listen on 127.0.0.1:" + std::to_string(options.port) + " and the port above it");
			return 1;
		}
		CSessionPeer &peer = *pair.session;
		peer.SetReadTimeout(options.seconds * 1000);
		pair.transfer->SetReadTimeout(options.seconds * 1000);
		gLog.Line("listening on 127.0.0.1:" + std::to_string(peer.Port()) + " (transfers " +
			std::to_string(pair.transfer->Port()) + "), scenario " + options.scenario);
		std::unique_ptr<CTrackerPeer> tracker = StartTracker(trackerOptions, world, peer.Port(),
			options.seconds);
		CServer server(peer, world, options);
		// The session runs CServer::Serve on its own thread while this thread waits below.
		peer.Run([&server](CTestPeer &) { server.Serve(); });
		// The transfer thread shares world.files with the session; the tree takes its own
		// recursive lock.
		pair.transfer->Run([&world](CTestPeer &p) {
			ServeTransfers(p, world.files, world.serverBanner, world.serverBannerHold);
		});
		u32 waited = 0;
		// waited counts the 50-millisecond sleeps, not the clock, so the time-out can run a little
		// long.
		while (!gStop && !server.Done() && waited < options.seconds * 1000) {
			::Sleep(50);
			waited += 50;
		}
		gLog.Line(gStop ? "stopping: signal" : server.Done() ? "stopping: done" : "stopping: time-out");
		// Exit codes: 0 for done or a signal, 1 when listening fails, 2 for bad arguments or a bad
		// world file, and 3 for the time-out.
		if (!gStop && !server.Done()) code = 3;
	}	// the peer's destructor ends the thread's reads
	return code;
}
