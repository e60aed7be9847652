#pragma once
// The users of a list as the online list and every private chat's member list keep them, in server order, and
// the dragged-user flavour.
#include "CorvaneUsers.h"
#include <memory>
#include <vector>

// One listed user, owned by the list, which keeps its items in blocks: a whole reply's users take one allocation.
struct SMyUserListItem {
	TIcon icon;	// loaded from iconID when the row is first drawn; null before, or when there is no such icon
	bool iconLoaded;
	s16 iconID;
	u16 id;
	u16 flags;
	u8 name[kUserNameMax + 1];	// length-prefixed
};

class CMyUserList {
public:
	CMyUserList() = default;
	~CMyUserList();	// frees every item

	u32 GetCount() const { return (u32)mItems.size(); }
	const SMyUserListItem *GetItem(u32 inIndex) const;	// 1-based; null outside
	SMyUserListItem *GetItemToDraw(u32 inIndex);	// as GetItem, with its icon loaded
	u32 FindByID(u16 inID) const;	// the first with the id, 0 when none

	// Appends one user for every field 300 that holds a record, in field order; answers how many.
	u32 AddFromFields(TFieldData inFields);
	void Add(u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize);	// the name cut to 63
	// Replaces the user in place; its previous name, whole, into outOldName[kUserNameMax + 1] when given.
	// Answers the user's index, 0 when not listed.
	u32 Update(u16 inID, s16 inIconID, u16 inFlags, const void *inName, u32 inSize, u8 *outOldName);
	// Removes the user; its name into outName[kUserNameMax + 1] when given. Answers the index it had, 0 when absent.
	u32 Remove(u16 inID, u8 *outName);
	void Clear();
	// The first user whose name contains the length-prefixed text, both lower-cased; 0 when none or empty.
	u32 Search(const u8 *inText) const;

private:
	CMyUserList(const CMyUserList &) = delete;
	CMyUserList &operator=(const CMyUserList &) = delete;
	SMyUserListItem *TakeItem();	// a free one from the blocks, or from a new block
	void AddBlock(u32 inCount);	// made free

	std::vector<SMyUserListItem *> mItems;	// in list order
	std::vector<u16> mIDs;	// the items' ids in the same order: a look-up must not touch every item
	std::vector<std::unique_ptr<SMyUserListItem[]>> mBlocks;
	std::vector<SMyUserListItem *> mFree;	// items of the blocks not listed, with no icon
};

// The dragged-user flavour 'CVUI': the id as 4 bytes in little-endian order.
enum : u32 { kUserDragFlavor = 0x43565549, kUserDragSize = 4, kUserDragNameMax = 31 };
void WriteUserDragID(u16 inID, u8 *outData);	// 4 bytes
// False unless the data is exactly 4 bytes holding an id from 1 to 65535 (ids are 16 bits on the wire).
bool ReadUserDragID(const void *inData, u32 inSize, u16 &outID);
