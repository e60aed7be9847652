/*
 * Test-side support for a peer that talks the session protocol with the client under test.
 * Builders encode field lists, user and file records, path data, resume records and packets.
 * Decoders take a request's field list apart and append each deviation from the expected form to a
 * problem string, so one decode reports all faults at once. CSessionPeer's steps are scripted: an
 * Expect step reads one transaction and hands checks to Run, and the decoding steps store the
 * result under mSessionLock, which the accessors take again to copy it out. ReplyToLastOfItsType
 * and the Reply steps built on it answer the newest transaction read, so each must come after the
 * Expect for its request; Send steps start server requests numbered by NextServerID.
 */
#include "CSessionPeer.h"
#include <algorithm>
#include <chrono>

namespace {

// The only client version PeerDecodeLogin accepts in field 160.
const u16 kClientVersion = 151;

// A parsed field list of ids and raw bytes, in list order. Repeated ids stay in the list, which
// CheckFieldSet depends on.
typedef std::vector<std::pair<u16, TBytes>> TFields;

// A malformed list is noted as a problem, but decoding goes on with whatever fields were returned.
TFields ParseOrFail(const TBytes &inList, std::string &ioProblem)
{
	TFields fields;
	if (!PeerParseFields(inList, fields)) ioProblem += "the field list is malformed; ";
	return fields;
}

std::vector<u16> IDs(const TFields &inFields)
{
	std::vector<u16> ids;
	for (const auto &f : inFields) ids.push_back(f.first);
	return ids;
}

// A text field the client must leave out rather than send empty.
bool TakeText(const TFields &inFields, u16 inID, std::string &outText, std::string &ioProblem)
{
	// PeerFind returns the first field with this id; a repeated id is reported by CheckFieldSet,
	// not here.
	const TBytes *f = PeerFind(inFields, inID);
	if (!f) return false;
	// An empty field is reported but still taken, so the caller gets true along with empty text.
	if (f->empty()) ioProblem += "field " + std::to_string(inID) + " is empty; ";
	outText = PeerText(*f);
	return true;
}

bool TakeInteger(const TFields &inFields, u16 inID, u32 &outValue, std::string &ioProblem)
{
	const TBytes *f = PeerFind(inFields, inID);
	if (!f) return false;
	// A 0- or 3-byte field is reported, yet it still counts as present, with outValue set to 0.
	if (!PeerReadInteger(*f, outValue)) ioProblem += "field " + std::to_string(inID) + " is no integer; ";
	return true;
}

// Each id at most once, and only those the request's table allows.
void CheckFieldSet(const TFields &inFields, std::initializer_list<u16> inAllowed, std::string &ioProblem)
{
	std::vector<u16> seen;
	for (const auto &f : inFields) {
		bool allowed = false;
		// An id outside the table is reported at each occurrence; only allowed ids are checked for
		// repeats. For example, 201, 999, 201 gives "999 not expected" and "201 repeated".
		for (u16 id : inAllowed) allowed = allowed || id == f.first;
		bool repeated = false;
		for (u16 id : seen) repeated = repeated || id == f.first;
		if (!allowed) ioProblem += "field " + std::to_string(f.first) + " is not expected; ";
		else if (repeated) ioProblem += "field " + std::to_string(f.first) + " is repeated; ";
		seen.push_back(f.first);
	}
}

// A name or comment: present, not empty, at most the 255 bytes a length-prefixed text holds.
bool TakeShortText(const TFields &inFields, u16 inID, std::string &outText, std::string &ioProblem)
{
	if (!TakeText(inFields, inID, outText, ioProblem)) return false;
	// Longer text is still returned whole; only the problem is recorded.
	if (outText.size() > 255) ioProblem += "field " + std::to_string(inID) + " is longer than 255 bytes; ";
	return true;
}

// A folder path: left out for the root, so a field that is sent names at least one level.
bool TakePath(const TFields &inFields, u16 inID, std::vector<std::string> &outLevels, std::string &ioProblem)
{
	const TBytes *f = PeerFind(inFields, inID);
	if (!f) return false;
	std::string field = "field " + std::to_string(inID);
	// An empty field, bad path data and a path with no levels are each reported. On bad data
	// PeerDecodePath leaves outLevels empty, so the level loop below finds nothing.
	if (f->empty()) ioProblem += field + " is empty; ";
	else if (!PeerDecodePath(*f, outLevels)) ioProblem += field + " is malformed path data; ";
	else if (outLevels.empty()) ioProblem += field + " names no level (the root is left out); ";
	// An empty level is reported once, however many there are.
	for (const std::string &level : outLevels)
		if (level.empty()) {
			ioProblem += field + " has an empty level; ";
			break;
		}
	return true;
}

// Pads a shorter code with zero bytes and drops anything past the fourth byte.
TBytes FourBytes(const std::string &inCode)
{
	TBytes out(inCode.begin(), inCode.end());
	out.resize(4, 0);
	return out;
}

}

// Two bytes when the value fits in 16 bits, four otherwise: 500 takes two bytes and 70000 takes
// four.
TBytes PeerInteger(u32 inValue)
{
	TBytes out;
	if (inValue >> 16) PeerPut32(out, inValue);
	else PeerPut16(out, (u16)inValue);
	return out;
}

// Sizes 1, 2 and 4 are read; a longer field reads only its first four bytes, and sizes 0 and 3
// fail with outValue 0.
bool PeerReadInteger(const TBytes &inField, u32 &outValue)
{
	switch (inField.size()) {
	case 0:
	case 3: outValue = 0; return false;
	case 1: outValue = inField[0]; return true;
	case 2: outValue = PeerGet16(inField.data()); return true;
	default: outValue = PeerGet32(inField.data()); return true;
	}
}

// Complements each byte; complementing again gives the text back, as PeerDecodeLogin does.
TBytes PeerInverted(const std::string &inText)
{
	TBytes out;
	for (char c : inText) out.push_back((u8)~(u8)c);
	return out;
}

std::string PeerText(const TBytes &inField)
{
	return std::string(inField.begin(), inField.end());
}

// The pointer points into inFields, so it is valid only while that vector is unchanged.
const TBytes *PeerFind(const std::vector<std::pair<u16, TBytes>> &inFields, u16 inID)
{
	for (const auto &f : inFields)
		if (f.first == inID) return &f.second;
	return nullptr;
}

// Both total and size carry the list length, and the list bytes follow the header.
TBytes PeerPacket(u16 inType, u32 inID, bool inIsReply, u32 inError, const TBytes &inList)
{
	SPeerHeader h;
	h.isReply = inIsReply ? 1 : 0;
	h.type = inType;
	h.id = inID;
	h.error = inError;
	h.total = h.size = (u32)inList.size();
	TBytes out = PeerHeaderBytes(h);
	out.insert(out.end(), inList.begin(), inList.end());
	return out;
}

// Checks the magic, the protocol, version 1 and then the sub-version, returning the first mismatch
// as text, or an empty string when all match.
std::string PeerCheckHandshake(const TBytes &inBytes, u16 inSubVersion)
{
	if (inBytes.size() != 12) return "the handshake is not 12 bytes";
	if (PeerGet32(&inBytes[0]) != kPeerMagicTRTP) return "the handshake does not start with TRTP";
	if (PeerGet32(&inBytes[4]) != kPeerProtocolCRVN) return "the protocol id is not CRVN";
	if (PeerGet16(&inBytes[8]) != 1) return "the version is not 1";
	if (PeerGet16(&inBytes[10]) != inSubVersion) return "the sub-version is not " + std::to_string(inSubVersion);
	return "";
}

SPeerLogin PeerDecodeLogin(const TBytes &inList)
{
	SPeerLogin out;
	TFields fields = ParseOrFail(inList, out.problem);
	out.ids = IDs(fields);
	std::string inverted;
	// Login 105 and password 106 are optional and arrive complemented, and each byte is
	// complemented back.
	if ((out.hasLogin = TakeText(fields, 105, inverted, out.problem))) {
		for (char c : inverted) out.login.push_back((char)~c);
	}
	if ((out.hasPassword = TakeText(fields, 106, inverted, out.problem))) {
		for (char c : inverted) out.password.push_back((char)~c);
	}
	out.hasVersion = TakeInteger(fields, 160, out.version, out.problem);
	// Unlike login and password, field 160 must be present and equal kClientVersion.
	if (!out.hasVersion) out.problem += "field 160 is missing; ";
	else if (out.version != kClientVersion) out.problem += "field 160 is not 151; ";
	return out;
}

TBytes PeerLoginReplyList(const SPeerLoginReply &inReply)
{
	CPeerFields f;
	if (inReply.hasErrorText) f.Add(100, inReply.errorText);
	// A negative version or banner id leaves its field out.
	if (inReply.version >= 0) f.Add(160, PeerInteger((u32)inReply.version));
	if (inReply.bannerID >= 0) f.Add(161, PeerInteger((u32)inReply.bannerID));
	if (inReply.hasServerName) f.Add(162, inReply.serverName);
	return f.Bytes();
}

// Reverses the first four bytes, so "ABCD" becomes "DCBA"; inCode must hold at least four
// characters.
TBytes PeerLittleEndianCode(const char *inCode)
{
	TBytes out(inCode, inCode + 4);
	return TBytes(out.rbegin(), out.rend());
}

TBytes PeerAgreementList(const SPeerAgreement &inAgreement)
{
	CPeerFields f;
	// Fields go out in the order 101, 154, 152, 151, 153, not sorted by id; an empty image type or
	// image leaves its field out.
	if (inAgreement.hasText) f.Add(101, inAgreement.text);
	if (inAgreement.noAgreement >= 0) f.Add(154, PeerInteger((u32)inAgreement.noAgreement));
	if (!inAgreement.imageType.empty()) f.Add(152, inAgreement.imageType);
	if (!inAgreement.image.empty()) f.Add(151, inAgreement.image);
	if (inAgreement.hasImageAddress) f.Add(153, inAgreement.imageAddress);
	return f.Bytes();
}

SPeerUserInfo PeerDecodeUserInfo(const TBytes &inList, bool inIsAgreed)
{
	SPeerUserInfo out;
	TFields fields = ParseOrFail(inList, out.problem);
	out.ids = IDs(fields);
	out.hasName = TakeText(fields, 102, out.name, out.problem);
	out.hasIcon = TakeInteger(fields, 104, out.icon, out.problem);
	if (!out.hasIcon) out.problem += "field 104 is missing; ";
	// When inIsAgreed is false, only name and icon are decoded. Otherwise option 113 is required,
	// and 215 is allowed only when bit 4 of the options is set.
	if (!inIsAgreed) return out;
	out.hasOptions = TakeInteger(fields, 113, out.options, out.problem);
	if (!out.hasOptions) out.problem += "field 113 is missing; ";
	out.hasAutoResponse = TakeText(fields, 215, out.autoResponse, out.problem);
	if (out.hasAutoResponse && !(out.options & 4)) out.problem += "field 215 without the automatic response; ";
	return out;
}

TBytes PeerUserRecord(const SPeerUser &inUser)
{
	TBytes out;
	PeerPut16(out, inUser.id);
	PeerPut16(out, (u16)inUser.icon);
	PeerPut16(out, inUser.flags);
	// A negative nameSize sends the true length; any other value is sent as given, so the declared
	// length can differ from the bytes that follow.
	PeerPut16(out, (u16)(inUser.nameSize < 0 ? inUser.name.size() : (u32)inUser.nameSize));
	out.insert(out.end(), inUser.name.begin(), inUser.name.end());
	return out;
}

TBytes PeerUserListList(const std::vector<SPeerUser> &inUsers)
{
	CPeerFields f;
	for (const SPeerUser &u : inUsers) f.Add(300, PeerUserRecord(u));
	return f.Bytes();
}

TBytes PeerFileRecord(const SPeerFileRecord &inRecord)
{
	// Type, creator, 32-bit size, 4 and 2 zero bytes, then the 16-bit name length: 20 bytes before
	// the name.
	TBytes out = FourBytes(inRecord.type), creator = FourBytes(inRecord.creator);
	out.insert(out.end(), creator.begin(), creator.end());
	PeerPut32(out, inRecord.size);
	PeerPut32(out, 0);
	PeerPut16(out, 0);
	PeerPut16(out, (u16)(inRecord.nameSize < 0 ? inRecord.name.size() : (u32)inRecord.nameSize));
	out.insert(out.end(), inRecord.name.begin(), inRecord.name.end());
	// A fieldSize that is not negative pads the record with zeros or cuts it to that many bytes.
	if (inRecord.fieldSize >= 0) out.resize((size_t)inRecord.fieldSize, 0);
	return out;
}

SPeerFileRecord PeerFolder(const std::string &inName, u32 inCount)
{
	SPeerFileRecord r;
	// The item count goes in the size slot.
	r.type = "fldr";
	r.creator = std::string(4, '\0');
	r.size = inCount;
	r.name = inName;
	return r;
}

bool PeerFileListFits(const std::vector<SPeerFileRecord> &inRecords)
{
	// Fits only with at most 65535 records, each encoding to at most 65535 bytes.
	if (inRecords.size() > 0xFFFF) return false;
	for (const SPeerFileRecord &r : inRecords)
		if (PeerFileRecord(r).size() > 0xFFFF) return false;
	return true;
}

TBytes PeerFileListList(const std::vector<SPeerFileRecord> &inRecords)
{
	CPeerFields f;
	for (const SPeerFileRecord &r : inRecords) f.Add(200, PeerFileRecord(r));
	return f.Bytes();
}

TBytes PeerPathData(const std::vector<std::string> &inLevels)
{
	TBytes out;
	// A 16-bit level count, then for each level two zero bytes, a length byte and the name, cut to
	// 255 bytes. For example, {"a","bc"} takes 2+4+5 = 11 bytes.
	PeerPut16(out, (u16)inLevels.size());
	for (const std::string &level : inLevels) {
		size_t n = level.size() < 255 ? level.size() : 255;
		PeerPut16(out, 0);
		out.push_back((u8)n);
		out.insert(out.end(), level.begin(), level.begin() + n);
	}
	return out;
}

bool PeerDecodePath(const TBytes &inData, std::vector<std::string> &outLevels)
{
	outLevels.clear();
	// Rejects data too short for the count, a level whose first two bytes are not zero, a length
	// that runs past the end, and leftover bytes. outLevels is only filled on success.
	if (inData.size() < 2) return false;
	std::vector<std::string> levels;
	u32 count = PeerGet16(&inData[0]), at = 2;
	for (u32 i = 0; i < count; i++) {
		if (at + 3 > inData.size() || PeerGet16(&inData[at]) != 0) return false;
		u32 n = inData[at + 2];
		if (at + 3 + n > inData.size()) return false;
		levels.push_back(std::string(inData.begin() + at + 3, inData.begin() + at + 3 + n));
		at += 3 + n;
	}
	if (at != inData.size()) return false;
	outLevels = levels;
	return true;
}

std::string PeerPathText(const std::vector<std::string> &inLevels)
{
	std::string out;
	for (const std::string &level : inLevels) out += "/" + level;
	// Each level gets a leading slash, and no levels gives "/".
	return out.empty() ? "/" : out;
}

SPeerListRequest PeerDecodeListRequest(const TBytes &inList)
{
	SPeerListRequest out;
	TFields fields = ParseOrFail(inList, out.problem);
	out.ids = IDs(fields);
	// Only field 202 is allowed; when it is left out, hasPath is false.
	CheckFieldSet(fields, {202}, out.problem);
	out.hasPath = TakePath(fields, 202, out.path, out.problem);
	return out;
}

SPeerFileRequest PeerDecodeFileRequest(u16 inType, const TBytes &inList)
{
	SPeerFileRequest out;
	out.type = inType;
	TFields fields = ParseOrFail(inList, out.problem);
	out.ids = IDs(fields);
	// Types 204 to 209 are file requests. 207 also allows 211 and 210, and 208 and 209 allow 212.
	if (inType < 204 || inType > 209) out.problem += std::to_string(inType) + " is no file request; ";
	if (inType == 207) CheckFieldSet(fields, {201, 202, 211, 210}, out.problem);
	else if (inType == 208 || inType == 209) CheckFieldSet(fields, {201, 202, 212}, out.problem);
	else CheckFieldSet(fields, {201, 202}, out.problem);
	// The name is required for every file request.
	if (!TakeShortText(fields, 201, out.name, out.problem)) out.problem += "field 201 is missing; ";
	out.hasPath = TakePath(fields, 202, out.path, out.problem);
	out.hasNewName = TakeShortText(fields, 211, out.newName, out.problem);
	out.hasComment = TakeShortText(fields, 210, out.comment, out.problem);
	out.hasDestination = TakePath(fields, 212, out.destination, out.problem);
	return out;
}

TBytes PeerStamp(u16 inYear, u16 inMillisecs, u32 inSeconds)
{
	TBytes out;
	PeerPut16(out, inYear);
	PeerPut16(out, inMillisecs);
	PeerPut32(out, inSeconds);
	return out;
}

TBytes PeerFileInfoList(const SPeerFileInfo &inInfo)
{
	CPeerFields f;
	// Only set fields are sent, in this order rather than by id.
	if (inInfo.hasName) f.Add(201, inInfo.name);
	if (!inInfo.typeText.empty()) f.Add(205, inInfo.typeText);
	if (!inInfo.creatorText.empty()) f.Add(206, inInfo.creatorText);
	if (!inInfo.size.empty()) f.Add(207, inInfo.size);
	if (!inInfo.created.empty()) f.Add(208, inInfo.created);
	if (!inInfo.modified.empty()) f.Add(209, inInfo.modified);
	if (inInfo.hasComment) f.Add(210, inInfo.comment);
	if (!inInfo.typeCode.empty()) f.Add(213, inInfo.typeCode);
	return f.Bytes();
}

namespace {

// The inverse of PeerInverted.
std::string Complemented(const TBytes &inField)
{
	std::string out;
	for (u8 c : inField) out.push_back((char)(u8)~c);
	return out;
}

// A field of the table that must be there.
void Need(const TFields &inFields, u16 inID, std::string &ioProblem)
{
	if (!PeerFind(inFields, inID)) ioProblem += "field " + std::to_string(inID) + " is missing; ";
}

}	// namespace

SPeerChatRequest PeerDecodeChatRequest(u16 inType, const TBytes &inList)
{
	SPeerChatRequest out;
	out.type = inType;
	TFields fields = ParseOrFail(inList, out.problem);
	out.ids = IDs(fields);
	std::string &problem = out.problem;
	// Each case checks the type's allowed ids and adds its required ones. The field decoding after
	// the switch runs for every type, so a field the table refuses is still decoded.
	switch (inType) {
	case 105: CheckFieldSet(fields, {101, 109, 114}, problem); Need(fields, 101, problem); break;
	case 108: CheckFieldSet(fields, {103, 113, 101, 214}, problem); Need(fields, 103, problem); Need(fields, 113, problem); break;
	case 110: CheckFieldSet(fields, {103, 113, 101}, problem); Need(fields, 103, problem); break;
	// Any number of 103 fields may come, so there is no repeat check; the check for at least one
	// comes after the switch.
	case 112:	// one 103 a user, nothing else
		for (const auto &f : fields)
			if (f.first != 103) problem += "field " + std::to_string(f.first) + " is not expected; ";
		break;
	case 113: CheckFieldSet(fields, {103, 114}, problem); Need(fields, 103, problem); Need(fields, 114, problem); break;
	case 114: case 115: case 116: CheckFieldSet(fields, {114}, problem); Need(fields, 114, problem); break;
	case 120: CheckFieldSet(fields, {114, 115}, problem); Need(fields, 114, problem); Need(fields, 115, problem); break;
	case 303: CheckFieldSet(fields, {103}, problem); Need(fields, 103, problem); break;
	case 350: case 353:	// an empty password goes as no 106: a field list holds no empty field
		CheckFieldSet(fields, {105, 106, 102, 110}, problem);
		// Password 106 is optional, and the other three fields are required.
		for (u16 id : {105, 102, 110}) Need(fields, id, problem);
		break;
	case 351: case 352: CheckFieldSet(fields, {105}, problem); Need(fields, 105, problem); break;
	case 355: CheckFieldSet(fields, {101}, problem); Need(fields, 101, problem); break;
	default: problem += std::to_string(inType) + " is no chat, message, user or account request; "; break;
	}
	// Every 103 is collected in order; one that is no integer adds 0 as its id.
	for (const auto &f : fields) {
		if (f.first != 103) continue;
		u32 id = 0;
		if (!PeerReadInteger(f.second, id)) problem += "field 103 is no integer; ";
		out.userIDs.push_back(id);
	}
	if (inType == 112 && out.userIDs.empty()) problem += "no field 103; ";
	out.hasText = TakeText(fields, 101, out.text, problem);
	out.hasQuote = TakeText(fields, 214, out.quote, problem);
	out.hasAlternate = TakeInteger(fields, 109, out.alternate, problem);
	if (out.hasAlternate && out.alternate != 1) problem += "field 109 is not 1; ";
	out.hasChatID = TakeInteger(fields, 114, out.chatID, problem);
	// For type 105, chat id 0 is a problem, since public chat must leave out 114.
	if (out.hasChatID && !out.chatID && inType == 105) problem += "field 114 is 0 (public chat goes without it); ";
	out.hasOption = TakeInteger(fields, 113, out.option, problem);
	// Options are checked only for the types that use them: 1 to 4 for 108, 1 or 2 for 110.
	if (inType == 108 && out.hasOption && (out.option < 1 || out.option > 4)) problem += "field 113 is no option; ";
	if (inType == 110 && out.hasOption && out.option != 1 && out.option != 2) problem += "field 113 is not 1 or 2; ";
	if (inType == 110 && out.hasText && out.option != 2) problem += "field 101 without option 2; ";
	if (const TBytes *f = PeerFind(fields, 115)) {
		out.hasSubject = true;
		out.subject = PeerText(*f);
		if (f->size() > 255) problem += "field 115 is longer than 255 bytes; ";
	}
	if (const TBytes *f = PeerFind(fields, 102)) {
		out.hasName = true;
		out.name = PeerText(*f);
	}
	if (const TBytes *f = PeerFind(fields, 105)) {
		out.hasLogin = true;
		out.loginField = *f;
		// Type 352 carries the login as plain text; every other type complements it.
		out.login = inType == 352 ? PeerText(*f) : Complemented(*f);
		if (f->empty()) problem += "field 105 is empty; ";
	}
	if (const TBytes *f = PeerFind(fields, 106)) {
		out.hasPassword = true;
		out.passwordField = *f;
		// For 353, a password of one zero byte means no change, and it decodes to empty text.
		out.passwordUnchanged = inType == 353 && *f == TBytes{0};
		out.password = out.passwordUnchanged ? std::string() : Complemented(*f);
	}
	if (const TBytes *f = PeerFind(fields, 110)) {
		out.hasAccess = true;
		out.access = *f;
		// Access must be exactly 8 bytes.
		if (f->size() != 8) problem += "field 110 is not 8 bytes; ";
	}
	return out;
}

TBytes PeerMessageList(const SPeerMessage &inMessage)
{
	CPeerFields f;
	// Negative numbers and empty texts leave their fields out.
	if (inMessage.userID >= 0) f.Add(103, PeerInteger((u32)inMessage.userID));
	if (!inMessage.name.empty()) f.Add(102, inMessage.name);
	if (inMessage.option >= 0) f.Add(113, PeerInteger((u32)inMessage.option));
	if (!inMessage.text.empty()) f.Add(101, inMessage.text);
	if (!inMessage.quote.empty()) f.Add(214, inMessage.quote);
	if (inMessage.serverKind >= 0) f.Add(109, PeerInteger((u32)inMessage.serverKind));
	return f.Bytes();
}

TBytes PeerUserChangeList(const SPeerUser &inUser, s64 inChatID)
{
	CPeerFields f;
	// A negative chat id leaves out 114, while the other four fields are always sent, with the
	// icon cut to 16 bits.
	if (inChatID >= 0) f.Add(114, PeerInteger((u32)inChatID));
	f.Add(103, PeerInteger(inUser.id));
	f.Add(104, PeerInteger((u16)inUser.icon));
	f.Add(112, PeerInteger(inUser.flags));
	f.Add(102, inUser.name);
	return f.Bytes();
}

void CSessionPeer::AcceptHandshake()
{
	ExpectHandshake();
	// Fails the peer unless the handshake matches, using PeerCheckHandshake's default sub-version;
	// the reply then carries the magic and error 0.
	Run([](CTestPeer &p) {
		if (!PeerCheckHandshake(p.Handshake()).empty()) p.MarkFailed();
	});
	ReplyHandshake(kPeerMagicTRTP, 0);
}

void CSessionPeer::RefuseHandshake(u32 inError)
{
	ExpectHandshake();
	// Answers with inError without checking what the client sent.
	ReplyHandshake(kPeerMagicTRTP, inError);
}

void CSessionPeer::ReplyWrongMagic()
{
	ExpectHandshake();
	ReplyHandshake(0x48545450, 0);	// "HTTP"
}

void CSessionPeer::ExpectType(u16 inType)
{
	ReadTransaction();
	Run([inType](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		// Fails unless the newest transaction is a request, not a reply, of inType.
		if (t.empty() || t.back().header.type != inType || t.back().header.isReply) p.MarkFailed();
	});
}

void CSessionPeer::ExpectDecoded(u16 inType)
{
	ExpectType(inType);
	Run([this, inType](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		if (t.empty()) return;
		std::lock_guard<std::mutex> g(mSessionLock);
		// Only 107, 121 and 304 are stored, with 121 decoded as agreed and 304 as not; for other
		// types only ExpectType's check applies.
		if (inType == 107) mLogin = PeerDecodeLogin(t.back().data);
		if (inType == 121) mAgreed = PeerDecodeUserInfo(t.back().data, true);
		if (inType == 304) mSetUserInfo = PeerDecodeUserInfo(t.back().data, false);
	});
}

void CSessionPeer::ExpectLogin()
{
	ExpectDecoded(107);
}

void CSessionPeer::ReplyLogin(const SPeerLoginReply &inReply)
{
	ReplyToLast(107, PeerLoginReplyList(inReply), inReply.error);
}

void CSessionPeer::ExpectAgreed()
{
	ExpectDecoded(121);
}

void CSessionPeer::ReplyAgreed(u32 inError, const std::string &inErrorText)
{
	CPeerFields f;
	if (!inErrorText.empty()) f.Add(100, inErrorText);
	ReplyToLast(121, f.Bytes(), inError);
}

void CSessionPeer::ExpectSetUserInfo()
{
	ExpectDecoded(304);
}

void CSessionPeer::ExpectUserList()
{
	ExpectType(300);
}

void CSessionPeer::ReplyUserList(const std::vector<SPeerUser> &inUsers)
{
	ReplyToLast(300, PeerUserListList(inUsers));
}

void CSessionPeer::ReplyToLastOfItsType(const TBytes &inList, u32 inError)
{
	// Replies with the newest transaction's own type and id; when nothing has been received, the
	// peer fails instead.
	Run([inList, inError](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		if (t.empty()) {
			p.MarkFailed();
			return;
		}
		TBytes b = PeerPacket(t.back().header.type, t.back().header.id, true, inError, inList);
		if (!p.SendAllBytes(b.data(), (u32)b.size())) p.MarkFailed();
	});
}

void CSessionPeer::ExpectFileList()
{
	ExpectType(200);
	Run([this](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		std::lock_guard<std::mutex> g(mSessionLock);
		mListRequests.push_back(PeerDecodeListRequest(t.back().data));
	});
}

SPeerListRequest CSessionPeer::FileListRequest()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	// A default-constructed request is returned when none has been recorded yet.
	return mListRequests.empty() ? SPeerListRequest() : mListRequests.back();
}

std::vector<SPeerListRequest> CSessionPeer::FileListRequests()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mListRequests;
}

void CSessionPeer::ReplyFileList(const std::vector<SPeerFileRecord> &inRecords)
{
	// A list that cannot fit fails the peer and sends nothing.
	if (!PeerFileListFits(inRecords)) {
		Run([](CTestPeer &p) { p.MarkFailed(); });
		return;
	}
	ReplyToLastOfItsType(PeerFileListList(inRecords));
}

void CSessionPeer::ReplyError(u32 inError, const std::string &inText)
{
	CPeerFields f;
	if (!inText.empty()) f.Add(100, inText);
	ReplyToLastOfItsType(f.Bytes(), inError);
}

void CSessionPeer::ExpectFileRequest(u16 inType)
{
	ExpectType(inType);
	Run([this, inType](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		std::lock_guard<std::mutex> g(mSessionLock);
		mFileRequests.push_back(PeerDecodeFileRequest(inType, t.back().data));
	});
}

SPeerFileRequest CSessionPeer::FileRequest()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mFileRequests.empty() ? SPeerFileRequest() : mFileRequests.back();
}

std::vector<SPeerFileRequest> CSessionPeer::FileRequests()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mFileRequests;
}

void CSessionPeer::ReplyEmpty()
{
	ReplyToLastOfItsType(CPeerFields().Bytes());
}

void CSessionPeer::ReplyFileInfo(const SPeerFileInfo &inInfo)
{
	ReplyToLastOfItsType(PeerFileInfoList(inInfo));
}

void CSessionPeer::ExpectNews(u16 inType)
{
	ExpectType(inType);
	Run([this, inType](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		std::lock_guard<std::mutex> g(mSessionLock);
		mNewsRequests.push_back(PeerDecodeNewsRequest(inType, t.back().data));
	});
}

SPeerNewsRequest CSessionPeer::NewsRequest()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mNewsRequests.empty() ? SPeerNewsRequest() : mNewsRequests.back();
}

std::vector<SPeerNewsRequest> CSessionPeer::NewsRequests()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mNewsRequests;
}

void CSessionPeer::ReplyFields(const TBytes &inList, u32 inError)
{
	ReplyToLastOfItsType(inList, inError);
}

void CSessionPeer::ReplyNewsCatList(const std::vector<SPeerNewsItem> &inItems)
{
	ReplyToLastOfItsType(PeerNewsCatListList(inItems));
}

void CSessionPeer::ReplyArticleList(const TBytes &inData)
{
	// The article data goes as the single field 321.
	ReplyToLastOfItsType(CPeerFields().Add(321, inData).Bytes());
}

void CSessionPeer::ReplyArticle(const SPeerArticleReply &inReply)
{
	ReplyToLastOfItsType(PeerArticleReplyList(inReply));
}

void CSessionPeer::ReplyOldNewsSlowly(const std::string &inText, u32 inPieceSize, u32 inPauseMillisecs)
{
	TBytes list = CPeerFields().Add(101, inText).Bytes();
	Run([list, inPieceSize, inPauseMillisecs](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		if (t.empty()) {
			p.MarkFailed();
			return;
		}
		TBytes b = PeerPacket(t.back().header.type, t.back().header.id, true, 0, list);
		// Sends in pieces of inPieceSize bytes with a pause between pieces but none after the
		// last, and stops once the peer is stopping. A 50-byte packet in 20-byte pieces goes out
		// as 20, 20 and 10 with two pauses.
		for (size_t at = 0; at < b.size() && !p.Stopping(); at += inPieceSize) {
			u32 n = (u32)std::min<size_t>(inPieceSize, b.size() - at);
			if (!p.SendAllBytes(b.data() + at, n)) {
				p.MarkFailed();
				return;
			}
			if (at + n < b.size()) std::this_thread::sleep_for(std::chrono::milliseconds(inPauseMillisecs));
		}
	});
}

void CSessionPeer::SendOldNewsMessage(const std::string &inText)
{
	SendRequest(102, CPeerFields().Add(101, inText).Bytes());
}

u32 CSessionPeer::NextServerID()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	// Each call returns one more than the last; the lock keeps concurrent senders from getting the
	// same id.
	return ++mServerID;
}

void CSessionPeer::SendRequest(u16 inType, const TBytes &inList)
{
	SendBytes(PeerPacket(inType, NextServerID(), false, 0, inList));
}

void CSessionPeer::SendAgreement(const SPeerAgreement &inAgreement)
{
	SendRequest(109, PeerAgreementList(inAgreement));
}

void CSessionPeer::SendUserAccess(const TBytes &inBits)
{
	SendRequest(354, CPeerFields().Add(110, inBits).Bytes());
}

void CSessionPeer::SendDisconnectMessage(bool inHasText, const std::string &inText)
{
	CPeerFields f;
	if (inHasText) f.Add(101, inText);
	SendRequest(111, f.Bytes());
}

void CSessionPeer::SendServerBanner(const std::string &inType, const std::string &inAddress)
{
	// Always sends both 152 and 153; the overload below can leave either one out.
	SendRequest(122, CPeerFields().Add(152, inType).Add(153, inAddress).Bytes());
}

void CSessionPeer::SendServerBanner(const SPeerServerBanner &inBanner)
{
	CPeerFields f;
	if (inBanner.hasType) f.Add(152, inBanner.type);
	if (inBanner.hasAddress) f.Add(153, inBanner.address);
	SendRequest(122, f.Bytes());
}

void CSessionPeer::ExpectBannerRequest()
{
	ExpectType(212);
	Run([](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		if (t.empty()) return;
		std::vector<std::pair<u16, TBytes>> fields;
		const TBytes &data = t.back().data;
		// Empty data passes, as does a list that parses to no fields; anything else fails.
		if (!data.empty() && (!PeerParseFields(data, fields) || !fields.empty())) p.MarkFailed();
	});
}

void CSessionPeer::SendBurst(const std::vector<std::pair<u16, TBytes>> &inRequests)
{
	TBytes all;
	// Packets take ids in list order, and all of them go out in one SendBytes call.
	for (const auto &r : inRequests) {
		TBytes p = PeerPacket(r.first, NextServerID(), false, 0, r.second);
		all.insert(all.end(), p.begin(), p.end());
	}
	SendBytes(all);
}

void CSessionPeer::SendDisconnectAndClose(const std::string &inText)
{
	// The packet and its id are made before Run. The connection is closed even when the send
	// fails.
	TBytes p = PeerPacket(111, NextServerID(), false, 0, CPeerFields().Add(101, inText).Bytes());
	Run([p](CTestPeer &peer) {
		if (!peer.SendAllBytes(p.data(), (u32)p.size())) peer.MarkFailed();
		peer.CloseConnection();
	});
}

SPeerLogin CSessionPeer::Login()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mLogin;
}

SPeerUserInfo CSessionPeer::Agreed()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mAgreed;
}

SPeerUserInfo CSessionPeer::SetUserInfo()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mSetUserInfo;
}

void CSessionPeer::ExpectChatRequest(u16 inType)
{
	ExpectType(inType);
	Run([this, inType](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		if (t.empty()) return;
		std::lock_guard<std::mutex> g(mSessionLock);
		mChatRequests.push_back(PeerDecodeChatRequest(inType, t.back().data));
	});
}

SPeerChatRequest CSessionPeer::ChatRequest()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mChatRequests.empty() ? SPeerChatRequest() : mChatRequests.back();
}

std::vector<SPeerChatRequest> CSessionPeer::ChatRequests()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mChatRequests;
}

void CSessionPeer::ReplyNewChat(u32 inChatID, const SPeerUser &inUser)
{
	ReplyToLastOfItsType(PeerUserChangeList(inUser, inChatID));
}

void CSessionPeer::ReplyJoinChat(const std::string &inSubject, const std::vector<SPeerUser> &inMembers)
{
	CPeerFields f;
	f.Add(115, inSubject);
	// Subject 115 first, then one 300 record per member.
	for (const SPeerUser &u : inMembers) f.Add(300, PeerUserRecord(u));
	ReplyToLastOfItsType(f.Bytes());
}

void CSessionPeer::ReplyClientInfo(const std::string &inName, const std::string &inText)
{
	ReplyToLastOfItsType(CPeerFields().Add(102, inName).Add(101, inText).Bytes());
}

void CSessionPeer::ReplyAccount(const std::string &inName, const std::string &inLogin, const TBytes &inPassword,
	const TBytes &inAccess)
{
	CPeerFields f;
	f.Add(102, inName);
	// The login is sent complemented. An empty password leaves out 106, while access 110 is always
	// sent.
	f.Add(105, PeerInverted(inLogin));
	if (!inPassword.empty()) f.Add(106, inPassword);
	f.Add(110, inAccess);
	ReplyToLastOfItsType(f.Bytes());
}

void CSessionPeer::SendChat(s64 inChatID, const TBytes &inText)
{
	CPeerFields f;
	// A negative chat id sends the chat without 114.
	if (inChatID >= 0) f.Add(114, PeerInteger((u32)inChatID));
	f.Add(101, inText);
	SendRequest(106, f.Bytes());
}

void CSessionPeer::SendInvitation(u32 inChatID, u16 inUserID, const std::string &inName)
{
	SendRequest(113, CPeerFields().Add(114, PeerInteger(inChatID)).Add(103, PeerInteger(inUserID)).Add(102, inName).Bytes());
}

void CSessionPeer::SendChatUserChange(u32 inChatID, const SPeerUser &inUser)
{
	SendRequest(117, PeerUserChangeList(inUser, inChatID));
}

void CSessionPeer::SendChatUserLeft(u32 inChatID, u16 inUserID)
{
	SendRequest(118, CPeerFields().Add(114, PeerInteger(inChatID)).Add(103, PeerInteger(inUserID)).Bytes());
}

void CSessionPeer::SendChatSubject(u32 inChatID, const TBytes &inSubject)
{
	SendRequest(119, CPeerFields().Add(114, PeerInteger(inChatID)).Add(115, inSubject).Bytes());
}

void CSessionPeer::SendMessage(const SPeerMessage &inMessage)
{
	SendRequest(104, PeerMessageList(inMessage));
}

void CSessionPeer::SendBroadcast(const TBytes &inText)
{
	SendRequest(355, CPeerFields().Add(101, inText).Bytes());
}

void CSessionPeer::SendUserChange(const SPeerUser &inUser)
{
	SendRequest(301, PeerUserChangeList(inUser));
}

void CSessionPeer::SendUserLeft(u16 inUserID)
{
	SendRequest(302, CPeerFields().Add(103, PeerInteger(inUserID)).Bytes());
}

TBytes PeerResumeRecord(u32 inHeld)
{
	// Bytes 0 to 3 hold RFLT and bytes 4 and 5 hold 1, zero-padded to 40. Then come a 16-bit 2 at
	// 40, DATA at 42 and inHeld at 46, padded to 58.
	TBytes out = {'R', 'F', 'L', 'T'};
	PeerPut16(out, 1);
	out.resize(40, 0);
	PeerPut16(out, 2);
	out.insert(out.end(), {'D', 'A', 'T', 'A'});
	PeerPut32(out, inHeld);
	out.resize(58, 0);
	return out;
}

bool PeerReadResumeRecord(const TBytes &inRecord, u32 &outHeld)
{
	if (inRecord.size() < 42 || std::string(inRecord.begin(), inRecord.begin() + 4) != "RFLT") return false;
	if (PeerGet16(&inRecord[4]) != 1) return false;
	// Scans 16-byte entries from offset 42 and takes the first DATA entry; in a PeerResumeRecord
	// record, that entry ends exactly at 58.
	for (size_t at = 42; at + 16 <= inRecord.size(); at += 16) {
		if (std::string(inRecord.begin() + at, inRecord.begin() + at + 4) != "DATA") continue;
		outHeld = PeerGet32(&inRecord[at + 4]);
		return true;
	}
	return false;
}

SPeerTransferRequest PeerDecodeTransferRequest(u16 inType, const TBytes &inList)
{
	SPeerTransferRequest out;
	out.type = inType;
	TFields fields = ParseOrFail(inList, out.problem);
	out.ids = IDs(fields);
	if (inType == 202) CheckFieldSet(fields, {201, 202, 203, 204}, out.problem);
	else if (inType == 203) CheckFieldSet(fields, {201, 202, 108, 204}, out.problem);
	else if (inType == 210) CheckFieldSet(fields, {201, 202}, out.problem);
	else if (inType == 213) CheckFieldSet(fields, {201, 202, 108, 220, 204}, out.problem);
	else out.problem += std::to_string(inType) + " is no transfer request; ";
	if (!TakeShortText(fields, 201, out.name, out.problem)) out.problem += "field 201 is missing; ";
	out.hasPath = TakePath(fields, 202, out.path, out.problem);
	u32 value;
	if (TakeInteger(fields, 204, value, out.problem)) out.option = value;
	if (TakeInteger(fields, 108, value, out.problem)) out.size = value;
	if (TakeInteger(fields, 220, value, out.problem)) out.items = value;
	if (const TBytes *r = PeerFind(fields, 203)) {
		out.hasResume = true;
		out.resume = *r;
		// Field 203 must be 58 bytes, readable as a resume record, and carry 2 at offset 40.
		if (r->size() != 58 || !PeerReadResumeRecord(*r, out.resumeHeld) || PeerGet16(&(*r)[40]) != 2)
			out.problem += "field 203 is not the 58-byte resume record; ";
	}
	// Below, a negative option, size or items means that the field was absent.
	if (inType == 202 && out.option >= 0 && (out.option != 2 || out.hasResume)) out.problem += "a view takes 204 = 2 and no 203; ";
	// An upload of type 203 must carry exactly one of 108 and 204.
	if (inType == 203 && (out.size >= 0) == (out.option >= 0)) out.problem += "an upload takes 108 or 204, one of them; ";
	if ((inType == 203 || inType == 213) && out.option >= 0 && out.option != 1) out.problem += "204 of an upload is 1; ";
	if (inType == 213 && (out.size < 0 || out.items < 0)) out.problem += "a folder upload takes 108 and 220; ";
	return out;
}

TBytes PeerTransferReplyList(const SPeerTransferReply &inReply)
{
	CPeerFields f;
	// Negative values leave their fields out, and the resume record goes only when hasResume is
	// set.
	if (inReply.refNum >= 0) f.Add(107, PeerInteger((u32)inReply.refNum));
	if (inReply.size >= 0) f.Add(108, PeerInteger((u32)inReply.size));
	if (inReply.queue >= 0) f.Add(116, PeerInteger((u32)inReply.queue));
	if (inReply.items >= 0) f.Add(220, PeerInteger((u32)inReply.items));
	if (inReply.hasResume) f.Add(203, inReply.resume);
	return f.Bytes();
}

void CSessionPeer::ExpectTransfer(u16 inType)
{
	ExpectType(inType);
	Run([this, inType](CTestPeer &p) {
		std::vector<SPeerTransaction> t = p.Transactions();
		std::lock_guard<std::mutex> g(mSessionLock);
		mTransferRequests.push_back(PeerDecodeTransferRequest(inType, t.back().data));
	});
}

SPeerTransferRequest CSessionPeer::TransferRequest()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mTransferRequests.empty() ? SPeerTransferRequest() : mTransferRequests.back();
}

std::vector<SPeerTransferRequest> CSessionPeer::TransferRequests()
{
	std::lock_guard<std::mutex> g(mSessionLock);
	return mTransferRequests;
}

void CSessionPeer::ReplyTransfer(const SPeerTransferReply &inReply)
{
	ReplyToLastOfItsType(PeerTransferReplyList(inReply));
}

void CSessionPeer::SendDownloadInfo(u32 inRefNum, u32 inPosition)
{
	// The reference number goes in 107 and the position in 116.
	SendRequest(211, CPeerFields().Add(107, PeerInteger(inRefNum)).Add(116, PeerInteger(inPosition)).Bytes());
}
