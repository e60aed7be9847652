// The application's bookmarks, corvane: URLs and the Servers window's commands.
#include "CMyBookmarks.h"
#include "CMyStoredPasswords.h"
#include "CMyTracker.h"
#include "Corvane.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include <initializer_list>

#define PSTR(s) ((const u8 *)(s))

namespace {

const u8 kBookmarksFolder[] = "\x09" "Bookmarks";
const u8 kNoPasswordSaved[] = "\x6C" "The bookmark was saved, but its password could not be kept in the credential "
	"store. Type it when connecting.";

// Compares two length-prefixed strings byte for byte, case included. The length bytes must match
// first, so only that shared length is then compared.
bool SameText(const u8 *inA, const u8 *inB)
{
	return inA[0] == inB[0] && UMemory::Compare(inA + 1, inB + 1, inA[0]) == 0;
}

}

void CMyApplication::ReadServerFile(TFileSysRef inRef, u8 *outAddress, u8 *outLogin, u8 *outPassword)
{
	// Outputs start empty, so a caller whose Read raises sees empty strings, not leftovers.
	for (u8 *out : {outAddress, outLogin, outPassword})
		if (out) out[0] = 0;
	SMyServerConfig config;
	try {
		CMyBookmarks::Read(inRef, config);
	} catch (...) {
		// The config may already hold a password, so it is wiped before the error goes on.
		UMemory::Clear(&config, sizeof(config));
		throw;
	}
	// Each copy is cut to the bookmark field's limit.
	if (outAddress) _CopyPString(outAddress, config.address, kBookmarkAddressMax);
	if (outLogin) _CopyPString(outLogin, config.login, kBookmarkLoginMax);
	if (outPassword) _CopyPString(outPassword, config.password, kBookmarkPasswordMax);
	UMemory::Clear(&config, sizeof(config));
}

void CMyApplication::SaveServerFile(TFileSysRef inRef, const u8 *inAddress, const u8 *inLogin, const u8 *inPassword)
{
	SMyServerConfig config;
	_CopyPString(config.address, inAddress, kBookmarkAddressMax);
	_CopyPString(config.login, inLogin, kBookmarkLoginMax);
	_CopyPString(config.password, inPassword, kBookmarkPasswordMax);
	// The bookmark saved over: its password goes too, unless another bookmark still names its key.
	SMyServerConfig old;
	bool hadOld = false;
	try {
		CMyBookmarks::Read(inRef, old);
		// An empty address counts as no earlier bookmark, and an SError from Read is treated the
		// same way; other errors pass on before anything is written.
		hadOld = old.address[0] != 0;
	} catch (const SError &) {
	}
	bool kept;
	try {
		// A false answer leads to the message at the end that the password was not kept.
		kept = CMyBookmarks::Write(inRef, config);
	} catch (...) {
		UMemory::Clear(&config, sizeof(config));
		UMemory::Clear(&old, sizeof(old));
		throw;
	}
	// When the address and login are unchanged, the key still belongs to this file, so nothing is
	// forgotten.
	if (hadOld && !(SameText(old.address, config.address) && SameText(old.login, config.login))) {
		try {
			StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, kBookmarksFolder, kFSResolveAliases, nullptr));
			// The old key's password is forgotten only if no bookmark in the folder still names
			// that address and login.
			if (!CMyBookmarks::IsKeyInFolder(folder.mRef, old.address, old.login))
				CMyStoredPasswords::Forget(passwordOf_Bookmark, old.address, old.login);
		} catch (const SError &) {
			// Without the folder to look in, the old password stays: another bookmark may need it.
		}
	}
	// Both copies are wiped before any message is shown.
	UMemory::Clear(&config, sizeof(config));
	UMemory::Clear(&old, sizeof(old));
	if (!kept) DisplayStandardMessage(PSTR("\x08" "Bookmark"), kNoPasswordSaved, 1002, 1);
}

void CMyApplication::DoSaveBookmark(const SMyLoginInfo &inInfo)
{
	u8 name[256];
	// At most 251 characters of the address, or Untitled when the address is empty, so the
	// four-byte extension still fits the 255 a length byte allows. For example, a 10-character
	// address becomes a 14-character name.
	_CopyPString(name, inInfo.address[0] ? inInfo.address : PSTR("\x08" "Untitled"), 251);
	UMemory::Copy(name + 1 + name[0], ".cbm", 4);
	name[0] = (u8)(name[0] + 4);
	try {
		StFileSysRef file(UFileSys::UserSaveFile(name, PSTR("\x11" "Save Bookmark As:")));
		if (!file.mRef) return;
		SaveServerFile(file.mRef, inInfo.address, inInfo.login, inInfo.password);
		// Rescans the bookmarks so the Servers window can show the newly saved file.
		if (mTracker) mTracker->RefreshBookmarks();
	} catch (const SError &err) {
		Error(err);	// the Connect window stays open
	}
}

void CMyApplication::OpenBookmark(TFileSysRef inRef, const u8 *inName)
{
	// Only the password is wiped afterwards; the address and login are left as they are.
	u8 address[256], login[kBookmarkLoginMax + 1], password[kBookmarkPasswordMax + 1];
	ReadServerFile(inRef, address, login, password);
	u8 name[256];
	_CopyPString(name, inName, 255);
	const u32 kExt = 4;
	// Strips a trailing .cbm in any case for the name passed to DoConnect, so Home.CBM becomes
	// Home. A name of exactly four characters is kept whole.
	if (name[0] > kExt && UText::CompareInsensitive(name + 1 + name[0] - kExt, ".cbm", kExt) == 0)
		name[0] = (u8)(name[0] - kExt);
	DoConnect(address, name, login, password, false);
	UMemory::Clear(password, sizeof(password));
}

void CMyApplication::DoShowTracker()
{
	if (mTracker) mTracker->ShowServersWindow();
}

void CMyApplication::DoRefreshTracker(u16 inMods)
{
	if (mTracker) mTracker->RefreshTrackers(inMods);
}

void CMyApplication::DoConnectToTracked(bool inUseConnectWindow)
{
	// All four buffers hold 256 bytes, at least the sizes GetSelectedServInfo asks for.
	u8 name[256], address[256], login[256], password[256];
	bool has = mTracker && mTracker->GetSelectedServInfo(name, address, login, password);
	// With no selection and no Connect window asked for, nothing happens.
	if (has && !inUseConnectWindow) DoConnect(address, name, login, password, false);
	else if (inUseConnectWindow) {
		if (has) DoShowConnect(address, login, password, false);
		else DoShowConnect(nullptr, nullptr, nullptr, false);
	}
	// The password is wiped whichever branch ran.
	UMemory::Clear(password, sizeof(password));
}

// Every URL from outside only fills in the Connect window (the password hidden in its box): the user connects.
// In the current connection its path is opened as a listing at once.
void CMyApplication::DoGoCorvaneURL(const void *inData, u32 inSize)
{
	SMyCorvaneURL url;
	if (!CMyBookmarks::SplitURL(inData, inSize, url)) return;
	ClearStartupInfo();
	if (url.pathSize) {
		// The startup path is cut to kMaxStartupPathSize bytes.
		u32 size = url.pathSize < kMaxStartupPathSize ? url.pathSize : (u32)kMaxStartupPathSize;
		mStartupPath = UMemory::New(url.path, size);
		mStartupPathSize = size;
	}
	// When already connected and agreed to that same address and login, only the path is opened,
	// and the URL's password is wiped without being used.
	if (mIsConnected && mIsAgreed && SameText(url.server.address, mAddress.name) &&
			SameText(url.server.login, mUserLogin)) {
		UMemory::Clear(&url, sizeof(url));
		ProcessStartupPath();
		return;
	}
	static const u8 kAsk[] = "\x03" "!!!";
	// The literal password !!! is dropped, which leaves the box empty.
	if (SameText(url.server.password, kAsk)) url.server.password[0] = 0;
	_CopyPString(mPendingURL.address, url.server.address, kLoginAddressMax);
	_CopyPString(mPendingURL.login, url.server.login, kLoginNameMax);
	_CopyPString(mPendingURL.password, url.server.password, kLoginPasswordMax);
	UMemory::Clear(&url, sizeof(url));
	// The URL copy is wiped before RunPendingModals takes the pending login from mPendingURL.
	RunPendingModals();
}
