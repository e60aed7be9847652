#pragma once
// The online users window: private chat, message, client information and disconnect buttons over the list of
// users, a type-ahead search, and users dragged out of it.
#include "CWindow.h"
#include "CMyUserListView.h"
#include "CorvaneAccess.h"
#include "UDragAndDrop.h"

class CBoxView;
class CContainerView;
class CIconButtonView;
class CLabelView;
class CScrollerView;
class CView;

class CMyUserListWin : public CWindow, public CDragAndDropHandler {
public:
	CMyUserListWin();	// hidden, titled "Online Users", buttons disabled, the "not connected" status
	~CMyUserListWin() override;
	void KeyDown(const SKeyMsgData &inMsg) override;
	void UserZoom(const SMouseMsgData &inMsg) override;
	void HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &inMsg) override;
	void HandleSetDragAction(CDragAndDroppable *inSource, const SDragMsgData &inMsg) override;
	bool HandleDrop(CDragAndDroppable *inSource, const SDragMsgData &inMsg) override;

	void DisableIcons();
	void SetAccess(const SMyUserAccess &inAccess);
	void SearchTimer();	// selects the first user whose name holds the typed text, and clears it

	struct {
		CMyUserListView *list;
		CScrollerView *listScroll;
		CBoxView *box;
		CIconButtonView *chatBtn, *msgBtn, *infoBtn, *discBtn;
		CLabelView *searchText;
	} mViews;
	TTimer mSearchTimer;
	TDrag mCurrentDrag;

	static u32 sSearchDelay;	// milliseconds after the last typed character; tests shorten it

private:
	static void SearchTimerProc(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);
};

// The strip the user windows share: a raised box across the top with Private Chat and Private Message at its left,
// and Disconnect kept at its right end.
CBoxView *MakeUserStrip(CContainerView *inRoot, s32 inWidth, CIconButtonView *&outChat, CIconButtonView *&outMsg);
CIconButtonView *MakeDisconnectButton(CContainerView *inRoot, s32 inWidth);
// Chat with either chat privilege, Message always, Disconnect shown and enabled with its privilege.
void SetUserStripAccess(const SMyUserAccess &inAccess, CView *inChat, CView *inMsg, CView *inDisconnect);

