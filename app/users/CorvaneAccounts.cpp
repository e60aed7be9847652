// Accounts: new, opened, saved and deleted through the account editor.
#include "Corvane.h"
#include "CMyAccountTasks.h"
#include "CMyEditUserWin.h"
#include "CMyOpenUserWin.h"
#include "CMyUserInfoWin.h"
#include "CTextView.h"
#include "UEditText.h"
#include "UMemory.h"
#include "USound.h"
#include "UWindow.h"

// Casts a string literal whose first byte is its length to the u8 pointer the calls take.
#define PSTR(s) ((const u8 *)(s))

namespace {

// The privileges a new account starts with, each only when the user who makes it holds it.
const u32 kDefaultNewUserBits[] = {kPriv_UploadFiles, kPriv_DownloadFiles, kPriv_ReadChat, kPriv_SendChat,
	kPriv_ReadArticles, kPriv_PostArticles, kPriv_UseAnyName};

void TooLong()
{
	gApp->DisplayStandardMessage(PSTR("\x09" "Edit User"),
		PSTR("\x42" "A name, login or password is longer than the 31 bytes it can have."), 1001, 1);
}

}	// namespace

void CMyApplication::DoNewUser()
{
	if (!IsInSession()) return;
	SMyUserAccess access;
	CMyAccess::ClearAll(access);
	for (u32 bit : kDefaultNewUserBits)
		if (HasGeneralPriv(bit)) CMyAccess::SetAccess(access, bit, true);
	CMyEditUserWin *win = new CMyEditUserWin(true, mMyAccess);
	u8 password[kAccountPasswordSize + 1];
	try {
		win->SetAccess(access);
		// The generated password is wiped from the stack as soon as the editor has it, and also
		// when setting up throws.
		CMyEditUserWin::MakePassword(password);
		win->SetInfo(nullptr, nullptr, password);
		UMemory::Clear(password, sizeof(password));
	} catch (...) {
		UMemory::Clear(password, sizeof(password));
		delete win;
		throw;
	}
	// The editor is shown only once it is filled, so a failure never leaves a half-set editor on
	// screen. From then on, DoSaveEditUser or DoCancelEditUser deletes it.
	UWindow::SetVisible(win->mWindow, 1);
}

void CMyApplication::DoOpenUser()
{
	if (!IsInSession()) return;
	CMyOpenUserWin *win = new CMyOpenUserWin;
	u8 login[kAccountTextMax + 1];
	login[0] = 0;
	// The dialog loop calls this for each hit, and true ends it. login stays empty on Cancel, so
	// only an accepted Open sends a request.
	CMyDialogWin::Run(win, [&](u32 inHit) {
		if (inHit == kOpenUserHit_LoginChanged) win->UpdateOpenButton();
		if (inHit == kOpenUserHit_Cancel) return true;
		if (inHit != kOpenUserHit_Open) return false;
		// An Open queued before the login was emptied opens nothing; a login cut short would open another account.
		u32 size = UEditText::GetTextSize(win->mViews.loginText->mText);
		if (!size) return false;
		if (size > kAccountTextMax) {
			TooLong();
			return false;
		}
		// The checks above guarantee the whole login fits the kAccountTextMax bytes GetLogin
		// fills.
		login[0] = (u8)win->GetLogin(login + 1, kAccountTextMax);
		return true;
	});
	// The session may have ended while the dialog ran, so it is checked again before the request
	// is made.
	if (login[0] && IsInSession()) new CMyOpenUserTask(login);
}

CMyEditUserWin *CMyApplication::ShowEditUserWin(TFieldData inFields)
{
	SMyAccount account;
	ReadAccountReply(inFields, account);
	if (!account.fits) {
		// Saved, its login cut short would name another account.
		TooLong();
		return nullptr;
	}
	CMyEditUserWin *win = new CMyEditUserWin(false, mMyAccess);
	try {
		// An account with a password shows kUnchangedPassword in its place, so the real password
		// is never in the editor.
		win->SetInfo(account.name, account.login, account.hasPassword ? kUnchangedPassword : nullptr);
		win->SetAccess(account.access);
		win->mIsNewUser = false;
		UEditText::SetEditable(win->mViews.loginText->mText, false);
	} catch (...) {
		delete win;
		throw;
	}
	UWindow::SetVisible(win->mWindow, 1);
	return win;
}

void CMyApplication::DoGetUserAccountInfo(CMyUserInfoWin *inWin)
{
	if (!IsInSession() || !inWin) return;
	u8 login[kAccountTextMax + 1];
	u8 found[kAccountTextMax + 1];
	u32 size = inWin->GetAccountName(found, sizeof(found));
	// A name longer than kAccountTextMax is refused, not cut.
	if (size > kAccountTextMax) {
		TooLong();
		return;
	}
	login[0] = (u8)size;
	UMemory::Copy(login + 1, found, size);
	// An empty account name opens nothing.
	if (login[0]) new CMyOpenUserTask(login);
}

void CMyApplication::DoSaveEditUser(CMyEditUserWin *inWin)
{
	if (!inWin) return;
	if (!IsInSession()) {
		USound::Beep();	// the editor stays, so nothing typed is lost
		return;
	}
	u8 name[kAccountTextMax + 1], login[kAccountTextMax + 1], password[kAccountTextMax + 1];
	bool fits = inWin->GetInfo(name, login, password);
	SMyUserAccess access;
	inWin->GetAccess(access);
	// On a field that is too long or an empty login, the editor stays open with its text; only a
	// request that was sent deletes it.
	if (!fits) TooLong();
	else if (!login[0]) ShowMessageBox(msgBox_EmptyLogin, nullptr);
	else if (inWin->mIsNewUser) new CMyNewUserTask(name, login, password, access);
	else new CMySetUserTask(name, login, password, access);
	// The password buffer is wiped on every path, after any request has taken it.
	UMemory::Clear(password, sizeof(password));
	if (fits && login[0]) delete inWin;
}

void CMyApplication::DoCancelEditUser(CMyEditUserWin *inWin)
{
	delete inWin;
}

void CMyApplication::DoDeleteEditUser(CMyEditUserWin *inWin)
{
	// A new account has nothing on the server to delete.
	if (!inWin || inWin->mIsNewUser) return;
	if (!IsInSession()) {
		USound::Beep();
		return;
	}
	u8 login[kAccountTextMax + 1];
	login[0] = (u8)UEditText::GetText(inWin->mViews.loginText->mText, login + 1, kAccountTextMax);
	// The box runs the event loop: the editor or the session may go meanwhile.
	u32 serial = mSessionSerial;
	bool alive = true;
	// alive is watched through mAliveWatch; once it is false the editor is gone and must not be
	// touched, not even to clear the watch.
	inWin->mAliveWatch = &alive;
	u16 answer = AskMessageBox(msgBox_DeleteAccount, login);
	if (!alive) return;
	inWin->mAliveWatch = nullptr;
	// Only answer 1, given in the same session that is still open, deletes the account. Otherwise
	// the editor stays.
	if (answer != 1 || serial != mSessionSerial || !IsInSession()) return;
	new CMyDeleteUserTask(login);
	delete inWin;
}
