#pragma once
// What the transactions the server starts carry, read from their field lists into records that the handlers then
// act on. Texts are length-prefixed and bounded by the record; a missing field reads as empty or zero.
#include "Base.h"
#include "CorvaneAccess.h"
#include "CorvaneUsers.h"
#include <vector>

enum : u32 { kServerTranTextMax = 255 };

// 104: a server's or an administrator's message, or a private one from a user. The message window takes the
// whole of 101 and 214 from the list.
struct SMyServerMsg {
	u16 userID;	// 103: from that user when not 0
	u16 option;	// 113: the kind of a private message
	bool fromServer;	// 109 is 1: the server's own message
	u8 name[kUserNameMax + 1];	// 102
	u8 text[kServerTranTextMax + 1];	// 101, its first 255 bytes
};
void ReadServerMsg(TFieldData inFields, SMyServerMsg &outMsg);

// 111 the goodbye, 355 a broadcast, and the error text (100) of any reply: the text of one field, its first 255
// bytes.
void ReadServerText(TFieldData inFields, u16 inID, u8 *outText);	// 256 bytes

// 113: an invitation into a private chat.
struct SMyChatInvite {
	u32 chatID;	// 114; 0 the public chat
	u16 userID;	// 103: who invites
	u8 name[kUserNameMax + 1];	// 102
};
void ReadChatInvite(TFieldData inFields, SMyChatInvite &outInvite);

// 119: a private chat's new subject.
struct SMyChatSubject {
	u32 chatID;	// 114
	u8 subject[kServerTranTextMax + 1];	// 115
};
void ReadChatSubject(TFieldData inFields, SMyChatSubject &outSubject);

// 301: a user who came or changed; 302 names only the user (103) who left.
struct SMyUserChange {
	u16 userID;	// 103
	s16 iconID;	// 104
	u16 flags;	// 112
	u8 name[kServerTranTextMax + 1];	// 102, whole: the lists keep kUserNameMax of it
};
void ReadUserChange(TFieldData inFields, SMyUserChange &outUser);
u16 ReadUserLeft(TFieldData inFields);

// 211: a waiting download's place in the server's queue.
struct SMyDownloadInfo {
	bool hasRefNum;	// 107 present: nothing is done without it
	u32 refNum;	// 107
	u32 position;	// 116, 0 when missing
};
void ReadDownloadInfo(TFieldData inFields, SMyDownloadInfo &outInfo);

// 354: the user's own privilege bits; false when 110 is missing. At most its first 8 bytes count.
bool ReadUserAccess(TFieldData inFields, u8 *outBits, u32 &outSize);	// kUserAccessSize bytes

// 102: the flat board's new message, the whole of 101.
void ReadNewsPush(TFieldData inFields, std::vector<u8> &outText);

// 109: the agreement, its image type from 152 and the sizes of what the handler copies (101 and 151).
struct SMyAgreement {
	u32 textSize;	// 101
	bool noAgreement;	// 154 is 1: nothing to agree to
	u32 imageType;	// 152
	u32 imageSize;	// 151
	bool hasAddress;	// 153 present
	u8 address[kServerTranTextMax + 1];	// 153: the page of a 'URL ' image, else the image's link
};
void ReadAgreement(TFieldData inFields, SMyAgreement &outAgreement);

// 122: the server banner, its type code from 152 and its page or link.
struct SMyServerBanner {
	u32 type;	// 152
	bool hasAddress;	// 153 present
	u8 address[kServerTranTextMax + 1];	// 153
};
void ReadServerBanner(TFieldData inFields, SMyServerBanner &outBanner);
