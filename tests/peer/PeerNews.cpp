/*
 * Builds the news replies the scripted peer sends and checks the news requests the client sends.
 * The builders write bundle and category entries, the older entry form, article list data and the
 * article reply as raw field bytes, with size overrides for malformed cases. The decoder splits a
 * request's field list, checks each field against the table row for its type, fills an
 * SPeerNewsRequest through TakeField, and writes every deviation into its problem text instead of
 * stopping.
 */
#include "PeerNews.h"
#include "CSessionPeer.h"
#include <algorithm>

namespace {

typedef std::vector<std::pair<u16, TBytes>> TFields;

// The request tables: the fields each type may hold, and of those the ones it must.
struct SNewsTable {
	u16 type;
	std::vector<u16> allowed, required;
};
// One row per request type; a type with no row is no news request. Allowed lists every field a
// type may hold, and required those it must.
const SNewsTable kTables[] = {
	{101, {}, {}},
	{103, {101}, {}},
	{370, {325}, {}},
	{371, {325}, {325}},
	{380, {325}, {325}},
	{381, {201, 325}, {201}},
	{382, {322, 325}, {322}},
	{400, {325, 326, 327}, {325, 326, 327}},
	{410, {325, 326, 328, 334, 327, 333}, {325, 326, 328, 334, 327, 333}},
	{411, {325, 326, 337}, {325, 326, 337}},
};

const SNewsTable *TableOf(u16 inType)
{
	for (const SNewsTable &t : kTables)
		if (t.type == inType) return &t;
	return nullptr;
}

bool Has(const std::vector<u16> &inIDs, u16 inID)
{
	return std::find(inIDs.begin(), inIDs.end(), inID) != inIDs.end();
}

// Names longer than 255 bytes are cut, so a 300-byte text goes out as a length byte of 255 and its
// first 255 bytes.
void PutText8(TBytes &ioBytes, const std::string &inText)
{
	size_t n = std::min<size_t>(inText.size(), 255);
	ioBytes.push_back((u8)n);
	ioBytes.insert(ioBytes.end(), inText.begin(), inText.begin() + n);
}

// A negative size keeps the bytes as they are; otherwise they are cut to the size or padded with
// zeros to it.
void Fit(TBytes &ioBytes, s64 inSize)
{
	if (inSize >= 0) ioBytes.resize((size_t)inSize, 0);
}

void TakeNumber(const TBytes &inField, u16 inID, u32 &outValue, std::string &ioProblem)
{
	// A wrong width is noted, but the value is still read.
	if (inField.size() != 1 && inField.size() != 2 && inField.size() != 4)
		ioProblem += "field " + std::to_string(inID) + " is no integer; ";
	PeerReadInteger(inField, outValue);
}

void TakeNewsPath(const TBytes &inField, SPeerNewsRequest &ioRequest)
{
	ioRequest.hasPath = true;
	// hasPath is set even when the data is malformed. The loop reports an empty level only once,
	// however many there are.
	if (!PeerDecodePath(inField, ioRequest.path)) ioRequest.problem += "field 325 is malformed path data; ";
	else if (ioRequest.path.empty()) ioRequest.problem += "field 325 names no level (the root is left out); ";
	for (const std::string &level : ioRequest.path)
		if (level.empty()) {
			ioRequest.problem += "field 325 has an empty level; ";
			break;
		}
}

void TakeField(u16 inID, const TBytes &inField, SPeerNewsRequest &ioRequest)
{
	switch (inID) {
	case 325: TakeNewsPath(inField, ioRequest); break;
	case 326:
		ioRequest.hasID = true;
		TakeNumber(inField, inID, ioRequest.id, ioRequest.problem);
		break;
	case 327:
		ioRequest.flavor = PeerText(inField);
		if (ioRequest.flavor != "text/plain") ioRequest.problem += "field 327 is not \"text/plain\"; ";
		break;
	case 328:
		ioRequest.hasTitle = true;
		ioRequest.title = PeerText(inField);
		if (ioRequest.title.size() > 31) ioRequest.problem += "field 328 is longer than 31 bytes; ";
		break;
	// 201 and 322 both fill the name, as do 333 and 101 the text; a table row allows only one of
	// each pair.
	case 201:
	case 322:
		ioRequest.hasName = true;
		ioRequest.name = PeerText(inField);
		if (ioRequest.name.size() > 255) ioRequest.problem += "the name is longer than 255 bytes; ";
		break;
	case 333:
	case 101:
		ioRequest.hasText = true;
		ioRequest.text = inField;
		break;
	case 334:
		ioRequest.hasFlags = true;
		TakeNumber(inField, inID, ioRequest.flags, ioRequest.problem);
		break;
	case 337:
		ioRequest.hasDeleteReplies = true;
		TakeNumber(inField, inID, ioRequest.deleteReplies, ioRequest.problem);
		// Checked after reading, so a 2-byte field holding 2 reports both its value and nothing
		// about width.
		if (ioRequest.deleteReplies > 1) ioRequest.problem += "field 337 is neither 0 nor 1; ";
		break;
	default: break;
	}
}

}	// namespace

SPeerNewsItem PeerNewsBundle(const std::string &inName, u16 inCount)
{
	SPeerNewsItem item;
	item.type = 2;
	item.name = inName;
	item.count = inCount;
	return item;
}

SPeerNewsItem PeerNewsCategory(const std::string &inName, u16 inCount, u8 inGuidByte, u32 inAddSN)
{
	SPeerNewsItem item;
	item.type = 3;
	item.name = inName;
	item.count = inCount;
	item.guid = TBytes(16, 0);
	// Every category GUID starts with the same byte, so two categories differ only in their last
	// byte.
	item.guid[0] = 0xC0;
	item.guid[15] = inGuidByte;
	item.addSN = inAddSN;
	return item;
}

TBytes PeerNewsItemField(const SPeerNewsItem &inItem)
{
	TBytes out;
	PeerPut16(out, inItem.type);
	PeerPut16(out, inItem.count);
	if (inItem.type == 3) {
		TBytes guid = inItem.guid;
		guid.resize(16, 0);
		out.insert(out.end(), guid.begin(), guid.end());
		PeerPut32(out, inItem.addSN);
		PeerPut32(out, inItem.delSN);
	}
	size_t n = std::min<size_t>(inItem.name.size(), 255);
	// nameSize overrides only the length byte, not the bytes sent: name "Gen" with nameSize 10
	// sends a length byte of 10 followed by 3 bytes.
	out.push_back((u8)(inItem.nameSize >= 0 ? inItem.nameSize : (s32)n));
	out.insert(out.end(), inItem.name.begin(), inItem.name.begin() + n);
	Fit(out, inItem.fieldSize);
	return out;
}

TBytes PeerNewsCatListList(const std::vector<SPeerNewsItem> &inItems)
{
	CPeerFields f;
	for (const SPeerNewsItem &item : inItems) f.Add(323, PeerNewsItemField(item));
	return f.Bytes();
}

TBytes PeerOldNewsItemField(u8 inType, const std::string &inName, s32 inFieldSize)
{
	TBytes out(1, inType);
	out.insert(out.end(), inName.begin(), inName.end());
	Fit(out, inFieldSize);
	return out;
}

TBytes PeerArticleListData(const std::vector<SPeerArticle> &inArticles, s64 inCount, const std::string &inName,
	const std::string &inDescription, s64 inCutAt)
{
	TBytes out(4, 0);
	PeerPut32(out, inCount >= 0 ? (u32)inCount : (u32)inArticles.size());
	PutText8(out, inName);
	PutText8(out, inDescription);
	for (const SPeerArticle &a : inArticles) {
		PeerPut32(out, a.id);
		// The 8-byte date is the year in 2 bytes, milliseconds in 2 and seconds in 4, each with
		// its high byte first.
		out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 0});
		u8 *stamp = &out[out.size() - 8];
		stamp[0] = (u8)(a.year >> 8), stamp[1] = (u8)a.year;
		stamp[2] = (u8)(a.msecs >> 8), stamp[3] = (u8)a.msecs;
		stamp[4] = (u8)(a.seconds >> 24), stamp[5] = (u8)(a.seconds >> 16), stamp[6] = (u8)(a.seconds >> 8);
		stamp[7] = (u8)a.seconds;
		PeerPut32(out, a.parent);
		PeerPut32(out, a.flags);
		PeerPut16(out, (u16)a.flavors.size());
		PutText8(out, a.title);
		PutText8(out, a.poster);
		for (const auto &flavor : a.flavors) {
			PutText8(out, flavor.first);
			PeerPut16(out, flavor.second);
		}
	}
	// A cut at or past the end leaves the data whole.
	if (inCutAt >= 0 && (u64)inCutAt < out.size()) out.resize((size_t)inCutAt);
	return out;
}

TBytes PeerArticleReplyList(const SPeerArticleReply &inReply)
{
	CPeerFields f;
	if (!inReply.flavor.empty()) f.Add(327, inReply.flavor);
	// Title and poster are always present; the flavor and date are left out when empty.
	f.Add(328, inReply.title);
	f.Add(329, inReply.poster);
	if (!inReply.date.empty()) f.Add(330, inReply.date);
	const std::pair<u16, s64> links[] = {{331, inReply.prev}, {332, inReply.next}, {335, inReply.parent},
		{336, inReply.firstChild}};
	for (const auto &link : links)
		if (link.second >= 0) f.Add(link.first, PeerInteger((u32)link.second));
	if (inReply.hasText) f.Add(333, inReply.text);
	return f.Bytes();
}

bool PeerIsNewsRequest(u16 inType)
{
	return TableOf(inType) != nullptr;
}

SPeerNewsRequest PeerDecodeNewsRequest(u16 inType, const TBytes &inList)
{
	SPeerNewsRequest out;
	out.type = inType;
	TFields fields;
	// A malformed list is noted, but whatever fields were parsed are still checked.
	if (!PeerParseFields(inList, fields)) out.problem += "the field list is malformed; ";
	const SNewsTable *table = TableOf(inType);
	if (!table) {
		out.problem += std::to_string(inType) + " is no news request; ";
		return out;
	}
	for (const auto &f : fields) {
		std::string field = "field " + std::to_string(f.first);
		// Only the first failing check is reported for each field.
		if (!Has(table->allowed, f.first)) out.problem += field + " is not expected; ";
		else if (Has(out.ids, f.first)) out.problem += field + " is repeated; ";
		else if (f.second.empty()) out.problem += field + " is empty; ";
		else TakeField(f.first, f.second, out);
		// Every id is recorded, even one that was refused. A second copy of an allowed field is
		// therefore "repeated", and an empty required field is not reported again as missing.
		out.ids.push_back(f.first);
	}
	// A 371 with no fields yields "field 325 is missing; ".
	for (u16 id : table->required)
		if (!Has(out.ids, id)) out.problem += "field " + std::to_string(id) + " is missing; ";
	return out;
}
