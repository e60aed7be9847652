#pragma once
// The list of users of the online users window and of every private chat window: icon, name in the colour of its
// flags, and the disconnect and refusal icons at the right.
#include "CMyListStatusView.h"
#include "CMyUserList.h"

class CMyUserListView : public CMyListStatusView {
public:
	CMyUserListView(CViewHandler *inHandler, const SRect &inBounds);
	~CMyUserListView() override;
	u32 GetItemCount() const override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &inUpdate, u32 inOptions) override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragMove(const SDragMsgData &inMsg) override;

	// Each reports its change to the list.
	void AddListFromFields(TFieldData inList);	// every 300 field, in order; short ones are skipped
	void AddUser(u16 inID, s16 inIcon, u16 inFlags, const void *inName, u32 inSize);
	// The previous name, whole, into outOldName[kUserNameMax + 1] when given.
	bool UpdateUser(u16 inID, s16 inIcon, u16 inFlags, const void *inName, u32 inSize, u8 *outOldName);
	bool DeleteUserByID(u16 inID, u8 *outName);	// outName[kUserNameMax + 1] when given
	void DeleteAll();	// and the "not connected" status text
	// The first selected user's id, 0 when none; its name cut to 31 bytes into outName[32] when given.
	u16 GetSelectedUserID(u8 *outName) const;
	u32 SearchNames(const u8 *inText) const;	// length-prefixed; the 1-based index, 0 when none
	const SMyUserListItem *GetUser(u32 inIndex) const { return mUserList.GetItem(inIndex); }

	CMyUserList mUserList;
	TIcon mDisconnectIcon;
	TIcon mRefMessageIcon;
	TIcon mRefChatIcon;

private:
	bool mBoldNames = false;	// while Draw has the bold font set for all the rows
};

// What the status text of an empty user list says while the client is not connected.
extern const u8 kNotConnectedStatus[];

// Drags the list's selected user as 'CVUI' with its name as text, outlined by the selected rows; ioCurrent holds
// the drag while it is tracked. Nothing without a selection or drag and drop. Answers false when the list went
// while the drag ran (the caller must not touch it then).
bool DragSelectedUser(CMyUserListView *inList, const SMouseMsgData &inMsg, TDrag *ioCurrent);
// A drag that carries a user and is not the window's own.
bool IsForeignUserDrag(TDrag inDrag, TDrag inOwn);
