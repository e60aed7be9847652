#pragma once
// The news transactions in wire form, written from their tables: bundle listings (370, fields 323 and 320),
// article listings (371, field 321), articles (400), and the decoding of every news request the client sends
// (370, 371, 380 to 382, 400, 410, 411, 101, 103). Nothing here is shared with the client.
#include "CTestPeer.h"

// A field 323: u16 type (2 bundle, 3 category, anything else), u16 count; a bundle then has its name's length
// byte and name, a category its 16-byte GUID, u32 add and delete serials, the length byte and name. fieldSize -1
// sends the whole entry, else the entry cut to that many bytes or padded with zeros to it. nameSize -1: the name's
// own length.
struct SPeerNewsItem {
	u16 type = 2;
	u16 count = 0;
	std::string name;
	TBytes guid;	// 16 bytes; shorter ones are padded with zeros
	u32 addSN = 0, delSN = 0;
	s32 nameSize = -1;
	s32 fieldSize = -1;
};
SPeerNewsItem PeerNewsBundle(const std::string &inName, u16 inCount);
SPeerNewsItem PeerNewsCategory(const std::string &inName, u16 inCount, u8 inGuidByte, u32 inAddSN);
TBytes PeerNewsItemField(const SPeerNewsItem &inItem);
TBytes PeerNewsCatListList(const std::vector<SPeerNewsItem> &inItems);	// one 323 each
// A field 320 of the older format: the type byte and the name; fieldSize as above.
TBytes PeerOldNewsItemField(u8 inType, const std::string &inName, s32 inFieldSize = -1);

// One article record of field 321: u32 id, the 8-byte date, u32 parent, u32 flags, u16 flavour count, the title
// and the poster length-prefixed, then per flavour its length-prefixed MIME type and a u16 size.
struct SPeerArticle {
	u32 id = 0;
	u16 year = 2024, msecs = 0;
	u32 seconds = 0;
	u32 parent = 0;
	u32 flags = 0;
	std::string title, poster = "ann";
	std::vector<std::pair<std::string, u16>> flavors = {{"text/plain", 100}};
};
// Field 321's data: 4 unused bytes, the count (the articles' number unless given), the category's name and its
// description length-prefixed, the records; cutAt (when not -1) keeps only that many bytes of the whole.
TBytes PeerArticleListData(const std::vector<SPeerArticle> &inArticles, s64 inCount = -1, const std::string &inName =
	"News", const std::string &inDescription = "", s64 inCutAt = -1);

// The 400 reply. A link of -1 leaves its field out; integers go as PeerInteger (2 or 4 bytes).
struct SPeerArticleReply {
	std::string flavor = "text/plain";	// 327; empty: absent
	std::string title = "Title", poster = "ann";	// 328, 329
	TBytes date;	// 330; empty: absent
	s64 prev = -1, next = -1, parent = -1, firstChild = -1;	// 331, 332, 335, 336
	TBytes text;	// 333
	bool hasText = true;
};
TBytes PeerArticleReplyList(const SPeerArticleReply &inReply);

// What a news request held, checked against its type's table: each field it may hold at most once, those it must
// hold present and not empty, paths well formed, integers of 1, 2 or 4 bytes, 327 exactly "text/plain".
struct SPeerNewsRequest {
	u16 type = 0;
	bool hasPath = false;
	std::vector<std::string> path;	// 325
	bool hasID = false;
	u32 id = 0;	// 326
	std::string flavor, title, name;	// 327, 328, 201 or 322
	bool hasTitle = false, hasName = false;
	TBytes text;	// 333, or 101 of a post to the board
	bool hasText = false;
	bool hasFlags = false, hasDeleteReplies = false;
	u32 flags = 0, deleteReplies = 0;	// 334, 337
	std::vector<u16> ids;	// every field id, in wire order
	std::string problem;
};
SPeerNewsRequest PeerDecodeNewsRequest(u16 inType, const TBytes &inList);
bool PeerIsNewsRequest(u16 inType);
