/*
 * Builds the invitation window. Every live invitation is kept in a file-level list: the
 * constructor adds it and the destructor removes it, so FindByChatID only ever sees windows that
 * still exist.
 */
#include "CMyChatInviteWin.h"
#include "CorvaneWindows.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CPtrList.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 280, kHeight = 96, kAutoCentred = 2, kAutoReference = 4 };

CPtrList<CMyChatInviteWin> gInvitations;

}	// namespace

CMyChatInviteWin::CMyChatInviteWin(u32 inChatID, const u8 *inName)
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document), mNameLabel(nullptr), mChatID(inChatID)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x0F" "Chat Invitation");
	_SetWinIcon(mWindow, 415);
	CContainerView *c = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	CIconView *icon = new CIconView(c, SRect(10, 10, 42, 42));
	icon->SetIconID(1001);
	icon->SetVisible(true);
	(new CLabelView(c, SRect(50, 10, 270, 26), (const u8 *)"\x1D" "You are invited to chat with:", nullptr))
		->SetVisible(true);
	mNameLabel = new CLabelView(c, SRect(50, 28, 270, 44), inName, nullptr);
	mNameLabel->SetVisible(true);
	SButtons pair[2] = {{kCmd_AcceptInvite, (const u8 *)"\x04" "Chat", buttonOpt_Default, nullptr},
		{kCmd_DeclineInvite, (const u8 *)"\x07" "Decline", buttonOpt_Cancel, nullptr}};
	CButtonView::BuildButtons(c, SRect(90, 60, 270, 86), pair);
	SetAutoBounds(kAutoCentred, kAutoReference);
	// The window registers itself last, so a constructor that throws earlier leaves no entry in
	// the list.
	gInvitations.AddItem(this);
}

CMyChatInviteWin::~CMyChatInviteWin()
{
	gInvitations.RemoveItem(this);
}

CMyChatInviteWin *CMyChatInviteWin::FindByChatID(u32 inChatID)
{
	// The list is 1-based, and the first window with a matching chat ID is the one returned.
	for (u32 i = 1; i <= gInvitations.GetItemCount(); i++)
		if (gInvitations.GetItem(i)->mChatID == inChatID) return gInvitations.GetItem(i);
	return nullptr;
}

void CMyChatInviteWin::DeleteAll()
{
	while (u32 n = gInvitations.GetItemCount()) delete gInvitations.GetItem(n);
}
