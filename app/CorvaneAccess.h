#pragma once
// The user's 64 privilege bits and the table of the privileges the account editor shows.
#include "Base.h"

enum : u32 { kUserAccessSize = 8, kUserAccessBits = 64 };

// Bit n is in byte n / 8 under the mask 0x80 >> (n mod 8); the bytes go on the wire in this order.
struct SMyUserAccess {
	u8 data[kUserAccessSize];
};

enum : u16 { kAccessItem_Heading = 1, kAccessItem_CheckBox = 2 };

struct SMyAccessItem {
	u16 type;	// kAccessItem_Heading or kAccessItem_CheckBox
	u16 accessID;	// the bit, 0 for a heading
	const u8 *name;	// length-prefixed
};

class CMyAccess {
public:
	static bool HasAccess(const SMyUserAccess &inAccess, u32 inBit);	// false for bit 64 and up
	static void SetAccess(SMyUserAccess &ioAccess, u32 inBit, bool inOn);	// bit 64 and up: nothing
	static void SetAll(SMyUserAccess &outAccess);
	static void ClearAll(SMyUserAccess &outAccess);
	// A received set (field 110): only its leading bytes, at most 8, are taken.
	static void SetFromData(SMyUserAccess &ioAccess, const void *inData, u32 inSize);

	static u32 GetItemCount();
	static const SMyAccessItem &GetItem(u32 inIndex);	// 0-based, in the editor's order; raises past the end
};

// Bits that commands test.
enum : u32 {
	kPriv_DeleteFiles = 0, kPriv_UploadFiles = 1, kPriv_DownloadFiles = 2, kPriv_RenameFiles = 3,
	kPriv_MoveFiles = 4, kPriv_CreateFolders = 5, kPriv_DeleteFolders = 6, kPriv_RenameFolders = 7,
	kPriv_MoveFolders = 8, kPriv_ReadChat = 9, kPriv_SendChat = 10, kPriv_CreateUsers = 14, kPriv_DeleteUsers = 15,
	kPriv_ReadUsers = 16, kPriv_ModifyUsers = 17, kPriv_ReadArticles = 20, kPriv_PostArticles = 21,
	kPriv_DisconnectUsers = 22, kPriv_CannotBeDisconnected = 23, kPriv_GetUserInfo = 24, kPriv_UploadAnywhere = 25,
	kPriv_UseAnyName = 26, kPriv_NoAgreement = 27, kPriv_CommentFiles = 28, kPriv_CommentFolders = 29,
	kPriv_ViewDropBoxes = 30, kPriv_MakeAliases = 31, kPriv_Broadcast = 32, kPriv_DeleteArticles = 33,
	kPriv_CreateCategories = 34, kPriv_DeleteCategories = 35, kPriv_CreateNewsBundles = 36,
	kPriv_DeleteNewsBundles = 37
};
