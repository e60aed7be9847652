#pragma once
// The account requests: new (350), delete (351), open (352) and modify (353).
#include "CorvaneTasks.h"
#include "SMyAccount.h"

enum : u16 { tran_NewUser = 350, tran_DeleteUser = 351, tran_GetUser = 352, tran_SetUser = 353 };

// What the four share: the login they name, a row text with it, and a reply that only reports.
class CMyAccountTask : public CMyTransactTask {
public:
	void Process() override;

	u8 mName[256];	// the login, length-prefixed

protected:
	// inRowFormat shows the login between curly quotes under a progress of inValue of inMax; inDesc and
	// inBareDesc are the short descriptions with and without a login.
	CMyAccountTask(const u8 *inLogin, const char *inRowFormat, u32 inValue, u32 inMax, const char *inDesc,
		const char *inBareDesc);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

private:
	const char *mDesc;
	const char *mBareDesc;
};

class CMyNewUserTask : public CMyAccountTask {
public:
	CMyNewUserTask(const u8 *inName, const u8 *inLogin, const u8 *inPassword, const SMyUserAccess &inAccess);
};

class CMySetUserTask : public CMyAccountTask {
public:
	CMySetUserTask(const u8 *inName, const u8 *inLogin, const u8 *inPassword, const SMyUserAccess &inAccess);
};

class CMyDeleteUserTask : public CMyAccountTask {
public:
	explicit CMyDeleteUserTask(const u8 *inLogin);
};

class CMyOpenUserTask : public CMyAccountTask {
public:
	explicit CMyOpenUserTask(const u8 *inLogin);
	void Process() override;	// the reply opens the account's editor
};
