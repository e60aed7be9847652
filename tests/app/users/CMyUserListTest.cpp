#include "../chat/ChatTest.h"
#include "CMyUserList.h"
#include "CMyUserListView.h"
#include "CMyUserListWin.h"
#include "CIconButtonView.h"
#include "UFieldData.h"
#include "UMemory.h"

namespace {

std::string PStr(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

}	// namespace

TEST_F(AppTest, UserListKeepsTheListedUsersInServerOrder)
{
	CMyUserListWin *w = new CMyUserListWin;
	CMyUserListView *list = w->mViews.list;
	std::string longName(80, 'n');
	TFieldData fields = NewFieldList(FieldListBytes({{300, UserRecordBytes(7, 128, 2, "alice")}, {102, {'x'}},
		{300, {0, 1, 0}}, {300, UserRecordBytes(300, 0, 0, longName)}, {300, UserRecordBytes(9, 1, 0, "bob", 200)}}));
	list->AddListFromFields(fields);
	UFieldData::Dispose(fields);
	ASSERT_EQ(list->GetItemCount(), 3u);
	struct {
		u16 id;
		s16 icon;
		u16 flags;
		std::string name;
	} want[] = {{7, 128, 2, "alice"}, {300, 414, 0, std::string(63, 'n')}, {9, 1, 0, "bob"}};
	for (u32 i = 0; i < 3; i++) {
		const SMyUserListItem *u = list->GetUser(i + 1);
		EXPECT_EQ(u->id, want[i].id);
		EXPECT_EQ(u->iconID, want[i].icon);
		EXPECT_EQ(u->flags, want[i].flags);
		EXPECT_EQ(ItemName(u), want[i].name);
	}
	EXPECT_EQ(list->mSelectData.GetItemCount(), 3u);

	// The previous name comes back whole: a 63-byte name cut to 31 would differ from itself.
	u8 old[kUserNameMax + 1];
	EXPECT_TRUE(list->UpdateUser(300, 5, 1, "carol", 5, old));
	EXPECT_EQ(PStr(old), std::string(63, 'n'));
	EXPECT_EQ(ItemName(list->GetUser(2)), "carol");
	EXPECT_FALSE(list->UpdateUser(12, 5, 1, "nobody", 6, old));
	u8 gone[kUserNameMax + 1];
	EXPECT_TRUE(list->DeleteUserByID(7, gone));
	EXPECT_EQ(PStr(gone), "alice");
	EXPECT_FALSE(list->DeleteUserByID(7, gone));
	list->AddUser(11, 0, 0, longName.data(), (u32)longName.size());
	EXPECT_EQ(ItemName(list->GetUser(3)), std::string(63, 'n'));
	EXPECT_EQ(list->GetUser(3)->iconID, 0);	// a single user's icon 0 stays 0
	list->DeleteAll();
	EXPECT_EQ(list->GetItemCount(), 0u);
	EXPECT_EQ(list->mSelectData.GetItemCount(), 0u);
	EXPECT_EQ(list->mStatus, (u32)kStatus_Custom);
	EXPECT_EQ(PStr((const u8 *)list->mCustStatMsg),
		"You are not connected.\r\rClick the \"Connect\" or \"Servers\" button to connect to a Server");
	delete w;
}

TEST_F(AppTest, UserListWindowPrivilegesEnableTheButtons)
{
	CMyUserListWin *w = new CMyUserListWin;
	auto state = [w] {
		std::string s;
		for (CView *b : {(CView *)w->mViews.chatBtn, (CView *)w->mViews.msgBtn, (CView *)w->mViews.infoBtn,
				 (CView *)w->mViews.discBtn})
			s += !b->IsVisible() ? '-' : b->IsEnabled() ? 'E' : 'd';
		return s;
	};
	EXPECT_EQ(state(), "dddd");	// made disabled, Disconnect shown
	struct {
		SMyUserAccess access;
		std::string want;	// chat, message, info, disconnect
	} cases[] = {
		{AccessOf({}), "dEd-"},
		{AccessOf({kPriv_SendChat}), "EEd-"},
		{AccessOf({kPriv_ReadChat, kPriv_GetUserInfo}), "EEE-"},
		{AccessOf({kPriv_DisconnectUsers}), "dEdE"},
	};
	for (const auto &c : cases) {
		w->SetAccess(c.access);
		EXPECT_EQ(state(), c.want);
		w->DisableIcons();
		EXPECT_EQ(state(), "dddd");
	}
	delete w;
}
