/*
 * Tests the user list model, the list view and its window. The first test feeds a block of records
 * to the view and checks which records become rows and what each row holds; it then updates,
 * deletes and adds single users and clears the list. The second test mirrors every add and remove
 * in a plain vector. Removed items are reused, so each row is checked against the vector for its
 * id, name, icon and position. The third test checks that the window's access settings enable the
 * four buttons.
 */
#include "../chat/ChatTest.h"
#include "CMyUserList.h"
#include "CMyUserListView.h"
#include "CMyUserListWin.h"
#include "CIconButtonView.h"
#include "UFieldData.h"
#include "UIcon.h"
#include "UMemory.h"
#include <vector>

namespace {

// Reads a length-prefixed string: the first byte is the count of the bytes that follow.
std::string PStr(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

}	// namespace

TEST_F(AppTest, UserListKeepsTheListedUsersInServerOrder)
{
	CMyUserListWin *w = new CMyUserListWin;
	CMyUserListView *list = w->mViews.list;
	std::string longName(80, 'n');
	// Five fields, but only three rows are expected: the field with id 102 and the three-byte
	// record produce no row.
	TFieldData fields = NewFieldList(FieldListBytes({{300, UserRecordBytes(7, 128, 2, "alice")}, {102, {'x'}},
		{300, {0, 1, 0}}, {300, UserRecordBytes(300, 0, 0, longName)}, {300, UserRecordBytes(9, 1, 0, "bob", 200)}}));
	list->AddListFromFields(fields);
	UFieldData::Dispose(fields);
	// ASSERT rather than EXPECT, since the loop below reads rows 1 to 3 unchecked.
	ASSERT_EQ(list->GetItemCount(), 3u);
	struct {
		u16 id;
		s16 icon;
		u16 flags;
		std::string name;
	} want[] = {{7, 128, 2, "alice"}, {300, 414, 0, std::string(63, 'n')}, {9, 1, 0, "bob"}};
	for (u32 i = 0; i < 3; i++) {
		// Rows are numbered from 1.
		const SMyUserListItem *u = list->GetUser(i + 1);
		EXPECT_EQ(u->id, want[i].id);
		EXPECT_EQ(u->iconID, want[i].icon);
		EXPECT_EQ(u->flags, want[i].flags);
		EXPECT_EQ(ItemName(u), want[i].name);
	}
	// The selection data must hold one entry per row, or selection would not line up with the
	// rows.
	EXPECT_EQ(list->mSelectData.GetItemCount(), 3u);

	// The previous name comes back whole: a 63-byte name cut to 31 would differ from itself.
	u8 old[kUserNameMax + 1];
	EXPECT_TRUE(list->UpdateUser(300, 5, 1, "carol", 5, old));
	EXPECT_EQ(PStr(old), std::string(63, 'n'));
	EXPECT_EQ(ItemName(list->GetUser(2)), "carol");
	// An id that is not in the list reports false.
	EXPECT_FALSE(list->UpdateUser(12, 5, 1, "nobody", 6, old));
	u8 gone[kUserNameMax + 1];
	EXPECT_TRUE(list->DeleteUserByID(7, gone));
	EXPECT_EQ(PStr(gone), "alice");
	// A second delete of the same id finds nothing.
	EXPECT_FALSE(list->DeleteUserByID(7, gone));
	// A single add cuts the name to 63 bytes, the same as the block path.
	list->AddUser(11, 0, 0, longName.data(), (u32)longName.size());
	EXPECT_EQ(ItemName(list->GetUser(3)), std::string(63, 'n'));
	EXPECT_EQ(list->GetUser(3)->iconID, 0);	// a single user's icon 0 stays 0
	list->DeleteAll();
	EXPECT_EQ(list->GetItemCount(), 0u);
	EXPECT_EQ(list->mSelectData.GetItemCount(), 0u);
	// Clearing also puts the list into the custom status with the not-connected message.
	EXPECT_EQ(list->mStatus, (u32)kStatus_Custom);
	EXPECT_EQ(PStr((const u8 *)list->mCustStatMsg),
		"You are not connected.\r\rClick the \"Connect\" or \"Servers\" button to connect to a Server");
	delete w;
}

// Departed users' items are reused by later arrivals and a reply's block follows single joins: each row must hold
// exactly its own user, never a longer name or the icon of the item's previous user.
TEST_F(AppTest, UserListReusedItemsHoldOnlyTheirOwnUser)
{
	struct SUser {
		u16 id;
		s16 icon;
		std::string name;
	};
	std::vector<SUser> model;
	CMyUserList list;
	auto add = [&](u16 inID, s16 inIcon, const std::string &inName) {
		list.Add(inID, inIcon, 0, inName.data(), (u32)inName.size());
		model.push_back({inID, inIcon, inName});
	};
	auto remove = [&](u16 inID) {
		// Remove returns nonzero only when the id was present; nullptr means the caller does not
		// want the removed name.
		EXPECT_NE(list.Remove(inID, nullptr), 0u);
		for (size_t i = 0; i < model.size(); i++)
			if (model[i].id == inID) model.erase(model.begin() + (long)i);
	};
	// Icons cycle through 128 to 130 (id 1 gets 129, id 2 gets 130, id 3 gets 128), so a reused
	// item's old icon usually differs from its new one.
	for (u16 id = 1; id <= 100; id++) add(id, (s16)(128 + id % 3), "a rather long name of user " + std::to_string(id));
	// Drawing loads each row's icon, so the items freed below still hold loaded icons.
	for (u32 i = 1; i <= list.GetCount(); i++) list.GetItemToDraw(i);	// icons loaded
	// Removes the 50 even ids; the 50 added next reuse their items. With the 2 from the reply, the
	// list ends with 102 rows.
	for (u16 id = 2; id <= 100; id += 2) remove(id);
	for (u16 id = 101; id <= 150; id++) add(id, 129, "u" + std::to_string(id));
	TFieldData fields = NewFieldList(FieldListBytes({{300, UserRecordBytes(200, 130, 4, "from a reply")},
		{300, UserRecordBytes(201, 128, 0, "x")}}));
	EXPECT_EQ(list.AddFromFields(fields), 2u);
	UFieldData::Dispose(fields);
	model.push_back({200, 130, "from a reply"});
	model.push_back({201, 128, "x"});
	ASSERT_EQ(list.GetCount(), model.size());
	for (u32 i = 1; i <= list.GetCount(); i++) {
		SMyUserListItem *item = list.GetItemToDraw(i);
		EXPECT_EQ(item->id, model[i - 1].id);
		EXPECT_EQ(item->iconID, model[i - 1].icon);
		EXPECT_EQ(ItemName(item), model[i - 1].name);
		// The icon loaded when the row is drawn must be this row's own, not one left by the item's
		// previous user.
		EXPECT_EQ(UIcon::GetID(item->icon), model[i - 1].icon) << "row " << i;
		EXPECT_EQ(list.FindByID(model[i - 1].id), i);
	}

	// Changed in place: a new icon id drops the loaded icon, the same one keeps it.
	u32 at = list.FindByID(101);
	TIcon kept = list.GetItemToDraw(at)->icon;
	EXPECT_EQ(list.Update(101, 129, 1, "v", 1, nullptr), at);
	EXPECT_EQ(list.GetItem(at)->icon, kept);
	EXPECT_EQ(list.Update(101, 130, 1, "w", 1, nullptr), at);
	// GetItem does not load icons, so the dropped icon shows as null until the next GetItemToDraw.
	EXPECT_EQ(list.GetItem(at)->icon, nullptr);
	EXPECT_EQ(UIcon::GetID(list.GetItemToDraw(at)->icon), 130);
	EXPECT_EQ(ItemName(list.GetItem(at)), "w");
	list.Clear();
	EXPECT_EQ(list.GetCount(), 0u);
	EXPECT_EQ(list.FindByID(1), 0u);
}

TEST_F(AppTest, UserListWindowPrivilegesEnableTheButtons)
{
	CMyUserListWin *w = new CMyUserListWin;
	// One letter per button, in the order chat, message, info, disconnect: '-' hidden, 'E'
	// enabled, 'd' disabled.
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
		// Resets every button, so each case starts from the same disabled state.
		w->DisableIcons();
		EXPECT_EQ(state(), "dddd");
	}
	delete w;
}
