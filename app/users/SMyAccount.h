#pragma once
// What the account transactions carry: the reply of 352 read, the fields of 350, 351 and 353 written, and the
// login named in a user's client information.
#include "CorvaneAccess.h"

enum : u32 {
	// Name, login and password, wherever they are read, typed or written: the server keeps no more, and a login
	// cut shorter in one place than in another would name another account.
	kAccountTextMax = 31,
	kAccountPasswordSize = 20,	// a generated password
	kAccountPasswordAlphabetSize = 62
};
extern const char kAccountPasswordAlphabet[];	// a-z, A-Z, 0-9

// An account as the 352 reply gives it. The password is only noted: its bytes are never kept. A text past the
// bound is cut and marks the account as not fitting.
struct SMyAccount {
	u8 name[kAccountTextMax + 1];	// length-prefixed
	u8 login[kAccountTextMax + 1];	// length-prefixed, plain (the reply sends it complemented)
	bool hasPassword;
	bool fits;
	SMyUserAccess access;	// the reply's leading bytes, the rest zero
};

// Reads 102, 105 and 106 of a 352 reply, each bounded by kAccountTextMax, and 110; then wipes the reply's bytes.
void ReadAccountReply(TFieldData ioReply, SMyAccount &outAccount);
// The fields of 350 (inIsNew) or 353: 105 login and 106 password complemented, 102 name, 110 the 8 bytes. A
// password of exactly one zero byte (unchanged) goes as it is; an empty one as no 106 (a field list keeps no empty
// field). Texts are length-prefixed and cut to kAccountTextMax.
void AddAccountFields(TFieldData ioList, const u8 *inName, const u8 *inLogin, const u8 *inPassword,
	const SMyUserAccess &inAccess);
void AddLoginField(TFieldData ioList, const u8 *inLogin, bool inComplemented);	// 105 of 351 and 352
// The password 353 sends to keep the account's password as it is.
extern const u8 kUnchangedPassword[];

// The text between "Account:    " and the "\rAddress:    " that follows it, at most inMax bytes, into outText
// (no length byte); 0 when either is missing.
u32 FindAccountName(const void *inText, u32 inSize, u8 *outText, u32 inMax);

// Overwrites the list's bytes with zeros and empties it, for lists that held a password.
void WipeFields(TFieldData ioList);
