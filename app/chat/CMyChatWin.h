#pragma once
// A private chat: transcript and entry, the members with private chat, message and information buttons, and the
// subject line. Every open one is in gList, the newest first.
#include "CLinkedList.h"
#include "CWindow.h"
#include "CMyOldChatWin.h"
#include "CorvaneAccess.h"
#include "UDragAndDrop.h"

class CContainerView;
class CIconButtonView;
class CMySubjectView;
class CMyUserListView;
class CPaneView;

enum : u32 { kChatTitleMax = 64 };	// of "Private Chat:  " and the subject, before "..."

class CMyChatWin : public CWindow, public CDragAndDropHandler, public CLink {
public:
	CMyChatWin();	// hidden, titled "Private Chat", first in gList
	~CMyChatWin() override;
	void KeyDown(const SKeyMsgData &inMsg) override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragMove(const SDragMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;
	void HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &inMsg) override;
	void HandleSetDragAction(CDragAndDroppable *inSource, const SDragMsgData &inMsg) override;
	// A dropped user: the member list reports a hit of type 4 with the user's id and this chat's id.
	bool HandleDrop(CDragAndDroppable *inSource, const SDragMsgData &inMsg) override;

	void SetTextColor(const SMyColorInfo &inColors);
	void SetAccess(const SMyUserAccess &inAccess);
	void SetSubject(const u8 *inSubject);	// length-prefixed: the title and the subject line
	u32 GetSubject(u8 *outText, u32 inMax) const;	// no length byte

	static CMyChatWin *GetChatWinByID(u32 inChatID);	// the newest with the id, or null
	static CMyChatWin *GetFirst();	// the newest, or null
	CMyChatWin *GetNext() const;
	static bool IsOpen(CMyChatWin *inWin);	// still in gList

	SMyChatTextViews mText;
	struct {
		CPaneView *panes, *textPanes;
		CContainerView *side;
		CScrollerView *listScroll;
		CMyUserListView *list;
		CMySubjectView *subject;
		CIconButtonView *chatBtn, *msgBtn, *infoBtn;
	} mViews;
	u32 mChatID;
	TDrag mCurrentDrag;

	static CLinkedList gList;
};

// The hit of a dropped user: the user's id and the chat's id, each 4 bytes big-endian.
enum : u32 { kInviteHitSize = 8 };
void WriteInviteHit(u32 inUserID, u32 inChatID, u8 *outData);
bool ReadInviteHit(const void *inData, u32 inSize, u32 &outUserID, u32 &outChatID);	// false unless 8 bytes
