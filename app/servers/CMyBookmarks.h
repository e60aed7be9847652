#pragma once
// Bookmark files (".cbm": a 460-byte big-endian record "CRsc" naming one server) and corvane: URLs.
#include "Base.h"

enum : u32 {
	kBookmarkSize = 460,
	kBookmarkMagic = 0x43527363,	// 'CRsc'
	kBookmarkVersion = 1,
	kBookmarkFileType = 0x4352626D,	// 'CRbm'
	kBookmarkCreator = 0x43525643,	// 'CRVC'
	kBookmarkAddressMax = 255,
	kBookmarkLoginMax = 32,
	kBookmarkPasswordMax = 32
};

// What a bookmark or a URL names; length-prefixed texts.
struct SMyServerConfig {
	u8 address[kBookmarkAddressMax + 1];	// a host or dotted address, optionally ":port"
	u8 login[kBookmarkLoginMax + 1];
	u8 password[kBookmarkPasswordMax + 1];
};

// The pieces of a corvane: URL; the path points into the URL's text.
struct SMyCorvaneURL {
	SMyServerConfig server;
	const u8 *path;	// the text after the first '/' behind the address; null when none
	u32 pathSize;
};

class CMyBookmarks {
public:
	// The file's first bytes (at most kBookmarkSize are looked at). Fewer than 6, or a version-1 record shorter
	// than 460, raise (1, 9); another magic (1, 8). Another version answers false with every text empty.
	static bool Decode(const void *inData, u32 inSize, SMyServerConfig &outConfig);
	// A zeroed record with magic, version 1, address, login and passwordSize 0: the password never goes in.
	static void Encode(const SMyServerConfig &inConfig, u8 *outRecord);	// kBookmarkSize bytes

	// A bookmark file: the password comes from the record when an earlier form kept it there, else from the
	// user's credential store by address and login. Errors of the file system pass on.
	static void Read(TFileSysRef inRef, SMyServerConfig &outConfig);
	// Written to a temporary file and put in place, so a failure keeps the old file; the password goes to the
	// credential store (an empty one removes the entry). False when the store refused the password: the file is
	// written without it then.
	static bool Write(TFileSysRef inRef, const SMyServerConfig &inConfig);

	// Whether a bookmark of the folder names this address and login (its password's key).
	static bool IsKeyInFolder(TFileSysRef inFolder, const u8 *inAddress, const u8 *inLogin);

	// The framework's file codes come in memory order, their first character at the lowest address.
	static bool IsBookmarkFile(u32 inType, u32 inCreator);

	// "corvane:" in any case, more than 8 characters, then the split of a login-and-password URL; logins and
	// passwords are cut to 32 bytes, the address to 255. False for any other text.
	static bool SplitURL(const void *inText, u32 inSize, SMyCorvaneURL &outURL);
};
