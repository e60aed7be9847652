/*
 * Reads the fields of server-started transactions into fixed records through the UFieldData
 * getters. Each reader stands alone and fills one record. Integers are narrowed to the record's
 * width, and texts are copied as length-prefixed strings bounded by the destination's size. Has
 * tells a present field from a missing one by a non-zero size; the download, access, agreement and
 * banner readers use it where a zero value and a missing field must differ.
 */
#include "SMyServerTran.h"
#include "CMyBannerImage.h"
#include "UFieldData.h"

namespace {

enum : u16 {
	kField_Text = 101, kField_Name = 102, kField_UserID = 103, kField_Icon = 104,
	kField_RefNum = 107, kField_ServerKind = 109, kField_Access = 110, kField_Flags = 112, kField_Option = 113,
	kField_ChatID = 114, kField_Subject = 115, kField_Position = 116, kField_Image = 151, kField_Address = 153,
	kField_NoAgreement = 154
};

// An empty field counts as missing too, since only its size is asked.
bool Has(TFieldData inFields, u16 inID) { return UFieldData::GetFieldSize(inFields, inID) != 0; }

}

void ReadServerMsg(TFieldData inFields, SMyServerMsg &outMsg)
{
	outMsg.userID = (u16)UFieldData::GetInteger(inFields, kField_UserID);
	outMsg.option = (u16)UFieldData::GetInteger(inFields, kField_Option);
	// Only the value 1 counts; anything else leaves fromServer false.
	outMsg.fromServer = UFieldData::GetInteger(inFields, kField_ServerKind) == 1;
	UFieldData::GetPString(inFields, kField_Name, outMsg.name, sizeof(outMsg.name));
	UFieldData::GetPString(inFields, kField_Text, outMsg.text, sizeof(outMsg.text));
}

void ReadServerText(TFieldData inFields, u16 inID, u8 *outText)
{
	// kServerTranTextMax + 1 is the 256 bytes the caller must supply: a length byte and up to 255
	// bytes of text.
	UFieldData::GetPString(inFields, inID, outText, kServerTranTextMax + 1);
}

void ReadChatInvite(TFieldData inFields, SMyChatInvite &outInvite)
{
	outInvite.chatID = (u32)UFieldData::GetInteger(inFields, kField_ChatID);
	outInvite.userID = (u16)UFieldData::GetInteger(inFields, kField_UserID);
	UFieldData::GetPString(inFields, kField_Name, outInvite.name, sizeof(outInvite.name));
}

void ReadChatSubject(TFieldData inFields, SMyChatSubject &outSubject)
{
	outSubject.chatID = (u32)UFieldData::GetInteger(inFields, kField_ChatID);
	UFieldData::GetPString(inFields, kField_Subject, outSubject.subject, sizeof(outSubject.subject));
}

void ReadUserChange(TFieldData inFields, SMyUserChange &outUser)
{
	outUser.userID = (u16)UFieldData::GetInteger(inFields, kField_UserID);
	outUser.iconID = (s16)UFieldData::GetInteger(inFields, kField_Icon);
	outUser.flags = (u16)UFieldData::GetInteger(inFields, kField_Flags);
	UFieldData::GetPString(inFields, kField_Name, outUser.name, sizeof(outUser.name));
}

u16 ReadUserLeft(TFieldData inFields)
{
	return (u16)UFieldData::GetInteger(inFields, kField_UserID);
}

void ReadDownloadInfo(TFieldData inFields, SMyDownloadInfo &outInfo)
{
	// A null list reads as no reference number. Without one, the position is not read either and
	// stays 0.
	outInfo.hasRefNum = inFields && Has(inFields, kField_RefNum);
	outInfo.refNum = outInfo.hasRefNum ? (u32)UFieldData::GetInteger(inFields, kField_RefNum) : 0;
	outInfo.position = outInfo.hasRefNum && Has(inFields, kField_Position) ?
		(u32)UFieldData::GetInteger(inFields, kField_Position) : 0;
}

bool ReadUserAccess(TFieldData inFields, u8 *outBits, u32 &outSize)
{
	outSize = 0;
	// outSize is cleared first, so a false return leaves 0. Otherwise at most kUserAccessSize
	// bytes are copied and their count is returned.
	if (!inFields || !Has(inFields, kField_Access)) return false;
	outSize = UFieldData::GetField(inFields, kField_Access, outBits, kUserAccessSize);
	return true;
}

void ReadNewsPush(TFieldData inFields, std::vector<u8> &outText)
{
	outText.clear();
	u32 size = inFields ? UFieldData::GetFieldSize(inFields, kField_Text) : 0;
	if (!size) return;
	// The vector is sized from the field's length, then cut to what GetField copied, so it holds
	// exactly the bytes read.
	outText.resize(size);
	outText.resize(UFieldData::GetField(inFields, kField_Text, outText.data(), size));
}

void ReadAgreement(TFieldData inFields, SMyAgreement &outAgreement)
{
	outAgreement.textSize = UFieldData::GetFieldSize(inFields, kField_Text);
	// 154 must be both present and equal to 1; a 154 field with any other value still asks for
	// agreement.
	outAgreement.noAgreement = Has(inFields, kField_NoAgreement) &&
		UFieldData::GetInteger(inFields, kField_NoAgreement) == 1;
	outAgreement.imageType = ReadAgreementImageType(inFields);
	outAgreement.imageSize = UFieldData::GetFieldSize(inFields, kField_Image);
	outAgreement.hasAddress = Has(inFields, kField_Address);
	// The address is read whether present or not; hasAddress lets the caller tell an empty address
	// from a missing field.
	UFieldData::GetPString(inFields, kField_Address, outAgreement.address, sizeof(outAgreement.address));
}

void ReadServerBanner(TFieldData inFields, SMyServerBanner &outBanner)
{
	outBanner.type = ReadServerBannerType(inFields);
	outBanner.hasAddress = Has(inFields, kField_Address);
	UFieldData::GetPString(inFields, kField_Address, outBanner.address, sizeof(outBanner.address));
}
