#pragma once
// The login session on top of the scripted peer: the handshake answers, the login and its reply, the agreement,
// the own user information, the user list and what a server sends on its own. Its wire code is its own, written
// from the transaction tables, so a fault in the client's field lists cannot hide behind the same fault here.
#include "CTestPeer.h"
#include "PeerNews.h"

const u32 kPeerMagicTRTP = 0x54525450;	// "TRTP"
const u32 kPeerProtocolCRVN = 0x4352564E;	// "CRVN"

// Field values in wire form.
TBytes PeerInteger(u32 inValue);	// 2 bytes when the upper half is 0, else 4
bool PeerReadInteger(const TBytes &inField, u32 &outValue);	// 1, 2 or 4 or more bytes; false for 0 or 3
TBytes PeerInverted(const std::string &inText);	// every byte complemented, as the login sends its texts
std::string PeerText(const TBytes &inField);
const TBytes *PeerFind(const std::vector<std::pair<u16, TBytes>> &inFields, u16 inID);	// first with the id

// A whole transaction in wire form: the 20-byte header (one packet) and the list.
TBytes PeerPacket(u16 inType, u32 inID, bool inIsReply, u32 inError, const TBytes &inList);

// The 12 bytes the client opens with; empty when they are right, else what is wrong.
std::string PeerCheckHandshake(const TBytes &inBytes, u16 inSubVersion = 2);

// What a login request held.
struct SPeerLogin {
	bool hasLogin = false, hasPassword = false, hasVersion = false;
	std::string login, password;	// decoded back from their inverted form
	u32 version = 0;
	std::vector<u16> ids;	// every field id, in wire order
	std::string problem;	// empty when the request is well formed (160 = 151, no empty texts)
};
SPeerLogin PeerDecodeLogin(const TBytes &inList);

// The login reply; a negative number leaves its field out.
struct SPeerLoginReply {
	s64 version = 151;	// 160
	s64 bannerID = -1;	// 161
	bool hasServerName = true;
	std::string serverName = "Test Server";	// 162, sent whole, also past 31 bytes
	u32 error = 0;	// in the header
	bool hasErrorText = false;
	std::string errorText;	// 100
};
TBytes PeerLoginReplyList(const SPeerLoginReply &inReply);

// Agreement 109. Field 152 is given in wire form: PeerInteger (1, 3 to 6), PeerLittleEndianCode or anything.
struct SPeerAgreement {
	bool hasText = true;
	std::string text = "Welcome.";	// 101
	s64 noAgreement = -1;	// 154
	TBytes imageType;	// 152; empty: absent
	TBytes image;	// 151; empty: absent
	bool hasImageAddress = false;
	std::string imageAddress;	// 153
};
TBytes PeerLittleEndianCode(const char *inCode);	// "URL " on the wire as " LRU"
TBytes PeerAgreementList(const SPeerAgreement &inAgreement);

// The own user information of 121 (or 102 and 104 of 304).
struct SPeerUserInfo {
	bool hasName = false, hasIcon = false, hasOptions = false, hasAutoResponse = false;
	std::string name, autoResponse;
	u32 icon = 0, options = 0;
	std::vector<u16> ids;
	std::string problem;	// empty when well formed: 215 present exactly when option bit 4 is set
};
SPeerUserInfo PeerDecodeUserInfo(const TBytes &inList, bool inIsAgreed);

// One 300 record; a name size given past the name's bytes makes the record lie about its length.
struct SPeerUser {
	u16 id = 0;
	s16 icon = 0;
	u16 flags = 0;
	std::string name;
	s32 nameSize = -1;	// -1: the name's own size
};
TBytes PeerUserRecord(const SPeerUser &inUser);
TBytes PeerUserListList(const std::vector<SPeerUser> &inUsers);

// One field 200 record of a listing: type, creator, size (item count for a folder), 4 reserved, u16 script 0,
// u16 name size, the name. nameSize -1: the name's own size; fieldSize -1: the whole record, else cut to that many
// bytes (or padded with zero bytes to it).
struct SPeerFileRecord {
	std::string type = "TEXT", creator = "ttxt";	// 4 bytes each on the wire (cut, or padded with zero bytes)
	u32 size = 0;
	std::string name;
	s32 nameSize = -1;
	s32 fieldSize = -1;
};
TBytes PeerFileRecord(const SPeerFileRecord &inRecord);
SPeerFileRecord PeerFolder(const std::string &inName, u32 inCount);	// "fldr", creator 0
// The reply's list: one field 200 a record. At most 65,535 records of at most 65,535 bytes each fit the list's
// u16 count and sizes; PeerFileListFits says whether they do (ReplyFileList fails the peer otherwise).
TBytes PeerFileListList(const std::vector<SPeerFileRecord> &inRecords);
bool PeerFileListFits(const std::vector<SPeerFileRecord> &inRecords);

// Path data: u16 count, then {u16 0, u8 length, name} per level; a level past 255 bytes keeps its first 255.
// No levels give the two bytes of a zero count; the root itself is sent as no field at all.
TBytes PeerPathData(const std::vector<std::string> &inLevels);
bool PeerDecodePath(const TBytes &inData, std::vector<std::string> &outLevels);	// false when malformed
std::string PeerPathText(const std::vector<std::string> &inLevels);	// "/a/b", "/" for the root, for messages

// What a 200 request held: field 202 (absent for the root) decoded into levels; problem empty when well formed.
struct SPeerListRequest {
	bool hasPath = false;
	std::vector<std::string> path;
	std::vector<u16> ids;	// every field id, in wire order
	std::string problem;
};
SPeerListRequest PeerDecodeListRequest(const TBytes &inList);

// What a request of 204 to 209 held, by its type's table (201 name; 202 folder path; 211 new name; 210 comment;
// 212 destination path). problem names a missing, extra, repeated, empty or malformed field.
struct SPeerFileRequest {
	u16 type = 0;
	std::string name, newName, comment;
	bool hasPath = false, hasNewName = false, hasComment = false, hasDestination = false;
	std::vector<std::string> path, destination;
	std::vector<u16> ids;
	std::string problem;
};
SPeerFileRequest PeerDecodeFileRequest(u16 inType, const TBytes &inList);

// The 206 reply. Integer-like fields are given in wire form so a test can send 1, 2 or 4 bytes or leave them out.
// An empty type or creator text leaves its field out; hasName and hasComment send theirs even when empty.
struct SPeerFileInfo {
	std::string name, typeText = "Text File", creatorText = "ttxt", comment;
	TBytes size;	// 207: PeerInteger(n), or 1/2/4 bytes as given; empty: absent
	TBytes created, modified;	// 208, 209: 8 bytes each (PeerStamp), empty: absent
	std::string typeCode = "TEXT";	// 213; empty: absent
	bool hasName = true, hasComment = true;
};
TBytes PeerStamp(u16 inYear, u16 inMillisecs, u32 inSeconds);	// u16 year, u16 milliseconds, u32 seconds
TBytes PeerFileInfoList(const SPeerFileInfo &inInfo);	// 201, 205, 206, 207, 208, 209, 210, 213 in that order

// What a request of chat, messages, users or accounts held, decoded by its type's table: 105 chat, 108 private
// message, 110 disconnect, 112 new private chat, 113 invite into a chat, 114 decline, 115 join, 116 leave, 120
// subject, 303 client information, 350 new, 351 delete, 352 open and 353 modify account, 355 broadcast. problem
// names a missing, extra, repeated or malformed field.
struct SPeerChatRequest {
	u16 type = 0;
	std::vector<u16> ids;	// every field id, in wire order
	bool hasText = false, hasAlternate = false, hasChatID = false, hasOption = false, hasQuote = false,
		hasSubject = false, hasLogin = false, hasPassword = false, hasName = false, hasAccess = false;
	std::string text, quote, subject, name;	// 101, 214, 115, 102
	u32 alternate = 0, chatID = 0, option = 0;	// 109, 114, 113
	std::vector<u32> userIDs;	// every 103, in order
	TBytes loginField, passwordField, access;	// 105, 106 and 110 as sent
	std::string login, password;	// decoded: complemented back where the type complements them
	bool passwordUnchanged = false;	// 353's 106 was the single zero byte
	std::string problem;
};
SPeerChatRequest PeerDecodeChatRequest(u16 inType, const TBytes &inList);

// 104 as the server sends it; a negative number leaves its field out, as does an empty text.
struct SPeerMessage {
	s64 userID = -1;	// 103
	std::string name;	// 102
	s64 option = -1;	// 113
	std::string text, quote;	// 101, 214
	s64 serverKind = -1;	// 109
};
TBytes PeerMessageList(const SPeerMessage &inMessage);
// A user of 117 or 301: 103, 104, 112, 102, with 114 first when inChatID is not negative.
TBytes PeerUserChangeList(const SPeerUser &inUser, s64 inChatID = -1);
// The 58-byte resume record ("RFLT" 1, 34 zero bytes, count 2, one entry "DATA" with the size held and 8 zero
// bytes); reading takes a record of 42 bytes or more and the first DATA entry in it.
TBytes PeerResumeRecord(u32 inHeld);
bool PeerReadResumeRecord(const TBytes &inRecord, u32 &outHeld);

// A transfer request as its table has it: 202 download or view (201, 202, 203 resuming, 204 = 2 viewing), 203
// upload (201, 202, and 108 or 204 = 1), 210 folder download (201, 202), 213 folder upload (201, 202, 108, 220,
// 204 = 1 resuming). problem names what breaks the table, also a 203 that is not exactly a 58-byte record.
struct SPeerTransferRequest {
	u16 type = 0;
	std::string name;
	bool hasPath = false;
	std::vector<std::string> path;
	bool hasResume = false;
	TBytes resume;	// 203 of a 202
	u32 resumeHeld = 0;	// its DATA entry
	s64 option = -1;	// 204
	s64 size = -1;	// 108
	s64 items = -1;	// 220
	std::vector<u16> ids;
	std::string problem;
};
SPeerTransferRequest PeerDecodeTransferRequest(u16 inType, const TBytes &inList);

// The reply to a transfer request; a negative value leaves its field out. 107 goes as 4 bytes above 65,535.
struct SPeerTransferReply {
	s64 refNum = 0x00A1B2C3;	// 107
	s64 size = -1;	// 108
	s64 queue = -1;	// 116
	s64 items = -1;	// 220
	bool hasResume = false;
	TBytes resume;	// 203 of an upload's reply
};
TBytes PeerTransferReplyList(const SPeerTransferReply &inReply);

// 122 as its table has it: 152 the type code as given (any length), 153 the page or the image's link; each left
// out when its has-flag is false.
struct SPeerServerBanner {
	bool hasType = true;
	TBytes type;
	bool hasAddress = false;
	std::string address;
};

class CSessionPeer : public CTestPeer {
public:
	using CTestPeer::CTestPeer;

	// Handshake.
	void AcceptHandshake();	// reads and checks the 12 bytes, answers "TRTP" 0
	void RefuseHandshake(u32 inError);	// reads them, answers "TRTP" with the error code
	void ReplyWrongMagic();	// reads them, answers another magic

	// Requests the client sends. Each reads one transaction, checks its type (a wrong one fails the peer) and
	// keeps what it held; the reply steps answer the last one read.
	void ExpectLogin();
	void ReplyLogin(const SPeerLoginReply &inReply);
	void ExpectAgreed();	// 121
	void ReplyAgreed(u32 inError = 0, const std::string &inErrorText = "");
	void ExpectSetUserInfo();	// 304, which gets no reply
	void ExpectUserList();	// 300
	void ReplyUserList(const std::vector<SPeerUser> &inUsers);
	void ExpectType(u16 inType);

	// Folder listings and file requests. Each Expect reads one transaction, fails the peer on another type and
	// decodes it by its table; the replies answer the last transaction read, under its type.
	void ExpectFileList();	// 200
	SPeerListRequest FileListRequest();	// the last one read
	std::vector<SPeerListRequest> FileListRequests();	// all read so far, in order
	void ReplyFileList(const std::vector<SPeerFileRecord> &inRecords);
	void ReplyError(u32 inError, const std::string &inText);	// header error; field 100 the text unless empty
	void ExpectFileRequest(u16 inType);	// 204 to 209
	SPeerFileRequest FileRequest();	// the last one read
	std::vector<SPeerFileRequest> FileRequests();	// all read so far, in order
	void ReplyEmpty();	// a reply with no fields, error 0
	void ReplyFileInfo(const SPeerFileInfo &inInfo);

	// News (PeerNews.h). ExpectNews reads one transaction, fails the peer on another type and decodes it by its
	// type's table; the replies answer the last transaction read, under its type.
	void ExpectNews(u16 inType);
	SPeerNewsRequest NewsRequest();	// the last one read
	std::vector<SPeerNewsRequest> NewsRequests();	// all read so far, in order
	void ReplyFields(const TBytes &inList, u32 inError = 0);	// any list
	void ReplyNewsCatList(const std::vector<SPeerNewsItem> &inItems);	// one 323 each
	void ReplyArticleList(const TBytes &inData);	// one field 321
	void ReplyArticle(const SPeerArticleReply &inReply);
	// The board (field 101) in pieces with a pause between them, as a slow server sends a long one.
	void ReplyOldNewsSlowly(const std::string &inText, u32 inPieceSize, u32 inPauseMillisecs);
	void SendOldNewsMessage(const std::string &inText);	// 102
	// Chat, messages, users and accounts. ExpectChatRequest reads one transaction, fails the peer on another type
	// and decodes it; the replies answer the last transaction read.
	void ExpectChatRequest(u16 inType);
	SPeerChatRequest ChatRequest();	// the last one read
	std::vector<SPeerChatRequest> ChatRequests();	// all read so far, in order
	void ReplyNewChat(u32 inChatID, const SPeerUser &inUser);	// 112: 114, 103, 104, 112, 102
	void ReplyJoinChat(const std::string &inSubject, const std::vector<SPeerUser> &inMembers);	// 115 and 300s
	void ReplyClientInfo(const std::string &inName, const std::string &inText);	// 303: 102, 101
	// 352: 102 name, 105 the login complemented, 106 the password as given (empty: absent), 110 the bits as given.
	void ReplyAccount(const std::string &inName, const std::string &inLogin, const TBytes &inPassword,
		const TBytes &inAccess);
	void SendChat(s64 inChatID, const TBytes &inText);	// 106; a negative id leaves 114 out
	void SendInvitation(u32 inChatID, u16 inUserID, const std::string &inName);	// 113
	void SendChatUserChange(u32 inChatID, const SPeerUser &inUser);	// 117
	void SendChatUserLeft(u32 inChatID, u16 inUserID);	// 118
	void SendChatSubject(u32 inChatID, const TBytes &inSubject);	// 119
	void SendMessage(const SPeerMessage &inMessage);	// 104
	void SendBroadcast(const TBytes &inText);	// 355
	void SendUserChange(const SPeerUser &inUser);	// 301
	void SendUserLeft(u16 inUserID);	// 302
	// Transfers: Expect reads one of 202, 203, 210, 213 (another type fails the peer) and decodes it; the reply
	// answers the last one read.
	void ExpectTransfer(u16 inType);
	SPeerTransferRequest TransferRequest();
	std::vector<SPeerTransferRequest> TransferRequests();
	void ReplyTransfer(const SPeerTransferReply &inReply);
	void SendDownloadInfo(u32 inRefNum, u32 inPosition);	// 211: 107 and 116

	// What the server sends on its own, each a request with the peer's next id.
	void SendAgreement(const SPeerAgreement &inAgreement);
	void SendUserAccess(const TBytes &inBits);	// 354, field 110 as given (3, 8 or 10 bytes)
	void SendDisconnectMessage(bool inHasText, const std::string &inText = "");	// 111
	void SendServerBanner(const std::string &inType, const std::string &inAddress);	// 122
	void SendServerBanner(const SPeerServerBanner &inBanner);
	// The server banner's request: reads one transaction and fails the peer unless it is a 212 without fields
	// (no list, or a list of none). ReplyTransfer or ReplyError answer it.
	void ExpectBannerRequest();
	void SendRequest(u16 inType, const TBytes &inList);	// any type, 999 for an unknown one
	void SendBurst(const std::vector<std::pair<u16, TBytes>> &inRequests);	// in one send
	void SendDisconnectAndClose(const std::string &inText);	// 111 and the close in one go

	u32 NextServerID();
	SPeerLogin Login();
	SPeerUserInfo Agreed();
	SPeerUserInfo SetUserInfo();

private:
	void ExpectDecoded(u16 inType);
	void ReplyToLastOfItsType(const TBytes &inList, u32 inError = 0);
	std::mutex mSessionLock;
	SPeerLogin mLogin;
	SPeerUserInfo mAgreed, mSetUserInfo;
	std::vector<SPeerListRequest> mListRequests;
	std::vector<SPeerFileRequest> mFileRequests;
	std::vector<SPeerNewsRequest> mNewsRequests;
	std::vector<SPeerChatRequest> mChatRequests;
	std::vector<SPeerTransferRequest> mTransferRequests;
	u32 mServerID = 0;
};
