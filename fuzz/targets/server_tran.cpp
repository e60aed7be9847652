// The field list of a transaction the server starts, as the dispatch hands it over, read by every handler's reader
// and by the error check of replies. Each record is bounded as its type says, holds what its fields hold, and reads
// the same whatever it held before (no member is left unset).
#include "FuzzPlatform.h"
#include "SMyServerTran.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A field's first bytes as a length-prefixed text of at most inMax characters.
void CheckText(TFieldData inList, u16 inID, const u8 *inText, u32 inMax)
{
	// One shared buffer for every field read.
	static u8 field[256];
	u32 size = UFieldData::GetFieldSize(inList, inID);
	u32 n = UFieldData::GetField(inList, inID, field, inMax);
	// The text must hold exactly what GetField returned, no more than inMax, equal to the field's
	// size when the field is shorter than inMax, and match its bytes; a longer field is cut to
	// inMax.
	if (inText[0] > inMax || inText[0] != n || (size < inMax && n != size) || std::memcmp(field, inText + 1, n)) {
		std::fprintf(stderr, "field %u read as a text of %u, not its %u bytes\n", inID, inText[0], size);
		std::abort();
	}
}

bool Same(const u8 *inA, const u8 *inB) { return inA[0] == inB[0] && std::memcmp(inA + 1, inB + 1, inA[0]) == 0; }

// Read twice, over records first filled with two different bytes: both readings must be the same.
template <class TRecord, class TRead, class TSame>
TRecord ReadTwice(TRead inRead, TSame inSame)
{
	TRecord a, b;
	// Any member the reader leaves unwritten keeps 0x00 in one record and 0xA5 in the other, so
	// the comparison fails; only members named in inSame are compared, never padding.
	std::memset((void *)&a, 0x00, sizeof(a));
	std::memset((void *)&b, 0xA5, sizeof(b));
	inRead(a);
	inRead(b);
	if (!inSame(a, b)) {
		std::fprintf(stderr, "a record member is left as it was\n");
		std::abort();
	}
	// The first reading is returned for the field checks that follow.
	return a;
}

bool IsKnownImageType(u32 inType)
{
	return inType == 0 || inType == 0x4A504547 || inType == 0x47494666 || inType == 0x50494354 ||
		inType == 0x424D5020 || inType == 0x55524C20;
}

void ReadAll(TFieldData inList)
{
	auto msg = ReadTwice<SMyServerMsg>([&](SMyServerMsg &r) { ReadServerMsg(inList, r); },
		[](const SMyServerMsg &a, const SMyServerMsg &b) {
			return a.userID == b.userID && a.option == b.option && a.fromServer == b.fromServer &&
				Same(a.name, b.name) && Same(a.text, b.text);
		});
	// The message's name is checked against field 102 and its text against field 101.
	CheckText(inList, 102, msg.name, kUserNameMax);
	CheckText(inList, 101, msg.text, kServerTranTextMax);
	// ReadServerText fills a plain buffer one byte longer than the maximum, for fields 100 and 101
	// alike.
	for (u16 id : {100, 101}) {
		u8 text[kServerTranTextMax + 1];
		ReadServerText(inList, id, text);
		CheckText(inList, id, text, kServerTranTextMax);
	}
	auto invite = ReadTwice<SMyChatInvite>([&](SMyChatInvite &r) { ReadChatInvite(inList, r); },
		[](const SMyChatInvite &a, const SMyChatInvite &b) {
			return a.chatID == b.chatID && a.userID == b.userID && Same(a.name, b.name);
		});
	CheckText(inList, 102, invite.name, kUserNameMax);
	auto subject = ReadTwice<SMyChatSubject>([&](SMyChatSubject &r) { ReadChatSubject(inList, r); },
		[](const SMyChatSubject &a, const SMyChatSubject &b) {
			return a.chatID == b.chatID && Same(a.subject, b.subject);
		});
	CheckText(inList, 115, subject.subject, kServerTranTextMax);
	auto user = ReadTwice<SMyUserChange>([&](SMyUserChange &r) { ReadUserChange(inList, r); },
		[](const SMyUserChange &a, const SMyUserChange &b) {
			return a.userID == b.userID && a.iconID == b.iconID && a.flags == b.flags && Same(a.name, b.name);
		});
	CheckText(inList, 102, user.name, kServerTranTextMax);
	// ReadUserLeft must give the same user id that ReadUserChange read from the same list.
	if (ReadUserLeft(inList) != user.userID) std::abort();
	auto info = ReadTwice<SMyDownloadInfo>([&](SMyDownloadInfo &r) { ReadDownloadInfo(inList, r); },
		[](const SMyDownloadInfo &a, const SMyDownloadInfo &b) {
			return a.hasRefNum == b.hasRefNum && a.refNum == b.refNum && a.position == b.position;
		});
	// hasRefNum is set exactly when field 107 is non-empty, and without a reference number the
	// position must be 0.
	if (info.hasRefNum != (UFieldData::GetFieldSize(inList, 107) != 0) || (!info.hasRefNum && info.position))
		std::abort();
	u8 bits[kUserAccessSize];
	// Starts at 99 so a size left unset shows; it must end at no more than kUserAccessSize, and at
	// 0 when field 110 is empty.
	u32 size = 99;
	bool hasAccess = ReadUserAccess(inList, bits, size);
	if (hasAccess != (UFieldData::GetFieldSize(inList, 110) != 0) || size > kUserAccessSize || (!hasAccess && size))
		std::abort();
	// Starts as three bytes of 7, so the reader must replace, not append: it must end holding
	// exactly field 101's size.
	std::vector<u8> news(3, 7);
	ReadNewsPush(inList, news);
	if (news.size() != UFieldData::GetFieldSize(inList, 101)) std::abort();
	auto agreement = ReadTwice<SMyAgreement>([&](SMyAgreement &r) { ReadAgreement(inList, r); },
		[](const SMyAgreement &a, const SMyAgreement &b) {
			return a.textSize == b.textSize && a.noAgreement == b.noAgreement && a.imageType == b.imageType &&
				a.imageSize == b.imageSize && a.hasAddress == b.hasAddress && Same(a.address, b.address);
		});
	CheckText(inList, 153, agreement.address, kServerTranTextMax);
	if (!IsKnownImageType(agreement.imageType) || agreement.hasAddress != (UFieldData::GetFieldSize(inList, 153) != 0))
		std::abort();
	auto banner = ReadTwice<SMyServerBanner>([&](SMyServerBanner &r) { ReadServerBanner(inList, r); },
		[](const SMyServerBanner &a, const SMyServerBanner &b) {
			return a.type == b.type && a.hasAddress == b.hasAddress && Same(a.address, b.address);
		});
	CheckText(inList, 153, banner.address, kServerTranTextMax);
	// A nonzero banner type needs field 152 to be exactly 4 bytes.
	if (banner.type && UFieldData::GetFieldSize(inList, 152) != 4) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u32 size;
	const u8 *bytes = ioInput.TakeRest(size);
	StFieldData list;
	// The whole input is the list's data, in a handle of exactly its size.
	UFieldData::SetDataHandle(list, UMemory::NewHandle(bytes, size), 0);
	ReadAll(list);
	// The login of an old server re-applies the bits without a list.
	u8 bits[kUserAccessSize];
	u32 accessSize;
	// With no list: no access bits and a size of 0, the news emptied and no reference number.
	if (ReadUserAccess(nullptr, bits, accessSize) || accessSize) std::abort();
	std::vector<u8> news(1);
	ReadNewsPush(nullptr, news);
	SMyDownloadInfo info;
	ReadDownloadInfo(nullptr, info);
	if (!news.empty() || info.hasRefNum) std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
