/*
 * Answers chat, message and account requests for a standalone peer from an in-memory world of
 * users and accounts. Answer decodes a request body with PeerDecodeChatRequest and hands it to
 * AnswerDecoded, which picks a handler by request type; each handler returns an SAnswer carrying
 * an error, a reply field list, requests to send afterwards and a note. mInvited and mSubjects
 * keep per-chat state across calls, so a chat's members and subject depend on earlier 112, 113 and
 * 120 requests. Accounts added by AddAccount or a 350 request live only in mAccounts.
 */
#include "CPeerCommunity.h"
#include <sstream>

namespace {

// Reads two hex digits per byte; a trailing odd digit is ignored.
TBytes FromHex(const std::string &inText)
{
	TBytes out;
	for (size_t i = 0; i + 1 < inText.size(); i += 2) out.push_back((u8)strtoul(inText.substr(i, 2).c_str(), nullptr, 16));
	return out;
}

}	// namespace

// Parses "login password hex name", the name being the rest of the line after leading spaces. "-"
// stands for no password, and the hex must be 16 digits, giving 8 access bytes. An empty login or
// another hex length returns false and adds nothing.
bool CPeerCommunity::AddAccount(const std::string &inRest)
{
	std::istringstream s(inRest);
	SAccount a;
	std::string hex;
	s >> a.login >> a.password >> hex;
	std::getline(s >> std::ws, a.name);
	if (a.login.empty() || hex.size() != 16) return false;
	if (a.password == "-") a.password.clear();
	a.access = FromHex(hex);
	mAccounts.push_back(a);
	return true;
}

// These are the types AnswerDecoded has a case for; any other type gets an empty default answer.
bool CPeerCommunity::Serves(u16 inType)
{
	switch (inType) {
	case 105: case 108: case 110: case 112: case 113: case 114: case 115: case 116: case 120: case 303:
	case 350: case 351: case 352: case 353: case 355:
		return true;
	}
	return false;
}

// Returns the first user with that id, or null.
const SPeerUser *CPeerCommunity::User(u32 inID) const
{
	for (const SPeerUser &u : mUsers)
		if (u.id == inID) return &u;
	return nullptr;
}

// Matches an account by its display name against the user's name, not by login.
const CPeerCommunity::SAccount *CPeerCommunity::AccountOf(const SPeerUser &inUser) const
{
	for (const SAccount &a : mAccounts)
		if (a.name == inUser.name) return &a;
	return nullptr;
}

// As a server writes it: the account's login between "Account:    " and "\rAddress:    ".
std::string CPeerCommunity::InfoText(const SPeerUser &inUser) const
{
	const SAccount *a = AccountOf(inUser);
	// Users without a matching account show as "guest"; lines are separated by "\r".
	std::string login = a ? a->login : "guest";
	return "Name:       " + inUser.name + "\rAccount:    " + login + "\rAddress:    127.0.0.1\rIcon:       " +
		std::to_string(inUser.icon) + "\r\r-------- File Downloads ---------\r\rNone.\r";
}

// The world's users the chat was opened with or invited, and the client itself.
std::vector<SPeerUser> CPeerCommunity::Members(u32 inChatID) const
{
	std::vector<SPeerUser> out;
	auto at = mInvited.find(inChatID);
	if (at != mInvited.end())
		for (u32 id : at->second)
			if (const SPeerUser *u = User(id)) out.push_back(*u);
	// When no invited user is online, the world's first user stands in; the client itself always
	// comes last.
	if (out.empty() && !mUsers.empty()) out.push_back(mUsers.front());
	SPeerUser self;
	self.id = mClientID;
	self.name = mClientName;
	out.push_back(self);
	return out;
}

CPeerCommunity::SAnswer CPeerCommunity::Answer(u16 inType, const TBytes &inRequest)
{
	// Decoding problems do not stop the answer: the handler still runs and the problem is put in
	// front of its note, as "problem: X; joined chat 3".
	SPeerChatRequest r = PeerDecodeChatRequest(inType, inRequest);
	SAnswer a = AnswerDecoded(r);
	if (!r.problem.empty()) a.note = "problem: " + r.problem + (a.note.empty() ? "" : "; " + a.note);
	return a;
}

CPeerCommunity::SAnswer CPeerCommunity::AnswerDecoded(const SPeerChatRequest &r)
{
	SAnswer a;
	switch (r.type) {
	case 105: return Chat(r);
	case 108: return Message(r);
	case 112: return NewChat(r);
	case 115: return Join(r);
	case 303: return ClientInfo(r);
	case 352: return OpenAccount(r);
	case 350: case 351: case 353: return ChangeAccount(r);
	// Only noted; nothing is sent.
	case 110:
		a.note = "disconnect user " + std::to_string(r.userIDs.empty() ? 0 : r.userIDs[0]) + " option " +
			std::to_string(r.option);
		return a;
	case 355:
		// Echoes the 101 text back to the client as a 355 request.
		a.requests.push_back({355, CPeerFields().Add(101, r.text).Bytes()});
		a.note = "broadcast to everyone";
		return a;
	case 113: {
		u32 user = r.userIDs.empty() ? 0 : r.userIDs[0];
		a.hasReply = false;
		// Records even a user ID of 0 or one not online; Members later skips IDs with no user.
		mInvited[r.chatID].push_back(user);
		// The invited user comes at once.
		if (const SPeerUser *u = User(user)) a.requests.push_back({117, PeerUserChangeList(*u, r.chatID)});
		a.note = "invited user " + std::to_string(user) + " into chat " + std::to_string(r.chatID);
		return a;
	}
	case 114: a.hasReply = false; a.note = "invitation to chat " + std::to_string(r.chatID) + " declined"; return a;
	case 116: a.hasReply = false; a.note = "left chat " + std::to_string(r.chatID); return a;
	case 120:
		a.hasReply = false;
		// Stored so a later 115 join returns this subject; announced as 119 with the chat ID and
		// the subject.
		mSubjects[r.chatID] = r.subject;
		a.requests.push_back({119, CPeerFields().Add(114, PeerInteger(r.chatID)).Add(115, r.subject).Bytes()});
		a.note = "subject of chat " + std::to_string(r.chatID) + " set";
		return a;
	}
	return a;
}

// Said back to everybody in the chat, the sender's name in front.
CPeerCommunity::SAnswer CPeerCommunity::Chat(const SPeerChatRequest &inRequest)
{
	SAnswer a;
	a.hasReply = false;
	// With hasAlternate the line reads "\r *** name text", otherwise "\r name:  text".
	std::string line = inRequest.hasAlternate ? "\r *** " + mClientName + " " + inRequest.text
											   : "\r " + mClientName + ":  " + inRequest.text;
	CPeerFields f;
	// The chat ID goes in only for a private chat, ahead of the text.
	if (inRequest.hasChatID) f.Add(114, PeerInteger(inRequest.chatID));
	f.Add(101, line);
	a.requests.push_back({106, f.Bytes()});
	a.note = std::string(inRequest.hasChatID ? "private" : "public") + " chat echoed";
	return a;
}

// The receiver thanks the sender, quoting what it got; a reply (a message with a quote) is not answered again.
CPeerCommunity::SAnswer CPeerCommunity::Message(const SPeerChatRequest &inRequest)
{
	SAnswer a;
	u32 to = inRequest.userIDs.empty() ? 0 : inRequest.userIDs[0];
	const SPeerUser *u = User(to);
	if (!u) {
		a.error = "That user is not online.";
		return a;
	}
	// Only option 1 without a quote is answered, so a thank-you, which carries a quote, never
	// triggers another; other messages get the default answer.
	if (inRequest.option != 1 || inRequest.hasQuote) return a;
	SPeerMessage m;
	m.userID = u->id;
	m.name = u->name;
	m.option = 1;
	m.text = "Thank you for your message.";
	m.quote = inRequest.text;
	a.requests.push_back({104, PeerMessageList(m)});
	a.note = "message to user " + std::to_string(to) + " answered";
	return a;
}

CPeerCommunity::SAnswer CPeerCommunity::NewChat(const SPeerChatRequest &inRequest)
{
	SAnswer a;
	const SPeerUser *u = inRequest.userIDs.empty() ? nullptr : User(inRequest.userIDs[0]);
	if (!u) {
		a.error = "That user is not online.";
		return a;
	}
	// Chat IDs come from mNextChatID and are never reused; all requested user IDs become the
	// chat's invitees.
	u32 id = mNextChatID++;
	mInvited[id] = inRequest.userIDs;
	CPeerFields f;
	f.Add(114, PeerInteger(id));
	// The icon is cast to u16 before encoding, so -2 goes out as 65534, the two bytes FF FE.
	f.Add(103, PeerInteger(u->id)).Add(104, PeerInteger((u16)u->icon)).Add(112, PeerInteger(u->flags));
	f.Add(102, u->name);
	a.list = f.Bytes();
	a.note = "private chat " + std::to_string(id) + " with user " + std::to_string(u->id);
	return a;
}

CPeerCommunity::SAnswer CPeerCommunity::Join(const SPeerChatRequest &inRequest)
{
	SAnswer a;
	CPeerFields f;
	auto subject = mSubjects.find(inRequest.chatID);
	// A chat with no stored subject gets an empty 115, then one 300 record per member.
	f.Add(115, subject == mSubjects.end() ? std::string() : subject->second);
	for (const SPeerUser &u : Members(inRequest.chatID)) f.Add(300, PeerUserRecord(u));
	a.list = f.Bytes();
	a.note = "joined chat " + std::to_string(inRequest.chatID);
	return a;
}

CPeerCommunity::SAnswer CPeerCommunity::ClientInfo(const SPeerChatRequest &inRequest)
{
	SAnswer a;
	const SPeerUser *u = inRequest.userIDs.empty() ? nullptr : User(inRequest.userIDs[0]);
	if (!u) {
		a.error = "That user is not online.";
		return a;
	}
	a.list = CPeerFields().Add(102, u->name).Add(101, InfoText(*u)).Bytes();
	return a;
}

CPeerCommunity::SAnswer CPeerCommunity::OpenAccount(const SPeerChatRequest &inRequest)
{
	SAnswer a;
	// Uses the first account whose login matches; login and password go out inverted, and the
	// password is left out when empty.
	for (const SAccount &acc : mAccounts) {
		if (acc.login != inRequest.login) continue;
		CPeerFields f;
		f.Add(102, acc.name).Add(105, PeerInverted(acc.login));
		if (!acc.password.empty()) f.Add(106, PeerInverted(acc.password));
		f.Add(110, acc.access);
		a.list = f.Bytes();
		a.note = "account " + acc.login + " opened";
		return a;
	}
	a.error = "There is no account of that login.";
	return a;
}

// 350 makes, 351 deletes, 353 changes an account of the world, for as long as the program runs.
CPeerCommunity::SAnswer CPeerCommunity::ChangeAccount(const SPeerChatRequest &inRequest)
{
	SAnswer a;
	// Linear search by login; found decides every branch below.
	auto at = mAccounts.begin();
	while (at != mAccounts.end() && at->login != inRequest.login) ++at;
	bool found = at != mAccounts.end();
	if (inRequest.type == 350) {
		if (found) {
			a.error = "That login is taken.";
			return a;
		}
		// Values follow SAccount's order: login, password, name, access.
		mAccounts.push_back(SAccount{inRequest.login, inRequest.password, inRequest.name, inRequest.access});
		a.note = "account " + inRequest.login + " created";
		return a;
	}
	if (!found) {
		a.error = "There is no account of that login.";
		return a;
	}
	if (inRequest.type == 351) {
		// Returns right after erase, so the invalidated iterator is not used again.
		mAccounts.erase(at);
		a.note = "account " + inRequest.login + " deleted";
		return a;
	}
	at->name = inRequest.name;
	at->access = inRequest.access;
	// passwordUnchanged keeps the old password; otherwise the new one replaces it, and an empty
	// one clears it.
	if (!inRequest.passwordUnchanged) at->password = inRequest.password;
	a.note = "account " + inRequest.login + " modified, password " +
		(inRequest.passwordUnchanged ? "unchanged" : inRequest.password.empty() ? "cleared" : "changed");
	return a;
}
