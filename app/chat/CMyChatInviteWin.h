#pragma once
// An invitation to a private chat: who invites, "Chat" and "Decline". One window for each chat.
#include "CWindow.h"

class CLabelView;

class CMyChatInviteWin : public CWindow {
public:
	CMyChatInviteWin(u32 inChatID, const u8 *inName);	// hidden and centred; the name length-prefixed
	~CMyChatInviteWin() override;

	static CMyChatInviteWin *FindByChatID(u32 inChatID);	// the open invitation to that chat, or null
	static void DeleteAll();

	CLabelView *mNameLabel;
	u32 mChatID;
};
