// The hidden command box and what its codes do.
#include "Corvane.h"
#include "CMyChatScram.h"
#include "CMyChatTasks.h"
#include "CMySecretWin.h"
#include "CorvaneTasks.h"
#include "URegularTransport.h"
#include "UDateTime.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "USound.h"
#include "UText.h"
#include "UTransact.h"

namespace {

enum : u16 { kField_Text = 101, kField_Name = 102, kField_Icon = 104, kField_Alternate = 109 };
// Room for each figure in a statistics line, not counting its length byte.
enum : u32 { kStatTextMax = 31 };
const u16 kJokeIcon = 154;
// The send buffer a value sets, in bytes: at least what the connection needs, at most a size the system grants.
const s64 kMinSendBuffer = 16 * 1024, kMaxSendBuffer = 4 * 1024 * 1024;

// Sends a length-prefixed text to the public chat with no chat id and no scrambling.
void SendPublicChat(const u8 *inText, bool inAlternate)
{
	StFieldData fields;
	if (inAlternate) UFieldData::AddInteger(fields, kField_Alternate, 1);
	UFieldData::AddField(fields, kField_Text, inText + 1, inText[0]);
	UTransact::SendTransaction(gApp->mTpt, tran_ChatSend, fields);
}

bool IsReservedIcon(s32 inID)
{
	// SetIconFromValue refuses these ids. 410 and 2019 can be set only through their own codes in
	// DoSecret.
	return inID == 410 || (inID >= 1000 && inID <= 1003) || inID == 2019;
}

void AnnounceStatistics()
{
	CMyApplication *app = gApp;
	// The time since mConnectStartSecs is added and the start is moved to now. Start 1000 and now
	// 1600 add 600, and the next announcement counts only from 1600.
	u32 now = UDateTime::GetSeconds();
	if (app->mConnectStartSecs) app->mTotalSecsOnline += now - app->mConnectStartSecs;
	app->mConnectStartSecs = now;
	u8 down[kStatTextMax + 1], up[kStatTextMax + 1], chat[kStatTextMax + 1], online[kStatTextMax + 1];
	down[0] = (u8)UText::SizeToText(app->mTotalBytesDownloaded, down + 1, kStatTextMax, 1);
	up[0] = (u8)UText::SizeToText(app->mTotalBytesUploaded, up + 1, kStatTextMax, 1);
	chat[0] = (u8)UText::SizeToText(app->mTotalChatBytes, chat + 1, kStatTextMax, 2);
	online[0] = (u8)UText::SecondsToText(app->mTotalSecsOnline, online + 1, kStatTextMax);
	const u8 *verb = app->mIsLeechMode ? (const u8 *)"\x07" "leeched" : (const u8 *)"\x0A" "downloaded";
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255, "%#s %#s, %#s uploaded, %#s chat, %#s online", down, verb, up, chat,
		online);
	SendPublicChat(text, false);
}

void AnnounceRatio()
{
	// 300 bytes up and 1000 down give 1000/300 = 3, written without a sign. 1000 up and 300 down
	// give "-3". The integer division drops any fraction.
	u32 up = gApp->mTotalBytesUploaded, down = gApp->mTotalBytesDownloaded;
	u8 text[256];
	const char *lead = "announces a LEECH RATING of >>>> ";
	// The quotient can exceed a signed 32-bit number: the sign is written apart from it.
	if (!up) text[0] = (u8)UText::Format(text + 1, 255, "%s\xB0", lead);
	else if (!down) text[0] = (u8)UText::Format(text + 1, 255, "%s-\xB0", lead);
	else if (up < down) text[0] = (u8)UText::Format(text + 1, 255, "%s%lu", lead, (unsigned long)(down / up));
	else text[0] = (u8)UText::Format(text + 1, 255, "%s-%lu", lead, (unsigned long)(up / down));
	// Sent as the alternate form of chat.
	SendPublicChat(text, true);
}

// An icon id read from the value; false for a reserved one, and for one no user record can carry.
bool SetIconFromValue(const u8 *inValue)
{
	s32 id = UText::TextToInteger(inValue + 1, inValue[0]);
	// Only 0 to 0x7FFF is taken, so the id fits the u16 stored and any signed 16-bit record.
	if (IsReservedIcon(id) || id < 0 || id > 0x7FFF) return false;
	gApp->mIconID = (u16)id;
	return true;
}

void SetSendBuffer(const u8 *inValue)
{
	// The value is in kilobytes and is multiplied in 64 bits, so large values cannot overflow. 8
	// gives 8192, raised to 16384. 10000 gives 10240000, cut to 4194304. A negative value is
	// raised to the minimum.
	s64 size = (s64)UText::TextToInteger(inValue + 1, inValue[0]) * 1024;
	if (size < kMinSendBuffer) size = kMinSendBuffer;
	if (size > kMaxSendBuffer) size = kMaxSendBuffer;
	_TRSendBufSize = (u32)size;
}

// Sets the joke icon and name on the server, then turns on the pork mode that DoChatSend uses.
void StartJokeMode()
{
	StFieldData fields;
	UFieldData::AddInteger(fields, kField_Icon, kJokeIcon);
	UFieldData::AddPString(fields, kField_Name, (const u8 *)"\x05" "Bacon");
	UTransact::SendTransaction(gApp->mTpt, tran_SetUserInfo, fields);
	gApp->mPorkMode = 1;
}

void SetScramble(const u8 *inValue)
{
	// A value exactly three characters long turns scrambling on, with both tables built from those
	// characters. Any other length turns it off and keeps the tables.
	if (inValue[0] != 3) {
		gApp->mScramChat = 0;
		return;
	}
	// Each table is allocated once and reused by later codes.
	if (!gApp->mScramTable) gApp->mScramTable = (u8 *)UMemory::New(kScramTableSize);
	if (!gApp->mUnscramTable) gApp->mUnscramTable = (u8 *)UMemory::New(kScramTableSize);
	BuildScramTables(inValue + 1, gApp->mScramTable, gApp->mUnscramTable);
	gApp->mScramChat = 1;
}

}	// namespace

void CMyApplication::DoSecret()
{
	u8 code[kSecretTextMax + 1], value[kSecretTextMax + 1];
	CMySecretWin *win = new CMySecretWin;
	// Run returns true only through Execute, and code and value are filled only then.
	bool executed = CMyDialogWin::Run(win, [&](u32 inHit) {
		if (inHit != kSecretHit_Execute) return false;
		win->GetInfo(code, value);
		return true;
	});
	if (!executed) return;
	bool done = true;
	// A code that needs a session does nothing outside one, with no beep. Only an unknown code or
	// a refused icon beeps.
	switch (IdentifySecretCode(code)) {
		case secret_Statistics: if (IsInSession()) AnnounceStatistics(); break;
		case secret_Ratio: if (IsInSession()) AnnounceRatio(); break;
		case secret_Icon: done = SetIconFromValue(value); break;
		case secret_Icon410: mIconID = 410; break;
		case secret_Icon2019: mIconID = 2019; break;
		case secret_SendBuffer: SetSendBuffer(value); break;
		case secret_Joke: if (IsInSession()) StartJokeMode(); break;
		case secret_Scramble: SetScramble(value); break;
		case secret_None: done = false; break;
	}
	if (!done) USound::Beep();
}

void CMyApplication::ChatScram(u8 *ioText, u32 inSize)
{
	::ChatScram(ioText, inSize, mScramTable);
}
