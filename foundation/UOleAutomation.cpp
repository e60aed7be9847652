#include "UOleAutomation.h"
#include "UApplication.h"
#include "UText.h"
#include "UURLText.h"
#include <cstring>

const char *gProgID_Protocol_Handler = "Corvane.Protocol.1";
const char *gClsid_Protocol_Handler = "{9595D288-3FE3-4D73-BE7E-B1BA7020D288}";
SGUID _CLSID_PROTOCOL_HANDLER = {0x9595D288, 0x3FE3, 0x4D73, 0xBE, 0x7E, {0xB1, 0xBA, 0x70, 0x20, 0xD2, 0x88}};

namespace {

const char kProtocolName[] = "corvane";
const char kProtocolScheme[] = "corvane:";

bool IsFormatLetter(char inChar)
{
	return inChar && std::strchr("iIrRcdsDebvU", inChar);
}

// The kept text is split at blanks and unquoted by the document lookup: a URL that holds neither stays one item.
bool IsPlainURLByte(u8 inByte)
{
	return inByte > ' ' && inByte != '"' && inByte != 0x7F;
}

}

s16 _ProtocolInitialize(const char *inProtocol, u32 inSize)
{
	const u32 nameSize = sizeof(kProtocolName) - 1;
	return inProtocol && inSize == nameSize && std::memcmp(inProtocol, kProtocolName, nameSize) == 0 ? 1 : 0;
}

// Only the system's own URLs are taken: anything else would be opened as a path by the document lookup.
bool _IsProtocolURL(const char *inURL, u32 inSize)
{
	const u32 schemeSize = sizeof(kProtocolScheme) - 1;
	if (!inURL || inSize <= schemeSize || inSize > kProtocolURLMaxSize) return false;
	if (UText::CompareInsensitive(inURL, kProtocolScheme, schemeSize) != 0) return false;
	for (u32 i = 0; i < inSize; i++)
		if (!IsPlainURLByte((u8)inURL[i])) return false;
	u32 offset, length;
	return _GetURLAddress(inURL, inSize, offset, length);
}

bool _ProtocolOpen(const char *inURL, u32 inSize)
{
	if (!_IsProtocolURL(inURL, inSize)) return false;
	char line[kProtocolURLMaxSize + 1];
	std::memcpy(line, inURL, inSize);
	line[inSize] = 0;
	_KeepCommandLine(line);
	// Before the queue exists the URL waits: the queue's creation posts the open message for it.
	if (UApplication::GetQueue())
		UApplication::PostMessage(msg_OpenDocuments, nullptr, 0, 0, nullptr, nullptr, nullptr);
	return true;
}

u32 _CountInvokeArgs(const char *inFormat)
{
	u32 count = 0;
	for (const char *p = inFormat; p && *p; p++) {
		if (*p == '&') p++;
		if (!IsFormatLetter(*p)) break;
		count++;
	}
	return count;
}
