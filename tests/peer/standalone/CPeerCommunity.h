#pragma once
// The console server's people: public and private chat echoed back, private messages answered by their receiver,
// client information, disconnects, accounts to create, open, change and delete, and broadcasts. Its wire code is
// the peer's own (CSessionPeer).
#include "CSessionPeer.h"
#include <map>

class CPeerCommunity {
public:
	// World lines (after their key): "account LOGIN PASSWORD ACCESSHEX NAME" ("-" for no password).
	bool AddAccount(const std::string &inRest);
	void SetUsers(const std::vector<SPeerUser> &inUsers) { mUsers = inUsers; }
	void SetClientName(const std::string &inName) { mClientName = inName; }	// from 121 and 304
	void SetClientID(u16 inID) { mClientID = inID; }

	static bool Serves(u16 inType);

	// The answer to one request: the reply (none for the types a server does not answer), and what the server
	// then sends on its own. note says what happened, for the log.
	struct SAnswer {
		bool hasReply = true;
		TBytes list;
		std::string error;	// the reply carries error 1 and the text as field 100
		std::vector<std::pair<u16, TBytes>> requests;
		std::string note;
	};
	SAnswer Answer(u16 inType, const TBytes &inRequest);

private:
	struct SAccount {
		std::string login, password, name;
		TBytes access;
	};
	const SPeerUser *User(u32 inID) const;
	const SAccount *AccountOf(const SPeerUser &inUser) const;	// the account named like the user, or null
	std::string InfoText(const SPeerUser &inUser) const;
	std::vector<SPeerUser> Members(u32 inChatID) const;

	SAnswer AnswerDecoded(const SPeerChatRequest &inRequest);
	SAnswer Chat(const SPeerChatRequest &inRequest);
	SAnswer Message(const SPeerChatRequest &inRequest);
	SAnswer NewChat(const SPeerChatRequest &inRequest);
	SAnswer Join(const SPeerChatRequest &inRequest);
	SAnswer ClientInfo(const SPeerChatRequest &inRequest);
	SAnswer OpenAccount(const SPeerChatRequest &inRequest);
	SAnswer ChangeAccount(const SPeerChatRequest &inRequest);

	std::vector<SPeerUser> mUsers;
	std::vector<SAccount> mAccounts;
	std::map<u32, std::string> mSubjects;	// of the private chats opened so far
	std::map<u32, std::vector<u32>> mInvited;	// the users each private chat was opened with or invited
	std::string mClientName = "guest";
	u16 mClientID = 0;
	u32 mNextChatID = 7;
};
