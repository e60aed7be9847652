#pragma once
// One article of a category's listing (transaction 371, field 321), the reading of the listing into articles,
// and the threads they form. Portable: no views, no windows.
#include "Base.h"
#include "UDateTime.h"
#include <vector>

enum : u16 { tran_GetNewsArtList = 371, kField_NewsArtList = 321 };
enum : u32 { kMaxListedArticles = 10000, kArticleRecordHeadSize = 23, kArticleTextMax = 31, kArticleTextMaxShown = 65536 };
enum : u16 { kFlavor_Text = 1, kFlavor_Jpeg = 10, kFlavor_Gif = 11 };

struct SMyNewsArticle {
	u32 id;
	SDateTimeStamp dts;
	u32 flags;
	u32 size;	// the flavours' sizes added
	u16 flavCount;
	u16 flavors;	// the flavour codes or-ed
	u8 read;
	u8 title[kArticleTextMax + 1];	// length-prefixed, cut to 31
	u8 poster[kArticleTextMax + 1];
};

// A listing read: its articles in listed order with their parent ids, owned until handed on.
struct SMyArticleListing {
	~SMyArticleListing();
	std::vector<SMyNewsArticle *> articles;
	std::vector<u32> parentIDs;
	bool cut = false;	// a record ran past the data: the ones before it are here
	u32 count = 0;	// the listed count, at most 10000
	SMyNewsArticle *Take(u32 inIndex);	// the caller owns it from here on
};

// False when the data is too short for the header, the name or the description (nothing read). Otherwise the
// articles of the count that fit, and cut set when one did not.
bool ReadArticleListing(const void *inData, u32 inSize, SMyArticleListing &outListing);
u16 FlavorCodeOf(const u8 *inType, u32 inSize);	// exact, case-sensitive; 0 for any other type

// An article's reply (transaction 400): the texts, the date, the four links (0 when left out) and, when the
// flavour (327) is exactly "text/plain", the text of field 333 cut to 65536 bytes.
struct SMyArticleReply {
	u8 title[256];
	u8 poster[256];
	bool hasDate = false;
	SDateTimeStamp dts = {};
	u32 prevID = 0, nextID = 0, parentID = 0, firstChildID = 0;
	bool isText = false;
	std::vector<u8> text;
};
void ReadArticleReply(TFieldData inFields, SMyArticleReply &outReply);

// The threads: each article hangs below the article with its parent id that comes first in the pre-order of the
// tree built from the articles listed before it (ids may repeat); a parent id of 0, or one not listed before, makes
// a thread root. outOrder is that pre-order (children in listed order), outParent each article's parent index or -1.
void ThreadArticles(const SMyArticleListing &inListing, std::vector<s32> &outParent, std::vector<u32> &outOrder);
