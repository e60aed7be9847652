#pragma once
// The passwords of trackers and bookmarks, in the user's credential store and never in a file of the client's:
// each under a key made of its kind, the address and the login.
#include "Base.h"

enum EMyPasswordKind { passwordOf_Tracker, passwordOf_Bookmark };

class CMyStoredPasswords {
public:
	// Texts length-prefixed. An empty password removes the entry. False when the store refused or no key could be
	// made (address and login too long for one): nothing is kept then.
	static bool Store(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin, const u8 *inPassword);
	// At most inMax bytes into outPassword; false, with an empty password, when there is none.
	static bool Load(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin, u8 *outPassword, u32 inMax);
	static void Forget(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin);
	// The key: "Corvane tracker " or "Corvane bookmark ", the address, "/", the login, NUL-ended.
	static bool MakeTarget(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin, char *outTarget,
		u32 inMaxSize);
};
